#pragma once
// A control drawing the level histogram of the image of an attached
// processing component into a 24-bit buffer of its own size, copied to the
// screen when it paints. It follows the image only when Update runs, and
// takes the counts from the component's GetHistogram. The component is
// borrowed and forgotten when it goes (free notification). Nothing is
// reported: without a component or image the box shows its background.

#include "imaging/proc/histogram.h"
#include "platform/classlib/controls.h"

#include <cstdint>
#include <memory>

namespace tess {

class TBitmap;
class TRododUzProc;

enum THistogramKindFlag : uint8_t { hkRed = 1, hkGreen = 2, hkBlue = 4, hkGray = 8 };
using THistogramKind = uint8_t;
enum THistogramLabelFlag : uint8_t { hlVertical = 1, hlHorizontal = 2 };
using THistogramLabels = uint8_t;
enum THistogramStyle : uint8_t { hsBars, hsLines };

class THistogramBox : public TCustomControl {
public:
    explicit THistogramBox(TComponent* AOwner);
    ~THistogramBox() override;

    TRododUzProc* GetAttachedRododUzProc() const { return FProc; }
    // Stores only: the host calls Update afterwards.
    void SetAttachedRododUzProc(TRododUzProc* Value);
    TColor GetBackground() const { return FBackground; }
    void SetBackground(TColor Value);
    THistogramKind GetHistogramKind() const { return FKind; }
    void SetHistogramKind(THistogramKind Value);
    THistogramLabels GetLabels() const { return FLabels; }
    void SetLabels(THistogramLabels Value);
    bool GetCompBar() const { return FCompBar; }
    void SetCompBar(bool Value);
    THistogramStyle GetHistogramStyle() const { return FStyle; }
    void SetHistogramStyle(THistogramStyle Value);
    TColor GrayColor = 0;

    void Update() override;
    TBitmap* GetBuffer() { return FBuffer.get(); }

protected:
    void Paint() override;
    void WndProc(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void Draw(const TRDHistogram& H, uint32_t Max, int ImageW, int ImageH);
    std::unique_ptr<TBitmap> FBuffer;
    TRododUzProc* FProc = nullptr; // borrowed
    TColor FBackground = 0xFFFFFF;
    THistogramKind FKind = hkGray;
    THistogramLabels FLabels = hlVertical | hlHorizontal;
    bool FCompBar = true;
    THistogramStyle FStyle = hsBars;
};

} // namespace tess
