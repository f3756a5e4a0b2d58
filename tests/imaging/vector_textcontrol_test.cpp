// The memo editor: layout over a surface whose characters are all 10 px wide
// and as high as the font's height magnitude (leading 2, descent 4), so every
// position is exact; editing, caret moves and the clipboard blocks.
#include "imaging/core/canvas.h"
#include "imaging/vector/textcontrol.h"
#include "imaging/vector/textsurface.h"
#include "platform/classlib/colordialogs.h"
#include "platform/classlib/fontdialogs.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/memory.h"
#include "platform/window/clipboard.h"
#include "platform/window/messages.h"
#include "tests/support/lineartime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <tuple>

namespace tess {
namespace {

class TFixedSurface : public TRDTextSurface {
public:
    struct TOut {
        int X, Y;
        std::string Text;
        TColor Brush;
        int FontHeight;
    };
    TFont Font;
    TColor BrushColor = clWhite;
    TBrushStyle BrushStyle = bsSolid;
    std::vector<TOut> Outs;
    int Rectangles = 0;
    unsigned Align = 0;

    TFont* GetFont() override { return &Font; }
    TColor GetBrushColor() override { return BrushColor; }
    TBrushStyle GetBrushStyle() override { return BrushStyle; }
    void SetBrush(TColor Color, TBrushStyle Style) override {
        BrushColor = Color;
        BrushStyle = Style;
    }
    void SetPen(TColor, TPenStyle, int) override {}
    int TextWidth(const std::string& Text) override { return 10 * static_cast<int>(Text.size()); }
    void TextMetrics(int& Height, int& Leading, int& Descent) override {
        Height = std::abs(Font.GetHeight());
        Leading = 2;
        Descent = 4;
    }
    void TextOut(int X, int Y, const std::string& Text) override {
        Outs.push_back({X, Y, Text, BrushColor, Font.GetHeight()});
    }
    void Rectangle(int, int, int, int) override { ++Rectangles; }
    unsigned SetTextAlign(unsigned A) override { return std::exchange(Align, A); }

    std::vector<TOut> Glyphs() const {
        std::vector<TOut> g;
        for (const TOut& o : Outs)
            if (o.Text != " ") g.push_back(o);
        return g;
    }
};

TRDMemoFormat Format(int Height, uint8_t Style = 0, uint8_t Align = rdmaLeft, TColor Back = clWhite) {
    TRDMemoFormat r;
    r.SetFontName("Sans");
    r.FontHeight = Height;
    r.FontStyle = Style;
    r.FontColor = clBlack;
    r.BackColor = Back;
    r.Alignment = Align;
    return r;
}

// Answers the font and colour dialogs without a window, and keeps what they were preset with.
class TScriptedMemoDialogs : public TRDMemoDialogs {
public:
    bool Confirm = true;
    TFont Chosen;
    TColor ChosenColor = clYellow;
    TFont PresetFont;
    TColor PresetColor = clNone;
    TComponent* Owner = nullptr;
    int Calls = 0;

    bool PickFont(TComponent* AOwner, TFont& Font) override {
        ++Calls;
        Owner = AOwner;
        PresetFont.Assign(&Font);
        if (Confirm) Font.Assign(&Chosen);
        return Confirm;
    }
    bool PickColor(TComponent* AOwner, TColor& Color) override {
        ++Calls;
        Owner = AOwner;
        PresetColor = Color;
        if (Confirm) Color = ChosenColor;
        return Confirm;
    }
};

class MemoTest : public ::testing::Test {
protected:
    void SetUp() override {
        M = std::make_unique<TRDTextControl>(nullptr);
        auto dialogs = std::make_unique<TScriptedMemoDialogs>();
        D = dialogs.get();
        M->Dialogs = std::move(dialogs);
        M->Font->SetName("Sans");
        M->Font->SetHeight(-16);
        M->Font->SetColor(clBlack);
        M->TextBrush->SetColor(clWhite);
    }
    // Every character takes record 0 unless Formats says otherwise.
    void Hold(const std::string& Text, std::vector<TRDMemoFormat> Records = {}, std::vector<int32_t> Chars = {}) {
        M->Text = Text;
        M->Formats = std::move(Records);
        M->CharFormats = std::move(Chars);
        if (!M->Formats.empty() && M->CharFormats.empty()) M->CharFormats.assign(Text.size(), 0);
        for (int32_t f : M->CharFormats) ++M->Formats[f].Count;
        M->PrepareText();
    }
    void Layout(int W = 100, int H = 100) {
        S.Outs.clear();
        M->LayoutAndDraw(S, 0, 0, W, H);
    }
    void Key(WORD K, TShiftState Shift = 0) {
        M->KeyDown(K, Shift);
        Layout();
    }
    int X(int I) const { return M->Caches[I].X; }
    int Y(int I) const { return M->Caches[I].Y; }

