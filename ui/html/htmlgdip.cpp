// The caption renderer's GDI+ surface and entry.

#include "ui/html/htmlgdip.h"

#include "platform/classlib/imglist.h"
#include "platform/sys/sysutils.h"
#include "ui/controls/gdippicture.h"
#include "ui/controls/gdiptext.h"
#include "ui/controls/gdipwrappers.h"
#include "ui/html/htmldraw.h"
#include "ui/html/htmlstate.h"
#include "ui/html/htmltags.h"

namespace tess {
namespace {

using html::THTMLRenderState;

constexpr int TextHintAntiAlias = 4;
constexpr TColor EntryBackground = 0xFFFFFF; // a new brush's colour: blinking text is drawn white

class TGDIPSurface : public html::THTMLSurface {
public:
    TGDIPSurface(TGPGraphics& G, TFont* Base, TGDIPPictureContainer* Pictures) : G(G), Pictures(Pictures) {
        FFont.Assign(Base);
        FBrush.SetColor(clNone);
    }
    TCanvas* Canvas() override { return nullptr; }
    TFont* Font() override { return &FFont; }
    TBrush* Brush() override { return &FBrush; }
    int TextHeight(const std::string& Sample) override { return G.MeasureTextHeight(Sample, &FFont); }
    int ScriptRoom(int Height) const override { return Height / 2; }
    int MeasureRun(const std::string& Run, UINT Flags, const TRect& At) override {
        if (Run == " ") return 0;
        RECT r = At;
        DrawGDIPText(&G, Run, Length(Run), r, &FFont, int(Flags | DT_CALCRECT), clNone);
        return r.right - r.left;
    }
    int TrailingBlank() override { return 0; }
    int DrawRun(const std::string& Run, UINT Flags, const TRect& Pen, bool Shadow,
                const THTMLRenderOptions& Options) override;
    void Zigzag(int Left, int Right, int Bottom) override;
    void FocusRect(const TRect&) override {}
    void Rule(int Left, int Right, int Y) override {
        TGPPen pen(AlphaColorToARGB(255, clBlack), 1);
        G.DrawLine(&pen, Left, Y, Right, Y);
    }
    void Bullet(const char* Symbol, const TRect& At) override {
        TFont symbol;
        symbol.Assign(&FFont);
        symbol.SetName("Symbol");
        RECT r = At;
        DrawGDIPText(&G, Symbol, 1, r, &symbol, 0, clNone);
    }
    TSize Picture(const std::string& Source, int Width, int Height, int X, int Y, bool Draw,
                  const THTMLRenderOptions& Options) override;

private:
    static int Length(const std::string& Run) { return int(UTF8Decode(Run).size()); }
    TColor Background() const { return FBrush.GetStyle() == bsClear ? clNone : FBrush.GetColor(); }

    TGPGraphics& G;
    TGDIPPictureContainer* Pictures; // not owned
    TFont FFont;
    TBrush FBrush;
};

// The run is placed by its top; a single blank only moves the pen.
int TGDIPSurface::DrawRun(const std::string& Run, UINT Flags, const TRect& Pen, bool Shadow,
                          const THTMLRenderOptions& Options) {
    int flags = int(Flags & ~UINT(DT_EXTERNALLEADING));
    int length = Length(Run);
    if (Run != " ") {
        if (Shadow) {
            RECT r = Pen;
            OffsetRect(&r, Options.ShadowOffset, Options.ShadowOffset);
            TColor keep = FFont.GetColor();
            FFont.SetColor(Options.ShadowColor);
            DrawGDIPText(&G, Run, length, r, &FFont, flags, Background());
            FFont.SetColor(keep);
        }
        RECT r = Pen;
        DrawGDIPText(&G, Run, length, r, &FFont, flags, Background());
    }
    RECT m = Pen;
    DrawGDIPText(&G, Run, length, m, &FFont, int(Flags | DT_CALCRECT), clNone);
    return m.right;
}

// A red zigzag of 2-pixel steps between Bottom - 4 and Bottom - 2.
void TGDIPSurface::Zigzag(int Left, int Right, int Bottom) {
    TGPPen pen(AlphaColorToARGB(255, clRed), 1);
    int x = Left / 2 * 2;
    int step = x % 4 == 0 ? 2 : 0;
    auto segment = [&] {
        step = step == 0 ? 2 : 0;
        G.DrawLine(&pen, x, Bottom - 2 - step, x + 2, Bottom - 4 + step);
    };
    while (x < Right) {
        segment();
        x += 2;
    }
    segment();
}

// Sizes are the pictures' own: nothing is scaled to the device.
TSize TGDIPSurface::Picture(const std::string& Source, int Width, int Height, int X, int Y, bool Draw,
                            const THTMLRenderOptions& O) {
    THTMLSource src = HTMLClassifySource(Source);
    switch (src.Kind) {
    case THTMLSourceKind::ImageIndex: {
        int i = StrToIntDef(src.Rest, -1);
        if (!O.Images || i < 0 || i >= O.Images->GetCount()) return {};
        if (Draw && !O.ForPrinter) {
            // Image lists draw with GDI: through a canvas on the surface's DC.
            HDC dc = G.GetHDC();
            if (dc) {
                TCanvas c;
                {
                    TCanvasDCScope scope(&c, dc);
                    O.Images->Draw(&c, X, Y, i, true);
                }
                G.ReleaseHDC(dc);
            }
        }
        return {O.Images->GetWidth(), O.Images->GetHeight()};
    }
    case THTMLSourceKind::SmallShellIcon:
    case THTMLSourceKind::LargeShellIcon: {
        TSize size{};
        HDC dc = G.GetHDC();
        if (!dc) return size;
        TCanvas c;
        {
            TCanvasDCScope scope(&c, dc);
            HTMLDrawShellIcon(&c, X, Y, src.Rest, src.Kind == THTMLSourceKind::LargeShellIcon, Draw, false, 1.0, size);
        }
        G.ReleaseHDC(dc);
        return size;
    }
    case THTMLSourceKind::ContainerName: {
        TKitGDIPPicture* pic = Pictures ? Pictures->PictureByName(src.Rest) : nullptr;
        if (!pic || pic->GetEmpty()) return {};
        pic->ReadImageSize();
        TSize size = Width > 0 && Height > 0 ? TSize{Width, Height} : TSize{pic->GetWidth(), pic->GetHeight()};
        if (Draw) pic->GDIPDraw(&G, Rect(X, Y, X + size.cx, Y + size.cy));
        return size;
    }
    case THTMLSourceKind::CacheAddress:
    case THTMLSourceKind::None: break;
    }
    return {};
}

} // namespace

bool HTMLRenderText(TGPGraphics* Graphics, TFont* Font, const std::string& HTML, const TRect& Bounds,
                    const THTMLRenderOptions& Options, THTMLRenderOutput& Output, TGDIPPictureContainer* Pictures) {
    if (!Graphics || !Font) return false;
    Graphics->SetTextRenderingHint(TextHintAntiAlias);
    THTMLRenderState S(Bounds, Options, Output);
    S.EntryBackground = EntryBackground;
    TGDIPSurface surface(*Graphics, Font, Pictures);
    html::THTMLEntryRules rules;
    rules.SpacingBetweenLinesOnly = true;
    rules.ExtentMargin = 2;
    return html::HTMLRenderLines(surface, S, HTML, rules);
}

} // namespace tess
