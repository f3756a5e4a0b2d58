#include "ui/controls/kittrackbar.h"

#include "platform/classlib/forms.h"
#include "platform/classlib/timer.h"
#include "platform/sys/rect.h"
#include "platform/sys/scopeguard.h"
#include "platform/window/window.h"
#include "ui/controls/trackhintwindow.h"

#include <algorithm>
#include <cmath>

namespace tess::kittrackbar {

namespace {
constexpr TRect kNone{-1, -1, -1, -1};
constexpr int kPageClickSlack = 4;
constexpr int kHintOffset = 10;

bool Exists(const TRect& R) { return !(R.left == -1 && R.top == -1 && R.right == -1 && R.bottom == -1); }
bool Inside(const TRect& R, int X, int Y) { return Exists(R) && RectContains(R, POINT{X, Y}); }
} // namespace

TCustomTrackBar::TCustomTrackBar(TComponent* AOwner)
    : TCustomControl(AOwner), FThumb(std::make_unique<TTrackBarThumb>()), FTickMark(std::make_unique<TTrackBarTick>()),
      FButtons(std::make_unique<TTrackBarButtons>()), FTrackLabel(std::make_unique<TTrackBarLabel>()),
      FRateActive(std::make_unique<TGDIPPicture>()), FRateInActive(std::make_unique<TGDIPPicture>()),
      FBackGround(std::make_unique<TGDIPPicture>()), FBackGroundDisabled(std::make_unique<TGDIPPicture>()) {
    SetColor(clNone);
    SetBounds(GetLeft(), GetTop(), 150, 26);
    SetTabStop(true);
    DoubleBuffered = true;
    ControlStyle &= ~csDoubleClicks;
    auto repaint = [this](TObject* Sender) { PartChanged(Sender); };
    FThumb->OnChange = repaint;
    FTickMark->OnChange = repaint;
    FButtons->OnChange = repaint;
    FTrackLabel->OnChange = repaint;
    FRateActive->OnChange = repaint;
    FRateInActive->OnChange = repaint;
    FBackGround->OnChange = repaint;
    FBackGroundDisabled->OnChange = repaint;
    FThumb->FTrackBar = this;
    FButtons->FTrackBar = this;
    FHintWindow = new TTrackHintWindow(this);
    UpdateTickTextHeight();
}

TCustomTrackBar::~TCustomTrackBar() {
    for (TTrackBarPart* p : std::initializer_list<TTrackBarPart*>{FThumb.get(), FSlider.get(), FTickMark.get(),
                                                                  FButtons.get(), FTrackLabel.get()})
        if (p != nullptr) p->OnChange = nullptr;
    FRateActive->OnChange = nullptr;
    FRateInActive->OnChange = nullptr;
    FBackGround->OnChange = nullptr;
    FBackGroundDisabled->OnChange = nullptr;
}

std::unique_ptr<TTrackBarSlider> TCustomTrackBar::CreateSlider() { return std::make_unique<TTrackBarSlider>(); }

// Made on first use, so that a descendant's CreateSlider is the one that runs.
TTrackBarSlider* TCustomTrackBar::GetSlider() const {
    if (!FSlider) {
        auto* self = const_cast<TCustomTrackBar*>(this);
        self->FSlider = self->CreateSlider();
        self->FSlider->OnChange = [self](TObject* Sender) { self->PartChanged(Sender); };
        self->FSlider->FTrackBar = self;
    }
    return FSlider.get();
}

bool TCustomTrackBar::IsValidPosition(int Value) { return Value >= GetMin() && Value <= GetMax(); }

void TCustomTrackBar::SetBackGroundStretched(bool Value) {
    if (Value == FBackGroundStretched) return;
    FBackGroundStretched = Value;
    Invalidate();
}

void TCustomTrackBar::PartChanged(TObject* Sender) {
    if (Sender == FTickMark.get()) UpdateTickTextHeight();
    Invalidate();
}

void TCustomTrackBar::UpdateTickTextHeight() {
    TBitmap probe;
    probe.SetSize(1, 1);
    probe.GetCanvas()->SetFont(FTickMark->GetFont());
    FTickTextHeight = probe.GetCanvas()->TextHeight("gh") + 2 * FTickTextMargin;
}

// ---- value model

void TCustomTrackBar::SetPosition(int Value) {
    if (Value == FPosition) return;
    if (IsInert()) Value = FMin;
    Value = std::clamp(Value, FMin, std::max(FMin, FMax));
    if (Value == FPosition) return;
    if (IsRating()) {
        FPosition = Value;
        Invalidate();
        DoChange();
        return;
    }
    TRect oldThumb = GetThumbRect();
    FPosition = Value;
    TRect newThumb = GetThumbRect();
    bool completed = GetSlider()->GetColorCompleted() != clNone || !GetSlider()->GetPictureCompleted()->GetEmpty();
    InvalidateRect(completed ? GetSliderRect() : RectInflate(oldThumb, 1, 1));
    InvalidateRect(RectInflate(newThumb, 1, 1));
    if (FTickMark->GetShowImageAtThumbOnly()) {
        // The tick picture follows the thumb: it leaves the old place, comes to
        // the new. The strips cross the whole bar, as the tick rows reach past
        // the track's edge.
        const int w = GetWidth(), h = GetHeight();
        for (const TRect& thumb : {oldThumb, newThumb})
            InvalidateRect(Horizontal() ? TRect{thumb.left, 0, thumb.right, h} : TRect{0, thumb.top, w, thumb.bottom});
    }
    InvalidateLabel();
    DoChange();
}

void TCustomTrackBar::SetMin(int Value) {
    if (Value == FMin) return;
    FMin = Value;
    if (FPosition < FMin || IsInert()) SetPosition(FMin);
    Invalidate();
}

void TCustomTrackBar::SetMax(int Value) {
    if (Value == FMax) return;
    FMax = Value;
    if (FMax < FPosition) SetPosition(IsInert() ? FMin : FMax);
    Invalidate();
}

void TCustomTrackBar::SetOrientation(TTrackBarOrientation Value) {
    if (Value == FOrientation) return;
    FOrientation = Value;
    // A 150 x 26 bar turns into a 26 x 150 one; a stored size is kept as read.
    if (!HasState(csLoading) && !HasState(csUpdating)) SetBounds(GetLeft(), GetTop(), GetHeight(), GetWidth());
    if (HandleAllocated()) RecreateWnd();
    // Thumb and button pictures turn with the bar.
    if (!HasState(csLoading)) {
        FThumb->PictureChanged();
        FButtons->PictureChanged();
    }
    Invalidate();
}

// The pictures were read before the orientation may have been.
void TCustomTrackBar::Loaded() {
    TCustomControl::Loaded();
    UpdateTickTextHeight();
    FButtons->PictureChanged();
    FThumb->PictureChanged();
}

void TCustomTrackBar::SetTickImages(TCustomImageList* Value) {
    if (Value == FTickImages) return;
    if (FTickImages != nullptr) FTickImages->RemoveFreeNotification(this);
    FTickImages = Value;
    if (Value != nullptr) Value->FreeNotification(this);
    Invalidate();
}

void TCustomTrackBar::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    if (Operation != TOperation::opRemove || AComponent != FTickImages) return;
    FTickImages = nullptr;
    if (!HasState(csDestroying)) Invalidate(); // its pictures go from the screen
}

