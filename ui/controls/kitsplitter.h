#pragma once
// The class-library splitter drawn as a two-colour banded bar with a grip (or
// a glyph) in its middle, lit in its hot colours while the mouse is over it,
// and able to snap its neighbour to DefaultSize on a double click (an
// alBottom or alRight splitter keeps the neighbour's far edge in place). The
// splitter owns its appearance and glyph. The unit's enumerations share
// names with other units', so they live in `tess::kitsplitter`.

#include "platform/classlib/extctrls.h"
#include "platform/classlib/graphics.h"
#include "ui/controls/packstyle.h"

#include <memory>
#include <string>

namespace tess {

namespace kitsplitter {
enum class TGradientDirection { gdHorizontal, gdVertical };
enum class TDirectionType { dtFixed, dtAuto, dtAutoInvers };
enum class TSplitterGripStyle { sgDots, sgSingleLine, sgDoubleLine, sgFlatDots, sgNone };

// Bands from FromColor to ToColor, left to right when Horizontal; the far
// edge moves in by 1 and bands are not cut at it.
void FillSplitterGradient(TCanvas* Canvas, TColor FromColor, TColor ToColor, int Steps, const TRect& Rect,
                          bool Horizontal);
// A two-tone groove from P1 to P2.
void DrawGripLine(TCanvas* Canvas, TPoint P1, TPoint P2, bool Raised, bool Vertical);
} // namespace kitsplitter

class TSplitterAppearance : public TPersistent {
public:
    // Copies colours, direction and band count, without OnChange.
    void Assign(TPersistent* Source) override;
    TColor GetColor() const { return FColor; }
    void SetColor(TColor Value) { Store(FColor, Value); }
    TColor GetColorTo() const { return FColorTo; }
    void SetColorTo(TColor Value) { Store(FColorTo, Value); }
    TColor GetColorHot() const { return FColorHot; }
    void SetColorHot(TColor Value) { Store(FColorHot, Value); }
    TColor GetColorHotTo() const { return FColorHotTo; }
    void SetColorHotTo(TColor Value) { Store(FColorHotTo, Value); }
    TColor GetBorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor Value) { Store(FBorderColor, Value); }
    TColor GetBorderColorHot() const { return FBorderColorHot; }
    void SetBorderColorHot(TColor Value) { Store(FBorderColorHot, Value); }
    kitsplitter::TGradientDirection GetDirection() const { return FDirection; }
    void SetDirection(kitsplitter::TGradientDirection Value) { Store(FDirection, Value); }
    // Only stores: a change shows at the next paint.
    kitsplitter::TDirectionType DirectionType = kitsplitter::TDirectionType::dtAuto;
    int Steps = 64;
    TNotifyEvent OnChange;

private:
    template <class T>
    void Store(T& Field, T Value) {
        if (Field == Value) return;
        Field = Value;
        if (TNotifyEvent h = OnChange) h(this);
    }
    TColor FColor = clWhite, FColorTo = clSilver, FColorHot = clWhite, FColorHotTo = clGray;
    TColor FBorderColor = clNone, FBorderColorHot = clNone;
    kitsplitter::TGradientDirection FDirection = kitsplitter::TGradientDirection::gdHorizontal;
};

class TKitCustomSplitter : public TSplitter, public IPackStyle {
public:
    explicit TKitCustomSplitter(TComponent* AOwner);
    ~TKitCustomSplitter() override;
    void WndProc(TMessage& Message) override;
    void DblClick() override;

    TSplitterAppearance* GetAppearance() const { return FAppearance.get(); }
    void SetAppearance(TSplitterAppearance* Value) { FAppearance->Assign(Value); }
    TBitmap* GetGlyph() const { return FGlyph.get(); }
    void SetGlyph(TBitmap* Value) { FGlyph->Assign(Value); }
    kitsplitter::TSplitterGripStyle GetGripStyle() const { return FGripStyle; }
    void SetGripStyle(kitsplitter::TSplitterGripStyle Value);
    int DefaultSize = 0;
    bool GetHot() const { return FHot; }
    std::string GetVersion() const { return "1.1.2.1"; }
    // The pack's style presets 0..9 (8 and others change nothing).
    void ApplyStyle(int N) override;
    // The neighbour a double click resizes, or null.
    TControl* FindSizedControl();

protected:
    void Paint() override;

private:
    bool BandsLeftToRight() const;
    void PaintGrip(TCanvas* C, const TRect& R);
    std::unique_ptr<TSplitterAppearance> FAppearance;
    std::unique_ptr<TBitmap> FGlyph;
    kitsplitter::TSplitterGripStyle FGripStyle = kitsplitter::TSplitterGripStyle::sgDots;
    bool FHot = false;
};

class TKitSplitter : public TKitCustomSplitter {
public:
    using TKitCustomSplitter::TKitCustomSplitter;
};

} // namespace tess
