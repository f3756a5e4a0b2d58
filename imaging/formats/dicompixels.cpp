// DICOM pixel data: frames found in encapsulated data, the decoders of each
// transfer syntax, and the rescale, window and stretch of grey samples.

#include "imaging/core/bitmap.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/streams.h"
#include "imaging/formats/dicomcontext.h"
#include "imaging/formats/jpeg.h"
#include "imaging/formats/losslessjpeg.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "platform/sys/byteorder.h"
#include "platform/sys/stream.h"
#include "platform/sys/sysutils.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace tess {

namespace {

constexpr char kJPEGBaseline[] = "1.2.840.10008.1.2.4.50";
constexpr char kJPEGLossless[] = "1.2.840.10008.1.2.4.70";
constexpr char kJPEGLosslessAnyPredictor[] = "1.2.840.10008.1.2.4.57";
constexpr char kRLE[] = "1.2.840.10008.1.2.5";
constexpr uint32_t kItemTag = 0xE000FFFE; // (FFFE,E000) as read little-endian
constexpr int kRLEHeaderSize = 64;

bool Fail(TDICOMContext& C, const char* Reason) {
    RDReaderFail(*C.Progress, Reason);
    return false;
}

bool ReadExact(TStream* S, void* Buffer, int64_t Count) { return S->Read(Buffer, Count) == Count; }

// The bytes of the frame Params' IMAGEINDEX names, from the fragments of
// encapsulated pixel data (the stream after the first item tag).
bool ReadFrame(TDICOMContext& C, std::vector<uint8_t>& Frame) {
    TStream* s = C.Stream;
    uint8_t raw[8];
    if (!ReadExact(s, raw, 4)) return Fail(C, "DICOM offset table missing");
    const uint32_t tableLength = LoadLE32(raw);
    if (tableLength % 4 != 0 || tableLength > C.Size - s->GetPosition())
        return Fail(C, "DICOM offset table runs past the end");
    if (!RDLoadMemoryAllowed(tableLength)) return Fail(C, "DICOM offset table not allocated");
    std::vector<uint32_t> offsets(tableLength / 4);
    RDLoadWork(TRDLoadWork::Record, int64_t(offsets.size()));
    for (uint32_t& o : offsets) {
        ReadExact(s, raw, 4);
        o = LoadLE32(raw);
    }
    // Every fragment: where its item starts (from the first one) and its bytes.
    struct TFragment {
        uint32_t Offset;
        int64_t Position;
        uint32_t Length;
    };
    std::vector<TFragment> fragments;
    const int64_t first = s->GetPosition();
    while (ReadExact(s, raw, 8) && LoadLE32(raw) == kItemTag) {
        const uint32_t length = LoadLE32(raw + 4);
        const int64_t at = s->GetPosition();
        if (length > C.Size - at) return Fail(C, "DICOM fragment runs past the end");
        RDLoadWork(TRDLoadWork::Record, 1);
        fragments.push_back({uint32_t(at - 8 - first), at, length});
        s->SetPosition(at + length);
    }
    if (fragments.empty()) return Fail(C, "DICOM item tag missing");

    // Frame k runs from its offset to the next frame's; without a table, one
    // fragment a frame when the counts agree, else all fragments one frame.
    std::vector<size_t> starts;
    if (!offsets.empty()) {
        // The fragments lie in the order of their offsets: found by a search, not a scan.
        for (uint32_t o : offsets) {
            auto at = std::lower_bound(fragments.begin(), fragments.end(), o,
                                       [](const TFragment& F, uint32_t O) { return F.Offset < O; });
            if (at == fragments.end() || at->Offset != o) return Fail(C, "DICOM frame offset outside the data");
            starts.push_back(size_t(at - fragments.begin()));
        }
    } else if (int(fragments.size()) == C.Frames) {
        for (size_t i = 0; i < fragments.size(); ++i) starts.push_back(i);
    } else {
        starts.push_back(0);
    }
    const int last = int(starts.size()) - 1;
    C.Params->SetImageIndex(std::clamp(C.Params->IMAGEINDEX, 0, last));
    const size_t index = size_t(std::clamp(C.Params->IMAGEINDEX, 0, last));
    const size_t end = index + 1 < starts.size() ? starts[index + 1] : fragments.size();
    int64_t bytes = 0;
    for (size_t f = starts[index]; f < end; ++f) bytes += fragments[f].Length;
    if (!RDLoadMemoryAllowed(bytes)) return Fail(C, "DICOM frame not allocated");
    Frame.reserve(size_t(bytes));
    for (size_t f = starts[index]; f < end; ++f) {
        const size_t at = Frame.size();
        Frame.resize(at + fragments[f].Length);
        s->SetPosition(fragments[f].Position);
        if (!ReadExact(s, Frame.data() + at, fragments[f].Length)) return Fail(C, "DICOM fragment cut short");
    }
    return true;
}

// A stored sample as a number: sign-extended from the stored bits when signed.
int32_t SampleValue(uint32_t Raw, int Bits, bool Signed) {
    const uint32_t mask = Bits >= 32 ? 0xFFFFFFFFu : (1u << Bits) - 1;
    Raw &= mask;
    if (Signed && Bits < 32 && (Raw >> (Bits - 1)) & 1) return int32_t(Raw | ~mask);
    return int32_t(Raw);
}

// Rescale, window and stretch grey samples to 0..Max in place. The stretch
// takes the range of the whole image, so every sample maps the same way.
template <typename T>
void Window(TDICOMContext& C, T* Samples, int64_t Count, bool Signed, int Bits) {
    constexpr double kMax = std::numeric_limits<T>::max();
    const double centre = C.WindowCentre, width = C.WindowWidth;
    const bool windowed = centre != -1 && width != -1 && width >= 1;
    const double low = std::trunc(centre - 0.5 - (width - 1) / 2), high = std::trunc(centre - 0.5 + (width - 1) / 2);
    auto value = [&](T S) {
        double v = SampleValue(S, Bits, Signed) * C.Slope + C.Intercept;
        if (!windowed) return v;
        if (v <= low) return 0.0;
        if (v >= high) return kMax;
        return ((v - (centre - 0.5)) / (width - 1) + 0.5) * kMax;
    };
    double smallest = std::numeric_limits<double>::max(), largest = std::numeric_limits<double>::lowest();
    for (int64_t i = 0; i < Count; ++i) {
        const double v = value(Samples[i]);
        smallest = std::min(smallest, v);
        largest = std::max(largest, v);
    }
    // One value throughout: nothing to stretch, it stays where it falls.
    const double scale = largest > smallest ? kMax / (largest - smallest) : 0;
    for (int64_t i = 0; i < Count; ++i) {
        const double v = value(Samples[i]);
        Samples[i] = T(scale > 0 ? std::trunc((v - smallest) * scale) : std::clamp(std::trunc(v), 0.0, kMax));
    }
}

bool Monochrome1(const TDICOMContext& C) { return UpperCase(Trim(C.Photometric)) == "MONOCHROME1"; }

template <typename T>
void Invert(T* Samples, int64_t Count) {
    for (int64_t i = 0; i < Count; ++i) Samples[i] = T(~Samples[i]);
}

// Grey samples, top row first, into an rd8g or rd16g bitmap.
template <typename T>
bool StoreGrey(TDICOMContext& C, std::vector<T>& Samples, bool Windowed, bool Signed, int Bits) {
    const int w = C.Columns, h = C.Rows;
    if (Windowed) Window(C, Samples.data(), int64_t(Samples.size()), Signed, Bits);
    if (Monochrome1(C)) Invert(Samples.data(), int64_t(Samples.size()));
    if (!C.Bitmap->Allocate(w, h, sizeof(T) == 1 ? rd8g : rd16g)) return Fail(C, "DICOM bitmap not allocated");
    for (int y = 0; y < h; ++y) std::memcpy(C.Bitmap->GetScanline(y), &Samples[size_t(y) * w], size_t(w) * sizeof(T));
    return true;
}

// Red, green and blue samples, pixel by pixel or plane by plane.
bool StoreRGB(TDICOMContext& C, const uint8_t* Samples, bool Planar, int Shift) {
    const int w = C.Columns, h = C.Rows;
    if (!C.Bitmap->Allocate(w, h, rd24RGB)) return Fail(C, "DICOM bitmap not allocated");
    const size_t plane = size_t(w) * h;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = C.Bitmap->GetScanline(y);
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * w + x;
            for (int k = 0; k < 3; ++k) {
                const uint8_t v = Planar ? Samples[k * plane + i] : Samples[3 * i + k];
                row[3 * x + 2 - k] = uint8_t(v << Shift);
            }
        }
    }
    return true;
}