void TCustomTrackBar::SetColorTo(TColor Value) {
    if (Value == FColorTo) return;
    FColorTo = Value;
    Invalidate();
}

void TCustomTrackBar::SetBorderColor(TColor Value) {
    if (Value == FBorderColor) return;
    FBorderColor = Value;
    Invalidate();
}

void TCustomTrackBar::SetDirection(TGradientDirection Value) {
    if (Value == FDirection) return;
    FDirection = Value;
    Invalidate();
}

void TCustomTrackBar::SetTransparent(bool Value) {
    if (Value == FTransparent) return;
    FTransparent = Value;
    Invalidate();
}

void TCustomTrackBar::DoChange() {
    if (OnChange) OnChange(this);
}

void TCustomTrackBar::StepDown() {
    if (FPosition > FMin) SetPosition(FPosition - FButtons->Step);
}

void TCustomTrackBar::StepUp() {
    if (FPosition < FMax) SetPosition(FPosition + FButtons->Step);
}

// ---- layout

TRect TCustomTrackBar::GetContentRect() {
    int d = FFrameWidth + FContentMargin;
    return TRect{d, d, GetWidth() - d, GetHeight() - d};
}

TRect TCustomTrackBar::GetMinButtonRect() {
    TRect r = GetContentRect();
    if (Horizontal()) r.right = r.left + FButtons->GetSize();
    else r.top = r.bottom - FButtons->GetSize();
    return r;
}

