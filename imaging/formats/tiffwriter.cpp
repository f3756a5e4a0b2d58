#include "imaging/formats/tiffwriter.h"

#include "imaging/core/annotations.h"
#include "imaging/core/bitmap.h"
#include "imaging/core/colorreduction.h"
#include "imaging/core/dibbitmap.h"
#include "imaging/core/icc.h"
#include "imaging/core/iptc.h"
#include "imaging/core/pixelcolor.h"
#include "imaging/core/quantizer.h"
#include "imaging/core/tiffdirectory.h"
#include "imaging/core/tiffhandler.h"
#include "imaging/formats/exiffields.h"
#include "imaging/formats/faxcodec.h"
#include "imaging/formats/jpeg.h"
#include "imaging/formats/tiffdeflate.h"
#include "imaging/formats/tiffstrips.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/iosettings.h"
#include "imaging/io/pixelrowconvert.h"
#include "platform/sys/byteorder.h"
#include "platform/sys/exception.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <span>
#include <unordered_set>

#include <zlib.h>

namespace tess {

namespace {

using namespace exiffields;

// Strips of about this much bitmap data; deflate strips of about the second
// of file data, at least one row.
constexpr int64_t kStripBytes = 524288, kDeflateStripBytes = 16384;
constexpr uint16_t kTIFFVersion = 42;

// One directory entry with its value bytes (little-endian); values of more than
// four bytes are written out before the directory.
struct TOutEntry {
    uint16_t Tag = 0;
    uint16_t Type = 0;
    uint32_t Count = 0;
    std::vector<uint8_t> Bytes;
    bool IsOffset = false; // the value is an offset to data written already
};

class TDirectory {
public:
    void Add(uint16_t Tag, uint16_t Type, uint32_t Count, std::vector<uint8_t> Bytes) {
        Entries[Tag] = TOutEntry{Tag, Type, Count, std::move(Bytes), false};
    }
    void Short(uint16_t Tag, uint32_t V) { Shorts(Tag, {V}); }
    void Shorts(uint16_t Tag, std::initializer_list<uint32_t> Vs) {
        std::vector<uint8_t> b;
        for (uint32_t v : Vs) b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8));
        Add(Tag, rdtSHORT, uint32_t(Vs.size()), std::move(b));
    }
    void Long(uint16_t Tag, uint32_t V) { Longs(Tag, {V}); }
    void Longs(uint16_t Tag, const std::vector<uint32_t>& Vs) {
        std::vector<uint8_t> b;
        for (uint32_t v : Vs)
            for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
        Add(Tag, rdtLONG, uint32_t(Vs.size()), std::move(b));
    }
    // ASCII always ends with its zero, so a text of 4 characters is written out.
    void Text(uint16_t Tag, const std::string& S) {
        if (S.empty()) return;
        std::vector<uint8_t> b(S.begin(), S.end());
        b.push_back(0);
        const auto n = uint32_t(b.size()); // before the move: argument order is unspecified
        Add(Tag, rdtASCII, n, std::move(b));
    }
    void Undefined(uint16_t Tag, std::vector<uint8_t> B) {
        const auto n = uint32_t(B.size());
        Add(Tag, rdtUNDEFINED, n, std::move(B));
    }
    void Byte(uint16_t Tag, std::vector<uint8_t> B) {
        const auto n = uint32_t(B.size());
        Add(Tag, rdtBYTE, n, std::move(B));
    }
    void Rationals(uint16_t Tag, const double* First, const double* Last) {
        Rationals(Tag, std::vector<double>(First, Last));
    }
    void Rationals(uint16_t Tag, const std::vector<double>& Vs, bool Signed = false) {
        std::vector<uint8_t> b;
        for (double v : Vs) {
            int32_t n = 0, d = 1;
            RDTIFFDoubleToRational(v, n, d);
            for (uint32_t w : {uint32_t(n), uint32_t(d)})
                for (int i = 0; i < 4; ++i) b.push_back(uint8_t(w >> (8 * i)));
        }
        Add(Tag, Signed ? rdtSRATIONAL : rdtRATIONAL, uint32_t(Vs.size()), std::move(b));
    }
    // UTF-16LE text of the BYTE-typed XP tags, with its zero.
    void WideText(uint16_t Tag, const std::wstring& S) {
        if (S.empty()) return;
        std::vector<uint8_t> b;
        for (wchar_t c : S) b.push_back(uint8_t(c)), b.push_back(uint8_t(uint32_t(c) >> 8));
        b.push_back(0), b.push_back(0);
        Byte(Tag, std::move(b));
    }
    void Offset(uint16_t Tag, uint32_t Value) {
        Long(Tag, Value);
        Entries[Tag].IsOffset = true;
    }
    bool Empty() const { return Entries.empty(); }

    // Writes the out-of-line values and the directory; returns the directory's
    // offset from Base, or 0 after a short write.
    uint32_t Write(TStream* S, int64_t Base, uint32_t Next, bool& Aborting) {
        std::vector<std::pair<uint16_t, uint32_t>> offsets;
        for (auto& [tag, e] : Entries) {
            if (e.Bytes.size() <= 4) continue;
            offsets.emplace_back(tag, AlignedPosition(S, Base, Aborting));
            SafeStreamWrite(S, Aborting, e.Bytes.data(), int64_t(e.Bytes.size()));
        }
        const uint32_t at = AlignedPosition(S, Base, Aborting);
        std::vector<uint8_t> b;
        auto u16 = [&](uint32_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); };
        auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
        u16(uint32_t(Entries.size()));
        size_t next = 0;
        for (auto& [tag, e] : Entries) {
            u16(tag), u16(e.Type), u32(e.Count);
            if (e.Bytes.size() <= 4) {
                uint8_t field[4] = {};
                std::memcpy(field, e.Bytes.data(), e.Bytes.size());
                b.insert(b.end(), field, field + 4);
            } else {
                u32(offsets[next++].second);
            }
        }
        u32(Next);
        SafeStreamWrite(S, Aborting, b.data(), int64_t(b.size()));
        return Aborting ? 0 : at;
    }

    // Every block starts at an even offset.
    static uint32_t AlignedPosition(TStream* S, int64_t Base, bool& Aborting) {
        int64_t p = S->GetPosition() - Base;
        if (p & 1) {
            const uint8_t zero = 0;
            SafeStreamWrite(S, Aborting, &zero, 1);
            ++p;
        }
        return uint32_t(p);
    }

