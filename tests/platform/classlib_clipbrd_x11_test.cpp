// The clipboard shared with other programs on a real X server (run under Xvfb),
// checked with xclip.
#include "platform/classlib/clipbrd.h"
#include "platform/classlib/edits.h"
#include "platform/classlib/forms.h"
#include "platform/classlib/graphics.h"
#include "platform/window/clipboard.h"
#include "platform/window/windowtest.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

// Xlib last: it defines None, Bool and Status as macros.
#include <X11/Xlib.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <thread>

using namespace tess;

namespace {

class X11ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitializeForms();
        if (IsHeadless()) GTEST_SKIP() << "no X display";
        if (!test::HaveProgram("xclip")) GTEST_SKIP() << "xclip missing";
    }
    void TearDown() override { FinalizeForms(); }

    // Runs a command while our loop keeps answering the display.
    static test::CommandResult Run(const std::string& Command) {
        auto f = std::async(std::launch::async, [Command] { return test::RunCommand(Command); });
        while (f.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) PumpPendingMessages();
        return f.get();
    }

    // xclip owns the clipboard once it has forked into the background; wait for that.
    static bool WaitForText(const std::string& Want, std::string& Got) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            if (GetClipboardText(Got) && Got == Want) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    test::TempDir Dir;
};

TEST_F(X11ClipboardTest, OurTextReachesOtherPrograms) {
    ASSERT_TRUE(SetClipboardText("hello\nw\xC3\xB6rld\n"));
    auto r = Run("xclip -o -selection clipboard");
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Output, "hello\nw\xC3\xB6rld\n"); // LF line ends outside
    auto latin1 = Run("xclip -o -selection clipboard -t STRING | od -An -tx1");
    EXPECT_NE(latin1.Output.find("77 f6 72"), std::string::npos) << latin1.Output;
    auto targets = Run("xclip -o -selection clipboard -t TARGETS");
    EXPECT_NE(targets.Output.find("UTF8_STRING"), std::string::npos) << targets.Output;
    EXPECT_NE(targets.Output.find("STRING"), std::string::npos);
    EXPECT_NE(targets.Output.find("text/plain"), std::string::npos);
}

TEST_F(X11ClipboardTest, TextFromOtherProgramsAndLosingTheClipboard) {
    ASSERT_TRUE(SetClipboardText("ours"));
    EXPECT_EQ(Run("printf 'one\\r\\ntwo\\nthr\\303\\251e' | xclip -selection clipboard >/dev/null 2>&1").ExitCode, 0);
    std::string got;
    EXPECT_TRUE(WaitForText("one\r\ntwo\r\nthr\xC3\xA9"
                            "e",
                            got))
        << got;
    EXPECT_EQ(GetClipboardOwner(), nullptr);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(RegisterClipboardFormat("RODODUZ TEXTMEMO")));
    // The object reads the same.
    EXPECT_EQ(Clipboard()->GetAsText(), "one\r\ntwo\r\nthr\xC3\xA9"
                                        "e");
    // And taking it back works.
    ASSERT_TRUE(SetClipboardText("back"));
    EXPECT_EQ(Run("xclip -o -selection clipboard").Output, "back");
}

TEST_F(X11ClipboardTest, LargeTextBothWays) {
    std::string big;
    for (int i = 0; big.size() < (1u << 20); ++i) big += "line " + std::to_string(i) + " of a long text\n";
    ASSERT_TRUE(SetClipboardText(big));
    auto r = Run("xclip -o -selection clipboard | md5sum");
    std::string path = Dir / "big.txt";
    test::WriteFile(path, big);
    auto want = test::RunCommand("md5sum < " + test::ShellQuote(path));
    EXPECT_EQ(r.Output, want.Output);

    std::string other = big + "the end";
    test::WriteFile(path, other);
    EXPECT_EQ(Run("xclip -selection clipboard -i " + test::ShellQuote(path) + " >/dev/null 2>&1").ExitCode, 0);
    std::string inside;
    for (char c : other) {
        if (c == '\n') inside += '\r';
        inside += c;
    }
    std::string got;
    EXPECT_TRUE(WaitForText(inside, got)) << got.size();
}

