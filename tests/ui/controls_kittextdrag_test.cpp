// Text drag and drop headless: the data object's records and answers, and a
// word dragged between two edits (move, copy with Ctrl, Escape, a drop on the
// dragged selection itself, a move inside one edit, two lines dropped, a
// release outside our windows), and drags of other programs as the display
// hands them over.

#include "ui/controls/kittextdrag.h"

#include "platform/window/clipboard.h"
#include "platform/window/controlmessages.h"
#include "platform/window/messages.h"
#include "platform/window/window.h"
#include "platform/window/windowtest.h"
#include "tests/platform/classlib_fixture.h"
#include "ui/controls/kitedit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace tess {
namespace {

using kitedit::TKitEdit;

TEST(TextDragData, FormatRecordsAndAnswers) {
    auto data = TComRef<TSourceDataObject>::Adopt(new TSourceDataObject("h\xC3\xA9", ""));
    IEnumFORMATETC* raw = nullptr;
    ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &raw), S_OK);
    auto e = TComRef<IEnumFORMATETC>::Adopt(raw);
    FORMATETC out[4];
    ULONG got = 0;
    EXPECT_EQ(e->Next(3, out, &got), S_OK);
    ASSERT_EQ(got, 3u);
    EXPECT_EQ(out[0].cfFormat, UINT(CF_TEXT));
    EXPECT_EQ(out[1].cfFormat, UINT(CF_UNICODETEXT));
    EXPECT_EQ(out[2].cfFormat, RichTextFormat());
    for (const FORMATETC& f : {out[0], out[1], out[2]}) {
        EXPECT_EQ(f.tymed, TYMED_HGLOBAL);
        EXPECT_EQ(f.lindex, -1);
    }
    EXPECT_EQ(e->Next(1, out, &got), S_FALSE);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(e->Reset(), S_OK);
    EXPECT_EQ(e->Skip(5), S_FALSE);
    IEnumFORMATETC* none = nullptr;
    EXPECT_EQ(data->EnumFormatEtc(DATADIR_SET, &none), E_NOTIMPL);
    EXPECT_EQ(none, nullptr);

    struct Case {
        const char* What;
        UINT Format;
        DWORD Tymed, Aspect;
        HRESULT Want;
    } cases[] = {
        {"text in memory", CF_TEXT, TYMED_HGLOBAL, DVASPECT_CONTENT, S_OK},
        {"Unicode text", CF_UNICODETEXT, TYMED_HGLOBAL, DVASPECT_CONTENT, S_OK},
        {"text as a stream", CF_TEXT, TYMED_ISTREAM, DVASPECT_CONTENT, DV_E_FORMATETC},
        {"another aspect", CF_TEXT, TYMED_HGLOBAL, 2, DV_E_FORMATETC},
        {"rich text is listed, not served", RichTextFormat(), TYMED_HGLOBAL, DVASPECT_CONTENT, DV_E_FORMATETC},
        {"files", CF_HDROP, TYMED_HGLOBAL, DVASPECT_CONTENT, DV_E_FORMATETC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        FORMATETC f;
        f.cfFormat = c.Format, f.tymed = c.Tymed, f.dwAspect = c.Aspect;
        EXPECT_EQ(data->QueryGetData(f), c.Want);
        STGMEDIUM m;
        EXPECT_EQ(data->GetData(f, m), c.Want);
        if (c.Want == S_OK) {
            EXPECT_NE(m.hGlobal, nullptr);
        }
        ReleaseStgMedium(m);
    }

    FORMATETC unicode;
    unicode.cfFormat = CF_UNICODETEXT, unicode.tymed = TYMED_HGLOBAL;
    STGMEDIUM m;
    ASSERT_EQ(data->GetData(unicode, m), S_OK);
    ASSERT_EQ(GlobalSize(m.hGlobal), 2u * 2 + 2) << "two characters and the terminator";
    const auto* w = static_cast<const uint8_t*>(GlobalLock(m.hGlobal));
    EXPECT_EQ(w[0], 'h');
    EXPECT_EQ(w[2], 0xE9);
    EXPECT_EQ(w[4] | w[5], 0);
    GlobalUnlock(m.hGlobal);
    ReleaseStgMedium(m);
}