    std::unique_ptr<TRDTextControl> M;
    TScriptedMemoDialogs* D = nullptr; // owned by M
    TFixedSurface S;
};

// Layout -------------------------------------------------------------------------

TEST_F(MemoTest, BoxOfOneUnitDrawsNothingAndKeepsTheCaret) {
    Hold("abc");
    M->CaretX = 77;
    for (auto [w, h] : {std::pair{1, 50}, std::pair{50, 1}, std::pair{0, 0}}) {
        Layout(w, h);
        EXPECT_TRUE(S.Outs.empty());
        EXPECT_EQ(S.Rectangles, 0);
        EXPECT_EQ(M->CaretX, 77);
    }
}

TEST_F(MemoTest, WrapsAtBlanksAndInsideLongWords) {
    // Width 100: usable 98, text from x 1; a character at x 90 does not fit.
    struct Case {
        const char* Text;
        int FirstOfLine2;
        const char* Collected;
    } cases[] = {
        {"aaaa bbbb cccc", 10, "aaaa bbbb \ncccc\n"},
        {"abcdefghijklmno", 9, "abcdefghi\njklmno\n"},
        {"aa bbbbbbbbbbbb", 3, "aa \nbbbbbbbbb\nbbb\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        Hold(c.Text);
        M->CollectText = true;
        Layout();
        EXPECT_EQ(X(c.FirstOfLine2), 1);
        EXPECT_EQ(Y(c.FirstOfLine2), 17);
        EXPECT_EQ(X(c.FirstOfLine2 - 1) > 1, true);
        EXPECT_EQ(M->CollectedText, c.Collected);
    }
}

TEST_F(MemoTest, LineWhoseFirstCharacterDoesNotFitEndsTheLayout) {
    Hold("abc");
    Layout(12, 100); // usable width 10: 0 + 10 + 2 >= 10
    EXPECT_EQ(S.Rectangles, 1);
    EXPECT_TRUE(S.Glyphs().empty());
}

TEST_F(MemoTest, BaselineAndCaretOnEachLine) {
    Hold("ab\ncd");
    M->Caret = 4;
    Layout();
    auto g = S.Glyphs();
    ASSERT_EQ(g.size(), 4u);
    EXPECT_EQ(g[0].Y, 1 + 16 - 2); // top start + line height - leading
    EXPECT_EQ(g[2].Y, 1 + 16 + 16 - 2);
    EXPECT_EQ(g[3].X, 11);
    EXPECT_EQ(M->CaretX, 11);
    EXPECT_EQ(M->CaretY, 17);
    EXPECT_EQ(M->CaretHeight, 16);
    EXPECT_EQ(S.Align, 0u); // the previous text alignment is back
}

TEST_F(MemoTest, RightAlignedLineEndsOneShortOfTheUsableWidthWhateverTheLeftMargin) {
    for (double left : {0.0, 10.0, 25.0}) {
        SCOPED_TRACE(left);
        Hold("ab", {Format(-16, 0, rdmaRight)});
        M->Margins[rdmLeft] = left;
        Layout();
        int usable = static_cast<int>(100 - left) - 2;
        auto g = S.Glyphs();
        ASSERT_EQ(g.size(), 2u);
        EXPECT_EQ(g[1].X + 10, usable - 1);
    }
}

TEST_F(MemoTest, CentredLineSplitsTheSpace) {
    Hold("ab", {Format(-16, 0, rdmaCenter)});
    Layout();
    // x_end = 1 + 20, offset = (98 - 21) / 2 = 38.
    EXPECT_EQ(S.Glyphs()[0].X, 1 + 38);
}

TEST_F(MemoTest, JustifiedLinesStretchAndTheLastLineStaysLeft) {
    // Line 1 "aa bb cc " breaks before "dd"; its last visible character ends at 81.
    Hold("aa bb cc dd ee", {Format(-16, 0, rdmaJustify)});
    M->SelStart = 2;
    M->SelEnd = 3;
    Layout();
    const double factor = 98.0 / 82.0;
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(X(i), 1 + static_cast<int>(10 * i * factor));
    }
    for (int i = 9; i < 14; ++i) EXPECT_EQ(X(i), 1 + 10 * (i - 9));
    // The gap before a stretched character takes its background; the selected
    // blank's gap is inverted (white becomes black).
    std::vector<TFixedSurface::TOut> blanks;
    for (const auto& o : S.Outs)
        if (o.Text == " " && o.Y == 15) blanks.push_back(o);
    auto at = [&](int X) {
        for (const auto& b : blanks)
            if (b.X == X) return b.Brush;
        return TColor(-1);
    };
    EXPECT_EQ(at(1 + 10), clWhite); // 'a' ends at 10, the second 'a' starts at 11
    EXPECT_EQ(at(1 + 21), clBlack); // before the selected blank at 23
    EXPECT_EQ(at(1 + 22), clBlack);
    EXPECT_EQ(at(1 + 34), clWhite); // before 'b' at 35
}

TEST_F(MemoTest, JustifiedParagraphEndingInLineBreakIsNotStretched) {
    Hold("aa bb\ncc", {Format(-16, 0, rdmaJustify)});
    Layout();
    EXPECT_EQ(X(4), 41);
}

TEST_F(MemoTest, EmptyLineIsAsHighAsTheLargerOfItsLineBreaks) {
    struct Case {
        int First, Second, ThirdLineY;
    } cases[] = {{-16, -30, 1 + 16 + 30}, {-30, -16, 1 + 30 + 30}, {-16, -16, 1 + 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ThirdLineY);
        Hold("a\n\nb", {Format(-16), Format(c.First), Format(c.Second)}, {0, 1, 2, 0});
        Layout();
        EXPECT_EQ(Y(3), c.ThirdLineY);
    }
}

TEST_F(MemoTest, ZoomScalesEveryPositionAndTheGlyphFonts) {
    Hold("ab cd\nef gh ij");
    M->Caret = 8;
    Layout(60, 100);
    std::vector<TRDMemoCharCache> one = M->Caches;
    int cx = M->CaretX, cy = M->CaretY, ch = M->CaretHeight;
    M->Zoom = 2.0;
    M->Update();
    Layout(60, 100);
    for (size_t i = 0; i < one.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(M->Caches[i].X, one[i].X * 2);
        EXPECT_EQ(M->Caches[i].Y, one[i].Y * 2);
    }
    EXPECT_EQ(M->CaretX, cx * 2);
    EXPECT_EQ(M->CaretY, cy * 2);
    EXPECT_EQ(M->CaretHeight, ch * 2);
    for (const auto& g : S.Glyphs()) EXPECT_EQ(g.FontHeight, -32);
}

TEST_F(MemoTest, ZoomedGapsEndWithAFontWhoseBlankHasNoWidth) {
    struct TNoBlank : TFixedSurface {
        int TextWidth(const std::string& Text) override { return Text == " " ? 0 : 10; }
    } s;
    Hold("abc");
    M->Zoom = 2.0;
    M->LayoutAndDraw(s, 0, 0, 100, 100); // returns: the gap filler cannot step
    EXPECT_EQ(s.Glyphs().size(), 3u);
}

TEST_F(MemoTest, EmptyTextPutsACaretOfTheCanvasFontHeightAtTheTextStart) {
    Hold("");
    M->Margins = {10, 20, 0, 0};
    Layout();
    EXPECT_EQ(M->CaretX, 11);
    EXPECT_EQ(M->CaretY, 21);
    EXPECT_EQ(M->CaretHeight, std::abs(S.Font.GetHeight())); // the canvas font: nothing was applied
    EXPECT_GT(M->CaretHeight, 0);
}

TEST_F(MemoTest, FormatIndexOutsideTheListUsesTheCurrentFormat) {
    Hold("ab", {Format(-16)}, {0, 0});
    M->CharFormats[1] = 99;
    M->CurrentFormat = Format(-20);
    Layout();
    EXPECT_EQ(S.Glyphs()[1].FontHeight, -20);
}

// Caret moves ---------------------------------------------------------------------

TEST_F(MemoTest, CaretMovesOverTheLaidOutLines) {
    // Lines: "abc def\n" (0..7), "ghij\n" (8..12), "kl" (13..14), x = 1 + 10 * column.
    struct Case {
        int From;
        WORD Key;
        TShiftState Shift;
        int To;
    } cases[] = {
        {6, VK_HOME, 0, 0},      {10, VK_HOME, 0, 8},        {9, VK_END, 0, 12},       {14, VK_END, 0, 15},
        {14, VK_UP, 0, 9},       {2, VK_UP, 0, 2},           {1, VK_DOWN, 0, 9},       {14, VK_DOWN, 0, 14},
        {6, VK_LEFT, ssCtrl, 4}, {13, VK_RIGHT, ssCtrl, 14}, {0, VK_RIGHT, ssCtrl, 3}, {9, VK_HOME, ssCtrl, 0},
        {3, VK_END, ssCtrl, 15}, {0, VK_LEFT, 0, 0},         {15, VK_RIGHT, 0, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.From << " key " << c.Key);
        Hold("abc def\nghij\nkl");
        M->Caret = c.From;
        Layout();
        Key(c.Key, c.Shift);
        EXPECT_EQ(M->Caret, c.To);
    }
}

TEST_F(MemoTest, ShiftExtendsAndShrinksTheSelection) {
    Hold("abcdef");
    Layout();
    Key(VK_RIGHT, ssShift);
    Key(VK_RIGHT, ssShift);
    EXPECT_EQ(M->SelStart, 0);
    EXPECT_EQ(M->SelEnd, 2);
    Key(VK_LEFT, ssShift);
    EXPECT_EQ(M->SelEnd, 1);
    Key(VK_RIGHT);
    EXPECT_EQ(M->SelEnd, 0);
}

TEST_F(MemoTest, PointerPlacesTheCaretBeforeTheCharacterUnderIt) {
    Hold("abc def\nghij\nkl");
    Layout();
    EXPECT_EQ(M->CaretFromPoint(25, 20), 10);
    EXPECT_EQ(M->CaretFromPoint(0, 0), 0);
    int moved = 0;
    M->OnCursorMoved = [&](TObject*) { ++moved; };
    M->MouseDown(TMouseButton::mbLeft, 0, 25, 20);
    EXPECT_EQ(M->Caret, 10);
    Layout();
    M->MouseMove(ssLeft, 45, 20);
    EXPECT_EQ(M->SelStart, 10);
    EXPECT_EQ(M->SelEnd, 12);
    EXPECT_EQ(moved, 2);
}

TEST_F(MemoTest, DoubleClickSelectsTheWordUnderTheCaret) {
    Hold("one two three");
    Layout();
    M->Caret = 5;
    M->DblClick();
    EXPECT_EQ(M->SelStart, 4);
    EXPECT_EQ(M->SelEnd, 7);
}

TEST_F(MemoTest, TextChangedFromOutsideSinceTheLastLayoutIsSafeToEdit) {
    Hold("ab");
    Layout();
    M->Text = "a much longer text\nthan before";
    M->Caret = 40;
    for (WORD k : {VK_DOWN, VK_UP, VK_END, VK_HOME, VK_RIGHT}) {
        M->KeyDown(k, 0);
        EXPECT_LE(M->Caret, M->GetLength());
    }
    M->MouseDown(TMouseButton::mbLeft, 0, 500, 500);
    M->MouseMove(ssLeft, 0, 0);
    M->DblClick();
    char c = 'x';
    M->KeyPress(c);
    Layout();
    EXPECT_EQ(M->CharFormats.size(), M->Text.size());
}

// Editing -------------------------------------------------------------------------

TEST_F(MemoTest, DeletionAtTheEdgesDoesNothing) {
    Hold("ab");
    Key(VK_BACK);
    EXPECT_EQ(M->Text, "ab");
    M->Caret = 2;
    Key(VK_DELETE);
    EXPECT_EQ(M->Text, "ab");
    Key(VK_BACK);
    EXPECT_EQ(M->Text, "a");
    EXPECT_EQ(M->Formats[0].Count, 1);
}

TEST_F(MemoTest, TypingInsertsOverwritesAndAppendsAtTheEnd) {
    Hold("abc");
    M->Caret = 1;
    char x = 'X';
    M->KeyPress(x);
    EXPECT_EQ(M->Text, "aXbc");
    Key(VK_INSERT);
    M->KeyPress(x);
    EXPECT_EQ(M->Text, "aXXc");
    M->Caret = 4;
    M->KeyPress(x);
    EXPECT_EQ(M->Text, "aXXcX");
    char bell = 7;
    M->KeyPress(bell);
    EXPECT_EQ(M->Text, "aXXcX");
    EXPECT_EQ(M->CharFormats.size(), M->Text.size());
}

TEST_F(MemoTest, ReturnInsertsALineBreakAndKeepsTheSelection) {
    Hold("abcd");
    M->Caret = 2;
    M->SelStart = 0;
    M->SelEnd = 1;
    Key(VK_RETURN);
    EXPECT_EQ(M->Text, "ab\ncd");
    EXPECT_EQ(M->SelEnd, 1);
}

TEST_F(MemoTest, StyleToggleChangesOnlyItsOwnBit) {
    // Mixed styles: the toggle follows the first character and leaves the others' bits.
    struct Case {
        uint8_t First;
        bool BoldAfter;
    } cases[] = {{fsBold, false}, {0, true}, {fsBold | fsItalic, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.First));
        Hold("abcd", {Format(-16, c.First), Format(-16, fsItalic), Format(-16, fsItalic | fsUnderline), Format(-16)},
             {0, 1, 2, 3});
        M->SelStart = 0;
        M->SelEnd = 3;
        Key('B', ssCtrl);
        const uint8_t expected[] = {uint8_t(c.First & ~fsBold), fsItalic, fsItalic | fsUnderline};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            uint8_t st = M->FormatOf(i).FontStyle;
            EXPECT_EQ(bool(st & fsBold), c.BoldAfter);
            EXPECT_EQ(st & ~fsBold, expected[i] & ~fsBold);
        }
        EXPECT_EQ(M->FormatOf(3).FontStyle, 0);
        EXPECT_EQ(bool(M->CurrentFormat.FontStyle & fsBold), c.BoldAfter);
    }
}

