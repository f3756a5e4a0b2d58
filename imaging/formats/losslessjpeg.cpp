// Lossless JPEG (T.81 process 14, Huffman coded) and PackBits decoding for
// DICOM pixel data.

#include "imaging/formats/losslessjpeg.h"

#include "platform/sys/byteorder.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <vector>

namespace tess {

namespace {

constexpr int kMinInput = 32;
constexpr int kMaxTables = 4;
constexpr int kMaxCodes = 17; // difference categories 0 to 16
constexpr uint8_t kNone = 255;

struct THuffman {
    int Count = 0;
    uint8_t Symbols[kMaxCodes] = {};
    uint16_t Codes[kMaxCodes] = {};
    uint8_t Lengths[kMaxCodes] = {};
    uint8_t Lookup[256]; // code index for every 8-bit prefix, kNone past 8 bits
    int MaxLength = 0;
};

struct THeaders {
    TRDLosslessFrame Frame;
    bool FrameSeen = false;
    std::vector<THuffman> Tables;
    int ScanComponents = 0;
    int Selection = 1;
    int PointTransform = 0;
    int RestartInterval = 0;
    size_t DataStart = 0;
};

// Canonical codes (T.81 Annex C) and the 8-bit prefix table.
void BuildCodes(THuffman& T, const uint8_t* Counts) {
    uint16_t code = 0;
    int k = 0;
    for (int length = 1; length <= 16; ++length) {
        for (int n = 0; n < Counts[length - 1]; ++n, ++k) {
            T.Codes[k] = code++;
            T.Lengths[k] = uint8_t(length);
            T.MaxLength = length;
        }
        code = uint16_t(code << 1);
    }
    std::fill(std::begin(T.Lookup), std::end(T.Lookup), kNone);
    for (int i = 0; i < T.Count; ++i) {
        if (T.Lengths[i] > 8) continue;
        const int span = 1 << (8 - T.Lengths[i]);
        const int first = (T.Codes[i] << (8 - T.Lengths[i])) & 0xFF;
        for (int j = 0; j < span; ++j) T.Lookup[first + j] = uint8_t(i);
    }
}

// Reads the tables of one DHT segment; false for a table the decoder cannot use.
bool ReadTables(const uint8_t* P, const uint8_t* End, std::vector<THuffman>& Tables) {
    while (End - P >= 18) {
        ++P; // class and identifier: tables are used in the order they come
        const uint8_t* counts = P;
        P += 16;
        int total = 0;
        for (int i = 0; i < 16; ++i) total += counts[i];
        if (total > kMaxCodes || total > End - P || int(Tables.size()) == kMaxTables) return false;
        THuffman t;
        t.Count = total;
        for (int i = 0; i < total; ++i) {
            if (P[i] > 16) return false;
            t.Symbols[i] = P[i];
        }
        P += total;
        BuildCodes(t, counts);
        Tables.push_back(t);
    }
    return true;
}

bool IsFrameMarker(uint8_t M) { return M >= 0xC0 && M <= 0xCF && M != 0xC4 && M != 0xC8 && M != 0xCC; }

// The marker segments up to the first SOS.
bool ReadHeaders(const std::vector<uint8_t>& D, THeaders& H) {
    size_t at = 2; // SOI
    while (at + 1 < D.size()) {
        if (D[at++] != 0xFF) return false;
        const uint8_t marker = D[at++];
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0xFF) continue;
        if (at + 2 > D.size()) return false;
        const size_t length = LoadBE16(&D[at]);
        if (length < 2 || at + length > D.size()) return false;
        const uint8_t* seg = &D[at + 2];
        const uint8_t* end = &D[at] + length;
        if (IsFrameMarker(marker) && length >= 8) {
            H.Frame.Precision = seg[0];
            H.Frame.Height = LoadBE16(seg + 1);
            H.Frame.Width = LoadBE16(seg + 3);
            H.Frame.Components = seg[5];
            H.Frame.Lossless = marker == 0xC3;
            H.FrameSeen = true;
        } else if (marker == 0xC4) {
            if (!ReadTables(seg, end, H.Tables)) return false;
        } else if (marker == 0xDD && length >= 4) {
            H.RestartInterval = LoadBE16(seg);
        } else if (marker == 0xDA) {
            const int n = length >= 3 ? seg[0] : 0;
            if (length < size_t(2 + 1 + 2 * n + 3)) return false;
            H.ScanComponents = n;
            H.Selection = seg[1 + 2 * n];
            H.PointTransform = seg[3 + 2 * n] & 15;
            H.DataStart = at + length;
            return true;
        }
        at += length;
    }
    return false;
}

// Entropy-coded bytes with the stuffed zeros taken out; restart markers stay,
// EOI ends them.
std::vector<uint8_t> Unstuff(const std::vector<uint8_t>& D, size_t From) {
    std::vector<uint8_t> out;
    out.reserve(D.size() - std::min(From, D.size()));
    for (size_t i = From; i < D.size(); ++i) {
        out.push_back(D[i]);
        if (D[i] != 0xFF || i + 1 >= D.size()) continue;
        if (D[i + 1] == 0x00) {
            ++i;
        } else if (D[i + 1] == 0xD9) {
            out.pop_back();
            break;
        }
    }
    return out;
}

class TBits {
public:
    explicit TBits(const std::vector<uint8_t>& D) : FData(D) {}
    // Bits past the end read as 0: the sample count bounds the decoding.
    uint32_t Peek(int N) {
        while (FCount < N) {
            FBuffer = FBuffer << 8 | (FAt < FData.size() ? FData[FAt] : 0);
            ++FAt;
            FCount += 8;
        }
        return uint32_t(FBuffer >> (FCount - N)) & ((1u << N) - 1);
    }
    void Skip(int N) { FCount -= N; }
    uint32_t Get(int N) {
        if (N == 0) return 0;
        const uint32_t v = Peek(N);
        Skip(N);
        return v;
    }
    // To the byte after the next restart marker, bits of the current byte dropped.
    void Restart() {
        size_t at = FAt - size_t(FCount / 8);
        FCount = 0;
        FBuffer = 0;
        while (at + 1 < FData.size() && !(FData[at] == 0xFF && FData[at + 1] >= 0xD0 && FData[at + 1] <= 0xD7)) ++at;
        FAt = std::min(at + 2, FData.size());
    }

private:
    const std::vector<uint8_t>& FData;
    size_t FAt = 0;
    uint64_t FBuffer = 0;
    int FCount = 0;
};

// The difference category's symbol, or -1 when no code matches.
int DecodeSymbol(TBits& B, const THuffman& T) {
    const uint8_t hit = T.Lookup[B.Peek(8)];
    if (hit != kNone) {
        B.Skip(T.Lengths[hit]);
        return T.Symbols[hit];
    }
    uint32_t code = B.Get(8);
    for (int length = 9; length <= T.MaxLength; ++length) {
        code = code << 1 | B.Get(1);
        for (int i = 0; i < T.Count; ++i)
            if (T.Lengths[i] == length && T.Codes[i] == code) return T.Symbols[i];
    }
    return -1;
}

bool DecodeDifference(TBits& B, const THuffman& T, int32_t& Diff) {
    const int s = DecodeSymbol(B, T);
    if (s < 0) return false;
    if (s == 0) {
        Diff = 0;
    } else if (s >= 16) {
        Diff = 32768;
    } else {
        const int32_t v = int32_t(B.Get(s));
        Diff = v >> (s - 1) ? v : v - ((1 << s) - 1);
    }
    return true;
}

template <typename T>
bool DecodeSamples(const THeaders& H, const std::vector<uint8_t>& Data, T* Out) {
    const int w = H.Frame.Width, h = H.Frame.Height, nc = H.Frame.Components;
    const int p = H.Frame.Precision, pt = std::min(H.PointTransform, p - 1);
    const uint32_t mask = sizeof(T) == 1 ? 0xFF : 0xFFFF;
    const int32_t initial = 1 << (p - pt - 1);
    const int64_t interval = H.RestartInterval;
    const THuffman* tables[4];
    for (int c = 0; c < nc; ++c) tables[c] = &H.Tables[size_t(c) < H.Tables.size() ? size_t(c) : 0];
    TBits bits(Data);
    int64_t restartAt = 0;
    int restartRow = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int64_t i = int64_t(y) * w + x;
            if (interval > 0 && i > 0 && i % interval == 0) {
                bits.Restart();
                restartAt = i;
                restartRow = y;
            }
            for (int c = 0; c < nc; ++c) {
                T* s = Out + i * nc + c;
                int32_t prediction;
                if (i == restartAt) {
                    prediction = initial;
                } else if (y == restartRow) {
                    // The first line of the scan and of every restart interval.
                    prediction = s[-nc];
                } else if (x == 0) {
                    prediction = s[-int64_t(w) * nc];
                } else {
                    const int32_t ra = s[-nc], rb = s[-int64_t(w) * nc], rc = s[-int64_t(w) * nc - nc];
                    switch (H.Selection) {
                    case 2: prediction = rb; break;
                    case 3: prediction = rc; break;
                    case 4: prediction = ra + rb - rc; break;
                    case 5: prediction = ra + ((rb - rc) >> 1); break;
                    case 6: prediction = rb + ((ra - rc) >> 1); break;
                    case 7: prediction = (ra + rb) >> 1; break;
                    default: prediction = ra; break;
                    }
                }
                int32_t diff;
                if (!DecodeDifference(bits, *tables[c], diff)) return false;
                *s = T(uint32_t(prediction + diff) & mask);
            }
        }
    }
    if (pt > 0)
        for (int64_t i = 0; i < int64_t(w) * h * nc; ++i) Out[i] = T((uint32_t(Out[i]) << pt) & mask);
    return true;
}

