#include "platform/classlib/metafile.h"

#include "platform/sys/byteorder.h"
#include "platform/sys/exception.h"
#include "platform/sys/stream.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tess {

namespace {

constexpr double kScreenDpi = 96;
constexpr double kHundredthMmPerInch = 2540;
// Metafiles are record lists, not pictures of pixels: larger files are not ones we play.
constexpr int64_t kMaxMetafileBytes = int64_t(1) << 30;

int Pixels(double Units, double UnitsPerInch) {
    const double v = std::abs(Units) * kScreenDpi / UnitsPerInch;
    return v < 1e9 ? int(std::lround(v)) : 0;
}

} // namespace

TMetafile::~TMetafile() { Clear(); }

void TMetafile::Clear() {
    if (FEnh) DeleteEnhMetaFile(FEnh);
    if (FWmf) DeleteMetaFile(FWmf);
    FEnh = nullptr;
    FWmf = nullptr;
    FBytes.clear();
    FPicture = RECT{};
    FWidth = FHeight = 0;
}

void TMetafile::Assign(TPersistent* Source) {
    auto* other = dynamic_cast<TMetafile*>(Source);
    if (!other) {
        TGraphic::Assign(Source);
        return;
    }
    if (other == this) return;
    TMemoryStream copy;
    other->SaveToStream(&copy);
    copy.SetPosition(0);
    if (copy.GetSize() > 0) LoadFromStream(&copy);
    else Clear();
    FWidth = other->FWidth;
    FHeight = other->FHeight;
    Changed();
}

void TMetafile::LoadFromStream(TStream* Stream) {
    const int64_t size = Stream->GetSize() - Stream->GetPosition();
    if (size <= 0 || size > kMaxMetafileBytes) throw EInvalidGraphic("Metafile is not valid");
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (Stream->Read(bytes.data(), size) != size) throw EInvalidGraphic("Metafile is not valid");
    Clear();
    if (HENHMETAFILE h = SetEnhMetaFileBits(UINT(bytes.size()), bytes.data())) {
        ENHMETAHEADER header;
        GetEnhMetaFileHeader(h, sizeof header, &header);
        FEnh = h;
        const RECT& f = header.rclFrame;
        if (f.right > f.left && f.bottom > f.top) {
            FWidth = Pixels(double(f.right) - f.left, kHundredthMmPerInch);
            FHeight = Pixels(double(f.bottom) - f.top, kHundredthMmPerInch);
        } else {
            FWidth = int(
                std::min<int64_t>(INT32_MAX, std::abs(int64_t(header.rclBounds.right) - header.rclBounds.left) + 1));
            FHeight = int(
                std::min<int64_t>(INT32_MAX, std::abs(int64_t(header.rclBounds.bottom) - header.rclBounds.top) + 1));
        }
    } else {
        size_t at = 0;
        METAPLACEABLEHEADER placeable;
        const bool isPlaceable = bytes.size() >= sizeof placeable && LoadLE32(bytes.data()) == METAPLACEABLE_KEY;
        if (isPlaceable) {
            std::memcpy(&placeable, bytes.data(), sizeof placeable);
            at = sizeof placeable;
        }
        FWmf = SetMetaFileBitsEx(UINT(bytes.size() - at), bytes.data() + at);
        if (!FWmf) throw EInvalidGraphic("Metafile is not valid");
        if (isPlaceable) {
            FPicture = {placeable.Left, placeable.Top, placeable.Right, placeable.Bottom};
            const double inch = placeable.Inch ? placeable.Inch : 1440;
            FWidth = Pixels(double(placeable.Right) - placeable.Left, inch);
            FHeight = Pixels(double(placeable.Bottom) - placeable.Top, inch);
        } else if (GetMetaFileWindow(FWmf, &FPicture)) {
            // Without a placeable header the records' own window counts as pixels.
            FWidth = std::abs(FPicture.right - FPicture.left);
            FHeight = std::abs(FPicture.bottom - FPicture.top);
        }
    }
    FBytes = std::move(bytes);
    Changed();
}

void TMetafile::SaveToStream(TStream* Stream) {
    if (!FBytes.empty()) Stream->WriteBuffer(FBytes.data(), int64_t(FBytes.size()));
}

void TMetafile::SetWidth(int Value) {
    if (Value == FWidth) return;
    FWidth = Value;
    Changed();
}

void TMetafile::SetHeight(int Value) {
    if (Value == FHeight) return;
    FHeight = Value;
    Changed();
}

int TMetafile::GetMMWidth() const { return int(std::lround(FWidth * kHundredthMmPerInch / kScreenDpi)); }
int TMetafile::GetMMHeight() const { return int(std::lround(FHeight * kHundredthMmPerInch / kScreenDpi)); }

bool TMetafile::Play(HDC DC, const TRect& Rect) const {
    if (FEnh) return PlayEnhMetaFile(DC, FEnh, &Rect);
    if (FWmf) return PlayMetaFileInRect(DC, FWmf, &FPicture, &Rect);
    return false;
}

void TMetafile::Draw(TCanvas* ACanvas, const TRect& Rect) {
    if (ACanvas) Play(ACanvas->GetHandle(), Rect);
}

} // namespace tess