bool DecodeNative(TDICOMContext& C) {
    const int64_t pixels = int64_t(C.Columns) * C.Rows;
    const int bytes = C.BitsAllocated > 8 ? 2 : 1;
    const int64_t need = pixels * C.SamplesPerPixel * bytes;
    if (need > C.Size - C.Stream->GetPosition()) return Fail(C, "DICOM pixel data shorter than the image");
    std::vector<uint8_t> data(size_t(need), 0);
    ReadExact(C.Stream, data.data(), need);
    const int shift = std::clamp(8 - C.BitsStored, 0, 7);
    const bool grey = C.SamplesPerPixel == 1;
    if (grey && bytes == 1) {
        for (uint8_t& v : data) v = uint8_t(v << shift);
        return StoreGrey(C, data, false, false, 8);
    }
    if (grey && bytes == 2) {
        std::vector<uint16_t> samples(static_cast<size_t>(pixels));
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = C.LittleEndian ? LoadLE16(&data[2 * i]) : LoadBE16(&data[2 * i]);
        return StoreGrey(C, samples, true, C.PixelRepresentation == 1, C.BitsStored);
    }
    if (C.SamplesPerPixel == 3 && bytes == 1) return StoreRGB(C, data.data(), C.Planar == 1, shift);
    return true; // a layout this reader does not know: no image
}

