// The controls' right-to-left, 3-D, bevel, OEM and input-method properties
// headless: what each mode means, how children follow their parent, and what
// the windows show for them.

#include "platform/classlib/controls.h"
#include "platform/classlib/edits.h"
#include "platform/classlib/extctrls.h"
#include "platform/classlib/stdctrls.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/syscolors.h"
#include "platform/sys/oemcodepage.h"
#include "platform/window/inputmethod.h"
#include "tests/platform/classlib_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace tess {
namespace {

// A pixel of a window in window coordinates (the non-client area too).
COLORREF WindowPixel(HWND H, int X, int Y) {
    TWindowPixels px;
    if (!GetWindowPixels(H, px)) return COLORREF(-1);
    int bx = px.WindowInBuffer.left + X, by = px.WindowInBuffer.top + Y;
    uint32_t v = px.Bits[size_t(by) * size_t(px.StrideBytes / 4) + size_t(bx)];
    return COLORREF(((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16));
}

RECT ClientInWindow(HWND H) {
    TWindowPixels px;
    GetWindowPixels(H, px);
    return {px.ClientInBuffer.left - px.WindowInBuffer.left, px.ClientInBuffer.top - px.WindowInBuffer.top,
            px.ClientInBuffer.right - px.WindowInBuffer.left, px.ClientInBuffer.bottom - px.WindowInBuffer.top};
}

DWORD ExStyle(TWinControl* C) { return DWORD(GetWindowLongPtr(C->GetHandle(), GWL_EXSTYLE)); }
DWORD Style(TWinControl* C) { return DWORD(GetWindowLongPtr(C->GetHandle(), GWL_STYLE)); }

TEST(BiDiMode, WhatEachModeMeans) {
    struct Case {
        TBiDiMode Mode;
        bool Align, Reading, ScrollBar;
        UINT Left, Right, Centre;
    } cases[] = {
        {bdLeftToRight, false, false, false, 0, DT_RIGHT, DT_CENTER},
        {bdRightToLeft, true, true, true, DT_RIGHT | DT_RTLREADING, DT_RTLREADING, DT_CENTER | DT_RTLREADING},
        {bdRightToLeftNoAlign, false, true, true, DT_RTLREADING, DT_RIGHT | DT_RTLREADING, DT_CENTER | DT_RTLREADING},
        {bdRightToLeftReadingOnly, false, true, false, DT_RTLREADING, DT_RIGHT | DT_RTLREADING,
         DT_CENTER | DT_RTLREADING},
    };
    TLabel l(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Mode));
        l.SetBiDiMode(c.Mode);
        EXPECT_EQ(l.IsRightToLeft(), c.Mode != bdLeftToRight);
        EXPECT_EQ(l.UseRightToLeftAlignment(), c.Align);
        EXPECT_EQ(l.UseRightToLeftReading(), c.Reading);
        EXPECT_EQ(l.UseRightToLeftScrollBar(), c.ScrollBar);
        EXPECT_EQ(l.DrawTextBiDiModeFlags(DT_LEFT), c.Left);
        EXPECT_EQ(l.DrawTextBiDiModeFlags(DT_RIGHT), c.Right);
        EXPECT_EQ(l.DrawTextBiDiModeFlags(DT_CENTER), c.Centre);
    }
}

class ControlProps : public test::ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        F = ShownForm(400, 300);
        P = new TPanel(F);
        P->SetBounds(0, 0, 400, 300);
        P->SetBevelOuter(TPanelBevel::bvNone);
        P->SetParent(F);
    }
    TForm* F = nullptr;
    TPanel* P = nullptr;
};

TEST_F(ControlProps, ChildrenFollowTheParentsBiDiModeAndCtl3DUntilSetThemselves) {
    auto* box = new TCheckBox(F);
    box->SetParent(P);
    auto* own = new TEdit(F);
    own->SetParent(P);
    own->SetBiDiMode(bdLeftToRight);
    EXPECT_FALSE(own->GetParentBiDiMode()) << "setting the mode stops following";
    P->SetBiDiMode(bdRightToLeft);
    EXPECT_EQ(box->GetBiDiMode(), bdRightToLeft);
    EXPECT_TRUE(box->GetParentBiDiMode());
    EXPECT_EQ(own->GetBiDiMode(), bdLeftToRight);
    own->SetParentBiDiMode(true);
    EXPECT_EQ(own->GetBiDiMode(), bdRightToLeft) << "following again takes the parent's";
    auto* late = new TLabel(F);
    late->SetParent(P);
    EXPECT_EQ(late->GetBiDiMode(), bdRightToLeft) << "a new child takes it on arrival";

    own->SetCtl3D(true);
    P->SetCtl3D(false);
    EXPECT_FALSE(box->GetCtl3D());
    EXPECT_TRUE(own->GetCtl3D()) << "set itself";
    EXPECT_FALSE(own->GetParentCtl3D());
    own->SetParentCtl3D(true);
    EXPECT_FALSE(own->GetCtl3D());
    EXPECT_EQ(Style(own) & WS_BORDER, DWORD(WS_BORDER)) << "a flat edit has a line, not the sunken edge";
    EXPECT_EQ(ExStyle(own) & WS_EX_CLIENTEDGE, 0u);
}

