#pragma once
// A container painted entirely with GDI+: a GDI+ fill over the client area
// (rounded corners and shadow over the parent's own background), a caption
// text in a brush of its own with an optional line along it, and an HTML
// caption whose anchors show the hand cursor and report a click. Every change
// of the fill or the caption repaints. Painting never raises. The picture
// container and image list are borrowed; the panel forgets them when they go.

#include "platform/classlib/controls.h"
#include "ui/controls/gdipfill.h"
#include "ui/controls/packstyle.h"
#include "ui/controls/storedproperty.h"

#include <functional>
#include <memory>
#include <string>

namespace tess {

enum class TKitSmoothPanelLocation {
    plTopLeft,
    plTopCenter,
    plTopRight,
    plCenterLeft,
    plCenterCenter,
    plCenterRight,
    plBottomLeft,
    plBottomCenter,
    plBottomRight,
    plCustom
};

// Where a TW x TH text goes in Rect for Location (plCustom: Rect's corner).
TPoint GetTextPosition(const TGPRectF& Rect, int TW, int TH, TKitSmoothPanelLocation Location);

class TKitSmoothPanelCaption : public TPersistent {
public:
    TKitSmoothPanelCaption();
    ~TKitSmoothPanelCaption() override;
    // Only from another caption; other sources are ignored. LineColor is not copied.
    void Assign(TPersistent* Source) override;
    TFont* GetFont() const { return FFont.get(); }
    TFont* GetHTMLFont() const { return FHTMLFont.get(); }
    TKitGDIPPicture* GetPicture() const { return FPicture.get(); }
    TNotifyEvent OnChange;

    TESS_STORED_PROPERTY(std::string, Text, "")
    TESS_STORED_PROPERTY(TKitSmoothPanelLocation, Location, TKitSmoothPanelLocation::plTopLeft)
    TESS_STORED_PROPERTY(int, Left, 0)
    TESS_STORED_PROPERTY(int, Top, 0)
    TESS_STORED_PROPERTY(TColor, ColorStart, clWhite)
    TESS_STORED_PROPERTY(TColor, ColorEnd, clSilver)
    TESS_STORED_PROPERTY(uint8_t, OpacityStart, 255)
    TESS_STORED_PROPERTY(uint8_t, OpacityEnd, 255)
    TESS_STORED_PROPERTY(TKitGradientType, GradientType, TKitGradientType::gtVertical)
    TESS_STORED_PROPERTY(int, HatchStyle, 0)
    TESS_STORED_PROPERTY(bool, Line, true)
    TESS_STORED_PROPERTY(TColor, LineColor, 0xB0721C)
    TESS_STORED_PROPERTY(std::string, HTMLText, "")
    TESS_STORED_PROPERTY(TKitSmoothPanelLocation, HTMLLocation, TKitSmoothPanelLocation::plCenterCenter)
    TESS_STORED_PROPERTY(int, HTMLLeft, 0)
    TESS_STORED_PROPERTY(int, HTMLTop, 0)
    TESS_STORED_PROPERTY(TColor, HTMLURLColor, clBlue)
    TESS_STORED_PROPERTY(TColor, HTMLShadowColor, clGray)
    TESS_STORED_PROPERTY(int, HTMLShadowOffset, 5)

private:
    void Changed();
    std::unique_ptr<TFont> FFont;
    std::unique_ptr<TFont> FHTMLFont;
    std::unique_ptr<TKitGDIPPicture> FPicture;
};

class TCustomImageList;
class TGDIPPictureContainer;

class TKitSmoothPanel : public TCustomControl, public IPackStyle {
public:
    explicit TKitSmoothPanel(TComponent* AOwner);
    ~TKitSmoothPanel() override;
    void WndProc(TMessage& Message) override;

    TGDIPFill* GetFill() const { return FFill.get(); }
    // Both copy the given object's content into the panel's own, then repaint.
    void SetFill(TGDIPFill* Value);
    TKitSmoothPanelCaption* GetCaptionData() const { return FCaption.get(); }
    void SetCaptionData(TKitSmoothPanelCaption* Value);
    // Only from another smooth panel (other sources are ignored): its caption and fill.
    void Assign(TPersistent* Source) override;
    // One of the ten looks (0..9); above 9 only the gradient kind changes.
    void ApplyStyle(int Style) override;
    std::string GetVersion() const { return "1.0.2.3"; }

    // The caption text's box and position in the last paint (empty when none).
    TRect GetCaptionTextRect() const { return FCaptionTextRect; }
    // Where the HTML caption was drawn last; hit tests look only here.
    TRect GetAnchorRect() const { return FAnchorRect; }
    // The target of the HTML caption's anchor under (X, Y); empty when none.
    std::string AnchorAt(int X, int Y);
    bool GetOverAnchor() const { return FOverAnchor; }

    TGDIPPictureContainer* GetPictureContainer() const { return FPictureContainer; }
    void SetPictureContainer(TGDIPPictureContainer* Value);
    TCustomImageList* GetImages() const { return FImages; }
    void SetImages(TCustomImageList* Value);

    TNotifyEvent OnMouseEnter, OnMouseLeave;
    std::function<void(TObject* Sender, const std::string& Anchor)> OnAnchorClick;
    std::function<void(TObject* Sender, TCanvas* Canvas, const TRect& Rect)> OnDraw;

    // Paints fill and caption on Graphics.
    virtual void GDIPPaint(TGPGraphics& Graphics);

protected:
    void Paint() override;
    void CreateParams(TCreateParams& Params) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void PaintHTMLCaption(TGPGraphics& G, TGPRectF Area, int CaptionHeight);
    std::string HitTest(TGPGraphics& G, int X, int Y);

    std::unique_ptr<TGDIPFill> FFill;
    std::unique_ptr<TKitSmoothPanelCaption> FCaption;
    TRect FCaptionTextRect{};
    TRect FAnchorRect{};
    bool FOverAnchor = false;
    TCursor FOwnCursor = crDefault;                     // the cursor the hand replaces
    TGDIPPictureContainer* FPictureContainer = nullptr; // not owned
    TCustomImageList* FImages = nullptr;                // not owned
};

} // namespace tess
