// The panel styler's presets: one row per style, each value written into the
// settings unless the row leaves it (nullopt), so presets accumulate.

#include "ui/controls/kitpanelstyler.h"

#include <optional>

namespace tess {

namespace {

using kitpanel::TGradientDirection;
using kitpanel::TShadeType;
using std::nullopt;
using OColor = std::optional<TColor>;

constexpr TPanelBevel bvNone = TPanelBevel::bvNone, bvRaised = TPanelBevel::bvRaised;
constexpr TBorderStyle bsNone = TBorderStyle::bsNone, bsSingle = TBorderStyle::bsSingle;
constexpr TGradientDirection gdH = kitpanel::gdHorizontal, gdV = kitpanel::gdVertical;

struct TPreset {
    TKitPanelStyle Style;
    // Body.
    TColor Color, ColorTo, ColorMirror, ColorMirrorTo;
    OColor FontColor;
    TPanelBevel BevelInner, BevelOuter;
    TColor BorderColor;
    bool BorderShadow;
    TColor CollapsColor;
    // Caption.
    TColor CaptionColor, CaptionColorTo, CaptionFontColor;
    TGradientDirection CaptionGradient;
    std::optional<int> CaptionHeight, CaptionIndent;
    std::optional<bool> CaptionVisible;
    // Status bar.
    TColor StatusColor, StatusColorTo, StatusBorderColor;
    TBorderStyle StatusBorderStyle;
    bool StatusBevelInner;
    std::optional<TGradientDirection> StatusGradient;
    TColor StatusFontColor;
};

constexpr TPreset kXP{TKitPanelStyle::psXP,
                      0xFFFFFF,
                      0xE3F0F2,
                      clNone,
                      clNone,
                      nullopt,
                      bvNone,
                      bvNone,
                      clGray,
                      true,
                      clBtnFace,
                      clHighlight,
                      clBlue,
                      clHighlightText,
                      gdH,
                      20,
                      2,
                      nullopt,
                      0xE3F0F2,
                      clWhite,
                      clSilver,
                      bsSingle,
                      false,
                      nullopt,
                      clBlack};

constexpr TPreset kPresets[] = {
    kXP,
    {TKitPanelStyle::psFlat,
     clBtnFace,
     clNone,
     clNone,
     clNone,
     clWindowText,
     bvNone,
     bvNone,
     clGray,
     false,
     clBtnFace,
     clHighlight,
     clNone,
     clHighlightText,
     gdH,
     20,
     0,
     nullopt,
     clBtnFace,
     clNone,
     clSilver,
     bsSingle,
     false,
     nullopt,
     clBlack},
    {TKitPanelStyle::psKit,
     0xFFFFFF,
     0xE4E4E4,
     clNone,
     clNone,
     clWindowText,
     bvNone,
     bvNone,
     clGray,
     true,
     clBtnFace,
     clWhite,
     clNone,
     clBlack,
     gdH,
     20,
     4,
     true,
     0xDEDEDE,
     0xA9A9A9,
     clWhite,
     bsSingle,
     false,
     nullopt,
     clBlack},
    {TKitPanelStyle::psClassic,
     clBtnFace,
     clNone,
     clNone,
     clNone,
     clWindowText,
     bvNone,
     bvRaised,
     clGray,
     false,
     clBtnFace,
     clWhite,
     clNone,
     clBlack,
     gdH,
     nullopt,
     nullopt,
     false,
     clBtnFace,
     clNone,
     clNone,
     bsNone,
     true,
     nullopt,
     clBlack},
    {TKitPanelStyle::psOffice2003Blue,
     0xFDEADA,
     0xE4AE88,
     clNone,
     clNone,
     clWindowText,
     bvNone,
     bvNone,
     clGray,
     false,
     clHighlight,
     0xD68759,
     0x933803,
     clWhite,
     gdV,
     nullopt,
     nullopt,
     nullopt,
     0xE08F65,
     0xF9DBC4,
     clNone,
     bsSingle,
     false,
     nullopt,
     clWhite},
    {TKitPanelStyle::psOffice2003Olive,
     0xCFF0EA,
     0x8CC0B1,
     clNone,
     clNone,
     clWindowText,
     bvNone,
     bvNone,
     clGray,
     false,
     clHighlight,
     0xC6EFE7,
     0x94BDB5,
     clBlack,
     gdV,
     nullopt,
     nullopt,
     nullopt,
     0x80B0A1,
     0xD3E4E3,
     clNone,
     bsSingle,
     false,
     nullopt,
     clBlack},
    {TKitPanelStyle::psOffice2003Silver,
     0xECE2E1,
     0xB39698,
     clNone,
     clNone,
     clWindowText,
     bvNone,
     bvNone,
     clGray,
     false,
     clHighlight,
     0xEFE7E7,
     0xAA8888,
     clBlack,
     gdV,
     nullopt,
     nullopt,
     nullopt,
     0xBFA8A9,
     0xDECFCF,
     clNone,
     bsSingle,
     false,
     nullopt,
     clBlack},
    {TKitPanelStyle::psOffice2003Classic,
     kXP.Color,
     kXP.ColorTo,
     kXP.ColorMirror,
     kXP.ColorMirrorTo,
     kXP.FontColor,
     kXP.BevelInner,
     kXP.BevelOuter,
     kXP.BorderColor,
     kXP.BorderShadow,
     kXP.CollapsColor,
     kXP.CaptionColor,
     kXP.CaptionColorTo,
     kXP.CaptionFontColor,
     kXP.CaptionGradient,
     kXP.CaptionHeight,
     kXP.CaptionIndent,
     kXP.CaptionVisible,
     kXP.StatusColor,
     kXP.StatusColorTo,
     kXP.StatusBorderColor,
     kXP.StatusBorderStyle,
     kXP.StatusBevelInner,
     kXP.StatusGradient,
     kXP.StatusFontColor},
    {TKitPanelStyle::psOffice2007Luna,
     0xFAF1E9,
     0xEDD8C7,
     0xEDD8C7,
     0xFFF2E7,
     0x723708,
     bvNone,
     bvNone,
     0xFFD2AF,
     false,
     clHighlight,
     0xFFEFE3,
     0xFFD2AF,
     clBlack,
     gdV,
     nullopt,
     nullopt,
     nullopt,
     0xF7E3D3,
     0xF5D0B3,
     0xFFD2AF,
     bsSingle,
     false,
     gdV,
     0x723708},
    {TKitPanelStyle::psOffice2007Obsidian,
     0xCFC6C1,
     0xC5BBB4,
     0xC5BBB4,
     0xECECE5,
     0x723708,
     bvNone,
     bvNone,
     0xFFD2AF,
     false,
     clHighlight,
     0xB8B8B6,
     0xA0A09E,
     clWhite,
     gdV,
     nullopt,
     nullopt,
     nullopt,
     0xA19F9E,
     0x534D4B,
     clBlack,
     bsSingle,
     false,
     gdV,
     clWhite},
    {TKitPanelStyle::psWhidbey,
     0xFFFFFF,
     0xE3F0F2,
     clNone,
     clNone,
     nullopt,
     bvNone,
     bvNone,
     clGray,
     true,
     clBtnFace,
     0xF3F7F8,
     0xACC3C3,
     clBlack,
     gdV,
     20,
     2,
     nullopt,
     0xE3F0F2,
     clWhite,
     clSilver,
     bsSingle,
     false,
     nullopt,
     clBlack},
    {TKitPanelStyle::psWindowsXP,
     clBtnFace,
     clNone,
     clNone,
     clNone,
     clWindowText,
     bvNone,
     bvRaised,
     clGray,
     false,
     clBtnFace,
     clWhite,
     clNone,
     clHighlightText,
     gdH,
     nullopt,
     nullopt,
     false,
     clBtnFace,
     clNone,
     clNone,
     bsNone,
     true,
     nullopt,
     clBlack},
    {TKitPanelStyle::psOffice2007Silver,
     0xF9F5F3,
     0xE7DCD5,
     0xE7DCD5,
     0xFBFAF0,
     0x723708,
     bvNone,
     bvNone,
     0xFFD2AF,
     false,
     clHighlight,
     0xF8F7F6,
     0xE8E0DB,
     clBlack,
     gdV,
     nullopt,
     nullopt,
     nullopt,
     0xFAEEEB,
     0xE5DBD7,
     clBlack,
     bsSingle,
     false,
     gdV,
     0x723708},
};

const TPreset* FindPreset(TKitPanelStyle Style) {
    for (const TPreset& p : kPresets)
        if (p.Style == Style) return &p;
    return nullptr;
}

// These keep the caption's shade grain and light as they were.
bool KeepsShadeLight(TKitPanelStyle S) {
    return S == TKitPanelStyle::psXP || S == TKitPanelStyle::psFlat || S == TKitPanelStyle::psOffice2003Classic ||
           S == TKitPanelStyle::psWhidbey;
}

} // namespace

void WriteStylePreset(TKitPanelStyle Style, TKitPanelSettings& S) {
    const TPreset* p = FindPreset(Style);
    if (p == nullptr) return; // psCustom
    using V = TKitPanelSettingsValues;
    S.Set(&V::BorderStyle, bsNone);
    S.Set(&V::Color, p->Color);
    S.Set(&V::ColorTo, p->ColorTo);
    S.Set(&V::ColorMirror, p->ColorMirror);
    S.Set(&V::ColorMirrorTo, p->ColorMirrorTo);
    if (p->FontColor) S.GetFont()->SetColor(*p->FontColor);
    S.Set(&V::BevelInner, p->BevelInner);
    S.Set(&V::BevelOuter, p->BevelOuter);
    S.Set(&V::BorderColor, p->BorderColor);
    S.Set(&V::BorderShadow, p->BorderShadow);
    S.Set(&V::CollapsColor, p->CollapsColor);

    TPanelCaption* c = S.GetCaption();
    c->SetShadeType(Style == TKitPanelStyle::psKit ? TShadeType::stRMetal : TShadeType::stNormal);
    if (!KeepsShadeLight(Style)) {
        c->SetShadeGrain(32);
        c->SetShadeLight(255);
    }
    c->SetColor(p->CaptionColor);
    c->SetColorTo(p->CaptionColorTo);
    c->GetFont()->SetColor(p->CaptionFontColor);
    c->SetGradientDirection(p->CaptionGradient);
    if (p->CaptionHeight) c->SetHeight(*p->CaptionHeight);
    if (p->CaptionIndent) c->SetIndent(*p->CaptionIndent);
    if (p->CaptionVisible) c->SetVisible(*p->CaptionVisible);

    TPanelStatusBar* b = S.GetStatusBar();
    b->SetColor(p->StatusColor);
    b->SetColorTo(p->StatusColorTo);
    b->SetBorderColor(p->StatusBorderColor);
    b->SetBorderStyle(p->StatusBorderStyle);
    b->SetBevelInner(p->StatusBevelInner);
    if (p->StatusGradient) b->SetGradientDirection(*p->StatusGradient);
    b->GetFont()->SetColor(p->StatusFontColor);
}

} // namespace tess
