// The typed edit on a real X server (run under Xvfb): digits typed by xdotool
// into a money edit come out grouped.
#include "ui/controls/kitedit.h"

#include "platform/sys/sysutils.h"
#include "tests/platform/x11_fixture.h"

#include <gtest/gtest.h>

using namespace tess;
using namespace tess::kitedit;

namespace {

class X11KitEditTest : public test::X11Test {};

TEST_F(X11KitEditTest, TypedDigitsShowGroupedInAMoneyEdit) {
    struct Separators {
        char Dec = DecimalSeparator;
        std::string Thou = ThousandSeparator;
        ~Separators() {
            DecimalSeparator = Dec;
            ThousandSeparator = Thou;
        }
    } saved;
    DecimalSeparator = '.';
    ThousandSeparator = ",";
    TForm* f = ShownForm("Tess kit edit money", 60, 60, 320, 120);
    auto* e = new TKitEdit(f);
    e->SetBounds(20, 20, 200, 21);
    e->SetParent(f);
    e->SetEditType(etMoney);
    e->AllowNumericNullValue = true;
    e->SetText("");
    int changes = 0;
    e->OnChange = [&](TObject*) { ++changes; };
    PumpUntil([] { return false; }, 100);
    ClickOn(e, 10, 8);
    ASSERT_TRUE(PumpUntil([&] { return e->Focused(); }));
    RunPumping("xdotool type --delay 20 1234");
    EXPECT_TRUE(PumpUntil([&] { return e->GetText() == "1,234"; })) << e->GetText();
    EXPECT_EQ(changes, 4);
    EXPECT_DOUBLE_EQ(e->GetValueAsFloat(), 1234);
}

} // namespace
