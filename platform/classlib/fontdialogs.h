#pragma once
// The font dialog: family, style, size, effects and colour, with a sample, as
// our own modal form. The families are the installed ones, through fontconfig.

#include "platform/classlib/commondialogs.h"
#include "platform/classlib/graphics.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tess {

enum TFontDialogOption : uint32_t {
    fdAnsiOnly = 1u << 0,
    fdTrueTypeOnly = 1u << 1,
    fdEffects = 1u << 2, // underline, strike-out and colour
    fdFixedPitchOnly = 1u << 3,
    fdForceFontExist = 1u << 4,
    fdNoFaceSel = 1u << 5,
    fdNoOEMFonts = 1u << 6,
    fdNoSimulations = 1u << 7,
    fdNoSizeSel = 1u << 8,
    fdNoStyleSel = 1u << 9,
    fdNoVectorFonts = 1u << 10,
    fdShowHelp = 1u << 11,
    fdWysiwyg = 1u << 12,
    fdLimitSize = 1u << 13, // sizes between MinFontSize and MaxFontSize
    fdScalableOnly = 1u << 14,
    fdApplyButton = 1u << 15,
};
using TFontDialogOptions = uint32_t;

class TFontDialog : public TCommonDialog {
public:
    explicit TFontDialog(TComponent* AOwner);
    ~TFontDialog() override;
    bool Execute() override;
    // In: the font shown at first; out after OK: name, size, style and colour chosen.
    TFont* GetFont() const { return FFont.get(); }
    void SetFont(TFont* Value) { FFont->Assign(Value); }
    TFontDialogOptions Options = fdEffects;
    int MinFontSize = 0;
    int MaxFontSize = 0;
    std::string Title; // empty: "Font"

private:
    std::unique_ptr<TFont> FFont;
};

// The colours the font dialog offers, with their names.
struct TNamedColor {
    const char* Name;
    TColor Color;
};
const std::vector<TNamedColor>& FontDialogColors();

class TFontDialogView : public TCommonDialogView {
public:
    TCommonDialogKind Kind() const override { return TCommonDialogKind::cdFont; }
    virtual std::vector<std::string> Families() const = 0;
    // The font as chosen so far.
    virtual const TFont& Font() const = 0;
    // As if picked in the lists or typed; false when the family is not listed or
    // the size is out of range.
    virtual bool SelectFamily(const std::string& Name) = 0;
    virtual bool SetSize(int Points) = 0;
    virtual void SetStyle(TFontStyles Style) = 0;
    virtual bool SetColor(TColor Color) = 0;
};

} // namespace tess
