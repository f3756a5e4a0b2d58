#include "platform/classlib/dialogs.h"
#include "platform/classlib/forms.h"
#include "platform/classlib/graphics.h"
#include "platform/classlib/stdctrls.h"
#include "platform/classlib/thread.h"
#include "platform/classlib/timer.h"
#include "platform/gdi/gdi.h"
#include "platform/sys/scopeguard.h"
#include "platform/sys/sysutils.h"
#include "platform/window/windowtest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace tess;

namespace {

class FormsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitializeForms();
        Application->Title = "Tests";
    }
    void TearDown() override {
        SetMessageBoxHook(nullptr);
        FinalizeForms();
    }
    TForm* NewForm(int W = 300, int H = 200) {
        auto* f = new TForm(Application);
        f->SetBounds(10, 10, W, H);
        return f;
    }
    TButton* NewButton(TForm* F, int X, int Y, const std::string& Caption) {
        auto* b = new TButton(F);
        b->SetCaption(Caption);
        b->SetBounds(X, Y, 75, 25);
        b->SetParent(F);
        return b;
    }
};

TEST_F(FormsTest, ScreenFontsAreTheInstalledFamiliesAndTheirMetricTwins) {
    const std::vector<std::string>& fonts = Screen->GetFonts();
    auto listed = [&](const std::string& Name) {
        return std::any_of(fonts.begin(), fonts.end(), [&](const std::string& F) { return SameText(F, Name); });
    };
    for (const std::string& f : GetInstalledFontFamilies()) EXPECT_TRUE(listed(f)) << f;
    EXPECT_TRUE(std::is_sorted(fonts.begin(), fonts.end(),
                               [](const std::string& A, const std::string& B) { return CompareText(A, B) < 0; }));
    // Arial is listed exactly when it is drawn with a family of its metrics.
    std::string arial = ResolveFontFamily("Arial");
    bool twin = SameText(arial, "Liberation Sans") || SameText(arial, "Arimo");
    EXPECT_EQ(listed("Arial"), twin || SameText(arial, "Arial")) << arial;
    // Tahoma has no metric twin: only an installed Tahoma counts.
    bool tahoma = SameText(ResolveFontFamily("Tahoma"), "Tahoma");
    EXPECT_EQ(listed("Tahoma"), tahoma);
    EXPECT_EQ(&Screen->GetFonts(), &fonts) << "read once";
}

TEST_F(FormsTest, HintRectangleIsMeasuredInTheHintFont) {
    THintWindow hint(nullptr);
    TMeasureCanvas m(hint.GetFont());
    ASSERT_TRUE(m.Valid());
    int wide = m.Canvas().TextWidth("a rather longer first line"), line = m.Canvas().TextHeight("Ag");
    TRect r = hint.CalcHintRect(1000, "a rather longer first line\nshort", nullptr);
    EXPECT_EQ(r.right - r.left, wide + 6);
    EXPECT_EQ(r.bottom - r.top, 2 * line + 2);
    TRect narrow = hint.CalcHintRect(wide / 2, "a rather longer first line", nullptr);
    EXPECT_LE(narrow.right - narrow.left, wide / 2 + 6);
    EXPECT_GE(narrow.bottom - narrow.top, 2 * line + 2) << "wrapped at the width given";
    hint.GetFont()->SetSize(hint.GetFont()->GetSize() * 2);
    EXPECT_GT(hint.CalcHintRect(1000, "short", nullptr).right, hint.CalcHintRect(1000, "sho", nullptr).right);
}

TEST_F(FormsTest, ModalFormReturnsTheResultOfTheButtonClicked) {
    TForm* f = NewForm();
    TButton* ok = NewButton(f, 10, 10, "OK");
    ok->ModalResult = mrOk;
    bool clicked = false;
    ok->OnClick = [&](TObject*) { clicked = true; };
    PostThreadCall(GetCurrentThreadIdForWindows(), [ok] { InjectClick(ok->GetHandle(), 5, 5); });
    EXPECT_EQ(f->ShowModal(), mrOk);
    EXPECT_TRUE(clicked);
    EXPECT_FALSE(f->GetVisible());
    // A closing form may refuse.
    int asked = 0;
    f->OnCloseQuery = [&](TObject*, bool& can) { can = ++asked > 1; };
    PostThreadCall(GetCurrentThreadIdForWindows(), [f] {
        f->ModalResult = mrAbort;
        PostThreadCall(GetCurrentThreadIdForWindows(), [f] { f->ModalResult = mrRetry; });
    });
    EXPECT_EQ(f->ShowModal(), mrRetry);
    EXPECT_EQ(asked, 2);
}

