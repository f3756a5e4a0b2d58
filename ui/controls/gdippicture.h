#pragma once
// Pictures that keep the encoded bytes of any image GDI+ decodes and draw them
// through GDI+, and the container of named pictures.

#include "platform/classlib/component.h"
#include "platform/classlib/graphics.h"
#include "platform/sys/collection.h"
#include "platform/sys/stream.h"
#include "ui/controls/gdipwrappers.h"

#include <memory>
#include <string>

namespace tess {

// What both picture classes share: the stored bytes and the last size read.
class TGDIPPictureData : public TGraphic {
public:
    TGDIPPictureData();
    ~TGDIPPictureData() override;

    bool GetEmpty() const override { return FEmpty; }
    int GetWidth() const override { return Width; }
    int GetHeight() const override { return Height; }
    void SetWidth(int) override {}
    void SetHeight(int) override {}
    void SaveToStream(TStream* Stream) override;
    void WriteData(TStream* Stream) { SaveToStream(Stream); }
    void LoadFromClipboardFormat() {}
    void SaveToClipboardFormat() {}
    void Draw(TCanvas* ACanvas, const TRect& Rect) override;
    // Decodes the bytes and takes the size from the image; false when empty.
    bool ReadImageSize();
    TMemoryStream* GetDataStream() { return FData.get(); }

    int Width = 0;
    int Height = 0;
    TNotifyEvent OnClear;

protected:
    // A decoded image of the stored bytes (raises "Could not allocate memory
    // for image" when the copy cannot be made).
    std::unique_ptr<TGPImage> Decode();
    std::unique_ptr<TGPBitmap> DecodeBitmap();
    bool HasBytes() const { return !FEmpty && FData->GetSize() > 0; }
    void CopyFrom(TStream* Stream);
    void FireClear() {
        if (OnClear) OnClear(this);
    }
    // Assign's steps common to both classes; Kit: only a copy that moved bytes counts.
    void AssignFrom(TPersistent* Source, bool Kit);
    std::unique_ptr<TMemoryStream> FData;
    bool FEmpty = true;
};

class TGDIPPicture : public TGDIPPictureData {
public:
    void Assign(TPersistent* Source) override { AssignFrom(Source, false); }
    void LoadFromStream(TStream* Stream) override;
    void ReadData(TStream* Stream);
    // Never raises: an unreadable file leaves the picture empty.
    void LoadFromFile(const std::string& FileName);
    std::unique_ptr<TGraphic> NewSameClass() const override { return std::make_unique<TGDIPPicture>(); }
};

class TKitGDIPPicture : public TGDIPPictureData {
public:
    TKitGDIPPicture();
    void Assign(TPersistent* Source) override { AssignFrom(Source, true); }
    void LoadFromStream(TStream* Stream) override;
    void ReadData(TStream* Stream);
    // Never raises; the size comes from the file's header, by its extension.
    void LoadFromFile(const std::string& FileName);
    std::unique_ptr<TGraphic> NewSameClass() const override { return std::make_unique<TKitGDIPPicture>(); }

    void GDIPDraw(TGPGraphics* Graphics, const TRect& Rect);
    void GDIPFillPath(TGPGraphics* Graphics, TGPGraphicsPath* Path);
    void GDIPFillRect(TGPGraphics* Graphics, const TGPRectF& Rect);

    uint8_t TransparentMode = 0; // 0: key is the bottom-left pixel; else TransparentColor
    TColor TransparentColor = clWhite;
    int PixelDepth = 0;
    bool HasAlpha = false;
    bool HasPalette = false;
    int PixelFormat = 0;
};

// The size in a file's header, chosen by the extension (".JPG", ".JPEG",
// ".PNG", ".BMP", ".TIFF", ".GIF"); 0 x 0 when not found or not one of them.
void GetImageSizeFromFile(const std::string& FileName, int& Width, int& Height);

class TGDIPPictureContainer;

class TPictureItem : public TCollectionItem {
public:
    explicit TPictureItem(TCollection* Collection);
    ~TPictureItem() override;
    // Only from another item (else EInvalidCast): name, tag and picture.
    void Assign(TPersistent* Source) override;
    TKitGDIPPicture* GetPicture() const { return FPicture.get(); }
    void SetPicture(TKitGDIPPicture* Value) { FPicture->Assign(Value); }

    int Tag = 0;
    std::string Name;

private:
    std::unique_ptr<TKitGDIPPicture> FPicture;
};

class TPictureCollection : public TCollection {
public:
    explicit TPictureCollection(TGDIPPictureContainer* Owner);
    TPersistent* GetOwner() const override;
    TPictureItem* GetItem(int Index) const { return static_cast<TPictureItem*>(TCollection::GetItem(Index)); }
    TPictureItem* Add() { return static_cast<TPictureItem*>(TCollection::Add()); }

private:
    TGDIPPictureContainer* FOwner;
};

class TGDIPPictureContainer : public TComponent {
public:
    explicit TGDIPPictureContainer(TComponent* AOwner);
    ~TGDIPPictureContainer() override;
    TPictureCollection* GetItems() const { return FItems.get(); }
    void SetItems(TPictureCollection* Value) { FItems->Assign(Value); }
    // The first item's picture whose name matches, ignoring case; null when none.
    virtual TKitGDIPPicture* PictureByName(const std::string& Name);
    std::string GetVersion() const;
    void SetVersion(const std::string&) {}

private:
    std::unique_ptr<TPictureCollection> FItems;
};

} // namespace tess
