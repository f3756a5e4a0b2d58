#include "imaging/raw/containers.h"

#include "imaging/core/loadmeter.h"
#include "imaging/raw/rawstate.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tess {

namespace {

// One directory entry: the value of a short SHORT sits in the first half.
struct TEntry {
    uint16_t tag, type;
    uint32_t count, value;
};

TEntry read_entry(TRawDecoderState& S) {
    TEntry e;
    e.tag = read_u16(S);
    e.type = read_u16(S);
    e.count = read_u32(S);
    if (e.type == 3 && e.count < 3) {
        e.value = read_u16(S);
        read_u16(S);
    } else {
        e.value = read_u32(S);
    }
    return e;
}

// Entries of a directory at the current position that lie wholly in the
// stream and within the parse budget.
int entry_count(TRawDecoderState& S) {
    int64_t pos = stream_pos(S);
    int n = read_u16(S);
    int64_t room = (S.stream_size - pos - 2) / 12;
    n = int(std::clamp<int64_t>(std::min<int64_t>(n, room), 0, S.parse_budget));
    S.parse_budget -= n;
    RDLoadWork(TRDLoadWork::Record, n);
    return n;
}

void read_text64(TRawDecoderState& S, char (&Dest)[64]) {
    read_bytes(S, Dest, 64);
    Dest[63] = 0;
}

int32_t as_int32(uint32_t v) { return static_cast<int32_t>(v); }

// A file position from an offset; INT32_MAX marks one that cannot be stored.
int32_t position_field(int64_t p) { return p < 0 || p > INT32_MAX ? INT32_MAX : int32_t(p); }

void read_camera_balance(TRawDecoderState& S) {
    unsigned r = read_u16(S);
    S.camera_red_ratio = float(r);
    if (r) S.camera_red_ratio = raw_ratio(read_u16(S), r);
    unsigned b = read_u16(S);
    S.camera_blue_ratio = float(b);
    unsigned d = read_u16(S);
    if (d) S.camera_blue_ratio = raw_ratio(b, d);
}

} // namespace

void skip_timestamp(TRawDecoderState& S) {
    char date[19];
    read_bytes(S, date, sizeof date);
}

void parse_sub_ifd(TRawDecoderState& S, int64_t Base) {
    int n = entry_count(S);
    for (int i = 0; i < n; ++i) {
        TEntry e = read_entry(S);
        switch (e.tag) {
        case 256: S.stored_width = as_int32(e.value); break;
        case 257: S.stored_height = as_int32(e.value); break;
        case 259: S.tiff_compression = as_int32(e.value); break;
        case 262: S.photometric = as_int32(e.value); break;
        case 273:
            if (e.count == 1) {
                S.sensor_data_offset = as_int32(e.value);
            } else {
                int64_t back = stream_pos(S);
                stream_seek(S, Base + e.value);
                S.sensor_data_offset = as_int32(read_u32(S));
                stream_seek(S, back);
            }
            break;
        case 291:
            S.tone_curve_offset = as_int32(e.value);
            S.tone_curve_length = as_int32(e.count);
            break;
        default: break;
        }
    }
}

void parse_maker_note(TRawDecoderState& S) {
    int16_t saved_order = S.byte_order;
    int64_t base = 0;
    char head[10];
    read_bytes(S, head, sizeof head);
    if (std::memcmp(head, "Nikon", 6) == 0) {
        base = stream_pos(S);
        S.byte_order = int16_t(read_u16(S));
        read_u16(S);
        int64_t skip = int64_t(read_u32(S)) - 8;
        stream_skip(S, std::max<int64_t>(skip, 0));
    } else if (std::memcmp(head, "OLYMP", 5) == 0) {
        stream_seek(S, stream_pos(S) - 2);
    } else {
        stream_seek(S, stream_pos(S) - 10);
    }
    int n = entry_count(S);
    for (int i = 0; i < n; ++i) {
        TEntry e = read_entry(S);
        int64_t next = stream_pos(S);
        int64_t at = base + e.value;
        switch (e.tag) {
        case 0x0C: {
            stream_seek(S, at);
            uint32_t a = read_u32(S), b = read_u32(S), c = read_u32(S), d = read_u32(S);
            S.camera_red_ratio = raw_ratio(a, b);
            S.camera_blue_ratio = raw_ratio(c, d);
            break;
        }
        case 0x8C: S.tone_curve_offset = position_field(at + 2112); break;
        case 0x96: S.tone_curve_offset = position_field(at + 2); break;
        case 0x97:
            if (str_is(S.model_name, "NIKON D100 ")) {
                stream_seek(S, at + 72);
                S.camera_red_ratio = read_u16(S) / 256.0f;
                S.camera_blue_ratio = read_u16(S) / 256.0f;
            } else if (str_is(S.model_name, "NIKON D2H")) {
                stream_seek(S, at + 10);
                unsigned a = read_u16(S), b = read_u16(S), c = read_u16(S), d = read_u16(S);
                S.camera_red_ratio = raw_ratio(a, b);
                S.camera_blue_ratio = raw_ratio(d, c);
            } else if (str_is(S.model_name, "NIKON D70")) {
                stream_seek(S, at + 20);
                unsigned a = read_u16(S), b = read_u16(S), c = read_u16(S), d = read_u16(S);
                S.camera_red_ratio = raw_ratio(a, b);
                S.camera_blue_ratio = raw_ratio(c, d);
            }
            break;
        case 0x1017: S.camera_red_ratio = e.value / 256.0f; break;
        case 0x1018: S.camera_blue_ratio = e.value / 256.0f; break;
        default: break;
        }
        stream_seek(S, next);
    }
    S.byte_order = saved_order;
}