bool DecodeLossless(TDICOMContext& C, std::vector<uint8_t>& Frame) {
    const int64_t pixels = int64_t(C.Columns) * C.Rows;
    TRDLosslessFrame f;
    TRDMemStream m(Frame.data(), int64_t(Frame.size()));
    if (!RDLosslessJPEGFrame(&m, int32_t(Frame.size()), f)) return Fail(C, "DICOM lossless JPEG data not decoded");
    // The JPEG frame must be the image the DICOM header describes.
    if (f.Width != C.Columns || f.Height != C.Rows || f.Components != C.SamplesPerPixel)
        return Fail(C, "DICOM lossless JPEG frame differs from the image");
    const bool grey = C.SamplesPerPixel == 1;
    const int64_t count = pixels * C.SamplesPerPixel;
    // Every sample takes at least one bit of coded data.
    if (count > int64_t(Frame.size()) * 8) return Fail(C, "DICOM lossless JPEG data shorter than the image");
    if (f.Precision == 8 && (grey || C.SamplesPerPixel == 3)) {
        std::vector<uint8_t> samples(size_t(count), 0);
        if (!RDDecodeLosslessJPEG(&m, nullptr, samples.data(), int32_t(Frame.size()), count))
            return Fail(C, "DICOM lossless JPEG data not decoded");
        if (grey) return StoreGrey(C, samples, true, false, 8);
        return StoreRGB(C, samples.data(), false, 0);
    }
    if (grey && f.Precision > 8) {
        std::vector<uint16_t> samples(size_t(count), 0);
        if (!RDDecodeLosslessJPEG(&m, samples.data(), nullptr, int32_t(Frame.size()), count))
            return Fail(C, "DICOM lossless JPEG data not decoded");
        return StoreGrey(C, samples, true, C.PixelRepresentation == 1, C.BitsStored);
    }
    return true;
}

// Segment N (from 1) of an RLE frame, unpacked into Count bytes.
bool RLESegment(TDICOMContext& C, const std::vector<uint8_t>& Frame, int N, uint8_t* Out, int64_t Count) {
    const uint32_t segments = LoadLE32(Frame.data());
    if (uint32_t(N) > segments || segments > 15) return Fail(C, "DICOM RLE segment missing");
    const uint32_t start = LoadLE32(&Frame[size_t(4 * N)]);
    const uint32_t next = uint32_t(N) < segments ? LoadLE32(&Frame[size_t(4 * N + 4)]) : uint32_t(Frame.size());
    if (start < kRLEHeaderSize || start > next || next > Frame.size())
        return Fail(C, "DICOM RLE offsets outside the data");
    TRDMemStream m(Frame.data() + start, int64_t(next - start));
    RDUnpackBits(&m, Out, int32_t(Count));
    return true;
}