class TextDrag : public test::ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        F = ShownForm(400, 200);
        A = MakeEdit(10, "hello world");
        B = MakeEdit(60, "abc");
        Application->ProcessMessages();
    }
    TKitEdit* MakeEdit(int Top, const std::string& Text) {
        auto* e = new TKitEdit(F);
        e->SetBounds(10, Top, 200, 24);
        e->SetParent(F);
        e->SetText(Text);
        e->OleDropSource = true;
        e->SetOleDropTarget(true);
        return e;
    }
    // The form point of a character of an edit (its left edge, mid-height).
    TPoint At(TKitEdit* E, int Index, int Dx = 1) {
        LRESULT pos = SendMessage(E->GetHandle(), EM_POSFROMCHAR, WPARAM(Index), 0);
        POINT p{GET_X_LPARAM(pos) + Dx, GET_Y_LPARAM(pos) + 6};
        ClientToScreen(E->GetHandle(), p);
        ScreenToClient(F->GetHandle(), p);
        return {p.x, p.y};
    }
    // Presses inside "world" of A, drags to To and lets go; Keys between.
    void DragWorld(TPoint To, const std::function<void()>& DuringDrag = nullptr) {
        Clock.Advance(1000); // a press, not the second of a double click
        A->SetFocus();
        A->SetSelStart(6);
        A->SetSelLength(5);
        HWND h = F->GetHandle();
        TPoint from = At(A, 8);
        InjectMouseMove(h, from.x, from.y);
        InjectMouseButton(h, from.x, from.y, 0, true);
        InjectMouseMove(h, from.x + 3, from.y);
        if (DuringDrag) DuringDrag();
        InjectMouseMove(h, To.x, To.y);
        InjectMouseButton(h, To.x, To.y, 0, false);
        Application->ProcessMessages();
    }
    TManualClock Clock;
    TForm* F = nullptr;
    TKitEdit* A = nullptr;
    TKitEdit* B = nullptr;
};

