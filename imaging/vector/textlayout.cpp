#include "imaging/core/canvas.h"
#include "imaging/core/loadmeter.h"
#include "imaging/vector/textcontrol.h"
#include "imaging/vector/textsurface.h"
#include "platform/gdi/gdi.h"
#include "platform/sys/sysutils.h"
#include "platform/window/window.h"

#include <algorithm>
#include <cstdlib>

namespace tess {

namespace {

struct TGlyph {
    int X, Y;
    char C;
    int Index;
};

// One run of the layout: the walk's state lives here, the results go back into
// the editor's caches and caret fields.
class TMemoLayout {
public:
    TMemoLayout(TRDTextControl& Memo, TRDTextSurface& Surface) : M(Memo), S(Surface) {}
    void Run(int X, int Y, int Width, int Height);

private:
    void ApplyFormat(int I);
    void Measure(int I);
    void Record(int I, int X);
    void Invert();
    void Emit(int GX, int GY, char C, int I);
    // Measures one line from Start; false when not even its first character fits.
    bool MeasureLine(int Start);
    double AlignLine(int& Offset);
    bool DrawLine(int Start); // false when the layout ends
    void DrawCollected();

    TRDTextControl& M;
    TRDTextSurface& S;
    int FX = 0, FY = 0;
    int W = 0, H = 0, L0 = 0, T0 = 0;
    int Len = 0;
    int LineY = 0;
    int MaxH = 0, MaxL = 0, MaxD = 0;
    int LastH = 0, LastL = 0, LastD = 0; // last character measured
    int End = 0;                         // the line's end: LF, break point or text end
    bool EndsLF = false, EndsText = false;
    bool Reached = false;
    bool Collecting = false;
    bool Grew = false; // the editor grew to its text: the next paint lays out again
    std::vector<TGlyph> Glyphs;
    // What the surface answered for the font last measured: each character's
    // width (-1 not yet) and the font's metrics. A long text asks again only
    // when its font changes.
    struct TMeasured {
        std::string Name;
        int Height = 0;
        TFontStyles Style{};
        bool Metrics = false;
        int H = 0, L = 0, D = 0;
        int Widths[256];
    } Known;
};

void TMemoLayout::ApplyFormat(int I) {
    TFont* f = S.GetFont();
    if (M.GetFixedFormat()) {
        if (f->GetName() != M.Font->GetName()) f->SetName(M.Font->GetName());
        if (f->GetHeight() != M.Font->GetHeight()) f->SetHeight(M.Font->GetHeight());
        if (f->GetStyle() != M.Font->GetStyle()) f->SetStyle(M.Font->GetStyle());
        if (!M.KeepColors && f->GetColor() != M.Font->GetColor()) f->SetColor(M.Font->GetColor());
        S.SetBrush(M.KeepColors ? S.GetBrushColor() : M.TextBrush->GetColor(), M.TextBrush->GetStyle());
        return;
    }
    const TRDMemoFormat& r = M.FormatOf(I);
    std::string name = r.GetFontName();
    if (f->GetName() != name) f->SetName(name);
    if (f->GetHeight() != r.FontHeight) f->SetHeight(r.FontHeight);
    if (f->GetStyle() != r.FontStyle) f->SetStyle(r.FontStyle);
    if (!M.KeepColors && f->GetColor() != r.FontColor) f->SetColor(r.FontColor);
    TBrushStyle style = r.BackStyle <= bsDiagCross ? static_cast<TBrushStyle>(r.BackStyle) : bsSolid;
    S.SetBrush(M.KeepColors ? S.GetBrushColor() : r.BackColor, style);
}

void TMemoLayout::Measure(int I) {
    TRDMemoCharCache& c = M.Caches[I];
    if (c.Width != 0 && c.Height != 0) return;
    unsigned char ch = I < Len ? static_cast<unsigned char>(M.Text[I]) : ' ';
    if (ch < 31 || ch == 127) ch = ' ';
    const TFont* f = S.GetFont();
    if (!Known.Metrics || f->GetHeight() != Known.Height || f->GetStyle() != Known.Style ||
        f->GetName() != Known.Name) {
        Known.Name = f->GetName(), Known.Height = f->GetHeight(), Known.Style = f->GetStyle();
        std::fill_n(Known.Widths, 256, -1);
        S.TextMetrics(Known.H, Known.L, Known.D);
        Known.Metrics = true;
    }
    if (Known.Widths[ch] < 0) Known.Widths[ch] = S.TextWidth(std::string(1, static_cast<char>(ch)));
    int w = Known.Widths[ch];
    int h = Known.H, l = Known.L, d = Known.D;
    if (M.FixedCharHeight != 0) {
        h = M.FixedCharHeight;
        l = d = 0;
    }
    c.Width = static_cast<uint16_t>(std::clamp(w, 0, 0xFFFF));
    c.Height = static_cast<uint16_t>(std::clamp(h, 0, 0xFFFF));
    c.Leading = static_cast<uint8_t>(std::clamp(l, 0, 0xFF));
    c.Descent = static_cast<uint8_t>(std::clamp(d, 0, 0xFF));
}

void TMemoLayout::Record(int I, int X) {
    M.Caches[I].X = L0 + X;
    M.Caches[I].Y = T0 + LineY;
    if (I < Len) Reached = true;
}

void TMemoLayout::Invert() {
    TFont* f = S.GetFont();
    f->SetColor(~f->GetColor() & 0xFFFFFF);
    S.SetBrush(~S.GetBrushColor() & 0xFFFFFF, bsSolid);
}

void TMemoLayout::Emit(int GX, int GY, char C, int I) {
    if (Collecting) Glyphs.push_back({GX, GY, C, I});
    else S.TextOut(GX, GY, std::string(1, C));
}

bool TMemoLayout::MeasureLine(int Start) {
    MaxH = LastH;
    MaxL = LastL;
    MaxD = LastD;
    EndsLF = EndsText = false;
    int x = 0;
    for (int j = Start;; ++j) {
        Record(j, x);
        if (j >= Len) {
            End = j;
            EndsText = true;
            return true;
        }
        char ch = M.Text[j];
        ApplyFormat(j);
        Measure(j);
        const TRDMemoCharCache& c = M.Caches[j];
        LastH = c.Height;
        LastL = c.Leading;
        LastD = c.Descent;
        MaxH = std::max(MaxH, LastH);
        MaxL = std::max(MaxL, LastL);
        MaxD = std::max(MaxD, LastD);
        if (ch == '\n') {
            if (Start == j && j == 0 && M.Caret == 0) {
                M.CaretX = L0;
                M.CaretY = T0;
                M.CaretHeight = MaxH;
            }
            End = j;
            EndsLF = true;
            return true;
        }
        if (x + c.Width + 2 >= W) {
            int brk = j;
            for (int b = j; b > Start; --b)
                if (M.Text[b] == ' ') {
                    brk = b + 1;
                    break;
                }
            End = brk;
            return brk != Start;
        }
        x += c.Width;
    }
}

double TMemoLayout::AlignLine(int& Offset) {
    Offset = 0;
    uint8_t align;
    if (M.GetFixedFormat()) align = M.Alignment;
    else if (Len == 0) align = M.CurrentFormat.Alignment;
    else align = M.FormatOf(std::max(0, End - 1)).Alignment;
    int k = End - 1;
    if (k >= Len) --k;
    if (k >= 0 && k < Len && M.Text[k] == '\n') --k;
    if (k >= 0 && k < Len && M.Text[k] == ' ') --k;
    if (k < 0) k = 0;
    int xEnd = M.Caches[k].X + M.Caches[k].Width;
    switch (align) {
    case rdmaRight: Offset = W - xEnd - 1; break;
    case rdmaCenter: Offset = (W - xEnd) / 2; break;
    case rdmaJustify: {
        bool lastLine = k + 1 >= Len || k + 2 == Len;
        if (lastLine || EndsLF || xEnd + 1 == 0) return 1.0;
        return static_cast<double>(W) / (xEnd + 1);
    }
    default: break;
    }
    return 1.0;
}

bool TMemoLayout::DrawLine(int Start) {
    int offset;
    double factor = AlignLine(offset);
    double u = offset;
    int x = static_cast<int>(Trunc(u * factor));
    int prevEnd = x;
    int j = Start;
    for (; j < End || (EndsLF && j == End); ++j) {
        Record(j, x);
        char ch = M.Text[j];
        if (ch == '\n') {
            if (M.Caret > j) {
                M.CaretX = L0;
                M.CaretY = T0 + LineY + MaxH;
                M.CaretHeight = MaxH;
            } else if (j == 0 && M.Caret == 0) {
                M.CaretX = L0;
                M.CaretY = T0;
                M.CaretHeight = MaxH;
            }
            break;
        }
        ApplyFormat(j);
        Measure(j);
        int w = M.Caches[j].Width;
        int gx = FX + L0 + x;
        int gy = FY + T0 + LineY + MaxH - MaxL;
        if (gy + MaxD >= FY + T0 + H) {
            if (M.AutoHeight && M.GetVisible() && M.GetParent()) {
                M.SetHeight(static_cast<int>(Trunc((gy + MaxD + MaxH) * M.Zoom)));
                Glyphs.clear();
                Grew = true;
                return false;
            }
        } else {
            if (M.SelStart <= j && j < M.SelEnd) Invert();
            // A stretched gap takes the characters' background.
            if (u != x && prevEnd < x && !Collecting)
                for (int p = prevEnd; p < x; ++p) S.TextOut(FX + L0 + p, gy, " ");
            if (x + w < W) Emit(gx, gy, ch, j);
            if (M.CollectText) M.CollectedText.push_back(ch);
        }
        if (M.Caret == j) {
            M.CaretX = L0 + x;
            M.CaretY = T0 + LineY;
            M.CaretHeight = MaxH;
        } else if (M.Caret > j) {
            M.CaretX = L0 + x + w;
            M.CaretY = T0 + LineY;
            M.CaretHeight = MaxH;
        }
        u += w;
        prevEnd = x + w;
        x = static_cast<int>(Trunc(u * factor));
    }
    if (EndsText) Record(Len, x);
    if (M.CollectText) M.CollectedText.push_back('\n');
    LineY += MaxH + M.LineSpacing;
    return !(EndsText || (EndsLF && End == Len - 1));
}

void TMemoLayout::DrawCollected() {
    const double z = M.Zoom;
    TFont* f = S.GetFont();
    for (size_t g = 0; g < Glyphs.size(); ++g) {
        const TGlyph& gl = Glyphs[g];
        ApplyFormat(gl.Index);
        f->SetHeight(static_cast<int>(Trunc(f->GetHeight() * z)));
        int px = FX + static_cast<int>(Trunc((gl.X - FX) * z));
        int py = FY + static_cast<int>(Trunc((gl.Y - FY) * z));
        if (M.SelStart <= gl.Index && gl.Index < M.SelEnd) Invert();
        if (g + 1 < Glyphs.size() && Glyphs[g + 1].Y == gl.Y) {
            int nx = FX + static_cast<int>(Trunc((Glyphs[g + 1].X - FX) * z));
            int step = S.TextWidth(" ");
            // A font with no blank width would never reach the next glyph.
            if (step > 0)
                for (int bx = px; bx < nx; bx += step) S.TextOut(bx, py, " ");
        }
        S.TextOut(px, py, std::string(1, gl.C));
    }
    for (TRDMemoCharCache& c : M.Caches) {
        if (c.X != -1) c.X = static_cast<int32_t>(Trunc(c.X * z));
        if (c.Y != -1) c.Y = static_cast<int32_t>(Trunc(c.Y * z));
    }
    M.CaretX = static_cast<int>(Trunc(M.CaretX * z));
    M.CaretY = static_cast<int>(Trunc(M.CaretY * z));
    M.CaretHeight = static_cast<int>(Trunc(M.CaretHeight * z));
}

void TMemoLayout::Run(int X, int Y, int Width, int Height) {
    if (Width <= 1 || Height <= 1) return;
    FX = X;
    FY = Y;
    Len = M.GetLength();
    M.CharFormats.resize(M.Text.size(), 0);
    M.Caches.resize(M.Text.size() + 1);
    M.CollectedText.clear();
    Collecting = M.Zoom != 1.0;
    if (Collecting) Glyphs.reserve(static_cast<size_t>(Len) * 10);

    TFont* f = S.GetFont();
    f->SetColor(M.Font->GetColor());
    TColor penColor = M.KeepColors ? M.Font->GetColor() : M.FramePen->GetColor();
    S.SetPen(penColor, M.FramePen->GetStyle(), 1);
    S.SetBrush(M.FrameBrush->GetColor(), M.FrameBrush->GetStyle());
    S.Rectangle(X, Y, X + static_cast<int>(Round(Width * M.Zoom)), Y + static_cast<int>(Round(Height * M.Zoom)));
    S.SetPen(penColor, psSolid, 1);

    const auto& mg = M.Margins;
    W = static_cast<int>(Trunc(Width - Width * mg[rdmRight] / 100 - Width * mg[rdmLeft] / 100)) - 2;
    H = static_cast<int>(Trunc(Height - Height * mg[rdmBottom] / 100 - Height * mg[rdmTop] / 100)) - 2;
    L0 = static_cast<int>(Trunc(Width * mg[rdmLeft] / 100)) + 1;
    T0 = static_cast<int>(Trunc(Height * mg[rdmTop] / 100)) + 1;

    unsigned oldAlign = S.SetTextAlign(TA_BASELINE);
    struct TRestore {
        TRDTextSurface& S;
        unsigned A;
        ~TRestore() { S.SetTextAlign(A); }
    } restore{S, oldAlign};

    for (int start = 0;;) {
        // A load that refused the drawing lays out no more of it.
        if (RDLoadRefused() || !MeasureLine(start)) break;
        int next = EndsLF ? End + 1 : End;
        if (!DrawLine(start)) {
            if (Grew) return;
            break;
        }
        start = next;
    }
    if (!Reached) {
        M.CaretX = L0;
        M.CaretY = T0;
        int h = std::abs(f->GetHeight());
        if (h == 0) {
            int l, d;
            S.TextMetrics(h, l, d);
        }
        M.CaretHeight = h;
    }
    if (Collecting) DrawCollected();
    if (M.AutoHeight && Trunc(H * M.Zoom) < M.CaretY + M.CaretHeight && M.GetVisible() && M.GetParent())
        M.SetHeight(M.CaretY + M.CaretHeight + MaxD);
    if (M.Caret >= 0 && M.Caret < static_cast<int>(M.Caches.size())) {
        M.Caches[M.Caret].X = M.CaretX;
        M.Caches[M.Caret].Y = M.CaretY;
    }
}

} // namespace

void TRDTextControl::LayoutAndDraw(TRDTextSurface& Surface, int X, int Y, int Width, int Height) {
    TMemoLayout(*this, Surface).Run(X, Y, Width, Height);
}

void TRDTextControl::LayoutAndDraw(TRDCanvas* Canvas, int X, int Y, int Width, int Height) {
    TRDCanvasTextSurface surface(Canvas);
    LayoutAndDraw(surface, X, Y, Width, Height);
}

void TRDTextControl::Paint() {
    if (!GetVisible() || !GetParent()) return;
    DestroyCaret();
    PrepareBackground();
    if (FOffscreen->GetWidth() > 0 && FOffscreen->GetHeight() > 0) {
        TRDCanvas canvas(FOffscreen->GetCanvas(), true, false);
        LayoutAndDraw(&canvas, 0, 0, static_cast<int>(Trunc(GetClientWidth() / Zoom)),
                      static_cast<int>(Trunc(GetClientHeight() / Zoom)));
    }
    GetCanvas()->Draw(0, 0, FOffscreen.get());
    if (HandleAllocated()) {
        CreateCaret(GetHandle(), nullptr, 0, CaretHeight);
        SetCaretPos(CaretX, CaretY);
        ShowCaret(GetHandle());
    }
}

} // namespace tess