TRect TCustomTrackBar::GetMaxButtonRect() {
    TRect r = GetContentRect();
    if (Horizontal()) r.left = r.right - FButtons->GetSize();
    else r.bottom = r.top + FButtons->GetSize();
    return r;
}

TRect TCustomTrackBar::GetTrackRect() {
    TRect r = GetContentRect();
    int shift = GetSlider()->GetOffset();
    TLabelPosition lp = FTrackLabel->GetPosition();
    if (FTrackLabel->GetVisible() && (lp == lpTopCenter || lp == lpTopLeft || lp == lpTopRight)) {
        TRect l = GetLabelRect();
        shift += (Horizontal() ? l.bottom - l.top : l.right - l.left) + 1;
    }
    (Horizontal() ? r.top : r.left) += shift;
    if (FButtons->GetVisible()) {
        int sp = FButtons->GetSpacing();
        if (Horizontal()) {
            r.left = GetMinButtonRect().right + sp;
            r.right = GetMaxButtonRect().left - sp;
        } else {
            r.bottom = GetMinButtonRect().top - sp;
            r.top = GetMaxButtonRect().bottom + sp;
        }
    }
    return r;
}

TRect TCustomTrackBar::GetTopTickRect() {
    TTickMark p = FTickMark->GetPosition();
    if (FTickMark->GetStyle() == tsNone || !(p == tmTopLeft || p == tmBoth)) return kNone;
    TRect t = GetTrackRect();
    int hw = std::max(0, FThumb->GetWidth()) / 2;
    int tt = FTickMark->GetShowText() ? FTickTextHeight : 0;
    int ext = FTickMark->GetSize() + tt;
    if (Horizontal()) return {t.left + hw, t.top, t.right - hw, t.top + ext};
    return {t.left, t.top + hw, t.left + ext, t.bottom - hw};
}

TRect TCustomTrackBar::GetSliderRect() {
    if (GetSlider()->GetSize() <= 0 || !GetSlider()->GetVisible()) return kNone;
    TRect t = GetTrackRect();
    TRect top = GetTopTickRect();
    if (Horizontal()) {
        t.top = Exists(top) ? top.bottom + FTickMark->GetSpacing() : t.top;
        t.bottom = t.top + GetSlider()->GetSize();
    } else {
        t.left = Exists(top) ? top.right + FTickMark->GetSpacing() : t.left;
        t.right = t.left + GetSlider()->GetSize();
    }
    return t;
}

TRect TCustomTrackBar::GetBottomTickRect() {
    TTickMark p = FTickMark->GetPosition();
    if (FTickMark->GetStyle() == tsNone || !(p == tmBottomRight || p == tmBoth)) return kNone;
    TRect t = GetTrackRect();
    TRect s = GetSliderRect();
    TRect top = GetTopTickRect();
    int a;
    if (Exists(s))
        a = (Horizontal() ? s.bottom : s.right) - (GetSlider()->GetBorder3D() ? 1 : 0) + FTickMark->GetSpacing();
    else if (!Exists(top)) a = Horizontal() ? t.top : t.left;
    else a = (Horizontal() ? top.bottom : top.right) + 2 * FTickMark->GetSpacing();
    int hw = std::max(0, FThumb->GetWidth()) / 2;
    int ext = FTickMark->GetSize() + (FTickMark->GetShowText() ? FTickTextHeight : 0);
    if (Horizontal()) return {t.left + hw, a, t.right - hw, a + ext};
    return {a, t.top + hw, a + ext, t.bottom - hw};
}

TRect TCustomTrackBar::GetThumbRect() {
    TRect t = GetTrackRect();
    TRect s = GetSliderRect();
    TRect top = GetTopTickRect(), bottom = GetBottomTickRect();
    const int size = FThumb->GetSize(), width = FThumb->GetWidth();
    int start;
    if (Exists(s)) {
        int s0 = Horizontal() ? s.top : s.left, ext = Horizontal() ? s.bottom - s.top : s.right - s.left;
        start = s0 + ext / 2 - size / 2;
    } else if (FTickMark->GetStyle() == tsNone) {
        start = Horizontal() ? t.top : t.left;
    } else if (Exists(bottom) && !Exists(top)) {
        start = Horizontal() ? bottom.top : bottom.left;
    } else {
        start = (Horizontal() ? top.top : top.left) + FTickMark->GetSpacing() - size / 2;
    }
    int range = FMax - FMin;
    TRect r{};
    if (Horizontal()) {
        int along = range > 0 ? (t.right - t.left - width) * (FPosition - FMin) / range : 0;
        r = {t.left + along, start, t.left + along + width, start + size};
    } else {
        int along = range > 0 ? (t.bottom - t.top - width) * (FPosition - FMin) / range : 0;
        r = {start, t.bottom - along - width, start + size, t.bottom - along};
    }
    if (FThumb->GetShape() == tsLine && FThumb->GetPicture()->GetEmpty()) {
        TRect c = GetContentRect();
        if (Horizontal()) r.top = c.top, r.bottom = GetHeight() - FFrameWidth;
        else r.left = c.left, r.right = GetWidth() - FFrameWidth;
    }
    return r;
}