private:
    std::map<uint16_t, TOutEntry> Entries; // sorted by tag, as TIFF wants
};

// What the strips carry, decided from the bitmap and the parameters.
struct TLayout {
    int Compression = kTIFFNone;
    int Photometric = kPhotoRGB;
    int Samples = 3;
    int Bits = 8;
    bool Alpha = false;
    bool Predictor = false;
    TRDTIFFLZWEncoder LZW = nullptr;
    int ZipLevel = Z_DEFAULT_COMPRESSION;
    bool TwoDimensional = false;
    int FillOrder = 1;
    int JPEGColorSpace = 2; // of the JPEG data: 0 RGB, 1 grey, 2 YCbCr
    int JPEGQuality = 80;
    bool Fax() const { return Compression >= kTIFFHuffman && Compression <= kTIFFGroup4; }
};

// PackedBits: the depth of palette or grey samples below 8 bits (a quantized
// request), 8 otherwise.
TLayout ChooseLayout(TRDBitmap* B, TIOParamsVals& P, int PackedBits) {
    TLayout L;
    switch (P.TIFF_COMPRESSION) {
    case 5:
        L.LZW = P.TIFF_LZWEncoder ? P.TIFF_LZWEncoder : RDLZWTIFFEncoder;
        L.Compression = L.LZW ? kTIFFLZW : kTIFFNone;
        break;
    case 8: L.Compression = kTIFFPackBits; break;
    case 9:
    case 10: L.Compression = kTIFFDeflate; break;
    case 1: L.Compression = kTIFFHuffman; break;
    case 2: L.Compression = kTIFFGroup3; break;
    case 3: L.Compression = kTIFFGroup3, L.TwoDimensional = true; break;
    case 4: L.Compression = kTIFFGroup4; break;
    case 6: L.Compression = kTIFFOldJPEG; break;
    case 7: L.Compression = kTIFFJPEG; break;
    default: L.Compression = kTIFFNone; break;
    }
    L.FillOrder = P.TIFF_FILLORDER == 2 ? 2 : 1;
    const bool fax = L.Compression >= kTIFFHuffman && L.Compression <= kTIFFGroup4;
    if (fax && B->GetPixelFormat() != rd1g) L.Compression = kTIFFNone;
    L.ZipLevel = P.TIFF_ZIPCOMPRESSION == 0   ? Z_BEST_SPEED
                 : P.TIFF_ZIPCOMPRESSION == 2 ? Z_BEST_COMPRESSION
                                              : Z_DEFAULT_COMPRESSION;
    // Samples and depth follow the bitmap, so rows are never sized for samples
    // they do not hold.
    switch (B->GetPixelFormat()) {
    case rd1g:
        // Fax codes white runs as zero samples.
        L.Photometric = fax ? kPhotoWhiteIsZero : kPhotoBlackIsZero, L.Samples = 1, L.Bits = 1;
        break;
    case rd8g: L.Photometric = kPhotoBlackIsZero, L.Samples = 1, L.Bits = PackedBits; break;
    case rd16g: L.Photometric = kPhotoBlackIsZero, L.Samples = 1, L.Bits = 16; break;
    case rd8p: L.Photometric = kPhotoPalette, L.Samples = 1, L.Bits = PackedBits; break;
    case rdCMYK: L.Photometric = kPhotoCMYK, L.Samples = 4, L.Bits = 8; break;
    case rdRGB48: L.Photometric = kPhotoRGB, L.Samples = 3, L.Bits = 16; break;
    default: L.Photometric = kPhotoRGB, L.Samples = 3, L.Bits = 8; break;
    }
    // Deflate strips carry alpha as the others do: dropping it would lose data.
    if (B->GetPixelFormat() == rd24RGB && B->HasAlphaChannel() && !B->GetAlphaChannel()->FullFlag) {
        L.Alpha = true;
        L.Samples = 4;
    }
    // 24-bit colour asked for as CMYK or CIELab goes through the row conversion.
    const bool jpeg = L.Compression == kTIFFJPEG || L.Compression == kTIFFOldJPEG;
    const bool colourOnly = B->GetPixelFormat() == rd24RGB && !L.Alpha && !L.Fax() && !jpeg;
    if (colourOnly && P.TIFF_PHOTOMETINTEPRET == 5) L.Photometric = kPhotoCMYK, L.Samples = 4;
    if (colourOnly && P.TIFF_PHOTOMETINTEPRET == 7) L.Photometric = kPhotoCIELab;
    if (jpeg) {
        // CMYK and YCCK data would need a CMYK convention both sides share: YCbCr instead.
        L.JPEGColorSpace = P.TIFF_JPEGCOLORSPACE <= 1 ? P.TIFF_JPEGCOLORSPACE : 2;
        if (L.JPEGColorSpace == 1 && B->GetPixelFormat() != rd8g && B->GetPixelFormat() != rd16g &&
            B->GetPixelFormat() != rd1g)
            L.JPEGColorSpace = 2;
        L.JPEGQuality = std::clamp(P.TIFF_JPEGQUALITY, 1, 100);
        L.Bits = 8;
        L.Alpha = false;
        L.Samples = L.JPEGColorSpace == 1 ? 1 : 3;
        L.Photometric = L.JPEGColorSpace == 0 ? kPhotoRGB : L.JPEGColorSpace == 1 ? kPhotoBlackIsZero : kPhotoYCbCr;
    }
    L.Predictor = L.Compression == kTIFFLZW && L.Bits == 8 && L.Photometric == kPhotoRGB && !L.Alpha;
    P.BITSPERSAMPLE = L.Bits;
    P.SAMPLESPERPIXEL = L.Samples;
    P.TIFF_PHOTOMETINTEPRET = uint8_t(L.Photometric == kPhotoCIELab ? 7 : L.Photometric);
    return L;
}

