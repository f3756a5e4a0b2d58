// The save-parameters dialog on a real X server (run under Xvfb): both views
// show on screen what their back buffers hold after a preview.
#include "imaging/core/bitmap.h"
#include "imaging/core/defaults.h"
#include "imaging/io/ioparams.h"
#include "imaging/library/startup.h"
#include "imaging/view/iopreviews.h"
#include "imaging/view/iopreviewsmaps.h"
#include "imaging/view/rododuzview.h"
#include "platform/classlib/comboboxes.h"
#include "platform/classlib/extctrls.h"
#include "platform/classlib/graphics.h"
#include "platform/classlib/pagectrls.h"
#include "platform/classlib/stdctrls.h"
#include "platform/sys/scopeguard.h"
#include "tests/imaging/viewscreenshot.h"
#include "tests/platform/x11_fixture.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <string>

using namespace tess;

namespace {

class X11PreviewsTest : public test::X11ViewTest {
protected:
    void SetUp() override {
        test::X11ViewTest::SetUp();
        if (IsSkipped()) return;
        RDInitialize();
        started = true;
    }
    void TearDown() override {
        if (started) RDFinalize();
        test::X11ViewTest::TearDown();
    }
    bool started = false;

    // Shows D under Title and waits until the server has it on screen.
    static void ShowOnScreen(TfIOPreviews& D, const std::string& Title) {
        D.SetCaption(Title);
        D.Show();
        D.FormActivate(&D);
        D.SetCaption(Title); // activation may have named the result's trouble
        const std::string cmd = "xwininfo -name " + test::ShellQuote(Title) + " 2>/dev/null | grep -q IsViewable";
        ASSERT_TRUE(PumpUntil([&] { return test::RunCommand(cmd).ExitCode == 0; }));
    }
    // The screen's R, G, B under a rectangle of C's client area; empty when the grab failed.
    std::vector<uint8_t> Grab(TControl* C, TRect R) {
        TPoint o = C->ClientToScreen({R.left, R.top});
        return test::ScreenRGB(o.x, o.y, R.right - R.left, R.bottom - R.top, RunPumping);
    }
    // The darkest channel value on screen over C: text drawn in black goes
    // near 0, grey (disabled) text stays far above it.
    int Darkest(TControl* C) {
        std::vector<uint8_t> shot = Grab(C, C->GetClientRect());
        return shot.empty() ? -1 : *std::min_element(shot.begin(), shot.end());
    }
};

TEST_F(X11PreviewsTest, ScreenShowsSourceAndResult) {
    TRDBitmap image(160, 120, rd24RGB);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) image.SetPixel24(x, y, TRGB{uint8_t(x), uint8_t(y * 2), uint8_t(x ^ y)});
    TIOParamsVals params(nullptr);
    params.FILETYPE = 8;
    TfIOPreviews d(nullptr);
    d.Params = &params;
    d.RododUz1->Assign(&image);
    ASSERT_TRUE(d.SetPages(ioppAll));
    d.Show();
    d.FormActivate(&d);
    d.ComboBox10->SetItemIndex(0); // B/W: the result differs visibly from the source
    d.ComboBox10Change(d.ComboBox10);
    d.Button3Click(&d);
    PumpUntil([] { return false; }, 400);
    for (TRododUzView* v : {d.RododUz1, d.RododUz2}) {
        std::vector<uint8_t> shot = ViewScreenshot(v);
        ASSERT_FALSE(shot.empty());
        int w = v->GetViewWidth();
        for (auto [x, y] : {std::pair{3, 3}, {40, 30}, {90, 60}, {150, 100}}) {
            SCOPED_TRACE(testing::Message() << (v == d.RododUz1 ? "source " : "result ") << x << "," << y);
            TRGB c = v->GetBackBuffer()->GetPixel24(x, y);
            const uint8_t* p = &shot[(size_t(y) * w + size_t(x)) * 3];
            EXPECT_EQ(p[0], c.R);
            EXPECT_EQ(p[1], c.G);
            EXPECT_EQ(p[2], c.B);
        }
    }
    std::set<uint32_t> colours;
    TRDBitmap copy;
    copy.Assign(d.RododUz2->GetRDBitmap());
    if (copy.GetPixelFormat() != rd24RGB) copy.SetPixelFormat(rd24RGB);
    TRDBitmap* result = &copy;
    for (int y = 0; y < result->GetHeight(); ++y)
        for (int x = 0; x < result->GetWidth(); ++x) {
            TRGB c = result->GetPixel24(x, y);
            colours.insert(uint32_t(c.R) << 16 | uint32_t(c.G) << 8 | c.B);
        }
    EXPECT_EQ(colours.size(), 2u) << "two colours, as the file would hold";
}

