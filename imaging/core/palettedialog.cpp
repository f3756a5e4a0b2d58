#include "imaging/core/palettedialog.h"

#include "imaging/core/pixelroutines.h"
#include "platform/classlib/graphics.h"
#include "platform/classlib/stdctrls.h"

namespace tess {

TRododUzPaletteDialog::TRododUzPaletteDialog(TComponent* AOwner) : TForm(AOwner) {
    SetCaption("Palette");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetBorderIcons(biSystemMenu);
    SetBounds(GetLeft(), GetTop(), 520, 199);
    Position = TPosition::poScreenCenter;
    CancelButton = new TButton(this);
    CancelButton->SetCaption("&Cancel");
    CancelButton->ModalResult = mrCancel;
    CancelButton->Cancel = true;
    CancelButton->SetBounds(4, 136, 75, 25);
    CancelButton->SetParent(this);
    OnPaint = [this](TObject* S) { FormPaint(S); };
    OnMouseMove = [this](TObject* S, TShiftState Sh, int X, int Y) { FormMouseMove(S, Sh, X, Y); };
    OnClick = [this](TObject* S) { FormClick(S); };
}

void TRododUzPaletteDialog::SetPalette(const TRGB* APalette, int Count) {
    Palette = APalette;
    PaletteCount = APalette ? Count : 0;
}

bool TRododUzPaletteDialog::Execute() { return ShowModal() == mrOk; }

void TRododUzPaletteDialog::FormPaint(TObject*) {
    TCanvas* c = GetCanvas();
    if (!c) return;
    c->GetPen()->SetStyle(psSolid);
    c->GetPen()->SetWidth(1);
    for (int i = 0; i < PaletteCount; ++i) {
        int col = i % 32, row = i / 32;
        c->GetBrush()->SetColor(RDSwapRB(Palette[i]));
        c->GetPen()->SetColor(i == SelectedIndex ? 0x000000 : 0xFFFFFF);
        c->Rectangle(col * 16 + 1, row * 16 + 1, col * 16 + 16, row * 16 + 16);
    }
}

void TRododUzPaletteDialog::FormMouseMove(TObject*, TShiftState, int X, int Y) {
    int i = (X - 1) / 16 + ((Y - 1) / 16) * 32;
    if (X < 1 || Y < 1 || (X - 1) / 16 >= 32) return; // off the cells: no wrap into the next row
    if (i < 0 || i >= PaletteCount || i == SelectedIndex) return;
    SelectedIndex = i;
    Invalidate();
    TForm::Update();
}

void TRododUzPaletteDialog::FormClick(TObject*) {
    // Before the mouse has been over a cell there is nothing to choose.
    if (SelectedIndex < 0 || SelectedIndex >= PaletteCount) return;
    SelectedColor = RDSwapRB(Palette[SelectedIndex]);
    ModalResult = mrOk;
}

} // namespace tess
