#include "tests/support/rawencoders.h"

#include "imaging/raw/rawhuffman.h"
#include "imaging/raw/rawtables.inc"

#include <algorithm>
#include <array>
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

namespace tess::test::rawenc {

namespace {

// Symbol -> (code, length) of each token tree: the depth-first build gives each
// pair the next code at its length.
using TTokenCodes = std::array<std::map<int, std::pair<uint32_t, int>>, 18>;
const TTokenCodes& TokenCodes() {
    static const TTokenCodes codes = [] {
        TTokenCodes t;
        for (int tree = 0; tree < 18; ++tree) {
            uint32_t code = 0;
            int length = 0;
            for (int i = RawTokenTreeStart[tree]; i < RawTokenTreeStart[tree + 1]; ++i) {
                const int next = RawTokenPairs[i].length;
                code = next >= length ? code << (next - length) : code >> (length - next);
                length = next;
                t[size_t(tree)].emplace(RawTokenPairs[i].symbol, std::make_pair(code++, length));
            }
        }
        return t;
    }();
    return codes;
}

class TokenCoder {
public:
    TokenCoder(const std::vector<uint16_t>& Samples, int Width, int Height, const std::vector<int>& Multipliers,
               bool Model4)
        : W(Width), H(Height), M(Multipliers), Model4(Model4), Pre(Samples) {
        if (W < 2 || W % 2 || W > 768 || M.empty()) throw std::runtime_error("token coder: unsupported geometry");
        // The loader's last step mixes each sample of odd parity with its two
        // neighbours: undo it (the neighbours are kept as they are).
        auto at = [&](int y, int x) { return int(Samples[size_t(y) * size_t(W) + size_t(x)]); };
        for (int y = 0; y < H; ++y)
            for (int x = (y + 1) & 1; x < W; x += 2) {
                const int left = at(y, x > 0 ? x - 1 : x + 1), right = at(y, x + 1 < W ? x + 1 : x - 1);
                Pre[size_t(y) * size_t(W) + size_t(x)] = uint16_t((at(y, x) - (left + right) / 2) / 2 + 2048);
            }
    }

    Bytes Encode() {
        std::vector<int64_t> history(3 * 3 * Length, 2048);
        int64_t last[3] = {16, 16, 16};
        size_t next_multiplier = 0;
        for (Row = 0; Row < H; Row += 4) {
            int64_t m[3];
            for (int64_t& v : m) {
                v = M[next_multiplier++ % M.size()];
                Out.Put(uint32_t(v), 6);
            }
            for (C = 0; C < 3; ++C) {
                Mult = m[C];
                uint64_t v = ((0x1000000 / uint64_t(std::max<int64_t>(last[C], 1)) + 0x7FF) >> 12) * uint64_t(Mult);
                const int s = v > 65564 ? 10 : 12;
                v <<= 12 - s;
                Hist = &history[size_t(C) * 3 * Length];
                for (size_t i = 0; i < 3 * Length; ++i)
                    Hist[i] = (Hist[i] * int64_t(v) + ((int64_t(1) << (s - 1)) - 1)) >> s;
                last[C] = Mult;
                for (Pass = 0; Pass < (C == 0 ? 2 : 1); ++Pass) {
                    h(1, W / 2) = h(2, W / 2) = Mult << 7;
                    CodePass();
                    for (int x = C == 0 ? 1 : 0; x < int(Length) - 1; ++x) h(0, x) = h(2, x);
                }
            }
        }
        return Out.Finish(8);
    }

private:
    // One leading guard cell: the last step of a row of odd half width reaches x = -1.
    static constexpr size_t Length = 387;
    int64_t& h(int y, int x) { return Hist[size_t(y) * Length + size_t(x + 1)]; }
    int64_t predict(int y, int x) {
        return C == 0 ? (h(y - 1, x + 1) + 2 * h(y - 1, x) + h(y, x + 1)) / 4 : (h(y - 1, x) + h(y, x + 1)) / 2;
    }
    void Token(int Tree, int Symbol) {
        const auto& codes = TokenCodes()[size_t(Tree)];
        auto it = codes.find(Symbol);
        if (it == codes.end()) throw std::runtime_error("token coder: symbol not in tree");
        Out.Put(it->second.first, it->second.second);
    }
    // How far history value V of cell (y, x) decodes from its sample; cells
    // outside the image cost nothing.
    int64_t Error(int y, int x, int64_t V) const {
        int row, col;
        if (C == 0) row = Row + 2 * Pass + y - 1, col = 2 * x + y - 1;
        else row = Row + 2 * (y - 1) + C - 1, col = 2 * x + 2 - C;
        if (x < 0 || row >= H || col >= W) return 0;
        const int64_t out = std::clamp<int64_t>(Mult ? (V << 4) / Mult : 0, 0, 65535);
        return std::abs(out - Pre[size_t(row) * size_t(W) + size_t(col)]);
    }
    static constexpr int CellY[4] = {1, 1, 2, 2};
    static constexpr int CellDx[4] = {1, 0, 1, 0};