std::string TCustomTrackBar::GetLabelText() { return FormatLabel(FTrackLabel->GetFormat(), FPosition); }

TRect TCustomTrackBar::GetLabelRect() {
    if (!FTrackLabel->GetVisible()) return kNone;
    TBitmap probe;
    probe.SetSize(1, 1);
    probe.GetCanvas()->SetFont(FTrackLabel->GetFont());
    int th = probe.GetCanvas()->TextHeight(GetLabelText());
    TRect c = GetContentRect();
    TLabelPosition lp = FTrackLabel->GetPosition();
    bool bottomSide = lp == lpBottomCenter || lp == lpBottomLeft || lp == lpBottomRight;
    int start;
    if (bottomSide) {
        TRect b = GetBottomTickRect();
        start = (Horizontal() ? b.bottom : b.right) + 1;
    } else {
        start = (Horizontal() ? c.top : c.left) + GetSlider()->GetOffset();
    }
    int ext = th + FTrackLabel->GetSpacing();
    if (Horizontal()) return {c.left, start, c.right, start + ext};
    return {start, c.top, start + ext, c.bottom};
}

TSize TCustomTrackBar::RatingItemSize() {
    FRateActive->ReadImageSize();
    FRateInActive->ReadImageSize();
    return {std::max(FRateActive->GetWidth(), FRateInActive->GetWidth()),
            std::max(FRateActive->GetHeight(), FRateInActive->GetHeight())};
}

TRect TCustomTrackBar::GetRatingItemRect(int Value) {
    if (!IsRating() || Value <= FMin || Value > FMax) return kNone;
    TSize item = RatingItemSize();
    if (item.cx <= 0 || item.cy <= 0) return kNone;
    TRect t = GetTrackRect();
    int x = t.left, y = t.top;
    for (int v = FMin + 1; v < Value; ++v) {
        if (t.right < x + 2 * item.cx) {
            x = t.left;
            y += item.cy;
        } else {
            x += item.cx;
        }
    }
    if (y > t.bottom) return kNone;
    return {x, y, x + item.cx, y + item.cy};
}

int TCustomTrackBar::RatingHitTest(int X, int Y) {
    for (int v = FMin + 1; v <= FMax; ++v)
        if (Inside(GetRatingItemRect(v), X, Y)) return v;
    return -1;
}

// ---- invalidation

void TCustomTrackBar::InvalidateRect(const TRect& R) {
    if (!HandleAllocated() || !Exists(R)) return;
    ::tess::InvalidateRect(GetHandle(), &R, true);
}

void TCustomTrackBar::InvalidateLabel() {
    TRect l = GetLabelRect();
    if (!Exists(l)) return;
    InvalidateRect(Horizontal() ? RectInflate(l, 5, 0) : RectInflate(l, 0, 10));
}

// ---- mouse, keys, wheel, timer

int TCustomTrackBar::ValueAt(int X, int Y) {
    if (IsInert()) return FPosition;
    TRect t = GetTrackRect();
    int w = FThumb->GetWidth();
    // The drag's span keeps half the thumb while the placement takes off the
    // whole thumb: hosts rely on the values a drag gives.
    double span = Horizontal() ? double(t.right - t.left - w / 2) : double(t.bottom - t.top - w / 2);
    double offset = Horizontal() ? double(X - t.left - w / 2) : double(t.bottom - w / 2 - Y);
    if (span <= 0) return FPosition;
    double v = std::nearbyint(offset / span * (FMax - FMin)) + FMin;
    int value = int(std::clamp(v, double(FMin), double(FMax)));
    return IsValidPosition(value) ? value : FPosition;
}