// One bitmap row as the file's samples.
void FileRow(TRDBitmap* B, const TLayout& L, int Y, std::span<uint8_t> Row) {
    const int w = B->GetWidth();
    const uint8_t* src = B->GetScanline(Y);
    switch (B->GetPixelFormat()) {
    case rd1g:
        // The file is black-is-zero like the bitmap: 1 is white.
        std::memcpy(Row.data(), src, Row.size());
        return;
    case rd8g:
    case rd8p:
        if (L.Bits < 8) {
            // Indexes packed most significant bit first.
            std::fill(Row.begin(), Row.end(), uint8_t(0));
            for (int x = 0; x < w; ++x) {
                const int bit = x * L.Bits;
                Row[size_t(bit >> 3)] |= uint8_t((src[x] & ((1 << L.Bits) - 1)) << (8 - L.Bits - (bit & 7)));
            }
            return;
        }
        std::memcpy(Row.data(), src, Row.size());
        return;
    case rd16g:
    case rdRGB48: std::memcpy(Row.data(), src, Row.size()); return;
    case rdCMYK:
        for (size_t i = 0; i < Row.size(); ++i) Row[i] = uint8_t(255 - src[i]); // ink values
        return;
    default: break;
    }
    if (L.Photometric == kPhotoCMYK) {
        RDConvertPixelRowHook(src, rdrowBGR, Row.data(), rdrowCMYKInv, w, nullptr);
        for (uint8_t& b : Row) b = uint8_t(255 - b); // ink values
        return;
    }
    if (L.Photometric == kPhotoCIELab) return RDConvertPixelRowHook(src, rdrowBGR, Row.data(), rdrowLab, w, nullptr);
    if (L.Alpha) {
        const uint8_t* alpha = B->GetAlphaChannel()->GetScanline(Y);
        uint8_t* d = Row.data();
        for (int x = 0; x < w; ++x, src += 3, d += 4) d[0] = src[2], d[1] = src[1], d[2] = src[0], d[3] = alpha[x];
    } else {
        RDSwapRedBlueRow(src, Row.data(), w);
    }
    if (L.Predictor)
        for (int64_t i = int64_t(Row.size()) - 1; i >= 3; --i)
            Row[size_t(i)] = uint8_t(Row[size_t(i)] - Row[size_t(i) - 3]);
}

// PackBits over one row: runs of 4 or more repeat, the rest go in literal groups.
void PackBits(const uint8_t* Row, int64_t N, std::vector<uint8_t>& Out) {
    int64_t i = 0;
    std::vector<uint8_t> literal;
    auto flush = [&] {
        if (literal.empty()) return;
        Out.push_back(uint8_t(literal.size() - 1));
        Out.insert(Out.end(), literal.begin(), literal.end());
        literal.clear();
    };
    while (i < N) {
        int64_t run = 1;
        while (i + run < N && run < 128 && Row[i + run] == Row[i]) ++run;
        if (run >= 4) {
            flush();
            Out.push_back(uint8_t(1 - run));
            Out.push_back(Row[i]);
            i += run;
        } else {
            literal.push_back(Row[i++]);
            if (literal.size() == 128) flush();
        }
    }
    flush();
}

bool Aborted(const TRDProgressRecord& P) { return P.AbortFlag && *P.AbortFlag; }

// The whole bitmap as a JPEG datastream with the layout's quality and colours.
void WriteJPEGData(TStream* S, TRDBitmap* B, const TLayout& L, TRDProgressRecord& Progress, bool& Aborting) {
    TIOParamsVals params(nullptr);
    params.JPEG_QUALITY = L.JPEGQuality;
    params.JPEG_COLORSPACE = uint8_t(L.JPEGColorSpace);
    params.JPEG_CROMASUBSAMPLING = 1; // 2 x 2, as the YCbCrSubsampling tag says
    TRDProgressRecord inner = Progress;
    inner.AbortFlag = &Aborting;
    RDWriteJPEGStream(S, B, params, inner);
}

// The whole bitmap as one JPEG datastream, the single strip.
void WriteJPEGStrip(TStream* S, int64_t Base, TRDBitmap* B, const TLayout& L, TDirectory& Dir,
                    TRDProgressRecord& Progress, bool& Aborting) {
    const uint32_t start = TDirectory::AlignedPosition(S, Base, Aborting);
    WriteJPEGData(S, B, L, Progress, Aborting);
    Dir.Long(278, uint32_t(B->GetHeight()));
    Dir.Long(273, start);
    Dir.Long(279, uint32_t(S->GetPosition() - Base - start));
}

// The old-style layout (EXIF thumbnails keep it): the whole JPEG interchange
// stream, with the one strip starting at its first start of scan.
void WriteOldJPEG(TStream* S, int64_t Base, TRDBitmap* B, const TLayout& L, TDirectory& Dir,
                  TRDProgressRecord& Progress, bool& Aborting) {
    TMemoryStream jpeg;
    WriteJPEGData(&jpeg, B, L, Progress, Aborting);
    if (Aborting) return;
    const auto* data = static_cast<const uint8_t*>(jpeg.GetMemory());
    const auto size = uint32_t(jpeg.GetSize());
    uint32_t scan = size;
    for (uint32_t i = 0; i + 1 < size; ++i)
        if (data[i] == 0xFF && data[i + 1] == 0xDA) {
            scan = i;
            break;
        }
    const uint32_t start = TDirectory::AlignedPosition(S, Base, Aborting);
    SafeStreamWrite(S, Aborting, data, size);
    Dir.Long(513, start);
    Dir.Long(514, size);
    Dir.Long(273, start + scan);
    Dir.Long(279, size - scan);
    Dir.Long(278, uint32_t(B->GetHeight()));
    Dir.Short(512, 1);
    Dir.Shorts(530, {2, 2});
}

