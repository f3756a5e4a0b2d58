#pragma once
// Pictures for the caption renderer's image tags and body backgrounds: a
// picture that keeps its encoded bytes and decodes them through the system
// picture loader (choosing a frame of an animated GIF), the per-control cache
// of pictures loaded from "RES://" and "FILE://" sources, and the container of
// named pictures. A web address is remembered but never fetched.
//
// Ownership: the cache owns its pictures, an item owns its picture, the
// container owns its items. Failures: file loads and source loads never raise
// (a bad file or resource leaves the picture empty); a stream load raises the
// decode errors below. Every read of the GIF bytes is bounds-checked.
//
// The names of this unit (`TPictureItem`, `TPictureCollection`, ...) are also
// those of the GDI+ picture container, so they live in `tess::html`.

#include "platform/classlib/component.h"
#include "platform/classlib/graphics.h"
#include "platform/sys/collection.h"
#include "platform/sys/stream.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace tess {

class IPicture;

namespace html {

class THTMLPictureCache;

class THTMLPicture : public TGraphic {
public:
    THTMLPicture();
    ~THTMLPicture() override;
    void Assign(TPersistent* Source) override;
    std::unique_ptr<TGraphic> NewSameClass() const override { return std::make_unique<THTMLPicture>(); }

    void Draw(TCanvas* ACanvas, const TRect& Rect) override;
    bool GetEmpty() const override { return FEmpty; }
    // In pixels at 96 per inch; 0 without a decoded picture.
    int GetWidth() const override;
    int GetHeight() const override;
    void SetWidth(int) override {}
    void SetHeight(int) override {}
    // Raises the decode errors; no stream does nothing.
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) override;
    void ReadData(TStream* Stream);
    void WriteData(TStream* Stream) { SaveToStream(Stream); }
    // Never raises: a missing or unreadable file leaves the picture empty.
    void LoadFromFile(const std::string& FileName);

    // Decodes the stored bytes. Raises "Could not load image. Invalid format"
    // for bytes no decoder reads and "Could not load image" when there is no picture.
    void DecodeBytes();
    // "RES://name", "FILE://path" (prefixes in any case) or a remembered address.
    void LoadFromSource(const std::string& Source);
    void LoadRCDataResource(HINSTANCE Instance, const std::string& Name);
    // GIF frames (a graphic control extension followed by an image
    // descriptor), counted once; -1 when the bytes are not a GIF.
    int CountFrames();
    bool HasGIFSignature() const;
    int AnimationWidth() const;
    int AnimationHeight() const;

    int GetFrame() const { return FFrame; }
    // Clamped to the frames that exist (1 when none); decodes again when bytes are held.
    void SetFrame(int Value);
    bool GetStretch() const { return FStretch; }
    void SetStretch(bool Value) { FStretch = Value; }
    const std::string& GetSource() const { return FSource; }
    bool Asynchronous = true;
    bool GetDownloadBusy() const { return FDownloadBusy; }

    int FrameLeft() const { return FFrameLeft; }
    int FrameTop() const { return FFrameTop; }
    int FrameWidth() const { return FFrameWidth; }
    int FrameHeight() const { return FFrameHeight; }
    int PixelsPerInchX = 96, PixelsPerInchY = 96;

    TNotifyEvent OnFrameChange;
    std::function<void(TObject* Sender, uint32_t Size, uint32_t TotalSize)> OnDownLoadProgress;
    std::function<void(TObject* Sender, bool& Cancel)> OnDownLoadCancel;
    TNotifyEvent OnDownLoadComplete;
    std::function<void(TObject* Sender, const std::string& Err)> OnDownLoadError;

private:
    friend class THTMLPictureCache;
    // Tells the owning cache, which finds its pictures by source.
    void SetSource(const std::string& Source);
    // Loads the stream's bytes and decodes; Raise false swallows a failure (empty picture).
    bool LoadBytes(TStream* Stream, bool Raise, bool Notify);
    std::vector<uint8_t> FrameBytes();
    void Forget();

    std::unique_ptr<TMemoryStream> FData;
    bool FEmpty = true;
    bool FStretch = false;
    std::unique_ptr<IPicture> FPicture;
    std::string FSource;
    THTMLPictureCache* FCache = nullptr; // the cache that owns this picture, if any
    size_t FCacheIndex = 0;
    bool FDownloadBusy = false;
    int FFrame = 1;
    int FFrameCount = -1;
    uint16_t FFrameLeft = 0, FFrameTop = 0, FFrameWidth = 0, FFrameHeight = 0;
    uint16_t FAnimWidth = 0, FAnimHeight = 0;
};

// The per-control pictures created for "://" sources; owns them.
class THTMLPictureCache {
public:
    THTMLPictureCache() = default;
    ~THTMLPictureCache() { FreeAllPictures(); }
    THTMLPictureCache(const THTMLPictureCache&) = delete;
    THTMLPictureCache& operator=(const THTMLPictureCache&) = delete;

    THTMLPicture* CreatePicture();
    // The first picture whose source equals Source exactly (case included).
    THTMLPicture* PictureBySource(const std::string& Source) const;
    THTMLPicture* PictureAt(int Index) const { return FItems.at(size_t(Index)).get(); }
    int GetCount() const { return int(FItems.size()); }
    void FreeAllPictures();

private:
    friend class THTMLPicture;
    void SourceChanged(size_t Index);

    std::vector<std::unique_ptr<THTMLPicture>> FItems;
    // The first picture of each source among the first FIndexed items, so that
    // a caption's many sources are each found at once. A picture whose source
    // changes inside that range sends the index back to empty.
    mutable std::unordered_map<std::string, THTMLPicture*> FBySource;
    mutable size_t FIndexed = 0;
};

class TPictureItem : public TCollectionItem {
public:
    explicit TPictureItem(TCollection* Collection);
    ~TPictureItem() override;
    void Assign(TPersistent* Source) override;
    THTMLPicture* GetPicture() const { return FPicture.get(); }
    void SetPicture(THTMLPicture* Value) { FPicture->Assign(Value); }
    std::string Name;
    int Tag = 0;

private:
    std::unique_ptr<THTMLPicture> FPicture;
};

class TPictureCollection : public TOwnedCollection {
public:
    explicit TPictureCollection(TPersistent* AOwner);
    TPictureItem* Add() { return static_cast<TPictureItem*>(TCollection::Add()); }
    TPictureItem* GetItem(int Index) const { return static_cast<TPictureItem*>(TCollection::GetItem(Index)); }
};

class TPictureContainer : public TComponent {
public:
    explicit TPictureContainer(TComponent* AOwner);
    ~TPictureContainer() override;
    // The picture of the first item whose name equals Name without regard to case.
    virtual THTMLPicture* PictureByName(const std::string& Name) const;
    TPictureCollection* GetItems() const { return FItems.get(); }
    uint32_t GetVersionNumber() const { return 0x01000000; }
    std::string GetVersion() const { return "1.0.0.0"; }
    void SetVersion(const std::string&) {}

private:
    std::unique_ptr<TPictureCollection> FItems;
};

} // namespace html
} // namespace tess
