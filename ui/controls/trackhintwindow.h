#pragma once
// The value hint the track bar shows beside the pointer while its thumb is
// dragged: sized to its text (16 pixels wider, 4 taller), kept inside the
// monitor (2 pixels from its right and bottom edges), shown topmost without
// taking the focus, filled with its colour and framed like a raised panel.

#include "platform/classlib/forms.h"

#include <string>

namespace tess::kittrackbar {

// Where a hint of the text's size at Rect's top-left goes on a monitor.
TRect PlaceTrackHint(TRect Rect, TSize Text, const TRect& Monitor);

class TTrackHintWindow : public THintWindow {
public:
    explicit TTrackHintWindow(TComponent* AOwner);
    TRect CalcHintRect(int MaxWidth, const std::string& AHint, void* AData) override;
    void ActivateHint(TRect Rect, const std::string& AHint) override;
    // A new caption repaints the hint where it stands.
    void WndProc(TMessage& Message) override;

protected:
    void Paint() override;
    // A plain popup: the hint draws its own face and needs no window border.
    void CreateParams(TCreateParams& Params) override;

private:
    TSize Measure(const std::string& Text);
};

} // namespace tess::kittrackbar
