#pragma once
// A table that numbers objects with handles, shared by the window system and
// GDI. A handle is (generation << 32) | (tag << 28) | (slot + 1): the tag keeps
// the tables apart, the generation refuses a handle whose slot was freed and
// used again, so a stale handle is recognised, never followed.
//
// The table owns what it holds through Owner: a std::shared_ptr (GDI objects,
// which a DC may still use after they are deleted) or a std::unique_ptr (window
// records). Remove hands the owner back to the caller. Add answers 0 when the
// table is full. Every call takes the table's own lock.

#include <cstdint>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

namespace tess {

template <class T, class Owner = std::shared_ptr<T>>
class THandleTable {
public:
    static constexpr bool Shares = std::is_same_v<Owner, std::shared_ptr<T>>;
    static_assert(Shares || std::is_same_v<Owner, std::unique_ptr<T>>, "Owner is a shared or unique pointer to T");

    constexpr explicit THandleTable(uint32_t Tag) : FTag(Tag & 0xF) {}
    THandleTable(const THandleTable&) = delete;
    THandleTable& operator=(const THandleTable&) = delete;

    uintptr_t Add(Owner Obj) {
        std::lock_guard<std::mutex> g(FLock);
        uint32_t i;
        if (!FFree.empty()) {
            i = FFree.back();
            FFree.pop_back();
        } else {
            if (FSlots.size() >= MaxSlots) return 0;
            i = uint32_t(FSlots.size());
            FSlots.push_back({});
        }
        FSlots[i].Obj = std::move(Obj);
        return (uintptr_t(FSlots[i].Gen) << 32) | (uintptr_t(FTag) << 28) | (i + 1);
    }

    // The object a handle names, or null for a stale or foreign handle: a share
    // of it when the table shares ownership, else a pointer borrowed until Remove.
    auto Get(uintptr_t H) const {
        std::lock_guard<std::mutex> g(FLock);
        size_t i = 0;
        bool live = Live(H, i);
        if constexpr (Shares) return live ? FSlots[i].Obj : Owner();
        else return live ? FSlots[i].Obj.get() : static_cast<T*>(nullptr);
    }

    // Takes the object out; its handle goes stale at once. Null when H names nothing.
    Owner Remove(uintptr_t H) {
        std::lock_guard<std::mutex> g(FLock);
        size_t i = 0;
        if (!Live(H, i)) return nullptr;
        Slot& s = FSlots[i];
        Owner o = std::move(s.Obj);
        s.Obj = nullptr;
        s.Gen = s.Gen == 0xFFFFFFFFu ? 1 : s.Gen + 1;
        FFree.push_back(uint32_t(i));
        return o;
    }

private:
    static constexpr uintptr_t SlotMask = 0x0FFFFFFF;
    static constexpr size_t MaxSlots = SlotMask - 1;

    struct Slot {
        Owner Obj;
        uint32_t Gen = 1;
    };

    // Whether H names a live object of this table, and its slot.
    bool Live(uintptr_t H, size_t& Index) const {
        if (((H >> 28) & 0xF) != FTag) return false;
        uintptr_t i = H & SlotMask;
        if (i == 0 || i > FSlots.size()) return false;
        const Slot& s = FSlots[i - 1];
        if (!s.Obj || s.Gen != uint32_t(H >> 32)) return false;
        Index = size_t(i - 1);
        return true;
    }

    const uint32_t FTag;
    mutable std::mutex FLock;
    std::vector<Slot> FSlots;
    std::vector<uint32_t> FFree;
};

} // namespace tess
