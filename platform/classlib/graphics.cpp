// Colours, fonts, pens, brushes and the canvas.

#include "platform/classlib/graphics.h"

#include "platform/gdi/gdi.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <cstring>

namespace tess {

TColor ColorToRGB(TColor Color) {
    if (Color < 0) return TColor(GetSysColor(int(Color & 0xFF)));
    return Color;
}

// ---- TGraphicsObject ---------------------------------------------------------

void TGraphicsObject::TDeleteObject::operator()(HGDIOBJ Handle) const { DeleteObject(Handle); }

TGraphicsObject::~TGraphicsObject() = default;

void TGraphicsObject::FreeHandle() {
    FOwned.reset();
    FBorrowed = nullptr;
}

void TGraphicsObject::OwnHandle(HGDIOBJ Made) {
    FreeHandle();
    FOwned.reset(Made);
}

void TGraphicsObject::BorrowHandle(HGDIOBJ Lent) {
    FreeHandle();
    FBorrowed = Lent;
}

void TGraphicsObject::Changed() {
    FreeHandle();
    if (OnChange) OnChange(this);
}

// ---- TFont -------------------------------------------------------------------

TFont::TFont() = default;

void TFont::Assign(TPersistent* Source) {
    if (auto* f = dynamic_cast<TFont*>(Source)) {
        FName = f->FName;
        FHeight = f->FHeight;
        FColor = f->FColor;
        FStyle = f->FStyle;
        FCharset = f->FCharset;
        FPitch = f->FPitch;
        FOrientation = f->FOrientation;
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

HFONT TFont::GetHandle() {
    if (Handle() == nullptr) {
        LOGFONT lf;
        lf.lfHeight = FHeight;
        lf.lfWeight = (FStyle & fsBold) ? FW_BOLD : FW_NORMAL;
        lf.lfItalic = (FStyle & fsItalic) ? 1 : 0;
        lf.lfUnderline = (FStyle & fsUnderline) ? 1 : 0;
        lf.lfStrikeOut = (FStyle & fsStrikeOut) ? 1 : 0;
        lf.lfCharSet = FCharset;
        lf.lfEscapement = lf.lfOrientation = FOrientation;
        lf.lfPitchAndFamily = FPitch == TFontPitch::fpFixed      ? FIXED_PITCH
                              : FPitch == TFontPitch::fpVariable ? VARIABLE_PITCH
                                                                 : DEFAULT_PITCH;
        std::strncpy(lf.lfFaceName, FName.c_str(), LF_FACESIZE - 1);
        OwnHandle(CreateFontIndirect(&lf));
    }
    return Handle();
}

void TFont::SetHandle(HFONT Value) {
    LOGFONT lf;
    if (!Value || GetObject(Value, sizeof lf, &lf) != int(sizeof lf)) return;
    FName = lf.lfFaceName;
    FHeight = lf.lfHeight;
    FStyle = (lf.lfWeight >= FW_BOLD ? fsBold : 0) | (lf.lfItalic ? fsItalic : 0) | (lf.lfUnderline ? fsUnderline : 0) |
             (lf.lfStrikeOut ? fsStrikeOut : 0);
    FCharset = lf.lfCharSet;
    FOrientation = lf.lfEscapement;
    FPitch = (lf.lfPitchAndFamily & 3) == FIXED_PITCH      ? TFontPitch::fpFixed
             : (lf.lfPitchAndFamily & 3) == VARIABLE_PITCH ? TFontPitch::fpVariable
                                                           : TFontPitch::fpDefault;
    Changed();
    BorrowHandle(Value);
}

#define TESS_SETTER(Class, Name, Type, Field)                                                                          \
    void Class::Set##Name(Type Value) {                                                                                \
        if (Field == Value) return;                                                                                    \
        Field = Value;                                                                                                 \
        Changed();                                                                                                     \
    }

TESS_SETTER(TFont, Name, const std::string&, FName)
TESS_SETTER(TFont, Height, int, FHeight)
TESS_SETTER(TFont, Color, TColor, FColor)
TESS_SETTER(TFont, Style, TFontStyles, FStyle)
TESS_SETTER(TFont, Charset, TFontCharset, FCharset)
TESS_SETTER(TFont, Pitch, TFontPitch, FPitch)
TESS_SETTER(TFont, Orientation, int, FOrientation)

int TFont::GetSize() const { return -MulDiv(FHeight, 72, PixelsPerInch); }
void TFont::SetSize(int Value) { SetHeight(-MulDiv(Value, PixelsPerInch, 72)); }

// ---- TPen --------------------------------------------------------------------

void TPen::Assign(TPersistent* Source) {
    if (auto* p = dynamic_cast<TPen*>(Source)) {
        FColor = p->FColor;
        FWidth = p->FWidth;
        FStyle = p->FStyle;
        FMode = p->FMode;
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

HPEN TPen::GetHandle() {
    if (Handle() == nullptr) {
        COLORREF c = COLORREF(ColorToRGB(FColor)) & 0xFFFFFF;
        if (FStyle == psAlternate) {
            LOGBRUSH lb;
            lb.lbColor = c;
            OwnHandle(ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &lb, 0, nullptr));
        } else {
            static constexpr int kStyles[] = {PS_SOLID, PS_DASH,        PS_DOT,   PS_DASHDOT, PS_DASHDOTDOT,
                                              PS_NULL,  PS_INSIDEFRAME, PS_SOLID, PS_SOLID};
            OwnHandle(CreatePen(kStyles[FStyle], FWidth, c));
        }
    }
    return Handle();
}

void TPen::SetHandle(HPEN Value) {
    LOGPEN lp;
    if (!Value || GetObject(Value, sizeof lp, &lp) != int(sizeof lp)) return;
    FColor = TColor(lp.lopnColor);
    FWidth = lp.lopnWidth.x;
    static constexpr TPenStyle kStyles[] = {psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame};
    FStyle = (lp.lopnStyle & PS_STYLE_MASK) < 7 ? kStyles[lp.lopnStyle & PS_STYLE_MASK] : psSolid;
    Changed();
    BorrowHandle(Value);
}

TESS_SETTER(TPen, Color, TColor, FColor)
TESS_SETTER(TPen, Style, TPenStyle, FStyle)
TESS_SETTER(TPen, Mode, TPenMode, FMode)

void TPen::SetWidth(int Value) {
    if (Value < 0 || Value == FWidth) return;
    FWidth = Value;
    Changed();
}

// ---- TBrush ------------------------------------------------------------------

TBrush::TBrush() = default;
TBrush::~TBrush() = default;

void TBrush::Assign(TPersistent* Source) {
    if (auto* b = dynamic_cast<TBrush*>(Source)) {
        FColor = b->FColor;
        FStyle = b->FStyle;
        if (b->FBitmap) {
            FBitmap = std::make_unique<TBitmap>();
            FBitmap->Assign(b->FBitmap.get());
        } else {
            FBitmap.reset();
        }
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

HBRUSH TBrush::GetHandle() {
    if (Handle() == nullptr) {
        COLORREF c = COLORREF(ColorToRGB(FColor)) & 0xFFFFFF;
        if (FBitmap && !FBitmap->GetEmpty()) {
            OwnHandle(CreatePatternBrush(FBitmap->GetHandle()));
        } else if (FStyle == bsSolid) {
            OwnHandle(CreateSolidBrush(c));
        } else if (FStyle == bsClear) {
            LOGBRUSH lb;
            lb.lbStyle = BS_NULL;
            OwnHandle(CreateBrushIndirect(&lb));
        } else {
            OwnHandle(CreateHatchBrush(int(FStyle) - int(bsHorizontal), c));
        }
    }
    return Handle();
}

void TBrush::SetHandle(HBRUSH Value) {
    LOGBRUSH lb;
    if (!Value || GetObject(Value, sizeof lb, &lb) != int(sizeof lb)) return;
    FColor = TColor(lb.lbColor);
    FStyle = lb.lbStyle == BS_NULL      ? bsClear
             : lb.lbStyle == BS_HATCHED ? TBrushStyle(bsHorizontal + int(lb.lbHatch))
                                        : bsSolid;
    FBitmap.reset();
    Changed();
    BorrowHandle(Value);
}

void TBrush::SetColor(TColor Value) {
    if (Value == FColor && !(Value == clNone && FStyle != bsClear)) return;
    FColor = Value;
    if (Value == clNone) FStyle = bsClear;
    else if (FStyle == bsClear) FStyle = bsSolid;
    Changed();
}

TESS_SETTER(TBrush, Style, TBrushStyle, FStyle)
#undef TESS_SETTER

void TBrush::SetBitmap(TBitmap* Value) {
    if (Value) {
        FBitmap = std::make_unique<TBitmap>();
        FBitmap->Assign(Value);
    } else {
        FBitmap.reset();
    }
    Changed();
}

// ---- TCanvas -----------------------------------------------------------------

TCanvas::TCanvas() {
    FFont.OnChange = [this](TObject*) {
        if (FState & csFontValid) {
            SelectObject(FHandle, GetStockObject(SYSTEM_FONT));
            FState &= ~csFontValid;
        }
    };
    FPen.OnChange = [this](TObject*) {
        if (FState & csPenValid) {
            SelectObject(FHandle, GetStockObject(BLACK_PEN));
            FState &= ~csPenValid;
        }
    };
    FBrush.OnChange = [this](TObject*) {
        if (FState & csBrushValid) {
            SelectObject(FHandle, GetStockObject(WHITE_BRUSH));
            FState &= ~csBrushValid;
        }
    };
}

TCanvas::~TCanvas() {
    // The objects' handles go with them; make sure no DC still points at them.
    SetHandle(nullptr);
}

TMeasureCanvas::TMeasureCanvas(TFont* Font) : FDC(CreateCompatibleDC(nullptr)) {
    if (FDC == nullptr) return;
    FCanvas.SetHandle(FDC);
    FCanvas.SetFont(Font);
}

TMeasureCanvas::~TMeasureCanvas() {
    if (FDC == nullptr) return;
    FCanvas.SetHandle(nullptr);
    DeleteDC(FDC);
}

void TCanvas::DeselectHandles() {
    if (FHandle && (FState & (csFontValid | csPenValid | csBrushValid))) {
        SelectObject(FHandle, GetStockObject(BLACK_PEN));
        SelectObject(FHandle, GetStockObject(WHITE_BRUSH));
        SelectObject(FHandle, GetStockObject(SYSTEM_FONT));
    }
    FState &= ~unsigned(csFontValid | csPenValid | csBrushValid);
}

HDC TCanvas::GetHandle() {
    Changing();
    RequiredState(csAllValid);
    return FHandle;
}

void TCanvas::SetHandle(HDC Value) {
    if (FHandle == Value) return;
    if (FHandle) {
        DeselectHandles();
        POINT p;
        if (GetCurrentPositionEx(FHandle, &p)) FPenPos = p;
        FState &= ~unsigned(csHandleValid);
    }
    FHandle = Value;
    if (Value) {
        FState |= csHandleValid;
        MoveToEx(Value, FPenPos.x, FPenPos.y, nullptr);
    }
}

void TCanvas::RequiredState(unsigned State) {
    unsigned need = State & ~FState;
    if (!need) return;
    if ((need & csHandleValid) && !FHandle) {
        CreateHandle();
        if (!FHandle) throw EInvalidGraphicOperation("Canvas does not allow drawing");
    }
    if (need & csFontValid) CreateFont();
    if (need & csPenValid) CreatePen();
    if (need & csBrushValid) CreateBrush();
}

void TCanvas::CreateFont() {
    SelectObject(FHandle, FFont.GetHandle());
    SetTextColor(FHandle, COLORREF(ColorToRGB(FFont.GetColor())) & 0xFFFFFF);
    FState |= csFontValid;
}

void TCanvas::CreatePen() {
    static constexpr int kModes[] = {R2_BLACK,       R2_WHITE,      R2_NOP,         R2_NOT,
                                     R2_COPYPEN,     R2_NOTCOPYPEN, R2_MERGEPENNOT, R2_MASKPENNOT,
                                     R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN,    R2_NOTMERGEPEN,
                                     R2_MASKPEN,     R2_NOTMASKPEN, R2_XORPEN,      R2_NOTXORPEN};
    SelectObject(FHandle, FPen.GetHandle());
    SetROP2(FHandle, kModes[FPen.GetMode()]);
    FState |= csPenValid;
}

void TCanvas::CreateBrush() {
    SelectObject(FHandle, FBrush.GetHandle());
    COLORREF c = COLORREF(ColorToRGB(FBrush.GetColor())) & 0xFFFFFF;
    if (FBrush.GetStyle() == bsSolid) {
        SetBkColor(FHandle, c);
        SetBkMode(FHandle, OPAQUE);
    } else {
        // A hatch drawn on a background of its own colour would vanish.
        SetBkColor(FHandle, ~c & 0xFFFFFF);
        SetBkMode(FHandle, TRANSPARENT);
    }
    FState |= csBrushValid;
}

void TCanvas::Changing() {
    if (OnChanging) OnChanging(this);
}

void TCanvas::Changed() {
    if (OnChange) OnChange(this);
}

TPoint TCanvas::GetPenPos() {
    RequiredState(csHandleValid);
    POINT p;
    GetCurrentPositionEx(FHandle, &p);
    return p;
}

void TCanvas::SetPenPos(TPoint Value) { MoveTo(Value.x, Value.y); }

TRect TCanvas::GetClipRect() {
    RequiredState(csHandleValid);
    RECT r;
    GetClipBox(FHandle, &r);
    return r;
}

void TCanvas::Lock() {
    FLock.lock();
    ++FLockCount;
}

void TCanvas::Unlock() {
    --FLockCount;
    FLock.unlock();
}

bool TCanvas::TryLock() {
    if (!FLock.try_lock()) return false;
    ++FLockCount;
    return true;
}

TColor TCanvas::GetPixels(int X, int Y) {
    RequiredState(csHandleValid);
    return TColor(::tess::GetPixel(FHandle, X, Y));
}

void TCanvas::SetPixels(int X, int Y, TColor Color) {
    Changing();
    RequiredState(csHandleValid | csPenValid);
    ::tess::SetPixel(FHandle, X, Y, COLORREF(ColorToRGB(Color)) & 0xFFFFFF);
    Changed();
}

#define TESS_DRAW(State, Call)                                                                                         \
    Changing();                                                                                                        \
    RequiredState(State);                                                                                              \
    Call;                                                                                                              \
    Changed();

void TCanvas::Arc(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) {
    TESS_DRAW(csHandleValid | csPenValid, ::tess::Arc(FHandle, X1, Y1, X2, Y2, X3, Y3, X4, Y4))
}

void TCanvas::Chord(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) {
    TESS_DRAW(csHandleValid | csPenValid | csBrushValid, ::tess::Chord(FHandle, X1, Y1, X2, Y2, X3, Y3, X4, Y4))
}

void TCanvas::Pie(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) {
    TESS_DRAW(csHandleValid | csPenValid | csBrushValid, ::tess::Pie(FHandle, X1, Y1, X2, Y2, X3, Y3, X4, Y4))
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source) {
    if (!Canvas) return;
    Changing();
    RequiredState(csHandleValid | csFontValid | csBrushValid);
    HDC src = Canvas->GetHandle();
    StretchBlt(FHandle, Dest.left, Dest.top, Dest.right - Dest.left, Dest.bottom - Dest.top, src, Source.left,
               Source.top, Source.right - Source.left, Source.bottom - Source.top, CopyMode);
    Changed();
}

void TCanvas::Draw(int X, int Y, TGraphic* Graphic) {
    if (!Graphic || Graphic->GetEmpty()) return;
    Changing();
    RequiredState(csHandleValid);
    Graphic->Draw(this, Bounds(X, Y, Graphic->GetWidth(), Graphic->GetHeight()));
    Changed();
}

void TCanvas::StretchDraw(const TRect& Rect, TGraphic* Graphic) {
    if (!Graphic || Graphic->GetEmpty()) return;
    Changing();
    RequiredState(csHandleValid);
    Graphic->Draw(this, Rect);
    Changed();
}

void TCanvas::DrawFocusRect(const TRect& Rect) {
    TESS_DRAW(csHandleValid | csBrushValid, ::tess::DrawFocusRect(FHandle, &Rect))
}

void TCanvas::Ellipse(int X1, int Y1, int X2, int Y2) {
    TESS_DRAW(csHandleValid | csPenValid | csBrushValid, ::tess::Ellipse(FHandle, X1, Y1, X2, Y2))
}

void TCanvas::FillRect(const TRect& Rect) {
    TESS_DRAW(csHandleValid | csBrushValid, ::tess::FillRect(FHandle, &Rect, FBrush.GetHandle()))
}

void TCanvas::FloodFill(int X, int Y, TColor Color, TFillStyle FillStyle) {
    TESS_DRAW(csHandleValid | csBrushValid, ExtFloodFill(FHandle, X, Y, COLORREF(ColorToRGB(Color)) & 0xFFFFFF,
                                                         FillStyle == fsSurface ? FLOODFILLSURFACE : FLOODFILLBORDER))
}

void TCanvas::FrameRect(const TRect& Rect) {
    TESS_DRAW(csHandleValid | csBrushValid, ::tess::FrameRect(FHandle, &Rect, FBrush.GetHandle()))
}

void TCanvas::LineTo(int X, int Y) {
    TESS_DRAW(csHandleValid | csPenValid | csBrushValid, ::tess::LineTo(FHandle, X, Y))
}

void TCanvas::MoveTo(int X, int Y) {
    RequiredState(csHandleValid);
    MoveToEx(FHandle, X, Y, nullptr);
}

void TCanvas::Polygon(const std::vector<TPoint>& Points) {
    if (Points.empty()) return;
    TESS_DRAW(csHandleValid | csPenValid | csBrushValid, ::tess::Polygon(FHandle, Points.data(), int(Points.size())))
}

void TCanvas::Polyline(const std::vector<TPoint>& Points) {
    if (Points.empty()) return;
    TESS_DRAW(csHandleValid | csPenValid | csBrushValid, ::tess::Polyline(FHandle, Points.data(), int(Points.size())))
}

void TCanvas::PolyBezier(const std::vector<TPoint>& Points) {
    if (Points.empty()) return;
    TESS_DRAW(csHandleValid | csPenValid | csBrushValid,
              ::tess::PolyBezier(FHandle, Points.data(), DWORD(Points.size())))
}

void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
    TESS_DRAW(csHandleValid | csPenValid | csBrushValid, ::tess::Rectangle(FHandle, X1, Y1, X2, Y2))
}

void TCanvas::RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3) {
    TESS_DRAW(csHandleValid | csPenValid | csBrushValid, ::tess::RoundRect(FHandle, X1, Y1, X2, Y2, X3, Y3))
}

void TCanvas::Refresh() { DeselectHandles(); }

TSize TCanvas::TextExtent(const std::string& Text) {
    RequiredState(csHandleValid | csFontValid);
    SIZE s{};
    GetTextExtentPoint32(FHandle, Text.data(), int(Text.size()), &s);
    return s;
}

void TCanvas::TextOut(int X, int Y, const std::string& Text) {
    Changing();
    RequiredState(csHandleValid | csFontValid | csBrushValid);
    ExtTextOut(FHandle, X, Y, UINT(TextFlags), nullptr, Text.data(), UINT(Text.size()), nullptr);
    MoveToEx(FHandle, X + TextWidth(Text), Y, nullptr);
    Changed();
}

void TCanvas::TextRect(const TRect& Rect, int X, int Y, const std::string& Text) {
    Changing();
    RequiredState(csHandleValid | csFontValid | csBrushValid);
    UINT options = ETO_CLIPPED | UINT(TextFlags);
    if (FBrush.GetStyle() != bsClear) options |= ETO_OPAQUE;
    ExtTextOut(FHandle, X, Y, options, &Rect, Text.data(), UINT(Text.size()), nullptr);
    Changed();
}
#undef TESS_DRAW

void Frame3D(TCanvas* Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, int Width) {
    if (!Canvas) return;
    Canvas->GetPen()->SetWidth(1);
    --Rect.bottom;
    --Rect.right;
    for (; Width > 0; --Width) {
        Canvas->GetPen()->SetColor(TopColor);
        Canvas->Polyline({{Rect.left, Rect.bottom}, {Rect.left, Rect.top}, {Rect.right, Rect.top}});
        Canvas->GetPen()->SetColor(BottomColor);
        Canvas->Polyline({{Rect.right, Rect.top}, {Rect.right, Rect.bottom}, {Rect.left - 1, Rect.bottom}});
        InflateRect(&Rect, -1, -1);
    }
    ++Rect.bottom;
    ++Rect.right;
}

} // namespace tess
