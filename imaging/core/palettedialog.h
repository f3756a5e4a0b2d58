#pragma once
// A modal picker over a palette: 32 cells per row, 16 pixels each, the cell
// under the mouse outlined in black; a click takes the highlighted colour and
// closes with OK, Cancel or Esc close without a choice. The palette is
// borrowed: the caller keeps it alive while the dialog runs.

#include "imaging/core/defs.h"
#include "platform/classlib/forms.h"

namespace tess {

class TButton;

class TRododUzPaletteDialog : public TForm {
public:
    explicit TRododUzPaletteDialog(TComponent* AOwner);
    void SetPalette(const TRGB* Palette, int Count);
    // True when a colour was chosen; it is then in SelectedColor.
    bool Execute();

    void FormPaint(TObject* Sender);
    void FormMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void FormClick(TObject* Sender);

    int SelectedIndex = -1;
    const TRGB* Palette = nullptr; // borrowed
    int PaletteCount = 0;
    TButton* CancelButton = nullptr; // owned by the form
    TColor SelectedColor = 0;
};

} // namespace tess
