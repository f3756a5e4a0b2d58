#include "imaging/vector/memodialogs.h"

#include "platform/classlib/colordialogs.h"
#include "platform/classlib/fontdialogs.h"

namespace tess {

namespace {

class TClassLibMemoDialogs : public TRDMemoDialogs {
public:
    bool PickFont(TComponent* Owner, TFont& Font) override {
        TFontDialog dialog(Owner);
        dialog.SetFont(&Font);
        if (!dialog.Execute()) return false;
        Font.Assign(dialog.GetFont());
        return true;
    }
    bool PickColor(TComponent* Owner, TColor& Color) override {
        TColorDialog dialog(Owner);
        dialog.Color = Color;
        if (!dialog.Execute()) return false;
        Color = dialog.Color;
        return true;
    }
};

} // namespace

std::unique_ptr<TRDMemoDialogs> NewRDMemoDialogs() { return std::make_unique<TClassLibMemoDialogs>(); }

} // namespace tess
