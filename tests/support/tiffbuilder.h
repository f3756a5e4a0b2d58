#pragma once
// Hand-built TIFF structures in either byte order, for the directory and handler
// tests: typed entries and the positions of what was written, over the
// camera-file writer's directory layout (rawsynth::WriteIFD).

#include "imaging/core/tiffdirectory.h"
#include "platform/sys/stream.h"
#include "tests/support/bytewriter.h"
#include "tests/support/rawsynth.h"

#include <cstdint>
#include <deque>
#include <map>
#include <numeric>
#include <string>
#include <vector>

namespace tess::test {

class TiffBuilder {
public:
    struct Entry {
        uint16_t Tag, Type;
        uint32_t Count;
        std::vector<uint8_t> Data; // file order; empty for Raw entries
        uint32_t RawValue = 0;
        bool IsRaw = false;
    };
    struct IFD {
        bool Big;
        std::vector<Entry> Entries;

        IFD& Short(uint16_t Tag, std::vector<uint16_t> V) {
            ByteWriter W(Big);
            for (auto X : V) W.U16(X);
            Entries.push_back({Tag, rdtSHORT, uint32_t(V.size()), W.Bytes});
            return *this;
        }
        IFD& Long(uint16_t Tag, std::vector<uint32_t> V) {
            ByteWriter W(Big);
            for (auto X : V) W.U32(X);
            Entries.push_back({Tag, rdtLONG, uint32_t(V.size()), W.Bytes});
            return *this;
        }
        IFD& Rational(uint16_t Tag, uint32_t Num, uint32_t Den) {
            ByteWriter W(Big);
            W.U32(Num);
            W.U32(Den);
            Entries.push_back({Tag, rdtRATIONAL, 1, W.Bytes});
            return *this;
        }
        IFD& Ascii(uint16_t Tag, const std::string& S) {
            Entries.push_back({Tag, rdtASCII, uint32_t(S.size()), std::vector<uint8_t>(S.begin(), S.end())});
            return *this;
        }
        IFD& Byte(uint16_t Tag, std::vector<uint8_t> V) {
            Entries.push_back({Tag, rdtBYTE, uint32_t(V.size()), V});
            return *this;
        }
        IFD& Undefined(uint16_t Tag, std::vector<uint8_t> V) {
            Entries.push_back({Tag, rdtUNDEFINED, uint32_t(V.size()), V});
            return *this;
        }
        // An entry whose count and value field are given as they stand.
        IFD& Raw(uint16_t Tag, uint16_t Type, uint32_t Count, uint32_t Value) {
            Entry E{Tag, Type, Count, {}};
            E.RawValue = Value;
            E.IsRaw = true;
            Entries.push_back(E);
            return *this;
        }
    };

    explicit TiffBuilder(bool ABig) : Big(ABig) {}

    IFD& AddIFD() {
        IFDs.push_back(IFD{Big, {}});
        return IFDs.back();
    }

    // Header, then each directory followed by its out-of-line values.
    std::vector<uint8_t> Build() {
        ByteWriter W(Big);
        W.U16(Big ? 0x4D4D : 0x4949);
        W.U16(42);
        W.U32(8);
        Positions.clear();
        ValuePositions.clear();
        NextPositions.clear();
        for (size_t I = 0; I < IFDs.size(); ++I) {
            const auto& Es = IFDs[I].Entries;
            std::vector<rawsynth::Entry> Written;
            for (const Entry& E : Es) {
                rawsynth::Entry R{E.Tag, E.Type, E.Count, 0, E.Data};
                if (E.IsRaw) R.data = U32s(Big, {E.RawValue}); // the value field as given
                Written.push_back(R);
            }
            const size_t Pos = rawsynth::WriteIFD(W, Written);
            if (I > 0) W.Set32(NextPositions.back(), uint32_t(Pos));
            Positions.push_back(Pos);
            NextPositions.push_back(Pos + 2 + 12 * Es.size());
            for (size_t K = 0; K < Es.size(); ++K)
                if (!Es[K].IsRaw && Es[K].Data.size() > 4)
                    ValuePositions[{I, Es[K].Tag}] = W.Get32(Pos + 2 + 12 * K + 8);
        }
        return W.Bytes;
    }

