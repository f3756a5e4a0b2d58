#include "tests/support/rawencoders.h"

#include "imaging/raw/rawhuffman.h"
#include "imaging/raw/rawtables.inc"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace tess::test::rawenc {

void BitWriter::Byte(uint8_t B) {
    Out.push_back(B);
    if (Stuffed && B == 0xFF) Out.push_back(0);
}

void BitWriter::Put(uint32_t Value, int Count) {
    if (Count <= 0) return;
    Acc = (Acc << Count) | (Value & ((uint64_t(1) << Count) - 1));
    Bits += Count;
    while (Bits >= 8) {
        Byte(uint8_t(Acc >> (Bits - 8)));
        Bits -= 8;
    }
}

Bytes BitWriter::Finish(int Tail) {
    if (Bits) Put(0, 8 - Bits);
    Bytes b = Out;
    b.insert(b.end(), size_t(Tail), 0);
    return b;
}

std::map<int, std::pair<uint32_t, int>> HuffmanCodes(const uint8_t* Source, int Length) {
    std::map<int, std::pair<uint32_t, int>> codes;
    uint32_t code = 0;
    int symbol = 16;
    for (int len = 1; len <= 16; ++len) {
        for (int i = 0; i < Source[len - 1]; ++i, ++code) {
            if (symbol >= Length) throw std::runtime_error("source shorter than its counts");
            codes.emplace(Source[symbol++], std::make_pair(code, len));
        }
        code <<= 1;
    }
    return codes;
}

std::pair<uint32_t, int> Difference(int Value) {
    int n = 0;
    for (int a = std::abs(Value); a; a >>= 1) ++n;
    uint32_t bits = Value >= 0 ? uint32_t(Value) : uint32_t(Value + (1 << n) - 1);
    return {bits, n};
}

Bytes Packed12(const std::vector<uint16_t>& Samples, int Width, int Height, int Pad) {
    BitWriter w;
    for (int r = 0; r < Height; ++r) {
        for (int c = 0; c < Width; ++c) w.Put(Samples[size_t(r) * size_t(Width) + size_t(c)], 12);
        for (int i = 0; i < Pad; ++i) w.Put(0, 8);
    }
    return w.Finish(4);
}

Bytes Words(const std::vector<uint16_t>& Samples, bool Big) {
    Bytes b;
    for (uint16_t s : Samples) {
        if (Big) b.insert(b.end(), {uint8_t(s >> 8), uint8_t(s)});
        else b.insert(b.end(), {uint8_t(s), uint8_t(s >> 8)});
    }
    return b;
}

Bytes CanonPacked10(const std::vector<uint16_t>& Samples) {
    Bytes out;
    for (size_t g = 0; g + 8 <= Samples.size(); g += 8) {
        const uint16_t* s = &Samples[g];
        // The 80 bits in sample order, then the bytes in pair-swapped order.
        uint8_t be[10] = {};
        int bit = 0;
        for (int k = 0; k < 8; ++k)
            for (int j = 9; j >= 0; --j, ++bit)
                if (s[k] >> j & 1) be[bit / 8] |= uint8_t(0x80 >> (bit % 8));
        for (int k = 0; k < 10; k += 2) out.insert(out.end(), {be[k + 1], be[k]});
    }
    return out;
}

Bytes CanonInterlaced10Row(const std::vector<uint16_t>& Samples) {
    Bytes out(1120);
    for (int g = 0; g < 112; ++g) {
        const uint16_t* s = &Samples[size_t(g) * 8];
        uint8_t* b = &out[size_t(g) * 10];
        for (int k = 0; k < 4; ++k) b[k == 0 ? 0 : k + 1] = uint8_t(s[k] >> 2);
        b[1] = uint8_t((s[0] & 3) << 6 | (s[1] & 3) << 4 | (s[2] & 3) << 2 | (s[3] & 3));
        for (int k = 4; k < 8; ++k) b[k + 1] = uint8_t(s[k] >> 2);
        b[9] = uint8_t((s[7] & 3) << 6 | (s[6] & 3) << 4 | (s[5] & 3) << 2 | (s[4] & 3));
    }
    return out;
}