    // Fills the four cells of the step at Col with Mode (1 to 8) on the
    // history, returning the error and the tokens that do it; Worst is the
    // largest error of one cell.
    int64_t Step(int Col, int Mode, std::vector<std::pair<int, int>>& Tokens, int64_t& Worst) {
        int64_t total = 0;
        Worst = 0;
        for (int k = 0; k < 4; ++k) {
            const int y = CellY[k], x = Col + CellDx[k];
            int best = -1;
            int64_t best_error = 0, best_value = 0;
            auto consider = [&](int Symbol, int64_t Value) {
                const int64_t e = Error(y, x, Value);
                if (best < 0 || e < best_error) best = Symbol, best_error = e, best_value = Value;
            };
            if (Mode == 8) {
                for (int b = 0; b < (Model4 ? 32 : 64); ++b) consider(b, (Model4 ? b * 8 + 4 : b * 4 + 2) * Mult);
            } else {
                const int64_t p = predict(y, x);
                for (int i = RawTokenTreeStart[Mode + 10]; i < RawTokenTreeStart[Mode + 11]; ++i)
                    consider(RawTokenPairs[i].symbol, RawTokenPairs[i].symbol * 16 + p);
            }
            h(y, x) = best_value;
            total += best_error;
            Worst = std::max(Worst, best_error);
            Tokens.emplace_back(Mode == 8 ? -1 : Mode + 10, best);
        }
        return total;
    }

    // One run step at Col: predictions, then after odd steps the best of the
    // step values. True when it gives the samples exactly.
    bool RunStep(int Col, int Index, int& StepSymbol) {
        for (int k = 0; k < 4; ++k) h(CellY[k], Col + CellDx[k]) = predict(CellY[k], Col + CellDx[k]);
        StepSymbol = -100;
        if (Index & 1) {
            int64_t base[4], best_error = -1;
            for (int k = 0; k < 4; ++k) base[k] = h(CellY[k], Col + CellDx[k]);
            for (int symbol : {0, 2, -2}) {
                int64_t e = 0;
                for (int k = 0; k < 4; ++k) e += Error(CellY[k], Col + CellDx[k], base[k] + (symbol << 4));
                if (best_error < 0 || e < best_error) best_error = e, StepSymbol = symbol;
            }
            for (int k = 0; k < 4; ++k) h(CellY[k], Col + CellDx[k]) = base[k] + (StepSymbol << 4);
        }
        int64_t e = 0;
        for (int k = 0; k < 4; ++k) e += Error(CellY[k], Col + CellDx[k], h(CellY[k], Col + CellDx[k]));
        return e == 0;
    }

    void CodePass() {
        int tree = 1, col = W / 2;
        std::vector<int64_t> saved;
        auto save = [&] { saved.assign(Hist, Hist + 3 * Length); };
        auto restore = [&] { std::copy(saved.begin(), saved.end(), Hist); };
        while (col > 0) {
            if (tree != 0 && TryRun(tree, col)) {
                tree = 0;
                continue;
            }
            // The closest token mode that misses no cell by more than absolute
            // values do; the earliest of equals.
            std::vector<std::pair<int, int>> tokens;
            int64_t bound = 0, worst = 0;
            save();
            int64_t best_error = Step(col - 2, 8, tokens, bound);
            int best_mode = 8;
            restore();
            for (int mode = 1; mode < 8; ++mode) {
                const int64_t e = Step(col - 2, mode, tokens, worst);
                if (worst <= bound && e < best_error) best_error = e, best_mode = mode;
                restore();
            }
            Token(tree, best_mode);
            tokens.clear();
            Step(col - 2, best_mode, tokens, worst);
            for (auto [t, symbol] : tokens) {
                if (t < 0) Out.Put(uint32_t(symbol), Model4 ? 5 : 6);
                else Token(t, symbol);
            }
            tree = best_mode;
            col -= 2;
        }
    }

    // Codes a run from Col when its first step is exact: chunks of up to 8
    // steps, a count of 9 going on to the next chunk.
    bool TryRun(int Tree, int& Col) {
        std::vector<int64_t> saved(Hist, Hist + 3 * Length);
        int step_symbol;
        const bool exact = RunStep(Col - 2, 0, step_symbol);
        std::copy(saved.begin(), saved.end(), Hist);
        if (!exact) return false;
        Token(Tree, 0);
        for (;;) {
            const bool counted = Col > 2;
            // Steps of this chunk that stay exact (the first is).
            std::vector<int> steps;
            int col = Col;
            for (int i = 0; i < 8 && col > 0; ++i) {
                std::vector<int64_t> before(Hist, Hist + 3 * Length);
                if (!RunStep(col - 2, i, step_symbol) && i > 0) {
                    std::copy(before.begin(), before.end(), Hist);
                    break;
                }
                steps.push_back(step_symbol);
                col -= 2;
                if (!counted) break;
            }
            bool more = false;
            if (steps.size() == 8 && col > 0) {
                std::vector<int64_t> before(Hist, Hist + 3 * Length);
                more = RunStep(col - 2, 0, step_symbol);
                std::copy(before.begin(), before.end(), Hist);
            }
            if (counted) Token(9, more ? 8 : int(steps.size()) - 1);
            for (int symbol : steps)
                if (symbol != -100) Token(10, symbol);
            Col = col;
            if (!more) return true;
        }
    }

    const int W, H;
    const std::vector<int> M;
    const bool Model4;
    std::vector<uint16_t> Pre; // the samples before the last step
    BitWriter Out;
    int Row = 0, C = 0, Pass = 0;
    int64_t Mult = 16;
    int64_t* Hist = nullptr;
};

} // namespace

Bytes KodakToken(const std::vector<uint16_t>& Samples, int Width, int Height, const std::vector<int>& Multipliers,
                 bool Model4) {
    return TokenCoder(Samples, Width, Height, Multipliers, Model4).Encode();
}

} // namespace tess::test::rawenc
