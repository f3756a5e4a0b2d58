#include "imaging/formats/jpeg.h"
#include "imaging/formats/exiftransfer.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/icc.h"
#include "imaging/core/iptc.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/markers.h"
#include "imaging/core/readahead.h"
#include "imaging/core/streams.h"
#include "imaging/core/tiffhandler.h"
#include "imaging/core/xmp.h"
#include "imaging/formats/jpegglue.h"
#include "imaging/formats/pixelrows.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/iosettings.h"
#include "imaging/io/pixelrowconvert.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace tess {

namespace {

constexpr int SOISearchPositions = 150;
// Whole-image coefficient buffers (progressive files) beyond this are refused:
// a few hundred bytes of header must not claim tens of gigabytes.
constexpr long MaxCoefficientMemory = 2L * 1024 * 1024 * 1024;
constexpr uint8_t APP0 = 0xE0, APP1 = 0xE1, APP2 = 0xE2, APP13 = 0xED, APP14 = 0xEE, COM = 0xFE;

// What the work a file's data asks for costs beyond its pixels and bytes, in
// nanoseconds: about three and a half times its cost here (an optimised
// build), so that a machine 2.2 times slower loads what a reference decoder
// reads. A pass of a legal scan over a block (12-17 in single-coefficient
// scans of a flat picture, its coefficients passing through memory); a byte
// of a progression's coded data (50-70 in dense refinement scans, 130-270
// arithmetic coded); a byte of the whole-image coefficient buffer, cleared
// and first touched (8); a pixel turned from CMYK to RGB, the decoder's YCCK
// step and a profile's lookup grid (12-15 for a photograph's inks, 20-25 for
// noise, whose every pixel reads grid nodes far from the last).
constexpr int64_t ExpectScanBlockNs = 55, ExpectCodedByteNs = 100, ExpectArithmeticByteNs = 600,
                  ExpectCoefficientByteNs = 25, ExpectCMYKPixelNs = 80;

// Blocks per coded byte at the most: Huffman codes spend a bit on every block
// at least; the arithmetic coder can spend about 2^-15 bits on a likely event.
constexpr int64_t HuffmanBlocksPerByte = 8, ArithmeticBlocksPerByte = 8 * 32768;

// The 8 x 8 blocks of a component, from the frame header.
int64_t ComponentBlocks(j_decompress_ptr Info, const jpeg_component_info& C, int HMax, int VMax) {
    const auto up = [](int64_t A, int64_t B) { return (A + B - 1) / B; };
    return up(int64_t(Info->image_width) * C.h_samp_factor, 8 * HMax) *
           up(int64_t(Info->image_height) * C.v_samp_factor, 8 * VMax);
}

void MaxSampling(j_decompress_ptr Info, int& HMax, int& VMax) {
    HMax = VMax = 1;
    for (int c = 0; c < Info->num_components; ++c) {
        HMax = std::max(HMax, Info->comp_info[c].h_samp_factor);
        VMax = std::max(VMax, Info->comp_info[c].v_samp_factor);
    }
}

// The 8 x 8 blocks the scan whose header was read last codes, from the frame
// and scan headers.
int64_t ScanBlocks(j_decompress_ptr Info) {
    int hMax, vMax;
    MaxSampling(Info, hMax, vMax);
    const auto up = [](int64_t A, int64_t B) { return (A + B - 1) / B; };
    int64_t blocks = 0;
    for (int i = 0; i < Info->comps_in_scan && i < MAX_COMPS_IN_SCAN; ++i) {
        const jpeg_component_info* c = Info->cur_comp_info[i];
        if (!c) continue;
        if (Info->comps_in_scan == 1) {
            blocks += ComponentBlocks(Info, *c, hMax, vMax);
        } else {
            // Interleaved: whole MCUs, each with h x v blocks of the component.
            blocks += up(Info->image_width, 8 * hMax) * up(Info->image_height, 8 * vMax) * c->h_samp_factor *
                      c->v_samp_factor;
        }
    }
    return blocks;
}

// The successive approximation a legal progression has reached, coefficient
// by coefficient of each component: a scan advances it only by sending bits
// not sent before (a first scan of coefficients never sent, or the next bit of
// each). The library also decodes a scan that sends them again, with a
// warning; the reader refuses such a file before any scan is decoded, since
// its repeats would cost passes over the picture that code nothing new.
class TProgression {
public:
    TProgression() {
        for (auto& c : FSent) c.fill(-1);
    }
    // Index: the components' places in the frame; their count first.
    bool Advance(bool Progressive, const int* Index, int Count, int Ss, int Se, int Ah, int Al) {
        if (Count < 1 || Ss > Se || Se > 63 || Al > 13 || Ah > 13) return Break();
        if (Progressive && ((Ss == 0 && Se != 0) || (Ss > 0 && Count != 1))) return Break();
        for (int i = 0; i < Count; ++i) {
            if (Index[i] < 0 || Index[i] >= int(FSent.size())) return Break();
            for (int k = Ss; k <= Se; ++k) {
                const int sent = FSent[size_t(Index[i])][size_t(k)];
                if (Ah == 0 ? sent >= 0 : sent != Ah || Al != Ah - 1) return Break();
            }
        }
        for (int i = 0; i < Count; ++i)
            for (int k = Ss; k <= Se; ++k) FSent[size_t(Index[i])][size_t(k)] = int8_t(Al);
        return true;
    }
    // A scan that codes a band or a bit already coded was seen.
    bool Broken() const { return FBroken; }

private:
    bool Break() {
        FBroken = true;
        return false;
    }
    std::array<std::array<int8_t, 64>, 10> FSent;
    bool FBroken = false;
};

// Every scan visits each block of its components, however few bytes code it
// (a run of 32767 blocks without coefficients takes two), and the library
// reads them all before the first row. So the passes are work the meter
// counts: a progression's, all of them from its scan headers before the first
// is decoded (a file of more scans than its allowance pays for is refused at
// once), a single scan's as it starts; and the meter's clock is read as the
// scans go, a row of blocks at a time.
struct TScanMeter {
    jpeg_progress_mgr Pub{};
    int Scan = 0;
    bool PaidAhead = false;
};

void PayScans(j_common_ptr Info) {
    auto* d = reinterpret_cast<j_decompress_ptr>(Info);
    auto* meter = reinterpret_cast<TScanMeter*>(Info->progress);
    bool allowed = true;
    if (d->input_scan_number != meter->Scan) {
        meter->Scan = d->input_scan_number;
        allowed = RDLoadWorkAllowed(TRDLoadWork::Record, 1) &&
                  (meter->PaidAhead || RDLoadWorkAllowed(TRDLoadWork::ScanBlock, ScanBlocks(d)));
    } else {
        allowed = RDLoadCheckpointAllowed();
    }
    if (allowed) return;
    Info->err->msg_code = JERR_OUT_OF_MEMORY;
    Info->err->error_exit(Info);
}

// The blocks the scans after the one whose header was read last pass over,
// from their headers: the rest of the source's buffer and of the stream is
// walked (each segment skipped by its length, each scan's data up to the next
// marker) to the end of the image. The stream is left where it stood.
// Legal: the blocks of those scans that advance Progression.
int64_t LaterScanBlocks(j_decompress_ptr Info, TStream* Stream, TProgression& Progression, int64_t& Legal,
                        int64_t& Walked) {
    int hMax, vMax;
    MaxSampling(Info, hMax, vMax);
    const auto up = [](int64_t A, int64_t B) { return (A + B - 1) / B; };
    const int64_t mcus = up(Info->image_width, 8 * hMax) * up(Info->image_height, 8 * vMax);
    const auto scanBlocks = [&](const uint8_t* Header, size_t Length) {
        if (Length < 1) return int64_t(0);
        const size_t n = std::min<size_t>(Header[0], (Length - 1) / 2);
        int64_t blocks = 0;
        int index[MAX_COMPS_IN_SCAN];
        int found = 0;
        for (size_t i = 0; i < n; ++i)
            for (int c = 0; c < Info->num_components; ++c) {
                const jpeg_component_info& comp = Info->comp_info[c];
                if (comp.component_id != Header[1 + 2 * i]) continue;
                blocks += Header[0] == 1 ? ComponentBlocks(Info, comp, hMax, vMax)
                                         : mcus * comp.h_samp_factor * comp.v_samp_factor;
                if (found < MAX_COMPS_IN_SCAN) index[found++] = c;
                break;
            }
        // The spectral band and the bits follow the components.
        const size_t at = 1 + 2 * size_t(Header[0]);
        if (found == int(Header[0]) && Length >= at + 3 &&
            Progression.Advance(Info->progressive_mode, index, found, Header[at], Header[at + 1], Header[at + 2] >> 4,
                                Header[at + 2] & 15))
            Legal += blocks;
        return blocks;
    };
    enum { Data, Marker, Length1, Length2, Segment } state = Data;
    int code = 0;
    size_t left = 0;
    uint8_t header[64];
    size_t kept = 0;
    int64_t blocks = 0, walked = 0;
    bool ended = false;
    const auto walk = [&](const uint8_t* P, size_t N) {
        walked += int64_t(N);
        for (size_t i = 0; i < N && !ended; ++i) {
            const uint8_t b = P[i];
            switch (state) {
            case Data: {
                const void* ff = std::memchr(P + i, 0xFF, N - i);
                if (!ff) return;
                i = size_t(static_cast<const uint8_t*>(ff) - P);
                state = Marker;
                break;
            }
            case Marker:
                if (b == 0xFF) break;
                if (b == 0xD9) ended = true;
                else if (b == 0 || b == 0x01 || (b >= 0xD0 && b <= 0xD8)) state = Data;
                else code = b, state = Length1;
                break;
            case Length1: left = size_t(b) << 8, state = Length2; break;
            case Length2:
                left = (left | b) - std::min<size_t>(left | b, 2);
                kept = 0;
                state = Segment;
                if (left > 0) break;
                [[fallthrough]];
            case Segment:
                if (left > 0) {
                    const size_t take = std::min(left, N - i);
                    if (code == 0xDA && kept < sizeof header) {
                        const size_t copy = std::min(take, sizeof header - kept);
                        std::memcpy(header + kept, P + i, copy);
                        kept += copy;
                    }
                    left -= take;
                    i += take - 1;
                    if (left > 0) break;
                }
                if (code == 0xDA) blocks += scanBlocks(header, kept);
                state = Data;
                break;
            }
        }
    };
    walk(Info->src->next_input_byte, Info->src->bytes_in_buffer);
    const int64_t at = Stream->GetPosition();
    std::vector<uint8_t> chunk(size_t(64) << 10);
    while (!ended) {
        const int64_t got = Stream->Read(chunk.data(), int64_t(chunk.size()));
        if (got <= 0) break;
        walk(chunk.data(), size_t(got));
    }
    Stream->SetPosition(at);
    RDLoadWork(TRDLoadWork::ParseByte, walked);
    Walked = walked;
    return blocks;
}

// The bytes of the scan whose header the source has just read: the rest of
// the source's buffer and of the stream up to the next marker (restart markers
// and stuffed bytes belong to the scan). Whatever follows the marker codes
// nothing of this scan: later scans, or bytes of padding before the end. The
// count stops once Enough(count) holds; the stream is left where it stood.
template <typename EnoughFn>
int64_t ScanBytes(j_decompress_ptr Info, TStream* Stream, EnoughFn&& Enough) {
    int64_t count = 0;
    bool afterFF = false;
    // True at the marker that ends the scan, whose 0xFF is not counted.
    const auto walk = [&](const uint8_t* P, size_t N) {
        for (size_t i = 0; i < N; ++i) {
            const uint8_t b = P[i];
            if (afterFF && b != 0xFF && b != 0 && (b < 0xD0 || b > 0xD7)) return --count, true;
            afterFF = b == 0xFF;
            ++count;
        }
        return false;
    };
    if (walk(Info->src->next_input_byte, Info->src->bytes_in_buffer)) return count;
    const int64_t at = Stream->GetPosition();
    std::vector<uint8_t> chunk(size_t(64) << 10);
    while (!Enough(count)) {
        const int64_t got = Stream->Read(chunk.data(), int64_t(chunk.size()));
        if (got <= 0 || walk(chunk.data(), size_t(got))) break;
    }
    Stream->SetPosition(at);
    return count;
}

// Reports Trunc(rows done x step) whenever it changes; the first report always happens.
class RowProgress {
public:
    RowProgress(TRDProgressRecord& Progress, int Rows) : FProgress(Progress) {
        FProgress.RowStep = 100.0 / std::max(Rows, 1);
        FProgress.RowCounter = 0;
    }
    void Step() {
        ++FProgress.RowCounter;
        if (!FProgress.ProgressProc) return;
        int percentage = int(FProgress.RowCounter * FProgress.RowStep);
        if (percentage == FLast) return;
        FLast = percentage;
        FProgress.ProgressProc(FProgress.Sender, percentage);
    }

private:
    TRDProgressRecord& FProgress;
    int FLast = -1;
};

bool StartsWith(const std::vector<uint8_t>& Data, const char* Text, size_t Length) {
    return Data.size() >= Length && std::memcmp(Data.data(), Text, Length) == 0;
}
bool IsICCChunk(const std::vector<uint8_t>& Data) { return StartsWith(Data, "ICC_PROFILE\0", 12); }

// The APPn and COM segments of a datastream, kept by our own marker processor
// straight in the marker list: the library's own saver appends each segment by
// walking its list from the start, which a file of many small segments turns
// into the square of their count. Each segment is a record of the load, read
// whole into a buffer of its own before the list takes it. The first APP0 (the
// JFIF header, which the writer makes again) is read but not kept.
struct TSegmentSink {
    TRDMarkerList* Markers = nullptr;
    std::vector<uint8_t> Segment;
    bool FirstAPP0 = true;
};

[[noreturn]] void ExitWith(j_decompress_ptr Info, int Code) {
    Info->err->msg_code = Code;
    Info->err->error_exit(reinterpret_cast<j_common_ptr>(Info));
    std::abort(); // the error manager never returns from a read error
}

// Count bytes of the datastream into Out; our sources never suspend (a stream
// that ends reads as an end-of-image marker).
void TakeBytes(j_decompress_ptr Info, uint8_t* Out, size_t Count) {
    jpeg_source_mgr* src = Info->src;
    while (Count > 0) {
        if (src->bytes_in_buffer == 0 && !src->fill_input_buffer(Info)) ExitWith(Info, JERR_INPUT_EOF);
        const size_t n = std::min(Count, src->bytes_in_buffer);
        std::memcpy(Out, src->next_input_byte, n);
        src->next_input_byte += n;
        src->bytes_in_buffer -= n;
        Out += n;
        Count -= n;
    }
}

// What the library learns from a JFIF APP0 segment (the density) and an Adobe
// APP14 segment (the colour transform), which it reads only from segments its
// own processor saw.
void ExamineSegment(j_decompress_ptr Info, uint8_t Code, const uint8_t* Data, size_t Length) {
    if (Code == APP0 && Length >= 14 && std::memcmp(Data, "JFIF\0", 5) == 0) {
        Info->saw_JFIF_marker = TRUE;
        Info->JFIF_major_version = Data[5];
        Info->JFIF_minor_version = Data[6];
        Info->density_unit = Data[7];
        Info->X_density = uint16_t(Data[8] << 8 | Data[9]);
        Info->Y_density = uint16_t(Data[10] << 8 | Data[11]);
    } else if (Code == APP14 && Length >= 12 && std::memcmp(Data, "Adobe", 5) == 0) {
        Info->saw_Adobe_marker = TRUE;
        Info->Adobe_transform = Data[11];
    }
}

boolean SaveSegment(j_decompress_ptr Info) {
    auto* sink = static_cast<TSegmentSink*>(Info->client_data);
    uint8_t size[2];
    TakeBytes(Info, size, 2);
    // A length that does not cover itself holds nothing (the next marker follows).
    const int length = (size[0] << 8 | size[1]) - 2;
    if (length < 0) return TRUE;
    if (!RDLoadWorkAllowed(TRDLoadWork::Record, 1)) ExitWith(Info, JERR_OUT_OF_MEMORY);
    if (sink->Segment.size() < size_t(length)) sink->Segment.resize(size_t(length));
    TakeBytes(Info, sink->Segment.data(), size_t(length));
    const auto code = uint8_t(Info->unread_marker);
    ExamineSegment(Info, code, sink->Segment.data(), size_t(length));
    if (code == APP0 && sink->FirstAPP0) {
        sink->FirstAPP0 = false;
        return TRUE;
    }
    if (!sink->Markers->AddMarker(code, sink->Segment.data(), length)) ExitWith(Info, JERR_OUT_OF_MEMORY);
    return TRUE;
}

struct ReadOptions {
    bool ParamsOnly, RawColor, ReadMetadata, InvertCMYK, DropAppliedProfile, ReadICC, NativePixelFormat;
    int MaxRows;
};

int ReadJPEG(TStream* Stream, TStream* TablesStream, TRDBitmap* Bitmap, TIOParamsVals& Params,
             TRDProgressRecord& Progress, const ReadOptions& Options);

void LoadMetadata(TRDBitmap* Bitmap, TIOParamsVals& Params, const ReadOptions& Options) {
    const TRDMarkerList& markers = *Params.JPEG_MarkerList;
    for (int i = 0; i < markers.Count(); ++i) {
        if (markers.MarkerType(i) != APP13) continue;
        if (Params.IPTC_List->LoadFromStandardBuffer(markers.MarkerData(i), markers.MarkerLength(i))) break;
    }
    for (int i = 0; i < markers.Count(); ++i) {
        if (markers.MarkerType(i) != APP1) continue;
        const int32_t dpiX = Params.DPIX, dpiY = Params.DPIY;
        if (!RDLoadEXIFFromStandardBuffer(markers.MarkerData(i), markers.MarkerLength(i), Params)) continue;
        // The frame header's resolution stands unless it only gave an aspect ratio.
        // The EXIF resolutions are already in dots per inch.
        if (dpiX == 1 && dpiY == 1) {
            Params.DPIX = int(std::trunc(Params.EXIF_XRESOLUTION));
            Params.DPIY = int(std::trunc(Params.EXIF_YRESOLUTION));
        } else {
            const double xres = Params.EXIF_XRESOLUTION, yres = Params.EXIF_YRESOLUTION;
            Params.SetDpiX(dpiX);
            Params.SetDpiY(dpiY);
            Params.EXIF_XRESOLUTION = xres;
            Params.EXIF_YRESOLUTION = yres;
        }
        if (Params.EXIF_Thumbnail && Params.EXIF_Thumbnail->IsEmpty()) Params.EXIF_Thumbnail.reset();
        if (Params.JPEG_ENABLEADJUSTORIENTATION && !Options.ParamsOnly) {
            RDApplyEXIFOrientation(Bitmap, Params.EXIF_ORIENTATION);
            Params.SetEXIF_Orientation(1);
        }
        break;
    }
    for (int i = 0; i < markers.Count(); ++i) {
        if (markers.MarkerType(i) != APP1 || !RDFindXMPPacket(markers.MarkerData(i), markers.MarkerLength(i))) continue;
        RDLoadXMPFromMarker(markers.MarkerData(i), markers.MarkerLength(i), Params.XMP_INFO);
        break;
    }
}

// The parameters' DCT method (0 integer, 1 fast integer, 2 float); another
// value leaves the library's choice.
void SetDCTMethod(int Method, J_DCT_METHOD& Out) {
    switch (Method) {
    case 0: Out = JDCT_ISLOW; break;
    case 1: Out = JDCT_IFAST; break;
    case 2: Out = JDCT_FLOAT; break;
    default: break;
    }
}

// Owns one compressor or decompressor and what hangs on it, so that every way
// out releases them.
template <typename TInfo, void (*Destroy)(TInfo*), void (*FreeStream)(TInfo*)>
struct TJpegCodec {
    TInfo Info{};
    TRDJpegErrorManager Errors = RDJpegErrorManagerTemplate;
    bool Created = false;
    explicit TJpegCodec(bool* Aborting) {
        Errors.Aborting = Aborting;
        Info.err = &Errors.Pub;
    }
    TJpegCodec(const TJpegCodec&) = delete;
    TJpegCodec& operator=(const TJpegCodec&) = delete;
    j_common_ptr Common() { return reinterpret_cast<j_common_ptr>(&Info); }
    ~TJpegCodec() {
        if (!Created) return;
        Destroy(&Info);
        FreeStream(&Info);
    }
};
using Decompressor = TJpegCodec<jpeg_decompress_struct, jpeg_destroy_decompress, RDJpegFreeStreamSource>;
using Compressor = TJpegCodec<jpeg_compress_struct, jpeg_destroy_compress, RDJpegFreeStreamDest>;

int ReadJPEG(TStream* Stream, TStream* TablesStream, TRDBitmap* Bitmap, TIOParamsVals& Params,
             TRDProgressRecord& Progress, const ReadOptions& Options) {
    bool localFlag = false;
    bool* aborting = Progress.AbortFlag ? Progress.AbortFlag : &localFlag;

    Params.JPEG_WARNINGTOT = 0;
    Params.JPEG_WARNINGCODE = 0;
    int64_t soi = RDJpegFindSOI(Stream);
    if (soi < 0) {
        *aborting = true;
        return 0;
    }
    Stream->SetPosition(soi);
    if (Options.ReadICC) {
        RDJpegReadICCProfile(Stream, Params);
    }
    // Rows go through the embedded profile only when one was there before decoding.
    const bool transform = RDEnableCMS && Params.EmbeddedICC != nullptr;

    Decompressor d(aborting);
    j_decompress_ptr info = &d.Info;
    if (!RDJpegProtect(d.Common(), [&] { jpeg_create_decompress(info); })) {
        *aborting = true;
        return 0;
    }
    d.Created = true;
    info->mem->max_memory_to_use = MaxCoefficientMemory;

    TScanMeter scans;
    TSegmentSink segments;
    segments.Markers = Params.JPEG_MarkerList.get();
    segments.Markers->Clear();
    info->client_data = &segments;
    int rowsDone = 0;
    int bitmapRows = 0;
    bool allocated = false;
    bool started = false;
    auto fail = [&](const char* Reason) {
        *aborting = true;
        RDReaderFail(Progress, RDLoadRefused() ? RDLoadRefusal() : Reason);
    };
    if (TablesStream && TablesStream != Stream) {
        RDJpegInstallStreamSource(info, TablesStream, aborting);
        // A broken tables stream is the caller's error: it leaves as an exception.
        RDJpegCall(d.Common(), [&] { jpeg_read_header(info, FALSE); });
    }
    // Steps that may fail, an allocation among them; the ending part below runs
    // on every way out.
    auto decode = [&] {
        RDJpegInstallStreamSource(info, Stream, aborting);
        if (*aborting) return;
        bool ok = RDJpegProtect(d.Common(), [&] {
            jpeg_set_marker_processor(info, COM, SaveSegment);
            for (int code = APP0; code <= 0xEF; ++code) jpeg_set_marker_processor(info, code, SaveSegment);
            jpeg_read_header(info, TRUE);
        });
        if (!ok || *aborting) return fail("damaged JPEG header");

        Params.SetImageCount(1);
        Params.BITSPERSAMPLE = 8;
        J_COLOR_SPACE out = info->out_color_space;
        switch (info->jpeg_color_space) {
        case JCS_GRAYSCALE:
            Params.JPEG_COLORSPACE = 1;
            Params.SAMPLESPERPIXEL = 1;
            out = Options.NativePixelFormat ? JCS_GRAYSCALE : JCS_EXT_BGR;
            break;
        case JCS_RGB:
            Params.JPEG_COLORSPACE = 0;
            Params.SAMPLESPERPIXEL = 3;
            out = JCS_EXT_BGR; // the library turns stored red-first into our order
            break;
        case JCS_YCbCr:
            Params.JPEG_COLORSPACE = 2;
            Params.SAMPLESPERPIXEL = 3;
            out = JCS_EXT_BGR;
            break;
        case JCS_CMYK:
            Params.JPEG_COLORSPACE = 3;
            Params.SAMPLESPERPIXEL = 4;
            out = JCS_CMYK;
            break;
        case JCS_YCCK:
            Params.JPEG_COLORSPACE = 4;
            Params.SAMPLESPERPIXEL = 4;
            out = JCS_CMYK;
            break;
        default: break;
        }
        // Samples the caller knows to be RGB: no colour transform, whatever the
        // component ids or markers suggest. Asking the library for YCbCr output
        // from data it takes as RGB would fail the whole read.
        if (Options.RawColor && info->num_components == 3) {
            info->jpeg_color_space = JCS_RGB;
            out = JCS_EXT_BGR;
        } else if (Options.RawColor) {
            out = JCS_YCbCr;
        }
        info->out_color_space = out;

        SetDCTMethod(Params.JPEG_DCTMETHOD, info->dct_method);

        if (info->density_unit == 0 || info->density_unit == 1) {
            Params.SetDpiX(info->X_density);
            Params.SetDpiY(info->Y_density);
        } else if (info->density_unit == 2) {
            // Dots per centimetre: 118 is 300 dpi.
            Params.SetDpiX(int(std::lround(info->X_density * 2.54)));
            Params.SetDpiY(int(std::lround(info->Y_density * 2.54)));
        }

        Params.ColorMap.clear();
        Params.COLORMAPCOUNT = 0;
        Params.JPEG_PROGRESSIVE = info->progressive_mode != FALSE;
        Params.ORIGINALWIDTH = int(info->image_width);
        Params.ORIGINALHEIGHT = int(info->image_height);

        unsigned denom = 1;
        switch (Params.JPEG_SCALE) {
        case 0:
            if (Params.WIDTH > 0 && Params.HEIGHT > 0) {
                for (unsigned candidate : {8u, 4u, 2u, 1u}) {
                    if (int(info->image_width / candidate) >= Params.WIDTH &&
                        int(info->image_height / candidate) >= Params.HEIGHT) {
                        denom = candidate;
                        break;
                    }
                }
            }
            break;
        case 1: denom = 1; break;
        case 2: denom = 2; break;
        case 3: denom = 4; break;
        case 4: denom = 8; break;
        default: break;
        }
        info->scale_num = 1;
        info->scale_denom = denom;
        Params.JPEG_SCALE_USED = int(denom);

        if (Options.ParamsOnly) {
            Params.WIDTH = int(info->image_width);
            Params.HEIGHT = int(info->image_height);
            return;
        }

        // The output size is known before the library or we allocate anything of it.
        if (!RDJpegProtect(d.Common(), [&] { jpeg_calc_output_dimensions(info); }) || *aborting)
            return fail("damaged JPEG header");
        if (!RDImageSizeAllowed(info->output_width, info->output_height))
            return fail("image larger than the pixel limit");
        // The codec pads missing data: blocks no data could code would come out
        // grey. The first scan must code its blocks, from its own bytes.
        // A multi-scan file keeps two bytes a coefficient of every component besides the rows.
        const int64_t memory = RDImageCost(info->output_width, info->output_height, 8 * info->out_color_components) +
                               (jpeg_has_multiple_scans(info)
                                    ? RDImageCost(info->image_width, info->image_height, 16 * info->num_components)
                                    : 0);
        const int64_t blocks = ScanBlocks(info);
        const auto paid = [&](int64_t Bytes) {
            return RDImageDataAllowed(blocks, Bytes, info->arith_code ? ArithmeticBlocksPerByte : HuffmanBlocksPerByte,
                                      memory);
        };
        if (!paid(ScanBytes(info, Stream, paid))) return fail("image larger than its data can fill");
        // The picture is paid for before the scans are read: a progression's
        // passes over the blocks come before its first row.
        const int64_t pixels = int64_t(info->output_width) * info->output_height;
        RDLoadDeliver(pixels);
        // The work the data asks for beyond its pixels, told before the scans
        // are read: scans that advance a legal progression, each over its
        // blocks; a multi-scan file's coded bytes and its coefficients, cleared
        // and filled; CMYK turned to RGB.
        TProgression progression;
        int index[MAX_COMPS_IN_SCAN];
        for (int i = 0; i < info->comps_in_scan && i < MAX_COMPS_IN_SCAN; ++i)
            index[i] = info->cur_comp_info[i] ? info->cur_comp_info[i]->component_index : -1;
        int64_t legal = progression.Advance(info->progressive_mode, index, std::min(info->comps_in_scan, 4), info->Ss,
                                            info->Se, info->Ah, info->Al)
                            ? blocks
                            : 0;
        // A single Huffman scan's bytes are paid by the file's; an arithmetic
        // one's are counted to its end (not the stream's: it may be a
        // container's, whose rest is not this picture's).
        int64_t coded = 0, coefficients = 0;
        if (info->arith_code && !jpeg_has_multiple_scans(info))
            coded = ScanBytes(info, Stream, [](int64_t) { return false; });
        int64_t passes = 0;
        if (jpeg_has_multiple_scans(info)) {
            passes = blocks + LaterScanBlocks(info, Stream, progression, legal, coded);
            if (progression.Broken()) return fail("JPEG scans code again what earlier scans coded");
            int hMax, vMax;
            MaxSampling(info, hMax, vMax);
            for (int c = 0; c < info->num_components; ++c)
                coefficients += ComponentBlocks(info, info->comp_info[c], hMax, vMax) * DCTSIZE2 * 2;
        }
        const bool cmyk = info->out_color_space == JCS_CMYK && !Options.NativePixelFormat;
        RDLoadExpect(legal * ExpectScanBlockNs +
                     coded * (info->arith_code ? ExpectArithmeticByteNs : ExpectCodedByteNs) +
                     coefficients * ExpectCoefficientByteNs + (cmyk ? pixels * ExpectCMYKPixelNs : 0));
        if (passes > 0) {
            if (!RDLoadWorkAllowed(TRDLoadWork::ScanBlock, passes)) return fail("too many scans");
            scans.PaidAhead = true;
        }
        scans.Pub.progress_monitor = PayScans;
        info->progress = &scans.Pub;
        if (!RDJpegProtect(d.Common(), [&] { jpeg_start_decompress(info); }) || *aborting) {
            return fail("damaged JPEG data");
        }
        started = true;
        const int width = int(info->output_width);
        const int height = int(info->output_height);
        Params.WIDTH = width;
        Params.HEIGHT = height;

        TRDPixelFormat format = rd24RGB;
        if (Options.NativePixelFormat) {
            switch (info->out_color_space) {
            case JCS_GRAYSCALE: format = rd8g; break;
            case JCS_CMYK: format = rdCMYK; break;
            case JCS_EXT_BGR:
            case JCS_YCbCr: format = rd24RGB; break;
            default: format = rdNull; break;
            }
        }
        if (format != rdNull) {
            if (!Bitmap->Allocate(width, height, format)) return fail("image could not be allocated");
            allocated = true;
            bitmapRows = height;
        }
        int maxRows = Options.MaxRows < 0 ? bitmapRows : Options.MaxRows;
        const bool viaCMYK = info->out_color_space == JCS_CMYK && format == rd24RGB;
        const bool viaProfile = transform && info->out_color_space == JCS_EXT_BGR &&
                                (info->jpeg_color_space == JCS_RGB || info->jpeg_color_space == JCS_YCbCr);
        const bool viaBuffer = viaCMYK || viaProfile;
        std::vector<uint8_t> buffer(viaBuffer ? size_t(width) * 4 : 0);
        const bool known = info->out_color_space == JCS_GRAYSCALE || info->out_color_space == JCS_EXT_BGR ||
                           info->out_color_space == JCS_YCbCr || info->out_color_space == JCS_CMYK;

        RowProgress progress(Progress, height);
        while (info->output_scanline < info->output_height && rowsDone < maxRows) {
            if (known && allocated && rowsDone < bitmapRows) {
                uint8_t* row = Bitmap->GetScanline(rowsDone);
                JSAMPROW target = viaBuffer ? buffer.data() : row;
                if (!RDJpegProtect(d.Common(), [&] { jpeg_read_scanlines(info, &target, 1); })) {
                    *aborting = true;
                    break;
                }
                if (viaProfile) {
                    RDConvertPixelRow(buffer.data(), rdrowBGR, row, rdrowBGR, width, &Params);
                } else if (viaCMYK) {
                    if (Options.InvertCMYK)
                        for (uint8_t& v : buffer) v = uint8_t(255 - v);
                    if (transform) RDConvertPixelRow(buffer.data(), rdrowCMYKInv, row, rdrowBGR, width, &Params);
                    else RDInvertedCMYKRowToBGR(buffer.data(), row, width);
                }
            } else {
                // Nothing to place the row in: it still counts.
                if (!RDJpegProtect(d.Common(), [&] { jpeg_skip_scanlines(info, 1); })) {
                    *aborting = true;
                    break;
                }
            }
            ++rowsDone;
            progress.Step();
            if (*aborting) break;
        }
        if (rowsDone < maxRows) *aborting = true;
    };
    try {
        decode();
    } catch (const std::bad_alloc&) {
        fail("out of memory");
    } catch (...) {
        fail("reading the image raised");
    }

    // Ending part. The rows are in the target space now: a save must not
    // embed the profile again, nor a later conversion apply it twice.
    const bool dropProfile = Options.DropAppliedProfile && transform && Params.EmbeddedICC->IsTransforming();
    if (dropProfile) {
        Params.EmbeddedICC->FreeTransform();
        const TRDMarkerList& markers = *Params.JPEG_MarkerList;
        TRDMarkerList kept;
        for (int i = 0; i < markers.Count(); ++i)
            if (markers.MarkerType(i) != APP2)
                kept.AddMarker(markers.MarkerType(i), markers.MarkerData(i), markers.MarkerLength(i));
        Params.JPEG_MarkerList->Assign(&kept);
    }
    if (started && !*aborting) {
        d.Errors.Aborting = nullptr;
        // A caller that wanted fewer rows ends the coding without reading the rest.
        if (info->output_scanline < info->output_height) {
            jpeg_abort_decompress(info);
        } else {
            (void)RDJpegProtect(d.Common(), [&] { jpeg_finish_decompress(info); });
        }
    }
    // Rows never decoded are black rather than whatever the memory held.
    if (allocated)
        for (int row = rowsDone; row < bitmapRows; ++row)
            std::memset(Bitmap->GetScanline(row), 0, size_t(Bitmap->GetRowLen()));
    if (d.Errors.WarningCount > 0) {
        Params.JPEG_WARNINGTOT = d.Errors.WarningCount;
        Params.JPEG_WARNINGCODE = d.Errors.LastWarningCode;
    }
    if (Options.ReadMetadata) LoadMetadata(Bitmap, Params, Options);
    return rowsDone;
}

} // namespace

