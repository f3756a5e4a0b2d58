#pragma once
// Image lists: equally sized images kept with their transparency, drawn
// normally or greyed.

#include "platform/classlib/component.h"
#include "platform/classlib/graphics.h"

#include <vector>

namespace tess {

class TCustomImageList;

// Tells its owner when the image list it is registered with changes.
class TChangeLink : public TObject {
public:
    ~TChangeLink() override;
    TCustomImageList* Sender = nullptr;
    TNotifyEvent OnChange;
    void Change();
};

enum class TDrawingStyle { dsFocus, dsSelected, dsNormal, dsTransparent };
enum class TImageType { itImage, itMask };

class TCustomImageList : public TComponent {
public:
    explicit TCustomImageList(TComponent* AOwner);
    TCustomImageList(int AWidth, int AHeight);
    ~TCustomImageList() override;
    void Assign(TPersistent* Source) override;

    int GetWidth() const { return FWidth; }
    int GetHeight() const { return FHeight; }
    // Changing the size removes every image.
    void SetWidth(int Value);
    void SetHeight(int Value);
    int GetCount() const { return int(FImages.size()); }

    // Adds one image per Width-wide cell of Image; white mask pixels are
    // transparent. Returns the first new index, or -1.
    int Add(TBitmap* Image, TBitmap* Mask);
    // As Add, with the pixels of MaskColor transparent (clDefault = the
    // bottom-left pixel).
    int AddMasked(TBitmap* Image, TColor MaskColor);
    int AddIcon(TIcon* Icon);
    void Replace(int Index, TBitmap* Image, TBitmap* Mask);
    void Delete(int Index);
    void Clear();

    // Enabled false draws the image greyed, in the 3-D shadow and highlight colours.
    void Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled = true);
    // The image on BkColor (white when none) in a 24-bit bitmap.
    void GetBitmap(int Index, TBitmap* Image);
    void GetIcon(int Index, TIcon* Image);

    void RegisterChanges(TChangeLink* Value);
    void UnRegisterChanges(TChangeLink* Value);

    TColor BkColor = clNone;
    TColor BlendColor = clNone;
    TDrawingStyle DrawingStyle = TDrawingStyle::dsNormal;
    TImageType ImageType = TImageType::itImage;
    bool Masked = true;
    bool ShareImages = false;
    TNotifyEvent OnChange;

protected:
    virtual void Change();

private:
    // Straight (not premultiplied) ARGB, top-down.
    using Image = std::vector<uint32_t>;
    Image Cut(TBitmap* Image, TBitmap* Mask, int Cell, bool ByColor, uint32_t Key) const;
    void DrawImage(HDC dc, int X, int Y, const Image& Img, bool Enabled) const;

    int FWidth = 16, FHeight = 16;
    std::vector<Image> FImages;
    std::vector<TChangeLink*> FLinks;
};

class TImageList : public TCustomImageList {
public:
    using TCustomImageList::TCustomImageList;
};

} // namespace tess
