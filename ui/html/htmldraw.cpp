// The renderer's gradients, stretched bitmaps, shell icons and rotated fonts.

#include "ui/html/htmldraw.h"

#include "platform/shell/sysicons.h"
#include "platform/sys/sysutils.h"
#include "ui/html/htmltags.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <sys/stat.h>

namespace tess {
namespace {

int RoundEven(double V) { return int(std::nearbyint(V)); }

struct TChannels {
    int R, G, B;
    static TChannels Of(TColor C) {
        uint32_t v = uint32_t(ColorToRGB(C));
        return {int(v & 255), int((v >> 8) & 255), int((v >> 16) & 255)};
    }
};

bool PathExists(const std::string& P) {
    struct stat st {};
    return !P.empty() && ::stat(P.c_str(), &st) == 0;
}

} // namespace

void HTMLDrawBand(TCanvas* Canvas, int Left, int Top, int Right, int Bottom) {
    TPen* pen = Canvas->GetPen();
    TBrush* brush = Canvas->GetBrush();
    bool plain = pen->GetStyle() == psSolid && pen->GetWidth() <= 1 && pen->GetMode() == pmCopy &&
                 brush->GetStyle() == bsSolid && pen->GetColor() == brush->GetColor() && Left < Right && Top < Bottom;
    if (plain) Canvas->FillRect(TRect{Left, Top, Right, Bottom});
    else Canvas->Rectangle(Left, Top, Right, Bottom);
}

void HTMLDrawGradient(TCanvas* Canvas, TColor FromColor, TColor ToColor, TColor BorderColor, int Steps,
                      const TRect& Rect, bool Horizontal) {
    if (!Canvas) return;
    if (Steps <= 0) Steps = 1;
    TChannels from = TChannels::Of(FromColor), to = TChannels::Of(ToColor);
    double dr = double(to.R - from.R) / Steps, dg = double(to.G - from.G) / Steps, db = double(to.B - from.B) / Steps;
    double band = double(Horizontal ? Rect.right - Rect.left : Rect.bottom - Rect.top) / Steps;
    for (int i = 0; i < Steps; ++i) {
        TColor c = TColor((from.R + RoundEven(i * dr)) + (from.G + RoundEven(i * dg)) * 256 +
                          (from.B + RoundEven(i * db)) * 65536);
        Canvas->GetPen()->SetColor(c);
        Canvas->GetBrush()->SetColor(c);
        int offset = int(uint16_t(RoundEven(i * band)));
        if (Horizontal) {
            int x = Rect.left + offset;
            HTMLDrawBand(Canvas, x, Rect.top, std::min<int>(x + int(band) + 1, Rect.right), Rect.bottom);
        } else {
            int y = Rect.top + offset;
            HTMLDrawBand(Canvas, Rect.left, y, Rect.right, std::min<int>(y + int(band) + 1, Rect.bottom));
        }
    }
    if (BorderColor != clNone) {
        Canvas->GetBrush()->SetStyle(bsClear);
        Canvas->GetPen()->SetColor(BorderColor);
        Canvas->Rectangle(Rect);
    }
}

void HTMLStretchDrawBitmap(TCanvas* Canvas, const TRect& Rect, TBitmap* Bitmap) {
    if (!Canvas || !Bitmap || Bitmap->GetEmpty()) return;
    DWORD infoSize = 0, imageSize = 0;
    HBITMAP h = Bitmap->GetHandle();
    GetDIBSizes(h, infoSize, imageSize);
    if (infoSize == 0) return;
    std::vector<uint8_t> info(infoSize), bits(std::max<DWORD>(imageSize, 1));
    if (!GetDIB(h, nullptr, info.data(), bits.data())) return;
    StretchDIBits(Canvas->GetHandle(), Rect.left, Rect.top, Rect.right - Rect.left, Rect.bottom - Rect.top, 0, 0,
                  Bitmap->GetWidth(), Bitmap->GetHeight(), bits.data(), reinterpret_cast<BITMAPINFO*>(info.data()),
                  DIB_RGB_COLORS, SRCCOPY);
}

void HTMLDrawShellIcon(TCanvas* Canvas, int X, int Y, const std::string& Source, bool Large, bool Draw, bool ForPrinter,
                       double Scale, TSize& Size) {
    Size = TSize{};
    int index = 0;
    SHFILEINFO info;
    if (!Source.empty() && !TryStrToInt(Source, index)) {
        index = 0;
        UINT flags = SHGFI_SYSICONINDEX;
        // A name that does not exist gives its type's icon without touching the disk.
        if (!PathExists(Source) && !HTMLIsDirectory(Source)) flags |= SHGFI_USEFILEATTRIBUTES;
        if (SHGetFileInfo(Source.c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof(info), flags)) index = info.iIcon;
    }
    auto list = reinterpret_cast<HIMAGELIST>(
        SHGetFileInfo("", 0, &info, sizeof(info), SHGFI_SYSICONINDEX | (Large ? 0 : SHGFI_SMALLICON)));
    int cx = 0, cy = 0;
    if (!ImageList_GetIconSize(list, &cx, &cy)) return;
    Size = TSize{cx, cy};
    if (!Draw || !Canvas) return;
    if (!ForPrinter) {
        ImageList_Draw(list, index, Canvas->GetHandle(), X, Y, ILD_TRANSPARENT);
        return;
    }
    TBitmap bmp;
    bmp.SetPixelFormat(pf24bit);
    bmp.SetSize(cx, cy);
    ImageList_Draw(list, index, bmp.GetCanvas()->GetHandle(), 0, 0, ILD_NORMAL);
    HTMLStretchDrawBitmap(Canvas, Rect(X, Y, X + RoundEven(cx * Scale), Y + RoundEven(cy * Scale)), &bmp);
}

void HTMLSelectRotatedFont(TCanvas* Canvas, int Angle, THTMLRotation& Rotation) {
    if (!Canvas) return;
    if (Rotation.Rotated) HTMLRestoreFont(Canvas, Rotation);
    LOGFONT lf;
    HDC dc = Canvas->GetHandle();
    if (!GetObject(Canvas->GetFont()->GetHandle(), sizeof(lf), &lf)) return;
    lf.lfEscapement = lf.lfOrientation = Angle * 10;
    HFONT rotated = CreateFontIndirect(&lf);
    if (!rotated) return;
    Rotation.Kept = static_cast<HFONT>(SelectObject(dc, rotated));
    Rotation.Rotated = rotated;
}

void HTMLRestoreFont(TCanvas* Canvas, THTMLRotation& Rotation) {
    if (!Canvas || !Rotation.Rotated) return;
    // The canvas may have selected its own font since; only the rotated one is ours to delete.
    HDC dc = Canvas->GetHandle();
    if (GetCurrentObject(dc, OBJ_FONT) == Rotation.Rotated) SelectObject(dc, Rotation.Kept);
    DeleteObject(Rotation.Rotated);
    Rotation = THTMLRotation{};
}

} // namespace tess
