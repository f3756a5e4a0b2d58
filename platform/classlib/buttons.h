#pragma once
// The speed button: a graphic control with a glyph and a caption that can stay
// down, alone or as one of a group of buttons with the same GroupIndex.

#include "platform/classlib/controls.h"

#include <memory>

namespace tess {

class TBitmap;

enum class TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum class TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };

// Glyph holds NumGlyphs images side by side: up, disabled, down, stuck down.
// Its bottom-left pixel is the transparent colour. Without a disabled image a
// disabled button shows the glyph embossed in grey. A press captures the mouse;
// the release over the button clicks it. In a group (GroupIndex > 0) a click
// puts the button down and the others of the group up; a down button comes up
// again only when AllowAllUp.
class TSpeedButton : public TGraphicControl {
public:
    explicit TSpeedButton(TComponent* AOwner);
    ~TSpeedButton() override;
    TBitmap* GetGlyph() const { return FGlyph.get(); }
    void SetGlyph(TBitmap* Value);
    int GetNumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int Value);
    bool GetFlat() const { return FFlat; }
    void SetFlat(bool Value);
    int GetGroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int Value);
    bool GetDown() const { return FDown; }
    void SetDown(bool Value);
    bool GetAllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool Value);
    TButtonLayout GetLayout() const { return FLayout; }
    void SetLayout(TButtonLayout Value);
    // Distance of the glyph from the edge (-1: the glyph and caption are centred).
    int GetMargin() const { return FMargin; }
    void SetMargin(int Value);
    // Distance between glyph and caption (-1: they are spread evenly).
    int GetSpacing() const { return FSpacing; }
    void SetSpacing(int Value);
    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    // The look being shown, and whether the pointer is over the button.
    TButtonState GetState() const { return FState; }
    bool GetMouseInControl() const { return FMouseInControl; }
    void Click() override;
    void WndProc(TMessage& Message) override;

    // Where the glyph and the caption go in Client (for painting and tests).
    void CalcLayout(const TRect& Client, TPoint& GlyphPos, TRect& TextBounds);

protected:
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void Paint() override;

private:
    void GlyphChanged(TObject* Sender);
    void UpdateExclusive();
    TSize GlyphSize() const;
    void DrawGlyph(TCanvas* Canvas, const TPoint& At);
    std::unique_ptr<TBitmap> FGlyph;
    int FNumGlyphs = 1;
    bool FFlat = false;
    int FGroupIndex = 0;
    bool FDown = false;
    bool FAllowAllUp = false;
    TButtonLayout FLayout = TButtonLayout::blGlyphLeft;
    int FMargin = -1;
    int FSpacing = 4;
    bool FTransparent = true;
    TButtonState FState = TButtonState::bsUp;
    bool FDragging = false;
    bool FMouseInControl = false;
};

} // namespace tess
