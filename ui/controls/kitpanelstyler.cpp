#include "ui/controls/kitpanelstyler.h"

#include "ui/controls/kitgradients.h"
#include "ui/controls/kitpanel.h"

namespace tess {

// ---------------------------------------------------------------- settings

TKitPanelSettings::TKitPanelSettings()
    : FCaption(std::make_unique<TPanelCaption>()), FStatusBar(std::make_unique<TPanelStatusBar>()),
      FFont(std::make_unique<TFont>()), FPosition(std::make_unique<TPanelPosition>()) {
    FCaption->OnChange = [this](TObject*) { Changed(); };
    FStatusBar->OnChange = [this](TObject*) { Changed(); };
    FFont->OnChange = [this](TObject*) { Changed(); };
}

TKitPanelSettings::~TKitPanelSettings() {
    FCaption->OnChange = nullptr;
    FStatusBar->OnChange = nullptr;
    FFont->OnChange = nullptr;
}

void TKitPanelSettings::Changed() {
    if (FUpdateCount > 0) return;
    if (TNotifyEvent h = OnChange) h(this);
}

void TKitPanelSettings::EndUpdate() {
    if (FUpdateCount == 0) return;
    if (--FUpdateCount == 0) Changed();
}

namespace {

// The caption's and status bar's own Assign leave out what a panel keeps for
// itself; a copy of the settings takes those too.
void CopyCaption(TPanelCaption& To, TPanelCaption& From) {
    To.Assign(&From);
    To.SetVisible(From.GetVisible());
    To.SetText(From.GetText());
    To.SetPosition(From.GetPosition());
    To.SetTopIndent(From.GetTopIndent());
    To.MinMaxCaption = From.MinMaxCaption;
}

void CopyStatusBar(TPanelStatusBar& To, TPanelStatusBar& From) {
    To.Assign(&From);
    To.SetVisible(From.GetVisible());
    To.SetHeight(From.GetHeight());
    To.SetText(From.GetText());
    To.SetImageIndex(From.GetImageIndex());
    To.SetBevelInner(From.GetBevelInner());
}

} // namespace

void TKitPanelSettings::Assign(TPersistent* Source) {
    auto* s = dynamic_cast<TKitPanelSettings*>(Source);
    if (s == nullptr) return TPersistent::Assign(Source);
    if (s == this) return;
    BeginUpdate();
    FValues = s->FValues;
    CopyCaption(*FCaption, *s->FCaption);
    CopyStatusBar(*FStatusBar, *s->FStatusBar);
    FFont->Assign(s->FFont.get());
    FPosition->Assign(s->FPosition.get());
    EndUpdate();
}

void TKitPanelSettings::SetCaption(TPanelCaption* Value) {
    if (Value != nullptr) CopyCaption(*FCaption, *Value);
}

void TKitPanelSettings::SetStatusBar(TPanelStatusBar* Value) {
    if (Value != nullptr) CopyStatusBar(*FStatusBar, *Value);
}

// ---------------------------------------------------------------- theme notifier

void TThemeNotifierWindow::WndProc(TMessage& Message) {
    if (Message.Msg == WM_THEMECHANGED)
        if (TNotifyEvent h = OnThemeChange) h(this);
    TWinControl::WndProc(Message);
}

// ---------------------------------------------------------------- styler

TKitPanelStyler::TKitPanelStyler(TComponent* AOwner)
    : TComponent(AOwner), FSettings(std::make_unique<TKitPanelSettings>()) {
    FNotifier = new TThemeNotifierWindow(this);
    // Its parent frees it first when the parent goes before the styler.
    FNotifier->FreeNotification(this);
    for (TComponent* o = AOwner; o != nullptr; o = o->GetOwner())
        if (auto* w = dynamic_cast<TWinControl*>(o)) {
            FNotifier->SetVisible(false);
            FNotifier->SetParent(w);
            break;
        }
    FNotifier->OnThemeChange = [this](TObject*) { AdaptToTheme(); };
    FSettings->OnChange = [this](TObject*) { ApplyToPanels(); };
    SetStyle(TKitPanelStyle::psXP);
    AutoThemeAdapt = false;
}

TKitPanelStyler::~TKitPanelStyler() {
    FSettings->OnChange = nullptr;
    if (FNotifier) FNotifier->OnThemeChange = nullptr;
}

void TKitPanelStyler::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FNotifier) FNotifier = nullptr;
}

void TKitPanelStyler::Assign(TPersistent* Source) {
    auto* s = dynamic_cast<TKitPanelStyler*>(Source);
    if (s == nullptr) return;
    AutoThemeAdapt = s->AutoThemeAdapt;
    FSettings->Assign(s->FSettings.get());
    Comments = s->Comments;
    SetStyle(s->FStyle);
}