// Deflate strips, each strip's rows coded in one call. The position is kept
// here rather than asked of the stream, and the coded strips (an odd one's
// pad byte with it) go out together about every 256 KiB: one call into the
// system for a dozen strips instead of up to four for each.
void WriteDeflateStrips(TStream* S, int64_t Base, TRDBitmap* B, const TLayout& L, int64_t RowBytes, int RowsPerStrip,
                        std::vector<uint32_t>& Offsets, std::vector<uint32_t>& Counts, TRDProgressRecord& Progress,
                        bool& Aborting) {
    constexpr size_t kOutBytes = size_t(256) << 10;
    const int h = B->GetHeight();
    TTIFFDeflater zip(L.ZipLevel);
    std::vector<uint8_t> strip, out;
    auto flush = [&] {
        if (!out.empty() && !Aborting) SafeStreamWrite(S, Aborting, out.data(), int64_t(out.size()));
        out.clear();
    };
    int64_t at = TDirectory::AlignedPosition(S, Base, Aborting);
    for (int y0 = 0; y0 < h && !Aborting; y0 += RowsPerStrip) {
        const int rows = std::min(RowsPerStrip, h - y0);
        strip.resize(size_t(rows * RowBytes));
        for (int y = y0; y < y0 + rows; ++y) {
            if (Progress.ProgressProc) Progress.ProgressProc(Progress.Sender, int(int64_t(y) * 100 / h));
            FileRow(B, L, y, std::span(strip.data() + (y - y0) * RowBytes, size_t(RowBytes)));
        }
        const std::span<uint8_t> coded = zip.Block(strip.data(), int64_t(strip.size()));
        if (coded.empty()) throw EOutOfMemory("deflate coder not made");
        const size_t pad = coded.size() & 1;
        if (pad) coded.data()[coded.size()] = 0; // the coder's spare byte
        out.insert(out.end(), coded.data(), coded.data() + coded.size() + pad);
        if (out.size() >= kOutBytes) flush();
        Offsets.push_back(uint32_t(at));
        Counts.push_back(uint32_t(coded.size()));
        at += int64_t(coded.size() + pad);
    }
    flush();
}

void WriteStrips(TStream* S, int64_t Base, TRDBitmap* B, const TLayout& L, TDirectory& Dir, TRDProgressRecord& Progress,
                 bool& Aborting) {
    if (L.Compression == kTIFFJPEG) return WriteJPEGStrip(S, Base, B, L, Dir, Progress, Aborting);
    if (L.Compression == kTIFFOldJPEG) return WriteOldJPEG(S, Base, B, L, Dir, Progress, Aborting);
    const int h = B->GetHeight();
    const int64_t rowBytes = (int64_t(B->GetWidth()) * L.Samples * L.Bits + 7) / 8;
    // At least one row per strip, however wide the rows are. Strips of about
    // 512 KiB of bitmap rows, shared evenly. Deflate takes strips of about
    // 16 KiB: a reader inflates a strip whole, so one strip of the whole image
    // would cost it the image's size again in memory, and the coder's time per
    // byte grows with the history it searches (64 KiB strips of a camera
    // picture take a third longer than 18 KB ones, for 2 % less data).
    int64_t rowsPerStrip = 1;
    if (L.Compression == kTIFFDeflate) {
        rowsPerStrip = std::max<int64_t>(1, kDeflateStripBytes / std::max<int64_t>(1, rowBytes));
    } else {
        const int64_t strips = std::max<int64_t>(1, int64_t(h) * B->GetRowLen() / kStripBytes);
        rowsPerStrip = std::max<int64_t>(1, h / strips);
    }
    rowsPerStrip = std::min<int64_t>(rowsPerStrip, h);
    std::vector<uint32_t> offsets, counts;
    if (L.Compression == kTIFFDeflate) {
        WriteDeflateStrips(S, Base, B, L, rowBytes, int(rowsPerStrip), offsets, counts, Progress, Aborting);
    } else {
        std::vector<uint8_t> row(static_cast<size_t>(rowBytes)), out;
        for (int y0 = 0; y0 < h && !Aborting; y0 += int(rowsPerStrip)) {
            const int64_t start = TDirectory::AlignedPosition(S, Base, Aborting);
            const int rows = int(std::min<int64_t>(rowsPerStrip, h - y0));
            if (L.Fax()) {
                // The bitmap's rows are 1 = white, as the fax coder takes them.
                std::vector<uint8_t> rowsData(size_t(rows * rowBytes));
                for (int y = y0; y < y0 + rows; ++y)
                    std::memcpy(rowsData.data() + (y - y0) * rowBytes, B->GetScanline(y), size_t(rowBytes));
                out.clear();
                RDCCITTEncodeRows(rowsData.data(), rowBytes, B->GetWidth(), rows,
                                  TFaxFormat{L.Compression, L.TwoDimensional ? 1 : 0, L.FillOrder}, out);
                SafeStreamWrite(S, Aborting, out.data(), int64_t(out.size()));
                offsets.push_back(uint32_t(start));
                counts.push_back(uint32_t(S->GetPosition() - Base - start));
                continue;
            }
            std::unique_ptr<TRDLZWState> lzw;
            for (int y = y0; y < y0 + rows && !Aborting; ++y) {
                if (Progress.ProgressProc) Progress.ProgressProc(Progress.Sender, int(int64_t(y) * 100 / h));
                FileRow(B, L, y, row);
                out.clear();
                switch (L.Compression) {
                case kTIFFLZW: L.LZW(row.data(), int32_t(rowBytes), S, lzw, Aborting); break;
                case kTIFFPackBits: PackBits(row.data(), rowBytes, out); break;
                default: out = row; break;
                }
                if (!out.empty()) SafeStreamWrite(S, Aborting, out.data(), int64_t(out.size()));
            }
            if (L.Compression == kTIFFLZW) L.LZW(nullptr, 0, S, lzw, Aborting);
            offsets.push_back(uint32_t(start));
            counts.push_back(uint32_t(S->GetPosition() - Base - start));
        }
    }
    Dir.Long(278, uint32_t(rowsPerStrip));
    Dir.Longs(273, offsets);
    Dir.Longs(279, counts);
    (void)Progress;
}