void TCustomTrackBar::PageClick() {
    if (IsInert()) return;
    TRect t = GetTrackRect();
    int w = FThumb->GetWidth();
    if (Horizontal()) {
        double p = double(t.right - t.left - w) / (FMax - FMin);
        int thumb = t.left + int(std::lround((FPosition - FMin) * p));
        bool before = FClickPoint.x < thumb;
        int c = before ? FClickPoint.x - w / 2 : FClickPoint.x;
        if (p <= std::abs(c - thumb) && KeepsDirection(before ? -1 : 1))
            SetPosition(before ? FPosition - PageSize : FPosition + PageSize);
    } else {
        double p = double(t.bottom - t.top - w) / (FMax - FMin);
        int thumb = t.bottom - int(std::lround((FPosition - FMin) * p));
        bool above = FClickPoint.y < thumb;
        int c = above ? FClickPoint.y : FClickPoint.y + w / 2;
        if (p <= std::abs(c - thumb) && KeepsDirection(above ? 1 : -1))
            SetPosition(above ? FPosition + PageSize : FPosition - PageSize);
    }
}

// A page larger than the distance left would carry the thumb past the press
// and back on every repeat; the moves of one press go one way only.
bool TCustomTrackBar::KeepsDirection(int Direction) {
    if (FPageDirection != 0 && FPageDirection != Direction) return false;
    FPageDirection = Direction;
    return true;
}

void TCustomTrackBar::StartRepeatTimer() {
    if (FRepeatTimer == nullptr) {
        FRepeatTimer = new TTimer(this);
        FRepeatTimer->SetOnTimer([this](TObject* Sender) { RepeatTimerTick(Sender); });
    }
    FRepeatTimer->SetEnabled(false);
    FRepeatTimer->SetInterval(unsigned(std::max(1, FButtons->InitRepeatPause)));
    FRepeatTimer->SetEnabled(true);
}

void TCustomTrackBar::RepeatTimerTick(TObject* Sender) {
    (void)Sender;
    FRepeatTimer->SetInterval(unsigned(std::max(1, FButtons->RepeatPause)));
    if (!HandleAllocated() || GetCapture() != GetHandle()) return;
    TScopeGuard stop([this] { FRepeatTimer->SetEnabled(false); });
    if (FPageClickPending) PageClick();
    else if (FMinButtonDown) StepDown();
    else if (FMaxButtonDown) StepUp();
    else return;
    stop.Dismiss();
}

void TCustomTrackBar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (!Focused() && CanFocus()) SetFocus();
    if (Button != TMouseButton::mbLeft || IsInert() || IsRating()) return;
    if (Inside(GetThumbRect(), X, Y) && CanDragThumb()) {
        FThumbDragging = true;
        FThumbDown = true;
        InvalidateRect(GetThumbRect());
        return;
    }
    if (Inside(RectInflate(GetTrackRect(), kPageClickSlack, kPageClickSlack), X, Y) && CanPageClick()) {
        FPageClickPending = true;
        FPageDirection = 0;
        FClickPoint = {X, Y};
        PageClick();
        StartRepeatTimer();
        return;
    }
    if (!FButtons->GetVisible()) return;
    if (Inside(GetMinButtonRect(), X, Y) && !FMinButtonDown) {
        FMinButtonDown = true;
        InvalidateRect(GetMinButtonRect());
        if (FButtons->RepeatClick) StartRepeatTimer();
    }
    if (Inside(GetMaxButtonRect(), X, Y) && !FMaxButtonDown) {
        FMaxButtonDown = true;
        InvalidateRect(GetMaxButtonRect());
        if (FButtons->RepeatClick) StartRepeatTimer();
    }
}

void TCustomTrackBar::MouseMove(TShiftState Shift, int X, int Y) {
    TCustomControl::MouseMove(Shift, X, Y);
    if (IsRating()) return;
    if (FThumbDragging) {
        int v = ValueAt(X, Y);
        if (v != FPosition && TrackHint && v != FLastHintPosition) {
            FLastHintPosition = v;
            std::string text = std::to_string(v);
            if (OnGetTrackHint) OnGetTrackHint(this, v, text);
            FHintWindow->SetColor(clInfoBk);
            TPoint p = Mouse != nullptr ? Mouse->GetCursorPos() : TPoint{};
            FHintWindow->ActivateHint({p.x + kHintOffset, p.y, p.x + kHintOffset, p.y}, text);
            FHintShowing = true;
        }
        FPageClickPending = false;
        SetPosition(v);
        return;
    }
    if (FButtons->GetVisible()) {
        auto track = [&](const TRect& R, bool& Hot, bool& Down) {
            bool in = Inside(R, X, Y);
            if (in && !Hot) {
                Hot = true;
                InvalidateRect(R);
            } else if (!in && (Hot || Down)) {
                Hot = Down = false;
                InvalidateRect(R);
            }
        };
        track(GetMinButtonRect(), FMinButtonHot, FMinButtonDown);
        track(GetMaxButtonRect(), FMaxButtonHot, FMaxButtonDown);
    }
    bool onThumb = Inside(GetThumbRect(), X, Y) && CanDragThumb();
    if (onThumb != FThumbHot) {
        FThumbHot = onThumb;
        if (!onThumb) FThumbDown = false;
        InvalidateRect(GetThumbRect());
    }
}

