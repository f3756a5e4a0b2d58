#include "platform/classlib/comctrls.h"

#include "platform/classlib/graphics.h"
#include "platform/sys/rect.h"

#include <algorithm>

namespace tess {

TProgressBar::TProgressBar(TComponent* AOwner) : TCustomControl(AOwner) {
    FColor = clBtnFace;
    FWidth = 150;
    FHeight = 16;
}

void TProgressBar::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    Params.ExStyle |= WS_EX_STATICEDGE;
}

void TProgressBar::SetRange(int AMin, int AMax) {
    if (AMin == FMin && AMax == FMax) return;
    FMin = AMin;
    FMax = AMax;
    FPosition = std::clamp(FPosition, FMin, FMax);
    Invalidate();
}

void TProgressBar::SetPosition(int Value) {
    Value = std::clamp(Value, FMin, FMax);
    if (Value == FPosition) return;
    FPosition = Value;
    Invalidate();
}

void TProgressBar::SetSmooth(bool Value) {
    if (FSmooth == Value) return;
    FSmooth = Value;
    Invalidate();
}

void TProgressBar::StepBy(int Delta) {
    int p = FPosition + Delta;
    if (p > FMax) p = FMin + (p - FMax) % std::max(1, FMax - FMin);
    SetPosition(p);
}

void TProgressBar::Paint() {
    TCanvas* c = GetCanvas();
    if (c->GetHandle() == nullptr) return;
    TRect r = GetClientRect();
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(FColor);
    c->FillRect(r);
    int range = FMax - FMin;
    if (range <= 0) return;
    TRect inner = RectInflate(r, -1, -1);
    int width = inner.right - inner.left;
    int filled = int((int64_t(FPosition - FMin) * width) / range);
    c->GetBrush()->SetColor(clHighlight);
    if (FSmooth) {
        c->FillRect({inner.left, inner.top, inner.left + filled, inner.bottom});
        return;
    }
    // Blocks two thirds of the height wide, two pixels apart, only whole ones.
    int block = std::max(2, (inner.bottom - inner.top) * 2 / 3);
    for (int x = inner.left; x + block <= inner.left + filled; x += block + 2)
        c->FillRect({x, inner.top, x + block, inner.bottom});
}

} // namespace tess