TEST_F(TextDrag, AWordBetweenTwoEdits) {
    struct Case {
        const char* What;
        bool Ctrl, Escape;
        const char *WantA, *WantB;
    } cases[] = {
        {"moved", false, false, "hello ", "abcworld"},
        {"copied with Ctrl", true, false, "hello world", "abcworld"},
        {"Escape cancels", false, true, "hello world", "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        A->SetText("hello world");
        B->SetText("abc");
        DragWorld(At(B, 3, 2), [&] {
            if (c.Ctrl) InjectKey(VK_CONTROL, true);
            if (c.Escape) InjectKey(VK_ESCAPE, true), InjectKey(VK_ESCAPE, false);
        });
        if (c.Ctrl) InjectKey(VK_CONTROL, false);
        Application->ProcessMessages();
        EXPECT_EQ(A->GetText(), c.WantA);
        EXPECT_EQ(B->GetText(), c.WantB);
        EXPECT_EQ(B->GetDropCaret().x, -1) << "the drop caret is gone";
    }
}

TEST_F(TextDrag, InsideOneEdit) {
    DragWorld(At(A, 9));
    EXPECT_EQ(A->GetText(), "hello world") << "dropped on its own selection: nothing moves";
    DragWorld(At(A, 0));
    EXPECT_EQ(A->GetText(), "worldhello ");
    A->SetText("hello world ab");
    DragWorld(At(A, 13));
    EXPECT_EQ(A->GetText(), "hello  aworldb") << "the place is taken before the moved text goes";
}

TEST_F(TextDrag, AClickInsideTheSelectionCollapsesIt) {
    A->SetFocus();
    A->SetSelStart(6);
    A->SetSelLength(5);
    TPoint p = At(A, 8);
    InjectMouseButton(F->GetHandle(), p.x, p.y, 0, true);
    InjectMouseButton(F->GetHandle(), p.x, p.y, 0, false);
    Application->ProcessMessages();
    EXPECT_EQ(A->GetSelLength(), 0);
    EXPECT_EQ(A->GetSelStart(), 8);
}

TEST_F(TextDrag, OnlyTheFirstLineIsDropped) {
    TPoint first = At(B, 0);
    POINT screen{first.x, first.y};
    ClientToScreen(F->GetHandle(), screen);
    B->DropTextAt(screen, "one\r\ntwo", false);
    EXPECT_EQ(B->GetText(), "oneabc");
    B->DropTextAt(screen, "x\ny", false);
    EXPECT_EQ(B->GetText(), "xoneabc");
}

TEST_F(TextDrag, ReleasedOutsideOurWindowsCancels) {
    // Outside every client area the input comes as non-client messages.
    DragWorld({-40, 20});
    EXPECT_EQ(A->GetText(), "hello world");
    EXPECT_EQ(B->GetText(), "abc");
    DragWorld({F->GetWidth() + 40, 20});
    EXPECT_EQ(A->GetText(), "hello world");
}

// Another program's drag data, served from a table.
class TOutsideData : public IOutsideDragData {
public:
    std::vector<std::string> List;
    std::map<std::string, std::string> Bytes;
    int Fetches = 0;
    const std::vector<std::string>& Types() const override { return List; }
    bool Fetch(const std::string& Type, std::string& Out) override {
        ++Fetches;
        auto it = Bytes.find(Type);
        if (it == Bytes.end()) return false;
        Out = it->second;
        return true;
    }
};

TEST_F(TextDrag, AnotherProgramsDragArrivesAsText) {
    struct Case {
        const char* What;
        std::vector<std::string> Types;
        std::map<std::string, std::string> Bytes;
        DWORD Keys, Allowed, Want;
        const char* WantB;
    } cases[] = {
        {"UTF-8 text, first line",
         {kMimeTextUtf8, kMimeText},
         {{kMimeTextUtf8, "b\xC3\xA9g\nline"}},
         MK_LBUTTON,
         DROPEFFECT_MOVE | DROPEFFECT_COPY,
         DROPEFFECT_MOVE,
         "abcb\xC3\xA9g"},
        {"UTF8_STRING as a copy",
         {kMimeUtf8String},
         {{kMimeUtf8String, "xy"}},
         MK_LBUTTON | MK_CONTROL,
         DROPEFFECT_COPY,
         DROPEFFECT_COPY,
         "abcxy"},
        {"plain text",
         {"image/png", kMimeText},
         {{kMimeText, "t"}},
         MK_LBUTTON,
         DROPEFFECT_MOVE | DROPEFFECT_COPY,
         DROPEFFECT_MOVE,
         "abct"},
        {"files change nothing",
         {kMimeUriList},
         {{kMimeUriList, "file:///tmp/a\r\n"}},
         MK_LBUTTON,
         DROPEFFECT_MOVE | DROPEFFECT_COPY,
         DROPEFFECT_MOVE,
         "abc"},
        {"no type it reads",
         {"image/png"},
         {{"image/png", "PNG"}},
         MK_LBUTTON,
         DROPEFFECT_MOVE | DROPEFFECT_COPY,
         DROPEFFECT_NONE,
         "abc"},
        {"the source refuses the data",
         {kMimeTextUtf8},
         {},
         MK_LBUTTON,
         DROPEFFECT_MOVE | DROPEFFECT_COPY,
         DROPEFFECT_MOVE,
         "abc"},
    };
    IOutsideDropSink* sink = OutsideDropSinkForTests();
    ASSERT_NE(sink, nullptr) << "a registered target installs the sink";
    TPoint at = At(B, 3, 2);
    POINT screen{at.x, at.y};
    ClientToScreen(F->GetHandle(), screen);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        B->SetText("abc");
        TOutsideData data;
        data.List = c.Types;
        data.Bytes = c.Bytes;
        EXPECT_EQ(sink->Over(data, screen, c.Keys, c.Allowed), c.Want) << "entering";
        EXPECT_EQ(sink->Over(data, screen, c.Keys, c.Allowed), c.Want) << "moving";
        if (c.Want != DROPEFFECT_NONE) {
            EXPECT_GE(B->GetDropCaret().x, 0) << "the drop caret follows";
        }
        EXPECT_EQ(data.Fetches, 0) << "nothing is fetched before the drop";
        EXPECT_EQ(sink->Drop(data, screen, c.Keys, c.Allowed), c.Want);
        EXPECT_EQ(B->GetText(), c.WantB);
        EXPECT_EQ(A->GetText(), "hello world");
    }
}

