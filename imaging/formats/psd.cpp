#include "imaging/formats/psd.h"

#include "imaging/core/icc.h"
#include "imaging/core/iptc.h"
#include "imaging/core/readahead.h"
#include "imaging/core/resample.h"
#include "imaging/core/streams.h"
#include "imaging/formats/jpeg.h"

#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/iosettings.h"
#include "imaging/io/pixelrowconvert.h"
#include "platform/sys/scopeguard.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace tess {
namespace {

constexpr int MaxChannels = 56;

// The bitmap format of a colour mode and depth; rdNull when not read.
TRDPixelFormat FormatOf(int Mode, int Depth) {
    switch (Mode) {
    case 0: return Depth == 1 ? rd1g : rdNull;
    case 1:
    case 8: return Depth == 8 ? rd8g : (Depth == 16 ? rd16g : rdNull);
    case 2: return Depth == 8 ? rd8p : rdNull;
    case 3: return Depth == 8 ? rd24RGB : (Depth == 16 ? rdRGB48 : rdNull);
    case 4: return Depth == 8 || Depth == 16 ? rdCMYK : rdNull;
    case 9: return Depth == 8 || Depth == 16 ? rdCIELab : rdNull;
    default: return rdNull;
    }
}

int ColourChannels(int Mode) { return Mode == 3 || Mode == 9 ? 3 : (Mode == 4 ? 4 : 1); }
bool HasAlphaSlot(int Mode) { return Mode != 0 && Mode != 2; }

// Big-endian reads that remember a short read.
class TReader {
public:
    explicit TReader(TStream* S) : FStream(S) {}
    bool Bytes(void* Buffer, int64_t Count) {
        if (Count < 0 || (Count > 0 && FStream->Read(Buffer, Count) != Count)) Ok = false;
        return Ok;
    }
    // As many of Count bytes as the stream still holds; none once a read fell short.
    int64_t Take(void* Buffer, int64_t Count) {
        if (!Ok || Count <= 0) return 0;
        const int64_t got = std::max<int64_t>(0, FStream->Read(Buffer, Count));
        if (got < Count) Ok = false;
        return got;
    }
    // What the stream holds from the position on.
    int64_t Left() { return std::max<int64_t>(0, FStream->GetSize() - FStream->GetPosition()); }
    uint32_t U(int Size) {
        uint8_t b[4] = {};
        if (!Bytes(b, Size)) return 0;
        uint32_t v = 0;
        for (int i = 0; i < Size; ++i) v = v << 8 | b[i];
        return v;
    }
    int64_t Pos() { return FStream->GetPosition(); }
    void Seek(int64_t P) { FStream->SetPosition(P); }
    int64_t Size() { return FStream->GetSize(); }
    bool Ok = true;

private:
    TStream* FStream;
};

// The reason reaches the component too (its load's fail reason).
bool Fail(TRDProgressRecord& Progress, const char* Why) {
    RDReaderFail(Progress, Why);
    return false;
}

struct THeader {
    int Channels = 0, Height = 0, Width = 0, Depth = 0, Mode = 0;
};

bool ReadHeader(TReader& R, THeader& H) {
    char sig[4];
    if (!R.Bytes(sig, 4) || std::memcmp(sig, "8BPS", 4) != 0 || R.U(2) != 1) return false;
    uint8_t reserved[6];
    R.Bytes(reserved, 6);
    H.Channels = int(R.U(2)), H.Height = int(R.U(4)), H.Width = int(R.U(4)), H.Depth = int(R.U(2)),
    H.Mode = int(R.U(2));
    return R.Ok && H.Channels >= 1 && H.Channels <= 24 && H.Depth >= 1 && H.Depth <= 16 && H.Mode < 10;
}

// Decodes one PackBits row of Count bytes into Row; output past the row's end is dropped.
void UnpackBits(const uint8_t* In, size_t Count, uint8_t* Row, size_t RowBytes) {
    size_t i = 0, o = 0;
    while (i < Count && o < RowBytes) {
        int n = In[i++];
        if (n < 128) {
            size_t len = std::min<size_t>(size_t(n) + 1, Count - i);
            size_t take = std::min(len, RowBytes - o);
            std::memcpy(Row + o, In + i, take);
            i += len, o += take;
        } else if (n > 128) {
            if (i >= Count) break;
            size_t take = std::min<size_t>(size_t(257 - n), RowBytes - o);
            std::memset(Row + o, In[i++], take);
            o += take;
        }
    }
}

// An indexed picture's transparency index (none below 0) becomes its alpha:
// 0 on the pixels of that index, 255 elsewhere.
void IndexToAlpha(TRDBitmap* B, int Index) {
    if (Index < 0 || Index > 255) return;
    TRDBitmap* a = B->GetAlphaChannel();
    const int w = B->GetWidth();
    for (int y = 0; y < B->GetHeight(); ++y) {
        const uint8_t* row = B->GetScanline(y);
        uint8_t* alpha = a->GetScanline(y);
        for (int x = 0; x < w; ++x) alpha[x] = row[x] == Index ? 0 : 255;
    }
    a->FullFlag = false;
}

// Places one decoded row of channel Channel (-1: alpha) into row Y.
void PlaceRow(TRDBitmap* B, int Mode, int Depth, int Channel, int Y, const uint8_t* Row) {
    const int w = B->GetWidth();
    auto sample = [&](int X) { return Depth == 16 ? Row[2 * X] : Row[X]; }; // high byte for 8-bit targets
    if (Channel < 0) {
        uint8_t* a = B->GetAlphaChannel()->GetScanline(Y);
        for (int x = 0; x < w; ++x) a[x] = sample(x);
        B->GetAlphaChannel()->FullFlag = false;
        return;
    }
    uint8_t* d = B->GetScanline(Y);
    switch (B->GetPixelFormat()) {
    case rd1g:
        for (int i = 0; i < (w + 7) / 8; ++i) d[i] = uint8_t(~Row[i]); // a set bit is black in the file
        return;
    case rd8g:
    case rd8p: std::memcpy(d, Row, size_t(w)); return;
    case rd16g:
        for (int x = 0; x < w; ++x) d[2 * x] = Row[2 * x + 1], d[2 * x + 1] = Row[2 * x];
        return;
    case rd24RGB:
        for (int x = 0; x < w; ++x) d[3 * x + 2 - Channel] = Row[x];
        return;
    case rdRGB48:
        for (int x = 0; x < w; ++x) d[6 * x + 2 * Channel] = Row[2 * x + 1], d[6 * x + 2 * Channel + 1] = Row[2 * x];
        return;
    case rdCMYK:
        for (int x = 0; x < w; ++x) d[4 * x + Channel] = sample(x);
        return;
    case rdCIELab:
        for (int x = 0; x < w; ++x) d[3 * x + Channel] = uint8_t(sample(x) - (Channel ? 128 : 0));
        return;
    default: return;
    }
    (void)Mode;
}

// Reads Rows rows of one channel: raw rows or PackBits rows whose byte
// counts come from Counts. A file cut short completes with what it holds:
// the rest of the row it ends in, and every row after it, are Fill.
void ReadRows(TReader& R, int Compression, const std::vector<uint16_t>& Counts, size_t& Next, int Rows, size_t RowBytes,
              uint8_t Fill, const std::function<void(int, const uint8_t*)>& Put) {
    std::vector<uint8_t> row(RowBytes), packed;
    for (int y = 0; y < Rows; ++y) {
        RDLoadWork(TRDLoadWork::CopyPixel, int64_t(RowBytes));
        if (!R.Ok) {
            std::fill(row.begin(), row.end(), Fill);
        } else if (Compression == 0) {
            const int64_t got = R.Take(row.data(), int64_t(RowBytes));
            std::fill(row.begin() + got, row.end(), Fill);
        } else {
            packed.resize(Next < Counts.size() ? Counts[Next] : 0);
            ++Next;
            const int64_t got = R.Take(packed.data(), int64_t(packed.size()));
            std::fill(row.begin(), row.end(), R.Ok ? 0 : Fill);
            UnpackBits(packed.data(), size_t(got), row.data(), RowBytes);
        }
        Put(y, row.data());
    }
}

// A table the file ends inside keeps its missing counts at 0.
void ReadCounts(TReader& R, size_t N, std::vector<uint16_t>& Counts) {
    Counts.assign(N, 0);
    for (size_t i = 0; i < N && R.Ok; ++i) Counts[i] = uint16_t(R.U(2));
}

struct TLayerRecord {
    int Top = 0, Left = 0, Bottom = 0, Right = 0;
    std::vector<std::pair<int, uint32_t>> Channels; // id, length
    int MaskTop = 0, MaskLeft = 0, MaskBottom = 0, MaskRight = 0;
    bool HasMask = false;
    uint8_t Opacity = 255, Clipping = 0, Flags = 0;
    std::string Name;
};

bool AllocateChecked(TRDBitmap* B, int W, int H, TRDPixelFormat F) {
    return W > 0 && H > 0 && RDImageSizeAllowed(W, H) && B->Allocate(W, H, F);
}

// PackBits gives at most 128 bytes for every 2 read, so a rectangle larger
// than its channel data can fill is a damaged record, not a plane to allocate.
constexpr int64_t kPackBitsExpansion = 64;
bool PlaneFits(int64_t W, int64_t H, int Depth, int64_t ChannelLength) {
    return double(W) * double(H) * Depth / 8 <= double(kPackBitsExpansion) * double(ChannelLength) + 64;
}

// The layers a load keeps count together: past the floor, each is paid for
// by the data of the channels that fill it (Planes of them, Bytes in all, as
// far as the file holds them).
bool LayerPaid(int64_t W, int64_t H, int Depth, int Planes, int64_t Bytes, int64_t Expansion = kPackBitsExpansion) {
    const int64_t units = (W * Depth + 7) / 8 * H * Planes;
    return RDImageDataAllowed(units, Bytes, Expansion, RDImageCost(W, H, Depth * Planes));
}

// A fill for the bytes a cut file does not hold: colours read as 0, and the
// alpha and mask planes as opaque, so that what the file holds stays seen.
constexpr uint8_t kColourFill = 0, kAlphaFill = 255;

} // namespace