TEST_F(FormsTest, ModalFormDisablesTheOthersAndActivatesThemAgain) {
    TForm* main = NewForm();
    Application->SetMainForm(main);
    int activations = 0;
    main->OnActivate = [&](TObject*) { ++activations; };
    main->Show();
    Application->ProcessMessages();
    EXPECT_EQ(activations, 1);
    TForm* dlg = NewForm(100, 100);
    bool mainDisabled = false;
    PostThreadCall(GetCurrentThreadIdForWindows(), [&] {
        mainDisabled = !IsWindowEnabled(main->GetHandle());
        dlg->ModalResult = mrCancel;
    });
    dlg->ShowModal();
    Application->ProcessMessages();
    EXPECT_TRUE(mainDisabled);
    EXPECT_TRUE(IsWindowEnabled(main->GetHandle()));
    EXPECT_EQ(activations, 2);
}

TEST_F(FormsTest, AModalWindowStaysAboveAWindowThatStaysOnTop) {
    // A progress window that stays on top covered a message box raised while
    // it was up; the box must be answered, so it goes on top as well, and
    // only for as long as it shows.
    TForm* main = NewForm();
    Application->SetMainForm(main);
    main->Show();
    TForm* progress = NewForm(200, 100);
    progress->SetFormStyle(TFormStyle::fsStayOnTop);
    TForm* dlg = NewForm(100, 100);
    auto topmost = [](TForm* F) { return (GetWindowLongPtr(F->GetHandle(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; };
    for (bool up : {true, false}) {
        SCOPED_TRACE(up ? "progress window up" : "progress window hidden");
        progress->SetVisible(up);
        Application->ProcessMessages();
        bool onTop = false;
        PostThreadCall(GetCurrentThreadIdForWindows(), [&] {
            onTop = topmost(dlg);
            dlg->ModalResult = mrOk;
        });
        dlg->ShowModal();
        EXPECT_EQ(onTop, up);
        EXPECT_FALSE(topmost(dlg));
    }
    // A message box the same way.
    progress->Show();
    bool boxOnTop = false;
    SetMessageBoxHook([&](const TMessageBoxInfo& Info) {
        boxOnTop = (GetWindowLongPtr(Info.Form->GetHandle(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
        return mrOk;
    });
    Application->MessageBox("After finishing the last sub-task the processing will be aborted.", "Tests", MB_OK);
    EXPECT_TRUE(boxOnTop);
}

TEST_F(FormsTest, TimerFreedInItsOwnHandler) {
    TManualClock clock;
    auto* t = new TTimer(nullptr);
    int ticks = 0;
    t->SetInterval(50);
    t->SetOnTimer([&](TObject* sender) {
        ++ticks;
        delete static_cast<TTimer*>(sender);
    });
    clock.Advance(50);
    Application->ProcessMessages();
    clock.Advance(50);
    Application->ProcessMessages();
    EXPECT_EQ(ticks, 1);
}

TEST_F(FormsTest, TimerIntervalChangeWhileEnabledRestartsThePeriod) {
    TManualClock clock;
    TTimer t(nullptr);
    int ticks = 0;
    t.SetInterval(100);
    t.SetOnTimer([&](TObject*) { ++ticks; });
    clock.Advance(60);
    t.SetInterval(200);
    clock.Advance(60);
    Application->ProcessMessages();
    EXPECT_EQ(ticks, 0);
    clock.Advance(140);
    Application->ProcessMessages();
    EXPECT_EQ(ticks, 1);
    t.SetEnabled(false);
    clock.Advance(1000);
    Application->ProcessMessages();
    EXPECT_EQ(ticks, 1);
}

TEST_F(FormsTest, ProcessMessagesInsideAClickDeliversTheNextClick) {
    TForm* f = NewForm();
    TButton* a = NewButton(f, 10, 10, "A");
    TButton* b = NewButton(f, 100, 10, "B");
    f->Show();
    Application->ProcessMessages();
    std::vector<std::string> order;
    a->OnClick = [&](TObject*) {
        order.push_back("A begins");
        Application->ProcessMessages();
        order.push_back("A ends");
    };
    b->OnClick = [&](TObject*) { order.push_back("B"); };
    InjectClick(a->GetHandle(), 5, 5);
    InjectClick(b->GetHandle(), 5, 5);
    Application->ProcessMessages();
    std::vector<std::string> want = {"A begins", "B", "A ends"};
    EXPECT_EQ(order, want);
}

class TWorker : public TThread {
public:
    explicit TWorker(std::atomic<int>* Step) : TThread(false), FStep(Step) {}
    uint64_t RanOn = 0;

protected:
    void Execute() override {
        Synchronize([this] {
            RanOn = GetCurrentThreadIdForWindows();
            *FStep = 1;
        });
        // Synchronize has returned: the call ran.
        if (*FStep == 1) *FStep = 2;
    }

private:
    std::atomic<int>* FStep;
};

TEST_F(FormsTest, SynchronizeRunsOnTheWindowThreadAndWaits) {
    std::atomic<int> step{0};
    TWorker* w = TThread::Create<TWorker>(&step);
    std::atomic<bool> terminated{false};
    uint64_t terminateThread = 0;
    w->OnTerminate = [&](TObject*) {
        terminateThread = GetCurrentThreadIdForWindows();
        terminated = true;
    };
    // Nothing runs until the window thread takes messages.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(step.load(), 0);
    while (!terminated) Application->ProcessMessages();
    w->WaitFor();
    EXPECT_EQ(step.load(), 2);
    EXPECT_EQ(w->RanOn, MainThreadID());
    EXPECT_EQ(terminateThread, MainThreadID());
    delete w;
}

TEST(FormsEnd, SynchronizeAfterTheFormsEndRunsWhereItIsCalled) {
    InitializeForms();
    FinalizeForms();
    // No loop serves the old window thread: waiting for one would hang. The
    // flags outlive the test, since a hung thread would still hold them.
    static std::atomic<bool> ran, returned;
    ran = returned = false;
    std::thread([] {
        TThread::Synchronize(nullptr, [] { ran = true; });
        returned = true;
    }).detach();
    for (int i = 0; i < 200 && !returned; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(returned.load());
    EXPECT_TRUE(ran.load());
    EXPECT_EQ(MainThreadID(), 0u);
}

class TSelfFreeing : public TThread {
public:
    TSelfFreeing(std::atomic<bool>* Freed) : TThread(false), FFreed(Freed) { FreeOnTerminate = true; }
    ~TSelfFreeing() override { *FFreed = true; }

protected:
    void Execute() override {}

private:
    std::atomic<bool>* FFreed;
};

TEST_F(FormsTest, FreeOnTerminateFreesOnTheWindowThread) {
    std::atomic<bool> freed{false};
    TThread::Create<TSelfFreeing>(&freed);
    for (int i = 0; i < 2000 && !freed; ++i) {
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(freed);
}

TEST_F(FormsTest, MessageBoxesShowTextButtonsAndAnswer) {
    std::vector<TMessageBoxInfo> seen;
    SetMessageBoxHook([&](const TMessageBoxInfo& box) {
        seen.push_back(box);
        return box.Buttons.size() > 1 ? mrNo : mrOk;
    });
    EXPECT_EQ(Application->MessageBox("Nothing to process.\r\n\r\nPlease", "Tests", MB_OK | MB_ICONERROR), IDOK);
    EXPECT_EQ(MessageDlg("Reset?", TMsgDlgType::mtConfirmation, mbYesNo), mrNo);
    ShowMessage("Unable to run program.");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].Caption, "Tests");
    EXPECT_EQ(seen[0].Type, TMsgDlgType::mtError);
    EXPECT_EQ(seen[0].Text, "Nothing to process.\r\n\r\nPlease");
    EXPECT_EQ(seen[1].Caption, "Confirmation");
    EXPECT_EQ(seen[1].Buttons, (std::vector<std::string>{"&Yes", "&No"}));
    EXPECT_EQ(seen[2].Caption, "Tests");
}

TEST_F(FormsTest, ALongMessageWrapsWithinTheScreenAndKeepsItsText) {
    std::string sentence = "It is required in order for the conversion to work, please read on. ";
    std::string text;
    for (int i = 0; i < 12; ++i) text += sentence;
    text += "\r\n\nShort last line?";
    std::vector<TMessageBoxInfo> seen;
    int width = 0;
    SetMessageBoxHook([&](const TMessageBoxInfo& box) {
        seen.push_back(box);
        width = box.Form->GetWidth();
        return mrNo;
    });
    MessageDlg(text, TMsgDlgType::mtInformation, mbYesNo);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Text, text) << "the caller's text, unwrapped";
    EXPECT_LE(width, Screen->GetWidth());
    EXPECT_GT(width, 200);
}

// The last line keeps its descent: an underscore in a file name shows.
TEST_F(FormsTest, AMessageBoxDrawsTheUnderscoresOfItsLastLine) {
    auto darkPixels = [&](const std::string& Text) {
        int dark = -1;
        SetMessageBoxHook([&](const TMessageBoxInfo& box) {
            PumpPendingMessages();
            TWindowPixels p;
            if (!GetWindowPixels(box.Form->GetHandle(), p)) return mrOk;
            dark = 0;
            const RECT& r = p.ClientInBuffer;
            // Above the buttons: the icon and the text.
            for (int y = r.top; y < r.top + 60 && y < p.Height; ++y)
                for (int x = r.left; x < r.right; ++x) {
                    uint32_t c = p.Bits[size_t(y) * size_t(p.StrideBytes / 4) + size_t(x)];
                    dark += (c & 0xFF) < 0x60 && ((c >> 8) & 0xFF) < 0x60 && ((c >> 16) & 0xFF) < 0x60;
                }
            return mrOk;
        });
        Application->MessageBox(Text, "Tests", MB_OK | MB_ICONERROR);
        return dark;
    };
    for (const char* first : {"", "Conversion failed:\r\n\r\n"}) {
        SCOPED_TRACE(first);
        int blank = darkPixels(std::string(first) + "CRW 0001.crw");
        int underscore = darkPixels(std::string(first) + "CRW_0001.crw");
        ASSERT_GT(blank, 0);
        EXPECT_GT(underscore, blank + 2) << "the underscore is cut off";
    }
}

TEST_F(FormsTest, MessageBoxKeysPressDefaultAndCancelButtons) {
    // Return presses the default button, Escape the cancel one.
    SetMessageBoxHook([](const TMessageBoxInfo&) {
        InjectKey(VK_RETURN, true, U'\r');
        InjectKey(VK_RETURN, false);
        return mrNone;
    });
    EXPECT_EQ(Application->MessageBox("Reset?", "T", MB_OKCANCEL), IDOK);
    SetMessageBoxHook([](const TMessageBoxInfo&) {
        InjectKey(VK_ESCAPE, true, U'\x1b');
        InjectKey(VK_ESCAPE, false);
        return mrNone;
    });
    EXPECT_EQ(MessageDlg("Find it now?", TMsgDlgType::mtInformation, mbYesNo), mrNo);
}

TEST_F(FormsTest, CloseBoxRunsOnCloseAndTheMainFormEndsTheProgram) {
    TForm* main = NewForm();
    Application->SetMainForm(main);
    TForm* other = NewForm();
    std::vector<std::string> closed;
    main->OnClose = [&](TObject*, TCloseAction&) { closed.push_back("main"); };
    other->OnClose = [&](TObject*, TCloseAction&) { closed.push_back("other"); };
    main->Show();
    other->Show();
    InjectCloseRequest(other->GetHandle());
    Application->ProcessMessages();
    EXPECT_FALSE(other->GetVisible());
    EXPECT_FALSE(Application->GetTerminated());
    InjectCloseRequest(main->GetHandle());
    Application->ProcessMessages();
    EXPECT_EQ(closed, (std::vector<std::string>{"other", "main"}));
    EXPECT_TRUE(Application->GetTerminated());
}

TEST_F(FormsTest, TabMovesFocusInTabOrder) {
    TForm* f = NewForm();
    TButton* a = NewButton(f, 10, 10, "A");
    TButton* b = NewButton(f, 100, 10, "B");
    TButton* c = NewButton(f, 190, 10, "C");
    c->SetTabOrder(0);
    std::vector<std::string> entered;
    for (auto [btn, name] : {std::pair{a, "A"}, {b, "B"}, {c, "C"}})
        btn->OnEnter = [&entered, n = std::string(name)](TObject*) { entered.push_back(n); };
    f->Show();
    Application->ProcessMessages();
    EXPECT_EQ(f->GetActiveControl(), c);
    InjectKey(VK_TAB, true, U'\t');
    InjectKey(VK_TAB, false);
    InjectKey(VK_LSHIFT, true);
    InjectKey(VK_TAB, true, U'\t');
    InjectKey(VK_TAB, false);
    InjectKey(VK_LSHIFT, false);
    Application->ProcessMessages();
    EXPECT_EQ(entered, (std::vector<std::string>{"C", "A", "C"}));
    EXPECT_TRUE(c->Focused());
}

TEST_F(FormsTest, KeyPreviewLetsTheFormSeeKeysFirst) {
    TForm* f = NewForm();
    TButton* a = NewButton(f, 10, 10, "A");
    f->KeyPreview = true;
    std::vector<std::string> seen;
    f->OnKeyDown = [&](TObject*, WORD& key, TShiftState) {
        seen.push_back("form");
        if (key == VK_F1) key = 0;
    };
    a->OnKeyDown = [&](TObject*, WORD&, TShiftState) { seen.push_back("button"); };
    f->Show();
    Application->ProcessMessages();
    InjectKey(VK_F1, true);
    InjectKey(VK_F2, true);
    Application->ProcessMessages();
    EXPECT_EQ(seen, (std::vector<std::string>{"form", "form", "button"}));
}

class TProbe : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
};

TEST_F(FormsTest, GraphicControlsGetClicksAndEnterLeaveThroughTheirParent) {
    TForm* f = NewForm();
    auto* p = new TProbe(f);
    p->SetBounds(50, 50, 40, 40);
    p->SetParent(f);
    std::vector<std::string> seen;
    p->OnMouseEnter = [&](TObject*) { seen.push_back("enter"); };
    p->OnMouseLeave = [&](TObject*) { seen.push_back("leave"); };
    p->OnClick = [&](TObject*) { seen.push_back("click"); };
    p->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int x, int y) {
        seen.push_back("down " + std::to_string(x) + "," + std::to_string(y));
    };
    f->Show();
    Application->ProcessMessages();
    HWND top = f->GetHandle();
    InjectMouseMove(top, 10, 10);
    InjectMouseMove(top, 60, 61);
    InjectMouseButton(top, 60, 61, 0, true);
    InjectMouseButton(top, 60, 61, 0, false);
    InjectMouseMove(top, 10, 10);
    Application->ProcessMessages();
    EXPECT_EQ(seen, (std::vector<std::string>{"enter", "down 10,11", "click", "leave"}));
}

class TWindowedProbe : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
};

// A control with a window of its own hears the pointer come and go as a graphic
// one does, once each way, also when the pointer moves straight into a sibling.
TEST_F(FormsTest, WindowedControlsGetEnterAndLeave) {
    TForm* f = NewForm();
    auto* a = new TWindowedProbe(f);
    a->SetBounds(50, 50, 40, 40);
    a->SetParent(f);
    auto* b = new TWindowedProbe(f);
    b->SetBounds(90, 50, 40, 40);
    b->SetParent(f);
    std::vector<std::string> seen;
    a->OnMouseEnter = [&](TObject*) { seen.push_back("a enter"); };
    a->OnMouseLeave = [&](TObject*) { seen.push_back("a leave"); };
    b->OnMouseEnter = [&](TObject*) { seen.push_back("b enter"); };
    b->OnMouseLeave = [&](TObject*) { seen.push_back("b leave"); };
    f->Show();
    Application->ProcessMessages();
    HWND top = f->GetHandle();
    for (auto [x, y] : {std::pair{10, 10}, {60, 60}, {70, 61}, {100, 60}, {10, 10}, {60, 60}}) {
        InjectMouseMove(top, x, y);
        Application->ProcessMessages();
    }
    InjectMouseLeave(top);
    Application->ProcessMessages();
    EXPECT_EQ(seen, (std::vector<std::string>{"a enter", "a leave", "b enter", "b leave", "a enter", "a leave"}));
}

TEST_F(FormsTest, AlignAndLoadingBracket) {
    TForm* f = NewForm(300, 200);
    f->BeginLoading();
    auto* top = new TButton(f);
    top->SetParent(f);
    top->SetHeight(30);
    top->SetAlign(TAlign::alTop);
    auto* client = new TButton(f);
    client->SetParent(f);
    client->SetAlign(TAlign::alClient);
    EXPECT_EQ(client->GetWidth(), 75); // nothing aligns while loading
    f->EndLoading();
    f->Show();
    EXPECT_EQ(top->GetBoundsRect(), (TRect{0, 0, 300, 30}));
    EXPECT_EQ(client->GetBoundsRect(), (TRect{0, 30, 300, 200}));
    f->SetBounds(10, 10, 400, 250);
    EXPECT_EQ(client->GetBoundsRect(), (TRect{0, 30, 400, 250}));
}

TEST_F(FormsTest, ScreenCursorOverridesControlCursors) {
    TForm* f = NewForm();
    TButton* a = NewButton(f, 10, 10, "A");
    a->SetCursor(crHandPoint);
    f->Show();
    Application->ProcessMessages();
    InjectMouseMove(f->GetHandle(), 15, 15);
    Application->ProcessMessages();
    EXPECT_EQ(GetCursor(), Screen->GetCursors(crHandPoint));
    Screen->SetCursor(crHourGlass);
    EXPECT_EQ(GetCursor(), Screen->GetCursors(crHourGlass));
    Screen->SetCursor(crDefault);
    EXPECT_EQ(GetCursor(), Screen->GetCursors(crHandPoint));
}

TEST_F(FormsTest, ExceptionsInHandlersGoToTheStandardErrorBox) {
    TForm* f = NewForm();
    TButton* a = NewButton(f, 10, 10, "A");
    a->OnClick = [](TObject*) { throw Exception("Unable to open file"); };
    std::vector<TMessageBoxInfo> seen;
    SetMessageBoxHook([&](const TMessageBoxInfo& box) {
        seen.push_back(box);
        return mrOk;
    });
    f->Show();
    InjectClick(a->GetHandle(), 5, 5);
    Application->ProcessMessages();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Text, "Unable to open file.");
    EXPECT_EQ(seen[0].Caption, "Tests");
    EXPECT_EQ(seen[0].Type, TMsgDlgType::mtError);
}

} // namespace