TEST_F(X11PreviewsTest, ScreenShowsTheStripedBackground) {
    const uint8_t saved = RDDialogsBackground;
    TScopeGuard restore([&] { RDDialogsBackground = saved; });
    RDDialogsBackground = rdbStripes;
    TRDBitmap image(64, 48, rd24RGB);
    TIOParamsVals params(nullptr);
    params.FILETYPE = 3;
    TfIOPreviews d(nullptr);
    d.Params = &params;
    d.RododUz1->Assign(&image);
    ASSERT_TRUE(d.SetPages(ioppAll));
    d.Show();
    d.FormActivate(&d);
    PumpUntil([] { return false; }, 400);
    // A stretch of the form between the lock box and the right edge: no control
    // covers it, so the screen shows the texture there.
    constexpr int X = 300, Y = 400, W = 32, H = 12;
    TPoint o = d.ClientToScreen({X, Y});
    const std::vector<uint8_t> shot = test::ScreenRGB(o.x, o.y, W, H, RunPumping);
    ASSERT_FALSE(shot.empty());
    TBitmap* texture = d.Image1->GetPicture()->GetBitmap();
    ASSERT_GE(texture->GetHeight(), Y + H);
    for (int y = 0; y < H; ++y) {
        const auto* row = static_cast<const uint8_t*>(texture->GetScanLine(Y + y));
        for (int x = 0; x < W; x += 5) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            EXPECT_EQ(shot[(size_t(y) * W + size_t(x)) * 3], row[3 * (X + x)]);
        }
    }
}

TEST_F(X11PreviewsTest, TransparentBoxLightsItsColourLabel) {
    TRDBitmap image(64, 48, rd24RGB);
    TIOParamsVals params(nullptr);
    params.FILETYPE = 2;
    TfIOPreviews d(nullptr);
    d.Params = &params;
    d.RododUz1->Assign(&image);
    ASSERT_TRUE(d.SetPages(ioppAll));
    ShowOnScreen(d, "previews-gif");
    ASSERT_EQ(d.PageControl1->GetActivePage(), d.TabSheetGIF1);
    TLabel* label = d.TransparentColourLabel;
    const int grey = Darkest(label);
    ASSERT_GE(grey, 0);
    EXPECT_GT(grey, 90) << "greyed while the box is clear";
    ClickOn(d.CheckBox4, 6, d.CheckBox4->GetHeight() / 2);
    EXPECT_TRUE(PumpUntil([&] { return d.CheckBox4->GetChecked(); }));
    int dark = -1;
    EXPECT_TRUE(PumpUntil([&] { return (dark = Darkest(label)) >= 0 && dark < 60; }))
        << "black once the box is checked, darkest " << dark;
    EXPECT_TRUE(d.Panel3->GetEnabled());
}

TEST_F(X11PreviewsTest, SimplifiedPageShowsItsSizesAndTheLockBox) {
    TRDBitmap image(64, 48, rd24RGB);
    TIOParamsVals params(nullptr);
    params.FILETYPE = 8;
    TfIOPreviews d(nullptr);
    d.Params = &params;
    d.Simplified = true;
    d.PageControl1->SetHeight(122);
    d.SetHeight(360);
    d.RododUz1->Assign(&image);
    ASSERT_TRUE(d.SetPages(ioppCurrentType));
    ShowOnScreen(d, "previews-simple");
    ASSERT_EQ(d.PageControl1->GetActivePage(), d.TabSheetPNG1);
    d.Button3Click(&d);
    const int i = d.TabSheetPNG1->GetPageIndex();
    EXPECT_LE(d.chkLockPreview->GetBoundsRect().bottom, d.GetClientHeight()) << "the lock box inside the form";
    for (TControl* c :
         std::initializer_list<TControl*>{d.OriginalSizeCaption[i], d.OriginalSize[i], d.CompressedSizeCaption[i],
                                          d.CompressedSize[i], d.chkLockPreview}) {
        SCOPED_TRACE(c->GetCaption());
        int dark = -1;
        EXPECT_TRUE(PumpUntil([&] { return (dark = Darkest(c)) >= 0 && dark < 60; }))
            << "its text is on screen, darkest " << dark;
    }
}

} // namespace
