// The view's zoom, scroll origin, scroll bars, wheel and coordinate tables.
#include "imaging/view/rododuzview.h"

#include "imaging/core/drawroutines.h"
#include "platform/classlib/timer.h"
#include "platform/window/messages.h"
#include "platform/window/window.h"

#include <algorithm>
#include <cmath>

namespace tess {

namespace {
// Nearest integer, ties to even: the rounding every figure of the view assumes.
int RoundEven(double X) { return int(std::nearbyint(X)); }
int Half(int X) { return X / 2; }
} // namespace

bool TRododUzView::HasParentWindow() { return GetParent() != nullptr || ParentWindow != nullptr; }

int TRododUzView::GetViewWidth() {
    if (OffScreen) return GetWidth();
    if (HasParentWindow() && TRDView::HandleAllocated()) return GetClientWidth();
    return 50;
}

int TRododUzView::GetViewHeight() {
    if (OffScreen) return GetHeight();
    if (HasParentWindow() && TRDView::HandleAllocated()) return GetClientHeight();
    return 50;
}

void TRododUzView::RecomputeFactors() {
    ZoomFactorX = ZoomX / 100;
    ZoomFactorY = ZoomY / 100;
    InvZoomX = 100 / ZoomX;
    InvZoomY = 100 / ZoomY;
}

void TRododUzView::GetMaxViewXY(int& MaxX, int& MaxY) {
    int iw = BaseImage()->GetWidth(), ih = BaseImage()->GetHeight();
    int vw = GetViewWidth(), vh = GetViewHeight();
    int w = int(iw * ZoomFactorX), h = int(ih * ZoomFactorY);
    // One more image pixel lets the last column and row scroll fully into view.
    if (ZoomX != ZoomY) {
        if (w > vw + 10) w = int((iw + 1) * ZoomFactorX);
        if (h > vh + 10) h = int((ih + 1) * ZoomFactorY);
    } else if ((w > vw + 10 || h > vh + 10) && FScrollBars != TScrollStyle::ssNone) {
        w = int((iw + 1) * ZoomFactorX);
        h = int((ih + 1) * ZoomFactorY);
    }
    MaxX = MaxY = 0;
    if (w < 1 || h < 1) return;
    MaxX = w - vw;
    MaxY = h - vh;
    if (MaxX < 0 || ClientToBitmapX(MaxX) == 0) MaxX = 0;
    if (MaxY < 0 || ClientToBitmapY(MaxY) == 0) MaxY = 0;
    // Compared with the client area, not the outer size: an image a border's
    // width larger than the client must still scroll to its last pixels.
    if (ZoomX != ZoomY) {
        if (w <= vw) MaxX = 0;
        if (h <= vh) MaxY = 0;
    } else if (w <= vw && h <= vh) {
        MaxX = MaxY = 0;
    }
}

bool TRododUzView::IsScrollable() {
    int mx, my;
    GetMaxViewXY(mx, my);
    return mx > 0 || my > 0;
}

void TRododUzView::ClampOrigin(int& X, int& Y) {
    int mx, my;
    GetMaxViewXY(mx, my);
    X = std::clamp(X, 0, std::max(mx, 0));
    Y = std::clamp(Y, 0, std::max(my, 0));
}

void TRododUzView::SetZoomCentered(double Z) {
    int hw = Half(GetViewWidth()), hh = Half(GetViewHeight());
    int bx = RoundEven((hw + ViewX - OffsetX) * InvZoomX), by = RoundEven((hh + ViewY - OffsetY) * InvZoomY);
    int nx = int(bx * Z / 100 - hw), ny = int(by * Z / 100 - hh);
    ZoomX = ZoomY = Z;
    RecomputeFactors();
    ClampOrigin(nx, ny);
    ViewX = nx;
    ViewY = ny;
}

void TRododUzView::SetZoom(double Z) {
    DoViewChanging(2, Z);
    if (Z <= 0 || (Z == ZoomX && Z == ZoomY)) return;
    StartRedrawDelays(ZoomX != 100 || ZoomY != 100);
    LockPaint();
    SetZoomCentered(Z);
    UpdateFor(rdurZoom);
    UpdateFor(rdurZoom); // settles a scroll bar the first pass showed or hid
    CalcVisibleImageRect();
    BuildZoomLookups();
    ReleaseLockPaint();
    Paint();
    DoViewChange(1);
}

void TRododUzView::SetZoomX(double Z) {
    DoViewChanging(2, Z);
    if (Z <= 0 || Z == ZoomX) return;
    StartRedrawDelays(ZoomX != 100);
    LockPaint();
    int hw = Half(GetViewWidth());
    int bx = RoundEven((hw + ViewX - OffsetX) * InvZoomX);
    int nx = int(bx * Z / 100 - hw), ny = ViewY;
    ZoomX = Z;
    RecomputeFactors();
    ClampOrigin(nx, ny);
    ViewX = nx;
    UpdateFor(rdurZoom);
    UpdateFor(rdurZoom);
    CalcVisibleImageRect();
    BuildZoomLookups();
    ReleaseLockPaint();
    Paint();
    DoViewChange(1);
}

void TRododUzView::SetZoomY(double Z) {
    DoViewChanging(2, Z);
    if (Z <= 0 || Z == ZoomY) return;
    StartRedrawDelays(ZoomY != 100);
    LockPaint();
    int hh = Half(GetViewHeight());
    int by = RoundEven((hh + ViewY - OffsetY) * InvZoomY);
    int nx = ViewX, ny = int(by * Z / 100 - hh);
    ZoomY = Z;
    RecomputeFactors();
    ClampOrigin(nx, ny);
    ViewY = ny;
    UpdateFor(rdurZoom);
    UpdateFor(rdurZoom);
    CalcVisibleImageRect();
    BuildZoomLookups();
    ReleaseLockPaint();
    Paint();
    DoViewChange(1);
}

void TRododUzView::ZoomAt(int X, int Y, double Z, bool Center) {
    if (Z <= 0) {
        DoViewChanging(2, Z);
        return;
    }
    LockPaint();
    int bx = ClientToBitmapX(X), by = ClientToBitmapY(Y);
    SetZoom(Z); // reports the new zoom once, with its value
    double f = ZoomX / 100;
    int hw = Half(GetViewWidth()), hh = Half(GetViewHeight());
    if (Center) SetViewXY(int(bx * f - hw), int(by * f - hh));
    else SetViewXY(int(bx * f - X + f), int(by * f - Y + f));
    UnlockPaint();
    CalcVisibleImageRect();
    BuildZoomLookups();
    DoViewChange(1);
}

void TRododUzView::GetFitMargins(int& MX, int& MY, bool UseBorderX, bool UseBorderY) {
    switch (FBackgroundStyle) {
    case rdbsCropped:
        MX = GetSystemMetrics(SM_CXEDGE);
        MY = GetSystemMetrics(SM_CYEDGE);
        return;
    case rdbsCropShadow: MX = MY = 5; return;
    case rdbsSoftShadow: MX = MY = 9; return;
    default: break;
    }
    auto border = [&](int Edge, int Line) {
        if (GetBorderStyle() == TBorderStyle::bsNone) return 0;
        return GetSystemMetrics(GetCtl3D() ? Edge : Line);
    };
    MX = UseBorderX ? border(SM_CXEDGE, SM_CXBORDER) : Half(GetWidth() - GetViewWidth());
    MY = UseBorderY ? border(SM_CYEDGE, SM_CYBORDER) : Half(GetHeight() - GetViewHeight());
}

void TRododUzView::GetFitRatios(double& ZW, double& ZH) {
    int mx, my;
    GetFitMargins(mx, my, true, true);
    ZW = (GetWidth() - 2 * mx) / (BaseImage()->GetWidth() / 100.0);
    ZH = (GetHeight() - 2 * my) / (BaseImage()->GetHeight() / 100.0);
}

double TRododUzView::GetFitZoom() {
    double zw, zh;
    GetFitRatios(zw, zh);
    return std::min(zw, zh);
}

void TRododUzView::Fit() {
    if (BaseImage()->GetWidth() == 0 || BaseImage()->GetHeight() == 0) return;
    // Hiding a bar sizes the window, and an update at the old zoom would show
    // the bar again: the fitted image would then not fit beside it.
    const bool hid = FHBarShown || FVBarShown;
    {
        struct THold {
            bool& Flag;
            const bool Was = Flag;
            ~THold() { Flag = Was; }
        } hold{FUpdateRunning};
        FUpdateRunning = true;
        HideHScrollBar();
        HideVScrollBar();
    }
    const double z = GetFitZoom();
    const bool same = z == ZoomX && z == ZoomY;
    SetZoom(z);
    if (hid && same) UpdateFor(rdurLayout);
}

double TRododUzView::GetAutoZoom(int IW, int IH, int AW, int AH, bool AllowStretch, bool AllowShrink) {
    if (AW == 0 || AH == 0 || IW == 0 || IH == 0) return 100;
    bool widthDecides = double(IW) / AW > double(IH) / AH;
    int a = widthDecides ? AW : AH, i = widthDecides ? IW : IH;
    double z = a < i ? (AllowShrink ? GetFitZoom() : 100) : (AllowStretch ? GetFitZoom() : 100);
    return std::isfinite(z) ? z : 100;
}

void TRododUzView::SetViewXY(int X, int Y) {
    DoViewChanging(0, X);
    DoViewChanging(1, Y);
    if (X == ViewX && Y == ViewY) return;
    ClampOrigin(X, Y);
    if (X == ViewX && Y == ViewY) return;
    ViewX = X;
    ViewY = Y;
    StartRedrawDelays(ZoomX != 100 || ZoomY != 100);
    FBufferDirty = FFullRepaint = true;
    Paint();
    DoViewChange(0);
    if (HScrollBarShown()) UpdateScrollBar(true);
    if (VScrollBarShown()) UpdateScrollBar(false);
}

void TRododUzView::SetViewX(int X) {
    DoViewChanging(0, X);
    int y = ViewY;
    ClampOrigin(X, y);
    if (X == ViewX) return;
    ViewX = X;
    StartRedrawDelays(ZoomX != 100 || ZoomY != 100);
    FBufferDirty = FFullRepaint = true;
    Paint();
    DoViewChange(0);
    if (HScrollBarShown()) UpdateScrollBar(true);
}

void TRododUzView::SetViewY(int Y) {
    DoViewChanging(1, Y);
    int x = ViewX;
    ClampOrigin(x, Y);
    if (Y == ViewY) return;
    ViewY = Y;
    StartRedrawDelays(ZoomX != 100 || ZoomY != 100);
    FBufferDirty = FFullRepaint = true;
    Paint();
    DoViewChange(0);
    if (VScrollBarShown()) UpdateScrollBar(false);
}

void TRododUzView::MoveViewSmoothly(int X, int Y) {
    if (SmoothScrollDivisor == 0) {
        SetViewXY(X, Y);
        return;
    }
    FSmoothX = X;
    FSmoothY = Y;
    if (FSmoothTimer && FSmoothTimer->GetEnabled()) return; // the running move takes the new target
    if (!FSmoothTimer) {
        FSmoothTimer = std::make_unique<TTimer>(nullptr);
        FSmoothTimer->SetInterval(30);
        FSmoothTimer->SetOnTimer([this](TObject*) { SmoothStep(); });
    }
    FSmoothTimer->SetEnabled(true);
    SmoothStep();
}

namespace {
bool LeftButtonDown() {
    int vk = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
    return (GetAsyncKeyState(vk) & 0x8000) != 0;
}
} // namespace

void TRododUzView::SmoothStep() {
    if (!FSmoothTimer || !FSmoothTimer->GetEnabled()) return;
    int d = SmoothScrollDivisor, vx = ViewX, vy = ViewY;
    int nx = RoundEven(vx - double(vx - FSmoothX) / d), ny = RoundEven(vy - double(vy - FSmoothY) / d);
    // The last steps round to no move: snap to the target instead of stopping short.
    if (nx == vx) nx = FSmoothX;
    if (ny == vy) ny = FSmoothY;
    SetViewXY(nx, ny);
    // Disabled rather than freed: this may run inside the timer's own tick.
    if ((ViewX == vx && ViewY == vy) || LeftButtonDown()) FSmoothTimer->SetEnabled(false);
}

// ---- scroll bars

void TRododUzView::UpdateScrollBar(bool Horizontal) {
    HWND h = TRDView::GetHandle();
    int mx, my;
    GetMaxViewXY(mx, my);
    int max = Horizontal ? mx : my;
    int bar = Horizontal ? SB_HORZ : SB_VERT;
    bool& shown = Horizontal ? FHBarShown : FVBarShown;
    double& unit = Horizontal ? HScrollUnit : VScrollUnit;
    int view = Horizontal ? GetViewWidth() : GetViewHeight();
    int origin = Horizontal ? ViewX : ViewY;
    if (max >= 1) {
        shown = true;
        unit = (view + max) / 65536.0;
        SCROLLINFO si;
        si.fMask = SIF_RANGE;
        si.nMin = 0;
        si.nMax = 65535;
        RDSetScrollInfo(h, bar, si, false, FFlatScrollBars);
        si.fMask = SIF_PAGE;
        si.nPage = UINT(int(view / unit));
        RDSetScrollInfo(h, bar, si, true, FFlatScrollBars);
        si.fMask = SIF_POS;
        si.nPos = int(origin / unit);
        RDSetScrollInfo(h, bar, si, false, FFlatScrollBars);
        RDEnableScrollBar(h, bar, ESB_ENABLE_BOTH, FFlatScrollBars);
        RDShowScrollBar(h, bar, true, FFlatScrollBars);
    } else if (ScrollBarsAlwaysVisible) {
        shown = true;
        RDEnableScrollBar(h, bar, ESB_DISABLE_BOTH, FFlatScrollBars);
        RDShowScrollBar(h, bar, true, FFlatScrollBars);
    } else if (Horizontal) {
        HideHScrollBar();
    } else {
        HideVScrollBar();
    }
}

void TRododUzView::HideHScrollBar() {
    if (!FHBarShown) return;
    FHBarShown = false;
    if (TRDView::HandleAllocated()) RDShowScrollBar(TRDView::GetHandle(), SB_HORZ, false, FFlatScrollBars);
}

void TRododUzView::HideVScrollBar() {
    if (!FVBarShown) return;
    FVBarShown = false;
    if (TRDView::HandleAllocated()) RDShowScrollBar(TRDView::GetHandle(), SB_VERT, false, FFlatScrollBars);
}

void TRododUzView::SetScrollBars(TScrollStyle Value) {
    FScrollBars = Value;
    if (Value != TScrollStyle::ssVertical && Value != TScrollStyle::ssBoth) HideVScrollBar();
    if (Value != TScrollStyle::ssHorizontal && Value != TScrollStyle::ssBoth) HideHScrollBar();
    UpdateFor(rdurLayout);
}

void TRododUzView::SetFlatScrollBars(bool Value) {
    if (Value == FFlatScrollBars) return;
    FFlatScrollBars = Value;
    if (!TRDView::HandleAllocated()) return;
    HWND h = TRDView::GetHandle();
    if (!Value) {
        UninitializeFlatSB(h);
        return;
    }
    RDSetScrollRange(h, SB_HORZ, 0, 65535, false, false);
    RDSetScrollRange(h, SB_VERT, 0, 65535, false, false);
    InitializeFlatSB(h);
    RDShowScrollBar(h, SB_HORZ, false, true);
    RDShowScrollBar(h, SB_VERT, false, true);
}

void TRododUzView::SetCenter(bool Value) {
    if (Value == FCenter) return;
    FCenter = Value;
    UpdateFor(rdurCenter);
}

void TRododUzView::WMScroll(TMessage& M, bool Horizontal) {
    TRDView::WndProc(M);
    int code = int(M.WParam & 0xFFFF), pos = int((M.WParam >> 16) & 0xFFFF);
    const TRDScrollBarParams& p = Horizontal ? HScrollBarParams : VScrollBarParams;
    double unit = Horizontal ? HScrollUnit : VScrollUnit;
    // Scroll codes 0..7 to actions: 1 end, 2 start, 3/4 line, 5/6 page.
    static constexpr int kAction[8] = {4, 3, 6, 5, 0, 0, 2, 1};
    int action = 0, position = Horizontal ? ViewX : ViewY;
    if (code == SB_THUMBTRACK && !p.Tracking) return;
    if (code <= 7) {
        action = kAction[code];
        if (code == SB_THUMBPOSITION || code == SB_THUMBTRACK) position = RoundEven(pos * unit);
    }
    if (Horizontal) HScrollAction(action, position);
    else VScrollAction(action, position);
}

namespace {

// The origin a scroll-bar action asks for on one axis: a step is the zoom
// factor (at least one pixel) times the bar's line or page step, or one pixel
// and the view's size when the bar leaves them to the view.
int ScrollTarget(int Action, int Position, int Current, int Max, double Zoom, const TRDScrollBarParams& Bar,
                 int ViewSize) {
    int unit = std::max(int(Zoom), 1);
    int line = Bar.LineStep == -1 ? unit : unit * Bar.LineStep;
    int page = Bar.PageStep == -1 ? ViewSize : unit * Bar.PageStep;
    switch (Action) {
    case 0: return Position;
    case 1: return Max;
    case 3: return Current + line;
    case 4: return Current - line;
    case 5: return Current + page;
    case 6: return Current - page;
    default: return 0;
    }
}

} // namespace

void TRododUzView::HScrollAction(int Action, int Position) {
    int mx, my;
    GetMaxViewXY(mx, my);
    SetViewX(ScrollTarget(Action, Position, ViewX, mx, ZoomFactorX, HScrollBarParams, GetViewWidth()));
}

void TRododUzView::VScrollAction(int Action, int Position) {
    int mx, my;
    GetMaxViewXY(mx, my);
    SetViewY(ScrollTarget(Action, Position, ViewY, my, ZoomFactorY, VScrollBarParams, GetViewHeight()));
}

void TRododUzView::DoMouseWheelScroll(int Delta, int X, int Y, bool Ctrl) {
    const TRDMouseWheelParams& p = MouseWheelParams;
    if (p.Action == 0 || AutoFit) return;
    int dir = Delta > 0 ? -1 : 1;
    if (p.InvertDirection) dir = -dir;
    if (p.Action == 1) {
        int mx, my;
        GetMaxViewXY(mx, my);
        bool horizontal = Ctrl || (mx > 0 && my == 0);
        int step;
        if (p.Variation == 0) step = p.Amount * std::max(int(horizontal ? ZoomFactorX : ZoomFactorY), 1);
        else if (p.Variation == 1)
            step = std::max(RoundEven((horizontal ? GetViewWidth() : GetViewHeight()) * p.Amount / 100.0), 1);
        else return;
        if (horizontal) SetViewX(ViewX + dir * step);
        else SetViewY(ViewY + dir * step);
    } else if (p.Action == 2) {
        double z = ZoomX;
        if (p.Variation == 0) z = ZoomX + dir * p.Amount;
        else if (p.Variation == 1) z = ZoomX + dir * std::max(RoundEven(p.Amount * ZoomX / 100), 1);
        if (z > ZoomX) DoZoomIn(z);
        if (z < ZoomX) DoZoomOut(z);
        if (p.ZoomAtMousePosition) ZoomAt(X, Y, z, false);
        else SetZoom(z);
    }
}

void TRododUzView::DoViewChange(int Change) {
    if (OnViewChange) OnViewChange(this, Change);
    UpdateNavigator();
}

void TRododUzView::DoViewChanging(int Change, double NewValue) {
    if (OnViewChanging) OnViewChanging(this, Change, NewValue);
}

// ---- coordinate tables

void TRododUzView::BuildZoomLookups() {
    int iw = BaseImage()->GetWidth(), ih = BaseImage()->GetHeight();
    TTableKey k{ZoomX, ZoomY, DisplayedWidth, DisplayedHeight, iw, ih};
    bool same = k.ZX == FTableKey.ZX && k.ZY == FTableKey.ZY && k.DW == FTableKey.DW && k.DH == FTableKey.DH &&
                k.IW == FTableKey.IW && k.IH == FTableKey.IH;
    if (!same) {
        FTabX = {};
        FTabY = {};
        FTableKey = k;
        if (DisplayedWidth == 0 || DisplayedHeight == 0 || iw == 0 || ih == 0) return;
        auto build = [](TAxisTables& T, int Displayed, int Zoomed, int Image, double Zoom, double Factor, double Inv) {
            T.ClientLen = Displayed;
            T.BitmapLen = int(Displayed * Inv);
            int j = Zoomed + Displayed, kk = int((j + 1) * Inv);
            T.ZoomedToImage.assign(size_t(j) + 2, 0);
            T.ImageToZoomed.assign(size_t(kk) + 2, 0);
            int last = std::max(Image - 1, 0);
            // Downward, so each entry keeps the smallest index that maps to it.
            if (Zoom > 100) {
                for (int x = j; x >= 0; --x) {
                    int i = int(x * Inv);
                    if (i < int(T.ImageToZoomed.size())) T.ImageToZoomed[size_t(i)] = x;
                    T.ZoomedToImage[size_t(x)] = std::min(i, last);
                }
            } else {
                for (int x = kk; x >= 0; --x) {
                    int z = int(x * Factor);
                    T.ImageToZoomed[size_t(x)] = z;
                    if (z < int(T.ZoomedToImage.size())) T.ZoomedToImage[size_t(z)] = std::min(x, last);
                }
            }
        };
        build(FTabX, DisplayedWidth, ZoomedWidth, iw, ZoomX, ZoomFactorX, InvZoomX);
        build(FTabY, DisplayedHeight, ZoomedHeight, ih, ZoomY, ZoomFactorY, InvZoomY);
    }
}

namespace {
// Every origin inside the table is moved back to the first zoomed pixel of its
// image pixel, so painting and the conversions agree at any scroll position.
int Aligned(const std::vector<int32_t>& ZtoI, const std::vector<int32_t>& ItoZ, int Zoomed, int Z) {
    Z = std::max(Z, 0);
    if (Z < Zoomed && size_t(Z) < ZtoI.size()) {
        size_t i = size_t(ZtoI[size_t(Z)]);
        if (i < ItoZ.size()) return ItoZ[i];
    }
    return Z;
}
} // namespace

int TRododUzView::AlignedOriginX(int Z) { return Aligned(FTabX.ZoomedToImage, FTabX.ImageToZoomed, ZoomedWidth, Z); }
int TRododUzView::AlignedOriginY(int Z) { return Aligned(FTabY.ZoomedToImage, FTabY.ImageToZoomed, ZoomedHeight, Z); }

int TRododUzView::ClientToBitmapX(int X) {
    int x = X - OffsetX;
    size_t a = size_t(AlignedOriginX(ViewX));
    if (x >= 0 && x < FTabX.ClientLen && a + size_t(x) < FTabX.ZoomedToImage.size())
        return FTabX.ZoomedToImage[a + size_t(x)];
    return int(x * InvZoomX + FirstVisibleCol);
}

int TRododUzView::ClientToBitmapY(int Y) {
    int y = Y - OffsetY;
    size_t a = size_t(AlignedOriginY(ViewY));
    if (y >= 0 && y < FTabY.ClientLen && a + size_t(y) < FTabY.ZoomedToImage.size())
        return FTabY.ZoomedToImage[a + size_t(y)];
    return int(y * InvZoomY + FirstVisibleRow);
}

int TRododUzView::BitmapToClientX(int X) {
    int a = AlignedOriginX(ViewX);
    if (X >= 0 && size_t(X) < FTabX.ImageToZoomed.size()) return FTabX.ImageToZoomed[size_t(X)] - a + OffsetX;
    return RoundEven((X + RoundEven(-a * InvZoomX)) * ZoomFactorX + OffsetX);
}

int TRododUzView::BitmapToClientY(int Y) {
    int a = AlignedOriginY(ViewY);
    if (Y >= 0 && size_t(Y) < FTabY.ImageToZoomed.size()) return FTabY.ImageToZoomed[size_t(Y)] - a + OffsetY;
    return RoundEven((Y + RoundEven(-a * InvZoomY)) * ZoomFactorY + OffsetY);
}

void TRododUzView::CalcVisibleImageRect() {
    int iw = BaseImage()->GetWidth(), ih = BaseImage()->GetHeight();
    FirstVisibleCol = VisibleCols = FirstVisibleRow = VisibleRows = 0;
    if (ZoomedWidth != 0) {
        double r = double(iw) / ZoomedWidth;
        FirstVisibleCol = RoundEven(AlignedOriginX(ViewX) * r);
        VisibleCols = RoundEven(r * ExtentX);
        if (FirstVisibleCol + VisibleCols > iw) VisibleCols = std::max(iw - FirstVisibleCol, 0);
    }
    if (ZoomedHeight != 0) {
        double r = double(ih) / ZoomedHeight;
        FirstVisibleRow = RoundEven(AlignedOriginY(ViewY) * r);
        VisibleRows = RoundEven(r * ExtentY);
        if (FirstVisibleRow + VisibleRows > ih) VisibleRows = std::max(ih - FirstVisibleRow, 0);
    }
    if (ZoomX > 100) {
        DisplayedWidth = int(VisibleCols * ZoomFactorX);
        if (DisplayedWidth < ExtentX && FirstVisibleCol + VisibleCols < iw) {
            ++VisibleCols;
            DisplayedWidth = int(VisibleCols * ZoomFactorX);
        }
    } else {
        DisplayedWidth = ExtentX;
    }
    if (ZoomY > 100) {
        DisplayedHeight = int(VisibleRows * ZoomFactorY);
        if (DisplayedHeight < ExtentY && FirstVisibleRow + VisibleRows < ih) {
            ++VisibleRows;
            DisplayedHeight = int(VisibleRows * ZoomFactorY);
        }
    } else {
        DisplayedHeight = ExtentY;
    }
}

void TRododUzView::CalcDisplayExtent() {
    ZoomedWidth = RoundEven(BaseImage()->GetWidth() * ZoomFactorX);
    ZoomedHeight = RoundEven(BaseImage()->GetHeight() * ZoomFactorY);
    OffsetX = OffsetY = 0;
    int vw = GetViewWidth(), vh = GetViewHeight();
    ExtentX = std::min(ZoomedWidth, vw);
    ExtentY = std::min(ZoomedHeight, vh);
    if (FCenter) {
        if (ExtentX < vw) OffsetX = Half(vw - ExtentX);
        if (ExtentY < vh) OffsetY = Half(vh - ExtentY);
    }
}

void TRododUzView::StartRedrawDelays(bool Zoomed) {
    if (DelayZoomFilter && FZoomFilter != rfNone && Zoomed) FFilterDelay = FilterDelayTicks;
    FAntsDelay = AntsDelayTicks;
}

bool TRododUzView::CountDownRedrawDelays() {
    if (FAntsDelay > 0) --FAntsDelay;
    if (FFilterDelay <= 0) return false;
    return --FFilterDelay == 0;
}

} // namespace tess