namespace {

// Lengths 0 to 16, as a JPEG difference table would carry them.
constexpr uint8_t JpegTable[] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 1,  1,  1,  1,  1,  0,  0, 0,
                                 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

void PutDifference(BitWriter& W, const std::map<int, std::pair<uint32_t, int>>& Codes, int Value) {
    auto [bits, n] = Difference(Value);
    auto [code, len] = Codes.at(n);
    W.Put(code, len);
    W.Put(bits, n);
}

} // namespace

Bytes LosslessJpeg(const std::vector<uint16_t>& Values, int Rows, int Columns) {
    Bytes out = {0xFF, 0xD8};
    auto segment = [&](uint16_t Tag, const Bytes& Data) {
        size_t len = Data.size() + 2;
        out.insert(out.end(), {uint8_t(Tag >> 8), uint8_t(Tag), uint8_t(len >> 8), uint8_t(len)});
        out.insert(out.end(), Data.begin(), Data.end());
    };
    Bytes dht;
    for (int t = 0; t < 2; ++t) {
        dht.push_back(uint8_t(t));
        dht.insert(dht.end(), std::begin(JpegTable), std::end(JpegTable));
    }
    segment(0xFFC4, dht);
    int half = Columns / 2;
    segment(0xFFC3, {12, uint8_t(Rows >> 8), uint8_t(Rows), uint8_t(half >> 8), uint8_t(half), 2});
    segment(0xFFDA, {1, 0, 0, 0});
    auto codes = HuffmanCodes(JpegTable, int(sizeof JpegTable));
    BitWriter w(true);
    int vpred[2] = {2048, 2048}, hpred[2] = {0, 0};
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Columns; ++c) {
            int v = Values[size_t(r) * size_t(Columns) + size_t(c)];
            int& pred = c < 2 ? vpred[c] : hpred[c & 1];
            PutDifference(w, codes, v - pred);
            pred = v;
            hpred[c & 1] = v;
        }
    Bytes data = w.Finish(8);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Bytes NikonCompressed(const std::vector<uint16_t>& Values, int Width, int Height, int CurveSize, Bytes& Curve) {
    uint8_t source[sizeof RawNikonTree + 1];
    std::memcpy(source, RawNikonTree, sizeof RawNikonTree);
    source[sizeof RawNikonTree] = RawNikonMissingSymbol;
    auto codes = HuffmanCodes(source, int(sizeof source));
    const int vstart[4] = {100, 200, 300, 400};
    Curve.clear();
    for (int v : vstart) Curve.insert(Curve.end(), {uint8_t(v >> 8), uint8_t(v)});
    Curve.insert(Curve.end(), {uint8_t(CurveSize >> 8), uint8_t(CurveSize)});
    for (int i = 0; i < CurveSize; ++i) Curve.insert(Curve.end(), {uint8_t(i >> 8), uint8_t(i)});
    BitWriter w;
    int vpred[4] = {vstart[0], vstart[1], vstart[2], vstart[3]}, hpred[2] = {0, 0};
    for (int r = 0; r < Height; ++r)
        for (int c = 0; c < Width; ++c) {
            int v = Values[size_t(r) * size_t(Width) + size_t(c)];
            int& pred = c < 2 ? vpred[2 * (r & 1) + (c & 1)] : hpred[c & 1];
            PutDifference(w, codes, v - pred);
            pred = v;
            hpred[c & 1] = v;
        }
    return w.Finish(8);
}

