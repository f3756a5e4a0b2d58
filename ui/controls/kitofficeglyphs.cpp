#include "ui/controls/kitofficeglyphs.h"

#include "platform/classlib/colors.h"
#include "platform/sys/fileversion.h"

#include <vector>

namespace tess::kitoffice {
namespace {

// Frame, face and mark colours of one look.
struct TGlyphLook {
    TColor Frame, Face, Mark;
};
constexpr TGlyphLook kNormal{0x7F7F7F, 0xFFFFFF, 0x202020};
constexpr TGlyphLook kHot{0xC08040, 0xFFF4E8, 0x202020};
constexpr TGlyphLook kDown{0xC08040, 0xE0D0C0, 0x202020};

TGlyphLook Look(TGlyphState S) { return S.Down ? kDown : S.Hot ? kHot : kNormal; }

// The tick of a 13 x 13 box, as (x, y) of its 2-pixel-high strokes.
constexpr TPoint kTick[] = {{3, 6}, {4, 7}, {5, 8}, {6, 7}, {7, 6}, {8, 5}, {9, 4}};

} // namespace

std::string GlyphName(TGlyphKind Kind, TGlyphState State) {
    std::string name = Kind == TGlyphKind::CheckBox ? "KITOFC" : "KITOFR";
    name += State.Checked ? 'C' : 'U';
    if (State.Down) name += 'D';
    else if (State.Hot) name += 'H';
    return name;
}

TSize GlyphSize(TGlyphKind Kind) { return Kind == TGlyphKind::CheckBox ? TSize{13, 13} : TSize{12, 12}; }

int GlyphTop(TGlyphKind Kind, TButtonVertAlign Align, int ClientHeight) {
    int h = GlyphSize(Kind).cy;
    switch (Align) {
    case TButtonVertAlign::tlTop: return 4;
    case TButtonVertAlign::tlCenter: return ClientHeight / 2 - h / 2;
    case TButtonVertAlign::tlBottom: return ClientHeight - h - (Kind == TGlyphKind::Radio ? 2 : 0);
    }
    return 4;
}

void DrawGlyph(TCanvas* Canvas, TGlyphKind Kind, TGlyphState State, int X, int Y) {
    TGlyphLook look = Look(State);
    TSize size = GlyphSize(Kind);
    TBrush* brush = Canvas->GetBrush();
    TPen* pen = Canvas->GetPen();
    brush->SetStyle(bsSolid);
    brush->SetColor(look.Face);
    pen->SetColor(look.Frame);
    pen->SetWidth(1);
    if (Kind == TGlyphKind::CheckBox) {
        Canvas->Rectangle(X, Y, X + size.cx, Y + size.cy);
        if (!State.Checked) return;
        for (TPoint p : kTick) {
            Canvas->SetPixels(X + p.x, Y + p.y, look.Mark);
            Canvas->SetPixels(X + p.x, Y + p.y + 1, look.Mark);
        }
        return;
    }
    Canvas->Ellipse(X, Y, X + size.cx, Y + size.cy);
    if (!State.Checked) return;
    brush->SetColor(look.Mark);
    pen->SetColor(look.Mark);
    Canvas->Ellipse(X + 4, Y + 4, X + 8, Y + 8);
}

int GetFileVersion(const std::string& FileName) {
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(FileName, &handle);
    if (size == 0) return -1;
    std::vector<unsigned char> block(size);
    if (!GetFileVersionInfoA(FileName, handle, size, block.data())) return -1;
    void* fixed = nullptr;
    UINT len = 0;
    if (!VerQueryValueA(block.data(), "\\", &fixed, &len) || len < sizeof(VS_FIXEDFILEINFO)) return -1;
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    if (info->dwSignature != VS_FFI_SIGNATURE) return -1;
    return int(info->dwFileVersionMS);
}

void DrawDottedFocusFrame(TCanvas* Canvas, const TRect& R, TColor Color) {
    TColor c = ColorToRGB(Color);
    for (int x = R.left; x <= R.right; x += 2) {
        Canvas->SetPixels(x, R.top, c);
        Canvas->SetPixels(x, R.bottom, c);
    }
    for (int y = R.top; y <= R.bottom; y += 2) {
        Canvas->SetPixels(R.left, y, c);
        Canvas->SetPixels(R.right, y, c);
    }
}

} // namespace tess::kitoffice
