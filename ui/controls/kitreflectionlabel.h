#pragma once
// An HTML label that draws, below its text, a mirror image of the drawn text
// fading out from top to bottom. The mirror is captured from the label's own
// canvas after a drawing pass and kept until the text, font, size, image list
// or the reflection settings change. A label that is not transparent fills
// its colour first, so the mirror shows over it. A label named while its text
// is empty shows its name. Painting never raises.

#include "ui/controls/gdipwrappers.h"
#include "ui/controls/htmllabel.h"

#include <memory>
#include <vector>

namespace tess::kitreflection {

// The opacity of reflection row Y: from Start at row 0 straight toward End at
// row Size, 0 from row Size on; rounded (halves to even) and kept in 0..255.
int ReflectionRowOpacity(int Y, int Size, int Start, int End);

// The faded mirror of a W x H block of opaque RGB pixels (top row first):
// flipped vertically, each row's alpha from ReflectionRowOpacity. Returns W*H
// ARGB values; an empty block gives none.
std::vector<ARGB> BuildReflection(const std::vector<TColor>& Pixels, int W, int H, int Size, int Start, int End);

class TKitReflectionLabel : public htmllabel::THTMLTextLabel {
public:
    explicit TKitReflectionLabel(TComponent* AOwner);
    ~TKitReflectionLabel() override;
    void WndProc(TMessage& Message) override;
    // A text that still equals the old name takes the new one.
    void SetName(const std::string& NewName) override;
    // Also rebuilds when the list's images change.
    void SetImages(TCustomImageList* Value) override;

    int GetReflectionSize() const { return FReflectionSize; }
    void SetReflectionSize(int Value);
    int GetReflectionAxis() const { return FReflectionAxis; }
    void SetReflectionAxis(int Value);
    int GetReflectionOpacityStart() const { return FReflectionOpacityStart; }
    void SetReflectionOpacityStart(int Value);
    int GetReflectionOpacityEnd() const { return FReflectionOpacityEnd; }
    void SetReflectionOpacityEnd(int Value);
    std::string GetVersion() const { return "1.5.0.0"; }

    // The reflection as last built: its left edge, size and pixels.
    int GetReflectionX() const { return FReflectionX; }
    int GetTextWidth() const { return FTextWidth; }
    int GetTextHeight() const { return FTextHeight; }
    const std::vector<ARGB>& GetReflectionPixels() const { return FReflection; }
    bool RebuildPending() const { return FRebuild; }

protected:
    void Paint() override;
    void HTMLChanged() override;
    void Loaded() override;

private:
    void RequestRebuild();
    // Draws the text and records its extent in FTextWidth/FTextHeight.
    void PaintText(TCanvas* Canvas);
    // Background (when not transparent), the mirror, the text.
    void PaintPass(TCanvas* Canvas);
    void Build(TCanvas* Canvas);
    void DrawReflection(TCanvas* Canvas);

    int FReflectionAxis = -7;
    int FReflectionOpacityStart = 128;
    int FReflectionOpacityEnd = 0;
    int FTextWidth = 0, FTextHeight = 0;
    int FReflectionX = 0;
    int FReflectionW = 0, FReflectionH = 0;
    std::vector<ARGB> FReflection;
    std::unique_ptr<TChangeLink> FImageChangeLink;
    bool FRebuild = true;
    int FReflectionSize = 20;
};

} // namespace tess::kitreflection
