#pragma once
// The panel styler: one look for every panel of a window. It owns a settings
// object, fills it from one of fourteen named presets (kitpanelpresets.cpp)
// and copies it into every panel of its owner whose Styler is this styler.
// A preset writes only what its table row names, so presets applied one
// after another accumulate; psCustom writes nothing but still applies.
//
// The settings own their caption, status bar and font; their writers copy
// (Assign) what they are given, never keep the caller's object. Assign copies
// every field. The styler owns its settings and a hidden window that reports
// theme changes (never sent on this system, so AutoThemeAdapt picks psXP).

#include "platform/classlib/controls.h"
#include "platform/classlib/edits.h" // TBorderStyle
#include "platform/classlib/extctrls.h"
#include "ui/controls/kitpanelparts.h"
#include "ui/controls/packstyle.h"

#include <memory>
#include <string>

namespace tess {

enum class TKitPanelStyle {
    psXP,
    psFlat,
    psKit,
    psClassic,
    psOffice2003Blue,
    psOffice2003Olive,
    psOffice2003Silver,
    psOffice2003Classic,
    psOffice2007Luna,
    psOffice2007Obsidian,
    psWhidbey,
    psWindowsXP,
    psCustom,
    psOffice2007Silver,
};

// The plain values of the settings, moved as one so a copy cannot miss one.
struct TKitPanelSettingsValues {
    bool AnchorHint = false, AutoHideChildren = true;
    TPanelBevel BevelInner = TPanelBevel::bvNone, BevelOuter = TPanelBevel::bvNone;
    int BevelWidth = 1;
    TColor BorderColor = 0;
    bool BorderShadow = false;
    TBorderStyle BorderStyle = TBorderStyle::bsSingle;
    int BorderWidth = 0;
    bool CanMove = false, CanSize = false, Collaps = false;
    TColor CollapsColor = clBtnFace;
    int CollapsDelay = 0, CollapsSteps = 0;
    TColor Color = clBtnFace, ColorTo = clNone, ColorMirror = clNone, ColorMirrorTo = clNone;
    TCursor Cursor = crDefault;
    bool FixedTop = false, FixedLeft = false, FixedHeight = false, FixedWidth = false;
    int Height = 120;
    std::string Hint;
    bool Hover = false;
    TColor HoverColor = clNone, HoverFontColor = clNone;
    int Indent = 0;
    TColor ShadowColor = 0;
    int ShadowOffset = 0;
    bool ShowHint = false, ShowMoveCursor = false;
    std::string Text;
    kitpanel::TTextVAlignment TextVAlign = kitpanel::TTextVAlignment::tvaTop;
    int TopIndent = 0;
    TColor URLColor = clBlue;
    int Width = 0;
};

class TKitPanelSettings : public TPersistent {
public:
    TKitPanelSettings();
    ~TKitPanelSettings() override;
    // Copies every value, the caption, status bar and font whole.
    void Assign(TPersistent* Source) override;

    const TKitPanelSettingsValues& Values() const { return FValues; }
    // Stores one value; OnChange follows a real change unless an update runs.
    template <class T, class V>
    void Set(T TKitPanelSettingsValues::*Field, const V& Value) {
        if (FValues.*Field == T(Value)) return;
        FValues.*Field = T(Value);
        Changed();
    }
    TPanelCaption* GetCaption() const { return FCaption.get(); }
    void SetCaption(TPanelCaption* Value);
    TPanelStatusBar* GetStatusBar() const { return FStatusBar.get(); }
    void SetStatusBar(TPanelStatusBar* Value);
    TFont* GetFont() const { return FFont.get(); }
    void SetFont(TFont* Value) { FFont->Assign(Value); }
    TPanelPosition* GetPosition() const { return FPosition.get(); }

    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    TNotifyEvent OnChange;

private:
    void Changed();
    TKitPanelSettingsValues FValues;
    std::unique_ptr<TPanelCaption> FCaption;
    std::unique_ptr<TPanelStatusBar> FStatusBar;
    std::unique_ptr<TFont> FFont;
    std::unique_ptr<TPanelPosition> FPosition;
    int FUpdateCount = 0;
};

// A hidden window that reports the system's theme changes.
class TThemeNotifierWindow : public TWinControl {
public:
    using TWinControl::TWinControl;
    TNotifyEvent OnThemeChange;

protected:
    void WndProc(TMessage& Message) override;
};

class TKitPanelStyler : public TComponent, public IPackStyle {
public:
    explicit TKitPanelStyler(TComponent* AOwner);
    ~TKitPanelStyler() override;
    // Only from another styler; anything else is ignored.
    void Assign(TPersistent* Source) override;

    TKitPanelSettings* GetSettings() const { return FSettings.get(); }
    // Copies the given settings; the styler keeps its own object.
    void SetSettings(TKitPanelSettings* Value);
    TKitPanelStyle GetStyle() const { return FStyle; }
    void SetStyle(TKitPanelStyle Value);
    bool AutoThemeAdapt = false;
    std::string Comments;

    void ApplyToPanels();
    void AdaptToTheme();
    // The pack-wide style numbers: 0..7 and 9; 8 and others do nothing.
    void ApplyStyle(int Style) override;

protected:
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    std::unique_ptr<TKitPanelSettings> FSettings;
    TThemeNotifierWindow* FNotifier = nullptr; // owned as a component; cleared when freed
    TKitPanelStyle FStyle = TKitPanelStyle::psXP;
};

// Writes the preset's values into Settings (inside an update bracket of the caller).
void WriteStylePreset(TKitPanelStyle Style, TKitPanelSettings& Settings);

} // namespace tess
