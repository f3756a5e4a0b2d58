// The HTML label headless: the hand cursor over anchors, enter/exit and click
// events, web anchors opened through a stand-in opener first on PATH (one
// argument, no shell), hints, text joining and the background.

#include "ui/controls/htmllabel.h"

#include "platform/window/window.h"
#include "tests/platform/classlib_fixture.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace tess {
namespace {

using htmllabel::THTMLTextLabel;

class HtmlLabel : public test::ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        F = ShownForm(400, 200);
        F->SetColor(clWhite);
        L = new THTMLTextLabel(F);
        L->SetBounds(10, 10, 360, 60);
        L->GetFont()->SetName("DejaVu Sans");
        L->GetFont()->SetSize(12);
        L->SetParent(F);
        M = std::make_unique<TBitmap>();
        M->SetSize(1, 1);
        M->GetCanvas()->SetFont(L->GetFont());
        RECT wr{};
        GetWindowRect(F->GetHandle(), wr);
        POINT origin{0, 0};
        ClientToScreen(F->GetHandle(), origin);
        Frame = {origin.x - wr.left, origin.y - wr.top};
    }
    int W(const std::string& S) { return M->GetCanvas()->TextWidth(S); }
    int Gh() { return M->GetCanvas()->TextHeight("gh"); }
    // A move to a point of the label (label coordinates).
    void MoveTo(int X, int Y) {
        InjectMouseMove(F->GetHandle(), Frame.x + 10 + X, Frame.y + 10 + Y);
        Application->ProcessMessages();
    }
    void ClickAt(int X, int Y) {
        MoveTo(X, Y);
        InjectClick(F->GetHandle(), 10 + X, 10 + Y);
        Application->ProcessMessages();
    }
    TForm* F = nullptr;
    THTMLTextLabel* L = nullptr;
    std::unique_ptr<TBitmap> M;
    TPoint Frame{};
};

TEST_F(HtmlLabel, HandCursorAndEventsOverAnchors) {
    L->SetHTMLText("<A href=\"word\">plain</A> text");
    std::vector<std::string> events;
    L->OnAnchorEnter = [&](TObject*, const std::string& A) { events.push_back("enter " + A); };
    L->OnAnchorExit = [&](TObject*, const std::string& A) { events.push_back("exit " + A); };
    L->OnAnchorClick = [&](TObject*, const std::string& A) { events.push_back("click " + A); };
    std::vector<std::string> opened;
    L->URLOpener = [&](const std::string& A) { opened.push_back(A); };
    int y = Gh() / 2;
    MoveTo(1 + W("pl"), y);
    EXPECT_EQ(L->GetCursor(), crHandPoint);
    EXPECT_EQ(L->GetHoveredAnchor(), 1);
    MoveTo(1 + W("plain te"), y);
    EXPECT_EQ(L->GetCursor(), crDefault);
    MoveTo(1 + W("pl"), Gh() + 10);
    EXPECT_EQ(L->GetCursor(), crDefault) << "below the line is not over the anchor";
    ClickAt(1 + W("p"), y);
    EXPECT_EQ(events, (std::vector<std::string>{"enter word", "exit ", "enter word", "click word"}));
    EXPECT_TRUE(opened.empty()) << "a plain anchor opens nothing";
}

TEST_F(HtmlLabel, WebAnchorRunsTheOpenerWithOneArgument) {
    test::TempDir dir;
    mkdir((dir / "bin").c_str(), 0700);
    // The stand-in writes each argument NUL-terminated, then renames the file into place.
    test::WriteFile(dir / "bin/xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > " +
                                              test::ShellQuote(dir / "args.tmp") + "\nmv " +
                                              test::ShellQuote(dir / "args.tmp") + " " +
                                              test::ShellQuote(dir / "args") + "\n");
    chmod((dir / "bin/xdg-open").c_str(), 0755);
    std::string oldPath = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", (dir / "bin:" + oldPath).c_str(), 1);
    const std::string url = "http://x.invalid/a b;$(touch " + dir / "pwned" + ")";
    L->SetHTMLText("<A href=\"" + url + "\">site</A>");
    bool clicked = false;
    L->OnAnchorClick = [&](TObject*, const std::string&) { clicked = true; };
    ClickAt(1 + W("s"), Gh() / 2);
    for (int i = 0; i < 500 && access((dir / "args").c_str(), F_OK) != 0; ++i) usleep(10000);
    setenv("PATH", oldPath.c_str(), 1);
    std::string raw = test::ReadFile(dir / "args");
    EXPECT_EQ(raw, url + std::string(1, '\0'));
    EXPECT_NE(access((dir / "pwned").c_str(), F_OK), 0) << "nothing in the address ran";
    EXPECT_FALSE(clicked);
}

