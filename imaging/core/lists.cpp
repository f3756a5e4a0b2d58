#include "imaging/core/lists.h"

#include "platform/sys/stream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tess {

namespace {

// Blocks come from malloc so a failed request is a clean exception, never a
// partly built list.
uint8_t* AllocBlock(int64_t Bytes) {
    if (Bytes <= 0) return nullptr;
    auto* p = static_cast<uint8_t*>(std::malloc(size_t(Bytes)));
    if (!p) throw EOutOfMemory("Out of memory");
    return p;
}

const char* const kInvalidCast = "Invalid class typecast";

} // namespace

// ---- TRDList

TRDList::TRDList() { Clear(); }

TRDList::~TRDList() { std::free(FData); }

std::unique_ptr<TRDList> TRDList::Create() const { return std::make_unique<TRDList>(); }

void TRDList::SetCount(int32_t N) {
    if (N < 0) N = 0;
    uint8_t* block = AllocBlock(int64_t(N) * ItemSize);
    int64_t keep = int64_t(std::min(Count, N)) * ItemSize;
    if (keep > 0) std::memcpy(block, FData, size_t(keep));
    std::free(FData);
    FData = block;
    Count = N;
    Changed = true;
}

int32_t TRDList::AddItem(const void* Source) {
    SetCount(Count + 1);
    if (ItemSize > 0) std::memcpy(GetItem(Count - 1), Source, size_t(ItemSize));
    Changed = true;
    return Count - 1;
}

void TRDList::Delete(int32_t Index) {
    if (Index < 0 || Index >= Count) return;
    uint8_t* block = AllocBlock(int64_t(Count - 1) * ItemSize);
    int64_t before = int64_t(Index) * ItemSize;
    int64_t after = int64_t(Count - 1 - Index) * ItemSize;
    if (before > 0) std::memcpy(block, FData, size_t(before));
    if (after > 0) std::memcpy(block + before, FData + before + ItemSize, size_t(after));
    std::free(FData);
    FData = block;
    --Count;
    Changed = true;
}

void TRDList::Clear() {
    std::free(FData);
    FData = nullptr;
    Count = 0;
    Changed = false;
}

void TRDList::Assign(const TRDList* Source) {
    if (!Source || Source == this) return;
    int64_t bytes = int64_t(Source->Count) * Source->ItemSize;
    uint8_t* block = AllocBlock(bytes);
    if (bytes > 0) std::memcpy(block, Source->FData, size_t(bytes));
    std::free(FData);
    FData = block;
    Count = Source->Count;
    ItemSize = Source->ItemSize;
    Changed = Source->Changed;
}

// ---- TRDIntegerList / TRDDoubleList

void TRDIntegerList::Clear() {
    TRDList::Clear();
    ItemSize = 4;
    std::fill(std::begin(Values), std::end(Values), 0);
}

void TRDIntegerList::Assign(const TRDList* Source) {
    if (!Source) return;
    auto* src = dynamic_cast<const TRDIntegerList*>(Source);
    if (!src) throw EInvalidCast(kInvalidCast);
    TRDList::Assign(Source);
    std::copy(std::begin(src->Values), std::end(src->Values), std::begin(Values));
}

void TRDDoubleList::Clear() {
    TRDList::Clear();
    ItemSize = 8;
    std::fill(std::begin(Values), std::end(Values), 0.0);
}

void TRDDoubleList::Assign(const TRDList* Source) {
    if (!Source) return;
    auto* src = dynamic_cast<const TRDDoubleList*>(Source);
    if (!src) throw EInvalidCast(kInvalidCast);
    TRDList::Assign(Source);
    std::copy(std::begin(src->Values), std::end(src->Values), std::begin(Values));
}

// ---- TRDByteArray

TRDByteArray::TRDByteArray(int32_t ABlockSize) : BlockSize(std::max(ABlockSize, 0)) {
    Capacity = BlockSize;
    Data = static_cast<uint8_t*>(std::malloc(size_t(std::max(Capacity, 1))));
    if (!Data) throw EOutOfMemory("Out of memory");
}