namespace {

int ReadJPEGStream(TStream* Stream, TStream* TablesStream, TRDBitmap* Bitmap, TIOParamsVals& Params,
                   TRDProgressRecord& Progress, const ReadOptions& Options) {
    if (Params.JPEG_GETEXIFTHUMBNAIL) {
        Params.EXIF_Thumbnail.reset();
        Params.SetJPEG_GetExifThumbnail(false);
        int width = Params.WIDTH, height = Params.HEIGHT;
        // Come back to where the caller's datastream starts, not to the stream's start.
        int64_t start = Stream->GetPosition();
        ReadOptions metadataOnly{true,  Options.RawColor,           true, Options.InvertCMYK, false,
                                 false, Params.ISNATIVEPIXELFORMAT, -1};
        bool aborting = false;
        TRDProgressRecord quiet;
        quiet.AbortFlag = &aborting;
        ReadJPEG(Stream, TablesStream, Bitmap, Params, quiet, metadataOnly);
        Stream->SetPosition(start);
        Params.SetJPEG_GetExifThumbnail(true);
        if (Params.EXIF_Thumbnail && !Params.EXIF_Thumbnail->IsEmpty()) {
            Bitmap->Assign(Params.EXIF_Thumbnail.get());
            return 0;
        }
        Params.WIDTH = width;
        Params.HEIGHT = height;
    }
    return ReadJPEG(Stream, TablesStream, Bitmap, Params, Progress, Options);
}

} // namespace

