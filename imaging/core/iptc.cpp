#include "imaging/core/iptc.h"

#include "imaging/core/loadmeter.h"
#include "platform/sys/byteorder.h"

#include "platform/sys/exception.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace tess {

namespace {

constexpr uint8_t TagMarker = 0x1C;
constexpr int MaxShortLength = 32767;
constexpr char ResourceHeader[] = "Photoshop 3.0";
constexpr uint8_t IPTCResource[6] = {'8', 'B', 'I', 'M', 0x04, 0x04};
// Datasets are counted with the load's meter this many at a time.
constexpr int MeterBatch = 256;

// Start and end of the datasets inside the IPTC image resource, or (0, 0).
std::pair<size_t, size_t> ResourceBounds(const uint8_t* P, size_t Length) {
    const uint8_t* Hit = std::search(P, P + Length, IPTCResource, IPTCResource + 6);
    if (Hit == P + Length) return {0, 0};
    size_t Pos = size_t(Hit - P) + 6;
    // A Pascal name padded to an even length, then the size of the data.
    if (Pos >= Length) return {Pos, Length};
    const size_t NameBytes = (size_t(P[Pos]) + 2) & ~size_t(1);
    if (Pos + NameBytes + 4 > Length) return {Pos, Length};
    const size_t Size = LoadBE32(P + Pos + NameBytes);
    const size_t Start = Pos + NameBytes + 4;
    return {Start, std::min(Length, Start + std::min(Size, Length - Start))};
}

} // namespace

const TRDIPTCInfoList::TRecord& TRDIPTCInfoList::GetRecord(int I) const {
    if (I < 0 || I >= Count()) throw EListError("List index out of bounds (" + std::to_string(I) + ")");
    return FRecords[size_t(I)];
}

int TRDIPTCInfoList::AddRecord(int32_t Record, int32_t DataSet, const void* Data, int Length) {
    TRecord R;
    R.Record = Record;
    R.DataSet = DataSet;
    if (Data && Length > 0) {
        const auto* P = static_cast<const uint8_t*>(Data);
        R.Data.assign(P, P + Length);
    }
    FRecords.push_back(std::move(R));
    UserChanged = true;
    return Count() - 1;
}

void TRDIPTCInfoList::Clear() {
    FRecords.clear();
    UserChanged = true;
}

void TRDIPTCInfoList::Assign(const TRDIPTCInfoList* Source) {
    if (!Source) return;
    if (Source != this) FRecords = Source->FRecords;
    UserChanged = true;
}

void TRDIPTCInfoList::SaveToStandardBuffer(std::vector<uint8_t>& Buffer, bool WithPhotoshopHeader) const {
    Buffer.clear();
    if (FRecords.empty()) return;
    if (WithPhotoshopHeader) {
        Buffer.assign(ResourceHeader, ResourceHeader + sizeof ResourceHeader); // with its zero byte
        Buffer.insert(Buffer.end(), IPTCResource, IPTCResource + 6);
        Buffer.insert(Buffer.end(), {0, 0, 0, 0, 0, 0}); // empty name, then the size
    } else {
        Buffer.insert(Buffer.end(), {TagMarker, 2, 0, 0, 2, 0, 2});
    }
    const size_t Header = Buffer.size();
    for (const TRecord& R : FRecords) {
        if ((R.Record == 2 && R.DataSet == 0) || R.Data.empty()) continue;
        Buffer.push_back(TagMarker);
        Buffer.push_back(uint8_t(R.Record));
        Buffer.push_back(uint8_t(R.DataSet));
        const size_t L = R.Data.size();
        if (L <= MaxShortLength) {
            Buffer.push_back(uint8_t(L >> 8));
            Buffer.push_back(uint8_t(L));
        } else {
            Buffer.insert(Buffer.end(), {0x80, 0x04, 0, 0, 0, 0});
            StoreBE32(&Buffer[Buffer.size() - 4], uint32_t(L));
        }
        Buffer.insert(Buffer.end(), R.Data.begin(), R.Data.end());
    }
    const size_t Written = Buffer.size() - Header;
    if (Buffer.size() & 1) Buffer.push_back(0);
    if (WithPhotoshopHeader) StoreBE32(&Buffer[22], uint32_t(Written));
}

bool TRDIPTCInfoList::LoadFromStandardBuffer(const void* Data, int Length) {
    Clear();
    if (!Data || Length <= 0) return false;
    const auto* P = static_cast<const uint8_t*>(Data);
    size_t Pos = 0, End = size_t(Length);
    if (End >= 13 && std::memcmp(P, ResourceHeader, 13) == 0) {
        const auto Bounds = ResourceBounds(P, End);
        Pos = Bounds.first;
        if (Bounds.second) End = Bounds.second;
    }
    while (Pos < End && P[Pos] != TagMarker) ++Pos;
    while (Pos + 1 < End && P[Pos + 1] == TagMarker) ++Pos;

    // Each dataset is a record of the load under way and its copy is memory of
    // it, counted a batch at a time: a refusal ends the list there (the meter
    // keeps the reason).
    int64_t Kept = 0, BatchBytes = 0;
    int Batch = 0;
    // Every length is checked against the bytes that are really there.
    while (Pos + 5 <= End && P[Pos] == TagMarker) {
        const int Record = P[Pos + 1], DataSet = P[Pos + 2];
        size_t Header = 5;
        uint64_t L = (uint32_t(P[Pos + 3]) << 8) | P[Pos + 4];
        if (P[Pos + 3] & 0x80) {
            if (Pos + 9 > End) break;
            // A negative length counts by its magnitude; the data still has to be there.
            const auto Signed = int32_t(LoadBE32(P + Pos + 5));
            L = Signed < 0 ? uint64_t(-int64_t(Signed)) : uint64_t(Signed);
            Header = 9;
        }
        if (Pos + Header + L > End) break;
        const auto Added = int64_t(sizeof(TRecord) + L);
        Kept += Added, BatchBytes += Added;
        if (++Batch == MeterBatch || BatchBytes >= RDLoadSmallBytes) {
            if (!RDLoadWorkAllowed(TRDLoadWork::Record, Batch) || !RDLoadMemoryAllowed(Kept, BatchBytes)) break;
            Batch = 0, BatchBytes = 0;
        }
        AddRecord(Record, DataSet, P + Pos + Header, int(L));
        Pos += Header + size_t(L);
    }
    RDLoadWorkAllowed(TRDLoadWork::Record, Batch);
    UserChanged = false;
    return !FRecords.empty();
}

} // namespace tess
