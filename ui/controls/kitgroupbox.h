#pragma once
// A group box that can show its parent through itself (Transparent), puts its
// caption (with an optional image-list image) at one of six places on the
// top or bottom border, and draws a single, double or etched border, square
// or with rounded corners. The border is interrupted behind the caption.
// AdjustClientRect gives the area children (and the radio group's buttons)
// are aligned in. Images is borrowed and forgotten when freed. Writers store
// and repaint only on a change. The unit's enumerations share names with
// other units', so they live in `tess::kitgroupbox`.

#include "platform/classlib/imglist.h"
#include "platform/classlib/stdctrls.h"

#include <optional>
#include <string>

namespace tess {

namespace kitgroupbox {
enum class TBorderStyle { bsNone, bsSingle, bsDouble };
enum class TCaptionPosition { cpTopLeft, cpTopRight, cpTopCenter, cpBottomLeft, cpBottomRight, cpBottomCenter };
} // namespace kitgroupbox

class TKitCustomGroupBox : public TCustomGroupBox {
public:
    explicit TKitCustomGroupBox(TComponent* AOwner);
    ~TKitCustomGroupBox() override;

    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    TColor GetBorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor Value);
    kitgroupbox::TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(kitgroupbox::TBorderStyle Value);
    kitgroupbox::TCaptionPosition GetCaptionPosition() const { return FCaptionPosition; }
    void SetCaptionPosition(kitgroupbox::TCaptionPosition Value);
    bool GetRoundEdges() const { return FRoundEdges; }
    void SetRoundEdges(bool Value);
    TCustomImageList* GetImages() const { return FImages; }
    // Null also sets ImageIndex to -1.
    void SetImages(TCustomImageList* Value);
    int GetImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    std::string GetVersion() const { return "1.0.0.2"; }

    // The caption's rectangle (text and image) on the border.
    TRect GetCaptionRect();
    // The border width: 1 or 2 (single), 2 or 4 (double) by Ctl3D; 1 without a border.
    int BorderWidth();
    // The caption band's height: at least the border width.
    int CaptionBand();
    void AdjustClientRect(TRect& Rect) override;

protected:
    void Paint() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    bool TopCaption() const;
    bool HasImage() const { return FImages != nullptr && FImageIndex >= 0; }

private:
    void Changed(bool Realigns);
    // The caption text's size in the font, measured again only when either
    // changes: the client rectangle asks for it at every alignment.
    TSize CaptionTextSize();
    struct TCaptionMeasure {
        std::string Caption, FontName;
        int Height = 0, Orientation = 0;
        TFontStyles Style = 0;
        TFontCharset Charset = 0;
        TFontPitch Pitch = TFontPitch::fpDefault;
        TSize Size{};
        bool operator==(const TCaptionMeasure& O) const {
            return Caption == O.Caption && FontName == O.FontName && Height == O.Height &&
                   Orientation == O.Orientation && Style == O.Style && Charset == O.Charset && Pitch == O.Pitch;
        }
    };
    std::optional<TCaptionMeasure> FCaptionMeasure;
    bool FTransparent = true;
    TColor FBorderColor = clSilver;
    kitgroupbox::TBorderStyle FBorderStyle = kitgroupbox::TBorderStyle::bsSingle;
    kitgroupbox::TCaptionPosition FCaptionPosition = kitgroupbox::TCaptionPosition::cpTopLeft;
    bool FRoundEdges = false;
    TCustomImageList* FImages = nullptr; // borrowed
    int FImageIndex = -1;
};

class TKitGroupBox : public TKitCustomGroupBox {
public:
    using TKitCustomGroupBox::TKitCustomGroupBox;
};

} // namespace tess