TEST_F(HtmlLabel, TextJoinsLinesAndHintsShowLinkOrText) {
    TStringList lines;
    lines.Add("<B>one</B>");
    lines.Add("two<BR>three");
    L->SetHTMLText(&lines);
    EXPECT_EQ(L->GetHTMLText()->GetCount(), 1);
    EXPECT_EQ(L->JoinedHTMLText(), "<B>one</B>two<BR>three");
    L->GetHTMLText()->Clear();
    L->GetHTMLText()->Add("a<A href=\"x\">b</A>");
    L->GetHTMLText()->Add("c");
    EXPECT_EQ(L->JoinedHTMLText(), "a<A href=\"x\">b</A>c") << "stored lines join without a blank";

    L->AnchorHint = true;
    L->HintShowFull = true;
    L->OnAnchorHint = [](TObject*, std::string& A) { A = "hint:" + A; };
    THintInfo info;
    info.CursorPos = {1 + W("a") + 2, Gh() / 2};
    L->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.HintStr, "hint:x");
    TPoint screen = L->ClientToScreen(info.CursorPos);
    EXPECT_EQ(info.HintPos.x, screen.x + 10);
    EXPECT_EQ(info.HintPos.y, screen.y - 10);
    THintInfo full;
    full.CursorPos = {300, 50};
    EXPECT_EQ(L->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&full)), 0);
    EXPECT_EQ(full.HintStr, "abc");
    L->HTMLHint = true;
    L->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&full));
    EXPECT_EQ(full.HintStr, "a<A href=\"x\">b</A>c");
}

TEST_F(HtmlLabel, BackgroundsAndVerticalAlignment) {
    L->SetTransparent(false);
    L->SetColor(clRed);
    L->SetColorTo(clBlue);
    L->SetHTMLText("");
    F->Repaint();
    HDC dc = GetDC(F->GetHandle());
    EXPECT_EQ(GetPixel(dc, 11, 40) & 0xFF, 0xFFu) << "the gradient starts red at the left";
    EXPECT_GT((GetPixel(dc, 368, 40) >> 16) & 0xFF, 0xE0u) << "and ends blue at the right";
    ReleaseDC(F->GetHandle(), dc);
    // Transparent: no fill, but a bottom line gradient is still drawn.
    L->SetTransparent(true);
    L->SetGradientType(htmllabel::TGradientType::gtBottomLine);
    F->Repaint();
    dc = GetDC(F->GetHandle());
    EXPECT_EQ(GetPixel(dc, 100, 40), 0xFFFFFFu);
    EXPECT_NE(GetPixel(dc, 100, 10 + 59), 0xFFFFFFu);
    ReleaseDC(F->GetHandle(), dc);
    // Bottom alignment moves the anchor down with the text.
    L->SetGradientType(htmllabel::TGradientType::gtFullHorizontal);
    L->SetHTMLText("<A href=\"x\">link</A>");
    L->SetVAlignment(htmllabel::TVAlignment::tvaBottom);
    TRect r;
    EXPECT_EQ(L->AnchorAt(1 + W("l"), 60 - Gh() / 2, r), "x");
    EXPECT_EQ(r.bottom, 60);
    EXPECT_EQ(L->AnchorAt(1 + W("l"), Gh() / 2, r), "");
    EXPECT_EQ(r.left, -1);
}

} // namespace
} // namespace tess
