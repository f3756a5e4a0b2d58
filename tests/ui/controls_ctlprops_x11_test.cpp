// The controls' right-to-left mode and input methods on a real X server (run
// under Xvfb): an office check box mirrored right-to-left, its glyph's colour
// read back with ImageMagick's import; an accented letter composed with a dead
// key through Xlib's own input method into an edit, and the same keys kept
// apart in an edit that keeps the method out.

#include "platform/classlib/edits.h"
#include "platform/window/inputmethod.h"
#include "ui/controls/kitofficecheckbox.h"

#include "tests/platform/x11_fixture.h"
#include "tests/support/screenshot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace tess {
namespace {

class CtlPropsX11 : public test::X11Test {
protected:
    // The colour of one screen pixel, as $BBGGRR; -1 when it cannot be read.
    static long ScreenPixel(int X, int Y) {
        PumpUntil([] { return false; }, 100);
        return test::TScreenShot(X, Y, 1, 1, RunPumping).At(X, Y);
    }
};

TEST_F(CtlPropsX11, ARightToLeftCheckBoxShowsItsGlyphOnTheRight) {
    if (!test::HaveProgram("import")) GTEST_SKIP() << "ImageMagick missing";
    TForm* f = ShownForm("Tess right to left", 60, 60, 300, 120);
    f->SetColor(clYellow);
    f->SetBiDiMode(bdRightToLeft);
    auto* box = new TKitOfficeCheckBox(f);
    box->SetBounds(20, 20, 150, 20);
    box->SetCaption("Mirrored");
    box->SetParent(f);
    box->SetChecked(true);
    ASSERT_EQ(box->GetBiDiMode(), bdRightToLeft) << "taken from the form";
    PumpUntil([] { return false; }, 200);
    // The 13-pixel box ends one pixel before the right edge; its tick runs
    // through (6, 7) of the box.
    TPoint tick = box->ClientToScreen({150 - 1 - 13 + 6, 4 + 7});
    TPoint leftSide = box->ClientToScreen({6, 4 + 7});
    EXPECT_EQ(ScreenPixel(tick.x, tick.y), 0x202020) << "the tick on the right";
    EXPECT_EQ(ScreenPixel(leftSide.x, leftSide.y), 0x00FFFF) << "the form's yellow where the glyph sat";
    // A click on the mirrored glyph still toggles the box.
    ClickOn(box, 150 - 8, 10);
    EXPECT_TRUE(PumpUntil([&] { return !box->GetChecked(); }));
    EXPECT_NE(ScreenPixel(tick.x, tick.y), 0x202020) << "no tick now (the face, lit under the pointer)";
}

// Sets a keyboard layout with dead keys on the server and puts the plain one back.
struct TDeadKeyLayout {
    bool Ok = false;
    TDeadKeyLayout() { Ok = test::RunCommand("setxkbmap -layout us -variant intl").ExitCode == 0; }
    ~TDeadKeyLayout() { test::RunCommand("setxkbmap -layout us"); }
};

TEST_F(CtlPropsX11, ADeadKeyComposesAnAccentedLetterThroughTheInputMethod) {
    if (!test::HaveProgram("setxkbmap")) GTEST_SKIP() << "setxkbmap missing";
    TDeadKeyLayout layout;
    ASSERT_TRUE(layout.Ok);
    TForm* f = ShownForm("Tess input method", 60, 60, 320, 140);
    auto* composing = new TEdit(f);
    composing->SetBounds(20, 20, 200, 21);
    composing->SetImeName("none"); // Xlib's own method, with the locale's compose table
    composing->SetParent(f);
    auto* plain = new TEdit(f);
    plain->SetBounds(20, 60, 200, 21);
    plain->SetImeMode(imDisable);
    plain->SetParent(f);
    std::string pressed;
    composing->OnKeyPress = [&](TObject*, char& Key) { pressed.push_back(Key); };
    PumpUntil([] { return false; }, 100);

    ClickOn(composing, 10, 8);
    ASSERT_TRUE(PumpUntil([&] { return composing->Focused(); }));
    RunPumping("xdotool key --delay 40 dead_acute e");
    EXPECT_TRUE(PumpUntil([&] { return composing->GetText() == "\xC3\xA9"; })) << composing->GetText();
    EXPECT_EQ(pressed, "\xE9") << "OnKeyPress sees the composed letter once";
    EXPECT_EQ(ActiveInputMethodName(), "none");

    ClickOn(plain, 10, 8);
    ASSERT_TRUE(PumpUntil([&] { return plain->Focused(); }));
    RunPumping("xdotool key --delay 40 dead_acute e");
    EXPECT_TRUE(PumpUntil([&] { return plain->GetText() == "e"; })) << "no method: the dead key types nothing";
    EXPECT_EQ(composing->GetText(), "\xC3\xA9");
}

} // namespace
} // namespace tess
