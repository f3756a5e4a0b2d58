#include "ui/controls/kitgroupbox.h"

#include "platform/classlib/parentbackground.h"
#include "platform/gdi/gdi.h"

#include <algorithm>

namespace tess {

using namespace kitgroupbox;

namespace {
constexpr int kCaptionMargin = 8;
constexpr int kImageGap = 3;
constexpr int kCorner = 6;
} // namespace

TKitCustomGroupBox::TKitCustomGroupBox(TComponent* AOwner) : TCustomGroupBox(AOwner) {
    ControlStyle &= ~csOpaque;
    SetCtl3D(false);
    FColor = clWindow;
}

TKitCustomGroupBox::~TKitCustomGroupBox() {
    if (FImages) FImages->RemoveFreeNotification(this);
}

void TKitCustomGroupBox::Changed(bool Realigns) {
    Invalidate();
    if (Realigns) Realign();
}

void TKitCustomGroupBox::SetTransparent(bool Value) {
    if (FTransparent == Value) return;
    FTransparent = Value;
    Changed(false);
}

void TKitCustomGroupBox::SetBorderColor(TColor Value) {
    if (FBorderColor == Value) return;
    FBorderColor = Value;
    Changed(false);
}

void TKitCustomGroupBox::SetBorderStyle(kitgroupbox::TBorderStyle Value) {
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    Changed(true);
}

void TKitCustomGroupBox::SetCaptionPosition(TCaptionPosition Value) {
    if (FCaptionPosition == Value) return;
    FCaptionPosition = Value;
    Changed(true);
}

void TKitCustomGroupBox::SetRoundEdges(bool Value) {
    if (FRoundEdges == Value) return;
    FRoundEdges = Value;
    Changed(false);
}

void TKitCustomGroupBox::SetImages(TCustomImageList* Value) {
    if (FImages == Value) return;
    if (FImages) FImages->RemoveFreeNotification(this);
    FImages = Value;
    if (FImages) FImages->FreeNotification(this);
    else FImageIndex = -1;
    Changed(true);
}

void TKitCustomGroupBox::SetImageIndex(int Value) {
    if (FImageIndex == Value) return;
    FImageIndex = Value;
    Changed(true);
}

void TKitCustomGroupBox::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomGroupBox::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FImages && !HasState(csDestroying)) SetImages(nullptr);
}

bool TKitCustomGroupBox::TopCaption() const {
    return FCaptionPosition == TCaptionPosition::cpTopLeft || FCaptionPosition == TCaptionPosition::cpTopRight ||
           FCaptionPosition == TCaptionPosition::cpTopCenter;
}

TSize TKitCustomGroupBox::CaptionTextSize() {
    if (GetCaption().empty()) return {};
    TFont* f = GetFont();
    TCaptionMeasure key{GetCaption(),  f->GetName(),    f->GetHeight(), f->GetOrientation(),
                        f->GetStyle(), f->GetCharset(), f->GetPitch()};
    if (FCaptionMeasure && *FCaptionMeasure == key) return FCaptionMeasure->Size;
    TMeasureCanvas m(f);
    if (!m.Valid()) return {};
    RECT r{0, 0, 1000, 100};
    DrawText(m.Canvas().GetHandle(), GetCaption(), &r, DT_CALCRECT | DT_SINGLELINE);
    key.Size = {r.right - r.left, r.bottom - r.top};
    FCaptionMeasure = key;
    return key.Size;
}

TRect TKitCustomGroupBox::GetCaptionRect() {
    TSize text = CaptionTextSize();
    int tw = text.cx, th = text.cy;
    int iw = HasImage() ? FImages->GetWidth() : 0;
    int ih = HasImage() ? FImages->GetHeight() : 0;
    int gap = tw > 0 && iw > 0 ? kImageGap : 0;
    int cw = iw + gap + tw, ch = std::max(th, ih) + 2;
    int w = GetWidth(), h = GetHeight();
    switch (FCaptionPosition) {
    case TCaptionPosition::cpTopLeft: return {kCaptionMargin, 0, kCaptionMargin + cw, ch};
    case TCaptionPosition::cpTopRight: return {w - kCaptionMargin - cw, 0, w - kCaptionMargin, ch};
    case TCaptionPosition::cpTopCenter: return {(w - cw) / 2, 0, (w - cw) / 2 + cw, ch};
    case TCaptionPosition::cpBottomLeft: return {kCaptionMargin, h - ch, kCaptionMargin + cw, h};
    case TCaptionPosition::cpBottomRight: return {w - kCaptionMargin - cw, h - ch, w - kCaptionMargin, h};
    case TCaptionPosition::cpBottomCenter: return {(w - cw) / 2, h - ch, (w - cw) / 2 + cw, h};
    }
    return {};
}