TEST_F(MemoTest, SizeStepsNeverReachZero) {
    struct Case {
        int From;
        WORD Key;
        int To;
    } cases[] = {{-1, VK_F1, 1},    {1, VK_F1, 1},   {-12, VK_F1, -11}, {12, VK_F1, 11},
                 {-12, VK_F2, -13}, {12, VK_F2, 13}, {-1, VK_F2, -2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.From << " " << c.Key);
        Hold("ab", {Format(c.From)});
        M->SelStart = 0;
        M->SelEnd = 2;
        Key(c.Key, ssShift);
        EXPECT_EQ(M->FormatOf(0).FontHeight, c.To);
        EXPECT_EQ(M->FormatOf(1).FontHeight, c.To);
    }
}

TEST_F(MemoTest, FormatCountsFollowTheCharactersAndCompactingDropsUnusedRecords) {
    Hold("abcd");
    M->SelStart = 1;
    M->SelEnd = 3;
    Key('I', ssCtrl);
    Key('R', ssCtrl); // the whole paragraph goes right
    M->CompactFormats();
    int total = 0;
    for (const TRDMemoFormat& r : M->Formats) {
        EXPECT_GT(r.Count, 0);
        total += r.Count;
    }
    EXPECT_EQ(total, 4);
    for (int i = 0; i < 4; ++i) {
        ASSERT_LT(M->CharFormats[i], static_cast<int>(M->Formats.size()));
        EXPECT_EQ(M->FormatOf(i).Alignment, rdmaRight);
        EXPECT_EQ(bool(M->FormatOf(i).FontStyle & fsItalic), i == 1 || i == 2);
    }
}