namespace {

TEST_F(FormsTest, ReleaseInsideAClickFreesTheFormAfterwards) {
    TForm* f = NewForm();
    TButton* a = NewButton(f, 10, 10, "A");
    bool destroyed = false;
    f->OnDestroy = [&](TObject*) { destroyed = true; };
    a->OnClick = [f](TObject*) { f->Release(); };
    f->Show();
    HWND h = f->GetHandle(), bh = a->GetHandle();
    InjectClick(bh, 5, 5);
    Application->ProcessMessages();
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(IsWindow(bh));
    EXPECT_EQ(Screen->FormCount(), 0);
}

TEST_F(FormsTest, ScrollBarOnAControlResizesItsClientAtOnce) {
    TForm* f = NewForm();
    auto* c = new TButton(f);
    c->SetBounds(0, 0, 100, 100);
    c->SetParent(f);
    f->Show();
    int resized = 0;
    c->OnResize = [&](TObject*) { ++resized; };
    ShowScrollBar(c->GetHandle(), SB_VERT, true);
    EXPECT_EQ(resized, 1);
    EXPECT_EQ(c->GetClientWidth(), 83);
    EXPECT_EQ(c->GetWidth(), 100);
}

TEST_F(FormsTest, ConstraintsStayOnTopOpacityAndMinimise) {
    TForm* f = NewForm();
    f->Constraints.MinWidth = 200;
    f->Constraints.MinHeight = 150;
    f->SetFormStyle(TFormStyle::fsStayOnTop);
    f->SetAlphaBlend(true);
    f->SetAlphaBlendValue(220);
    f->Show();
    f->SetBounds(0, 0, 50, 50);
    EXPECT_EQ(f->GetWidth(), 200);
    EXPECT_EQ(f->GetHeight(), 150);
    EXPECT_TRUE(GetWindowLongPtr(f->GetHandle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    int resized = 0;
    f->OnResize = [&](TObject*) { ++resized; };
    f->SetWindowState(TWindowState::wsMinimized);
    EXPECT_EQ(f->GetWindowState(), TWindowState::wsMinimized);
    f->SetWindowState(TWindowState::wsNormal);
    EXPECT_EQ(f->GetWindowState(), TWindowState::wsNormal);
    EXPECT_GE(resized, 1);
}

} // namespace

namespace {

TEST_F(FormsTest, DoubleClickGivesOneClickOneDblClickAndADoublePress) {
    TManualClock clock;
    TForm* f = NewForm();
    TButton* a = NewButton(f, 10, 10, "A");
    std::vector<std::string> seen;
    a->OnClick = [&](TObject*) { seen.push_back("click"); };
    a->OnDblClick = [&](TObject*) { seen.push_back("dblclick"); };
    a->OnMouseDown = [&](TObject*, TMouseButton, TShiftState s, int, int) {
        seen.push_back((s & ssDouble) ? "down double" : "down");
    };
    f->Show();
    Application->ProcessMessages();
    InjectClick(a->GetHandle(), 5, 5);
    clock.Advance(100);
    InjectClick(a->GetHandle(), 5, 5);
    Application->ProcessMessages();
    EXPECT_EQ(seen, (std::vector<std::string>{"down", "click", "dblclick", "down double"}));
}

} // namespace

namespace {

TEST_F(FormsTest, TransparentColorCutsTheKeyedPixelsAway) {
    TForm* f = NewForm(200, 100);
    f->SetBorderStyle(TFormBorderStyle::bsNone);
    TButton* b = NewButton(f, 20, 20, "Abort");
    b->SetColor(clRed);
    f->SetTransparentColorValue(clBtnFace);
    f->SetTransparentColor(true);
    f->Show();
    Application->ProcessMessages();
    HWND h = f->GetHandle();
    EXPECT_FALSE(IsWindowPixelShown(h, 5, 5));
    EXPECT_TRUE(IsWindowPixelShown(h, 30, 30));
    EXPECT_EQ(GetWindowPixel(h, 30, 30), int64_t(RGB(255, 0, 0)));
    f->SetTransparentColor(false);
    EXPECT_TRUE(IsWindowPixelShown(h, 5, 5));
}

} // namespace

namespace {

TEST_F(FormsTest, HintShowsAfterThePauseAsksTheControlAndHides) {
    TManualClock clock;
    TForm* f = NewForm();
    TButton* a = NewButton(f, 10, 10, "A");
    a->Hint = "Click and hold to show at 100%|Long text";
    a->SetShowHint(true);
    f->Show();
    Application->ProcessMessages();
    InjectMouseMove(f->GetHandle(), 20, 20);
    Application->ProcessMessages();
    EXPECT_EQ(Application->Hint, "Long text");
    EXPECT_TRUE(Application->GetHintWindow() == nullptr || !Application->GetHintWindow()->GetVisible());
    clock.Advance(500);
    Application->ProcessMessages();
    ASSERT_NE(Application->GetHintWindow(), nullptr);
    EXPECT_TRUE(Application->GetHintWindow()->GetVisible());
    EXPECT_EQ(Application->GetHintWindow()->GetCaption(), "Click and hold to show at 100%");
    EXPECT_TRUE(IsWindowVisible(Application->GetHintWindow()->GetHandle()));
    clock.Advance(2500);
    Application->ProcessMessages();
    EXPECT_FALSE(Application->GetHintWindow()->GetVisible());
    // Moving off the control and back shows it again; a press ends it.
    InjectMouseMove(f->GetHandle(), 200, 150);
    InjectMouseMove(f->GetHandle(), 21, 21);
    Application->ProcessMessages();
    clock.Advance(500);
    Application->ProcessMessages();
    EXPECT_TRUE(Application->GetHintWindow()->GetVisible());
    InjectMouseButton(f->GetHandle(), 21, 21, 0, true);
    InjectMouseButton(f->GetHandle(), 21, 21, 0, false);
    Application->ProcessMessages();
    EXPECT_FALSE(Application->GetHintWindow()->GetVisible());
}

} // namespace

namespace {

TEST_F(FormsTest, MouseAndMonitorReportThePointerAndTheScreen) {
    TForm* f = NewForm();
    f->Show();
    InjectMouseMove(f->GetHandle(), 7, 9);
    EXPECT_EQ(Mouse->GetCursorPos(), (TPoint{17, 19}));
    TRect b = Screen->MonitorFromPoint({0, 0})->GetBoundsRect();
    EXPECT_EQ(b.right, Screen->GetWidth());
    EXPECT_EQ(Screen->GetWorkAreaRect(), Screen->Monitors(0)->GetWorkareaRect());
}

} // namespace

namespace {

TEST_F(FormsTest, ButtonsDrawTheClassicFrame) {
    TForm* f = NewForm();
    TButton* a = NewButton(f, 10, 10, "A");
    TButton* b = NewButton(f, 100, 10, "B");
    b->SetDefault(true);
    f->SetActiveControl(b);
    f->Show();
    Application->ProcessMessages();
    EXPECT_EQ(GetWindowPixel(a->GetHandle(), 0, 0), int64_t(GetSysColor(COLOR_BTNHIGHLIGHT)));
    EXPECT_EQ(GetWindowPixel(a->GetHandle(), 74, 24), int64_t(GetSysColor(COLOR_3DDKSHADOW)));
    EXPECT_EQ(GetWindowPixel(a->GetHandle(), 30, 12), int64_t(GetSysColor(COLOR_BTNFACE)));
    EXPECT_EQ(GetWindowPixel(b->GetHandle(), 0, 0), int64_t(GetSysColor(COLOR_WINDOWFRAME)));
}

} // namespace

namespace {

TEST_F(FormsTest, AnchoredControlsKeepTheirDistanceToTheEdges) {
    TForm* f = NewForm(300, 200);
    f->BeginLoading();
    TButton* corner = NewButton(f, 200, 150, "Corner");
    corner->SetAnchors(akRight | akBottom);
    TButton* wide = NewButton(f, 10, 10, "Wide");
    wide->SetBounds(10, 10, 280, 25);
    wide->SetAnchors(akLeft | akTop | akRight);
    TButton* still = NewButton(f, 10, 100, "Still");
    f->EndLoading();
    f->Show();
    f->SetBounds(10, 10, 400, 250);
    EXPECT_EQ(corner->GetBoundsRect(), (TRect{300, 200, 375, 225}));
    EXPECT_EQ(wide->GetBoundsRect(), (TRect{10, 10, 390, 35}));
    EXPECT_EQ(still->GetBoundsRect(), (TRect{10, 100, 85, 125}));
    f->SetBounds(10, 10, 300, 200);
    EXPECT_EQ(corner->GetBoundsRect(), (TRect{200, 150, 275, 175}));
}

} // namespace

namespace {

TEST_F(FormsTest, FocusToAnotherProgramAndBackIsAnApplicationEventOnly) {
    TForm* f = NewForm();
    int formActivations = 0, appActivations = 0, appDeactivations = 0;
    f->OnActivate = [&](TObject*) { ++formActivations; };
    Application->OnActivate = [&](TObject*) { ++appActivations; };
    Application->OnDeactivate = [&](TObject*) { ++appDeactivations; };
    // The handlers count into this test's locals: they go with it.
    TScopeGuard handlers([] {
        Application->OnActivate = nullptr;
        Application->OnDeactivate = nullptr;
    });
    f->Show();
    InjectFocusChange(f->GetHandle(), true);
    Application->ProcessMessages();
    EXPECT_EQ(formActivations, 1);
    EXPECT_EQ(appActivations, 1);
    InjectFocusChange(f->GetHandle(), false);
    Application->ProcessMessages();
    EXPECT_EQ(appDeactivations, 1);
    InjectFocusChange(f->GetHandle(), true);
    Application->ProcessMessages();
    EXPECT_EQ(appActivations, 2);
    EXPECT_EQ(formActivations, 1);
    // Focus moving between two of our own windows keeps the program active.
    TForm* g = NewForm();
    g->Show();
    InjectFocusChange(f->GetHandle(), false);
    InjectFocusChange(g->GetHandle(), true);
    Application->ProcessMessages();
    EXPECT_EQ(appDeactivations, 1);
}

} // namespace

namespace {

class TBordered : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
};

TEST_F(FormsTest, BorderWidthNarrowsTheClientAreaThroughNcCalcSize) {
    TForm* f = NewForm();
    auto* c = new TBordered(f);
    c->SetBounds(10, 10, 100, 100);
    c->SetColor(clRed);
    c->SetParent(f);
    f->Show();
    Application->ProcessMessages();
    EXPECT_EQ(c->GetClientWidth(), 100);
    c->SetBorderWidth(5);
    Application->ProcessMessages();
    EXPECT_EQ(c->GetClientWidth(), 90);
    EXPECT_EQ(c->ClientToScreen({0, 0}), (TPoint{25, 25}));
    TWindowPixels px;
    ASSERT_TRUE(GetWindowPixels(c->GetHandle(), px));
    uint32_t band = px.Bits[size_t(px.WindowInBuffer.top + 2) * size_t(px.Width) + size_t(px.WindowInBuffer.left + 2)];
    EXPECT_EQ(band & 0xFFFFFF, 0xFF0000u); // red, as the buffer holds it (R in the high byte)
    ShowScrollBar(c->GetHandle(), SB_VERT, true);
    EXPECT_EQ(c->GetClientWidth(), 73);
}

} // namespace