// A drop target that records what arrives and keeps the data object.
class TKeepingTarget : public TAEDropTarget {
public:
    HRESULT DragEnter(IDataObject* Data, DWORD KeyState, POINT Pt, DWORD* Effect) override {
        Kept = TComRef<IDataObject>(Data);
        return TAEDropTarget::DragEnter(Data, KeyState, Pt, Effect);
    }
    std::vector<std::string> Files;
    TComRef<IDataObject> Kept;

protected:
    void DropFiles(POINT, const std::vector<std::string>& F) override { Files = F; }
};

TEST_F(TextDrag, AnotherProgramsFileListArrivesAsFileNames) {
    struct Case {
        const char* What;
        const char* List;
        std::vector<std::string> Want;
    } cases[] = {
        {"local files", "file:///tmp/a%20b.txt\r\nfile://localhost/home/x\r\n", {"/tmp/a b.txt", "/home/x"}},
        {"comments, other schemes and hosts skipped", "# c\nhttp://h/y\nfile://other/z\nfile:///ok\n", {"/ok"}},
        {"percent escapes", "file:///t/%C3%A9%2\nfile:///n%00ul\n", {"/t/\xC3\xA9%2"}},
        {"nothing local", "http://h/y", {}},
    };
    auto target = TComRef<TKeepingTarget>::Adopt(new TKeepingTarget);
    ASSERT_EQ(RegisterDragDrop(F->GetHandle(), target.Get()), S_OK);
    POINT screen{300, 150};
    ClientToScreen(F->GetHandle(), screen);
    IOutsideDropSink* sink = OutsideDropSinkForTests();
    ASSERT_NE(sink, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        target->Files.clear();
        auto data = std::make_unique<TOutsideData>();
        data->List = {kMimeUriList};
        data->Bytes[kMimeUriList] = c.List;
        DWORD keys = MK_LBUTTON | MK_CONTROL; // a copy, as the other program asks
        ASSERT_EQ(sink->Over(*data, screen, keys, DROPEFFECT_COPY), DROPEFFECT_COPY);
        sink->Drop(*data, screen, keys, DROPEFFECT_COPY);
        EXPECT_EQ(target->Files, c.Want);
        // The drag is over and its data gone: what the target kept answers nothing.
        data.reset();
        ASSERT_TRUE(target->Kept);
        FORMATETC f;
        f.cfFormat = CF_HDROP;
        f.tymed = TYMED_HGLOBAL;
        STGMEDIUM m;
        EXPECT_EQ(target->Kept->GetData(f, m), DV_E_FORMATETC);
        target->Kept = {};
    }
    RevokeDragDrop(F->GetHandle());
}

TEST_F(TextDrag, TheDropCaretIsDrawnWhereTheTextWouldGo) {
    IOutsideDropSink* sink = OutsideDropSinkForTests();
    ASSERT_NE(sink, nullptr);
    TOutsideData data;
    data.List = {kMimeTextUtf8};
    data.Bytes[kMimeTextUtf8] = "xy";
    TPoint at = At(B, 3, 2);
    POINT screen{at.x, at.y};
    ClientToScreen(F->GetHandle(), screen);
    LRESULT pos = SendMessage(B->GetHandle(), EM_POSFROMCHAR, 3, 0);
    const int x = GET_X_LPARAM(pos), y = GET_Y_LPARAM(pos) + 4;
    const int64_t background = GetWindowPixel(B->GetHandle(), x, y);
    sink->Over(data, screen, MK_LBUTTON, DROPEFFECT_MOVE);
    sink->Over(data, screen, MK_LBUTTON, DROPEFFECT_MOVE);
    Application->ProcessMessages();
    EXPECT_EQ(B->GetDropCaret().x, x);
    EXPECT_EQ(GetWindowPixel(B->GetHandle(), x, y), 0x000000) << "the caret, in the font's colour";
    EXPECT_EQ(GetWindowPixel(B->GetHandle(), x + 2, y), background) << "one pixel wide";
    sink->Leave();
}

} // namespace
} // namespace tess