void TCustomTrackBar::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (FRepeatTimer != nullptr) FRepeatTimer->SetEnabled(false);
    FPageClickPending = false;
    if (Button == TMouseButton::mbLeft && IsRating()) {
        int v = RatingHitTest(X, Y);
        TRect first = GetRatingItemRect(FMin + 1);
        if (v >= 0) SetPosition(v);
        else if (Exists(first) && X >= first.left - 4 && X < first.left && Y >= first.top && Y < first.bottom)
            SetPosition(FMin); // just left of the first picture clears the rating
    } else if (Button == TMouseButton::mbLeft) {
        if (FHintShowing) {
            FHintWindow->ReleaseHandle();
            FHintShowing = false;
        }
        FThumbDragging = false;
        if (FThumbDown) {
            FThumbDown = false;
            if (!Inside(GetThumbRect(), X, Y)) FThumbHot = false;
            InvalidateRect(GetThumbRect());
        }
        if (FButtons->GetVisible()) {
            if (Inside(GetMinButtonRect(), X, Y) && FMinButtonDown) {
                FMinButtonDown = false;
                InvalidateRect(GetMinButtonRect());
                StepDown();
            }
            if (Inside(GetMaxButtonRect(), X, Y) && FMaxButtonDown) {
                FMaxButtonDown = false;
                InvalidateRect(GetMaxButtonRect());
                StepUp();
            }
        }
    }
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TCustomTrackBar::KeyDown(WORD& Key, TShiftState Shift) {
    TCustomControl::KeyDown(Key, Shift);
    if ((Shift & ssShift) != 0 || IsInert()) return;
    switch (Key) {
    case VK_PRIOR: SetPosition(FPosition + PageSize); break;
    case VK_NEXT: SetPosition(FPosition - PageSize); break;
    case VK_END: SetPosition(Horizontal() ? GetMax() : GetMin()); break;
    case VK_HOME: SetPosition(Horizontal() ? GetMin() : GetMax()); break;
    case VK_UP:
    case VK_RIGHT:
        if (FPosition < FMax) SetPosition(FPosition + 1);
        break;
    case VK_LEFT:
    case VK_DOWN:
        if (FPosition > FMin) SetPosition(FPosition - 1);
        break;
    default: break;
    }
}

void TCustomTrackBar::DoEnter() {
    TCustomControl::DoEnter();
    Invalidate();
}

void TCustomTrackBar::DoExit() {
    TCustomControl::DoExit();
    Invalidate();
}

void TCustomTrackBar::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS; return;
    case WM_MOUSEWHEEL: {
        TCustomControl::WndProc(Message);
        if (IsInert()) return;
        auto delta = short(HIWORD(Message.WParam));
        if (delta < 0) {
            if (FPosition > FMin) SetPosition(FPosition - 1);
        } else if (FPosition < FMax) {
            SetPosition(FPosition + 1);
        }
        Message.Result = 1;
        return;
    }
    case CM_MOUSELEAVE: {
        TCustomControl::WndProc(Message);
        if (FMinButtonHot || FMinButtonDown) InvalidateRect(GetMinButtonRect());
        if (FMaxButtonHot || FMaxButtonDown) InvalidateRect(GetMaxButtonRect());
        FMinButtonHot = FMinButtonDown = FMaxButtonHot = FMaxButtonDown = false;
        if (!FThumbDragging && (FThumbHot || FThumbDown)) {
            FThumbHot = FThumbDown = false;
            InvalidateRect(GetThumbRect());
        }
        return;
    }
    case CM_ENABLEDCHANGED:
        TCustomControl::WndProc(Message);
        Invalidate();
        return;
    case WM_ERASEBKGND:
        // Paint draws every pixel, from the parent's background up.
        Message.Result = 1;
        return;
    default: break;
    }
    TCustomControl::WndProc(Message);
}

} // namespace tess::kittrackbar