TEST_F(MemoTest, FixedFormatIgnoresTheDialogsButNotTheStyleToggles) {
    Hold("ab");
    M->SetFixedFormat(true);
    M->SelStart = 0;
    M->SelEnd = 2;
    std::vector<TRDMemoFormat> before = M->Formats;
    Key('F', ssCtrl);
    Key('G', ssCtrl);
    EXPECT_EQ(D->Calls, 0);
    ASSERT_EQ(M->Formats.size(), before.size());
    EXPECT_TRUE(RDMemoFormatsEqual(M->Formats[0], before[0]));
    Key('U', ssCtrl);
    EXPECT_TRUE(M->FormatOf(0).FontStyle & fsUnderline);
}

TEST_F(MemoTest, FontAndColourDialogsStartFromTheCurrentFormatAndChangeTheSelection) {
    D->Chosen.SetName("Serif");
    D->Chosen.SetHeight(-30);
    D->Chosen.SetStyle(fsItalic | fsStrikeOut);
    D->Chosen.SetColor(clRed);
    D->ChosenColor = clAqua;
    Hold("abcd", {Format(-16, fsBold, rdmaCenter), Format(-20, fsUnderline, rdmaRight, clLime)}, {0, 1, 1, 0});
    M->SelStart = 1;
    M->SelEnd = 3;
    M->CurrentFormat = Format(-12, fsUnderline, rdmaLeft, clGray);
    M->CurrentFormat.FontColor = clNavy;
    const TRDMemoFormat current = M->CurrentFormat, outside = M->Formats[0];

    Key('F', ssCtrl);
    EXPECT_EQ(D->Owner, M.get());
    EXPECT_EQ(D->PresetFont.GetName(), "Sans");
    EXPECT_EQ(D->PresetFont.GetHeight(), -12);
    EXPECT_EQ(D->PresetFont.GetStyle(), TFontStyles(fsUnderline));
    EXPECT_EQ(D->PresetFont.GetColor(), clNavy);
    Key('G', ssCtrl);
    EXPECT_EQ(D->PresetColor, clGray);

    for (int i : {1, 2}) {
        SCOPED_TRACE(i);
        const TRDMemoFormat& r = M->FormatOf(i);
        EXPECT_EQ(r.GetFontName(), "Serif");
        EXPECT_EQ(r.FontHeight, -30);
        EXPECT_EQ(r.FontStyle, fsItalic | fsStrikeOut);
        EXPECT_EQ(r.FontColor, clRed);
        EXPECT_EQ(r.BackColor, clAqua);
        EXPECT_EQ(r.Alignment, rdmaRight); // what the dialogs do not choose stays
    }
    for (int i : {0, 3}) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(RDMemoFormatsEqual(M->FormatOf(i), outside));
    }
    EXPECT_EQ(M->CurrentFormat.GetFontName(), "Serif");
    EXPECT_EQ(M->CurrentFormat.FontHeight, -30);
    EXPECT_EQ(M->CurrentFormat.FontColor, clRed);
    EXPECT_EQ(M->CurrentFormat.BackColor, clAqua);
    EXPECT_EQ(M->CurrentFormat.Alignment, current.Alignment);
    int total = 0;
    for (const TRDMemoFormat& r : M->Formats) total += r.Count;
    EXPECT_EQ(total, 4); // the counts still add up to the characters
}

