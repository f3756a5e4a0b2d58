#include "imaging/core/markers.h"

#include "imaging/core/tiffhandler.h"
#include "platform/sys/exception.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace tess {

namespace {

constexpr uint8_t APP1 = 0xE1;
constexpr uint8_t APP2 = 0xE2;

bool IsICCChunk(const std::vector<uint8_t>& D) {
    if (D.size() <= 13) return false;
    const auto* End = static_cast<const uint8_t*>(std::memchr(D.data(), 0, D.size()));
    const size_t Len = End ? size_t(End - D.data()) : D.size();
    return Len == 11 && std::memcmp(D.data(), "ICC_PROFILE", 11) == 0;
}

std::vector<uint8_t> CopyBytes(const void* Data, int Length) {
    const auto* P = static_cast<const uint8_t*>(Data);
    return Length > 0 && P ? std::vector<uint8_t>(P, P + Length) : std::vector<uint8_t>{};
}

} // namespace

const TRDMarkerList::TMarker& TRDMarkerList::At(int I) const {
    if (I < 0 || I >= Count()) throw EListError("List index out of bounds (" + std::to_string(I) + ")");
    return FMarkers[size_t(I)];
}

uint8_t* TRDMarkerList::MarkerData(int I) { return const_cast<uint8_t*>(At(I).Data.data()); }

const uint8_t* TRDMarkerList::MarkerData(int I) const { return At(I).Data.data(); }

uint8_t TRDMarkerList::MarkerType(int I) const { return At(I).Code; }

int TRDMarkerList::MarkerLength(int I) const { return static_cast<int>(At(I).Data.size()); }

int TRDMarkerList::IndexOf(uint8_t Code) const {
    for (size_t I = 0; I < FMarkers.size(); ++I)
        if (FMarkers[I].Code == Code) return static_cast<int>(I);
    return -1;
}

bool TRDMarkerList::AddMarker(uint8_t Code, const void* Data, int Length) {
    // Cutting the length to 16 bits would write a segment whose length lies.
    if (Length < 0 || Length > RDMaxMarkerLength) return false;
    FMarkers.push_back({Code, CopyBytes(Data, Length)});
    return true;
}

bool TRDMarkerList::SetMarker(int I, uint8_t Code, const void* Data, int Length) {
    At(I);
    if (Length < 0 || Length > RDMaxMarkerLength) return false;
    FMarkers[size_t(I)] = {Code, CopyBytes(Data, Length)};
    return true;
}

void TRDMarkerList::DeleteMarker(int I) {
    At(I);
    FMarkers.erase(FMarkers.begin() + I);
}

void TRDMarkerList::Assign(const TRDMarkerList* Source) {
    if (!Source || Source == this) return;
    FMarkers = Source->FMarkers;
}

void TRDMarkerList::Sort() {
    // Stable, so several comments or XMP segments keep the order they came in.
    std::stable_sort(FMarkers.begin(), FMarkers.end(),
                     [](const TMarker& A, const TMarker& B) { return A.Code < B.Code; });

    // ICC chunks take the places the chunks hold, in sequence order.
    std::vector<size_t> Slots;
    for (size_t I = 0; I < FMarkers.size(); ++I)
        if (FMarkers[I].Code == APP2 && IsICCChunk(FMarkers[I].Data)) Slots.push_back(I);
    std::vector<TMarker> Chunks;
    for (size_t S : Slots) Chunks.push_back(std::move(FMarkers[S]));
    std::stable_sort(Chunks.begin(), Chunks.end(),
                     [](const TMarker& A, const TMarker& B) { return A.Data[12] < B.Data[12]; });
    for (size_t K = 0; K < Slots.size(); ++K) FMarkers[Slots[K]] = std::move(Chunks[K]);

    // EXIF ahead of the other APP1 segments.
    const auto First = std::find_if(FMarkers.begin(), FMarkers.end(), [](const TMarker& M) { return M.Code == APP1; });
    const auto Last = std::find_if(First, FMarkers.end(), [](const TMarker& M) { return M.Code != APP1; });
    std::stable_partition(
        First, Last, [](const TMarker& M) { return RDIsEXIFMarker(M.Data.data(), static_cast<int>(M.Data.size())); });
}

} // namespace tess
