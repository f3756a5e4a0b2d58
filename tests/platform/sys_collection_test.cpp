#include "platform/sys/collection.h"
#include "platform/sys/exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tess {
namespace {

std::vector<std::string>* g_freed = nullptr;

class NamedItem : public TCollectionItem {
public:
    using TCollectionItem::TCollectionItem;
    ~NamedItem() override {
        if (g_freed) g_freed->push_back(Name);
    }
    void Assign(TPersistent* Source) override {
        if (auto* n = dynamic_cast<NamedItem*>(Source)) {
            Name = n->Name;
            return;
        }
        TCollectionItem::Assign(Source);
    }
    std::string GetDisplayName() const override { return Name; }
    void SetName(const std::string& v) {
        Name = v;
        Changed(false);
    }
    std::string Name;
};

// Counts the change notices a collection receives.
class CountingCollection : public TOwnedCollection {
public:
    explicit CountingCollection(TPersistent* owner) : TOwnedCollection(owner, ItemClass<NamedItem>()) {}
    std::vector<TCollectionItem*> Updates;

protected:
    void Update(TCollectionItem* Item) override { Updates.push_back(Item); }
};

NamedItem* At(const TCollection& c, int i) { return static_cast<NamedItem*>(c.GetItem(i)); }

TEST(SysCollection, ItemsKnowTheirPlaceAndAreFreed) {
    std::vector<std::string> freed;
    g_freed = &freed;
    {
        TPersistent owner;
        CountingCollection c(&owner);
        EXPECT_EQ(c.GetOwner(), &owner);
        auto* a = static_cast<NamedItem*>(c.Add());
        a->SetName("a");
        auto* b = static_cast<NamedItem*>(c.Add());
        b->SetName("b");
        auto* z = static_cast<NamedItem*>(c.Insert(0));
        z->SetName("z");
        EXPECT_EQ(c.GetCount(), 3);
        EXPECT_EQ(At(c, 0), z);
        EXPECT_EQ(z->GetIndex(), 0);
        EXPECT_EQ(a->GetIndex(), 1);
        EXPECT_EQ(z->GetID(), 2); // IDs stay with the item
        EXPECT_EQ(c.FindItemID(1), b);
        EXPECT_EQ(c.FindItemID(9), nullptr);
        EXPECT_EQ(z->GetDisplayName(), "z");
        EXPECT_EQ(z->GetCollection(), &c);

        b->SetIndex(0);
        EXPECT_EQ(At(c, 0)->Name + At(c, 1)->Name + At(c, 2)->Name, "bza");
        c.Delete(1);
        EXPECT_EQ(freed, (std::vector<std::string>{"z"}));
        EXPECT_THROW(c.Delete(5), EListError);
        EXPECT_THROW(c.GetItem(-1), EListError);

        c.Updates.clear();
        c.BeginUpdate();
        c.Add();
        a->SetName("a2");
        EXPECT_TRUE(c.Updates.empty());
        c.EndUpdate();
        EXPECT_EQ(c.Updates, (std::vector<TCollectionItem*>{nullptr}));
        c.Updates.clear();
        a->SetName("a3");
        EXPECT_EQ(c.Updates, (std::vector<TCollectionItem*>{a}));

        TOwnedCollection other(nullptr, TCollection::ItemClass<NamedItem>());
        other.Assign(&c);
        ASSERT_EQ(other.GetCount(), 3);
        EXPECT_EQ(At(other, 1)->Name, "a3");
        EXPECT_NE(other.GetItem(1), c.GetItem(1));

        delete a; // an item freed on its own leaves the collection
        EXPECT_EQ(c.GetCount(), 2);
        freed.clear();
    }
    EXPECT_EQ(freed.size(), 5u); // both collections freed their items
    g_freed = nullptr;
}

} // namespace
} // namespace tess