void TKitPanelStyler::SetSettings(TKitPanelSettings* Value) {
    if (Value != nullptr) FSettings->Assign(Value);
}

void TKitPanelStyler::SetStyle(TKitPanelStyle Value) {
    FStyle = Value;
    FSettings->BeginUpdate();
    WriteStylePreset(Value, *FSettings);
    FSettings->EndUpdate();
}

void TKitPanelStyler::Loaded() {
    TComponent::Loaded();
    if (!(GetComponentState() & csDesigning)) AdaptToTheme();
    ApplyToPanels();
}

void TKitPanelStyler::ApplyToPanels() {
    if (GetComponentState() & csLoading) return;
    TComponent* owner = GetOwner();
    if (owner == nullptr) return;
    for (int i = 0; i < owner->GetComponentCount(); ++i)
        if (auto* p = dynamic_cast<TCustomKitPanel*>(owner->GetComponent(i)); p != nullptr && p->GetStyler() == this)
            p->ApplySettings(FSettings.get());
}

void TKitPanelStyler::AdaptToTheme() {
    if (!AutoThemeAdapt) return;
    switch (GetXPColorScheme()) {
    case 1: SetStyle(TKitPanelStyle::psOffice2003Blue); break;
    case 2: SetStyle(TKitPanelStyle::psOffice2003Olive); break;
    case 3: SetStyle(TKitPanelStyle::psOffice2003Silver); break;
    default: SetStyle(TKitPanelStyle::psXP); break;
    }
}

void TKitPanelStyler::ApplyStyle(int Style) {
    static constexpr TKitPanelStyle kByNumber[] = {
        TKitPanelStyle::psOffice2003Blue,    TKitPanelStyle::psOffice2003Silver, TKitPanelStyle::psOffice2003Olive,
        TKitPanelStyle::psOffice2003Classic, TKitPanelStyle::psOffice2007Luna,   TKitPanelStyle::psOffice2007Obsidian,
        TKitPanelStyle::psWindowsXP,         TKitPanelStyle::psWhidbey,
    };
    if (Style >= 0 && Style < int(std::size(kByNumber))) SetStyle(kByNumber[Style]);
    else if (Style == 9) SetStyle(TKitPanelStyle::psOffice2007Silver);
}

// ---------------------------------------------------------------- the panel's side

void TCustomKitPanel::SetStyler(TKitPanelStyler* Value) {
    if (FStyler) FStyler->RemoveFreeNotification(this);
    FStyler = Value;
    if (FStyler) FStyler->FreeNotification(this);
    if (FStyler && !(GetComponentState() & csLoading)) ApplySettings(FStyler->GetSettings());
}

void TCustomKitPanel::ApplySettings(TKitPanelSettings* Settings) {
    if (Settings == nullptr) return;
    const TKitPanelSettingsValues& v = Settings->Values();
    AnchorHint = v.AnchorHint;
    AutoHideChildren = v.AutoHideChildren;
    SetBevelInner(v.BevelInner);
    SetBevelOuter(v.BevelOuter);
    SetBevelWidth(v.BevelWidth);
    SetBorderColor(v.BorderColor);
    SetBorderShadow(v.BorderShadow);
    SetBorderStyle(v.BorderStyle);
    SetBorderWidth(v.BorderWidth);
    CanMove = v.CanMove;
    SetCanSize(v.CanSize);
    // The panel keeps its own buttons.
    bool close = FCaption->GetCloseButton(), minMax = FCaption->GetMinMaxButton();
    FCaption->Assign(Settings->GetCaption());
    FCaption->SetCloseButton(close);
    FCaption->SetMinMaxButton(minMax);
    CollapsColor = v.CollapsColor;
    CollapsDelay = v.CollapsDelay;
    CollapsSteps = v.CollapsSteps;
    SetColor(v.Color);
    SetColorTo(v.ColorTo);
    SetColorMirror(v.ColorMirror);
    SetColorMirrorTo(v.ColorMirrorTo);
    SetCursor(v.Cursor);
    GetFont()->Assign(Settings->GetFont());
    FixedTop = v.FixedTop;
    FixedLeft = v.FixedLeft;
    FixedHeight = v.FixedHeight;
    FixedWidth = v.FixedWidth;
    Hover = v.Hover;
    HoverColor = v.HoverColor;
    HoverFontColor = v.HoverFontColor;
    SetIndent(v.Indent);
    SetShadowColor(v.ShadowColor);
    SetShadowOffset(v.ShadowOffset);
    SetShowHint(v.ShowHint);
    ShowMoveCursor = v.ShowMoveCursor;
    FStatusBar->Assign(Settings->GetStatusBar());
    SetTextVAlign(v.TextVAlign);
    SetTopIndent(v.TopIndent);
    SetURLColor(v.URLColor);
}

} // namespace tess