TEST_F(ControlProps, RightToLeftWindowsMirrorTheirTextMarkAndScrollBar) {
    auto* e = new TEdit(F);
    e->SetParent(P);
    e->SetBiDiMode(bdRightToLeft);
    EXPECT_EQ(ExStyle(e) & (WS_EX_RTLREADING | WS_EX_LEFTSCROLLBAR), DWORD(WS_EX_RTLREADING | WS_EX_LEFTSCROLLBAR));
    EXPECT_EQ(Style(e) & ES_RIGHT, DWORD(ES_RIGHT)) << "left justified reads from the right";
    e->SetBiDiMode(bdRightToLeftReadingOnly);
    EXPECT_EQ(Style(e) & ES_RIGHT, 0u);
    EXPECT_EQ(ExStyle(e) & WS_EX_LEFTSCROLLBAR, 0u);

    auto* m = new TMemo(F);
    m->SetBounds(10, 100, 150, 80);
    m->SetScrollBars(TScrollStyle::ssVertical);
    m->SetParent(P);
    RECT ltr = ClientInWindow(m->GetHandle());
    Application->ProcessMessages();
    COLORREF arrowLtr = WindowPixel(m->GetHandle(), ltr.right + 8, 10),
             troughLtr = WindowPixel(m->GetHandle(), ltr.right + 8, 40);
    m->SetBiDiMode(bdRightToLeft);
    RECT rtl = ClientInWindow(m->GetHandle());
    EXPECT_EQ(rtl.left - ltr.left, GetSystemMetrics(SM_CXVSCROLL)) << "the bar moved to the left";
    EXPECT_EQ(rtl.right - ltr.right, GetSystemMetrics(SM_CXVSCROLL));
    Application->ProcessMessages();
    EXPECT_EQ(WindowPixel(m->GetHandle(), rtl.left - 9, 10), arrowLtr) << "the bar's arrow, now on the left";
    EXPECT_EQ(WindowPixel(m->GetHandle(), rtl.left - 8, 40), troughLtr)
        << "the trough (its pattern keeps to the window)";
    EXPECT_EQ(WindowPixel(m->GetHandle(), rtl.right - 8, 40), ColorToRGB(clWindow)) << "text area on the right";

    auto* box = new TCheckBox(F);
    box->SetBounds(200, 10, 120, 17);
    box->SetCaption("x");
    box->SetParent(P);
    box->SetChecked(true);
    box->SetColor(clWhite);
    Application->ProcessMessages();
    auto markAt = [&](int X) { return GetWindowPixel(box->GetHandle(), X, 8); };
    int64_t leftMark = markAt(6), rightMark = markAt(113);
    EXPECT_NE(leftMark, 0xFFFFFF) << "the mark is on the left";
    EXPECT_EQ(rightMark, 0xFFFFFF);
    box->SetBiDiMode(bdRightToLeft);
    Application->ProcessMessages();
    EXPECT_EQ(markAt(6), 0xFFFFFF);
    EXPECT_EQ(markAt(113), leftMark) << "the mark moved to the right";
}