namespace tess {

// ---------------------------------------------------------------- TTrackBar

namespace {
constexpr uintptr_t kPageTimer = 1;
constexpr int kEndMargin = 8;
} // namespace

TTrackBar::TTrackBar(TComponent* AOwner) : TCustomControl(AOwner) {
    ControlStyle = csCaptureMouse | csDoubleClicks | csOpaque;
    FTabStop = true;
    FColor = clBtnFace;
    FParentColor = true;
    FWidth = 150;
    FHeight = 45;
}

TTrackBar::~TTrackBar() {
    if (HandleAllocated()) KillTimer(FHandle, kPageTimer);
}

void TTrackBar::SetOrientation(TTrackBarOrientation Value) {
    if (FOrientation == Value) return;
    FOrientation = Value;
    if ((GetComponentState() & csLoading) == 0) SetBounds(FLeft, FTop, FHeight, FWidth);
    Invalidate();
}

void TTrackBar::SetParams(int APosition, int AMin, int AMax) {
    AMax = std::max(AMin, AMax);
    bool rangeChanged = AMin != FMin || AMax != FMax;
    FMin = AMin;
    FMax = AMax;
    int p = std::clamp(APosition, FMin, FMax);
    bool changed = p != FPosition;
    FPosition = p;
    if (rangeChanged || changed) Invalidate();
    if (changed) Changed();
}

void TTrackBar::Changed() {
    TNotifyEvent h = OnChange;
    if (h) h(this);
}

void TTrackBar::SetFrequency(int Value) {
    Value = std::max(1, Value);
    if (FFrequency == Value) return;
    FFrequency = Value;
    Invalidate();
}

void TTrackBar::SetTickMarks(TTickMark Value) {
    if (FTickMarks == Value) return;
    FTickMarks = Value;
    Invalidate();
}

void TTrackBar::SetTickStyle(TTickStyle Value) {
    if (FTickStyle == Value) return;
    FTickStyle = Value;
    Invalidate();
}

void TTrackBar::SetTick(int Value) {
    if (Value <= FMin || Value >= FMax) return;
    if (std::find(FTicks.begin(), FTicks.end(), Value) != FTicks.end()) return;
    FTicks.insert(std::lower_bound(FTicks.begin(), FTicks.end(), Value), Value);
    Invalidate();
}

void TTrackBar::ClearTicks() {
    FTicks.clear();
    Invalidate();
}

void TTrackBar::SetSelStart(int Value) {
    if (FSelStart == Value) return;
    FSelStart = Value;
    Invalidate();
}

void TTrackBar::SetSelEnd(int Value) {
    if (FSelEnd == Value) return;
    FSelEnd = Value;
    Invalidate();
}

void TTrackBar::SetThumbLength(int Value) {
    Value = std::max(4, Value);
    if (FThumbLength == Value) return;
    FThumbLength = Value;
    Invalidate();
}

void TTrackBar::SetSliderVisible(bool Value) {
    if (FSliderVisible == Value) return;
    FSliderVisible = Value;
    Invalidate();
}

std::vector<int> TTrackBar::TickValues() const {
    std::vector<int> list;
    if (FTickStyle == TTickStyle::tsNone) return list;
    list.push_back(FMin);
    if (FTickStyle == TTickStyle::tsAuto) {
        for (int64_t v = int64_t(FMin) + FFrequency; v < FMax; v += FFrequency) list.push_back(int(v));
    } else {
        for (int v : FTicks)
            if (v > FMin && v < FMax) list.push_back(v);
    }
    if (FMax != FMin) list.push_back(FMax);
    return list;
}

int TTrackBar::ThumbAlong() const { return std::max(5, FThumbLength * 11 / 20); }

int TTrackBar::ThumbAcross() const {
    switch (FTickMarks) {
    case TTickMark::tmBottomRight: return kEndMargin;
    case TTickMark::tmTopLeft: return std::max(0, Breadth() - kEndMargin - FThumbLength);
    case TTickMark::tmBoth: return std::max(0, (Breadth() - FThumbLength) / 2);
    }
    return 0;
}

int TTrackBar::FirstCoord() const { return kEndMargin + ThumbAlong() / 2; }
int TTrackBar::LastCoord() const { return std::max(FirstCoord(), Length() - kEndMargin - ThumbAlong() / 2 - 1); }

int TTrackBar::ValueToCoord(int Value) const {
    int range = FMax - FMin;
    if (range <= 0) return FirstCoord();
    return FirstCoord() + int(int64_t(Value - FMin) * (LastCoord() - FirstCoord()) / range);
}

int TTrackBar::CoordToValue(int Coord) const {
    int span = LastCoord() - FirstCoord();
    if (span <= 0) return FMin;
    int64_t d = int64_t(Coord - FirstCoord()) * (FMax - FMin);
    int v = FMin + int((d + (d >= 0 ? span / 2 : -span / 2)) / span);
    return std::clamp(v, FMin, FMax);
}

static TRect TrackRect(bool Horizontal, int AlongFrom, int AlongTo, int AcrossFrom, int AcrossTo) {
    if (Horizontal) return {AlongFrom, AcrossFrom, AlongTo, AcrossTo};
    return {AcrossFrom, AlongFrom, AcrossTo, AlongTo};
}

TRect TTrackBar::GetThumbRect() {
    int c = ValueToCoord(FPosition);
    int a = ThumbAlong();
    int from = c - a / 2;
    return TrackRect(Horizontal(), from, from + a, ThumbAcross(), ThumbAcross() + FThumbLength);
}

TRect TTrackBar::GetChannelRect() {
    int mid = ThumbAcross() + FThumbLength / 2;
    return TrackRect(Horizontal(), kEndMargin, Length() - kEndMargin, mid - 2, mid + 2);
}

void TTrackBar::PageTowards() {
    TRect t = GetThumbRect();
    int along = Horizontal() ? FMouse.x : FMouse.y;
    int ts = Horizontal() ? t.left : t.top;
    int te = Horizontal() ? t.right : t.bottom;
    if (along < ts) SetPosition(FPosition - FPageSize);
    else if (along >= te) SetPosition(FPosition + FPageSize);
}

void TTrackBar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == TMouseButton::mbLeft && FEnabled) {
        if (CanFocus() && !Focused()) SetFocus();
        FMouse = {X, Y};
        TRect t = GetThumbRect();
        if (RectContains(t, {X, Y})) {
            FDragging = true;
            FDragOffset = (Horizontal() ? X : Y) - ValueToCoord(FPosition);
        } else {
            // Beside the thumb: a page toward the pointer, repeated while held.
            FPaging = true;
            PageTowards();
            if (HandleAllocated()) SetTimer(FHandle, kPageTimer, 400);
        }
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TTrackBar::MouseMove(TShiftState Shift, int X, int Y) {
    FMouse = {X, Y};
    if (FDragging) SetPosition(CoordToValue((Horizontal() ? X : Y) - FDragOffset));
    TCustomControl::MouseMove(Shift, X, Y);
}

void TTrackBar::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == TMouseButton::mbLeft) {
        FDragging = false;
        FPaging = false;
        if (HandleAllocated()) KillTimer(FHandle, kPageTimer);
    }
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TTrackBar::KeyDown(WORD& Key, TShiftState Shift) {
    TCustomControl::KeyDown(Key, Shift);
    switch (Key) {
    case VK_LEFT:
    case VK_UP: SetPosition(FPosition - FLineSize); break;
    case VK_RIGHT:
    case VK_DOWN: SetPosition(FPosition + FLineSize); break;
    case VK_PRIOR: SetPosition(FPosition - FPageSize); break;
    case VK_NEXT: SetPosition(FPosition + FPageSize); break;
    case VK_HOME: SetPosition(FMin); break;
    case VK_END: SetPosition(FMax); break;
    default: return;
    }
    Key = 0;
}