TEST_F(MemoTest, CancelledDialogsChangeNothing) {
    D->Confirm = false;
    Hold("abc", {Format(-16, fsBold)});
    M->SelStart = 0;
    M->SelEnd = 3;
    const std::vector<TRDMemoFormat> before = M->Formats;
    const std::vector<int32_t> chars = M->CharFormats;
    const TRDMemoFormat current = M->CurrentFormat;
    for (WORD k : {WORD('F'), WORD('G')}) {
        SCOPED_TRACE(char(k));
        Key(k, ssCtrl);
        ASSERT_EQ(M->Formats.size(), before.size());
        EXPECT_TRUE(RDMemoFormatsEqual(M->Formats[0], before[0]));
        EXPECT_EQ(M->Formats[0].Count, before[0].Count);
        EXPECT_EQ(M->CharFormats, chars);
        EXPECT_TRUE(RDMemoFormatsEqual(M->CurrentFormat, current));
    }
    EXPECT_EQ(D->Calls, 2);
}

TEST_F(MemoTest, DialogsWithoutASelectionSetTheFormatTypedNext) {
    D->Chosen.SetName("Mono");
    D->Chosen.SetHeight(-22);
    Hold("ab");
    M->Caret = 2;
    Key('F', ssCtrl);
    Key('G', ssCtrl);
    EXPECT_EQ(M->FormatOf(0).FontHeight, -16);
    EXPECT_EQ(M->FormatOf(1).BackColor, clWhite);
    char c = 'c';
    M->KeyPress(c);
    EXPECT_EQ(M->FormatOf(2).GetFontName(), "Mono");
    EXPECT_EQ(M->FormatOf(2).FontHeight, -22);
    EXPECT_EQ(M->FormatOf(2).BackColor, D->ChosenColor);
}

