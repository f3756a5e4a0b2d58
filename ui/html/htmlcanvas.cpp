// The caption renderer's GDI surface: runs, marks and pictures drawn on a
// class-library canvas.

#include "platform/classlib/imglist.h"
#include "platform/sys/sysutils.h"
#include "ui/html/htmldraw.h"
#include "ui/html/htmlpicture.h"
#include "ui/html/htmlstate.h"
#include "ui/html/htmltags.h"

#include <cmath>

namespace tess::html {
namespace {

int RoundEven(double V) { return int(std::nearbyint(V)); }

} // namespace

// A run's height is the font's cell height whatever its characters, so the
// metrics answer it without laying the text out.
int THTMLCanvasSurface::TextHeight(const std::string&) {
    TEXTMETRIC tm{};
    return GetTextMetrics(C->GetHandle(), &tm) ? int(tm.tmHeight) : C->TextHeight("gh");
}

int THTMLCanvasSurface::MeasureRun(const std::string& Run, UINT Flags, const TRect& At) {
    TRect r = At;
    DrawTextEx(C->GetHandle(), Run.data(), int(Run.size()), &r, Flags | DT_CALCRECT, nullptr);
    return r.right - r.left;
}

// The run sits on Pen's bottom.
int THTMLCanvasSurface::DrawRun(const std::string& Run, UINT Flags, const TRect& Pen, bool Shadow,
                                const THTMLRenderOptions& Options) {
    // The handle is asked for at each call: it applies the font's colour.
    UINT flags = Flags & ~UINT(DT_EXTERNALLEADING);
    const char* text = Run.data();
    if (Shadow) {
        TRect r = Pen;
        OffsetRect(&r, Options.ShadowOffset, Options.ShadowOffset);
        TColor keep = C->GetFont()->GetColor();
        C->GetFont()->SetColor(Options.ShadowColor);
        DrawTextEx(C->GetHandle(), text, int(Run.size()), &r, flags, nullptr);
        C->GetFont()->SetColor(keep);
    }
    TRect r = Pen;
    DrawTextEx(C->GetHandle(), text, int(Run.size()), &r, flags, nullptr);
    TRect m = Pen;
    DrawTextEx(C->GetHandle(), text, int(Run.size()), &m, Flags | DT_CALCRECT, nullptr);
    return m.right;
}

// A red zigzag two pixels high under the run, on a grid of even x.
void THTMLCanvasSurface::Zigzag(int Left, int Right, int Bottom) {
    C->GetPen()->SetColor(clRed);
    C->GetPen()->SetWidth(1);
    int x = Left / 2 * 2;
    int step = x % 4 == 0 ? 2 : 0;
    C->MoveTo(x, Bottom + step - 1);
    while (x < Right) {
        step = step == 0 ? 2 : 0;
        C->LineTo(x + 2, Bottom + step - 1);
        x += 2;
    }
}

void THTMLCanvasSurface::Rule(int Left, int Right, int Y) {
    TColor keep = C->GetPen()->GetColor();
    C->GetPen()->SetColor(clBlack);
    C->MoveTo(Left, Y);
    C->LineTo(Right, Y);
    C->GetPen()->SetColor(keep);
}

void THTMLCanvasSurface::Bullet(const char* Symbol, const TRect& At) {
    TRect r = At;
    DrawText(C->GetHandle(), Symbol, -1, &r, 0);
}

// Sizes are scaled to the device's pixels per inch.
TSize THTMLCanvasSurface::Picture(const std::string& Source, int Width, int Height, int X, int Y, bool Draw,
                                  const THTMLRenderOptions& O) {
    HDC dc = C->GetHandle();
    int dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    if (dpiX <= 0) dpiX = 96;
    if (dpiY <= 0) dpiY = 96;
    THTMLSource src = HTMLClassifySource(Source);
    THTMLPicture* pic = nullptr;
    switch (src.Kind) {
    case THTMLSourceKind::ImageIndex: {
        int i = StrToIntDef(src.Rest, -1);
        if (!O.Images || i < 0 || i >= O.Images->GetCount()) return {};
        int pw = MulDiv(O.Images->GetWidth(), dpiX, 96), ph = MulDiv(O.Images->GetHeight(), dpiY, 96);
        if (!Draw) return {pw, ph};
        if (!O.ForPrinter) {
            O.Images->Draw(C, X, Y, i, true);
        } else {
            TBitmap bmp;
            O.Images->GetBitmap(i, &bmp);
            HTMLStretchDrawBitmap(C, Rect(X, Y, X + RoundEven(pw * O.PrintScale), Y + RoundEven(ph * O.PrintScale)),
                                  &bmp);
        }
        return {pw, ph};
    }
    case THTMLSourceKind::SmallShellIcon:
    case THTMLSourceKind::LargeShellIcon: {
        TSize size{};
        HTMLDrawShellIcon(C, X, Y, src.Rest, src.Kind == THTMLSourceKind::LargeShellIcon, Draw, O.ForPrinter,
                          O.PrintScale, size);
        return {MulDiv(size.cx, dpiX, 96), MulDiv(size.cy, dpiY, 96)};
    }
    case THTMLSourceKind::ContainerName:
        if (O.PictureContainer) pic = O.PictureContainer->PictureByName(src.Rest);
        break;
    case THTMLSourceKind::CacheAddress:
        if (O.PictureCache) {
            pic = O.PictureCache->PictureBySource(Source);
            if (!pic) {
                pic = O.PictureCache->CreatePicture();
                pic->Asynchronous = false;
                pic->LoadFromSource(Source);
            }
        }
        break;
    case THTMLSourceKind::None: break;
    }
    if (!pic || pic->GetEmpty()) return {};
    bool stretched = Width > 0 && Height > 0;
    if (Draw) {
        if (stretched) {
            pic->SetStretch(true);
            C->StretchDraw(Rect(X, Y, X + Width, Y + Height), pic);
        } else {
            C->Draw(X + pic->FrameLeft(), Y + pic->FrameTop(), pic);
        }
    }
    return {MulDiv(stretched ? Width : pic->AnimationWidth(), dpiX, 96),
            MulDiv(stretched ? Height : pic->AnimationHeight(), dpiY, 96)};
}

} // namespace tess::html
