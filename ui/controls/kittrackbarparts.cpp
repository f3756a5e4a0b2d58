#include "ui/controls/kittrackbarparts.h"

#include "ui/controls/kittrackbar.h"

#include <cstdio>

namespace tess::kittrackbar {

namespace {
std::unique_ptr<TFont> TahomaFont(TTrackBarPart* Owner, TNotifyEvent& Slot) {
    auto f = std::make_unique<TFont>();
    f->SetName("Tahoma");
    (void)Owner;
    f->OnChange = [&Slot, Owner](TObject*) {
        if (Slot) Slot(Owner);
    };
    return f;
}

bool Vertical(const TCustomTrackBar* Bar) { return Bar != nullptr && Bar->GetOrientation() == trVertical; }
} // namespace

std::unique_ptr<TGDIPPicture> PartPicture(std::function<void()> Changed) {
    auto p = std::make_unique<TGDIPPicture>();
    p->OnChange = [Changed = std::move(Changed)](TObject*) { Changed(); };
    return p;
}

TTrackBarThumb::TTrackBarThumb()
    : FPicture(PartPicture([this] { PictureChanged(); })), FPictureDisabled(PartPicture([this] { PictureChanged(); })),
      FPictureDown(PartPicture([this] { PictureChanged(); })), FPictureHot(PartPicture([this] { PictureChanged(); })) {}

// The picture's width runs along the track, its height across (turned on a
// vertical bar).
void TTrackBarThumb::PictureChanged() {
    if (FTrackBar != nullptr && FPicture->ReadImageSize()) {
        bool vertical = Vertical(FTrackBar);
        FWidth = vertical ? FPicture->GetHeight() : FPicture->GetWidth();
        FSize = vertical ? FPicture->GetWidth() : FPicture->GetHeight();
    }
    Changed();
}

void TTrackBarThumb::SetWidth(int Value) {
    if (!FPicture->GetEmpty()) return;
    Store(FWidth, Value);
}

void TTrackBarThumb::SetSize(int Value) {
    if (!FPicture->GetEmpty()) return;
    Store(FSize, Value);
}

// Anything but a thumb is ignored, as the thumb always did.
void TTrackBarThumb::Assign(TPersistent* Source) {
    auto* t = dynamic_cast<TTrackBarThumb*>(Source);
    if (t == nullptr) return;
    GradientSteps = t->GradientSteps;
    FColor = t->FColor, FColorTo = t->FColorTo, FBorderColor = t->FBorderColor;
    FColorHot = t->FColorHot, FColorHotTo = t->FColorHotTo, FBorderColorHot = t->FBorderColorHot;
    FColorDown = t->FColorDown, FColorDownTo = t->FColorDownTo, FBorderColorDown = t->FBorderColorDown;
    FColorDisabled = t->FColorDisabled, FColorDisabledTo = t->FColorDisabledTo,
    FBorderColorDisabled = t->FBorderColorDisabled;
    FColorMirror = t->FColorMirror, FColorMirrorTo = t->FColorMirrorTo, ColorMirrorHot = t->ColorMirrorHot,
    ColorMirrorHotTo = t->ColorMirrorHotTo, ColorMirrorDown = t->ColorMirrorDown,
    ColorMirrorDownTo = t->ColorMirrorDownTo, FColorMirrorDisabled = t->FColorMirrorDisabled,
    FColorMirrorDisabledTo = t->FColorMirrorDisabledTo;
    FGradient = t->FGradient, FGradientMirror = t->FGradientMirror;
    FPicture->Assign(t->FPicture.get());
    FPictureDisabled->Assign(t->FPictureDisabled.get());
    FPictureDown->Assign(t->FPictureDown.get());
    FPictureHot->Assign(t->FPictureHot.get());
    SetWidth(t->FWidth);
    SetShape(t->FShape);
    SetSize(t->FSize);
}

TTrackBarSlider::TTrackBarSlider()
    : FPicture(PartPicture([this] { PictureChanged(); })), FPictureDisabled(PartPicture([this] { PictureChanged(); })),
      FPictureCompleted(PartPicture([this] { PictureChanged(); })),
      FPictureCompletedDisabled(PartPicture([this] { PictureChanged(); })) {}

// A picture slider shows no drawn border.
void TTrackBarSlider::PictureChanged() {
    if (FPicture->ReadImageSize()) {
        FSize = Vertical(FTrackBar) ? FPicture->GetWidth() : FPicture->GetHeight();
        SetBorderColor(clNone);
    }
    Changed();
}

void TTrackBarSlider::Assign(TPersistent* Source) {
    auto* s = dynamic_cast<TTrackBarSlider*>(Source);
    if (s == nullptr) {
        TPersistent::Assign(Source);
        return;
    }
    FColor = s->FColor, FColorTo = s->FColorTo, FBorderColor = s->FBorderColor;
    FColorDisabled = s->FColorDisabled, FColorDisabledTo = s->FColorDisabledTo,
    FBorderColorDisabled = s->FBorderColorDisabled;
    FColorCompleted = s->FColorCompleted, FColorCompletedTo = s->FColorCompletedTo,
    FColorCompletedDisabled = s->FColorCompletedDisabled, FColorCompletedDisabledTo = s->FColorCompletedDisabledTo;
    FSize = s->FSize;
    FRounded = s->FRounded;
    FPicture->Assign(s->FPicture.get());
    FPictureDisabled->Assign(s->FPictureDisabled.get());
    FPictureCompleted->Assign(s->FPictureCompleted.get());
    FPictureCompletedDisabled->Assign(s->FPictureCompletedDisabled.get());
    FPictureStretched = s->FPictureStretched;
    SetBorder3D(s->FBorder3D);
    SetVisible(s->FVisible);
    SetOffset(s->FOffset);
    Changed();
}

TTrackBarTick::TTrackBarTick()
    : FPicture(PartPicture([this] { Changed(); })), FPictureDisabled(PartPicture([this] { Changed(); })),
      FFont(TahomaFont(this, OnChange)) {}

void TTrackBarTick::Assign(TPersistent* Source) {
    auto* t = dynamic_cast<TTrackBarTick*>(Source);
    if (t == nullptr) {
        TPersistent::Assign(Source);
        return;
    }
    FColor = t->FColor, FColorDisabled = t->FColorDisabled;
    SetSize(t->FSize);
    SetPosition(t->FPosition);
    SetStyle(t->FStyle);
    FPicture->Assign(t->FPicture.get());
    FPictureDisabled->Assign(t->FPictureDisabled.get());
    FFont->Assign(t->FFont.get());
    SetShowText(t->FShowText);
    SetLine3D(t->FLine3D);
    FShowImageAtThumbOnly = t->FShowImageAtThumbOnly;
    FShowImageAtSteps = t->FShowImageAtSteps;
    SetSpacing(t->FSpacing);
    Changed();
}

TTrackBarButtons::TTrackBarButtons()
    : FMinPicture(PartPicture([this] { PictureChanged(); })), FMinPictureHot(std::make_unique<TGDIPPicture>()),
      FMinPictureDown(std::make_unique<TGDIPPicture>()), FMaxPicture(PartPicture([this] { PictureChanged(); })),
      FMaxPictureHot(std::make_unique<TGDIPPicture>()), FMaxPictureDown(std::make_unique<TGDIPPicture>()) {}

void TTrackBarButtons::SetSize(int Value) {
    if (!FMinPicture->GetEmpty() || !FMaxPicture->GetEmpty()) return;
    Store(FSize, Value);
}

// The first set of the two pictures gives the buttons' length along the track.
void TTrackBarButtons::PictureChanged() {
    TGDIPPicture* p = !FMinPicture->GetEmpty() ? FMinPicture.get() : FMaxPicture.get();
    if (FTrackBar != nullptr && p->ReadImageSize()) FSize = Vertical(FTrackBar) ? p->GetHeight() : p->GetWidth();
    Changed();
}

void TTrackBarButtons::Assign(TPersistent* Source) {
    auto* b = dynamic_cast<TTrackBarButtons*>(Source);
    if (b == nullptr) {
        TPersistent::Assign(Source);
        return;
    }
    FColor = b->FColor, FColorTo = b->FColorTo, FColorHot = b->FColorHot, FColorHotTo = b->FColorHotTo,
    FColorDown = b->FColorDown, FColorDownTo = b->FColorDownTo;
    FBorderColor = b->FBorderColor, FBorderColorHot = b->FBorderColorHot, FBorderColorDown = b->FBorderColorDown;
    ColorMirror = b->ColorMirror, ColorMirrorTo = b->ColorMirrorTo, ColorMirrorHot = b->ColorMirrorHot,
    ColorMirrorHotTo = b->ColorMirrorHotTo, ColorMirrorDown = b->ColorMirrorDown,
    ColorMirrorDownTo = b->ColorMirrorDownTo;
    FMinPicture->Assign(b->FMinPicture.get());
    FMinPictureHot->Assign(b->FMinPictureHot.get());
    FMinPictureDown->Assign(b->FMinPictureDown.get());
    FMaxPicture->Assign(b->FMaxPicture.get());
    FMaxPictureHot->Assign(b->FMaxPictureHot.get());
    FMaxPictureDown->Assign(b->FMaxPictureDown.get());
    FVisible = b->FVisible, FSize = b->FSize, FShape = b->FShape, FSpacing = b->FSpacing;
    RepeatClick = b->RepeatClick, RepeatPause = b->RepeatPause, FRotateText = b->FRotateText;
    InitRepeatPause = b->InitRepeatPause, Step = b->Step;
    Changed();
}

TTrackBarLabel::TTrackBarLabel() : FFont(TahomaFont(this, OnChange)) {}

void TTrackBarLabel::Assign(TPersistent* Source) {
    auto* l = dynamic_cast<TTrackBarLabel*>(Source);
    if (l == nullptr) {
        TPersistent::Assign(Source);
        return;
    }
    FVisible = l->FVisible;
    FFormat = l->FFormat;
    FFont->Assign(l->FFont.get());
    SetPosition(l->FPosition);
    Changed();
}

std::string FormatLabel(const std::string& Format, int Position) {
    std::string out;
    bool used = false;
    for (size_t i = 0; i < Format.size(); ++i) {
        if (Format[i] != '%') {
            out += Format[i];
            continue;
        }
        if (i + 1 < Format.size() && Format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < Format.size() && std::string_view("-+ 0#").find(Format[j]) != std::string_view::npos) ++j;
        while (j < Format.size() && Format[j] >= '0' && Format[j] <= '9') ++j;
        if (used || j >= Format.size() || Format[j] != 'd' || j - i > 8) return Format;
        char buf[64];
        std::snprintf(buf, sizeof buf, Format.substr(i, j - i + 1).c_str(), Position);
        out += buf;
        used = true;
        i = j;
    }
    return out;
}

} // namespace tess::kittrackbar
