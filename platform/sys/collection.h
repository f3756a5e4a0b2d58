#pragma once
// The class library's collections: an owned, ordered list of items of one kind,
// each knowing its collection, index and a stable ID. Components keep settings
// lists (pictures, columns) in them.

#include "platform/sys/object.h"

#include <functional>
#include <string>
#include <vector>

namespace tess {

class TCollection;

class TCollectionItem : public TPersistent {
public:
    // Joins Collection (when given) at its end.
    explicit TCollectionItem(TCollection* Collection);
    // Leaves its collection.
    ~TCollectionItem() override;

    TCollection* GetCollection() const { return FCollection; }
    // Moves the item to another collection (or none).
    void SetCollection(TCollection* Value);
    int GetIndex() const;
    // Moves the item within its collection.
    virtual void SetIndex(int Value);
    int GetID() const { return FID; }
    // The class name unless a descendant names itself.
    virtual std::string GetDisplayName() const;
    virtual void SetDisplayName(const std::string&) { Changed(false); }

protected:
    // Tells the collection this item (or, with AllItems, every item) changed.
    void Changed(bool AllItems);

private:
    friend class TCollection;
    TCollection* FCollection = nullptr;
    int FID = 0;
};

enum class TCollectionNotification { cnAdded, cnExtracting, cnDeleting };

class TCollection : public TPersistent {
public:
    // Makes one new item of the collection's kind inside the given collection.
    using TItemFactory = std::function<TCollectionItem*(TCollection*)>;

    // Items of type T, made with T(TCollection*).
    template <class T>
    static TItemFactory ItemClass() {
        return [](TCollection* c) -> TCollectionItem* { return new T(c); };
    }

    explicit TCollection(TItemFactory ItemFactory);
    // Frees every item.
    ~TCollection() override;

    TCollectionItem* Add();
    TCollectionItem* Insert(int Index);
    // Frees the item; index errors raise EListError "List index out of bounds (%d)".
    void Delete(int Index);
    void Clear();
    void BeginUpdate();
    void EndUpdate();
    TCollectionItem* FindItemID(int ID) const;
    int GetCount() const { return static_cast<int>(FItems.size()); }
    TCollectionItem* GetItem(int Index) const;
    // Assigns Value to the item at Index.
    void SetItem(int Index, TCollectionItem* Value);
    int GetUpdateCount() const { return FUpdateCount; }
    // The object that owns the collection, nullptr here; owned collections say otherwise.
    virtual TPersistent* GetOwner() const { return nullptr; }

    // Replaces the items by new items assigned from Source's items.
    void Assign(TPersistent* Source) override;

protected:
    // Called after a change outside BeginUpdate/EndUpdate: Item is the changed item,
    // or nullptr when several or all changed.
    virtual void Update(TCollectionItem* /*Item*/) {}
    virtual void Notify(TCollectionItem* /*Item*/, TCollectionNotification /*Action*/) {}
    void Changed();

private:
    friend class TCollectionItem;
    void InsertItem(TCollectionItem* Item);
    void RemoveItem(TCollectionItem* Item);
    TItemFactory FItemFactory;
    std::vector<TCollectionItem*> FItems;
    int FUpdateCount = 0;
    int FNextID = 0;
};

// A collection that reports its owner.
class TOwnedCollection : public TCollection {
public:
    TOwnedCollection(TPersistent* AOwner, TItemFactory ItemFactory)
        : TCollection(std::move(ItemFactory)), FOwner(AOwner) {}
    TPersistent* GetOwner() const override { return FOwner; }

private:
    TPersistent* FOwner;
};

} // namespace tess