int TKitCustomGroupBox::BorderWidth() {
    switch (FBorderStyle) {
    case kitgroupbox::TBorderStyle::bsNone: return 1;
    case kitgroupbox::TBorderStyle::bsSingle: return GetCtl3D() ? 2 : 1;
    case kitgroupbox::TBorderStyle::bsDouble: return GetCtl3D() ? 4 : 2;
    }
    return 1;
}

int TKitCustomGroupBox::CaptionBand() {
    TRect cr = GetCaptionRect();
    return std::max(int(cr.bottom - cr.top), BorderWidth());
}

void TKitCustomGroupBox::AdjustClientRect(TRect& Rect) {
    // The group box's own adjustment is replaced, not added to.
    int w = BorderWidth(), hc = CaptionBand();
    if (TopCaption()) Rect = {Rect.left + w, Rect.top + hc, Rect.right - w, Rect.bottom - w};
    else Rect = {Rect.left + w, Rect.top + w, Rect.right - w, Rect.bottom - hc};
    Rect = {Rect.left + 1, Rect.top + 1, Rect.right - 1, Rect.bottom - 1};
}

void TKitCustomGroupBox::Paint() {
    TCanvas* c = GetCanvas();
    HDC dc = c->GetHandle();
    if (dc == nullptr) return;
    TRect client = GetClientRect();
    if (FTransparent) {
        PaintParentBackground(this, dc);
    } else {
        c->GetBrush()->SetStyle(bsSolid);
        c->GetBrush()->SetColor(FColor);
        c->FillRect(client);
    }
    TRect cr = GetCaptionRect();
    bool hasCaption = !GetCaption().empty() || HasImage();
    int x = cr.left;
    if (HasImage()) {
        FImages->Draw(c, cr.left, cr.top, FImageIndex, GetEnabled());
        x += FImages->GetWidth() + kImageGap;
    }
    c->GetBrush()->SetStyle(bsClear);
    c->SetFont(GetFont());
    if (!GetCaption().empty()) {
        RECT tr{x, cr.top, cr.right, cr.bottom};
        // The canvas selects the font it was just given only when asked for its handle.
        DrawText(c->GetHandle(), GetCaption(), &tr, DT_SINGLELINE | DT_VCENTER);
    }
    // The frame, interrupted behind the caption.
    int hc = CaptionBand();
    TRect f = client;
    if (TopCaption()) {
        f.top += hc / 2;
    } else if (hasCaption) {
        f.bottom -= hc / 2;
        if (FBorderStyle == kitgroupbox::TBorderStyle::bsDouble) f.bottom += 1;
    }
    c->Refresh(); // the canvas's objects must not be selected across the saved state
    int saved = SaveDC(dc);
    if (hasCaption) ExcludeClipRect(dc, cr.left - 1, cr.top, cr.right + 1, cr.bottom);
    auto outline = [&](const TRect& R, TColor Color) {
        c->GetPen()->SetColor(Color);
        c->GetPen()->SetWidth(1);
        if (FRoundEdges) c->RoundRect(R.left, R.top, R.right, R.bottom, kCorner, kCorner);
        else c->Rectangle(R);
    };
    switch (FBorderStyle) {
    case kitgroupbox::TBorderStyle::bsNone: break;
    case kitgroupbox::TBorderStyle::bsSingle: outline(f, FBorderColor); break;
    case kitgroupbox::TBorderStyle::bsDouble:
        if (!GetCtl3D()) {
            outline(f, FBorderColor);
            outline({f.left + 2, f.top + 2, f.right - 2, f.bottom - 2}, FBorderColor);
            break;
        }
        for (int inset : {0, 2}) {
            outline({f.left + inset + 1, f.top + inset + 1, f.right - inset, f.bottom - inset}, clWhite);
            outline({f.left + inset, f.top + inset, f.right - inset - 1, f.bottom - inset - 1}, clGray);
        }
        break;
    }
    c->Refresh();
    RestoreDC(dc, saved);
    c->GetBrush()->SetStyle(bsSolid);
}

} // namespace tess
