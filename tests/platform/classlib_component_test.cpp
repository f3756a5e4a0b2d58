#include "platform/classlib/component.h"
#include "platform/sys/exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tess {
namespace {

std::vector<std::string>* g_log = nullptr;

// Records its own destruction and the removals it hears of.
class Probe : public TComponent {
public:
    Probe(TComponent* owner, std::string name) : TComponent(owner) { SetName(name); }
    ~Probe() override {
        if (g_log) g_log->push_back("free " + GetName());
    }
    TComponent* watched = nullptr;
    int loadedCalls = 0;

protected:
    void Notification(TComponent* c, TOperation op) override {
        TComponent::Notification(c, op);
        if (op == TOperation::opRemove && c == watched) watched = nullptr;
    }
    void Loaded() override {
        TComponent::Loaded();
        ++loadedCalls;
    }
};

TEST(Component, OwnerFreesOwnedInReverseOrder) {
    std::vector<std::string> log;
    g_log = &log;
    auto* owner = new Probe(nullptr, "Owner");
    new Probe(owner, "A");
    auto* b = new Probe(owner, "B");
    new Probe(owner, "C");
    delete b; // an owned component freed early leaves its owner's list
    EXPECT_EQ(owner->GetComponentCount(), 2);
    delete owner;
    g_log = nullptr;
    EXPECT_EQ(log, (std::vector<std::string>{"free B", "free Owner", "free C", "free A"}));
}

TEST(Component, FreeNotificationClearsWatchers) {
    auto* a = new Probe(nullptr, "A");
    auto* b = new Probe(nullptr, "B");
    a->watched = b;
    b->FreeNotification(a);
    delete b;
    EXPECT_EQ(a->watched, nullptr);
    delete a;
}

TEST(Component, NamesAreIdentifiersAndUniqueWithinOwner) {
    TComponent owner(nullptr);
    auto* a = new Probe(&owner, "Button1");
    EXPECT_EQ(owner.FindComponent("BUTTON1"), a);
    EXPECT_THROW(new Probe(&owner, "button1"), EComponentError);
    EXPECT_EQ(owner.GetComponentCount(), 1); // the refused one freed itself on the throw
    for (const char* bad : {"1abc", "a b", "a-b"}) EXPECT_THROW(a->SetName(bad), EComponentError) << bad;
    a->SetName("");
    EXPECT_EQ(owner.FindComponent("Button1"), nullptr);
}

TEST(Component, LoadingBracketCallsLoadedOnEveryComponent) {
    Probe owner(nullptr, "Form1");
    auto* child = new Probe(&owner, "Edit1");
    owner.BeginLoading();
    EXPECT_TRUE(child->HasState(csLoading));
    owner.EndLoading();
    EXPECT_FALSE(child->HasState(csLoading));
    EXPECT_FALSE(owner.HasState(csLoading));
    EXPECT_EQ(child->loadedCalls, 1);
    EXPECT_EQ(owner.loadedCalls, 1);
}

TEST(Component, ClassNameAndAssign) {
    Probe p(nullptr, "P");
    EXPECT_EQ(p.ClassName(), "Probe");
    TComponent other(nullptr);
    try {
        p.Assign(&other);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message, "Cannot assign a TComponent to a Probe");
    }
}

} // namespace
} // namespace tess