// IPTC, XMP, imaging annotations and the ICC profile (unless it was applied to the pixels).
void MetadataTags(TIOParamsVals& P, TDirectory& Dir) {
    if (P.IPTC_List && P.IPTC_List->Count() > 0) {
        std::vector<uint8_t> b;
        P.IPTC_List->SaveToStandardBuffer(b, false);
        if (!b.empty()) {
            const auto n = uint32_t((b.size() + 3) / 4);
            b.resize(size_t(n) * 4, 0);
            Dir.Add(33723, rdtLONG, n, std::move(b));
        }
    }
    if (!P.XMP_INFO.empty()) Dir.Byte(700, std::vector<uint8_t>(P.XMP_INFO.begin(), P.XMP_INFO.end()));
    if (P.ImagingAnnotations && P.ImagingAnnotations->Count() > 0) {
        std::vector<uint8_t> b;
        P.ImagingAnnotations->SaveToStandardBuffer(b);
        if (!b.empty()) Dir.Byte(32932, std::move(b));
    }
    if (P.EmbeddedICC && P.EmbeddedICC->GetRawLength() > 0 && !P.EmbeddedICC->Applied)
        Dir.Undefined(34675, P.EmbeddedICC->GetRaw());
}

void ImageTags(TRDBitmap* B, const TLayout& L, TIOParamsVals& P, TDirectory& Dir) {
    Dir.Long(254, 0);
    Dir.Long(256, uint32_t(B->GetWidth()));
    Dir.Long(257, uint32_t(B->GetHeight()));
    if (L.Samples == 1) Dir.Short(258, uint32_t(L.Bits));
    else if (L.Samples == 3) Dir.Shorts(258, {uint32_t(L.Bits), uint32_t(L.Bits), uint32_t(L.Bits)});
    else Dir.Shorts(258, {uint32_t(L.Bits), uint32_t(L.Bits), uint32_t(L.Bits), uint32_t(L.Bits)});
    Dir.Short(259, uint32_t(L.Compression));
    Dir.Short(262, uint32_t(L.Photometric));
    Dir.Text(269, P.TIFF_DOCUMENTNAME);
    Dir.Short(277, uint32_t(L.Samples));
    Dir.Short(284, 1);
    if (L.Fax()) {
        Dir.Short(266, uint32_t(L.FillOrder));
        Dir.Short(327, 0);
        if (L.Compression == kTIFFGroup3) Dir.Long(292, L.TwoDimensional ? 1 : 0);
        if (L.Compression == kTIFFGroup4) Dir.Long(293, 0);
    }
    Dir.Text(285, P.TIFF_PAGENAME);
    if (P.TIFF_XPOS != 0) Dir.Rationals(286, {double(P.TIFF_XPOS)});
    if (P.TIFF_YPOS != 0) Dir.Rationals(287, {double(P.TIFF_YPOS)});
    if (L.Alpha) Dir.Short(338, 2);
    if (L.Predictor) Dir.Short(317, 2);
    if (L.Photometric == kPhotoYCbCr) {
        Dir.Shorts(530, {2, 2});
        Dir.Rationals(532, std::vector<double>{0, 255, 128, 255, 128, 255});
    }
    if (P.TIFF_PAGENUMBER >= 0 || P.TIFF_PAGECOUNT >= 0)
        Dir.Shorts(297, {uint32_t(std::max(P.TIFF_PAGENUMBER, 0)), uint32_t(std::max(P.TIFF_PAGECOUNT, 0))});
    MetadataTags(P, Dir);
    if (L.Photometric == kPhotoPalette) {
        std::vector<uint8_t> b;
        const int n = 1 << L.Bits;
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < n; ++i) {
                TRGB rgb{};
                if (i < B->GetPaletteLen()) B->GetPaletteColor(i, rgb);
                const uint32_t v = uint32_t(c == 0 ? rgb.R : c == 1 ? rgb.G : rgb.B) * 257;
                b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8));
            }
        Dir.Add(320, rdtSHORT, 3 * n, std::move(b));
    }
}

void DescriptionTags(TIOParamsVals& P, TDirectory& Dir) {
    Dir.Text(270, P.TIFF_IMAGEDESCRIPTION);
    Dir.Rationals(282, {double(P.DPIX)});
    Dir.Rationals(283, {double(P.DPIY)});
    Dir.Short(296, 2);
}

// Written only when the field holds a value (not 0 / -1 / empty): a save never
// invents a tag the source did not have. Signed values are SRATIONAL.
struct TRationalField {
    uint16_t Tag;
    double TIOExifFields::*Field;
    bool Signed;
};
constexpr TRationalField kExifRationals[] = {
    {33434, &TIOExifFields::EXIF_EXPOSURETIME, false},
    {33437, &TIOExifFields::EXIF_FNUMBER, false},
    {37122, &TIOExifFields::EXIF_COMPRESSEDBITSPERPIXEL, false},
    {37377, &TIOExifFields::EXIF_SHUTTERSPEEDVALUE, true},
    {37378, &TIOExifFields::EXIF_APERTUREVALUE, false},
    {37379, &TIOExifFields::EXIF_BRIGHTNESSVALUE, true},
    {37380, &TIOExifFields::EXIF_EXPOSUREBIASVALUE, true},
    {37381, &TIOExifFields::EXIF_MAXAPERTUREVALUE, false},
    {37382, &TIOExifFields::EXIF_SUBJECTDISTANCE, false},
    {37386, &TIOExifFields::EXIF_FOCALLENGTH, false},
    {41486, &TIOExifFields::EXIF_FOCALPLANEXRESOLUTION, false},
    {41487, &TIOExifFields::EXIF_FOCALPLANEYRESOLUTION, false},
    {41493, &TIOExifFields::EXIF_EXPOSUREINDEX, false},
};
// Shorts whose cleared value is 0.
constexpr TField<int32_t> kExifShorts[] = {
    {34850, &TIOExifFields::EXIF_EXPOSUREPROGRAM}, {37383, &TIOExifFields::EXIF_METERINGMODE},
    {37384, &TIOExifFields::EXIF_LIGHTSOURCE},     {37385, &TIOExifFields::EXIF_FLASH},
    {40961, &TIOExifFields::EXIF_COLORSPACE},      {40962, &TIOExifFields::EXIF_EXIFIMAGEWIDTH},
    {40963, &TIOExifFields::EXIF_EXIFIMAGEHEIGHT}, {41488, &TIOExifFields::EXIF_FOCALPLANERESOLUTIONUNIT},
    {41495, &TIOExifFields::EXIF_SENSINGMETHOD},
};
// Shorts whose cleared value is -1.
constexpr TField<int32_t> kExifOptionalShorts[] = {
    {41986, &TIOExifFields::EXIF_EXPOSUREMODE},
    {41987, &TIOExifFields::EXIF_WHITEBALANCE},
    {41989, &TIOExifFields::EXIF_FOCALLENGTHIN35MMFILM},
    {41990, &TIOExifFields::EXIF_SCENECAPTURETYPE},
    {41991, &TIOExifFields::EXIF_GAINCONTROL},
    {41992, &TIOExifFields::EXIF_CONTRAST},
    {41993, &TIOExifFields::EXIF_SATURATION},
    {41994, &TIOExifFields::EXIF_SHARPNESS},
    {41996, &TIOExifFields::EXIF_SUBJECTDISTANCERANGE},
};
// One UNDEFINED byte each.
constexpr TField<int32_t> kExifBytes[] = {
    {41728, &TIOExifFields::EXIF_FILESOURCE},
    {41729, &TIOExifFields::EXIF_SCENETYPE},
};

