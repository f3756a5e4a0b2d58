#pragma once
// The lists a vector view keeps, as one value: the object records indexed by
// handle, the draw order (bottom first) and the shared bitmaps that bitmap
// objects and memo backgrounds point to by index. The store owns every record
// and bitmap; an empty slot holds no bitmap and a count of 0. The default
// object lives outside the store but may point into its bitmaps, so the
// operations on bitmap indexes take the record they change.
// Records stay where they were made: adding one moves no other, and a
// record's address holds until the list is emptied.
// Handles and indexes passed in must be valid; nothing here raises but
// std::bad_alloc.

#include "imaging/core/bitmap.h"
#include "imaging/vector/vectobject.h"

#include <array>
#include <bit>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace tess {

// The object records in handle order, in blocks that never move: a record is
// several hundred bytes, and a list of many grown by copying them over cost
// seconds. Each block holds twice the records of the one before, so a few
// records take a few kilobytes and many take few blocks, the large ones
// mapped whole (one fault per 2 MiB where the system has huge pages).
class TRDVectObjectList {
public:
    TRDVectObjectList() = default;
    TRDVectObjectList(TRDVectObjectList&& Other) noexcept { *this = std::move(Other); }
    TRDVectObjectList& operator=(TRDVectObjectList&& Other) noexcept {
        if (this != &Other) {
            clear();
            FBlocks = std::exchange(Other.FBlocks, {});
            FCount = std::exchange(Other.FCount, 0);
        }
        return *this;
    }
    TRDVectObjectList(const TRDVectObjectList&) = delete;
    TRDVectObjectList& operator=(const TRDVectObjectList&) = delete;
    ~TRDVectObjectList() { clear(); }

    size_t size() const { return FCount; }
    bool empty() const { return FCount == 0; }
    TRDVectObject& operator[](size_t I) { return *At(I); }
    const TRDVectObject& operator[](size_t I) const { return *At(I); }
    TRDVectObject& back() { return *At(FCount - 1); }
    // Makes the next record in its place from Args.
    template <class... TArgs>
    TRDVectObject& emplace_back(TArgs&&... Args) {
        if (const size_t b = BlockOf(FCount); !FBlocks[b]) NewBlock(b);
        TRDVectObject* o = ::new (static_cast<void*>(At(FCount))) TRDVectObject(std::forward<TArgs>(Args)...);
        ++FCount;
        return *o;
    }
    void clear() noexcept;

    template <class TList, class TObject>
    class TIterator {
    public:
        TIterator(TList* List, size_t I) : FList(List), FI(I) {}
        TObject& operator*() const { return (*FList)[FI]; }
        TObject* operator->() const { return &(*FList)[FI]; }
        TIterator& operator++() {
            ++FI;
            return *this;
        }
        bool operator==(const TIterator& Other) const { return FI == Other.FI; }
        bool operator!=(const TIterator& Other) const { return FI != Other.FI; }

    private:
        TList* FList;
        size_t FI;
    };
    using iterator = TIterator<TRDVectObjectList, TRDVectObject>;
    using const_iterator = TIterator<const TRDVectObjectList, const TRDVectObject>;
    iterator begin() { return {this, 0}; }
    iterator end() { return {this, FCount}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, FCount}; }

private:
    struct TSlot {
        alignas(TRDVectObject) std::byte Bytes[sizeof(TRDVectObject)];
    };
    // The first block holds 16 records.
    static constexpr size_t kFirstShift = 4;
    static constexpr size_t kMaxBlocks = 64 - kFirstShift;
    static size_t BlockOf(size_t I) { return size_t(std::bit_width((I >> kFirstShift) + 1)) - 1; }
    static size_t BlockStart(size_t B) { return ((size_t(1) << B) - 1) << kFirstShift; }
    static size_t BlockSize(size_t B) { return size_t(1) << (B + kFirstShift); }
    TRDVectObject* At(size_t I) const {
        const size_t b = BlockOf(I);
        return std::launder(reinterpret_cast<TRDVectObject*>(FBlocks[b] + (I - BlockStart(b))));
    }
    void NewBlock(size_t B);

    std::array<TSlot*, kMaxBlocks> FBlocks{};
    size_t FCount = 0;
};

struct TRDSharedBitmap {
    std::unique_ptr<TRDBitmap> Bitmap; // null: an empty slot
    int Count = 0;
};

class TRDVectStore {
public:
    TRDVectObjectList Objects;
    std::vector<int> DrawOrder;
    std::vector<TRDSharedBitmap> Bitmaps;

    // Appends a copy of Record (normalised, with no user data) and returns its
    // handle. A bitmap object or a memo background takes Record's index
    // through SetBitmapIdx.
    int Add(const TRDVectObject& Record, bool Share);
    // The record itself, its user data and extension object with it.
    int Add(TRDVectObject&& Record, bool Share);
    // Drops the object's hold on its shared bitmap.
    void ReleaseBitmap(TRDVectObject& Object);
    // Null sets -1; an equal bitmap already listed is shared when Share is on;
    // otherwise a copy goes into the first empty slot.
    void SetBitmap(TRDVectObject& Object, TRDBitmap* Bitmap, bool Share);
    // A negative index is stored as is; an index of an empty or missing slot
    // becomes -1. Without Share the entry's bitmap is copied into a new entry.
    void SetBitmapIdx(TRDVectObject& Object, int Index, bool Share);
    // Removes the empty slots, keeping the order, and renumbers Default's and
    // every object's index.
    void CompactBitmaps(TRDVectObject& Default);
    TRDBitmap* BitmapAt(int Index) const;

private:
    int FreeSlot();
};

// Whether the record refers to a shared bitmap.
constexpr bool RDVectUsesBitmap(const TRDVectObject& O) {
    return O.Kind == vokBitmap || (O.Kind == vokMemo && O.MemoHasBitmap);
}

} // namespace tess