TEST_F(ControlProps, ABevelTakesItsEdgesFromTheNonClientArea) {
    auto* e = new TEdit(F);
    e->SetBounds(10, 10, 120, 30);
    e->SetAutoSize(false);
    e->SetParent(P);
    RECT plain = ClientInWindow(e->GetHandle());
    e->SetBevelKind(bkFlat);
    e->SetBevelInner(TBevelCut::bvNone);
    e->SetBevelOuter(TBevelCut::bvRaised);
    e->SetBevelWidth(2);
    e->SetBevelEdges(beLeft | beBottom);
    Application->ProcessMessages();
    RECT bevelled = ClientInWindow(e->GetHandle());
    EXPECT_EQ(bevelled.left - plain.left, 2);
    EXPECT_EQ(plain.bottom - bevelled.bottom, 2);
    EXPECT_EQ(bevelled.top, plain.top) << "no bevel on the top edge";
    EXPECT_EQ(bevelled.right, plain.right);
    EXPECT_EQ(WindowPixel(e->GetHandle(), plain.left, 10), GetSysColor(COLOR_BTNSHADOW)) << "a flat bevel's line";
    EXPECT_EQ(WindowPixel(e->GetHandle(), plain.left + 1, 10), ColorToRGB(clWindow)) << "the rest of its width";
    e->SetBevelKind(bkNone);
    RECT none = ClientInWindow(e->GetHandle());
    EXPECT_EQ(none.left, plain.left);
}

TEST_F(ControlProps, APanelsSingleBorderIsSunkenWithCtl3D) {
    auto* p = new TPanel(F);
    p->SetBounds(10, 10, 100, 60);
    p->SetParent(P);
    EXPECT_EQ(p->GetBorderStyle(), TBorderStyle::bsNone);
    p->SetBorderStyle(TBorderStyle::bsSingle);
    EXPECT_EQ(p->GetClientWidth(), 100 - 2 * GetSystemMetrics(SM_CXEDGE));
    p->SetCtl3D(false);
    EXPECT_EQ(p->GetClientWidth(), 100 - 2 * GetSystemMetrics(SM_CXBORDER)) << "a line without Ctl3D";
}

TEST(OemCodePage, TextKeepsWhatThePageCarries) {
    EXPECT_EQ(CharToOem("\xC3\xA9"), "\x82") << "e acute is 0x82 on page 437";
    EXPECT_EQ(OemToChar("\x82"), "\xC3\xA9");
    struct Case {
        const char *In, *Out;
    } cases[] = {{"Stra\xC3\x9F"
                  "e",
                  "Stra\xC3\x9F"
                  "e"},
                 {"caf\xC3\xA9", "caf\xC3\xA9"},
                 {"\xC4\x81", "a"},
                 {"plain", "plain"}};
    for (const Case& c : cases) EXPECT_EQ(OemToChar(CharToOem(c.In)), c.Out) << c.In;
}

TEST_F(ControlProps, AnOemEditKeepsOnlyWhatTheOemPageCarries) {
    auto* e = new TEdit(F);
    e->SetParent(P);
    e->SetFocus();
    Key('A', U'\u0101');
    Key('E', U'\u00E9');
    EXPECT_EQ(e->GetText(), "\xC4\x81\xC3\xA9") << "without OEMConvert the text stands";
    e->SetText("");
    e->SetOEMConvert(true);
    e->SetFocus();
    Key('A', U'\u0101');
    Key('E', U'\u00E9');
    EXPECT_EQ(e->GetText(), "a\xC3\xA9");
}

TEST_F(ControlProps, TheInputMethodChoiceFollowsTheWindowAndComposedTextReachesKeyPress) {
    auto* e = new TEdit(F);
    e->SetParent(P);
    EXPECT_TRUE(GetWindowInputMethod(e->GetHandle()).Open);
    e->SetImeName("none");
    e->SetImeMode(imDisable);
    EXPECT_FALSE(GetWindowInputMethod(e->GetHandle()).Open);
    EXPECT_EQ(GetWindowInputMethod(e->GetHandle()).Name, "none");
    e->SetBiDiMode(bdRightToLeft); // the window is made again
    EXPECT_FALSE(GetWindowInputMethod(e->GetHandle()).Open) << "the new window keeps the choice";
    e->SetImeMode(imOpen);
    EXPECT_TRUE(GetWindowInputMethod(e->GetHandle()).Open);

    std::string seen;
    e->OnKeyPress = [&](TObject*, char& Key) {
        seen.push_back(Key);
        if (Key == 'x') Key = 0;
    };
    e->SetFocus();
    // What the X back end posts for a character its input method composed.
    InjectKey(VK_PROCESSKEY, true, U'\u00E9');
    InjectKey(VK_PROCESSKEY, false);
    Key('X', U'x');
    Application->ProcessMessages();
    EXPECT_EQ(seen, "\xE9x") << "the composed letter as its code page byte";
    EXPECT_EQ(e->GetText(), "\xC3\xA9") << "the edit takes it; the handler kept the x out";
}

} // namespace
} // namespace tess
