#pragma once
// Containers the class library lacks: typed lists of fixed-size items in one
// block, a growable byte buffer, an insert-only hash set of 32-bit keys, and a
// quicksort over any container through two callbacks.

#include "platform/sys/exception.h"
#include "platform/sys/object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tess {

class TStream;

// The class library's failed class typecast.

// Count items of ItemSize bytes each in one heap block (none when empty).
class TRDList : public TObject {
public:
    TRDList();
    ~TRDList() override;
    TRDList(const TRDList&) = delete;
    TRDList& operator=(const TRDList&) = delete;

    // A new empty list of the same class (the class-reference constructor).
    virtual std::unique_ptr<TRDList> Create() const;
    // Keeps the first min(Count, N) items; items past the old count are not initialised.
    virtual void SetCount(int32_t N);
    // Out-of-range indexes are ignored.
    virtual void Delete(int32_t Index);
    virtual void Clear();
    // Copies count, item size, Changed and the items; nothing for nullptr.
    virtual void Assign(const TRDList* Source);

    // Appends a copy of ItemSize bytes at Source; returns the new item's index.
    int32_t AddItem(const void* Source);
    // No range check: the caller keeps Index inside 0..Count-1.
    void* GetItem(int32_t Index) const { return FData + int64_t(Index) * ItemSize; }

    int32_t GetCount() const { return Count; }

    int32_t Count = 0;
    int32_t ItemSize = 0;
    bool Changed = false;

protected:
    uint8_t* FData = nullptr;
};

class TRDIntegerList : public TRDList {
public:
    TRDIntegerList() { Clear(); }
    std::unique_ptr<TRDList> Create() const override { return std::make_unique<TRDIntegerList>(); }
    void Clear() override;
    // Raises EInvalidCast unless Source is a TRDIntegerList.
    void Assign(const TRDList* Source) override;
    int32_t& operator[](int32_t Index) const { return *static_cast<int32_t*>(GetItem(Index)); }

    // Stored beside the items for the owner; no operation of the list reads them.
    int32_t Values[4] = {};
};

class TRDDoubleList : public TRDList {
public:
    TRDDoubleList() { Clear(); }
    std::unique_ptr<TRDList> Create() const override { return std::make_unique<TRDDoubleList>(); }
    void Clear() override;
    // Raises EInvalidCast unless Source is a TRDDoubleList.
    void Assign(const TRDList* Source) override;
    double& operator[](int32_t Index) const { return *static_cast<double*>(GetItem(Index)); }

    double Values[4] = {};
};

class TRDRecordList : public TRDList {
public:
    explicit TRDRecordList(int32_t AItemSize) { ItemSize = AItemSize; }
    std::unique_ptr<TRDList> Create() const override { return std::make_unique<TRDRecordList>(ItemSize); }
};

// A growable byte buffer: Size bytes in use of Capacity allocated, growing and
// shrinking in steps of BlockSize.
class TRDByteArray : public TObject {
public:
    explicit TRDByteArray(int32_t ABlockSize);
    ~TRDByteArray() override;
    TRDByteArray(const TRDByteArray&) = delete;
    TRDByteArray& operator=(const TRDByteArray&) = delete;

    void SetSize(int32_t N);
    void AddByte(uint8_t Value);
    // Appends up to N bytes read from Stream; returns how many were appended.
    int32_t AppendFromStream(TStream* Stream, int32_t N);

    int32_t GetSize() const { return Size; }
    int32_t GetCapacity() const { return Capacity; }
    uint8_t* GetData() const { return Data; }
    uint8_t& operator[](int32_t Index) const { return Data[Index]; }

    int32_t Size = 0;
    int32_t Capacity = 0;
    int32_t BlockSize = 0;
    uint8_t* Data = nullptr;
};

struct THash1Item {
    uint32_t Key = 0;
    THash1Item* Next = nullptr;
};

// Insert-only set of 32-bit keys in 2^Bits buckets.
class THash1 : public TObject {
public:
    explicit THash1(int32_t Bits);
    ~THash1() override;
    THash1(const THash1&) = delete;
    THash1& operator=(const THash1&) = delete;

    // True when Key was new (and is now held), false when it was already there.
    bool Insert(uint32_t Key);
    int32_t GetCount() const { return Count; }

    int32_t Count = 0;

private:
    struct Bucket {
        uint8_t State = 0; // 0 empty, 1 one key held here, 2 a chain
        uint32_t Key = 0;
        THash1Item* Head = nullptr;
    };
    std::vector<Bucket> FBuckets;
    uint32_t FMask = 0;
};

// Sorts positions 0..Count-1 of an outside container (not stable).
void RDQuickSort(int32_t Count, const std::function<int32_t(int32_t, int32_t)>& Compare,
                 const std::function<void(int32_t, int32_t)>& Exchange);

} // namespace tess
