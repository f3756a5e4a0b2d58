// TCanvas, TFont, TPen, TBrush, ColorToRGB, TIcon and TPicture.

#include "platform/classlib/graphics.h"
#include "platform/sys/stream.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tess {
namespace {

TBitmap* NewBitmap(int w, int h) {
    auto* b = new TBitmap;
    b->SetPixelFormat(pf24bit);
    b->SetSize(w, h);
    return b;
}

TEST(CanvasDraw, ColorToRGBResolvesSystemColoursOnly) {
    EXPECT_EQ(ColorToRGB(clBtnFace), TColor(GetSysColor(COLOR_BTNFACE)));
    EXPECT_EQ(ColorToRGB(clWindow), clWhite);
    EXPECT_EQ(ColorToRGB(clWindowText), clBlack);
    EXPECT_EQ(ColorToRGB(clRed), clRed);
    EXPECT_EQ(ColorToRGB(clNone), clNone);
    EXPECT_EQ(ColorToRGB(clNone) & 0xFFFFFF, 0xFFFFFF); // reads as white
}

TEST(CanvasDraw, HandleRealisesFontPenAndBrush) {
    std::unique_ptr<TBitmap> b(NewBitmap(10, 10));
    TCanvas* c = b->GetCanvas();
    c->GetFont()->SetColor(clRed);
    c->GetBrush()->SetColor(clYellow);
    HDC dc = c->GetHandle();
    EXPECT_EQ(GetTextColor(dc), COLORREF(clRed));
    EXPECT_EQ(GetBkColor(dc), COLORREF(clYellow));
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    c->GetBrush()->SetStyle(bsClear);
    dc = c->GetHandle();
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    // clNone clears the brush, a colour makes it solid again.
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(clNone);
    EXPECT_EQ(c->GetBrush()->GetStyle(), bsClear);
    c->GetBrush()->SetColor(clGreen);
    EXPECT_EQ(c->GetBrush()->GetStyle(), bsSolid);
    c->GetPen()->SetMode(pmNot);
    EXPECT_EQ(GetROP2(c->GetHandle()), R2_NOT);
}

TEST(CanvasDraw, ObjectsReportChanges) {
    TFont f;
    int changes = 0;
    f.OnChange = [&](TObject*) { ++changes; };
    f.SetSize(9);
    EXPECT_EQ(f.GetHeight(), -12);
    EXPECT_EQ(f.GetSize(), 9);
    f.SetSize(9); // unchanged: no event
    f.SetStyle(fsBold | fsItalic);
    EXPECT_EQ(changes, 2);
    LOGFONT lf;
    ASSERT_EQ(GetObject(f.GetHandle(), sizeof lf, &lf), int(sizeof lf));
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_EQ(lf.lfHeight, -12);
    TFont g;
    g.Assign(&f);
    EXPECT_EQ(g.GetStyle(), fsBold | fsItalic);
    TPen p;
    EXPECT_THROW(p.Assign(&f), EConvertError);
}

// A copied font keeps its shape after the original goes, and every change of
// shape reaches the font the handle describes.
TEST(CanvasDraw, EachChangeOfShapeReachesTheFont) {
    auto f = std::make_unique<TFont>();
    f->SetName("DejaVu Sans");
    f->SetSize(11);
    TFont g;
    g.Assign(f.get());
    g.SetColor(clRed);
    f.reset();
    LOGFONT lf;
    ASSERT_EQ(GetObject(g.GetHandle(), sizeof lf, &lf), int(sizeof lf)) << "still a font after the first went";
    EXPECT_EQ(std::string(lf.lfFaceName), "DejaVu Sans");
    struct Change {
        const char* What;
        std::function<void(TFont&)> Apply;
    } changes[] = {
        {"size", [](TFont& F) { F.SetSize(12); }},
        {"style", [](TFont& F) { F.SetStyle(fsBold); }},
        {"name", [](TFont& F) { F.SetName("DejaVu Serif"); }},
        {"charset", [](TFont& F) { F.SetCharset(SYMBOL_CHARSET); }},
        {"pitch", [](TFont& F) { F.SetPitch(TFontPitch::fpFixed); }},
        {"orientation", [](TFont& F) { F.SetOrientation(900); }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.What);
        TFont h;
        h.Assign(&g);
        c.Apply(h);
        LOGFONT got;
        ASSERT_EQ(GetObject(h.GetHandle(), sizeof got, &got), int(sizeof got));
        EXPECT_FALSE(got.lfHeight == lf.lfHeight && got.lfWeight == lf.lfWeight &&
                     std::string(got.lfFaceName) == lf.lfFaceName && got.lfCharSet == lf.lfCharSet &&
                     got.lfPitchAndFamily == lf.lfPitchAndFamily && got.lfEscapement == lf.lfEscapement);
    }
}

TEST(CanvasDraw, ShapesPenPosAndPixels) {
    std::unique_ptr<TBitmap> b(NewBitmap(20, 20));
    TCanvas* c = b->GetCanvas();
    c->GetPen()->SetColor(clBlack);
    c->GetBrush()->SetColor(clRed);
    c->Rectangle(0, 0, 10, 10);
    EXPECT_EQ(c->GetPixels(9, 9), clBlack);
    EXPECT_EQ(c->GetPixels(10, 10), clWhite);
    EXPECT_EQ(c->GetPixels(5, 5), clRed);
    c->MoveTo(12, 12);
    c->LineTo(18, 12);
    EXPECT_EQ(c->GetPenPos(), Point(18, 12));
    EXPECT_EQ(c->GetPixels(17, 12), clBlack);
    EXPECT_EQ(c->GetPixels(18, 12), clWhite);
    c->SetPixels(19, 19, clBlue);
    EXPECT_EQ(c->GetPixels(19, 19), clBlue);
    c->SetPixels(100, 100, clBlue); // ignored
    EXPECT_EQ(c->GetPixels(100, 100), TColor(CLR_INVALID));
    EXPECT_EQ(c->GetClipRect(), Rect(0, 0, 20, 20));
    // pmNot rubber band twice restores.
    std::vector<uint8_t> before(static_cast<uint8_t*>(b->GetScanLine(19)),
                                static_cast<uint8_t*>(b->GetScanLine(19)) + b->GetRowBytes() * 20);
    c->GetPen()->SetMode(pmNot);
    c->GetBrush()->SetStyle(bsClear);
    for (int i = 0; i < 2; ++i) c->Rectangle(3, 3, 17, 15);
    std::vector<uint8_t> after(static_cast<uint8_t*>(b->GetScanLine(19)),
                               static_cast<uint8_t*>(b->GetScanLine(19)) + b->GetRowBytes() * 20);
    EXPECT_EQ(after, before);
}

TEST(CanvasDraw, Frame3DRingsAndInset) {
    std::unique_ptr<TBitmap> b(NewBitmap(10, 10));
    TRect r = Rect(0, 0, 10, 10);
    Frame3D(b->GetCanvas(), r, clWhite, clGray, 2);
    EXPECT_EQ(r, Rect(2, 2, 8, 8));
    TCanvas* c = b->GetCanvas();
    EXPECT_EQ(c->GetPixels(9, 9), clGray);
    EXPECT_EQ(c->GetPixels(9, 0), clGray); // top-right corner
    EXPECT_EQ(c->GetPixels(0, 9), clGray); // bottom-left corner
    EXPECT_EQ(c->GetPixels(8, 8), clGray);
    EXPECT_EQ(c->GetPixels(2, 2), clWhite); // inside, untouched
    b->GetCanvas()->GetBrush()->SetColor(clRed);
    b->GetCanvas()->FillRect(Rect(0, 0, 10, 10));
    TRect r2 = Rect(0, 0, 10, 10);
    Frame3D(c, r2, clBlue, clGray, 1);
    EXPECT_EQ(c->GetPixels(0, 0), clBlue);
    EXPECT_EQ(c->GetPixels(5, 0), clBlue);
    EXPECT_EQ(c->GetPixels(0, 5), clBlue);
    EXPECT_EQ(c->GetPixels(1, 1), clRed);
}

TEST(CanvasDraw, TextAndCopyRect) {
    std::unique_ptr<TBitmap> b(NewBitmap(100, 30));
    TCanvas* c = b->GetCanvas();
    c->GetFont()->SetName("Tahoma");
    c->GetFont()->SetHeight(-13);
    EXPECT_GT(c->TextWidth("Hello"), c->TextWidth("Hi"));
    EXPECT_GE(c->TextHeight("gh"), 13);
    c->GetBrush()->SetColor(clYellow);
    c->TextOut(0, 0, "Hi");
    EXPECT_EQ(c->GetPixels(0, 0), clYellow); // opaque background from the solid brush
    EXPECT_EQ(c->GetPenPos().x, c->TextWidth("Hi"));
    c->GetBrush()->SetStyle(bsClear);
    c->TextOut(50, 0, "Hi");
    EXPECT_EQ(c->GetPixels(50, 0), clWhite);
    c->GetBrush()->SetColor(clAqua);
    c->TextRect(Rect(0, 20, 10, 30), 0, 20, "Wide text cut");
    EXPECT_EQ(c->GetPixels(9, 20), clAqua);
    EXPECT_EQ(c->GetPixels(11, 20), clWhite);
    // CopyRect between canvases, stretched.
    std::unique_ptr<TBitmap> d(NewBitmap(4, 4));
    d->GetCanvas()->CopyRect(Rect(0, 0, 4, 4), c, Rect(0, 0, 2, 2));
    EXPECT_EQ(d->GetCanvas()->GetPixels(3, 3), clYellow);
    // The canvas lock counts.
    c->Lock();
    EXPECT_EQ(c->GetLockCount(), 1);
    EXPECT_TRUE(c->TryLock());
    c->Unlock();
    c->Unlock();
    EXPECT_EQ(c->GetLockCount(), 0);
}

TEST(CanvasDraw, IconRoundTripAndTransparentDraw) {
    std::unique_ptr<TBitmap> src(NewBitmap(16, 16));
    src->GetCanvas()->GetBrush()->SetColor(clFuchsia);
    src->GetCanvas()->FillRect(Rect(0, 0, 16, 16));
    src->GetCanvas()->GetBrush()->SetColor(clNavy);
    src->GetCanvas()->FillRect(Rect(4, 4, 12, 12));
    TIcon icon;
    icon.FromBitmap(src.get(), clFuchsia);
    EXPECT_EQ(icon.GetWidth(), 16);
    test::TempDir dir;
    icon.SaveToFile(dir / "i.ico");
    TIcon back;
    back.LoadFromFile(dir / "i.ico");
    EXPECT_EQ(back.GetHeight(), 16);
    std::unique_ptr<TBitmap> dst(NewBitmap(20, 20));
    dst->GetCanvas()->Draw(2, 2, &back);
    EXPECT_EQ(dst->GetCanvas()->GetPixels(2, 2), clWhite);
    EXPECT_EQ(dst->GetCanvas()->GetPixels(10, 10), clNavy);
    if (test::HaveProgram("identify")) {
        auto r = test::RunCommand("identify -format '%w %h %m' " + test::ShellQuote(dir / "i.ico"));
        EXPECT_EQ(r.Output, "16 16 ICO");
    }
    TStringStream junk("not an icon");
    EXPECT_THROW(back.LoadFromStream(&junk), EInvalidGraphic);
}

TEST(CanvasDraw, PictureHoldsAnyGraphic) {
    test::TempDir dir;
    std::unique_ptr<TBitmap> b(NewBitmap(3, 2));
    b->SaveToFile(dir / "p.BMP");
    TPicture p;
    int changes = 0;
    p.OnChange = [&](TObject*) { ++changes; };
    p.LoadFromFile(dir / "p.BMP");
    EXPECT_EQ(p.GetWidth(), 3);
    EXPECT_NE(dynamic_cast<TBitmap*>(p.GetGraphic()), nullptr);
    EXPECT_GT(changes, 0);
    TPicture q;
    q.Assign(&p);
    EXPECT_NE(q.GetGraphic(), p.GetGraphic());
    EXPECT_EQ(q.GetHeight(), 2);
    q.GetIcon(); // replaces the bitmap with an empty icon
    EXPECT_EQ(q.GetWidth(), 0);
    EXPECT_THROW(p.LoadFromFile(dir / "p.xyz"), EInvalidGraphic);
    EXPECT_THROW(p.LoadFromFile(dir / "missing.bmp"), EFOpenError);
}

} // namespace
} // namespace tess