void parse_exif_ifd(TRawDecoderState& S, int64_t Base) {
    int n = entry_count(S);
    for (int i = 0; i < n; ++i) {
        uint16_t tag = read_u16(S);
        read_u16(S);
        read_u32(S);
        uint32_t value = read_u32(S);
        int64_t next = stream_pos(S);
        stream_seek(S, Base + value);
        if (tag == 36867 || tag == 36868) skip_timestamp(S);
        if (tag == 37500 && (str_begins(S.maker, "NIKON") || str_begins(S.maker, "OLYMPUS"))) parse_maker_note(S);
        stream_seek(S, next);
    }
}

void parse_tiff_structure(TRawDecoderState& S, int64_t Base) {
    stream_seek(S, Base);
    S.byte_order = int16_t(read_u16(S));
    read_u16(S);
    int32_t w = 0, h = 0, s = 0, o = 0;
    std::vector<int64_t> walked;
    for (;;) {
        uint32_t offset = read_u32(S);
        if (offset == 0) break;
        int64_t dir = Base + offset;
        if (dir >= S.stream_size) break;
        // A chain that comes back to a directory already read ends there.
        if (std::find(walked.begin(), walked.end(), dir) != walked.end()) break;
        if (int(walked.size()) >= RawMaxDirectories) break;
        walked.push_back(dir);
        stream_seek(S, dir);
        int n = entry_count(S);
        for (int i = 0; i < n; ++i) {
            TEntry e = read_entry(S);
            int64_t next = stream_pos(S);
            stream_seek(S, Base + e.value);
            switch (e.tag) {
            case 0x11: S.camera_red_ratio = e.value / 256.0f; break;
            case 0x12: S.camera_blue_ratio = e.value / 256.0f; break;
            case 256: w = as_int32(e.value); break;
            case 257: h = as_int32(e.value); break;
            case 271: read_text64(S, S.maker); break;
            case 272: read_text64(S, S.model_name); break;
            case 273:
                s = as_int32(e.value);
                o = as_int32(read_u32(S));
                break;
            case 291:
                S.tone_curve_offset = as_int32(e.value);
                S.tone_curve_length = as_int32(e.count);
                break;
            case 305: {
                char software[64];
                read_text64(S, software);
                if (str_begins(software, "Adobe")) S.maker[0] = 0;
                break;
            }
            case 306: skip_timestamp(S); break;
            case 324:
                str_set(S.maker, "Leaf");
                S.stored_width = w;
                S.stored_height = h;
                S.sensor_data_offset = e.count < 2 ? as_int32(e.value) : as_int32(read_u32(S));
                break;
            case 330: {
                uint32_t count = e.count;
                if (count > 2 && str_is(S.maker, "Kodak")) count = 2;
                if (count < 2) {
                    parse_sub_ifd(S, Base);
                } else {
                    // Each offset must lie in the file; so must the sub-directories.
                    int64_t room = (S.stream_size - (Base + e.value)) / 4;
                    int64_t m = std::min<int64_t>({int64_t(count), room, RawMaxDirectories});
                    for (int64_t k = 0; k < m && S.parse_budget > 0; ++k) {
                        stream_seek(S, Base + e.value + 4 * k);
                        int64_t sub = int64_t(read_u32(S)) + Base;
                        if (sub >= S.stream_size) continue;
                        stream_seek(S, sub);
                        parse_sub_ifd(S, Base);
                    }
                }
                break;
            }
            case 33405: read_text64(S, S.model_extra); break;
            case 34665: parse_exif_ifd(S, Base); break;
            default: break;
            }
            stream_seek(S, next);
        }
        if (S.parse_budget <= 0) break;
    }
    if (str_begins(S.maker, "OLYMPUS")) {
        S.maker[7] = 0;
        S.stored_width = w;
        S.stored_height = h < INT32_MAX ? (h + 1) & ~1 : h;
        S.sensor_data_offset = o;
    }
    if (str_is(S.maker, "Canon") && !str_is(S.model_name, "EOS D2000C")) S.sensor_data_offset = s;
    if (!S.maker[0] && w == 680 && h == 680) {
        str_set(S.maker, "Imacon");
        str_set(S.model_name, "Ixpress");
    }
}