Bytes KodakBlockCoded(const std::vector<uint16_t>& Values, int Width, int Height) {
    Bytes out;
    for (int r = 0; r < Height; ++r) {
        std::vector<std::pair<uint32_t, int>> diffs;
        int pred[2] = {0, 0};
        for (int c = 0; c < Width; ++c) {
            int v = Values[size_t(r) * size_t(Width) + size_t(c)];
            diffs.push_back(Difference(v - pred[c & 1]));
            pred[c & 1] = v;
        }
        for (int c = 0; c < Width; c += 2) {
            int hi = c + 1 < Width ? diffs[size_t(c) + 1].second : 0;
            out.push_back(uint8_t(diffs[size_t(c)].second | hi << 4));
        }
        // The bits, oldest lowest, as one number per 32.
        std::vector<uint8_t> bits;
        for (auto [value, n] : diffs)
            for (int i = 0; i < n; ++i) bits.push_back(uint8_t(value >> i & 1));
        size_t at = 0;
        auto take = [&](int N) {
            uint32_t v = 0;
            for (int i = 0; i < N && at < bits.size(); ++i, ++at) v |= uint32_t(bits[at]) << i;
            return v;
        };
        if (Width % 8 == 4) {
            uint32_t v = take(16);
            out.insert(out.end(), {uint8_t(v >> 8), uint8_t(v)});
        }
        while (at < bits.size()) {
            uint32_t v = take(32);
            out.insert(out.end(), {uint8_t(v >> 8), uint8_t(v), uint8_t(v >> 24), uint8_t(v >> 16)});
        }
    }
    return out;
}

Bytes CanonCompressed(const std::vector<uint16_t>& Samples, int Width, int Height, int Table, bool LowBits) {
    static constexpr const uint8_t* First[] = {RawCanonFirst0, RawCanonFirst1, RawCanonFirst2};
    static constexpr const uint8_t* Second[] = {RawCanonSecond0, RawCanonSecond1, RawCanonSecond2};
    auto first = HuffmanCodes(First[Table], int(sizeof RawCanonFirst0));
    auto second = HuffmanCodes(Second[Table], int(sizeof RawCanonSecond0));
    auto put = [](BitWriter& W, const std::map<int, std::pair<uint32_t, int>>& Codes, int Leaf) {
        auto [code, len] = Codes.at(Leaf);
        W.Put(code, len);
    };
    const int shift = LowBits ? 2 : 0;
    BitWriter w(true);
    int base[2] = {512, 512}, carry = 0;
    int64_t count = 0;
    const size_t band = size_t(Width) * 8;
    for (int row = 0; row < Height; row += 8) {
        const uint16_t* src = &Samples[size_t(row) * size_t(Width)];
        for (size_t b = 0; b < band; b += 64) {
            int diff[64];
            for (int i = 0; i < 64; ++i) {
                if (count++ % Width == 0) base[0] = base[1] = 512;
                int v = src[b + size_t(i)] >> shift;
                diff[i] = v - base[i & 1];
                base[i & 1] = v;
            }
            int coded = diff[0] - carry;
            carry = diff[0];
            auto [bits0, len0] = Difference(coded);
            put(w, first, len0);
            w.Put(bits0, len0);
            for (int i = 1; i < 64;) {
                int j = i;
                while (j < 64 && diff[j] == 0) ++j;
                if (j == 64) {
                    put(w, second, 0);
                    break;
                }
                int run = j - i;
                for (; run > 15; run -= 16) put(w, second, 0xF0);
                auto [bits, len] = Difference(diff[j]);
                put(w, second, run << 4 | len);
                w.Put(bits, len);
                i = j + 1;
            }
        }
    }
    Bytes data = w.Finish(8);
    const size_t lowbytes = LowBits ? size_t(Width) * size_t(Height) / 4 : 0;
    Bytes file(540 + lowbytes, 0);
    for (size_t k = 0; k < lowbytes; ++k) {
        uint8_t c = 0;
        for (int q = 0; q < 4; ++q) c |= uint8_t((Samples[k * 4 + size_t(q)] & 3) << (2 * q));
        file[26 + k] = c;
    }
    file.insert(file.end(), data.begin(), data.end());
    // Without low bits the test of them needs an FF 00 pair and no FF with
    // anything else after it; the coded data are stuffed, so only the pair.
    if (!LowBits) file.insert(file.end(), {0xFF, 0x00});
    file.resize(std::max<size_t>(file.size(), 16384), 0);
    return file;
}

} // namespace tess::test::rawenc