int RDReadJPEGStream(TStream* Stream, TStream* TablesStream, TRDBitmap* Bitmap, TIOParamsVals& Params,
                     TRDProgressRecord& Progress, bool ParamsOnly, bool RawColor, bool ReadMetadata, bool InvertCMYK,
                     bool DropAppliedProfile, bool ReadICC, int MaxRows, bool NativePixelFormat) {
    const ReadOptions options{ParamsOnly,         RawColor, ReadMetadata,      InvertCMYK,
                              DropAppliedProfile, ReadICC,  NativePixelFormat, MaxRows};
    // Read through the buffered read stream, a file as memory, which leaves the
    // stream where the reading ended; a small datastream (a tile's) takes a
    // small read-ahead.
    try {
        const int64_t rest = Stream->GetSize() - Stream->GetPosition();
        TRDReadAhead input(Stream, int32_t(std::clamp<int64_t>(rest, 4096, TRDReadAhead::DefaultBufferSize)));
        return ReadJPEGStream(input.Stream(), TablesStream, Bitmap, Params, Progress, options);
    } catch (const ERDLoadRefused&) {
        RDReaderFail(Progress, RDLoadRefusal());
        return 0;
    }
}

void RDWriteJPEGStream(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress) {
    bool localFlag = false;
    bool* aborting = Progress.AbortFlag ? Progress.AbortFlag : &localFlag;
    const int width = Bitmap->GetWidth(), height = Bitmap->GetHeight();
    if (width <= 0 || height <= 0 || !RDCanConvertRowToBGR(Bitmap->GetPixelFormat())) {
        *aborting = true;
        return;
    }

    Compressor c(aborting);
    j_compress_ptr info = &c.Info;
    RDJpegCall(c.Common(), [&] { jpeg_create_compress(info); });
    c.Created = true;
    RDJpegSetStreamDest(info, Stream, aborting);
    if (*aborting) return;

    J_COLOR_SPACE file = JCS_RGB;
    bool cmykInput = false;
    switch (Params.JPEG_COLORSPACE) {
    case 1: file = JCS_GRAYSCALE; break;
    case 2: file = JCS_YCbCr; break;
    case 3:
        file = JCS_CMYK;
        cmykInput = true;
        break;
    case 4:
        file = JCS_YCCK;
        cmykInput = true;
        break;
    default: file = JCS_RGB; break;
    }
    info->image_width = JDIMENSION(width);
    info->image_height = JDIMENSION(height);
    info->input_components = cmykInput ? 4 : 3;
    info->in_color_space = cmykInput ? JCS_CMYK : JCS_EXT_BGR;

    RDJpegCall(c.Common(), [&] {
        jpeg_set_defaults(info);
        jpeg_set_colorspace(info, file);
    });
    info->density_unit = 1;
    info->X_density = uint16_t(Params.DPIX != 0 ? Params.DPIX : RDDefaultDPIX);
    info->Y_density = uint16_t(Params.DPIY != 0 ? Params.DPIY : RDDefaultDPIY);
    SetDCTMethod(Params.JPEG_DCTMETHOD, info->dct_method);
    info->optimize_coding = Params.JPEG_OPTIMALHUFFMAN ? TRUE : FALSE;
    info->smoothing_factor = std::clamp(Params.JPEG_SMOOTH, 0, 100);
    int quality = Params.JPEG_QUALITY;
    RDJpegCall(c.Common(), [&] { jpeg_set_quality(info, quality, TRUE); });
    if (file == JCS_YCbCr) {
        static constexpr int factors[3][2] = {{2, 1}, {2, 2}, {1, 1}};
        if (Params.JPEG_CROMASUBSAMPLING <= 2) {
            info->comp_info[0].h_samp_factor = factors[Params.JPEG_CROMASUBSAMPLING][0];
            info->comp_info[0].v_samp_factor = factors[Params.JPEG_CROMASUBSAMPLING][1];
        }
        for (int i = 1; i < 3; ++i) info->comp_info[i].h_samp_factor = info->comp_info[i].v_samp_factor = 1;
    }
    if (file == JCS_CMYK) info->write_JFIF_header = TRUE;
    if (Params.JPEG_PROGRESSIVE) RDJpegCall(c.Common(), [&] { jpeg_simple_progression(info); });

    RDJpegCall(c.Common(), [&] { jpeg_start_compress(info, TRUE); });

    TRDMarkerList& markers = *Params.JPEG_MarkerList;
    markers.Sort();
    for (int i = 0; i < markers.Count(); ++i) {
        // The library writes its own Adobe marker; the list holds nothing over one segment.
        if (markers.MarkerType(i) == APP14) continue;
        const uint8_t* data = markers.MarkerData(i);
        unsigned length = unsigned(markers.MarkerLength(i));
        int code = markers.MarkerType(i);
        RDJpegCall(c.Common(), [&] { jpeg_write_marker(info, code, data, length); });
    }

    const TRDPixelFormat format = Bitmap->GetPixelFormat();
    const bool direct = format == rd24RGB && !cmykInput;
    std::vector<uint8_t> buffer(direct ? 0 : size_t(width) * 4);
    std::vector<uint8_t> bgr(cmykInput && format != rd24RGB ? size_t(width) * 3 : 0);
    RowProgress progress(Progress, height);
    while (info->next_scanline < info->image_height) {
        int y = int(info->next_scanline);
        const uint8_t* row = Bitmap->GetScanline(y);
        JSAMPROW rowPointer;
        if (direct) {
            rowPointer = const_cast<uint8_t*>(row);
        } else if (cmykInput) {
            const uint8_t* source = row;
            if (format != rd24RGB) {
                RDConvertRowToBGR(Bitmap, row, bgr.data(), width);
                source = bgr.data();
            }
            RDBGRRowToInvertedCMYK(source, buffer.data(), width);
            rowPointer = buffer.data();
        } else {
            RDConvertRowToBGR(Bitmap, row, buffer.data(), width);
            rowPointer = buffer.data();
        }
        RDJpegCall(c.Common(), [&] { jpeg_write_scanlines(info, &rowPointer, 1); });
        progress.Step();
        if (*aborting) break;
    }
    if (!*aborting) RDJpegCall(c.Common(), [&] { jpeg_finish_compress(info); });
}

