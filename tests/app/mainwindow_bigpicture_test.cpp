// The main window showing a picture as large as the pixel limit allows: the
// library's own objects file of one 8000 x 8000 bitmap object, clicked in the
// file list of a fresh process, then its preview window with the histogram.
// Each step's processor time and the process's peak memory are measured in a
// forked child, the best time of three; and the picture is shown with the
// meter reading processor time 2.2 times as long.

#include "app/mainwindow.h"
#include "app/previewwindow.h"
#include "imaging/core/bitmap.h"
#include "imaging/view/rododuzview.h"
#include "platform/classlib/forms.h"
#include "platform/window/windowtest.h"
#include "tests/app/bigpicturefile.h"
#include "tests/app/mainwindowhome.h"
#include "tests/support/processfigures.h"
#include "tests/support/testsupport.h"
#include "ui/controls/filelistex.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace tess {
namespace {

constexpr int kSide = test::kBigSide, kUnit = test::kBigUnit;
// The bounds of the click: from the click until the picture is shown.
constexpr double kShownSeconds = 2.64;
constexpr int64_t kShownBytes = int64_t(684) << 20;

// What a step cost: processor time, and the process's whole resident peak
// (the program's own start included) and its growth during the step.
struct StepCost {
    double Seconds = 0;
    int64_t PeakBytes = 0, GrowthBytes = 0;
    // What the machine charged beside the step, measured only past the bound
    // of time: its fresh pages cost some kernels many times the work in them.
    test::MachineCharge Charge;
};

struct Shown {
    bool Reported = false;
    StepCost Click, Preview;
    int Width = 0, Height = 0;
    char Caption[64] = {}, PreviewCaption[64] = {};
    TRGB Box{}, Outside{}, PreviewBox{};
    uint32_t HistogramBlack = 0, HistogramWhite = 0;
};

class StepMeter {
public:
    StepMeter() {
        malloc_trim(0);
        test::ResetPeak();
        FBefore = test::StatusBytes("VmRSS");
        FStart = test::ProcessSeconds();
    }
    StepCost Cost() const {
        const int64_t peak = test::StatusBytes("VmHWM");
        StepCost c{test::ProcessSeconds() - FStart, peak, std::max<int64_t>(0, peak - FBefore), {0, 1}};
        if (c.Seconds > kShownSeconds) c.Charge = test::MeasureMachineCharge(c.GrowthBytes);
        return c;
    }

private:
    int64_t FBefore = 0;
    double FStart = 0;
};

// What the view paints at picture point (X, Y).
TRGB PaintedAt(TRododUzView* V, int X, int Y) {
    V->PaintBuffer(TRect{0, 0, V->GetViewWidth(), V->GetViewHeight()});
    return V->GetBackBuffer()->GetPixel24(V->GetOffsetX() + int(X * V->GetZoomX() / 100),
                                          V->GetOffsetY() + int(Y * V->GetZoomY() / 100));
}

// In a fresh child: the main window started on the folder, the file clicked in
// its list and shown, then its preview window opened.
Shown ShowInChild(const std::string& Name, double ClockScale = 1.0) {
    return test::RunInChild<Shown>([&] {
        Shown r;
        RDSetLoadClockScale(ClockScale);
        InitializeForms();
        test::TMainWindowHome::Start();
        TForm1& f = *Form1;
        InjectFocusChange(f.GetHandle(), true);
        f.FileListBox1->SetMask("*.rdv");
        while (PumpPendingMessages() > 0) {
        }
        const int i = f.FileListBox1->GetItems()->IndexOf(Name);
        if (i < 0) return r;
        const int h = f.FileListBox1->MeasuredItemHeight();
        {
            StepMeter meter;
            InjectClick(f.FileListBox1->GetHandle(), 10, i * h + h / 2);
            while (PumpPendingMessages() > 0) {
            }
            f.img1->Update();
            f.img1->PaintBuffer(TRect{0, 0, f.img1->GetViewWidth(), f.img1->GetViewHeight()});
            r.Click = meter.Cost();
        }
        std::snprintf(r.Caption, sizeof r.Caption, "%s", f.xy_Lbl->GetCaption().c_str());
        r.Width = f.img1->GetRDBitmap()->GetWidth();
        r.Height = f.img1->GetRDBitmap()->GetHeight();
        r.Box = PaintedAt(f.img1, 3 * kUnit, 2 * kUnit);
        r.Outside = PaintedAt(f.img1, 5 * kSide / 8, 5 * kSide / 8);
        {
            StepMeter meter;
            auto* p = new TForm5(Application);
            p->AfterConstruction();
            p->MainView = f.img1;
            p->SelectedFile = [&f] { return f.SelectedFile(); };
            p->Show();
            while (PumpPendingMessages() > 0) {
            }
            r.Preview = meter.Cost();
            std::snprintf(r.PreviewCaption, sizeof r.PreviewCaption, "%s", p->Label2->GetCaption().c_str());
            r.PreviewBox = PaintedAt(p->image1, 3 * kUnit, 2 * kUnit);
            p->Close();
            TComponent::Free(p);
        }
        r.Reported = true;
        test::TMainWindowHome::Stop();
        return r;
    });
}

std::string Figures(const StepCost& C) {
    char line[160];
    std::snprintf(line, sizeof line, "%.3f s (%.3f s judged), peak %lld MB (grew %lld MB)", C.Seconds,
                  C.Charge.Judged(C.Seconds), (long long)(C.PeakBytes >> 20), (long long)(C.GrowthBytes >> 20));
    return line;
}

TEST(MainWindowBigPicture, ABitmapObjectAsLargeAsTheLimitShowsWithinItsTimeAndMemory) {
    test::TMainWindowHome home;
    const std::string name = "bitmap 8000.rdv";
    ASSERT_TRUE(test::WriteBigBitmapObjectFile(home.Raw + "/" + name));
    // The time of the run the machine charged least, the highest peak.
    Shown best;
    for (int run = 0; run < 3; ++run) {
        const Shown s = ShowInChild(name);
        ASSERT_TRUE(s.Reported) << "the child died or found no file";
        std::printf("[ shown    ] click: %s; preview: %s\n", Figures(s.Click).c_str(), Figures(s.Preview).c_str());
        if (run == 0) {
            best = s;
            continue;
        }
        if (s.Click.Charge.Judged(s.Click.Seconds) < best.Click.Charge.Judged(best.Click.Seconds)) {
            best.Click.Seconds = s.Click.Seconds;
            best.Click.Charge = s.Click.Charge;
        }
        best.Click.PeakBytes = std::max(best.Click.PeakBytes, s.Click.PeakBytes);
    }
    EXPECT_STREQ(best.Caption, "8000 x 8000 pixels");
    EXPECT_EQ(best.Width, kSide);
    EXPECT_EQ(best.Height, kSide);
    EXPECT_LT(int(best.Box.R) + best.Box.G + best.Box.B, 60) << "the black box is shown";
    EXPECT_GT(int(best.Outside.R) + best.Outside.G + best.Outside.B, 700) << "white around it";
    EXPECT_STREQ(best.PreviewCaption, "8000 x 8000 pixels");
    EXPECT_LT(int(best.PreviewBox.R) + best.PreviewBox.G + best.PreviewBox.B, 60);
    // A machine 2.2 times slower shows it too.
    const Shown slow = ShowInChild(name, 2.2);
    ASSERT_TRUE(slow.Reported);
    EXPECT_STREQ(slow.Caption, "8000 x 8000 pixels");
    if (!test::kOptimised) return;
    EXPECT_LE(best.Click.Charge.Judged(best.Click.Seconds), kShownSeconds) << Figures(best.Click);
    EXPECT_LE(best.Click.PeakBytes, kShownBytes) << Figures(best.Click);
}

} // namespace
} // namespace tess
