#include "ui/controls/kitimage.h"

#include "platform/sys/exception.h"

namespace tess {

TKitImage::TKitImage() : FData(std::make_unique<TMemoryStream>()) {}

TKitImage::~TKitImage() = default;

void TKitImage::Assign(TPersistent* Source) {
    FEmpty = true;
    FPicture.reset();
    if (Source == nullptr) {
        FData->Clear();
        Changed();
        return;
    }
    auto* other = dynamic_cast<TKitImage*>(Source);
    if (other == nullptr || other->FEmpty) return;
    FData->Clear();
    other->FData->SetPosition(0);
    FData->CopyFrom(other->FData.get(), 0);
    Decode();
    Changed();
}

void TKitImage::Decode() {
    FData->SetPosition(0);
    std::unique_ptr<IPicture> picture;
    HRESULT hr = OleLoadPicture(FData.get(), LONG(FData->GetSize()), false, picture);
    if (FAILED(hr)) throw Exception("Could not load image. Invalid format");
    if (!picture) throw Exception("Could not load image");
    FPicture = std::move(picture);
    FEmpty = false;
}

void TKitImage::Take(TStream* Stream) {
    FEmpty = true;
    FPicture.reset();
    FData->Clear();
    int64_t rest = Stream->GetSize() - Stream->GetPosition();
    if (rest > 0) FData->CopyFrom(Stream, rest); // a count of 0 would copy the whole stream
    Decode();
}

void TKitImage::LoadFromFile(const std::string& FileName) {
    try {
        TFileStream f(FileName, fmOpenRead);
        Take(&f);
        Changed();
    } catch (const Exception&) {
        // A missing or undecodable file leaves the image empty.
        FEmpty = true;
        FPicture.reset();
    }
}

void TKitImage::LoadFromStream(TStream* Stream) {
    if (Stream == nullptr) return;
    Take(Stream);
    Changed();
}

void TKitImage::ReadData(TStream* Stream) {
    if (Stream != nullptr) Take(Stream);
}

void TKitImage::SaveToStream(TStream* Stream) {
    if (Stream == nullptr) return;
    FData->SetPosition(0);
    Stream->CopyFrom(FData.get(), FData->GetSize());
}

int TKitImage::GetWidth() const {
    if (!FPicture) return 0;
    OLE_XSIZE_HIMETRIC w = 0;
    FPicture->get_Width(&w);
    return MulDiv(w, 96, kHimetricPerInch);
}

int TKitImage::GetHeight() const {
    if (!FPicture) return 0;
    OLE_YSIZE_HIMETRIC h = 0;
    FPicture->get_Height(&h);
    return MulDiv(h, 96, kHimetricPerInch);
}

void TKitImage::Draw(TCanvas* ACanvas, const TRect& Rect) {
    if (FEmpty || !FPicture) return;
    OLE_XSIZE_HIMETRIC w = 0;
    OLE_YSIZE_HIMETRIC h = 0;
    FPicture->get_Width(&w);
    FPicture->get_Height(&h);
    // A negative height turns the bottom-up HIMETRIC picture upright.
    FPicture->Render(ACanvas->GetHandle(), Rect.left, Rect.bottom, Rect.right - Rect.left, Rect.top - Rect.bottom, 0, 0,
                     w, h, &Rect);
}

} // namespace tess