bool TTrackBar::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
    if (TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
    if (WheelDelta == 0) return false;
    // Wheel up moves toward Min, as Up does.
    SetPosition(FPosition + (WheelDelta > 0 ? -FLineSize : FLineSize));
    return true;
}

void TTrackBar::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_TIMER:
        if (Message.WParam == kPageTimer) {
            if (!FPaging) {
                KillTimer(FHandle, kPageTimer);
            } else {
                SetTimer(FHandle, kPageTimer, 100);
                PageTowards();
            }
            return;
        }
        break;
    case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS; return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case CM_ENABLEDCHANGED: Invalidate(); break;
    case WM_CANCELMODE:
    case CM_CANCELMODE:
        FDragging = false;
        FPaging = false;
        break;
    default: break;
    }
    TCustomControl::WndProc(Message);
}

void TTrackBar::Paint() {
    TCanvas* c = GetCanvas();
    if (c->GetHandle() == nullptr) return;
    HDC dc = c->GetHandle();
    TRect r = GetClientRect();
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(FColor);
    c->FillRect(r);
    bool h = Horizontal();
    if (FSliderVisible) {
        RECT ch = GetChannelRect();
        DrawEdge(dc, &ch, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
        c->GetBrush()->SetColor(clWindow);
        c->FillRect(ch);
        if (FSelEnd > FSelStart) {
            int a = ValueToCoord(std::clamp(FSelStart, FMin, FMax)), b = ValueToCoord(std::clamp(FSelEnd, FMin, FMax));
            TRect sel = h ? TRect{a, ch.top, b + 1, ch.bottom} : TRect{ch.left, a, ch.right, b + 1};
            c->GetBrush()->SetColor(clHighlight);
            c->FillRect(sel);
        }
    }
    // Ticks: short lines beside the thumb on the chosen side(s).
    c->GetBrush()->SetColor(clWindowText);
    int across = ThumbAcross();
    bool before = FTickMarks != TTickMark::tmBottomRight;
    bool after = FTickMarks != TTickMark::tmTopLeft;
    for (int v : TickValues()) {
        int p = ValueToCoord(v);
        int len = v == FMin || v == FMax ? 4 : 3;
        if (after) c->FillRect(TrackRect(h, p, p + 1, across + FThumbLength + 2, across + FThumbLength + 2 + len));
        if (before) c->FillRect(TrackRect(h, p, p + 1, across - 2 - len, across - 2));
    }
    RECT t = GetThumbRect();
    c->GetBrush()->SetColor(FEnabled ? clBtnFace : clBtnShadow);
    DrawEdge(dc, &t, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    if (Focused()) {
        RECT f = r;
        DrawFocusRect(dc, &f);
    }
}

} // namespace tess
