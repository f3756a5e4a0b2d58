// The transition engine: start, timer steps, progress curves, stop, and the
// frames it paints itself (table effects and pan-zoom).
#include "imaging/view/transitions.h"

#include "imaging/core/bitmap.h"
#include "imaging/view/rododuzview.h"
#include "imaging/view/transitionlist.h"
#include "platform/classlib/controlcanvas.h"
#include "platform/classlib/timer.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/tickcount.h"

#include <algorithm>
#include <cmath>

namespace tess {

namespace {

// The curves' constant is 2.718 exactly, not e: the published values depend on it.
constexpr double CurveShift = 2.718;

void MakeFrameBitmap(std::unique_ptr<TBitmap>& B, int W, int H) {
    if (!B) B = std::make_unique<TBitmap>();
    B->SetPixelFormat(pf24bit);
    B->SetSize(W, H);
}

void FillRows(TBitmap* B, std::vector<uint8_t*>& Rows) {
    Rows.resize(size_t(B->GetHeight()));
    for (int y = 0; y < B->GetHeight(); ++y) Rows[size_t(y)] = static_cast<uint8_t*>(B->GetScanLine(y));
}

} // namespace

int RDTransitionProgress(uint8_t Timing, uint32_t Elapsed, uint32_t Duration, int Current) {
    if (Timing > RDTimingLogarithmic) return Current;
    if (Duration == 0) return RDProgressFull;
    // The logarithm has no value at 0 and is negative just after it.
    if (Elapsed == 0 && Timing == RDTimingLogarithmic) return 0;
    double t = double(Elapsed) / double(Duration), v = 0;
    switch (Timing) {
    case RDTimingLinear: v = t * RDProgressFull; break;
    case RDTimingExponential: v = std::exp(5 * t - CurveShift) / 10 * RDProgressFull; break;
    default: v = (std::log(10 * t) + CurveShift) / 5 * RDProgressFull; break;
    }
    return int(std::clamp(std::trunc(v), 0.0, double(RDProgressFull)));
}

TRect FitRectCentered(int W, int H, int FW, int FH) {
    if (W <= 0 || H <= 0 || FW <= 0 || FH <= 0) return {};
    double scale = double(W) / FW > double(H) / FH ? double(FW) / W : double(FH) / H;
    int dw = int(std::nearbyint(W * scale)), dh = int(std::nearbyint(H * scale));
    int x = int(std::trunc(FW / 2.0 - dw / 2.0)), y = int(std::trunc(FH / 2.0 - dh / 2.0));
    return Bounds(x, y, dw, dh);
}

TRDTransitionEffects::TRDTransitionEffects(TRododUzView* AView) : View(AView) {
    MakeFrameBitmap(FromBitmap, 1, 1);
    MakeFrameBitmap(ToBitmap, 1, 1);
    MakeFrameBitmap(FrameBitmap, 1, 1);
    Timer = std::make_unique<TTimer>(nullptr);
    Timer->SetEnabled(false);
    Timer->SetOnTimer([this](TObject* Sender) { TimerStep(Sender); });
    Timer->SetInterval(1);
}

TRDTransitionEffects::~TRDTransitionEffects() {
    Timer->SetEnabled(false);
    // The view is going too: no lock to give back, no event to send.
}

bool TRDTransitionEffects::Start(const TRDTransitionStart& S) {
    if (S.Effect < 1 || S.Effect > RDTransitionPanZoom) {
        LastError = "no such effect";
        return false;
    }
    if (S.Effect == RDTransitionPanZoom ? !S.SourceImage || S.SourceImage->IsEmpty() : !S.FromImage || !S.ToImage) {
        LastError = "no image to show";
        return false;
    }
    int w = S.Width > 0 ? S.Width : View->GetClientWidth();
    int h = S.Height > 0 ? S.Height : View->GetClientHeight();
    if (w <= 0 || h <= 0) {
        LastError = "empty frame";
        return false;
    }
    Stop();
    FrameWidth = w;
    FrameHeight = h;
    MakeFrameBitmap(FromBitmap, w, h);
    MakeFrameBitmap(ToBitmap, w, h);
    MakeFrameBitmap(FrameBitmap, w, h);
    for (auto [dest, image] : {std::pair{FromBitmap.get(), S.FromImage}, std::pair{ToBitmap.get(), S.ToImage}}) {
        View->DrawBackgroundTo(dest->GetCanvas());
        if (image) dest->GetCanvas()->Draw(0, 0, image);
    }
    FillRows(FromBitmap.get(), FromRows);
    FillRows(ToBitmap.get(), ToRows);
    FillRows(FrameBitmap.get(), FrameRows);
    Effect = uint8_t(S.Effect);
    Duration = S.Duration;
    Timing = S.Timing;
    UpdateOnStop = S.UpdateOnStop;
    SourceImage = S.SourceImage;
    PanZoomStart = S.PanZoomStart;
    PanZoomEnd = S.PanZoomEnd;
    Progress = RevealedCount = FrameCount = 0;
    LastError.clear();
    StartTick = GetTickCount();
    View->LockPaint();
    Running = true;
    Timer->SetEnabled(true);
    return true;
}

void TRDTransitionEffects::FreeFrames() {
    for (TBitmap* b : {FrameBitmap.get(), FromBitmap.get(), ToBitmap.get()}) {
        b->SetWidth(1);
        b->SetHeight(1);
    }
    // The rows they pointed at are gone.
    FromRows.clear();
    ToRows.clear();
    FrameRows.clear();
}

void TRDTransitionEffects::Stop() {
    if (!Running || Effect == 0) return;
    Timer->SetEnabled(false);
    Running = false;
    FreeFrames();
    View->ReleaseLockPaint();
    if (UpdateOnStop) View->Update();
    if (OnTransitionStop) OnTransitionStop(View);
}

void TRDTransitionEffects::PaintFrame() {
    if (Effect >= 1 && Effect <= RDTransitionBuiltinCount) RDPaintBuiltinEffect(*this, Effect, Progress);
    else if (Effect == RDTransitionPanZoom) PaintPanZoom(Progress);
    else PaintTableEffect();
}

void TRDTransitionEffects::TimerStep(TObject*) {
    if (!Running) return;
    if (OnTransitionStep) OnTransitionStep(View, Progress);
    if (!Running) return; // the handler stopped it
    ++FrameCount;
    // No time to animate: the one step shows the end.
    if (Duration == 0) Progress = RDProgressFull;
    PaintFrame();
    CopyToView(FrameBitmap.get());
    uint32_t elapsed = TickDiff(StartTick, GetTickCount());
    if (elapsed >= Duration) {
        if ((UpdateOnStop || Duration == 0) && Effect != RDTransitionPanZoom) CopyToView(ToBitmap.get());
        Stop();
        return;
    }
    Progress = RDTransitionProgress(Timing, elapsed, Duration, Progress);
}

void TRDTransitionEffects::CopyToView(TBitmap* Bitmap) {
    TControlCanvasScope scope(View, View->GetCanvas());
    if (!scope.Valid()) return;
    BitBlt(scope.GetDC(), 0, 0, FrameWidth, FrameHeight, Bitmap->GetCanvas()->GetHandle(), 0, 0, SRCCOPY);
}

void TRDTransitionEffects::PaintTableEffect() {
    if (Progress == 0) {
        FrameBitmap->Assign(FromBitmap.get());
        FillRows(FrameBitmap.get(), FrameRows);
        return;
    }
    const TEffect* row = RDTransitionRow(Effect);
    if (!row || !row->Painter) return;
    TCanvas* c = FrameBitmap->GetCanvas();
    SetStretchBltMode(c->GetHandle(), HALFTONE);
    int percent = int(std::nearbyint(Progress / 1024.0 * 100));
    row->Painter(c, FromBitmap.get(), ToBitmap.get(), Rect(0, 0, FrameBitmap->GetWidth(), FrameBitmap->GetHeight()), 1,
                 percent);
}

void TRDTransitionEffects::PaintPanZoom(int P) {
    if (!SourceImage) return;
    auto lerp = [P](LONG S, LONG E) {
        double d = (double(S) - double(E)) / 1024;
        return int(std::trunc(S - P * d));
    };
    int left = lerp(PanZoomStart.left, PanZoomEnd.left), top = lerp(PanZoomStart.top, PanZoomEnd.top);
    int width = lerp(PanZoomStart.right, PanZoomEnd.right) - left;
    int height = lerp(PanZoomStart.bottom, PanZoomEnd.bottom) - top;
    int iw = SourceImage->GetWidth(), ih = SourceImage->GetHeight();
    bool clip = false;
    if (left < 0) width += left, left = 0, clip = true;
    // What lies right of Left and below Top, so the source never leaves the image.
    if (width > iw - left) width = iw - left, clip = true;
    if (top < 0) height += top, top = 0, clip = true;
    if (height > ih - top) height = ih - top, clip = true;
    TRect dest = Bounds(0, 0, FrameWidth, FrameHeight);
    if (clip) {
        dest = FitRectCentered(width, height, FrameWidth, FrameHeight);
        View->DrawBackgroundTo(FrameBitmap->GetCanvas());
    }
    if (width <= 0 || height <= 0) return;
    SourceImage->RenderToTBitmap(FrameBitmap.get(), dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top,
                                 left, top, width, height, 255, rfNone, 0);
}

} // namespace tess