bool DecodeRLE(TDICOMContext& C, std::vector<uint8_t>& Frame) {
    if (Frame.size() < size_t(kRLEHeaderSize)) return Fail(C, "DICOM RLE header cut short");
    const int64_t pixels = int64_t(C.Columns) * C.Rows;
    // A PackBits packet of two bytes makes at most 128.
    if (pixels > std::numeric_limits<int32_t>::max() || pixels > int64_t(Frame.size()) * 64)
        return Fail(C, "DICOM RLE image larger than its data");
    const bool grey = C.SamplesPerPixel == 1;
    if (grey && C.BitsAllocated <= 8) {
        std::vector<uint8_t> samples(size_t(pixels), 0);
        if (!RLESegment(C, Frame, 1, samples.data(), pixels)) return false;
        return StoreGrey(C, samples, true, false, 8);
    }
    if (grey && C.BitsAllocated <= 16) {
        std::vector<uint8_t> high(size_t(pixels), 0), low(size_t(pixels), 0);
        if (!RLESegment(C, Frame, 1, high.data(), pixels) || !RLESegment(C, Frame, 2, low.data(), pixels)) return false;
        std::vector<uint16_t> samples(static_cast<size_t>(pixels));
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint16_t(high[i] << 8 | low[i]);
        return StoreGrey(C, samples, true, C.PixelRepresentation == 1, C.BitsStored);
    }
    if (C.SamplesPerPixel == 3 && C.BitsAllocated <= 8) {
        std::vector<uint8_t> planes(size_t(pixels) * 3, 0);
        for (int k = 0; k < 3; ++k)
            if (!RLESegment(C, Frame, k + 1, planes.data() + k * pixels, pixels)) return false;
        return StoreRGB(C, planes.data(), true, 0);
    }
    return true;
}

bool DecodeBaseline(TDICOMContext& C, std::vector<uint8_t>& Frame) {
    TRDMemStream m(Frame.data(), int64_t(Frame.size()));
    TIOParamsVals temporary(C.Params->OwnerIO);
    bool aborting = false;
    TRDProgressRecord progress;
    progress.AbortFlag = &aborting;
    RDReadJPEGStream(&m, nullptr, C.Bitmap, temporary, progress, false, false, false, false, true, false, -1, true);
    if (aborting) return Fail(C, "DICOM JPEG data not decoded");
    if (C.SamplesPerPixel == 1 && C.Bitmap->GetPixelFormat() == rd8g) {
        const int w = C.Bitmap->GetWidth(), h = C.Bitmap->GetHeight();
        std::vector<uint8_t> samples(size_t(w) * h);
        for (int y = 0; y < h; ++y) std::memcpy(&samples[size_t(y) * w], C.Bitmap->GetScanline(y), size_t(w));
        C.Columns = w, C.Rows = h;
        return StoreGrey(C, samples, true, false, 8);
    }
    return true;
}

} // namespace

void RDDecodeDICOMPixels(TDICOMContext& C) {
    if (C.Columns <= 0 || C.Rows <= 0 || !RDImageSizeAllowed(C.Columns, C.Rows))
        return void(Fail(C, "DICOM image size out of range"));
    if (C.BitsStored < 1 || C.BitsStored > 16 || C.BitsAllocated < 1 || C.BitsAllocated > 16)
        return void(Fail(C, "DICOM sample depth out of range"));
    const int64_t start = C.Stream->GetPosition();
    uint8_t raw[4] = {};
    const bool encapsulated = ReadExact(C.Stream, raw, 4) && LoadLE32(raw) == kItemTag;
    if (!encapsulated) {
        C.Stream->SetPosition(start);
        DecodeNative(C);
        return;
    }
    std::vector<uint8_t> frame;
    if (!ReadFrame(C, frame)) return;
    const std::string& syntax = C.TransferSyntax;
    if (syntax == kJPEGBaseline) DecodeBaseline(C, frame);
    else if (syntax == kJPEGLossless || syntax == kJPEGLosslessAnyPredictor) DecodeLossless(C, frame);
    else if (syntax == kRLE) DecodeRLE(C, frame);
    else Fail(C, "DICOM compression not supported");
}

} // namespace tess
