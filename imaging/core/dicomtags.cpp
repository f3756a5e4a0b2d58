#include "imaging/core/dicomtags.h"

#include "platform/sys/exception.h"

#include <algorithm>
#include <cstring>

namespace tess {

namespace {

// Values up to this size share blocks of this size; a larger one has its own.
constexpr size_t kSharedBlock = 64 * 1024;

} // namespace

uint8_t* TRDDICOMTags::Room(size_t Size, TEntry& E) {
    E.Size = uint32_t(Size);
    if (Size == 0) {
        E.Block = E.At = 0;
        return nullptr;
    }
    if (Size > kSharedBlock / 4) {
        FBlocks.push_back(std::make_unique_for_overwrite<uint8_t[]>(Size));
        FHeld += int64_t(Size);
        FShared = false;
        E.Block = uint32_t(FBlocks.size() - 1), E.At = 0;
        return FBlocks.back().get();
    }
    if (!FShared || FBlockUsed + Size > kSharedBlock) {
        FBlocks.push_back(std::make_unique_for_overwrite<uint8_t[]>(kSharedBlock));
        FHeld += int64_t(kSharedBlock);
        FShared = true;
        FBlockUsed = 0;
    }
    E.Block = uint32_t(FBlocks.size() - 1), E.At = uint32_t(FBlockUsed);
    FBlockUsed += Size;
    return FBlocks.back().get() + E.At;
}

TRDDICOMTag TRDDICOMTags::GetTag(int I) const {
    if (I < 0 || I >= Count()) throw EListError("List index out of bounds (" + std::to_string(I) + ")");
    const TEntry& E = FTags[size_t(I)];
    TRDDICOMTag T;
    T.Group = E.Group;
    T.Element = E.Element;
    T.VR[0] = E.VR[0], T.VR[1] = E.VR[1];
    T.Length = E.Length;
    if (E.Size) {
        const uint8_t* p = FBlocks[E.Block].get() + E.At;
        T.Data.assign(p, p + E.Size);
    }
    return T;
}

int TRDDICOMTags::AddTag(uint16_t Group, uint16_t Element, const std::string& VR, std::vector<uint8_t> Data,
                         int32_t Length) {
    TEntry E{Group, Element, {0, 0}, 0, 0, 0, 0};
    if (VR.size() == 2) E.VR[0] = VR[0], E.VR[1] = VR[1];
    if (Length >= 0) {
        E.Length = Length;
        if (uint8_t* p = Room(Data.size(), E)) std::memcpy(p, Data.data(), Data.size());
    }
    FTags.push_back(E);
    return Count() - 1;
}

uint8_t* TRDDICOMTags::AddValue(uint16_t Group, uint16_t Element, const std::string& VR, int32_t Length) {
    TEntry E{Group, Element, {0, 0}, std::max(Length, 1), 0, 0, 0};
    if (VR.size() == 2) E.VR[0] = VR[0], E.VR[1] = VR[1];
    uint8_t* p = Room(size_t(E.Length) + 1, E);
    std::memset(p, 0, size_t(E.Length) + 1);
    FTags.push_back(E);
    return p;
}

void TRDDICOMTags::DropLast() {
    if (FTags.empty()) return;
    const TEntry& E = FTags.back();
    // Its value was the last one placed: a block of its own goes, a shared one gives its room back.
    if (E.Size && E.Block + 1 == FBlocks.size()) {
        if (FShared) {
            FBlockUsed = E.At;
        } else {
            FHeld -= int64_t(E.Size);
            FBlocks.pop_back();
        }
    }
    FTags.pop_back();
}

void TRDDICOMTags::Clear() {
    std::vector<TEntry>().swap(FTags);
    std::vector<std::unique_ptr<uint8_t[]>>().swap(FBlocks);
    FBlockUsed = 0;
    FShared = false;
    FHeld = 0;
}

void TRDDICOMTags::Assign(const TRDDICOMTags* Source) {
    if (Source == this) return;
    Clear();
    if (!Source) return;
    FTags.reserve(Source->FTags.size());
    for (const TEntry& S : Source->FTags) {
        TEntry T = S;
        // Only the bytes the value has, then the reader's zero byte.
        const size_t n = S.Length > 0 ? std::min<size_t>(S.Size, size_t(S.Length)) : 0;
        uint8_t* p = Room(S.Length > 0 ? n + 1 : 0, T);
        if (p) {
            std::memcpy(p, Source->FBlocks[S.Block].get() + S.At, n);
            p[n] = 0;
        }
        FTags.push_back(T);
    }
}

} // namespace tess