// The class library's dialogs, answered through their test hook.
TEST(MemoDialogs, CtrlFAndCtrlGRunTheClassLibraryDialogs) {
    std::vector<std::string> families = GetInstalledFontFamilies();
    if (families.empty()) GTEST_SKIP() << "no fonts installed";
    InitializeForms();
    {
        TRDTextControl m(nullptr);
        m.Font->SetName(families.front());
        m.Font->SetHeight(-16);
        m.Text = "ab";
        m.PrepareText();
        m.SelStart = 0;
        m.SelEnd = 2;
        std::string presetName;
        TColor presetBack = clNone;
        SetCommonDialogHook([&](TCommonDialogView& v) {
            if (auto* f = dynamic_cast<TFontDialogView*>(&v)) {
                presetName = f->Font().GetName();
                EXPECT_TRUE(f->SelectFamily(families.back()));
                EXPECT_TRUE(f->SetColor(clBlue));
            } else if (auto* c = dynamic_cast<TColorDialogView*>(&v)) {
                presetBack = c->Color();
                c->SetRGB(10, 20, 30);
            }
            EXPECT_TRUE(v.Accept());
        });
        WORD k = 'F';
        m.KeyDown(k, ssCtrl);
        k = 'G';
        m.KeyDown(k, ssCtrl);
        SetCommonDialogHook(nullptr);
        EXPECT_EQ(presetName, families.front());
        EXPECT_EQ(presetBack, clWhite);
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(m.FormatOf(i).GetFontName(), families.back());
            EXPECT_EQ(m.FormatOf(i).FontColor, clBlue);
            EXPECT_EQ(m.FormatOf(i).BackColor, TColor(RGB(10, 20, 30)));
        }
    }
    FinalizeForms();
}

// Clipboard -----------------------------------------------------------------------

std::string ClipboardBytes(UINT Format) {
    std::string out;
    if (!OpenClipboard(nullptr)) return out;
    if (HGLOBAL h = GetClipboardData(Format)) {
        const char* p = static_cast<const char*>(GlobalLock(h));
        out.assign(p, GlobalSize(h));
        GlobalUnlock(h);
    }
    CloseClipboard();
    return out;
}

void PutBlocks(const std::vector<std::pair<UINT, std::string>>& Blocks) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    for (const auto& [format, bytes] : Blocks) {
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        if (!bytes.empty()) std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
        GlobalUnlock(h);
        SetClipboardData(format, h);
    }
    CloseClipboard();
}

TEST_F(MemoTest, CopyWritesLineBreaksAsCrLfAndThePrivateBlock) {
    Hold("a\n\n\nb");
    M->SelStart = 1;
    M->SelEnd = 4;
    Key('C', ssCtrl);
    std::string text = ClipboardBytes(CF_TEXT);
    EXPECT_EQ(std::string(text.c_str()), "\r\n\r\n\r\n");
    std::string block = ClipboardBytes(RDMemoClipboardFormat());
    EXPECT_EQ(block.size(), 3 * 281 + 1u);
    EXPECT_EQ(block.substr(0, 4), std::string("\n\n\n\0", 4));
}

// The editor paints every pixel itself: nothing is erased under it, and a
// resize does not redraw the whole window.
TEST_F(MemoTest, PaintsOpaqueWithoutErasing) {
    EXPECT_EQ(M->Perform(WM_ERASEBKGND), 1);
    EXPECT_TRUE(M->ControlStyle & csOpaque);
    TCreateParams p;
    struct TParams : TRDTextControl {
        using TRDTextControl::CreateParams;
        using TRDTextControl::TRDTextControl;
    } q(nullptr);
    q.CreateParams(p);
    EXPECT_EQ(p.WindowClass.style & (CS_HREDRAW | CS_VREDRAW), 0u);
}

// The cut, copy and paste messages are the Ctrl shortcuts.
TEST_F(MemoTest, CutCopyAndPasteMessagesRunTheirShortcuts) {
    Hold("abc");
    M->SelStart = 0;
    M->SelEnd = 2;
    M->Perform(WM_COPY);
    EXPECT_EQ(std::string(ClipboardBytes(CF_TEXT).c_str()), "ab");
    EXPECT_EQ(M->Text, "abc");
    M->Perform(WM_CUT);
    EXPECT_EQ(M->Text, "c");
    M->Caret = 1;
    M->Perform(WM_PASTE);
    EXPECT_EQ(M->Text, "cab");
}