void read_ciff_white_samples(TRawDecoderState& S) {
    read_u16(S);
    if (read_u32(S) != 0x80008) return;
    if (read_u32(S) == 0) return;
    int bits = read_u16(S);
    if (bits != 10 && bits != 12) return;
    uint32_t acc = 0;
    int buffered = 0, mask = 0;
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 8; ++col) {
            while (buffered < bits) {
                acc = (acc << 16) | (read_u16(S) ^ CanonWhiteSampleMasks[mask]);
                mask ^= 1;
                buffered += 16;
            }
            uint32_t cell = (acc << (32 - buffered)) >> (32 - bits);
            S.white_samples[row][col] = uint16_t(cell << (14 - bits));
            buffered -= bits;
        }
}

void parse_ciff_heap(TRawDecoderState& S, int64_t Start, int64_t Length, int Depth) {
    if (Depth > RawMaxHeapDepth || Length < 4 || !in_stream(S, Start, Length)) return;
    stream_seek(S, Start + Length - 4);
    int64_t table = Start + read_u32(S);
    // The record table lies inside the heap, before its last four bytes.
    if (table + 2 > Start + Length - 4) return;
    stream_seek(S, table);
    int64_t n = read_u16(S);
    n = std::min<int64_t>(n, (Start + Length - 4 - table - 2) / 10);
    n = std::clamp<int64_t>(n, 0, S.parse_budget);
    S.parse_budget -= int32_t(n);
    RDLoadWork(TRDLoadWork::Record, n);
    int wbi = -1;
    for (int64_t i = 0; i < n; ++i) {
        unsigned kind = read_u16(S);
        uint32_t length = read_u32(S);
        uint32_t offset = read_u32(S);
        int64_t next = stream_pos(S);
        int64_t d = Start + offset;
        switch (kind) {
        case 0x080A:
            stream_seek(S, d);
            read_text64(S, S.maker);
            stream_seek(S, d + int64_t(std::strlen(S.maker)) + 1);
            read_text64(S, S.model_name);
            break;
        case 0x102A:
            stream_seek(S, d + 14);
            wbi = read_u16(S);
            if ((str_is(S.model_name, "Canon EOS DIGITAL REBEL") || str_is(S.model_name, "Canon EOS 300D DIGITAL")) &&
                wbi == 6)
                wbi = 7;
            break;
        case 0x102C:
            if (str_is(S.model_name, "Canon PowerShot G1") || str_is(S.model_name, "Canon PowerShot Pro90 IS")) {
                stream_seek(S, d + 120);
                static constexpr int cells[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
                for (const auto& c : cells) S.white_samples[c[0]][c[1]] = uint16_t(read_u16(S) << 4);
            } else {
                stream_seek(S, d + 100);
                if (wbi == 6 && read_u32(S) == 0) {
                    wbi = 15;
                } else {
                    stream_seek(S, d + 100);
                    read_camera_balance(S);
                }
            }
            break;
        case 0x0032:
            if (str_is(S.model_name, "Canon EOS D30")) {
                stream_seek(S, d + 72);
                read_camera_balance(S);
            } else if (S.camera_red_ratio == 0) {
                stream_seek(S, d + 80 + (wbi >= 0 && wbi <= 5 ? 8 * CanonWBIndexGeneral[wbi] : 0));
                read_camera_balance(S);
            }
            break;
        case 0x10A9: {
            if (str_is(S.model_name, "Canon EOS 10D") && wbi >= 0 && wbi <= 9) wbi = CanonWBIndex10D[wbi];
            stream_seek(S, d + 2 + 8 * int64_t(wbi));
            unsigned a = read_u16(S), b = read_u16(S), c = read_u16(S), e = read_u16(S);
            S.camera_red_ratio = raw_ratio(a, b);
            S.camera_blue_ratio = raw_ratio(e, c);
            break;
        }
        case 0x1030:
            if (wbi > 14) {
                stream_seek(S, d);
                read_ciff_white_samples(S);
            }
            break;
        case 0x1031:
            stream_seek(S, d + 2);
            S.stored_width = read_u16(S);
            S.stored_height = read_u16(S);
            break;
        case 0x1835: {
            stream_seek(S, d);
            uint32_t t = read_u32(S);
            S.canon_table = int32_t(std::min<uint32_t>(t, 2));
            break;
        }
        default:
            // A sub-heap must lie inside this one and be smaller, so the walk ends.
            if (((kind >> 8) == 0x28 || (kind >> 8) == 0x30) && d >= Start && length < Length &&
                d + int64_t(length) <= Start + Length)
                parse_ciff_heap(S, d, length, Depth + 1);
            break;
        }
        stream_seek(S, next);
        if (S.parse_budget <= 0) break;
    }
    if (wbi == 0 && str_is(S.model_name, "Canon EOS D30")) S.camera_red_ratio = -1;
}

bool parse_rollei_header(TRawDecoderState& S) {
    stream_seek(S, 0);
    int64_t thumb_w = 0, thumb_h = 0;
    for (int64_t lines = 1;; ++lines) {
        char line[129];
        if (lines % 256 == 0) RDLoadWork(TRDLoadWork::Record, 256);
        if (!read_bytes(S, line, 128)) return false; // no closing line
        line[128] = 0;
        if (std::memcmp(line, "EOHD", 4) == 0) break;
        char* eq = std::strchr(line, '=');
        const char* value = "";
        if (eq) {
            *eq = 0;
            value = eq + 1;
        }
        long long v = std::strtoll(value, nullptr, 10);
        int32_t iv = int32_t(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
        if (str_is(line, "HDR")) S.sensor_data_offset = iv;
        else if (str_is(line, "X  ")) S.stored_width = iv;
        else if (str_is(line, "Y  ")) S.stored_height = iv;
        else if (str_is(line, "TX ")) thumb_w = iv;
        else if (str_is(line, "TY ")) thumb_h = iv;
    }
    S.sensor_data_offset = position_field(int64_t(S.sensor_data_offset) + thumb_w * thumb_h * 2);
    str_set(S.maker, "Rollei");
    str_set(S.model_name, "d530flex");
    return true;
}

namespace {

// The Foveon text as it streams by: zero-terminated strings, each the name of
// the one after it. Only the string being read is kept (as much of it as a
// value holds), and which name came before it: a block of empty strings holds
// nothing per string.
class TFoveonText {
public:
    explicit TFoveonText(TRawDecoderState& S) : FState(S) {}
    void Take(uint8_t C) {
        if (C == 0) return End();
        if (FLength < int64_t(sizeof FString) - 1) FString[FLength] = char(C);
        ++FLength;
    }
    // The text's end: a last string without its zero counts as one.
    void Finish() {
        if (FLength > 0) End();
    }

private:
    enum TName { nmNone, nmMaker, nmModel };
    void End() {
        FString[std::min<int64_t>(FLength, int64_t(sizeof FString) - 1)] = 0;
        if (FNamed == nmMaker) str_set(FState.maker, FString);
        if (FNamed == nmModel) str_set(FState.model_name, FString);
        const bool name = FLength == 8;
        FNamed = name && str_is(FString, "CAMMANUF") ? nmMaker : name && str_is(FString, "CAMMODEL") ? nmModel : nmNone;
        FLength = 0;
    }
    TRawDecoderState& FState;
    char FString[64] = {};
    int64_t FLength = 0;
    TName FNamed = nmNone;
};

} // namespace

void parse_foveon(TRawDecoderState& S) {
    S.byte_order = 0x4949;
    if (S.stream_size < 256) return;
    stream_seek(S, S.stream_size - 4);
    int64_t dir = read_u32(S);
    if (dir >= S.stream_size) return;
    stream_seek(S, dir);
    for (int64_t words = 1;; ++words) {
        uint32_t v = read_u32(S);
        if (S.short_read) return;
        if (v == 0x464D4143) break; // "CAMF"
        if (words % 65536 == 0) RDLoadCheckpoint();
    }
    int64_t o = read_u32(S);
    stream_seek(S, o + 8);
    o += (int64_t(read_u32(S)) + 3) * 8;
    // No room for one character: there is nothing to read, not a failed allocation.
    if (S.short_read || o < 0 || dir - o < 2) return;
    // Read a block of 16-bit characters at a time, of which the low byte counts.
    constexpr int64_t kBlock = 32 * 1024;
    std::vector<uint8_t> raw(size_t(2 * kBlock));
    TFoveonText text(S);
    stream_seek(S, o);
    for (int64_t left = (dir - o) / 2; left > 0;) {
        const int64_t n = std::min(left, kBlock);
        read_bytes(S, raw.data(), 2 * n);
        for (int64_t i = 0; i < n; ++i) text.Take(raw[size_t(2 * i)]);
        left -= n;
        RDLoadWork(TRDLoadWork::ParseByte, 2 * n);
    }
    text.Finish();
    stream_seek(S, 248);
    S.stored_width = as_int32(read_u32(S));
    S.stored_height = as_int32(read_u32(S));
}

} // namespace tess
