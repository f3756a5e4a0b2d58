// The in-place editors over text and memo objects: opening, committing with
// Enter or a press, Escape's undo, the memo's storage moving into the editor
// and back, the width of auto-sized texts, and the private clipboard format.
#include "imaging/core/words.h"
#include "imaging/library/startup.h"
#include "imaging/vector/rododuzvect.h"
#include "imaging/vector/singlelineedit.h"
#include "imaging/vector/textcontrol.h"
#include "platform/classlib/edits.h"
#include "platform/classlib/forms.h"
#include "platform/window/clipboard.h"
#include "platform/window/messages.h"
#include "platform/window/window.h"
#include "platform/window/windowtest.h"
#include "tests/imaging/vectviewfixture.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace tess {
namespace {

class VectInPlace : public test::VectInputFixture {
protected:
    void SetUp() override {
        VectInputFixture::SetUp();
        PlaceInputVect(100, 80);
        V->OnVectorialChanged = [this](TObject*) { Log += "changed "; };
        V->OnNewObject = [this](TObject*, int) { Log += "new "; };
        V->OnActivateTextEdit = [this](TObject*) { Log += "open "; };
        V->OnDeactivateTextEdit = [this](TObject*) { Log += "close "; };
    }
    int AddText(TRDVectKind Kind, const std::string& Text) {
        TRDVectObject o = *V->GetObjRecord(kVectDefault);
        o.Kind = Kind;
        o.X1 = 10, o.Y1 = 10, o.X2 = 60, o.Y2 = 30;
        o.Text = Text;
        const int h = V->AddObjectRecord(o);
        V->SelectObject(h);
        return h;
    }
    void F2() {
        V->SetFocus();
        Key(VK_F2);
    }
    void Press(int X, int Y) {
        InjectMouseMove(Form->GetHandle(), X + DX, Y + DY);
        InjectMouseButton(Form->GetHandle(), X + DX, Y + DY, 0, true);
        Application->ProcessMessages();
    }
    void Release(int X, int Y) {
        InjectMouseButton(Form->GetHandle(), X + DX, Y + DY, 0, false);
        Application->ProcessMessages();
    }
    static void Type(const std::string& S) {
        for (char c : S) Key(std::toupper(c), char32_t(c));
    }
};

TEST_F(VectInPlace, EnterCommitsTheTypedText) {
    const int h = AddText(vokText, "abc");
    F2();
    ASSERT_TRUE(V->IsEditingText());
    TEdit* e = V->GetTextEditor();
    EXPECT_TRUE(e->GetVisible());
    EXPECT_EQ(e->GetText(), "abc");
    e->SetText("");
    Type("xy");
    Key(VK_RETURN);
    EXPECT_FALSE(V->IsEditingText());
    EXPECT_FALSE(e->GetVisible());
    EXPECT_EQ(V->GetObjRecord(h)->Text, "xy");
    EXPECT_EQ(Log, "open close changed changed ");
}

TEST_F(VectInPlace, EscapeUndoesTheLastChangeAndCommits) {
    const int h = AddText(vokText, "abc");
    F2();
    ASSERT_TRUE(V->IsEditingText());
    Type("x");
    EXPECT_NE(V->GetTextEditor()->GetText(), "abc");
    Key(VK_ESCAPE);
    EXPECT_FALSE(V->IsEditingText());
    EXPECT_EQ(V->GetObjRecord(h)->Text, "abc");
}

TEST_F(VectInPlace, APressCommitsAndAnUneditableObjectNeverOpens) {
    V->VectorInteract = RDVi(viSelect);
    const int h = AddText(vokText, "abc");
    F2();
    V->GetTextEditor()->SetText("changed");
    Press(90, 70);
    Release(90, 70);
    EXPECT_FALSE(V->IsEditingText());
    EXPECT_EQ(V->GetObjRecord(h)->Text, "changed");
    V->GetObjRecord(h)->Editable = 0;
    Clock->Advance(1000);
    // A double click on the text, and F2: neither opens it.
    Press(30, 20);
    Release(30, 20);
    Press(30, 20);
    Release(30, 20);
    EXPECT_EQ(V->GetEditingObject(), -1);
    F2();
    EXPECT_EQ(V->GetEditingObject(), -1);
}

TEST_F(VectInPlace, DoubleClickOpensTheTextUnderThePointer) {
    V->VectorInteract = RDVi(viSelect);
    const int h = AddText(vokText, "abc");
    TRDVectObject box = *V->GetObjRecord(kVectDefault);
    box.Kind = vokBox;
    box.X1 = 70, box.Y1 = 50, box.X2 = 90, box.Y2 = 70;
    V->SelectObject(V->AddObjectRecord(box));
    int clicked = -1;
    V->OnObjectDblClick = [&](TObject*, int o) { clicked = o; };
    Press(30, 20);
    Release(30, 20);
    Press(30, 20);
    Release(30, 20);
    EXPECT_EQ(clicked, h);
    EXPECT_EQ(V->GetEditingObject(), h);
    EXPECT_EQ(V->GetSelObjectCount(), 1);
    EXPECT_TRUE(V->IsSelObject(h));
}

TEST_F(VectInPlace, MemoStorageMovesIntoTheEditorAndBack) {
    const int h = AddText(vokMemo, "two\rlines");
    TRDVectObject* o = V->GetObjRecord(h);
    o->MemoFormats.resize(2);
    o->MemoFormats[0].Count = 4;
    o->MemoFormats[1].Count = 5;
    o->MemoFormats[1].Alignment = 2;
    o->MemoCharFormats = std::vector<int32_t>{0, 0, 0, 0, 1, 1, 1, 1, 1};
    F2();
    ASSERT_TRUE(V->IsEditingText());
    TRDTextControl* m = V->GetMemoEditor();
    EXPECT_TRUE(m->GetVisible());
    EXPECT_EQ(m->Text, "two\rlines");
    EXPECT_TRUE(V->GetObjRecord(h)->Text.empty()); // moved, not copied
    Key(VK_ESCAPE);
    EXPECT_FALSE(V->IsEditingText());
    o = V->GetObjRecord(h);
    EXPECT_EQ(o->Text, "two\rlines");
    ASSERT_TRUE(o->MemoCharFormats);
    ASSERT_EQ(o->MemoCharFormats->size(), 9u);
    ASSERT_GT(o->MemoFormats.size(), size_t((*o->MemoCharFormats)[4]));
    EXPECT_EQ(o->MemoFormats[size_t((*o->MemoCharFormats)[4])].Alignment, 2);
    EXPECT_TRUE(m->Text.empty());
}

TEST_F(VectInPlace, NewTextOpensItsEditorAndChangesWhenItCloses) {
    V->VectorInteract = RDVi(viText);
    Press(10, 10);
    InjectMouseMove(Form->GetHandle(), 50 + DX, 30 + DY);
    Application->ProcessMessages();
    Release(50, 30);
    EXPECT_TRUE(V->IsEditingText());
    EXPECT_EQ(Log, "new open ");
    Key(VK_RETURN);
    EXPECT_EQ(Log, "new open close changed changed ");
}

TEST_F(VectInPlace, AutoSizedTextTakesItsWidth) {
    V->SetZoom(200);
    V->Update();
    const int h = AddText(vokText, "");
    V->GetObjRecord(h)->AutoSize = 1;
    F2();
    ASSERT_TRUE(V->IsEditingText());
    V->GetTextEditor()->SetText("Wide text");
    Key(VK_RETURN);
    TBitmap b;
    b.SetWidth(1);
    b.SetHeight(1);
    b.GetCanvas()->SetFont(V->GetTextEditor()->GetFont());
    const int w = b.GetCanvas()->TextWidth("Wide text");
    ASSERT_GT(w, 0);
    const TRDVectObject* o = V->GetObjRecord(h);
    EXPECT_EQ(o->X2, o->X1 + int(std::lround(w / 2.0)));
}

// A zoom that still fits (no scroll bar appears: the view keeps its size).
TEST_F(VectInPlace, TheEditorFollowsTheObjectThroughZoom) {
    const int h = AddText(vokText, "abc");
    F2();
    ASSERT_TRUE(V->IsEditingText());
    V->SetZoom(150);
    V->Update();
    ASSERT_TRUE(V->IsEditingText());
    const TEdit* e = V->GetTextEditor();
    const TRDVectObject* o = V->GetObjRecord(h);
    EXPECT_EQ(e->GetLeft(), V->BitmapToClientX(o->X1));
    EXPECT_EQ(e->GetTop(), V->BitmapToClientY(o->Y1));
    EXPECT_EQ(e->GetWidth(), 75);
    EXPECT_EQ(e->GetHeight(), 30);
}

// Scrolling moves the open editor with the object under it.
TEST_F(VectInPlace, TheEditorMovesWithTheView) {
    V->SetZoom(400); // scrollable, with its bars shown before the editor opens
    const int h = AddText(vokText, "abc");
    F2();
    ASSERT_TRUE(V->IsEditingText());
    V->SetViewXY(24, 16);
    ASSERT_EQ(V->GetViewX(), 24);
    const TEdit* e = V->GetTextEditor();
    const TRDVectObject* o = V->GetObjRecord(h);
    EXPECT_EQ(e->GetLeft(), V->BitmapToClientX(o->X1));
    EXPECT_EQ(e->GetTop(), V->BitmapToClientY(o->Y1));
    V->SetViewX(8);
    EXPECT_EQ(e->GetLeft(), V->BitmapToClientX(o->X1));
    EXPECT_TRUE(V->IsEditingText());
}

// A size change ends what the mouse was doing and closes an open editor,
// keeping its text.
TEST_F(VectInPlace, ResizingTheViewEndsTheActionAndClosesTheEditor) {
    const int h = AddText(vokText, "abc");
    F2();
    ASSERT_TRUE(V->IsEditingText());
    V->GetTextEditor()->SetText("typed");
    V->SetBounds(0, 0, 190, 150);
    EXPECT_FALSE(V->IsEditingText());
    EXPECT_EQ(V->GetObjRecord(h)->Text, "typed");
    EXPECT_EQ(Log, "open close changed ");

    V->VectorInteract = RDVi(viBox);
    Press(60, 40);
    InjectMouseMove(Form->GetHandle(), 80 + DX, 60 + DY);
    Application->ProcessMessages();
    ASSERT_EQ(V->GetVectorAction(), vokBox);
    V->SetBounds(0, 0, 200, 160);
    EXPECT_EQ(V->GetVectorAction(), vokNone);
    Release(80, 60);
    EXPECT_EQ(V->GetObjectsCount(), 1) << "the ended drag adds no box";
}

// The view hands the focus on to its open editor.
TEST_F(VectInPlace, TheFocusGoesOnToTheOpenEditor) {
    auto* other = new TEdit(Form);
    other->SetBounds(0, 170, 80, 20);
    other->SetParent(Form);
    for (TRDVectKind kind : {vokText, vokMemo}) {
        SCOPED_TRACE(int(kind));
        V->UnSelAllObjects();
        AddText(kind, "abc");
        F2();
        ASSERT_TRUE(V->IsEditingText());
        TWinControl* editor = kind == vokText ? static_cast<TWinControl*>(V->GetTextEditor()) : V->GetMemoEditor();
        other->SetFocus();
        ASSERT_EQ(GetFocus(), other->GetHandle());
        V->SetFocus();
        EXPECT_EQ(GetFocus(), editor->GetHandle());
        Key(VK_ESCAPE);
        ASSERT_FALSE(V->IsEditingText());
        EXPECT_EQ(GetFocus(), V->GetHandle()) << "the closed editor gives it back";
    }
}

TEST_F(VectInPlace, DestroyingTheViewWithAnOpenEditorKeepsTheText) {
    const int h = AddText(vokMemo, "kept");
    F2();
    ASSERT_TRUE(V->IsEditingText());
    (void)h;
    delete V; // the memo's storage goes back before the records go
    V = nullptr;
}

// A memo whose frame brush is not solid is edited over the image under it,
// taken from the view's back buffer; a solid one over its brush.
TEST_F(VectInPlace, TheMemoEditorShowsTheImageUnderAClearFrame) {
    V->GetRDBitmap()->Fill(double(TColor(0x0000FF)));
    V->Update();
    Application->ProcessMessages();
    const int h = AddText(vokMemo, "ab");
    TRDVectObject* o = V->GetObjRecord(h);
    o->BrushStyle = bsClear;
    o->BrushColor = 0xFFFFFF;
    F2();
    ASSERT_TRUE(V->IsEditingText());
    TRDTextControl* m = V->GetMemoEditor();
    EXPECT_EQ(m->Background, V->GetBackBuffer());
    m->Invalidate();
    Application->ProcessMessages();
    // Bottom right of the box, away from the text.
    EXPECT_EQ(GetWindowPixel(m->GetHandle(), m->GetClientWidth() - 4, m->GetClientHeight() - 4), 0x0000FF);
    Key(VK_ESCAPE);
    V->GetObjRecord(h)->BrushStyle = bsSolid;
    F2();
    ASSERT_TRUE(V->IsEditingText());
    m->Invalidate();
    Application->ProcessMessages();
    EXPECT_EQ(GetWindowPixel(m->GetHandle(), m->GetClientWidth() - 4, m->GetClientHeight() - 4), 0xFFFFFF);
}

// Greek and Russian systems get their character sets for the editors' fonts.
TEST_F(VectInPlace, EditorsTakeTheCharsetOfAGreekOrRussianSystem) {
    struct Case {
        const char* Locale;
        TRDVectKind Kind;
        int Charset;
    };
    struct KeepLanguage {
        uint16_t Was = RDSystemLangId();
        ~KeepLanguage() { RDSetSystemLangId(Was); }
    } keep;
    for (const Case& c : {Case{"el_GR.UTF-8", vokText, 161}, Case{"ru_RU.UTF-8", vokMemo, 204},
                          Case{"ru_RU.UTF-8", vokText, 204}, Case{"de_DE.UTF-8", vokText, 1}}) {
        SCOPED_TRACE(c.Locale);
        test::ScopedEnvironment lang("LC_ALL", c.Locale);
        // The system language is read at start-up: start again under this locale.
        RDSetSystemLangId(RDReadSystemLangId());
        V->GetFont()->SetCharset(1);
        V->GetTextEditor()->GetFont()->SetCharset(1);
        V->GetMemoEditor()->Font->SetCharset(1);
        const int h = AddText(c.Kind, "ab");
        V->UnSelAllObjects();
        V->SelectObject(h);
        F2();
        ASSERT_TRUE(V->IsEditingText());
        EXPECT_EQ(V->GetFont()->GetCharset(), c.Charset);
        TFont* f = c.Kind == vokText ? V->GetTextEditor()->GetFont() : V->GetMemoEditor()->Font.get();
        EXPECT_EQ(f->GetCharset(), c.Charset);
        Key(VK_ESCAPE);
    }
}

// Both editors keep Tab, the arrows and the page keys from the form's
// navigation (the key-up handling runs for a key they claim); the
// single-line editor drops the Tab character.
TEST_F(VectInPlace, TabAndNavigationKeysStayInTheEditors) {
    auto* other = new TEdit(Form);
    other->SetBounds(0, 170, 60, 20);
    other->SetParent(Form);
    for (TRDVectKind kind : {vokText, vokMemo}) {
        SCOPED_TRACE(int(kind));
        const int h = AddText(kind, "abc");
        V->UnSelAllObjects();
        V->SelectObject(h);
        F2();
        ASSERT_TRUE(V->IsEditingText());
        TWinControl* e = kind == vokText ? static_cast<TWinControl*>(V->GetTextEditor()) : V->GetMemoEditor();
        ASSERT_TRUE(e->Focused());
        std::string ups;
        e->OnKeyUp = [&](TObject*, WORD& K, TShiftState) { ups += std::to_string(K) + " "; };
        for (WORD k : {WORD(VK_TAB), WORD(VK_PRIOR), WORD(VK_DOWN)}) EXPECT_EQ(e->Perform(CM_WANTSPECIALKEY, k, 0), 1);
        EXPECT_EQ(ups, "9 33 40 ");
        EXPECT_EQ(e->Perform(CM_WANTSPECIALKEY, VK_RETURN, 0), 0);
        Key(VK_TAB, U'\t');
        EXPECT_TRUE(e->Focused());
        Key(VK_DOWN);
        Key(VK_RIGHT);
        EXPECT_TRUE(e->Focused());
        EXPECT_FALSE(other->Focused());
        if (kind == vokText) {
            EXPECT_EQ(V->GetTextEditor()->GetText(), "abc");
        }
        e->OnKeyUp = nullptr;
        Key(VK_ESCAPE);
        EXPECT_FALSE(V->IsEditingText());
        EXPECT_EQ(V->GetObjRecord(h)->Text, "abc");
    }
}

// The view's cursor-moved event is the memo editor's own.
TEST_F(VectInPlace, TheCursorMovedEventIsTheMemoEditors) {
    V->SetOnTextEditCursorMoved([this](TObject* S) { Log += S == V->GetMemoEditor() ? "moved " : "other "; });
    EXPECT_TRUE(bool(V->GetMemoEditor()->OnCursorMoved));
    EXPECT_TRUE(bool(V->GetOnTextEditCursorMoved()));
    AddText(vokMemo, "abc");
    F2();
    ASSERT_TRUE(V->IsEditingText());
    Log.clear();
    InjectClick(V->GetMemoEditor()->GetHandle(), 5, 5);
    Application->ProcessMessages();
    EXPECT_EQ(Log, "moved ");
    V->SetOnTextEditCursorMoved(nullptr);
    EXPECT_FALSE(bool(V->GetMemoEditor()->OnCursorMoved));
}

TEST(VectUnit, MemoFormatIsTheRegisteredName) {
    const UINT f = RDMemoClipboardFormat();
    ASSERT_NE(f, 0u);
    EXPECT_EQ(RDMemoClipboardFormat(), f);
    EXPECT_EQ(RegisterClipboardFormat(kMemoClipboardName), f);
}

} // namespace
} // namespace tess