int64_t RDJpegFindSOI(TStream* Stream) {
    int64_t start = Stream->GetPosition();
    uint8_t window[SOISearchPositions + 2] = {};
    int64_t got = 0;
    try {
        got = Stream->Read(window, sizeof(window));
    } catch (...) {
        got = 0;
    }
    Stream->SetPosition(start);
    for (int64_t p = 0; p + 3 <= got && p < SOISearchPositions; ++p)
        if (window[p] == 0xFF && window[p + 1] == 0xD8 && window[p + 2] == 0xFF) return start + p;
    return -1;
}

namespace {

// Reads the big-endian segment length after a marker; false at the stream's end.
bool ReadSegmentLength(TStream& Buffered, int& Length) {
    uint8_t b[2];
    if (Buffered.Read(b, 2) != 2) return false;
    Length = b[0] << 8 | b[1];
    return true;
}

// Passes over a segment; a length below 2 cannot step back into the segment.
void SkipSegment(TStream& Buffered, int Length) { Buffered.Seek(std::max(Length - 2, 0), TSeekOrigin::soCurrent); }

} // namespace

int32_t RDJpegStreamLength(TStream* Stream) {
    int64_t start = Stream->GetPosition();
    int64_t end = 0;
    {
        TRDBufferedReadStream buffered(Stream, true, 8192);
        const int64_t size = buffered.GetSize();
        uint8_t byte;
        while (buffered.Read(&byte, 1) == 1) {
            if (byte != 0xFF) continue;
            if (buffered.Read(&byte, 1) != 1) break;
            if (byte == 0xD9) break;
            if ((byte >= 0xC0 && byte <= 0xCF) || (byte >= 0xDA && byte <= 0xFE)) {
                int length;
                if (!ReadSegmentLength(buffered, length)) break;
                SkipSegment(buffered, length);
                if (buffered.GetPosition() >= size) break;
            }
        }
        end = std::min(buffered.GetPosition(), size);
    }
    Stream->SetPosition(start);
    return int32_t(std::min<int64_t>(end, INT32_MAX));
}

