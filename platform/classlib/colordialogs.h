#pragma once
// The colour dialog: a grid of basic colours, sixteen custom colours and red,
// green and blue entry, as our own modal form.

#include "platform/classlib/colors.h"
#include "platform/classlib/commondialogs.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tess {

enum TColorDialogOption : uint32_t {
    cdFullOpen = 1u << 0,
    cdPreventFullOpen = 1u << 1,
    cdShowHelp = 1u << 2,
    cdSolidColor = 1u << 3,
    cdAnyColor = 1u << 4,
};
using TColorDialogOptions = uint32_t;

class TColorDialog : public TCommonDialog {
public:
    explicit TColorDialog(TComponent* AOwner) : TCommonDialog(AOwner) {}
    bool Execute() override;
    // In: the colour selected at first (a system colour as its RGB value); out after OK.
    TColor Color = clBlack;
    // "ColorA=RRGGBB" ... "ColorP=RRGGBB" (hexadecimal, blue first as TColor),
    // read at start and written back after OK.
    std::vector<std::string> CustomColors;
    TColorDialogOptions Options = 0;
    std::string Title; // empty: "Color"
};

// The 48 basic colours of the grid, row by row.
const std::vector<TColor>& BasicColors();

class TColorDialogView : public TCommonDialogView {
public:
    TCommonDialogKind Kind() const override { return TCommonDialogKind::cdColor; }
    virtual TColor Color() const = 0;
    // As if the grid cell were clicked (index into BasicColors); false when out of range.
    virtual bool SelectBasic(int Index) = 0;
    // As if typed into the red, green and blue fields.
    virtual void SetRGB(int R, int G, int B) = 0;
    // Presses "Add to Custom Colors": the colour goes to the next custom slot.
    virtual void AddCustom() = 0;
    virtual std::vector<TColor> Custom() const = 0;
};

} // namespace tess