bool AnyNonZero(const double* V, int N) {
    for (int i = 0; i < N; ++i)
        if (V[i] != 0) return true;
    return false;
}

// The description tags of an EXIF-carrying image: exact resolutions, and the
// TIFF description when the EXIF one is empty.
void ExifDescriptionTags(TIOParamsVals& P, TDirectory& Dir) {
    Dir.Text(270, P.EXIF_IMAGEDESCRIPTION.empty() ? P.TIFF_IMAGEDESCRIPTION : P.EXIF_IMAGEDESCRIPTION);
    Dir.Rationals(282, {P.EXIF_XRESOLUTION != 0 ? P.EXIF_XRESOLUTION : double(P.DPIX)});
    Dir.Rationals(283, {P.EXIF_YRESOLUTION != 0 ? P.EXIF_YRESOLUTION : double(P.DPIY)});
    Dir.Short(274, uint32_t(std::max(P.TIFF_ORIENTATION, 1)));
    Dir.Short(296, 2);
    Dir.Text(305, P.EXIF_SOFTWARE);
    if (P.EXIF_XPRATING >= 0) Dir.Short(18246, uint32_t(P.EXIF_XPRATING));
    Dir.WideText(40091, P.EXIF_XPTITLE);
    Dir.WideText(40092, P.EXIF_XPCOMMENT);
    Dir.WideText(40093, P.EXIF_XPAUTHOR);
    Dir.WideText(40094, P.EXIF_XPKEYWORDS);
    Dir.WideText(40095, P.EXIF_XPSUBJECT);
    Dir.Text(315, P.EXIF_ARTIST);
    Dir.Text(271, P.EXIF_MAKE);
    Dir.Text(272, P.EXIF_MODEL);
    Dir.Text(306, P.EXIF_DATETIME);
    if (AnyNonZero(P.EXIF_WhitePoint, 2)) Dir.Rationals(318, {P.EXIF_WhitePoint, P.EXIF_WhitePoint + 2});
    if (P.EXIF_YCbCrPositioning > 0) Dir.Short(531, uint32_t(P.EXIF_YCbCrPositioning));
    if (AnyNonZero(P.EXIF_PrimaryChromaticities, 6))
        Dir.Rationals(319, {P.EXIF_PrimaryChromaticities, P.EXIF_PrimaryChromaticities + 6});
    if (AnyNonZero(P.EXIF_YCbCrCoefficients, 3))
        Dir.Rationals(529, {P.EXIF_YCbCrCoefficients, P.EXIF_YCbCrCoefficients + 3});
    if (AnyNonZero(P.EXIF_ReferenceBlackWhite, 6))
        Dir.Rationals(532, {P.EXIF_ReferenceBlackWhite, P.EXIF_ReferenceBlackWhite + 6});
    Dir.Text(33432, P.EXIF_COPYRIGHT);
}

// The maker note as a directory of its own at its place in the stream, every
// entry kept, its values after the entries at even offsets counted from the header.
void WriteMakerNote(TStream* S, int64_t Base, TIOParamsVals& P, TDirectory& E, bool& Aborting) {
    if (!P.EXIF_MakerNote) return;
    TMemoryStream& data = P.EXIF_MakerNote->Data;
    if (data.GetSize() < 12) return;
    const auto* note = static_cast<const uint8_t*>(data.GetMemory());
    const size_t size = size_t(data.GetSize());
    const size_t count = size_t(note[0] | note[1] << 8);
    if (size < 2 + 12 * count) return;
    std::vector<uint8_t> out(note, note + 2 + 12 * count);
    const uint32_t at = TDirectory::AlignedPosition(S, Base, Aborting);
    for (size_t i = 0; i < count; ++i) {
        const size_t e0 = 2 + 12 * i; // an index: the values below move the buffer
        const uint8_t* e = out.data() + e0;
        const uint16_t type = uint16_t(e[2] | e[3] << 8);
        const uint32_t n = uint32_t(e[4] | e[5] << 8 | e[6] << 16 | uint32_t(e[7]) << 24);
        const uint64_t length = uint64_t(n) * uint64_t(std::max(RDTIFFTypeSize(type), 1));
        if (length <= 4) continue;
        const uint32_t from = uint32_t(e[8] | e[9] << 8 | e[10] << 16 | uint32_t(e[11]) << 24);
        if (from > size || length > size - from) {
            std::memset(out.data() + e0 + 4, 0, 8); // a value outside the note: the entry is kept empty
            continue;
        }
        if (out.size() & 1) out.push_back(0);
        const uint32_t place = at + uint32_t(out.size());
        out.insert(out.end(), note + from, note + from + length);
        for (int k = 0; k < 4; ++k) out[e0 + 8 + size_t(k)] = uint8_t(place >> (8 * k));
    }
    SafeStreamWrite(S, Aborting, out.data(), int64_t(out.size()));
    std::vector<uint8_t> field(4);
    for (int k = 0; k < 4; ++k) field[size_t(k)] = uint8_t(at >> (8 * k));
    E.Add(37500, rdtUNDEFINED, uint32_t(out.size()), std::move(field));
}

