#include "imaging/raw/previews.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/streams.h"
#include "imaging/core/tiffhandler.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/raw/containers.h"
#include "imaging/raw/rawstate.h"
#include "platform/sys/byteorder.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

namespace tess {

namespace {

std::atomic<TRawJpegDecoder> JpegDecoder{nullptr};

struct TKeptRecord {
    uint16_t tag;
    uint32_t count; // 16-bit values
    std::vector<uint8_t> data;
};

// What the walk of a JPEG's markers from one position finds: the frame header's
// sides and the bytes from the file's start it takes to reach them (need -1:
// none). The same from every marker of a chain, whichever image starts it;
// a preview shorter than that ends before its frame header.
struct TFrameFound {
    int64_t need = -1;
    int w = 0, h = 0;
};

struct TWalk {
    TWalk(TRawDecoderState& State, TIOParamsVals& Params) : S(State), P(Params) {}
    TRawDecoderState& S;
    TIOParamsVals& P;
    std::vector<TKeptRecord> kept;
    // The values kept in all stay within the file's size, however many
    // records name the same bytes: the maker note holds each record's own.
    int64_t kept_bytes = 0;
    // The candidates measured and the marker chains walked, by file position:
    // a preview is measured once however many records name it.
    std::unordered_map<int64_t, TFrameFound> measured, chains;
    int64_t best_pos = -1, best_len = 0;
    int best_w = 0x7FFFFFFE, best_h = 0x7FFFFFFE;
    int32_t budget = RawParseBudget;
};

// A text of at most Length bytes, ending at its zero byte.
std::string read_text(TRawDecoderState& S, int64_t Pos, int64_t Length) {
    std::string t;
    if (!in_stream(S, Pos, 0)) return t;
    Length = std::min<int64_t>(Length, S.stream_size - Pos);
    stream_seek(S, Pos);
    char block[1024];
    for (int64_t done = 0; done < Length;) {
        const int64_t n = std::min<int64_t>(Length - done, sizeof block);
        read_bytes(S, block, n);
        const void* zero = std::memchr(block, 0, size_t(n));
        const int64_t used = zero ? static_cast<const char*>(zero) - block : n;
        t.append(block, size_t(used));
        if (zero) break;
        done += n;
    }
    return t;
}

// The frame header of the JPEG marker chain from position Q (a marker's first
// byte) on, as RDRawJpegSize finds it; every 64th marker walked remembers the
// answer, so that chains which meet are walked once.
TFrameFound walk_markers(TWalk& W, int64_t Q) {
    TRawDecoderState& S = W.S;
    std::vector<int64_t> passed;
    TFrameFound found;
    int64_t steps = 0, segments = 0;
    for (;; ++steps) {
        if (auto known = W.chains.find(Q); known != W.chains.end()) {
            found = known->second;
            break;
        }
        if (steps % 64 == 0) passed.push_back(Q);
        if (Q + 4 > S.stream_size) break;
        stream_seek(S, Q);
        uint8_t m[2];
        read_bytes(S, m, 2);
        if (m[0] != 0xFF) break;
        if (m[1] == 0xFF) { // fill byte
            ++Q;
            continue;
        }
        const int64_t p = Q + 2;
        if (m[1] == 0x01 || (m[1] >= 0xD0 && m[1] <= 0xD7)) { // no length
            Q = p;
            continue;
        }
        if (m[1] == 0xD9 || m[1] == 0xDA || p + 2 > S.stream_size) break; // no frame header before the data
        ++segments;
        uint8_t len[2];
        read_bytes(S, len, 2);
        const int64_t length = LoadBE16(len);
        if (length < 2) break;
        if (m[1] >= 0xC0 && m[1] <= 0xCF && m[1] != 0xC4 && m[1] != 0xC8 && m[1] != 0xCC) {
            if (length < 7 || p + 7 > S.stream_size) break;
            uint8_t frame[5];
            read_bytes(S, frame, 5);
            found = {p + 7, int(LoadBE16(frame + 3)), int(LoadBE16(frame + 1))};
            break;
        }
        Q = p + length;
    }
    RDLoadWork(TRDLoadWork::Record, segments);
    for (int64_t at : passed) W.chains.emplace(at, found);
    return found;
}

void measure_candidate(TWalk& W, int64_t Pos, int64_t Length) {
    // A preview that runs past the end of the file is cut short: not a preview.
    if (Length <= 0 || !in_stream(W.S, Pos, Length)) return;
    // The frame header must sit within the preview's first MB, as a read of
    // that much would find it.
    const int64_t window = std::min<int64_t>(Length, 1 << 20);
    auto [at, first] = W.measured.try_emplace(Pos);
    if (first) {
        uint8_t soi[2];
        stream_seek(W.S, Pos);
        read_bytes(W.S, soi, 2);
        if (soi[0] == 0xFF && soi[1] == 0xD8) at->second = walk_markers(W, Pos + 2);
    }
    const TFrameFound f = at->second;
    if (window < 4 || f.need < 0 || f.need - Pos > window || f.w <= 0 || f.h <= 0) return;
    if (f.w < W.best_w && f.h < W.best_h) {
        W.best_w = f.w, W.best_h = f.h;
        W.best_pos = Pos, W.best_len = Length;
    }
}

// Keeps a Canon record's 16-bit values.
void keep_record(TWalk& W, uint16_t Tag, int64_t Pos, int64_t Length) {
    TRawDecoderState& S = W.S;
    TKeptRecord k{Tag, uint32_t(Length / 2), {}};
    const int64_t bytes = int64_t(k.count) * 2;
    if (W.kept_bytes + bytes > S.stream_size) return;
    if (bytes >= RDLoadSmallBytes && !RDLoadMemoryAllowed(W.kept_bytes + bytes, bytes)) return;
    k.data.resize(size_t(k.count) * 2);
    stream_seek(S, Pos);
    read_bytes(S, k.data.data(), bytes);
    W.kept_bytes += bytes;
    W.kept.push_back(std::move(k));
}

void walk_heap(TWalk& W, int64_t Start, int64_t Length, int Depth) {
    TRawDecoderState& S = W.S;
    if (Depth > RawMaxHeapDepth || Length < 4 || !in_stream(S, Start, Length)) return;
    stream_seek(S, Start + Length - 4);
    int64_t table = Start + read_u32(S);
    if (table + 2 > Start + Length - 4) return;
    stream_seek(S, table);
    int64_t n = std::min<int64_t>(read_u16(S), RawPreviewMaxRecords);
    n = std::min<int64_t>(n, (Start + Length - 4 - table - 2) / 10);
    n = std::clamp<int64_t>(n, 0, W.budget);
    W.budget -= int32_t(n);
    RDLoadWork(TRDLoadWork::Record, n);
    for (int64_t i = 0; i < n; ++i) {
        unsigned type = read_u16(S);
        uint32_t length = read_u32(S);
        uint32_t offset = read_u32(S);
        int64_t after = stream_pos(S);
        int64_t d = Start + offset, len = length;
        if ((type >> 14) == 1) d = after - 8, len = 8;
        switch (type & 0x3FFF) {
        case 0x0805: W.P.EXIF_IMAGEDESCRIPTION = read_text(S, d, len); break;
        case 0x080A: {
            std::string make = read_text(S, d, len);
            W.P.EXIF_MAKE = make;
            if (int64_t(make.size()) + 1 < len)
                W.P.EXIF_MODEL = read_text(S, d + int64_t(make.size()) + 1, len - int64_t(make.size()) - 1);
            break;
        }
        case 0x080B: W.P.EXIF_SOFTWARE = read_text(S, d, len); break;
        case 0x1810:
            if (len >= 8 && in_stream(S, d, 8)) {
                stream_seek(S, d);
                W.P.EXIF_EXIFIMAGEWIDTH = int32_t(read_u32(S));
                W.P.EXIF_EXIFIMAGEHEIGHT = int32_t(read_u32(S));
            }
            break;
        case 0x2007:
        case 0x2008: measure_candidate(W, d, len); break;
        case 0x102A:
        case 0x102D:
            // The record length counts bytes: it holds length / 2 16-bit values.
            if (len >= 2 && in_stream(S, d, len)) keep_record(W, (type & 0x3FFF) == 0x102A ? 4 : 1, d, len);
            break;
        case 0x2800:
        case 0x2807:
        case 0x3000:
        case 0x3002:
        case 0x3003:
        case 0x3004:
        case 0x300A:
        case 0x300B:
            if (d >= Start && len < Length && d + len <= Start + Length) walk_heap(W, d, len, Depth + 1);
            break;
        default: break;
        }
        stream_seek(S, after);
        if (W.budget <= 0) break;
    }
}

// The kept records as a little-endian directory: count, 12-byte entries, data.
void write_maker_note(TRDTagsHandler& Note, const std::vector<TKeptRecord>& Kept, bool BigEndian) {
    std::vector<uint8_t> out(2 + 12 * Kept.size());
    StoreLE16(out.data(), uint16_t(Kept.size()));
    uint32_t data_at = uint32_t(out.size());
    for (size_t i = 0; i < Kept.size(); ++i) {
        uint8_t* e = out.data() + 2 + 12 * i;
        StoreLE16(e, Kept[i].tag);
        StoreLE16(e + 2, 3);
        StoreLE32(e + 4, Kept[i].count);
        StoreLE32(e + 8, data_at);
        data_at += uint32_t(Kept[i].data.size());
    }
    for (const auto& k : Kept) {
        // The values are 16-bit: stored little-endian whatever the file's order.
        for (size_t j = 0; j + 1 < k.data.size(); j += 2) {
            uint16_t v = Load16(k.data.data() + j, BigEndian);
            out.push_back(uint8_t(v));
            out.push_back(uint8_t(v >> 8));
        }
    }
    Note.Data.Clear();
    Note.Data.Write(out.data(), int64_t(out.size()));
    Note.Data.SetPosition(0);
    Note.Update();
}

} // namespace

void RDSetRawJpegDecoder(TRawJpegDecoder Decoder) { JpegDecoder.store(Decoder); }
TRawJpegDecoder RDGetRawJpegDecoder() { return JpegDecoder.load(); }

bool RDRawJpegSize(const uint8_t* Data, size_t Size, int& Width, int& Height) {
    if (Size < 4 || Data[0] != 0xFF || Data[1] != 0xD8) return false;
    size_t p = 2;
    while (p + 4 <= Size) {
        if (Data[p] != 0xFF) return false;
        uint8_t m = Data[p + 1];
        if (m == 0xFF) { // fill byte
            ++p;
            continue;
        }
        p += 2;
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue; // no length
        if (m == 0xD9 || m == 0xDA) return false;            // no frame header before the data
        if (p + 2 > Size) return false;
        size_t len = LoadBE16(Data + p);
        if (len < 2) return false;
        bool sof = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
        if (sof) {
            if (len < 7 || p + 7 > Size) return false;
            Height = LoadBE16(Data + p + 3);
            Width = LoadBE16(Data + p + 5);
            return true;
        }
        p += len;
    }
    return false;
}

bool RDExtractRAWEmbeddedJpeg(TStream* Stream, TIOParamsVals& Params, std::vector<uint8_t>& Jpeg) {
    Jpeg.clear();
    // The walk reads a few bytes here and there: through a read-ahead view
    // unless it is given one.
    std::unique_ptr<TRDBufferedReadStream> buffered;
    if (!dynamic_cast<TRDBufferedReadStream*>(Stream)) {
        buffered = std::make_unique<TRDBufferedReadStream>(Stream, false, 8192);
        Stream = buffered.get();
    }
    TRawDecoderState S;
    attach_stream(S, Stream);
    stream_seek(S, 0);
    uint8_t head[14];
    if (!read_bytes(S, head, sizeof head)) return false;
    bool ii = head[0] == 'I' && head[1] == 'I', mm = head[0] == 'M' && head[1] == 'M';
    // Only a CIFF file is walked: anything else is left exactly as it was.
    if (!(ii || mm) || std::memcmp(head + 6, "HEAPCCDR", 8) != 0) return false;
    S.byte_order = mm ? 0x4D4D : 0x4949;
    int64_t root = Load32(head + 2, mm);

    TWalk W(S, Params);
    walk_heap(W, root, S.stream_size - root, 0);

    if (W.best_pos >= 1 && (W.best_len < RDLoadSmallBytes || RDLoadMemoryAllowed(W.best_len))) {
        Jpeg.resize(size_t(W.best_len));
        stream_seek(S, W.best_pos);
        if (!read_bytes(S, Jpeg.data(), W.best_len)) Jpeg.clear();
    }
    write_maker_note(*Params.EXIF_MakerNote, W.kept, mm);
    return true;
}

bool RDReadRAWEmbeddedJpeg(TStream* Stream, TIOParamsVals& Params, std::vector<uint8_t>* Jpeg) {
    std::vector<uint8_t> jpeg;
    if (!RDExtractRAWEmbeddedJpeg(Stream, Params, jpeg)) return false;
    if (!Params.EXIF_Thumbnail) Params.EXIF_Thumbnail = std::make_unique<TRDBitmap>();
    Params.EXIF_Thumbnail->FreeImage(true);
    if (TRawJpegDecoder decode = RDGetRawJpegDecoder(); decode && !jpeg.empty())
        if (!decode(jpeg.data(), jpeg.size(), *Params.EXIF_Thumbnail)) Params.EXIF_Thumbnail->FreeImage(true);
    if (Jpeg) *Jpeg = std::move(jpeg);
    return true;
}

} // namespace tess
