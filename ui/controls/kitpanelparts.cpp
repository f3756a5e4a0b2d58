#include "ui/controls/kitpanelparts.h"

namespace tess {

TPanelCaption::TPanelCaption()
    : FFont(std::make_unique<TFont>()), FCloseMinGlyph(std::make_unique<TBitmap>()),
      FCloseMaxGlyph(std::make_unique<TBitmap>()), FMinGlyph(std::make_unique<TBitmap>()),
      FMaxGlyph(std::make_unique<TBitmap>()), FBackground(std::make_unique<TBitmap>()) {
    FFont->SetColor(clHighlightText);
    FFont->OnChange = [this](TObject*) { Notify(); };
}

TPanelCaption::~TPanelCaption() { FFont->OnChange = nullptr; }

void TPanelCaption::Notify() {
    if (TNotifyEvent h = OnChange) h(this);
}

void TPanelCaption::ShadeChanged() {
    if (TNotifyEvent h = OnShadeChange) h(this);
    Notify();
}

void TPanelCaption::SetVisible(bool Value) {
    FVisible = Value;
    if (TNotifyEvent h = OnStateChange) h(this);
    Notify();
}

void TPanelCaption::SetCloseMinGlyph(TBitmap* Value) {
    FCloseMinGlyph->Assign(Value);
    Notify();
}

void TPanelCaption::SetCloseMaxGlyph(TBitmap* Value) {
    FCloseMaxGlyph->Assign(Value);
    Notify();
}

void TPanelCaption::SetPosition(kitpanel::TCaptionPosition Value) {
    if (FPosition == Value) return;
    FPosition = Value;
    if (TNotifyEvent h = OnPositionChange) h(this);
    Notify();
}

void TPanelCaption::Assign(TPersistent* Source) {
    auto* s = dynamic_cast<TPanelCaption*>(Source);
    if (s == nullptr) return TPersistent::Assign(Source);
    FHeight = s->FHeight;
    FFont->Assign(s->FFont.get());
    FColor = s->FColor;
    FColorTo = s->FColorTo;
    FGradientDirection = s->FGradientDirection;
    FCloseColor = s->FCloseColor;
    FIndent = s->FIndent;
    FButtonPosition = s->FButtonPosition;
    FCloseButton = s->FCloseButton;
    FMinMaxButton = s->FMinMaxButton;
    FCloseButtonColor = s->FCloseButtonColor;
    FMinMaxButtonColor = s->FMinMaxButtonColor;
    CloseButtonHoverColor = s->CloseButtonHoverColor;
    MinMaxButtonHoverColor = s->MinMaxButtonHoverColor;
    FShadeLight = s->FShadeLight;
    FFlat = s->FFlat;
    FCloseMinGlyph->Assign(s->FCloseMinGlyph.get());
    FCloseMaxGlyph->Assign(s->FCloseMaxGlyph.get());
    FMinGlyph->Assign(s->FMinGlyph.get());
    FMaxGlyph->Assign(s->FMaxGlyph.get());
    FBackground->Assign(s->FBackground.get());
    FShadeType = s->FShadeType;
    FShadeGrain = s->FShadeGrain;
    FShape = s->FShape;
    ShadeChanged();
}

TPanelStatusBar::TPanelStatusBar() : FFont(std::make_unique<TFont>()) {
    FFont->SetName("Tahoma");
    FFont->OnChange = [this](TObject*) {
        if (TNotifyEvent h = OnChange) h(this);
    };
}

TPanelStatusBar::~TPanelStatusBar() { FFont->OnChange = nullptr; }

void TPanelStatusBar::Assign(TPersistent* Source) {
    auto* s = dynamic_cast<TPanelStatusBar*>(Source);
    if (s == nullptr) return TPersistent::Assign(Source);
    FColor = s->FColor;
    FColorTo = s->FColorTo;
    FGradientDirection = s->FGradientDirection;
    FBorderStyle = s->FBorderStyle;
    FBorderColor = s->FBorderColor;
    FFont->Assign(s->FFont.get());
}

} // namespace tess

namespace tess {

void TPanelPosition::Assign(TPersistent* Source) {
    auto* s = dynamic_cast<TPanelPosition*>(Source);
    if (s == nullptr) return TPersistent::Assign(Source);
    Save = s->Save;
    Key = s->Key;
    Section = s->Section;
    Location = s->Location;
}

void TAutoSize::Assign(TPersistent* Source) {
    auto* s = dynamic_cast<TAutoSize*>(Source);
    if (s == nullptr) return TPersistent::Assign(Source);
    Height = s->Height;
    Width = s->Width;
    SetEnabled(s->FEnabled);
}

void TAutoSize::SetEnabled(bool Value) {
    FEnabled = Value;
    if (!Value) return;
    if (TNotifyEvent h = OnChange) h(this);
}

} // namespace tess