void ExifDirectoryTags(TIOParamsVals& P, TDirectory& E) {
    for (const auto& f : kExifRationals)
        if (P.*f.Field != 0) E.Rationals(f.Tag, {P.*f.Field}, f.Signed);
    for (const auto& f : kExifShorts)
        if (P.*f.Field != 0) E.Short(f.Tag, uint32_t(P.*f.Field));
    for (const auto& f : kExifOptionalShorts)
        if (P.*f.Field >= 0) E.Short(f.Tag, uint32_t(P.*f.Field));
    for (const auto& f : kExifBytes)
        if (P.*f.Field != 0) E.Undefined(f.Tag, {uint8_t(P.*f.Field)});
    if (P.EXIF_ISOSpeedRatings[1] != 0)
        E.Shorts(34855, {uint32_t(P.EXIF_ISOSpeedRatings[0]), uint32_t(P.EXIF_ISOSpeedRatings[1])});
    else if (P.EXIF_ISOSpeedRatings[0] != 0) E.Short(34855, uint32_t(P.EXIF_ISOSpeedRatings[0]));
    if (P.EXIF_DIGITALZOOMRATIO >= 0) E.Rationals(41988, {P.EXIF_DIGITALZOOMRATIO});
    const std::string version = P.EXIF_EXIFVERSION.size() == 4 ? P.EXIF_EXIFVERSION : "0220";
    E.Undefined(36864, std::vector<uint8_t>(version.begin(), version.end()));
    for (const auto& f : kExifTexts) E.Text(f.Tag, P.*f.Field);
    if (P.EXIF_FLASHPIXVERSION.size() == 4)
        E.Undefined(40960, std::vector<uint8_t>(P.EXIF_FLASHPIXVERSION.begin(), P.EXIF_FLASHPIXVERSION.end()));
    if (!P.EXIF_USERCOMMENT.empty()) {
        std::string code = P.EXIF_USERCOMMENTCODE;
        code.resize(8, '\0');
        std::string all = code + P.EXIF_USERCOMMENT;
        E.Undefined(37510, std::vector<uint8_t>(all.begin(), all.end()));
    }
}

void GPSDirectoryTags(TIOParamsVals& P, TDirectory& G) {
    G.Byte(0, RDTIFFTextToVersionID(P.EXIF_GPSVERSIONID));
    for (const auto& f : kGPSInlineTexts) G.Text(f.Tag, P.*f.Field);
    for (const auto& f : kGPSTexts) G.Text(f.Tag, P.*f.Field);
    for (const auto& t : kGPSTriples)
        if (P.*t.Fields[0] != 0 || P.*t.Fields[1] != 0 || P.*t.Fields[2] != 0)
            G.Rationals(t.Tag, {P.*t.Fields[0], P.*t.Fields[1], P.*t.Fields[2]});
    for (const auto& f : kGPSRationals)
        if (P.*f.Field != 0) G.Rationals(f.Tag, {P.*f.Field});
    if (!P.EXIF_GPSALTITUDEREF.empty()) G.Byte(5, {uint8_t(std::atoi(P.EXIF_GPSALTITUDEREF.c_str()))});
}

// The EXIF and GPS directories go out before the image directory that points at them.
void WriteExif(TStream* S, int64_t Base, TIOParamsVals& P, TDirectory& Dir, bool& Aborting) {
    ExifDescriptionTags(P, Dir);
    TDirectory exif;
    ExifDirectoryTags(P, exif);
    WriteMakerNote(S, Base, P, exif, Aborting);
    Dir.Offset(34665, exif.Write(S, Base, 0, Aborting));
    if (!P.EXIF_GPSVERSIONID.empty()) {
        TDirectory gps;
        GPSDirectoryTags(P, gps);
        Dir.Offset(34853, gps.Write(S, Base, 0, Aborting));
    }
}

} // namespace

void RDTIFFDoubleToRational(double Value, int32_t& Numerator, int32_t& Denominator) {
    int64_t d = 1000000;
    while (d > 1 && std::fabs(Value * double(d)) > 2147483640.0) d /= 10;
    double n = std::nearbyint(Value * double(d));
    n = std::clamp(n, -2147483647.0, 2147483647.0);
    Numerator = int32_t(n);
    Denominator = int32_t(d);
}

namespace {

// Count pixels of row Y of any format as colours.
void RowColours(TRDBitmap* B, int Y, std::vector<TRGB>& Out) {
    std::vector<TRGB> palette(size_t(std::max(B->GetPaletteLen(), 0)));
    for (size_t i = 0; i < palette.size(); ++i) B->GetPaletteColor(int(i), palette[i]);
    Out.resize(size_t(B->GetWidth()));
    pixcolor::RowToRGB(B->GetPixelFormat(), palette.empty() ? nullptr : palette.data(), B->GetScanline(Y),
                       B->GetWidth(), Out.data());
}

// The image to write when the parameters ask for one sample of fewer bits than
// the bitmap holds: a bilevel copy, or a quantized palette or grey copy. Null
// when the bitmap is written as it is. PackedBits gets the sample depth of
// palette and grey output below 8 bits.
std::unique_ptr<TRDBitmap> PrepareImage(TRDBitmap* B, TIOParamsVals& P, int& PackedBits) {
    PackedBits = 8;
    const TRDPixelFormat f = B->GetPixelFormat();
    // Formats the file has no layout for are written as 24-bit colour (their
    // rows would otherwise be read as three-byte pixels), alpha kept.
    if (f == rd32RGB || f == rd32f || f == rdCIELab) {
        auto colour = std::make_unique<TRDBitmap>();
        colour->Assign(B);
        colour->SetPixelFormat(rd24RGB);
        if (auto fewer = PrepareImage(colour.get(), P, PackedBits)) return fewer;
        return colour;
    }
    const int bits = P.BITSPERSAMPLE;
    if (P.SAMPLESPERPIXEL != 1 || f == rd1g) return nullptr;
    if (bits == 1) {
        TRGB dark, light;
        if (auto two = RDBitmapToBWIfTwoColors(B, dark, light)) return two;
        auto bw = std::make_unique<TRDBitmap>();
        bw->Allocate(B->GetWidth(), B->GetHeight(), rd1g);
        bw->CopyAndConvertFormat(B);
        return bw;
    }
    if (!((bits >= 2 && bits <= 8) || bits == 16)) return nullptr;
    if ((f == rd8g || f == rd8p) && bits == 8) return nullptr;
    if (f == rd16g && bits == 16) return nullptr;
    // Only the lossless compressions keep the quantized samples; fax needs one bit.
    if (P.TIFF_COMPRESSION != 5 && P.TIFF_COMPRESSION != 8 && P.TIFF_COMPRESSION != 9 && P.TIFF_COMPRESSION != 10)
        P.TIFF_COMPRESSION = 0;
    const int colours = bits == 16 ? 256 : 1 << bits;
    std::vector<TRGB> palette(static_cast<size_t>(colours));
    TRDQuantizer quantizer(B, palette.data(), colours);
    const bool grey = B->IsGrayScale();
    const TRDPixelFormat to = grey && bits == 16 ? rd16g : grey ? rd8g : rd8p;
    auto out = std::make_unique<TRDBitmap>(B->GetWidth(), B->GetHeight(), to);
    if (to == rd8p)
        for (int i = 0; i < colours; ++i) out->SetPaletteColor(i, palette[size_t(i)]);
    std::vector<TRGB> row;
    for (int y = 0; y < B->GetHeight(); ++y) {
        RowColours(B, y, row);
        uint8_t* d = out->GetScanline(y);
        for (int x = 0; x < B->GetWidth(); ++x) {
            const int index = std::clamp(quantizer.RGBIndex(row[size_t(x)]), 0, colours - 1);
            if (to == rd16g) reinterpret_cast<uint16_t*>(d)[x] = uint16_t(index * 257);
            else d[x] = uint8_t(index);
        }
    }
    if (bits < 8) PackedBits = bits;
    return out;
}

} // namespace

