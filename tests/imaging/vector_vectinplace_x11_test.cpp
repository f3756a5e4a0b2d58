// The single-line editor of a text object on a real X server (run under Xvfb),
// driven by xdotool: Tab typed into it stays there instead of moving the focus
// to the next control of the form, and the editor stays shown over the view.
#include "imaging/library/startup.h"
#include "imaging/vector/rododuzvect.h"
#include "imaging/vector/singlelineedit.h"
#include "tests/imaging/viewscreenshot.h"

#include <string>

using namespace tess;

namespace {

class X11VectEditorTest : public test::X11ViewTest {
protected:
    void SetUp() override {
        X11ViewTest::SetUp();
        if (IsSkipped()) return;
        RDInitialize();
        FStarted = true;
    }
    void TearDown() override {
        if (FStarted) RDFinalize();
        X11ViewTest::TearDown();
    }
    bool FStarted = false;
};

TEST_F(X11VectEditorTest, TabTypedIntoTheTextEditorStaysThere) {
    TForm* f = ShownForm("Tess vect editor", 60, 60, 300, 240);
    auto* v = new TRododUzVect(f);
    v->SetBounds(0, 0, 200, 160);
    v->SetParent(f);
    ASSERT_TRUE(v->GetRDBitmap()->Allocate(180, 140, rd24RGB));
    v->GetRDBitmap()->Fill(double(TColor(0xFFFFFF)));
    auto* other = new TEdit(f);
    other->SetBounds(10, 180, 100, 22);
    other->SetParent(f);
    TRDVectObject o = *v->GetObjRecord(kVectDefault);
    o.Kind = vokText;
    o.X1 = 10, o.Y1 = 10, o.X2 = 120, o.Y2 = 40;
    o.BrushStyle = bsSolid;
    o.BrushColor = 0x00FFFF; // yellow
    o.Text = "abc";
    const int h = v->AddObjectRecord(o);
    v->Update();
    PumpUntil([] { return false; }, 100);
    v->ActivateTextEdit(h);
    TRDEdit* e = v->GetTextEditor();
    ClickOn(e, 5, 5); // the form becomes active, the editor keeps the focus
    ASSERT_TRUE(PumpUntil([&] { return e->Focused(); }));
    e->SetSelStart(3);
    e->SetSelLength(0);

    RunPumping("xdotool key Tab");
    RunPumping("xdotool type z");
    ASSERT_TRUE(PumpUntil([&] { return e->GetText().find('z') != std::string::npos || !other->GetText().empty(); }));
    EXPECT_TRUE(e->Focused());
    EXPECT_TRUE(v->IsEditingText());
    EXPECT_EQ(other->GetText(), "");
    EXPECT_EQ(e->GetText(), "abcz");

    // The editor, yellow, still covers the object's box on the screen.
    const std::vector<uint8_t> shot = ViewScreenshot(v);
    ASSERT_FALSE(shot.empty());
    const size_t at = (size_t(v->BitmapToClientY(35)) * v->GetViewWidth() + v->BitmapToClientX(115)) * 3;
    EXPECT_EQ(shot[at], 255);
    EXPECT_EQ(shot[at + 1], 255);
    EXPECT_EQ(shot[at + 2], 0);
}

} // namespace