bool RDTryPSDStream(TStream* Stream) {
    int64_t p = Stream->GetPosition();
    TReader r(Stream);
    THeader h;
    bool ok = ReadHeader(r, h);
    Stream->SetPosition(p);
    return ok;
}

namespace {

// The thumbnail resource: a 28-byte header, then a JPEG stream.
void ReadThumbnail(const std::vector<uint8_t>& Data, TIOParamsVals& Params) {
    if (Data.size() <= 28) return;
    TRDMemStream jpeg(Data.data() + 28, int64_t(Data.size() - 28));
    TIOParamsVals scratch(nullptr);
    bool aborting = false;
    TRDProgressRecord progress;
    progress.AbortFlag = &aborting;
    if (!Params.EXIF_Thumbnail) Params.EXIF_Thumbnail = std::make_unique<TRDBitmap>();
    RDReadJPEGStream(&jpeg, nullptr, Params.EXIF_Thumbnail.get(), scratch, progress, false, false, false, false, false,
                     false, -1, false);
    if (aborting) Params.EXIF_Thumbnail->FreeImage(true);
}

std::vector<uint8_t> MakeThumbnailResource(TRDBitmap* Thumbnail) {
    TMemoryStream jpeg;
    TIOParamsVals scratch(nullptr);
    bool aborting = false;
    TRDProgressRecord progress;
    progress.AbortFlag = &aborting;
    TRDBitmap rgb;
    rgb.Assign(Thumbnail);
    if (rgb.GetPixelFormat() != rd24RGB) rgb.SetPixelFormat(rd24RGB);
    RDWriteJPEGStream(&jpeg, &rgb, scratch, progress);
    if (aborting || jpeg.GetSize() == 0) return {};
    const uint32_t w = uint32_t(rgb.GetWidth()), h = uint32_t(rgb.GetHeight()), n = uint32_t(jpeg.GetSize());
    std::vector<uint8_t> out;
    auto put = [&](uint32_t V, int Size) {
        for (int i = Size - 1; i >= 0; --i) out.push_back(uint8_t(V >> (8 * i)));
    };
    put(1, 4), put(w, 4), put(h, 4), put(w * 3, 4), put(w * h * 3, 4), put(n, 4), put(24, 2), put(1, 2);
    const auto* p = static_cast<const uint8_t*>(jpeg.GetMemory());
    out.insert(out.end(), p, p + n);
    return out;
}

void ReadPSD(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress, bool LoadLayers,
             std::vector<TRDPSDLayer>* Layers);

// The row layout of the colour conversion for a bitmap format; -1 for none.
int RowLayoutOf(TRDPixelFormat F) {
    switch (F) {
    case rd8g: return rdrowGray;
    case rd24RGB: return rdrowBGR;
    case rdCMYK: return rdrowCMYKInv;
    case rdRGB48: return rdrowRGB16;
    case rdCIELab: return rdrowLab;
    default: return -1;
    }
}

// True when the embedded profile is to carry the pixels to the target profile.
bool ProfileApplies(bool ProfileSeen, TIOParamsVals& Params) {
    return ProfileSeen && RDEnableCMS && Params.EmbeddedICC && Params.EmbeddedICC->IsValid() &&
           !Params.EmbeddedICC->Applied && Params.GetTargetICCProfile()->IsValid();
}

// rd24RGB through the embedded profile, as the other readers convert their
// rows; a layout the profile does not describe falls back on arithmetic. A
// format with no row layout keeps its pixels as read.
void ConvertThroughProfile(TRDBitmap* B, TIOParamsVals& Params) {
    const int layout = RowLayoutOf(B->GetPixelFormat());
    if (layout < 0) return;
    TRDBitmap converted;
    converted.AssignImage(B);
    // Arithmetic first: the rows a profile cannot take (grey under a colour profile) keep it.
    converted.SetPixelFormat(rd24RGB);
    for (int y = 0; y < B->GetHeight(); ++y)
        RDConvertPixelRow(B->GetScanline(y), layout, converted.GetScanline(y), rdrowBGR, B->GetWidth(), &Params);
    B->AssignImage(&converted);
}

} // namespace