TRDByteArray::~TRDByteArray() { std::free(Data); }

void TRDByteArray::SetSize(int32_t N) {
    if (N < 0) N = 0;
    int64_t newCapacity = -1;
    if (N > Size) {
        if (N > Capacity) newCapacity = int64_t(N) + BlockSize;
    } else if (N < Capacity - BlockSize) {
        newCapacity = int64_t(N) + BlockSize;
    }
    if (newCapacity >= 0) {
        if (newCapacity > INT32_MAX) throw EOutOfMemory("Out of memory");
        auto* block = static_cast<uint8_t*>(std::malloc(size_t(std::max<int64_t>(newCapacity, 1))));
        if (!block) throw EOutOfMemory("Out of memory");
        int32_t keep = std::min(Size, N);
        if (keep > 0) std::memcpy(block, Data, size_t(keep));
        std::free(Data);
        Data = block;
        Capacity = int32_t(newCapacity);
    }
    Size = N;
}

void TRDByteArray::AddByte(uint8_t Value) {
    SetSize(Size + 1);
    Data[Size - 1] = Value;
}

int32_t TRDByteArray::AppendFromStream(TStream* Stream, int32_t N) {
    // Grown piece by piece, so a count taken from damaged data cannot reserve
    // memory for bytes the stream does not hold.
    constexpr int32_t kPiece = 1 << 16;
    int32_t total = 0;
    while (total < N) {
        int32_t want = std::min(kPiece, N - total);
        int32_t start = Size;
        SetSize(start + want);
        int64_t got = Stream->Read(Data + start, want);
        got = std::clamp<int64_t>(got, 0, want);
        SetSize(start + int32_t(got));
        total += int32_t(got);
        if (got < want) break;
    }
    return total;
}

// ---- THash1

THash1::THash1(int32_t Bits) {
    Bits = std::clamp(Bits, 0, 30);
    FBuckets.resize(size_t(1) << Bits);
    FMask = uint32_t(FBuckets.size() - 1);
}

THash1::~THash1() {
    for (Bucket& b : FBuckets) {
        for (THash1Item* item = b.Head; item;) {
            THash1Item* next = item->Next;
            delete item;
            item = next;
        }
    }
}

bool THash1::Insert(uint32_t Key) {
    Bucket& b = FBuckets[Key & FMask];
    switch (b.State) {
    case 0:
        b.Key = Key;
        b.State = 1;
        break;
    case 1: {
        if (b.Key == Key) return false;
        auto* second = new THash1Item{Key, nullptr};
        b.Head = new THash1Item{b.Key, second};
        b.State = 2;
        break;
    }
    default: {
        THash1Item* last = nullptr;
        for (THash1Item* item = b.Head; item; item = item->Next) {
            if (item->Key == Key) return false;
            last = item;
        }
        last->Next = new THash1Item{Key, nullptr};
        break;
    }
    }
    ++Count;
    return true;
}

// ---- RDQuickSort

namespace {

void QuickSortRange(int32_t Lo, int32_t Hi, const std::function<int32_t(int32_t, int32_t)>& Compare,
                    const std::function<void(int32_t, int32_t)>& Exchange) {
    do {
        int32_t i = Lo, j = Hi;
        int32_t p = Lo + (Hi - Lo) / 2;
        do {
            while (Compare(i, p) < 0) ++i;
            while (Compare(j, p) > 0) --j;
            if (i <= j) {
                // The pivot item moves with the exchange; follow it.
                if (p == i) p = j;
                else if (p == j) p = i;
                Exchange(i, j);
                ++i;
                --j;
            }
        } while (i <= j);
        if (Lo < j) QuickSortRange(Lo, j, Compare, Exchange);
        Lo = i;
    } while (Lo < Hi);
}

} // namespace

void RDQuickSort(int32_t Count, const std::function<int32_t(int32_t, int32_t)>& Compare,
                 const std::function<void(int32_t, int32_t)>& Exchange) {
    if (Count <= 1) return;
    QuickSortRange(0, Count - 1, Compare, Exchange);
}

} // namespace tess