TEST_F(X11ClipboardTest, PrivateFormatOffered) {
    UINT memo = RegisterClipboardFormat("RODODUZ TEXTMEMO");
    std::string payload("ab\0\x01\x02\xFF", 6);
    Clipboard()->Open();
    Clipboard()->SetAsText("ab");
    Clipboard()->SetBuffer(memo, payload.data(), payload.size());
    Clipboard()->Close();
    auto targets = Run("xclip -o -selection clipboard -t TARGETS");
    EXPECT_NE(targets.Output.find("RODODUZ TEXTMEMO"), std::string::npos) << targets.Output;
    auto r = Run("xclip -o -selection clipboard -t 'RODODUZ TEXTMEMO' | od -An -tx1");
    EXPECT_NE(r.Output.find("61 62 00 01 02 ff"), std::string::npos) << r.Output;
    EXPECT_EQ(Run("xclip -o -selection clipboard").Output, "ab");

    // Another program's private data comes back as it was put.
    std::string path = Dir / "memo.bin";
    test::WriteFile(path, std::string("xy\0z", 4));
    EXPECT_EQ(Run("xclip -selection clipboard -t 'RODODUZ TEXTMEMO' -i " + test::ShellQuote(path) + " >/dev/null 2>&1")
                  .ExitCode,
              0);
    std::string got;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end && got != std::string("xy\0z", 4)) {
        got = Clipboard()->GetBuffer(memo);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(got, std::string("xy\0z", 4));
    EXPECT_TRUE(IsClipboardFormatAvailable(memo));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
}

TEST_F(X11ClipboardTest, CopyAndPasteInAnEditWithTheKeyboard) {
    if (!test::HaveProgram("xdotool")) GTEST_SKIP() << "xdotool missing";
    auto* f = new TForm(Application);
    f->SetBorderStyle(TFormBorderStyle::bsSingle);
    f->SetCaption("Tess clipboard edit");
    f->SetBounds(60, 60, 300, 120);
    auto* e = new TEdit(f);
    e->SetBounds(10, 10, 200, 24);
    e->SetParent(f);
    e->SetText("copied from an edit");
    f->Show();
    auto pumpUntil = [](const std::function<bool()>& Done) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            PumpPendingMessages();
            if (Done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    };
    ASSERT_TRUE(pumpUntil([] {
        return test::RunCommand("xwininfo -name 'Tess clipboard edit' 2>/dev/null | grep -q IsViewable").ExitCode == 0;
    }));
    // A click puts the edit in front of the keyboard.
    TPoint p = e->ClientToScreen({20, 10});
    Run("xdotool mousemove --sync " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 1");
    ASSERT_TRUE(pumpUntil([&] { return e->Focused(); }));
    e->SelectAll();
    Run("xdotool key ctrl+c");
    std::string out;
    EXPECT_TRUE(pumpUntil([&] {
        out = Run("xclip -o -selection clipboard 2>/dev/null").Output;
        return out == "copied from an edit";
    })) << out;

    Run("printf 'pasted by xclip' | xclip -selection clipboard >/dev/null 2>&1");
    e->SelectAll();
    Run("xdotool key ctrl+v");
    EXPECT_TRUE(pumpUntil([&] { return e->GetText() == "pasted by xclip"; })) << e->GetText();
}

TEST_F(X11ClipboardTest, AnOwnerThatNeverAnswersCostsOneSecond) {
    // Another client takes the clipboard and then ignores every request.
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    ::Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(d, XInternAtom(d, "CLIPBOARD", False), w, CurrentTime);
    XSync(d, False);
    auto start = std::chrono::steady_clock::now();
    std::string got;
    EXPECT_FALSE(GetClipboardText(got));
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::milliseconds(2500));
    EXPECT_EQ(GetClipboardOwner(), nullptr);
    // Putting text there takes it over again.
    ASSERT_TRUE(SetClipboardText("mine"));
    EXPECT_EQ(Run("xclip -o -selection clipboard").Output, "mine");
    XCloseDisplay(d);
}

TEST_F(X11ClipboardTest, BitmapsTravelAsBmpFiles) {
    if (!test::HaveProgram("identify") || !test::HaveProgram("convert")) GTEST_SKIP() << "imagemagick missing";
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(5, 3);
    b.GetCanvas()->SetPixels(4, 2, clRed);
    Clipboard()->Assign(&b);
    auto r = Run("xclip -o -selection clipboard -t image/bmp | identify -format '%m %wx%h %[pixel:p{4,2}]' -");
    EXPECT_EQ(r.Output.substr(0, 3), "BMP") << r.Output;
    EXPECT_NE(r.Output.find(" 5x3 "), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("(255,0,0)"), std::string::npos) << r.Output;

    std::string path = Dir / "in.bmp";
    test::RunCommand("convert -size 4x6 xc:blue bmp3:" + test::ShellQuote(path));
    Run("xclip -selection clipboard -t image/bmp -i " + test::ShellQuote(path) + " >/dev/null 2>&1");
    TBitmap in;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end && in.GetWidth() != 4) {
        try {
            in.Assign(Clipboard());
        } catch (const Exception&) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(in.GetWidth(), 4);
    EXPECT_EQ(in.GetHeight(), 6);
    EXPECT_EQ(in.GetCanvas()->GetPixels(3, 5), clBlue);
}

} // namespace
