// Component streaming: a window of controls out and back, and damaged streams
// failing with EReadError.
#include "platform/classlib/extctrls.h"
#include "platform/classlib/stdctrls.h"
#include "platform/classlib/streaming.h"
#include "platform/sys/byteorder.h"
#include "platform/sys/stream.h"
#include "tests/platform/classlib_fixture.h"

#include <string>

using namespace tess;
using tess::test::ControlsTest;

namespace {

class StreamingTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        RegisterComponentClass("TPanel", [](TComponent* O) { return new TPanel(O); });
        RegisterComponentClass("TButton", [](TComponent* O) { return new TButton(O); });
    }
    // A form with a panel holding a button, written out.
    std::string Written() {
        auto* f = new TForm(Application);
        auto* p = new TPanel(f);
        p->SetName("Panel1");
        p->SetBounds(4, 5, 120, 60);
        p->SetParent(f);
        p->DragMode = TDragMode::dmAutomatic;
        p->DragKind = TDragKind::dkDock;
        p->SetDockSite(true);
        p->SetUseDockManager(true);
        auto* b = new TButton(f);
        b->SetName("Button1");
        b->SetCaption("Go");
        b->SetBounds(10, 10, 75, 25);
        b->SetParent(p);
        b->SetEnabled(false);
        b->HelpContext = 9;
        TMemoryStream s;
        TWriter(&s).WriteRootComponent(f);
        TComponent::Free(f);
        return std::string(static_cast<const char*>(s.GetMemory()), size_t(s.GetSize()));
    }
    static void ReadInto(TComponent* Root, const std::string& Bytes) {
        TMemoryStream s;
        s.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
        s.SetPosition(0);
        TReader(&s).ReadRootComponent(Root);
    }
};

TEST_F(StreamingTest, ControlsComeBackWithTheirValuesAndParents) {
    std::string bytes = Written();
    auto* f = new TForm(Application);
    ReadInto(f, bytes);
    auto* p = dynamic_cast<TPanel*>(f->FindComponent("Panel1"));
    auto* b = dynamic_cast<TButton*>(f->FindComponent("Button1"));
    ASSERT_NE(p, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(p->GetParent(), f);
    EXPECT_EQ(b->GetParent(), p);
    EXPECT_EQ(p->GetBoundsRect(), (TRect{4, 5, 124, 65}));
    EXPECT_EQ(p->DragMode, TDragMode::dmAutomatic);
    EXPECT_EQ(p->DragKind, TDragKind::dkDock);
    EXPECT_TRUE(p->GetDockSite());
    EXPECT_TRUE(p->GetUseDockManager());
    EXPECT_EQ(b->GetCaption(), "Go");
    EXPECT_FALSE(b->GetEnabled());
    EXPECT_EQ(b->HelpContext, 9);
    EXPECT_FALSE(f->HasState(csLoading));
    EXPECT_FALSE(b->HasState(csLoading));
}

TEST_F(StreamingTest, DamagedStreamsRaiseReadErrors) {
    std::string good = Written();
    struct Case {
        const char* Name;
        std::string Bytes;
    } cases[] = {
        {"empty", ""},
        {"wrong signature", "TPF1" + good.substr(4)},
        {"another class",
         [&] {
             std::string s = good;
             s[8 + 1] = 'X'; // "TForm" -> "TXorm"
             return s;
         }()},
        {"a huge name length",
         [&] {
             std::string s = good;
             StoreLE32(reinterpret_cast<uint8_t*>(&s[4]), 0x7FFFFFF0u);
             return s;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto* f = new TForm(Application);
        EXPECT_THROW(ReadInto(f, c.Bytes), EReadError);
        EXPECT_FALSE(f->HasState(csLoading));
        TComponent::Free(f);
    }
    // Every truncation fails cleanly, and so does every flipped byte that it does not leave harmless.
    for (size_t n = 0; n < good.size(); ++n) {
        auto* f = new TForm(Application);
        EXPECT_THROW(ReadInto(f, good.substr(0, n)), EReadError) << "cut at " << n;
        TComponent::Free(f);
        std::string flipped = good;
        flipped[n] = char(flipped[n] ^ 0xFF);
        f = new TForm(Application);
        try {
            ReadInto(f, flipped);
        } catch (const Exception&) {
        }
        TComponent::Free(f);
    }
}

TEST_F(StreamingTest, UnknownValuesClassesAndDeepNestingAreRefused) {
    auto name = [](const std::string& S) {
        std::string n(4, '\0');
        StoreLE32(reinterpret_cast<uint8_t*>(n.data()), uint32_t(S.size()));
        return n + S;
    };
    const std::string end = name("");
    std::string head = "TPF0" + name("TForm") + name("");
    struct Case {
        const char* Name;
        std::string Bytes;
        std::string Reason;
    } cases[] = {
        {"unknown value", head + name("Wobble") + std::string(1, char(TValueType::vaTrue)) + end + end, "Wobble"},
        {"wrong value type", head + name("Left") + std::string(1, char(TValueType::vaTrue)) + end + end,
         "Invalid property value"},
        {"unregistered class", head + end + name("TNoSuchThing") + name("X") + end + end + end, "TNoSuchThing"},
        {"nesting without end",
         [&] {
             std::string s = head + end;
             for (int i = 0; i < 200; ++i) s += name("TPanel") + name("") + end;
             return s;
         }(),
         "nested"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto* f = new TForm(Application);
        try {
            ReadInto(f, c.Bytes);
            ADD_FAILURE() << "read";
        } catch (const EReadError& E) {
            EXPECT_NE(std::string(E.what()).find(c.Reason), std::string::npos) << E.what();
        }
        TComponent::Free(f);
    }
}

} // namespace
