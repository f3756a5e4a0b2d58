// The renderer's pictures, picture cache and picture container.

#include "ui/html/htmlpicture.h"

#include "platform/classlib/dataresources.h"
#include "platform/classlib/olepicture.h"
#include "platform/sys/byteorder.h"
#include "platform/sys/exception.h"
#include "platform/sys/sysutils.h"

#include <algorithm>

namespace tess::html {
namespace {

constexpr size_t kGifScreenWidthAt = 6, kGifScreenHeightAt = 8;
// A frame: graphic control extension (0x21 0xF9, block size 4) whose image
// descriptor (0x2C) follows at +8, with left, top, width and height at +9..+16.
constexpr size_t kDescriptorAt = 8, kDescriptorEnd = 17;

bool IsFrameStart(const std::vector<uint8_t>& B, size_t I) {
    return I + kDescriptorAt < B.size() && B[I] == 0x21 && B[I + 1] == 0xF9 && B[I + 2] == 4 &&
           B[I + kDescriptorAt] == 0x2C;
}

std::vector<uint8_t> StreamBytes(TMemoryStream* S) {
    auto* p = static_cast<const uint8_t*>(S->GetMemory());
    return std::vector<uint8_t>(p, p + S->GetSize());
}

} // namespace

THTMLPicture::THTMLPicture() : FData(std::make_unique<TMemoryStream>()) {}
THTMLPicture::~THTMLPicture() = default;

int THTMLPicture::GetWidth() const {
    if (!FPicture) return 0;
    LONG w = 0;
    FPicture->get_Width(&w);
    return MulDiv(w, 96, kHimetricPerInch);
}

int THTMLPicture::GetHeight() const {
    if (!FPicture) return 0;
    LONG h = 0;
    FPicture->get_Height(&h);
    return MulDiv(h, 96, kHimetricPerInch);
}

bool THTMLPicture::HasGIFSignature() const {
    if (FData->GetSize() < 5) return false;
    auto* p = static_cast<const uint8_t*>(FData->GetMemory());
    return p[0] == 'G' && p[1] == 'I' && p[2] == 'F' && p[3] == '8';
}

int THTMLPicture::CountFrames() {
    if (FFrameCount != -1) return FFrameCount;
    if (!HasGIFSignature()) return -1;
    std::vector<uint8_t> b = StreamBytes(FData.get());
    int n = 0;
    for (size_t i = 0; i < b.size(); ++i)
        if (IsFrameStart(b, i)) ++n;
    FFrameCount = n;
    return n;
}

int THTMLPicture::AnimationWidth() const {
    if (!FPicture) return 0;
    return FAnimWidth ? FAnimWidth : GetWidth();
}

int THTMLPicture::AnimationHeight() const {
    if (!FPicture) return 0;
    return FAnimHeight ? FAnimHeight : GetHeight();
}

// The stored bytes, leaving out a GIF's frames before the chosen one.
std::vector<uint8_t> THTMLPicture::FrameBytes() {
    std::vector<uint8_t> b = StreamBytes(FData.get());
    if (!HasGIFSignature() || CountFrames() <= 0 || b.size() < kGifScreenHeightAt + 2) return b;
    FAnimWidth = LoadLE16(&b[kGifScreenWidthAt]);
    FAnimHeight = LoadLE16(&b[kGifScreenHeightAt]);
    std::vector<uint8_t> out;
    out.reserve(b.size());
    int frame = 0;
    bool skipping = false;
    for (size_t i = 0; i < b.size(); ++i) {
        if (IsFrameStart(b, i)) {
            ++frame;
            if (frame == 1) skipping = true;
            if (frame == FFrame) {
                skipping = false;
                // A truncated descriptor gives no frame position.
                if (i + kDescriptorEnd <= b.size()) {
                    const uint8_t* d = &b[i + kDescriptorAt + 1];
                    FFrameLeft = LoadLE16(d), FFrameTop = LoadLE16(d + 2);
                    FFrameWidth = LoadLE16(d + 4), FFrameHeight = LoadLE16(d + 6);
                }
            }
        }
        if (!skipping) out.push_back(b[i]);
    }
    return out;
}

void THTMLPicture::DecodeBytes() {
    FFrameLeft = FFrameTop = FFrameWidth = FFrameHeight = 0;
    FAnimWidth = FAnimHeight = 0;
    std::vector<uint8_t> bytes = FrameBytes();
    TMemoryStream s;
    if (!bytes.empty()) s.Write(bytes.data(), int64_t(bytes.size()));
    s.SetPosition(0);
    FPicture.reset();
    HRESULT r = OleLoadPicture(&s, LONG(bytes.size()), false, FPicture);
    if (FAILED(r)) throw Exception("Could not load image. Invalid format");
    if (!FPicture) throw Exception("Could not load image");
}

void THTMLPicture::Draw(TCanvas* ACanvas, const TRect& Rect) {
    if (FEmpty || !FPicture || !ACanvas) return;
    LONG hw = 0, hh = 0;
    FPicture->get_Width(&hw);
    FPicture->get_Height(&hh);
    HDC dc = ACanvas->GetHandle();
    if (FStretch) {
        FPicture->Render(dc, Rect.left, Rect.bottom, Rect.right - Rect.left, -(Rect.bottom - Rect.top), 0, 0, hw, hh,
                         &Rect);
    } else {
        int w = MulDiv(hw, GetDeviceCaps(dc, LOGPIXELSX), kHimetricPerInch);
        int h = MulDiv(hh, GetDeviceCaps(dc, LOGPIXELSY), kHimetricPerInch);
        FPicture->Render(dc, Rect.left, Rect.top, w, h, 0, hh, hw, -hh, &Rect);
    }
}

bool THTMLPicture::LoadBytes(TStream* Stream, bool Raise, bool Notify) {
    FData->Clear();
    FData->LoadFromStream(Stream);
    FEmpty = false;
    FFrameCount = -1;
    try {
        DecodeBytes();
    } catch (const Exception&) {
        FEmpty = true; // bytes that do not decode are no picture
        FPicture.reset();
        if (Raise) throw;
        return false;
    }
    if (Notify) Changed();
    return true;
}

void THTMLPicture::LoadFromStream(TStream* Stream) {
    if (Stream) LoadBytes(Stream, true, true);
}

void THTMLPicture::ReadData(TStream* Stream) {
    if (Stream) LoadBytes(Stream, true, false);
}

void THTMLPicture::SaveToStream(TStream* Stream) {
    if (Stream && FData->GetSize() > 0) Stream->Write(FData->GetMemory(), FData->GetSize());
}

void THTMLPicture::LoadFromFile(const std::string& FileName) {
    try {
        TMemoryStream s;
        s.LoadFromFile(FileName);
        s.SetPosition(0);
        LoadBytes(&s, false, true);
    } catch (const std::exception&) {
        Forget();
    }
}

void THTMLPicture::LoadRCDataResource(HINSTANCE Instance, const std::string& Name) {
    TMemoryStream s;
    if (!LoadDataResource(Instance, Name, &s)) return;
    s.SetPosition(0);
    // Like a file: a bad resource leaves the picture empty rather than raising out of a paint.
    LoadBytes(&s, false, true);
}

void THTMLPicture::LoadFromSource(const std::string& Source) {
    std::string up = UpperCase(Source);
    if (up.rfind("RES://", 0) == 0) {
        SetSource(Source);
        if (Source.size() > 6) LoadRCDataResource(nullptr, Source.substr(6));
    } else if (up.rfind("FILE://", 0) == 0) {
        SetSource(Source);
        if (Source.size() > 7) LoadFromFile(Source.substr(7));
    } else if (!Asynchronous) {
        SetSource(Source); // remembered, never fetched
    } else if (!FDownloadBusy) {
        // A download would start here; none is made, so the picture stays empty.
        FDownloadBusy = true;
    }
}

void THTMLPicture::SetSource(const std::string& Source) {
    FSource = Source;
    if (FCache) FCache->SourceChanged(FCacheIndex);
}

void THTMLPicture::SetFrame(int Value) {
    int count = FData->GetSize() > 0 ? CountFrames() : -1;
    FFrame = std::clamp(Value, 1, std::max(1, count));
    if (FData->GetSize() > 0 && !FEmpty) {
        try {
            DecodeBytes();
        } catch (const Exception&) {
            FEmpty = true;
            FPicture.reset();
        }
    }
    if (OnFrameChange) OnFrameChange(this);
}

void THTMLPicture::Forget() {
    FEmpty = true;
    FPicture.reset();
    FFrameCount = -1;
}

void THTMLPicture::Assign(TPersistent* Source) {
    Forget();
    FFrame = 1;
    if (!Source) {
        FData->Clear();
        return;
    }
    auto* src = dynamic_cast<THTMLPicture*>(Source);
    if (!src) return;
    FStretch = src->FStretch;
    FFrame = src->FFrame;
    SetSource(src->FSource);
    FData->Clear();
    if (src->FData->GetSize() > 0) FData->Write(src->FData->GetMemory(), src->FData->GetSize());
    if (src->FEmpty || FData->GetSize() == 0) return;
    FEmpty = false;
    try {
        DecodeBytes();
    } catch (const Exception&) {
        Forget();
        return;
    }
    Changed();
}

// ---- Cache and container ------------------------------------------------------

THTMLPicture* THTMLPictureCache::CreatePicture() {
    FItems.push_back(std::make_unique<THTMLPicture>());
    FItems.back()->FCache = this;
    FItems.back()->FCacheIndex = FItems.size() - 1;
    return FItems.back().get();
}

void THTMLPictureCache::FreeAllPictures() {
    FItems.clear();
    FBySource.clear();
    FIndexed = 0;
}

void THTMLPictureCache::SourceChanged(size_t Index) {
    if (Index >= FIndexed) return;
    FBySource.clear();
    FIndexed = 0;
}

THTMLPicture* THTMLPictureCache::PictureBySource(const std::string& Source) const {
    for (; FIndexed < FItems.size(); ++FIndexed)
        FBySource.try_emplace(FItems[FIndexed]->GetSource(), FItems[FIndexed].get());
    const auto found = FBySource.find(Source);
    return found == FBySource.end() ? nullptr : found->second;
}

TPictureItem::TPictureItem(TCollection* Collection)
    : TCollectionItem(Collection), FPicture(std::make_unique<THTMLPicture>()) {}
TPictureItem::~TPictureItem() = default;

void TPictureItem::Assign(TPersistent* Source) {
    auto* src = dynamic_cast<TPictureItem*>(Source);
    if (!src) return TCollectionItem::Assign(Source);
    Name = src->Name;
    Tag = src->Tag;
    FPicture->Assign(src->FPicture.get());
}

TPictureCollection::TPictureCollection(TPersistent* AOwner)
    : TOwnedCollection(AOwner, TCollection::ItemClass<TPictureItem>()) {}

TPictureContainer::TPictureContainer(TComponent* AOwner)
    : TComponent(AOwner), FItems(std::make_unique<TPictureCollection>(this)) {}
TPictureContainer::~TPictureContainer() = default;

THTMLPicture* TPictureContainer::PictureByName(const std::string& Name) const {
    std::string want = UpperCase(Name);
    for (int i = 0; i < FItems->GetCount(); ++i)
        if (UpperCase(FItems->GetItem(i)->Name) == want) return FItems->GetItem(i)->GetPicture();
    return nullptr;
}

} // namespace tess::html
