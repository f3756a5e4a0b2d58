// The button edit on a real X server: its button drawn where the edit's border
// and Ctl3D place it, and a holder moved by its window keeping the button's
// width, with colours read back from the screen.

#include "ui/controls/kiteditbtn.h"

#include "platform/classlib/colors.h"
#include "tests/platform/x11_fixture.h"
#include "tests/support/screenshot.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

class KitEditBtnX11 : public test::X11Test {
protected:
    KitEditBtnX11() { NeedsXdotool = false; }
    // The edit's client area on the screen, read once its button face shows at (X, Y).
    test::TScreenShot GrabWhenFace(kitedit::TKitEditBtn* E, int X, int Y) {
        const TPoint o = E->ClientToScreen({0, 0});
        auto grab = [&] {
            return test::TScreenShot(o.x, o.y, E->GetClientWidth(), E->GetClientHeight(),
                                     [](const std::string& Cmd) { RunPumping(Cmd); });
        };
        PumpUntil([&] { return grab().At(o.x + X, o.y + Y) == long(ColorToRGB(clBtnFace)); }, 5000);
        return grab();
    }
};

TEST_F(KitEditBtnX11, TheButtonSitsByCtl3DAndCoversItsHolder) {
    if (!test::HaveProgram("import")) GTEST_SKIP() << "ImageMagick missing";
    TForm* f = ShownForm("Button edit", 60, 60, 300, 120);
    auto* e = new kitedit::TKitEditBtn(f);
    e->SetAutoSize(false);
    e->SetBounds(20, 20, 200, 24);
    e->SetParent(f);
    const long face = long(ColorToRGB(clBtnFace)), window = long(ColorToRGB(clWindow));
    for (bool ctl3d : {true, false}) {
        SCOPED_TRACE(ctl3d ? "Ctl3D" : "flat border");
        e->SetCtl3D(ctl3d);
        e->LayoutButton();
        const int left = ctl3d ? 200 - 16 - 4 : 200 - 16 - 2, top = ctl3d ? 0 : 1;
        kitedit::TEditButton* h = e->GetButtonHolder();
        ASSERT_EQ(h->GetLeft(), left);
        const int my = top + h->GetHeight() / 2;
        const TPoint o = e->ClientToScreen({0, 0});
        test::TScreenShot shot = GrabWhenFace(e, left + 8, my);
        EXPECT_EQ(shot.At(o.x + left + 8, o.y + my), face) << "the button's face";
        EXPECT_EQ(shot.At(o.x + left - 3, o.y + my), window) << "the edit beside it";
    }
    // The holder's window moved and widened by hand keeps the button's width.
    kitedit::TEditButton* h = e->GetButtonHolder();
    MoveWindow(h->GetHandle(), 100, 0, 60, h->GetHeight());
    const TPoint o = e->ClientToScreen({0, 0});
    const int my = h->GetHeight() / 2;
    test::TScreenShot shot = GrabWhenFace(e, 108, my);
    EXPECT_EQ(h->GetWidth(), 16);
    EXPECT_EQ(shot.At(o.x + 108, o.y + my), face);
    EXPECT_EQ(shot.At(o.x + 140, o.y + my), window) << "nothing of the holder past its button";
}

} // namespace
} // namespace tess