void RDReadPSDStream(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress,
                     bool LoadLayers, std::vector<TRDPSDLayer>* Layers) {
    // Records are read a field at a time: from a file through a buffer. The
    // stream is left where the reader stopped.
    TRDReadAhead ahead(Stream);
    TStream* buffered = ahead.Stream();
    // A class-library bitmap cannot hold every format read: decode beside it,
    // converted as asked, and hand it over at the end.
    if (Bitmap && Bitmap->GetLocation() == rdTBitmap) {
        TRDBitmap temporary;
        bool aborting = false;
        bool* callerFlag = Progress.AbortFlag;
        Progress.AbortFlag = &aborting;
        {
            // The caller's flag comes back however the read ends.
            TScopeGuard restore([&] { Progress.AbortFlag = callerFlag; });
            ReadPSD(buffered, &temporary, Params, Progress, LoadLayers, Layers);
        }
        if (aborting) {
            if (callerFlag) *callerFlag = true;
            return;
        }
        if (temporary.IsEmpty()) return;
        switch (temporary.GetPixelFormat()) {
        case rd1g:
        case rd8p:
        case rd8g:
        case rd16g:
        case rd24RGB:
        case rd32RGB: Bitmap->Assign(&temporary); break;
        default: Fail(Progress, "PSD samples too deep for a class-library bitmap"); // the target keeps its image
        }
        return;
    }
    ReadPSD(buffered, Bitmap, Params, Progress, LoadLayers, Layers);
}

