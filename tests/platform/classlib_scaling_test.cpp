// Controls scale with their form's resolution.
#include "platform/classlib/extctrls.h"
#include "platform/classlib/graphics.h"
#include "platform/classlib/stdctrls.h"
#include "platform/sys/sysutils.h"
#include "tests/platform/classlib_fixture.h"

using namespace tess;
using tess::test::ControlsTest;

namespace {

class ScalingTest : public ControlsTest {};

TEST_F(ScalingTest, NewResolutionScalesControlsFontsAndClientAreaByNewOverOld) {
    struct Case {
        const char* Name;
        bool Scaled;
        bool ByMessage;
        int Dpi;
    } cases[] = {{"144 dpi through the property", true, false, 144},
                 {"120 dpi through the window message", true, true, 120},
                 {"not scaled", false, false, 144}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TForm* f = ShownForm(300, 200);
        f->Scaled = c.Scaled;
        auto* panel = new TPanel(f);
        panel->SetBounds(10, 20, 100, 50);
        panel->SetParent(f);
        panel->GetFont()->SetHeight(-11); // its own font
        auto* left = new TButton(f);
        left->SetBounds(5, 5, 45, 20);
        left->SetParent(panel);
        auto* right = new TButton(f);
        right->SetBounds(50, 5, 45, 20);
        right->SetParent(panel);
        TPoint origin{f->GetLeft(), f->GetTop()};
        int cw = f->GetClientWidth(), ch = f->GetClientHeight();
        if (c.ByMessage) f->Perform(WM_DPICHANGED, MAKEWPARAM(c.Dpi, c.Dpi), 0);
        else f->SetPixelsPerInch(c.Dpi);
        EXPECT_EQ(f->GetPixelsPerInch(), c.Dpi);
        auto s = [&](int V) { return c.Scaled ? MulDiv(V, c.Dpi, 96) : V; };
        EXPECT_EQ(panel->GetBoundsRect(), (TRect{s(10), s(20), s(110), s(70)}));
        EXPECT_EQ(panel->GetFont()->GetHeight(), s(-11));
        // Edges scale, so neighbours stay touching.
        EXPECT_EQ(left->GetLeft() + left->GetWidth(), right->GetLeft());
        EXPECT_EQ(right->GetBoundsRect(), (TRect{s(50), s(5), s(95), s(25)}));
        EXPECT_EQ(f->GetClientWidth(), s(cw));
        EXPECT_EQ(f->GetClientHeight(), s(ch));
        EXPECT_EQ(f->GetLeft(), origin.x);
        EXPECT_EQ(f->GetTop(), origin.y);
        TComponent::Free(f);
    }
}

} // namespace