namespace {

// Where a page inserted at Index goes in the chain of an existing little-endian
// structure at Base: the link field to patch, the value it held (the new page's
// next directory) and the number of directories. False when the structure is
// not one this writer can extend.
bool FindInsertionPoint(TStream* S, int64_t Base, int Index, int64_t& Link, uint32_t& Next, int& Count) {
    uint8_t header[8];
    S->SetPosition(Base);
    if (S->Read(header, 8) != 8 || header[0] != 'I' || header[1] != 'I' || LoadLE16(header + 2) != kTIFFVersion)
        return false;
    const int64_t size = S->GetSize();
    Link = Base + 4;
    Next = LoadLE32(header + 4);
    Count = 0;
    int64_t link = Link;
    uint32_t value = Next;
    // The offsets met: rising ones in order, as a written chain runs, and the others apart.
    std::vector<uint32_t> rising;
    std::unordered_set<uint32_t> others;
    auto met = [&](uint32_t V) {
        if (rising.empty() || V > rising.back()) return false;
        return std::binary_search(rising.begin(), rising.end(), V) || others.contains(V);
    };
    for (int i = 0;; ++i) {
        if (i == Index || (value == 0 && i < Index)) Link = link, Next = value;
        if (value == 0) break;
        // A chain that loops or leaves the file ends where it broke.
        if (met(value) || Base + int64_t(value) + 2 > size) break;
        if (rising.empty() || value > rising.back()) rising.push_back(value);
        else others.insert(value);
        ++Count;
        uint8_t n[2];
        S->SetPosition(Base + value);
        if (S->Read(n, 2) != 2) break;
        link = Base + value + 2 + 12 * int64_t(LoadLE16(n));
        uint8_t v[4];
        S->SetPosition(link);
        if (link + 4 > size || S->Read(v, 4) != 4) break;
        value = LoadLE32(v);
    }
    return true;
}

} // namespace

int32_t RDWriteTIFFStream(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress) {
    return RDWriteTIFFStream(Stream, false, Bitmap, Params, Progress);
}

int32_t RDWriteTIFFStream(TStream* Stream, bool InsertMode, TRDBitmap* Bitmap, TIOParamsVals& Params,
                          TRDProgressRecord& Progress) {
    bool localAbort = false;
    bool& aborting = Progress.AbortFlag ? *Progress.AbortFlag : localAbort;
    const int64_t base = Stream->GetPosition();
    int64_t link = 0;
    uint32_t next = 0;
    int pages = 0;
    if (InsertMode) {
        if (!FindInsertionPoint(Stream, base, Params.TIFF_IMAGEINDEX, link, next, pages)) {
            Stream->SetPosition(base);
            aborting = true;
            Progress.FailReason = "not a little-endian TIFF to insert into";
            return 0;
        }
        // The other pages stay as they are: the new one goes after everything.
        Stream->SetPosition(Stream->GetSize());
    } else {
        const uint8_t reserved[8] = {};
        SafeStreamWrite(Stream, aborting, reserved, 8);
    }
    TDirectory dir;
    if (Params.EXIF_HASEXIF) WriteExif(Stream, base, Params, dir, aborting);
    else DescriptionTags(Params, dir);
    if (Bitmap && !Bitmap->IsEmpty()) {
        TRDAccessModeScope access(Bitmap, rdaRead);
        int packedBits = 8;
        const std::unique_ptr<TRDBitmap> prepared = PrepareImage(Bitmap, Params, packedBits);
        TRDBitmap* image = prepared ? prepared.get() : Bitmap;
        const TLayout layout = ChooseLayout(image, Params, packedBits);
        ImageTags(image, layout, Params, dir);
        WriteStrips(Stream, base, image, layout, dir, Progress, aborting);
    }
    if (aborting || Aborted(Progress)) return 0;
    const uint32_t at = dir.Write(Stream, base, InsertMode ? next : 0, aborting);
    if (aborting) return 0;
    const int64_t end = Stream->GetPosition();
    if (InsertMode) {
        const uint8_t field[4] = {uint8_t(at), uint8_t(at >> 8), uint8_t(at >> 16), uint8_t(at >> 24)};
        Stream->SetPosition(link);
        SafeStreamWrite(Stream, aborting, field, 4);
    } else {
        const uint8_t header[8] = {
            'I', 'I', uint8_t(kTIFFVersion), 0, uint8_t(at), uint8_t(at >> 8), uint8_t(at >> 16), uint8_t(at >> 24)};
        Stream->SetPosition(base);
        SafeStreamWrite(Stream, aborting, header, 8);
    }
    Stream->SetPosition(end);
    return aborting ? 0 : pages + 1;
}

} // namespace tess