TEST_F(MemoTest, PasteKeepsFormatsFromThePrivateBlockAndTurnsCrLfIntoLf) {
    Hold("ab", {Format(-16, fsBold), Format(-20, fsItalic)}, {0, 1});
    M->SelStart = 0;
    M->SelEnd = 2;
    Key('X', ssCtrl);
    EXPECT_EQ(M->Text, "");
    Key('V', ssCtrl);
    EXPECT_EQ(M->Text, "ab");
    EXPECT_EQ(M->FormatOf(0).FontStyle, fsBold);
    EXPECT_EQ(M->FormatOf(1).FontHeight, -20);
    EXPECT_EQ(M->CurrentFormat.FontHeight, -20);

    ASSERT_TRUE(SetClipboardText("x\r\ny\r\n"));
    Key('V', ssCtrl);
    EXPECT_EQ(M->Text, "abx\ny\n");
}

// What the editor holds, compared whole between two controls.
void ExpectSameMemo(const TRDTextControl& A, const TRDTextControl& B) {
    EXPECT_EQ(A.Text, B.Text);
    EXPECT_EQ(A.CharFormats, B.CharFormats);
    ASSERT_EQ(A.Formats.size(), B.Formats.size());
    for (size_t i = 0; i < A.Formats.size(); ++i) {
        EXPECT_TRUE(RDMemoFormatsEqual(A.Formats[i], B.Formats[i])) << i;
        EXPECT_EQ(A.Formats[i].Count, B.Formats[i].Count) << i;
    }
    EXPECT_TRUE(RDMemoFormatsEqual(A.CurrentFormat, B.CurrentFormat));
    ASSERT_EQ(A.Caches.size(), B.Caches.size());
    for (size_t i = 0; i < A.Caches.size(); ++i) {
        const TRDMemoCharCache &a = A.Caches[i], &b = B.Caches[i];
        ASSERT_TRUE(std::tie(a.Width, a.Height, a.Leading, a.Descent, a.X, a.Y) ==
                    std::tie(b.Width, b.Height, b.Leading, b.Descent, b.X, b.Y))
            << i;
    }
    EXPECT_EQ(std::tie(A.Caret, A.SelStart, A.SelEnd), std::tie(B.Caret, B.SelStart, B.SelEnd));
}

// Deleting a selection and pasting leave what a character at a time left,
// on random memos whose lists may be shorter than their text.
TEST(MemoEdits, SelectionsAndPastesLeaveWhatOneCharacterAtATimeLeft) {
    std::mt19937 random(7);
    auto pick = [&](int N) { return int(random() % uint32_t(N)); };
    const TRDMemoFormat kinds[] = {Format(-16), Format(-20, fsBold), Format(-12, fsItalic), Format(-16, fsUnderline)};
    auto fill = [&](TRDTextControl& M, int Seed) {
        std::mt19937 r{uint32_t(Seed)};
        const int length = int(r() % 40);
        M.Text.clear();
        for (int i = 0; i < length; ++i) M.Text.push_back("ab \n"[r() % 4]);
        M.Formats.assign(kinds, kinds + 3);
        for (auto& f : M.Formats) f.Count = int(r() % 3);
        M.CharFormats.clear();
        for (int i = 0; i < length - int(r() % 3); ++i) M.CharFormats.push_back(int32_t(r() % 4) - 1);
        M.Caches.assign(size_t(std::max(0, length + 1 - int(r() % 4))), TRDMemoCharCache{});
        for (auto& c : M.Caches) c = {uint16_t(r() % 9), uint16_t(r() % 9), 1, 2, int32_t(r() % 99), int32_t(r() % 99)};
        M.CurrentFormat = kinds[r() % 4];
        M.Caret = int(r() % uint32_t(length + 3)) - 1;
        M.SelStart = int(r() % uint32_t(length + 3)) - 1;
        M.SelEnd = int(r() % uint32_t(length + 4)) - 1;
    };
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        TRDTextControl a(nullptr), b(nullptr);
        fill(a, round);
        fill(b, round);
        a.DeleteSelection();
        if (b.SelEnd > b.SelStart) {
            for (int i = std::min(b.SelEnd, b.GetLength()) - 1; i >= b.SelStart; --i) b.DeleteChar(i);
            b.Caret = std::min(b.SelStart, b.GetLength());
            b.SelStart = b.SelEnd = 0;
        }
        ExpectSameMemo(a, b);
        std::string chars;
        std::vector<TRDMemoFormat> records;
        for (int i = pick(12); i > 0; --i) {
            chars.push_back("xy\n"[pick(3)]);
            records.push_back(kinds[pick(4)]);
        }
        const bool formatted = pick(2);
        a.InsertChars(chars, formatted ? &records : nullptr);
        for (size_t i = 0; i < chars.size(); ++i) {
            if (formatted) b.CurrentFormat = records[i];
            b.InsertChar(chars[i]);
        }
        ExpectSameMemo(a, b);
    }
}