namespace {

void ReadPSD(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress, bool LoadLayers,
             std::vector<TRDPSDLayer>* Layers) {
    if (Progress.ProgressProc) Progress.ProgressProc(Progress.Sender, 0);
    TReader r(Stream);
    THeader h;
    if (!ReadHeader(r, h)) return void(Fail(Progress, "not a PSD header"));
    Params.IMAGECOUNT = 1;
    Params.WIDTH = Params.ORIGINALWIDTH = h.Width;
    Params.HEIGHT = Params.ORIGINALHEIGHT = h.Height;
    Params.BITSPERSAMPLE = h.Depth;
    Params.SAMPLESPERPIXEL = h.Channels;
    Params.DPIX = Params.DPIY = 96;
    const TRDPixelFormat format = FormatOf(h.Mode, h.Depth);

    // Colour mode data: a palette of 256 reds, greens and blues.
    std::vector<uint8_t> palette;
    int64_t len = r.U(4);
    if (len == 768) {
        palette.resize(768);
        r.Bytes(palette.data(), 768);
    } else {
        r.Seek(r.Pos() + len);
    }

    // Image resources. Each IPTC, profile, thumbnail or XMP resource replaces
    // the one before it: only the last of each kind is read whole, once the
    // walk is over, so that a file of many costs no more than one of each.
    int transparentIndex = -1;
    bool thumbnailTaken = false, profileSeen = false;
    struct TKept {
        uint32_t Id;
        int64_t At = -1;
        uint32_t Size = 0;
    } kept[] = {{1028}, {1039}, {1060}, {1036}};
    len = r.U(4);
    int64_t end = r.Pos() + len;
    while (r.Ok && r.Pos() + 12 <= end) {
        RDLoadWork(TRDLoadWork::Record, 1);
        if (r.Pos() & 1) r.U(1);
        char sig[4];
        if (!r.Bytes(sig, 4) || std::memcmp(sig, "8BIM", 4) != 0) break;
        uint32_t id = r.U(2);
        uint32_t nameLen = r.U(1);
        r.Seek(r.Pos() + nameLen + ((nameLen + 1) & 1));
        uint32_t size = r.U(4);
        if (size == 0 || int64_t(size) > end - r.Pos() || int64_t(size) > r.Size() - r.Pos()) break;
        int64_t next = r.Pos() + size;
        if (id == 1005 && size >= 16) {
            Params.DPIX = int(r.U(4) / 65536);
            r.U(4);
            Params.DPIY = int(r.U(4) / 65536);
        } else if (id == 1047 && size >= 2) {
            transparentIndex = int(r.U(2));
        }
        for (TKept& k : kept)
            if (k.Id == id) k.At = r.Pos(), k.Size = size;
        r.Seek(next + (size & 1));
    }
    for (const TKept& k : kept) {
        if (k.At < 0) continue;
        // A resource read whole asks the load first.
        if (!RDLoadMemoryAllowed(k.Size)) return void(Fail(Progress, RDLoadRefusal()));
        std::vector<uint8_t> data(k.Size);
        r.Seek(k.At);
        if (!r.Bytes(data.data(), k.Size)) break;
        switch (k.Id) {
        case 1028: Params.IPTC_List->LoadFromStandardBuffer(data.data(), int(k.Size)); break;
        case 1039:
            Params.GetEmbeddedICCProfile()->LoadFromBuffer(data.data(), int(k.Size));
            profileSeen = true;
            break;
        case 1060: Params.XMP_INFO.assign(data.begin(), data.end()); break;
        default:
            ReadThumbnail(data, Params);
            if (Params.GETTHUMBNAIL && Params.EXIF_Thumbnail && !Params.EXIF_Thumbnail->IsEmpty()) {
                thumbnailTaken = true;
                LoadLayers = false;
            }
        }
    }
    r.Seek(end);
    if (!r.Ok) return void(Fail(Progress, "PSD cut short before the layers"));

    // Unless the native format is asked for, each picture is brought to 24 bits
    // as soon as it is read, so that a deep layer is not held beside the merged
    // image at its depth. Decided once for the layers and the merged image
    // alike, so that they keep the same colours.
    const bool toRGB = !Params.ISNATIVEPIXELFORMAT, throughProfile = toRGB && ProfileApplies(profileSeen, Params);
    auto makeRGB = [&](TRDBitmap* B) {
        if (!toRGB || B->IsEmpty() || B->GetPixelFormat() == rd1g) return;
        if (throughProfile) ConvertThroughProfile(B, Params);
        else B->SetPixelFormat(rd24RGB);
    };

    // Layers.
    int64_t sectionLen = r.U(4), sectionStart = r.Pos();
    bool layersFound = false, channelsCut = false;
    if (sectionLen > 0 && r.Ok) {
        int64_t infoLen = r.U(4);
        int count = std::abs(int16_t(r.U(2)));
        if (infoLen > 0 && Layers && (count <= 1 || LoadLayers) && r.Ok) {
            std::vector<TLayerRecord> records(static_cast<size_t>(count));
            for (TLayerRecord& rec : records) {
                RDLoadWork(TRDLoadWork::Record, 1);
                rec.Top = int(r.U(4)), rec.Left = int(r.U(4)), rec.Bottom = int(r.U(4)), rec.Right = int(r.U(4));
                int channels = int(r.U(2));
                if (!r.Ok || channels > MaxChannels) return void(Fail(Progress, "PSD layer record damaged"));
                for (int c = 0; c < channels; ++c) {
                    int id = int16_t(r.U(2));
                    rec.Channels.push_back({id, r.U(4)});
                }
                r.U(4), r.U(4); // blend signature and key
                rec.Opacity = uint8_t(r.U(1)), rec.Clipping = uint8_t(r.U(1)), rec.Flags = uint8_t(r.U(1));
                r.U(1);
                int64_t extra = r.U(4), extraStart = r.Pos();
                int64_t maskLen = r.U(4), maskStart = r.Pos();
                if (maskLen >= 16) {
                    rec.MaskTop = int(r.U(4)), rec.MaskLeft = int(r.U(4)), rec.MaskBottom = int(r.U(4)),
                    rec.MaskRight = int(r.U(4));
                    rec.HasMask = true;
                }
                r.Seek(maskStart + maskLen);
                int64_t blendLen = r.U(4);
                r.Seek(r.Pos() + blendLen);
                uint32_t nameLen = r.U(1);
                rec.Name.resize(nameLen);
                r.Bytes(rec.Name.data(), nameLen);
                r.Seek(extraStart + extra);
                if (!r.Ok) return void(Fail(Progress, "PSD layer record cut short"));
            }
            int index = 0;
            // From here on a read past the end is channel data cut short, not a damaged record.
            for (TLayerRecord& rec : records) {
                TRDPSDLayer layer;
                layer.Bitmap = std::make_unique<TRDBitmap>();
                layer.PosX = rec.Left, layer.PosY = rec.Top, layer.Transparency = rec.Opacity;
                layer.Name = rec.Name, layer.Visible = (rec.Flags & 2) == 0, layer.Cropped = rec.Clipping == 0;
                TRDPSDLayer mask;
                const int64_t w = int64_t(rec.Right) - rec.Left, hgt = int64_t(rec.Bottom) - rec.Top;
                // A layer is paid by the channel data the file holds: a file cut
                // short loads its layers filled past its end, within the data rule.
                int64_t longest = 0, placedBytes = 0, at = r.Pos();
                for (const auto& [id, length] : rec.Channels) {
                    longest = std::max<int64_t>(longest, length);
                    const int64_t held = std::clamp<int64_t>(r.Size() - at, 0, length);
                    at += length;
                    if (id == -1 ? HasAlphaSlot(h.Mode) : id >= 0 && id < ColourChannels(h.Mode)) placedBytes += held;
                }
                bool sized = format != rdNull && w > 0 && hgt > 0 && w < INT32_MAX && hgt < INT32_MAX &&
                             PlaneFits(w, hgt, h.Depth, longest);
                if (sized && !LayerPaid(w, hgt, h.Depth, ColourChannels(h.Mode), placedBytes))
                    return void(Fail(Progress, "PSD layers larger than their data can fill"));
                // A layer too large alone is a damaged record and is dropped; one
                // that the layers before it push past the limit ends the load.
                if (sized && RDLoadHeldPixels() > 0 && !RDImageSizeAllowed(w, hgt) && RDImageSizeAllowedAlone(w, hgt))
                    return void(Fail(Progress, "PSD layers larger than the pixel limit"));
                sized = sized && AllocateChecked(layer.Bitmap.get(), int(w), int(hgt), format);
                if (sized) RDLoadHold(RDImageCost(w, hgt, h.Depth * ColourChannels(h.Mode)), w * hgt);
                if (sized && h.Mode == 2 && palette.size() == 768)
                    for (int i = 0; i < 256; ++i)
                        layer.Bitmap->SetPaletteColor(i, TRGB{palette[512 + i], palette[256 + i], palette[i]});
                for (auto [channelId, length] : rec.Channels) {
                    // Clang 14 lets no lambda capture a structured binding.
                    const auto id = channelId;
                    // Every channel is skipped by its own length, placed or not.
                    const int64_t next = r.Pos() + length, held = std::min<int64_t>(r.Left(), length);
                    int compression = length >= 2 ? int(r.U(2)) : -1;
                    if (id == -2 && rec.HasMask) {
                        mask.Bitmap = std::make_unique<TRDBitmap>();
                        mask.IsMask = true, mask.Visible = false, mask.PosX = rec.MaskLeft, mask.PosY = rec.MaskTop;
                        // Differences of file values can exceed an int.
                        const int64_t mw64 = int64_t(rec.MaskRight) - rec.MaskLeft,
                                      mh64 = int64_t(rec.MaskBottom) - rec.MaskTop;
                        const bool fits = mw64 > 0 && mh64 > 0 && mw64 < INT32_MAX && mh64 < INT32_MAX &&
                                          PlaneFits(mw64, mh64, 8, length);
                        const int mw = fits ? int(mw64) : 0, mh = fits ? int(mh64) : 0;
                        if (fits && !LayerPaid(mw, mh, 8, 1, held))
                            return void(Fail(Progress, "PSD layers larger than their data can fill"));
                        // A mask the file ends before is no mask.
                        if ((compression == 0 || compression == 1) && fits && r.Ok &&
                            AllocateChecked(mask.Bitmap.get(), mw, mh, rd8g)) {
                            RDLoadHold(RDImageCost(mw, mh, 8), int64_t(mw) * mh);
                            std::vector<uint16_t> counts;
                            size_t nextCount = 0;
                            if (compression == 1) ReadCounts(r, size_t(mh), counts);
                            ReadRows(r, compression, counts, nextCount, mh, size_t(mw), kAlphaFill,
                                     [&](int Y, const uint8_t* Row) {
                                         std::memcpy(mask.Bitmap->GetScanline(Y), Row, size_t(mw));
                                     });
                        }
                    } else if (sized && (compression == 0 || compression == 1) &&
                               (id == -1 ? HasAlphaSlot(h.Mode) && r.Ok : id >= 0 && id < ColourChannels(h.Mode))) {
                        // An alpha plane the file ends before stays away: the layer is opaque.
                        const int lw = layer.Bitmap->GetWidth(), lh = layer.Bitmap->GetHeight();
                        std::vector<uint16_t> counts;
                        size_t nextCount = 0;
                        if (compression == 1) ReadCounts(r, size_t(lh), counts);
                        ReadRows(r, compression, counts, nextCount, lh, (size_t(lw) * h.Depth + 7) / 8,
                                 id == -1 ? kAlphaFill : kColourFill, [&](int Y, const uint8_t* Row) {
                                     PlaceRow(layer.Bitmap.get(), h.Mode, h.Depth, id, Y, Row);
                                 });
                    }
                    r.Seek(next);
                }
                if (sized) {
                    if (h.Mode == 2) IndexToAlpha(layer.Bitmap.get(), transparentIndex);
                    makeRGB(layer.Bitmap.get());
                    Layers->push_back(std::move(layer));
                    if (mask.Bitmap && !mask.Bitmap->IsEmpty()) Layers->push_back(std::move(mask));
                    layersFound = true;
                }
                ++index;
                if (Progress.ProgressProc) Progress.ProgressProc(Progress.Sender, index * 100 / std::max(count, 1));
            }
            channelsCut = !r.Ok;
        }
        r.Seek(sectionStart + sectionLen);
    }
    if (!r.Ok && !channelsCut) return void(Fail(Progress, "PSD cut short in the layers"));

    // Merged image, or the thumbnail in its place.
    if (Bitmap && thumbnailTaken) {
        Bitmap->Assign(Params.EXIF_Thumbnail.get());
    } else if (Bitmap && (!LoadLayers || !layersFound)) {
        if (format == rdNull) return void(Fail(Progress, "PSD colour mode or depth not read"));
        if (h.Width <= 0 || h.Height <= 0 || !RDImageSizeAllowed(h.Width, h.Height))
            return void(Fail(Progress, "PSD image too large"));
        // The rows are judged against the data the file holds before any pixel
        // is allocated. A file cut short completes with what it holds, the rest
        // filled; one whose header claims far more than it holds is refused.
        int compression = int(r.U(2));
        if (r.Ok && compression != 0 && compression != 1) return void(Fail(Progress, "PSD compression not read"));
        const int placed = std::min(h.Channels, ColourChannels(h.Mode) + (HasAlphaSlot(h.Mode) ? 1 : 0));
        const size_t rowBytes = (size_t(h.Width) * size_t(h.Depth) + 7) / 8;
        const int64_t rows = int64_t(h.Channels) * h.Height, placedRows = int64_t(placed) * h.Height;
        std::vector<uint16_t> counts;
        size_t nextCount = 0;
        if (compression == 1) {
            // A table longer than the file is read as far as it goes: its missing counts stay 0.
            ReadCounts(r, size_t(std::min(rows, r.Left() / 2 + 1)), counts);
            int64_t packed = 0;
            for (int64_t i = 0; i < placedRows && i < int64_t(counts.size()); ++i) packed += counts[size_t(i)];
            // The rows pay for the picture by the run lengths they hold, not by their table.
            if (!LayerPaid(h.Width, h.Height, h.Depth, placed, std::min(packed, r.Left())))
                return void(Fail(Progress, "PSD image larger than its data can fill"));
        } else if (!LayerPaid(h.Width, h.Height, h.Depth, placed, r.Left(), RDExpansionStored)) {
            return void(Fail(Progress, "PSD image larger than its data can fill"));
        }
        if (!AllocateChecked(Bitmap, h.Width, h.Height, format)) return void(Fail(Progress, "PSD image too large"));
        if (h.Mode == 2 && palette.size() == 768)
            for (int i = 0; i < 256; ++i)
                Bitmap->SetPaletteColor(i, TRGB{palette[512 + i], palette[256 + i], palette[i]});
        for (int c = 0; c < placed; ++c) {
            int id = c < ColourChannels(h.Mode) ? c : -1;
            // An alpha plane the file ends before stays away: the image is opaque.
            if (id == -1 && !r.Ok) break;
            ReadRows(r, compression, counts, nextCount, h.Height, rowBytes, id == -1 ? kAlphaFill : kColourFill,
                     [&](int Y, const uint8_t* Row) { PlaceRow(Bitmap, h.Mode, h.Depth, id, Y, Row); });
        }
        if (h.Mode == 2) IndexToAlpha(Bitmap, transparentIndex);
    }
    if (Bitmap) makeRGB(Bitmap);
    // The pixels are in the target space now: the profile is not applied twice.
    if (throughProfile && Params.EmbeddedICC->IsTransforming()) Params.EmbeddedICC->FreeTransform();
}

} // namespace

