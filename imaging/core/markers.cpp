#include "imaging/core/markers.h"

#include "imaging/core/loadmeter.h"
#include "imaging/core/tiffhandler.h"
#include "platform/sys/exception.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace tess {

namespace {

constexpr uint8_t APP1 = 0xE1;
constexpr uint8_t APP2 = 0xE2;

bool IsICCChunk(const uint8_t* D, size_t Length) {
    if (Length <= 13) return false;
    const auto* End = static_cast<const uint8_t*>(std::memchr(D, 0, Length));
    const size_t Len = End ? size_t(End - D) : Length;
    return Len == 11 && std::memcmp(D, "ICC_PROFILE", 11) == 0;
}

// Room for Needed items: the vector doubles once the load's meter allows it;
// false when it does not.
template <typename T>
bool Grow(std::vector<T>& V, size_t Needed) {
    if (Needed <= V.capacity()) return true;
    const size_t Room = std::max(Needed, 2 * V.capacity());
    if (!RDLoadMemoryAllowed(int64_t(Room * sizeof(T)), int64_t((Room - V.capacity()) * sizeof(T)))) return false;
    V.reserve(Room);
    return true;
}

} // namespace

const TRDMarkerList::TMarker& TRDMarkerList::At(int I) const {
    if (I < 0 || I >= Count()) throw EListError("List index out of bounds (" + std::to_string(I) + ")");
    return FMarkers[size_t(I)];
}

uint8_t* TRDMarkerList::MarkerData(int I) {
    const TMarker& M = At(I);
    return FBytes.empty() ? nullptr : FBytes.data() + M.Offset;
}

const uint8_t* TRDMarkerList::MarkerData(int I) const {
    const TMarker& M = At(I);
    return FBytes.empty() ? nullptr : FBytes.data() + M.Offset;
}

uint8_t TRDMarkerList::MarkerType(int I) const { return At(I).Code; }

int TRDMarkerList::MarkerLength(int I) const { return At(I).Length; }

int TRDMarkerList::IndexOf(uint8_t Code) const {
    for (size_t I = 0; I < FMarkers.size(); ++I)
        if (FMarkers[I].Code == Code) return static_cast<int>(I);
    return -1;
}

bool TRDMarkerList::Append(uint8_t Code, const void* Data, int Length, TMarker& Out) {
    // No data is an empty payload, whatever the length.
    const auto* P = static_cast<const uint8_t*>(Data);
    if (!P) Length = 0;
    // A payload of the list's own block moves when the block is compacted or
    // grows: it is copied out first.
    std::vector<uint8_t> Own;
    if (Length > 0 && !FBytes.empty() && P >= FBytes.data() && P < FBytes.data() + FBytes.size()) {
        Own.assign(P, P + Length);
        P = Own.data();
    }
    // Replaced payloads go once they are most of the block, so that a list
    // rewritten again and again stays the size of what it holds.
    if (FUnused > FBytes.size() / 2 && FUnused >= 4096) Compact();
    const size_t At = FBytes.size();
    if (At + size_t(Length) > UINT32_MAX || !Grow(FBytes, At + size_t(Length))) return false;
    FBytes.insert(FBytes.end(), P, P + Length);
    Out = {uint32_t(At), uint16_t(Length), Code};
    return true;
}

void TRDMarkerList::Compact() {
    // In place, in the order of the block, so that its room is kept.
    std::vector<TMarker*> ByOffset;
    ByOffset.reserve(FMarkers.size());
    for (TMarker& M : FMarkers) ByOffset.push_back(&M);
    std::sort(ByOffset.begin(), ByOffset.end(),
              [](const TMarker* A, const TMarker* B) { return A->Offset < B->Offset; });
    size_t To = 0;
    for (TMarker* M : ByOffset) {
        if (M->Length > 0) std::memmove(FBytes.data() + To, FBytes.data() + M->Offset, M->Length);
        M->Offset = uint32_t(To);
        To += M->Length;
    }
    FBytes.resize(To);
    FUnused = 0;
}

bool TRDMarkerList::AddMarker(uint8_t Code, const void* Data, int Length) {
    // Cutting the length to 16 bits would write a segment whose length lies.
    if (Length < 0 || Length > RDMaxMarkerLength) return false;
    TMarker M;
    if (!Grow(FMarkers, FMarkers.size() + 1) || !Append(Code, Data, Length, M)) return false;
    FMarkers.push_back(M);
    return true;
}

bool TRDMarkerList::SetMarker(int I, uint8_t Code, const void* Data, int Length) {
    At(I);
    if (Length < 0 || Length > RDMaxMarkerLength) return false;
    TMarker M;
    if (!Append(Code, Data, Length, M)) return false;
    FUnused += FMarkers[size_t(I)].Length;
    FMarkers[size_t(I)] = M;
    return true;
}

void TRDMarkerList::DeleteMarker(int I) {
    FUnused += At(I).Length;
    FMarkers.erase(FMarkers.begin() + I);
    if (FMarkers.empty()) Clear();
}

void TRDMarkerList::Clear() {
    FMarkers.clear();
    FBytes.clear();
    FUnused = 0;
}

void TRDMarkerList::Assign(const TRDMarkerList* Source) {
    if (!Source || Source == this) return;
    FMarkers = Source->FMarkers;
    FBytes = Source->FBytes;
    FUnused = Source->FUnused;
}

void TRDMarkerList::Sort() {
    // Stable, so several comments or XMP segments keep the order they came in.
    std::stable_sort(FMarkers.begin(), FMarkers.end(),
                     [](const TMarker& A, const TMarker& B) { return A.Code < B.Code; });
    const uint8_t* Bytes = FBytes.data();
    auto IsChunk = [Bytes](const TMarker& M) { return M.Code == APP2 && IsICCChunk(Bytes + M.Offset, M.Length); };

    // ICC chunks take the places the chunks hold, in sequence order.
    std::vector<size_t> Slots;
    for (size_t I = 0; I < FMarkers.size(); ++I)
        if (IsChunk(FMarkers[I])) Slots.push_back(I);
    std::vector<TMarker> Chunks;
    for (size_t S : Slots) Chunks.push_back(FMarkers[S]);
    std::stable_sort(Chunks.begin(), Chunks.end(), [Bytes](const TMarker& A, const TMarker& B) {
        return Bytes[A.Offset + 12] < Bytes[B.Offset + 12];
    });
    for (size_t K = 0; K < Slots.size(); ++K) FMarkers[Slots[K]] = Chunks[K];

    // EXIF ahead of the other APP1 segments.
    const auto First = std::find_if(FMarkers.begin(), FMarkers.end(), [](const TMarker& M) { return M.Code == APP1; });
    const auto Last = std::find_if(First, FMarkers.end(), [](const TMarker& M) { return M.Code != APP1; });
    std::stable_partition(First, Last,
                          [Bytes](const TMarker& M) { return RDIsEXIFMarker(Bytes + M.Offset, int(M.Length)); });
}

} // namespace tess