bool ReadInput(TStream* Stream, int32_t Size, std::vector<uint8_t>& Data) {
    const int64_t left = Stream->GetSize() - Stream->GetPosition();
    const int64_t n = std::min<int64_t>(Size, std::max<int64_t>(0, left));
    if (n < kMinInput) return false;
    Data.resize(size_t(n));
    Data.resize(size_t(std::max<int64_t>(0, Stream->Read(Data.data(), n))));
    return Data.size() >= size_t(kMinInput);
}

} // namespace

bool RDLosslessJPEGFrame(TStream* Stream, int32_t Size, TRDLosslessFrame& Frame) {
    const int64_t start = Stream->GetPosition();
    std::vector<uint8_t> data;
    THeaders h;
    const bool ok = ReadInput(Stream, Size, data) && ReadHeaders(data, h) && h.FrameSeen;
    Stream->SetPosition(start);
    if (ok) Frame = h.Frame;
    return ok;
}

bool RDDecodeLosslessJPEG(TStream* Stream, uint16_t* Out16, uint8_t* Out8, int32_t Size, int64_t Capacity) {
    std::vector<uint8_t> data;
    THeaders h;
    if (!ReadInput(Stream, Size, data) || !ReadHeaders(data, h)) return false;
    if (!h.FrameSeen || !h.Frame.Lossless) return true;
    const TRDLosslessFrame& f = h.Frame;
    if (f.Precision < 2 || f.Precision > 16 || f.Width < 1 || f.Height < 1 || f.Components < 1 || f.Components > 4)
        return false;
    if (h.ScanComponents != f.Components || h.Tables.empty()) return false;
    if (int64_t(f.Width) * f.Height * f.Components > Capacity) return false;
    const std::vector<uint8_t> coded = Unstuff(data, h.DataStart);
    if (f.Precision == 8) return Out8 && DecodeSamples(h, coded, Out8);
    return Out16 && DecodeSamples(h, coded, Out16);
}

void RDUnpackBits(TStream* Stream, uint8_t* Dest, int32_t Count) {
    int32_t made = 0;
    uint8_t buffer[128];
    while (made < Count) {
        int8_t n;
        if (Stream->Read(&n, 1) != 1) return;
        if (n >= 0) {
            const int32_t take = std::min<int32_t>(n + 1, Count - made);
            const int64_t got = Stream->Read(buffer, n + 1);
            std::copy(buffer, buffer + std::min<int64_t>(std::max<int64_t>(got, 0), take), Dest + made);
            if (got < take) return;
            made += take;
        } else if (n != -128) {
            uint8_t v;
            if (Stream->Read(&v, 1) != 1) return;
            const int32_t take = std::min<int32_t>(1 - n, Count - made);
            std::fill(Dest + made, Dest + made + take, v);
            made += take;
        }
    }
}

} // namespace tess