TEST_F(MemoTest, DeletingAndPastingCostInProportionToTheMemo) {
    // The first quarter of a memo deleted, and a sixth of a memo's length
    // pasted at its start, with Delete and Ctrl+V. The memos stay small
    // enough for the processor's caches to hold both sizes alike.
    std::map<int, std::string> texts;
    auto text = [&](int Length) -> const std::string& {
        std::string& t = texts[Length];
        for (int i = int(t.size()); i < Length; ++i) t.push_back("memo text\n"[i % 10]);
        return t;
    };
    auto held = [&](int Length) {
        Hold(text(Length), {Format(-16), Format(-20, fsBold)});
        for (size_t i = 0; i < M->CharFormats.size(); i += 3) {
            M->CharFormats[i] = 1;
            --M->Formats[0].Count;
            ++M->Formats[1].Count;
        }
        M->Caches.assign(size_t(Length) + 1, TRDMemoCharCache{});
    };
    test::ExpectLinear(
        [&](int Length, int Runs) {
            double spent = 0;
            for (int r = 0; r < Runs; ++r) {
                held(Length);
                M->SelStart = 0;
                M->SelEnd = Length / 4;
                WORD key = VK_DELETE;
                const double start = test::ThreadNanoseconds();
                M->KeyDown(key, 0);
                spent += test::ThreadNanoseconds() - start;
                EXPECT_EQ(M->GetLength(), Length - Length / 4);
                EXPECT_EQ(M->Formats[1].Count, (Length + 2) / 3 - (Length / 4 + 2) / 3) << "the deleted ones uncounted";
            }
            return spent;
        },
        4000);
    test::ExpectLinear(
        [&](int Pasted, int Runs) {
            double spent = 0;
            for (int r = 0; r < Runs; ++r) {
                held(6 * Pasted);
                // Room made for the paste: the system's fresh pages are not the editor's work.
                M->Text.reserve(size_t(7 * Pasted));
                M->CharFormats.reserve(size_t(7 * Pasted));
                M->Caches.reserve(size_t(7 * Pasted) + 1);
                EXPECT_TRUE(SetClipboardText(text(Pasted)));
                M->Caret = 0;
                WORD key = 'V';
                const double start = test::ThreadNanoseconds();
                M->KeyDown(key, ssCtrl);
                spent += test::ThreadNanoseconds() - start;
                EXPECT_EQ(M->GetLength(), 7 * Pasted);
                EXPECT_EQ(M->Caret, Pasted);
            }
            return spent;
        },
        1000);
}

TEST_F(MemoTest, ForeignPrivateBlockIsCheckedAndFallsBackToText) {
    const std::string rec(280, '\0');
    struct Case {
        const char* Name;
        std::string Block;
    } cases[] = {
        {"no terminator", std::string(40, 'q')},
        {"records missing", std::string("abc\0", 4) + rec + rec},
        {"empty", std::string()},
        {"one byte short", std::string("ab\0", 3) + rec + rec.substr(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Hold("");
        PutBlocks({{RDMemoClipboardFormat(), c.Block}, {CF_TEXT, std::string("xyz\0", 4)}});
        Key('V', ssCtrl);
        EXPECT_EQ(M->Text, "xyz");
    }
}

} // namespace
} // namespace tess

namespace tess {
namespace {

// The same layout through a real canvas: glyphs sit on the baseline, the
// selection is inverted, and the canvas's text alignment comes back.
TEST(MemoCanvasTest, DrawsOnTheBaselineWithRealFonts) {
    TBitmap b;
    b.SetPixelFormat(pf32bit);
    b.SetSize(200, 60);
    TRDTextControl m(nullptr);
    m.Font->SetName("DejaVu Sans");
    m.Font->SetHeight(-24);
    m.Font->SetColor(clBlack);
    m.TextBrush->SetColor(clWhite);
    m.FrameBrush->SetColor(clWhite);
    m.FramePen->SetColor(clWhite);
    m.Text = "MM MM";
    m.PrepareText();
    m.Caret = 5;
    m.SelStart = 3;
    m.SelEnd = 5;
    UINT before = GetTextAlign(b.GetCanvas()->GetHandle());
    {
        TRDCanvas c(b.GetCanvas(), false, false);
        m.LayoutAndDraw(&c, 0, 0, 200, 60);
    }
    EXPECT_EQ(GetTextAlign(b.GetCanvas()->GetHandle()), before);
    auto dark = [&](int X, int Y) { return (ColorToRGB(b.GetCanvas()->GetPixels(X, Y)) & 0xFF) < 128; };
    ASSERT_GT(m.CaretHeight, 0);
    const int left = m.Caches[0].X, right = m.Caches[2].X; // the unselected "MM"
    const int baseline = 1 + m.CaretHeight - m.Caches[0].Leading;
    int inkAbove = 0, inkBelow = 0;
    for (int x = left; x < right; ++x) {
        for (int y = 1; y < baseline; ++y) inkAbove += dark(x, y);
        for (int y = baseline + 2; y < 60; ++y) inkBelow += dark(x, y);
    }
    EXPECT_GT(inkAbove, 50); // "M" stands on the baseline and has no descender
    EXPECT_EQ(inkBelow, 0);
    // The selected "MM" is white on black: its background is dark between the strokes.
    EXPECT_TRUE(dark(m.Caches[4].X, 2));
    EXPECT_EQ(m.CaretX, m.Caches[4].X + m.Caches[4].Width);
}

} // namespace
} // namespace tess