// ---- writer

void RDPSDPackBits(const uint8_t* Row, size_t Length, std::vector<uint8_t>& Out) {
    size_t literalStart = 0, i = 0;
    auto flush = [&](size_t End) {
        while (literalStart < End) {
            size_t n = std::min<size_t>(128, End - literalStart);
            Out.push_back(uint8_t(n - 1));
            Out.insert(Out.end(), Row + literalStart, Row + literalStart + n);
            literalStart += n;
        }
    };
    while (i < Length) {
        size_t run = 1;
        while (i + run < Length && run < 128 && Row[i + run] == Row[i]) ++run;
        if (run >= 4) {
            flush(i);
            Out.push_back(uint8_t(1 - int(run)));
            Out.push_back(Row[i]);
            i += run;
            literalStart = i;
        } else {
            i += run;
        }
    }
    flush(Length);
}

namespace {

struct TModeOut {
    int Mode, Depth, Channels;
};

bool ModeFor(TRDPixelFormat F, TModeOut& M) {
    switch (F) {
    case rd1g: M = {0, 1, 1}; return true;
    case rd8p: M = {2, 8, 1}; return true;
    case rd8g: M = {1, 8, 1}; return true;
    case rd16g: M = {1, 16, 1}; return true;
    case rd24RGB: M = {3, 8, 3}; return true;
    // The fourth channel of the merged image is its transparency.
    case rd32RGB: M = {3, 8, 4}; return true;
    case rdRGB48: M = {3, 16, 3}; return true;
    case rdCMYK: M = {4, 8, 4}; return true;
    case rdCIELab: M = {9, 8, 3}; return true;
    default: return false;
    }
}

class TWriter {
public:
    std::vector<uint8_t> Out;
    void U(uint32_t V, int Size) {
        for (int i = Size - 1; i >= 0; --i) Out.push_back(uint8_t(V >> (8 * i)));
    }
    void Bytes(const void* P, size_t N) { Out.insert(Out.end(), (const uint8_t*)P, (const uint8_t*)P + N); }
    size_t Mark() { return Out.size(); }
    void Patch(size_t At, uint32_t V, int Size) {
        for (int i = 0; i < Size; ++i) Out[At + size_t(i)] = uint8_t(V >> (8 * (Size - 1 - i)));
    }
};

// Row Y of channel Channel (-1 alpha, -2 the bitmap as a mask) in file order.
void ChannelRow(TRDBitmap* B, const TModeOut& M, int Channel, int Y, std::vector<uint8_t>& Row) {
    const int w = B->GetWidth();
    Row.assign((size_t(w) * M.Depth + 7) / 8, 0);
    if (Channel == -2) {
        std::memcpy(Row.data(), B->GetScanline(Y), size_t(w));
        return;
    }
    if (Channel == -1) {
        const uint8_t* a = B->GetAlphaChannel()->GetScanline(Y);
        for (int x = 0; x < w; ++x) {
            if (M.Depth == 16) Row[2 * x] = Row[2 * x + 1] = a[x]; // alpha x 257
            else Row[x] = a[x];
        }
        return;
    }
    const uint8_t* s = B->GetScanline(Y);
    switch (B->GetPixelFormat()) {
    case rd1g:
        for (size_t i = 0; i < Row.size(); ++i) Row[i] = uint8_t(~s[i]);
        return;
    case rd8g:
    case rd8p: std::memcpy(Row.data(), s, size_t(w)); return;
    case rd16g:
        for (int x = 0; x < w; ++x) Row[2 * x] = s[2 * x + 1], Row[2 * x + 1] = s[2 * x];
        return;
    case rd24RGB:
        for (int x = 0; x < w; ++x) Row[x] = s[3 * x + 2 - Channel];
        return;
    case rd32RGB:
        if (Channel < 3) {
            for (int x = 0; x < w; ++x) Row[x] = s[4 * x + 2 - Channel];
            return;
        }
        // The fourth byte is no transparency here: the alpha channel is, and
        // without one the image is opaque.
        if (B->HasAlphaChannel()) std::memcpy(Row.data(), B->GetAlphaChannel()->GetScanline(Y), size_t(w));
        else std::fill(Row.begin(), Row.end(), uint8_t(255));
        return;
    case rdRGB48:
        for (int x = 0; x < w; ++x) Row[2 * x] = s[6 * x + 2 * Channel + 1], Row[2 * x + 1] = s[6 * x + 2 * Channel];
        return;
    case rdCMYK:
        for (int x = 0; x < w; ++x) Row[x] = s[4 * x + Channel];
        return;
    case rdCIELab:
        for (int x = 0; x < w; ++x) Row[x] = uint8_t(s[3 * x + Channel] + (Channel ? 128 : 0));
        return;
    default: return;
    }
}

// One channel: compression 1, its row table, the rows; returns its length.
uint32_t WriteChannel(TWriter& W, TRDBitmap* B, const TModeOut& M, int Channel) {
    size_t start = W.Mark();
    W.U(1, 2);
    size_t table = W.Mark();
    for (int y = 0; y < B->GetHeight(); ++y) W.U(0, 2);
    std::vector<uint8_t> row, packed;
    for (int y = 0; y < B->GetHeight(); ++y) {
        ChannelRow(B, M, Channel, y, row);
        packed.clear();
        RDPSDPackBits(row.data(), row.size(), packed);
        W.Patch(table + 2 * size_t(y), uint32_t(packed.size()), 2);
        W.Bytes(packed.data(), packed.size());
    }
    return uint32_t(W.Mark() - start);
}

struct TLayerOut {
    TRDBitmap* Bitmap;
    const TRDPSDLayer* Fields; // null for the image as its own layer
    TRDBitmap* Mask;
    const TRDPSDLayer* MaskFields;
};

} // namespace

