// The in-place editors over text and memo objects: the single-line edit for a
// text, the memo editor for a memo. A memo's text and formats move into the
// memo editor while it is open and back when it closes; the editor never
// keeps them.
#include "imaging/core/utils.h"
#include "imaging/vector/rododuzvect.h"
#include "imaging/vector/singlelineedit.h"
#include "imaging/vector/textcontrol.h"
#include "platform/classlib/edits.h"
#include "platform/window/messages.h"

#include <cmath>
#include <cstring>

namespace tess {

namespace {

constexpr uint8_t kBrushSolid = 0;

TFontStyles StylesOf(const LOGFONT& F) { return RDLogFontToFontStyles(&F); }

// Text width in the editor's font, measured off screen: the view's own
// canvas draws only while it paints.
int TextWidthIn(TFont* Font, const std::string& Text) {
    TBitmap b;
    b.SetWidth(1);
    b.SetHeight(1);
    b.GetCanvas()->SetFont(Font);
    return b.GetCanvas()->TextWidth(Text);
}

// Greek and Russian systems write their own letters in the editors.
void ApplySystemCharset(TFont* ViewFont, TFont* EditorFont) {
    if (const uint8_t charset = RDVectSystemCharset()) {
        ViewFont->SetCharset(charset);
        EditorFont->SetCharset(charset);
    }
}

std::string FaceOf(const LOGFONT& F) { return std::string(F.lfFaceName, strnlen(F.lfFaceName, sizeof(F.lfFaceName))); }

} // namespace

void TRododUzVect::ActivateTextEdit(int hobj) {
    TRDVectObject* o = GetObjRecord(hobj);
    if (!o || hobj < 0 || (o->Kind != vokText && o->Kind != vokMemo)) return;
    if (IsEditingText()) {
        DeactivateTextEdit();
        FEditing = -1;
    }
    if (!o->Editable) return;
    FEditing = hobj;
    if (o->Kind == vokText) {
        FTextEdit->SetParent(this);
        FTextEdit->SetAutoSize(false);
        FTextEdit->SetBorderStyle(TBorderStyle::bsNone);
        FTextEdit->SetCtl3D(false);
        UpdateTextEditor();
        ApplySystemCharset(GetFont(), FTextEdit->GetFont());
        FTextEdit->OnKeyDown = [this](TObject* S, WORD& K, TShiftState Sh) { OnTextEditKeyDown(S, K, Sh); };
        FTextEdit->OnChange = nullptr;
        FTextEdit->SetText(o->Text);
        FTextEdit->ClearUndo();
        FTextEdit->OnChange = [this](TObject* S) { OnTextEditChange(S); };
        FTextEdit->SetVisible(true);
        if (FTextEdit->CanFocus()) FTextEdit->SetFocus();
    } else {
        // Edited over what the view shows, for a frame that does not cover it.
        FMemoEdit->Background = GetBackBuffer();
        FMemoEdit->SetParent(this);
        FMemoEdit->OnKeyDown = [this](TObject* S, WORD& K, TShiftState Sh) { OnMemoEditKeyDown(S, K, Sh); };
        // The memo's storage itself goes over, not a copy.
        FMemoEdit->Text = std::move(o->Text);
        FMemoEdit->Formats = std::move(o->MemoFormats);
        FMemoEdit->CharFormats = o->MemoCharFormats ? std::move(*o->MemoCharFormats) : std::vector<int32_t>{};
        o->Text.clear();
        o->MemoFormats.clear();
        o->MemoCharFormats.reset();
        UpdateTextEditor();
        ApplySystemCharset(GetFont(), FMemoEdit->Font.get());
        FMemoEdit->PrepareText();
        FMemoEdit->SetVisible(true);
        if (FMemoEdit->CanFocus()) FMemoEdit->SetFocus();
    }
    if (OnActivateTextEdit) OnActivateTextEdit(this);
}

void TRododUzVect::UpdateTextEditor() {
    TRDVectObject* o = FEditing >= 0 ? GetObjRecord(FEditing) : nullptr;
    if (!o) return;
    const int x1 = BitmapToClientX(std::min(o->X1, o->X2)), y1 = BitmapToClientY(std::min(o->Y1, o->Y2));
    const int x2 = BitmapToClientX(std::max(o->X1, o->X2)), y2 = BitmapToClientY(std::max(o->Y1, o->Y2));
    const double zy = GetZoomY() / 100;
    if (o->Kind == vokText) {
        FTextEdit->SetBounds(x1, y1, x2 - x1, y2 - y1);
        TFont* f = FTextEdit->GetFont();
        f->SetColor(o->PenColor);
        FTextEdit->SetColor(o->BrushStyle != kBrushSolid ? GetBackground() : o->BrushColor);
        if (o->LogFont) {
            const LOGFONT& lf = *o->LogFont;
            f->SetHeight(lf.lfHeight != 0 ? int(std::lround(lf.lfHeight * zy)) : y2 - y1);
            f->SetName(FaceOf(lf));
            f->SetStyle(StylesOf(lf));
        }
        return;
    }
    FMemoEdit->SetBounds(x1, y1, x2 - x1 + 1, y2 - y1 + 1);
    FMemoEdit->Margins = o->MemoMargins;
    if (o->LogFont) {
        const LOGFONT& lf = *o->LogFont;
        FMemoEdit->Font->SetName(FaceOf(lf));
        FMemoEdit->Font->SetStyle(StylesOf(lf));
        FMemoEdit->Font->SetHeight(lf.lfHeight);
    }
    FMemoEdit->Font->SetColor(o->PenColor);
    FMemoEdit->TextBrush->SetColor(o->BrushColor);
    FMemoEdit->TextBrush->SetStyle(TBrushStyle(o->MemoFillStyle));
    FMemoEdit->Alignment = o->TextAlign;
    FMemoEdit->FrameBrush->SetColor(o->BrushColor);
    FMemoEdit->FrameBrush->SetStyle(TBrushStyle(o->BrushStyle));
    FMemoEdit->AutoHeight = o->AutoSize != 0;
    FMemoEdit->LineSpacing = o->MemoLineSpacing;
    FMemoEdit->FramePen->SetColor(o->MemoBorderColor);
    FMemoEdit->FramePen->SetStyle(TPenStyle(o->MemoBorderStyle));
    FMemoEdit->FixedCharHeight = o->MemoCharHeight;
    FMemoEdit->Zoom = zy;
    FMemoEdit->SetFixedFormat(o->MemoFixedFormat != 0);
}

void TRododUzVect::Update() {
    TRododUzView::Update();
    UpdateTextEditor();
}

void TRododUzVect::DoViewChange(int Change) {
    TRododUzView::DoViewChange(Change);
    if (IsEditingText()) UpdateTextEditor();
}

void TRododUzVect::WMSetFocus(TMessage& Message) {
    TRododUzView::WndProc(Message);
    if (const TRDVectObject* o = FEditing >= 0 ? GetObjRecord(FEditing) : nullptr) {
        TWinControl* editor = o->Kind == vokMemo ? static_cast<TWinControl*>(FMemoEdit) : FTextEdit;
        if (editor->GetVisible() && editor->CanFocus()) editor->SetFocus();
    }
    Invalidate();
}

void TRododUzVect::DeactivateTextEdit() {
    TRDVectObject* o = FEditing >= 0 ? GetObjRecord(FEditing) : nullptr;
    if (!o) return;
    const double zx = GetZoomX() / 100, zy = GetZoomY() / 100;
    if (o->Kind == vokText) {
        o->Text = FTextEdit->GetText();
        if (!FDestroying && o->AutoSize) {
            o->X2 = o->X1 + int(std::lround(TextWidthIn(FTextEdit->GetFont(), o->Text) / zx));
        }
        FTextEdit->OnChange = nullptr;
        FTextEdit->SetVisible(false);
    } else {
        FMemoEdit->CompactFormats();
        if (!FDestroying && o->AutoSize) o->Y2 = o->Y1 + int(std::lround(FMemoEdit->GetClientHeight() / zy));
        o->Text = std::move(FMemoEdit->Text);
        o->MemoFormats = std::move(FMemoEdit->Formats);
        o->MemoCharFormats = std::move(FMemoEdit->CharFormats);
        FMemoEdit->Text.clear();
        FMemoEdit->Formats.clear();
        FMemoEdit->CharFormats.clear();
        FMemoEdit->SetVisible(false);
    }
    if (OnDeactivateTextEdit) OnDeactivateTextEdit(this);
    if (FDestroying) return;
    if (CanFocus()) SetFocus();
    DoVectorialChanged();
}

void TRododUzVect::OnTextEditChange(TObject*) {
    TRDVectObject* o = FEditing >= 0 ? GetObjRecord(FEditing) : nullptr;
    if (!o || !o->AutoSize) return;
    TFont* f = FTextEdit->GetFont();
    const int w = TextWidthIn(f, FTextEdit->GetText());
    FTextEdit->SetWidth(w);
    o->X2 = o->X1 + int(std::lround((w + TextWidthIn(f, "M")) / (GetZoomX() / 100)));
    Invalidate();
}

TNotifyEvent TRododUzVect::GetOnTextEditCursorMoved() const { return FMemoEdit->OnCursorMoved; }

void TRododUzVect::SetOnTextEditCursorMoved(TNotifyEvent Value) { FMemoEdit->OnCursorMoved = std::move(Value); }

void TRododUzVect::OnTextEditKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    if (OnTextKeyDown) OnTextKeyDown(Sender, Key, Shift);
    if (Key == VK_RETURN) {
        Key = 0;
        CancelVectorAction();
        DoVectorialChanged();
    } else if (Key == VK_ESCAPE) {
        Key = 0;
        FTextEdit->Perform(WM_UNDO, 0, 0);
        CancelVectorAction();
    }
}

void TRododUzVect::OnMemoEditKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    if (OnTextKeyDown) OnTextKeyDown(Sender, Key, Shift);
    if (Key == VK_ESCAPE) {
        Key = 0;
        CancelVectorAction();
    }
}

} // namespace tess
