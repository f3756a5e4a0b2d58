// The main window showing a picture as large as the pixel limit allows: the
// library's own objects file of one 8000 x 8000 bitmap object, clicked in the
// file list of a fresh process, then its preview window with the histogram.
// Each step's processor time and the process's peak memory are measured in a
// forked child, the best time of three.

#include "app/mainwindow.h"
#include "app/previewwindow.h"
#include "imaging/core/bitmap.h"
#include "imaging/vector/rododuzvect.h"
#include "imaging/view/rododuzview.h"
#include "platform/classlib/forms.h"
#include "platform/sys/stream.h"
#include "platform/window/windowtest.h"
#include "tests/app/mainwindowhome.h"
#include "tests/support/processfigures.h"
#include "tests/support/repeatshapes.h"
#include "tests/support/testsupport.h"
#include "ui/controls/filelistex.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace tess {
namespace {

constexpr int kSide = 8000, kUnit = 500;

// The objects file, as a vector view writes it: one bitmap object of a white
// Side x Side picture with a black box at rows Unit to 4 Unit, columns Unit
// to 6 Unit. Written in a child, so that the test's process never holds the
// pictures.
bool WriteBitmapObjectFile(const std::string& Path) {
    struct Done {
        bool Ok;
    };
    return test::RunInChild<Done>([&] {
               TRododUzVect v(nullptr);
               if (!v.GetRDBitmap()->Allocate(kSide, kSide, rd24RGB)) return Done{false};
               v.GetRDBitmap()->Fill(double(0xFFFFFF));
               {
                   TRDBitmap drawing(kSide, kSide, rd24RGB);
                   drawing.Fill(double(0xFFFFFF));
                   for (int y = kUnit; y < 4 * kUnit; ++y)
                       for (int x = kUnit; x < 6 * kUnit; ++x) drawing.SetPixel24(x, y, TRGB{});
                   v.SetObjBitmap(v.AddObjectRecord(test::shapes::BitmapObject(-1, kSide)), &drawing);
               }
               TFileStream out(Path, fmCreate);
               v.SaveToStreamRDV(&out);
               return Done{true};
           })
        .Ok;
}

// What a step cost: processor time, and the process's whole resident peak
// (the program's own start included) and its growth during the step.
struct StepCost {
    double Seconds = 0;
    int64_t PeakBytes = 0, GrowthBytes = 0;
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
        return {test::ProcessSeconds() - FStart, peak, std::max<int64_t>(0, peak - FBefore)};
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
Shown ShowInChild(const std::string& Name) {
    return test::RunInChild<Shown>([&] {
        Shown r;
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
    std::snprintf(line, sizeof line, "%.3f s, peak %lld MB (grew %lld MB)", C.Seconds, (long long)(C.PeakBytes >> 20),
                  (long long)(C.GrowthBytes >> 20));
    return line;
}

TEST(MainWindowBigPicture, ABitmapObjectAsLargeAsTheLimitShowsWithinItsTimeAndMemory) {
    test::TMainWindowHome home;
    const std::string name = "bitmap 8000.rdv";
    ASSERT_TRUE(WriteBitmapObjectFile(home.Raw + "/" + name));
    Shown best;
    for (int run = 0; run < 3; ++run) {
        const Shown s = ShowInChild(name);
        ASSERT_TRUE(s.Reported) << "the child died or found no file";
        std::printf("[ shown    ] click: %s; preview: %s\n", Figures(s.Click).c_str(), Figures(s.Preview).c_str());
        if (run == 0) {
            best = s;
            continue;
        }
        best.Click.Seconds = std::min(best.Click.Seconds, s.Click.Seconds);
        best.Preview.Seconds = std::min(best.Preview.Seconds, s.Preview.Seconds);
    }
    EXPECT_STREQ(best.Caption, "8000 x 8000 pixels");
    EXPECT_EQ(best.Width, kSide);
    EXPECT_EQ(best.Height, kSide);
    EXPECT_LT(int(best.Box.R) + best.Box.G + best.Box.B, 60) << "the black box is shown";
    EXPECT_GT(int(best.Outside.R) + best.Outside.G + best.Outside.B, 700) << "white around it";
    EXPECT_STREQ(best.PreviewCaption, "8000 x 8000 pixels");
    EXPECT_LT(int(best.PreviewBox.R) + best.PreviewBox.G + best.PreviewBox.B, 60);
    if (!test::kOptimised) return;
    EXPECT_LE(best.Click.Seconds, 2.64) << Figures(best.Click);
    EXPECT_LE(best.Click.PeakBytes, int64_t(684) << 20) << Figures(best.Click);
}

} // namespace
} // namespace tess
