#pragma once
// The transition engine: plays an animated change from one image to another on
// a view. A timer of the window thread composes each frame off screen in a
// 24-bit frame bitmap and copies it straight onto the view's client area, past
// the view's own back buffer, which the view's paint lock keeps still while the
// transition runs. The pace comes from the tick count, not from counting steps,
// so a slow machine shows fewer frames over the same duration.
//
// The engine owns its three bitmaps, their row tables and its timer; the view
// and the pan-zoom source image are borrowed. Start refuses a bad effect number,
// a missing image or an empty frame (false, with LastError); once running the
// engine trusts what Start set, and keeps the progress within 0..1024 whatever
// the curve gives. Everything runs on the window thread.

#include "platform/classlib/graphics.h"
#include "platform/sys/wintypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tess {

class TRododUzView;
class TRDBitmap;
class TTimer;

using TRDTransitionStepEvent = std::function<void(TObject* Sender, int Step)>;

constexpr int RDTransitionBuiltinCount = 30;
constexpr int RDTransitionPanZoom = 164;
constexpr int RDProgressFull = 1024;

enum : uint8_t { RDTimingLinear = 0, RDTimingExponential = 1, RDTimingLogarithmic = 2 };

// The progress 0..1024 that the next step paints, Elapsed ms into a transition
// of Duration ms on curve Timing; Current for an unknown curve. The
// logarithm gives 0 until it turns positive, and a duration of 0 gives the end.
int RDTransitionProgress(uint8_t Timing, uint32_t Elapsed, uint32_t Duration, int Current);

// A W x H rectangle scaled to fit a FW x FH frame and centred in it; all zeros
// when any size is not positive.
TRect FitRectCentered(int W, int H, int FW, int FH);

// What a start needs. The images are drawn at the frame's top-left corner over
// the view's background; a frame size of 0 takes the view's client size.
struct TRDTransitionStart {
    int Effect = 1; // 1..164
    uint32_t Duration = 1000;
    uint8_t Timing = RDTimingLinear;
    bool UpdateOnStop = true;
    TGraphic* FromImage = nullptr; // not owned; copied
    TGraphic* ToImage = nullptr;   // not owned; copied
    int Width = 0, Height = 0;
    TRDBitmap* SourceImage = nullptr; // effect 164 only; not owned, must outlive the transition
    TRect PanZoomStart{}, PanZoomEnd{};
};

class TRDTransitionEffects : public TObject {
public:
    explicit TRDTransitionEffects(TRododUzView* AView);
    ~TRDTransitionEffects() override;
    TRDTransitionEffects(const TRDTransitionEffects&) = delete;
    TRDTransitionEffects& operator=(const TRDTransitionEffects&) = delete;

    // Sizes and fills the bitmaps, takes one level of the view's paint lock and
    // starts the timer; a running transition is stopped first.
    bool Start(const TRDTransitionStart& S);
    // Ends a running transition; does nothing when idle or without an effect.
    void Stop();
    // One animation step: the timer's handler.
    void TimerStep(TObject* Sender);
    // Paints the frame for Progress without copying it to the view.
    void PaintFrame();

    std::unique_ptr<TBitmap> FromBitmap, ToBitmap, FrameBitmap;
    TRDBitmap* SourceImage = nullptr; // not owned
    // Row y (0 = top) of each bitmap; rebuilt by every start, emptied by a stop.
    std::vector<uint8_t*> FromRows, ToRows, FrameRows;
    int FrameWidth = 0, FrameHeight = 0;
    bool Running = false;
    TRododUzView* View; // not owned: the view owns the engine
    std::unique_ptr<TTimer> Timer;
    int Progress = 0;
    int RevealedCount = 0;
    uint8_t Effect = 0;
    uint32_t Duration = 1000;
    uint32_t StartTick = 0;
    bool UpdateOnStop = false;
    TRect PanZoomStart{}, PanZoomEnd{};
    TNotifyEvent OnTransitionStop;
    TRDTransitionStepEvent OnTransitionStep;
    uint8_t Timing = RDTimingLinear;
    int FrameCount = 0;
    std::string LastError; // why the last Start refused

private:
    void PaintTableEffect();
    void PaintPanZoom(int P);
    void CopyToView(TBitmap* Bitmap);
    void FreeFrames();
};

// Composes FrameBitmap for built-in effect N (1..30) at progress P.
void RDPaintBuiltinEffect(TRDTransitionEffects& E, int N, int P);

} // namespace tess