    size_t IFDPosition(size_t I) const { return Positions.at(I); }
    size_t IFDCount() const { return IFDs.size(); }
    size_t ValuePosition(size_t I, uint16_t Tag) const { return ValuePositions.at({I, Tag}); }
    void SetNext(std::vector<uint8_t>& Bytes, size_t I, size_t Offset) const {
        Patch(Bytes, NextPositions.at(I), uint32_t(Offset));
    }
    // Points the value field of a tag at Offset.
    void SetValue(std::vector<uint8_t>& Bytes, size_t I, uint16_t Tag, uint32_t Offset) const {
        const auto& Es = IFDs.at(I).Entries;
        for (size_t K = 0; K < Es.size(); ++K)
            if (Es[K].Tag == Tag) Patch(Bytes, Positions.at(I) + 2 + 12 * K + 8, Offset);
    }

    static int64_t FirstOffset(const std::vector<uint8_t>& Bytes, bool Big) {
        if (Bytes.size() < 8) return 0;
        return Big ? (uint32_t(Bytes[4]) << 24 | Bytes[5] << 16 | Bytes[6] << 8 | Bytes[7])
                   : (uint32_t(Bytes[7]) << 24 | Bytes[6] << 16 | Bytes[5] << 8 | Bytes[4]);
    }

    bool Big;

private:
    void Patch(std::vector<uint8_t>& Bytes, size_t At, uint32_t V) const {
        ByteWriter P(Big);
        P.U32(V);
        std::copy(P.Bytes.begin(), P.Bytes.end(), Bytes.begin() + long(At));
    }

    std::deque<IFD> IFDs;
    std::vector<size_t> Positions, NextPositions;
    std::map<std::pair<size_t, uint16_t>, size_t> ValuePositions;
};

// Where the extra directories of WithLongChain lie: each after the one before,
// each before it, or spread over the file so that every step jumps.
enum class ChainLayout { Forward, Backward, Scattered };

// The structure B builds, then Extra more directories of one entry each at its
// end: a chain as long as wanted in little memory. Loop points the last one back
// at the first directory.
inline std::vector<uint8_t> WithLongChain(TiffBuilder& B, size_t Extra, ChainLayout Layout = ChainLayout::Forward,
                                          bool Loop = false) {
    std::vector<uint8_t> Bytes = B.Build();
    const size_t First = Bytes.size();
    ByteWriter W(B.Big);
    constexpr size_t Size = 2 + 12 + 4;
    for (size_t I = 0; I < Extra; ++I) {
        W.U16(1);
        W.U16(254); // NewSubfileType
        W.U16(rdtLONG);
        W.U32(1);
        W.U32(1);
        W.U32(0);
    }
    size_t Step = 7919;
    while (Extra > 0 && std::gcd(Step, Extra) != 1) ++Step;
    auto Slot = [&](size_t K) {
        switch (Layout) {
        case ChainLayout::Backward: return Extra - 1 - K;
        case ChainLayout::Scattered: return K * Step % Extra;
        default: return K;
        }
    };
    auto Place = [&](size_t K) { return First + Size * Slot(K); };
    for (size_t K = 0; K + 1 < Extra; ++K) W.Set32(Place(K) - First + 14, uint32_t(Place(K + 1)));
    if (Extra > 0 && Loop) W.Set32(Place(Extra - 1) - First + 14, uint32_t(B.IFDPosition(0)));
    Bytes.insert(Bytes.end(), W.Bytes.begin(), W.Bytes.end());
    if (Extra > 0) B.SetNext(Bytes, B.IFDCount() - 1, Place(0));
    return Bytes;
}

inline TMemoryStream* FillStream(TMemoryStream& S, const std::vector<uint8_t>& Bytes) {
    S.Clear();
    S.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
    S.SetPosition(0);
    return &S;
}

} // namespace tess::test