namespace {
TRDBitmap* ReferenceOf(TRDBitmap* Bitmap, std::vector<TRDPSDLayer>& Layers) {
    return Bitmap && !Bitmap->IsEmpty() ? Bitmap : (Layers.empty() ? nullptr : Layers[0].Bitmap.get());
}
} // namespace

void RDPSDPrepareLayers(TRDBitmap* Bitmap, std::vector<TRDPSDLayer>& Layers) {
    TModeOut m{};
    TRDBitmap* reference = ReferenceOf(Bitmap, Layers);
    if (!reference || !ModeFor(reference->GetPixelFormat(), m)) return;
    // The mode table gives one pixel format per mode and depth: the reference's
    // own, but for 8-bit RGB, whose layers are 24-bit (their transparency is their
    // alpha channel).
    const TRDPixelFormat format = reference->GetPixelFormat() == rd32RGB ? rd24RGB : reference->GetPixelFormat();
    for (TRDPSDLayer& l : Layers) {
        if (!l.Bitmap || l.Bitmap->IsEmpty()) continue;
        const int w = l.Width > 0 ? l.Width : l.Bitmap->GetWidth(), h = l.Height > 0 ? l.Height : l.Bitmap->GetHeight();
        if (w != l.Bitmap->GetWidth() || h != l.Bitmap->GetHeight()) {
            auto scaled = std::make_unique<TRDBitmap>();
            if (scaled->Allocate(w, h, l.Bitmap->GetPixelFormat())) {
                RDResample(l.Bitmap.get(), scaled.get(), l.UseResampleFilter ? l.ResampleFilter : rfNone);
                l.Bitmap = std::move(scaled);
            }
        }
        // After the scaling, which may hand back another format (bilevel sources).
        if (l.IsMask) continue;
        if (l.Bitmap->GetPixelFormat() != format) l.Bitmap->SetPixelFormat(format);
        l.Bitmap->GetAlphaChannel();
    }
}