void RDJpegReadICCProfile(TStream* Stream, TIOParamsVals& Params) {
    int64_t start = Stream->GetPosition();
    std::vector<std::vector<uint8_t>> chunks;
    {
        TRDBufferedReadStream buffered(Stream, true, 8192);
        const int64_t size = buffered.GetSize();
        int found = 0, expected = -1;
        uint8_t byte;
        while (buffered.Read(&byte, 1) == 1) {
            if (byte != 0xFF) continue;
            if (buffered.Read(&byte, 1) != 1) break;
            if (byte <= 0xBF || (byte >= 0xD0 && byte <= 0xD8) || byte == 0xFF) {
                if (byte == 0xFF) buffered.Seek(-1, TSeekOrigin::soCurrent);
                continue;
            }
            int length;
            if (byte == APP2) {
                if (!ReadSegmentLength(buffered, length)) break;
                std::vector<uint8_t> segment(size_t(std::max(length - 2, 0)));
                if (buffered.Read(segment.data(), int64_t(segment.size())) != int64_t(segment.size())) break;
                // A chunk has a 14-byte header; its sequence is 1-based and within the count.
                if (length < 16 || !IsICCChunk(segment)) continue;
                int sequence = segment[12], count = segment[13];
                if (sequence < 1 || sequence > count) continue;
                if (size_t(sequence) > chunks.size()) chunks.resize(size_t(sequence));
                if (chunks[size_t(sequence - 1)].empty()) ++found;
                chunks[size_t(sequence - 1)].assign(segment.begin() + 14, segment.end());
                expected = count;
                if (found >= expected) break;
            } else if (byte == 0xC4 || byte == 0xC8 || byte == 0xCC || (byte >= 0xDA && byte <= 0xFE)) {
                if (!ReadSegmentLength(buffered, length)) break;
                SkipSegment(buffered, length);
                if (buffered.GetPosition() >= size) break;
            } else {
                break; // a frame header or the end of the image: no profile follows
            }
        }
    }
    Stream->SetPosition(start);
    std::vector<uint8_t> profile;
    for (const auto& chunk : chunks) profile.insert(profile.end(), chunk.begin(), chunk.end());
    if (!profile.empty()) Params.GetEmbeddedICCProfile()->LoadFromBuffer(profile.data(), int(profile.size()));
}

} // namespace tess
