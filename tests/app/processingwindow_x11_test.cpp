// The processing window on a real X server: kept above other windows, 220/255
// opaque, shaped to its two controls, and its Abort button clicked by a user.

#include "app/processingwindow.h"

#include "app/batchrun.h"
#include "app/options.h"
#include "tests/platform/x11_fixture.h"
#include "tests/support/testsupport.h"
#include "ui/controls/kitglassbutton.h"

#include <gtest/gtest.h>

#include <string>

namespace tess {
namespace {

using test::RunCommand;

class ProcessingWindowX11 : public test::X11Test {
protected:
    // The X window of the shown processing window (it has no title to find it by).
    static std::string XId() {
        auto r = RunCommand("xdotool search --onlyvisible --class '^TForm2$' | head -n 1");
        while (!r.Output.empty() && r.Output.back() == '\n') r.Output.pop_back();
        return r.Output;
    }
    // The top-level X window under a screen point.
    static std::string WindowAt(int X, int Y) {
        auto r = RunCommand("xdotool mousemove --sync " + std::to_string(X) + " " + std::to_string(Y) +
                            " getmouselocation --shell | sed -n 's/^WINDOW=//p'");
        while (!r.Output.empty() && r.Output.back() == '\n') r.Output.pop_back();
        return r.Output;
    }
};

TEST_F(ProcessingWindowX11, StaysAboveIsTranslucentAndShapedAndAbortStopsTheRun) {
    TForm* main = ShownForm("Tessarine main", 20, 20, 700, 400);
    Application->SetMainForm(main);
    auto* form = new TForm2(Application);

    TConversionOptions options;
    options.Reset(true);
    struct TNoRunner : TProcessRunner {
        TProcessResult Run(const std::vector<std::string>&, uint32_t, bool, const TMessagePump*) override { return {}; }
    } runner;
    TBatchRun run(options, TConversionPaths{"/nonexistent/", "/nonexistent"}, runner, nullptr);
    std::vector<std::string> messages;
    run.OnMessage = [&](const std::string& T) { messages.push_back(T); };
    form->Run = &run;

    form->Show();
    std::string id;
    PumpUntil([&] { return !(id = XId()).empty(); });
    ASSERT_FALSE(id.empty());
    PumpUntil([] { return false; }, 200);

    auto props = RunCommand("xprop -id " + id + " _NET_WM_STATE _NET_WM_WINDOW_OPACITY _MOTIF_WM_HINTS").Output;
    EXPECT_NE(props.find("_NET_WM_STATE_ABOVE"), std::string::npos) << props;
    EXPECT_NE(props.find("_NET_WM_WINDOW_OPACITY(CARDINAL) = 3705461980"), std::string::npos) << props; // 0xdcdcdcdc
    EXPECT_NE(props.find("_MOTIF_WM_HINTS"), std::string::npos) << props;
    auto shape = RunCommand("xwininfo -shape -id " + id).Output;
    EXPECT_NE(shape.find("Window shape extents"), std::string::npos) << shape;
    EXPECT_EQ(shape.find("No window shape defined"), std::string::npos) << shape;

    // Centred on the main window.
    TRect m = main->GetBoundsRect(), p = form->GetBoundsRect();
    EXPECT_NEAR((m.left + m.right) / 2, (p.left + p.right) / 2, 2);
    EXPECT_NEAR((m.top + m.bottom) / 2, (p.top + p.bottom) / 2, 2);

    // The pointer over the keyed-out background is over what lies beneath;
    // over the button it is over the processing window.
    TPoint gap = form->ClientToScreen({3, form->AbortBtn->GetTop() - 3});
    EXPECT_NE(WindowAt(gap.x, gap.y), id);
    TPoint abort = form->AbortBtn->ClientToScreen({form->AbortBtn->GetWidth() / 2, form->AbortBtn->GetHeight() / 2});
    EXPECT_EQ(WindowAt(abort.x, abort.y), id);

    ASSERT_TRUE(run.RunEnabled);
    RunPumping("xdotool click 1");
    PumpUntil([&] { return !form->GetVisible(); });
    EXPECT_FALSE(run.RunEnabled);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], kAbortMessage);
    EXPECT_FALSE(form->GetVisible());
}

} // namespace
} // namespace tess
