#pragma once
// The lists a vector view keeps, as one value: the object records indexed by
// handle, the draw order (bottom first) and the shared bitmaps that bitmap
// objects and memo backgrounds point to by index. The store owns every record
// and bitmap; an empty slot holds no bitmap and a count of 0. The default
// object lives outside the store but may point into its bitmaps, so the
// operations on bitmap indexes take the record they change.
// Handles and indexes passed in must be valid; nothing here raises.

#include "imaging/core/bitmap.h"
#include "imaging/vector/vectobject.h"

#include <memory>
#include <vector>

namespace tess {

struct TRDSharedBitmap {
    std::unique_ptr<TRDBitmap> Bitmap; // null: an empty slot
    int Count = 0;
};

class TRDVectStore {
public:
    std::vector<TRDVectObject> Objects;
    std::vector<int> DrawOrder;
    std::vector<TRDSharedBitmap> Bitmaps;

    // Appends a copy of Record (normalised, with no user data) and returns its
    // handle. A bitmap object or a memo background takes Record's index
    // through SetBitmapIdx.
    int Add(const TRDVectObject& Record, bool Share);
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