void RDWritePSDStream(TStream* Stream, TIOParamsVals& Params, TRDProgressRecord& Progress, TRDBitmap* Bitmap,
                      std::vector<TRDPSDLayer>& Layers) {
    TModeOut m{};
    TRDBitmap* reference = ReferenceOf(Bitmap, Layers);
    if (!reference || !ModeFor(reference->GetPixelFormat(), m))
        return void(Fail(Progress, "PSD cannot hold this pixel format"));
    RDPSDPrepareLayers(Bitmap, Layers);
    // Without a merged image the first layer is the reference, now in the layers' format.
    reference = ReferenceOf(Bitmap, Layers);
    ModeFor(reference->GetPixelFormat(), m);
    const int colours = ColourChannels(m.Mode);
    std::vector<TLayerOut> out;
    for (size_t i = 0; i < Layers.size(); ++i) {
        if (Layers[i].IsMask || !Layers[i].Bitmap || Layers[i].Bitmap->IsEmpty()) continue;
        bool masked = i + 1 < Layers.size() && Layers[i + 1].IsMask && Layers[i + 1].Bitmap &&
                      Layers[i + 1].Bitmap->GetPixelFormat() == rd8g;
        out.push_back({Layers[i].Bitmap.get(), &Layers[i], masked ? Layers[i + 1].Bitmap.get() : nullptr,
                       masked ? &Layers[i + 1] : nullptr});
    }
    if (out.empty()) out.push_back({reference, nullptr, nullptr, nullptr});

    TWriter w;
    w.Bytes("8BPS", 4);
    w.U(1, 2);
    w.U(0, 4), w.U(0, 2);
    w.U(uint32_t(m.Channels), 2), w.U(uint32_t(reference->GetHeight()), 4), w.U(uint32_t(reference->GetWidth()), 4);
    w.U(uint32_t(m.Depth), 2), w.U(uint32_t(m.Mode), 2);
    if (m.Mode == 2) {
        w.U(768, 4);
        TRGB c[256] = {};
        for (int i = 0; i < std::min(256, reference->GetPaletteLen()); ++i) reference->GetPaletteColor(i, c[i]);
        for (int i = 0; i < 256; ++i) w.U(c[i].R, 1);
        for (int i = 0; i < 256; ++i) w.U(c[i].G, 1);
        for (int i = 0; i < 256; ++i) w.U(c[i].B, 1);
    } else {
        w.U(0, 4);
    }
    // Resources: resolution and the metadata the parameters hold. A
    // transparency index is written by no one: claiming one would hide every
    // pixel of that palette entry.
    size_t resources = w.Mark();
    w.U(0, 4);
    auto resource = [&](uint32_t Id, const void* Data, size_t Size) {
        if ((w.Mark() - resources) & 1) w.U(0, 1);
        w.Bytes("8BIM", 4), w.U(Id, 2), w.U(0, 2), w.U(uint32_t(Size), 4);
        w.Bytes(Data, Size);
    };
    int dpiX = Params.DPIX > 0 ? Params.DPIX : 96, dpiY = Params.DPIY > 0 ? Params.DPIY : 96;
    {
        TWriter res;
        res.U(uint32_t(dpiX) * 65536, 4), res.U(1, 2), res.U(1, 2), res.U(uint32_t(dpiY) * 65536, 4), res.U(1, 2),
            res.U(1, 2);
        resource(1005, res.Out.data(), res.Out.size());
    }
    if (Params.IPTC_List && Params.IPTC_List->Count() > 0) {
        std::vector<uint8_t> iptc;
        Params.IPTC_List->SaveToStandardBuffer(iptc, false);
        if (!iptc.empty()) resource(1028, iptc.data(), iptc.size());
    }
    // A profile already applied to the pixels would be applied again by the next reader.
    if (Params.EmbeddedICC && Params.EmbeddedICC->GetRawLength() > 0 && !Params.EmbeddedICC->Applied)
        resource(1039, Params.EmbeddedICC->GetRaw().data(), Params.EmbeddedICC->GetRaw().size());
    if (Params.EXIF_Thumbnail && !Params.EXIF_Thumbnail->IsEmpty()) {
        std::vector<uint8_t> thumbnail = MakeThumbnailResource(Params.EXIF_Thumbnail.get());
        if (!thumbnail.empty()) resource(1036, thumbnail.data(), thumbnail.size());
    }
    if (!Params.XMP_INFO.empty()) resource(1060, Params.XMP_INFO.data(), Params.XMP_INFO.size());
    if ((w.Mark() - resources) & 1) w.U(0, 1);
    w.Patch(resources, uint32_t(w.Mark() - resources - 4), 4);

    // Layer and mask information.
    size_t section = w.Mark();
    w.U(0, 4);
    size_t info = w.Mark();
    w.U(0, 4);
    w.U(uint32_t(out.size()), 2);
    std::vector<std::vector<size_t>> lengthAt(out.size());
    for (size_t i = 0; i < out.size(); ++i) {
        const TLayerOut& l = out[i];
        int x = l.Fields ? l.Fields->PosX : 0, y = l.Fields ? l.Fields->PosY : 0;
        w.U(uint32_t(y), 4), w.U(uint32_t(x), 4), w.U(uint32_t(y + l.Bitmap->GetHeight()), 4),
            w.U(uint32_t(x + l.Bitmap->GetWidth()), 4);
        bool alpha = l.Bitmap->HasAlphaChannel();
        w.U(uint32_t(colours + (alpha ? 1 : 0) + (l.Mask ? 1 : 0)), 2);
        auto entry = [&](int Id) {
            w.U(uint32_t(uint16_t(int16_t(Id))), 2);
            lengthAt[i].push_back(w.Mark());
            w.U(0, 4);
        };
        if (alpha) entry(-1);
        for (int c = 0; c < colours; ++c) entry(c);
        if (l.Mask) entry(-2);
        w.Bytes("8BIMnorm", 8);
        w.U(l.Fields ? l.Fields->Transparency : 255, 1), w.U(0, 1), w.U(l.Fields && !l.Fields->Visible ? 2 : 0, 1),
            w.U(0, 1);
        size_t extra = w.Mark();
        w.U(0, 4);
        if (l.Mask) {
            w.U(20, 4);
            int mx = l.MaskFields->PosX, my = l.MaskFields->PosY;
            w.U(uint32_t(my), 4), w.U(uint32_t(mx), 4), w.U(uint32_t(my + l.Mask->GetHeight()), 4),
                w.U(uint32_t(mx + l.Mask->GetWidth()), 4);
            w.U(0, 1), w.U(0, 1), w.U(0, 2);
        } else {
            w.U(0, 4);
        }
        w.U(0, 4); // blending ranges
        std::string name = l.Fields ? l.Fields->Name.substr(0, 255) : std::string();
        w.U(uint32_t(name.size()), 1);
        w.Bytes(name.data(), name.size());
        while ((w.Mark() - extra - 4) % 4) w.U(1, 1);
        w.Patch(extra, uint32_t(w.Mark() - extra - 4), 4);
    }
    // Progress runs once from the first layer to the merged image's last channel.
    const size_t steps = out.size() + size_t(m.Channels);
    size_t done = 0;
    auto stepDone = [&] {
        ++done;
        if (Progress.ProgressProc) Progress.ProgressProc(Progress.Sender, int(done * 100 / steps));
    };
    for (size_t i = 0; i < out.size(); ++i) {
        const TLayerOut& l = out[i];
        size_t k = 0;
        if (l.Bitmap->HasAlphaChannel()) w.Patch(lengthAt[i][k++], WriteChannel(w, l.Bitmap, m, -1), 4);
        for (int c = 0; c < colours; ++c) w.Patch(lengthAt[i][k++], WriteChannel(w, l.Bitmap, m, c), 4);
        if (l.Mask) w.Patch(lengthAt[i][k++], WriteChannel(w, l.Mask, TModeOut{1, 8, 1}, -2), 4);
        stepDone();
    }
    if ((w.Mark() - info - 4) & 1) w.U(0, 1); // the layer info length is even
    w.Patch(info, uint32_t(w.Mark() - info - 4), 4);
    w.U(0, 4); // global layer mask info
    w.Patch(section, uint32_t(w.Mark() - section - 4), 4);

    // Merged image: one row table for all channels.
    w.U(1, 2);
    const int h = reference->GetHeight();
    size_t table = w.Mark();
    for (size_t i = 0; i < size_t(m.Channels) * size_t(h); ++i) w.U(0, 2);
    std::vector<uint8_t> row, packed;
    for (int c = 0; c < m.Channels; ++c) {
        for (int y = 0; y < h; ++y) {
            ChannelRow(reference, m, c, y, row);
            packed.clear();
            RDPSDPackBits(row.data(), row.size(), packed);
            w.Patch(table + 2 * (size_t(c) * size_t(h) + size_t(y)), uint32_t(packed.size()), 2);
            w.Bytes(packed.data(), packed.size());
        }
        if (c + 1 < m.Channels) stepDone();
    }
    Stream->WriteBuffer(w.Out.data(), int64_t(w.Out.size()));
    stepDone();
}

} // namespace tess
