#include "imaging/vector/vectstore.h"

#include "imaging/core/flips.h"
#include "platform/kernel/largeblocks.h"
#include "platform/sys/scopeguard.h"

namespace tess {

namespace {

std::unique_ptr<TRDBitmap> CopyOf(TRDBitmap* Source) {
    auto b = std::make_unique<TRDBitmap>();
    b->Assign(Source);
    return b;
}

} // namespace

void TRDVectObjectList::NewBlock(size_t B) { FBlocks[B] = THugePageAllocator<TSlot>().allocate(BlockSize(B)); }

void TRDVectObjectList::clear() noexcept {
    // Last first, as a vector does.
    for (size_t i = FCount; i > 0; --i) At(i - 1)->~TRDVectObject();
    FCount = 0;
    for (size_t b = 0; b < kMaxBlocks && FBlocks[b]; ++b)
        THugePageAllocator<TSlot>().deallocate(std::exchange(FBlocks[b], nullptr), BlockSize(b));
}

int TRDVectStore::Add(const TRDVectObject& Record, bool Share) { return Add(TRDVectObject(Record), Share); }

int TRDVectStore::Add(TRDVectObject&& Record, bool Share) {
    const int handle = static_cast<int>(Objects.size());
    // Nothing half added when memory runs out.
    DrawOrder.push_back(handle);
    TScopeGuard undo([&] { DrawOrder.pop_back(); });
    TRDVectObject& o = Objects.emplace_back(std::move(Record));
    undo.Dismiss();
    RDNormalizeVectBox(o);
    const int index = o.BitmapIndex;
    o.BitmapIndex = -1;
    if (RDVectUsesBitmap(o)) SetBitmapIdx(o, index, Share);
    else o.BitmapIndex = index;
    return handle;
}

TRDBitmap* TRDVectStore::BitmapAt(int Index) const {
    if (Index < 0 || Index >= static_cast<int>(Bitmaps.size())) return nullptr;
    return Bitmaps[Index].Bitmap.get();
}

void TRDVectStore::ReleaseBitmap(TRDVectObject& Object) {
    const int i = Object.BitmapIndex;
    Object.BitmapIndex = -1;
    if (!BitmapAt(i)) return;
    TRDSharedBitmap& e = Bitmaps[i];
    if (e.Count <= 1) {
        e.Bitmap.reset();
        e.Count = 0;
    } else {
        --e.Count;
    }
}

int TRDVectStore::FreeSlot() {
    for (size_t i = 0; i < Bitmaps.size(); ++i)
        if (!Bitmaps[i].Bitmap) return static_cast<int>(i);
    Bitmaps.emplace_back();
    return static_cast<int>(Bitmaps.size()) - 1;
}

void TRDVectStore::SetBitmap(TRDVectObject& Object, TRDBitmap* Bitmap, bool Share) {
    ReleaseBitmap(Object);
    if (!Bitmap) return;
    if (Share)
        for (int i = static_cast<int>(Bitmaps.size()) - 1; i >= 0; --i)
            if (Bitmaps[i].Bitmap && RDBitmapsEqual(Bitmaps[i].Bitmap.get(), Bitmap)) {
                ++Bitmaps[i].Count;
                Object.BitmapIndex = i;
                return;
            }
    const int slot = FreeSlot();
    Bitmaps[slot] = {CopyOf(Bitmap), 1};
    Object.BitmapIndex = slot;
}

void TRDVectStore::SetBitmapIdx(TRDVectObject& Object, int Index, bool Share) {
    ReleaseBitmap(Object);
    if (Index < 0) {
        Object.BitmapIndex = Index;
        return;
    }
    // A hostile stream may name a slot that holds nothing.
    if (!BitmapAt(Index)) return;
    if (Share) {
        ++Bitmaps[Index].Count;
        Object.BitmapIndex = Index;
        return;
    }
    auto copy = CopyOf(Bitmaps[Index].Bitmap.get());
    const int slot = FreeSlot();
    Bitmaps[slot] = {std::move(copy), 1};
    Object.BitmapIndex = slot;
}

void TRDVectStore::CompactBitmaps(TRDVectObject& Default) {
    std::vector<int> renumber(Bitmaps.size(), -1);
    std::vector<TRDSharedBitmap> kept;
    for (size_t i = 0; i < Bitmaps.size(); ++i)
        if (Bitmaps[i].Bitmap) {
            renumber[i] = static_cast<int>(kept.size());
            kept.push_back(std::move(Bitmaps[i]));
        }
    Bitmaps = std::move(kept);
    auto fix = [&](TRDVectObject& O) {
        if (O.BitmapIndex >= 0 && O.BitmapIndex < static_cast<int>(renumber.size()))
            O.BitmapIndex = renumber[O.BitmapIndex];
    };
    fix(Default);
    for (TRDVectObject& o : Objects) fix(o);
}

} // namespace tess
