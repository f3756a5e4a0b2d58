// The anti-aliased canvas over GDI+, with its fall-back to the wrapped canvas.

#include "imaging/core/canvas.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/geometry.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/pixelcolor.h"
#include "imaging/core/pixelroutines.h"
#include "imaging/core/startcode.h"
#include "platform/gdi/gdi.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/sys/exception.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tess {

bool RDGDIPLibraryPresent = true;
const GdipImageDecoder* RDGDIPImageDecoder = nullptr;

namespace {

using TProc = void (*)();

template <typename F>
constexpr TProc P(F Fn) {
    return reinterpret_cast<TProc>(Fn);
}

// The GDI+ library's exports, looked up by name as a loaded library's are.
struct TExport {
    const char* Name;
    TProc Proc;
};

TProc Lookup(const char* Name) {
    // The casts keep the table from being constant data: made at the first
    // look-up, it costs a start that never draws through GDI+ nothing.
    static const TExport kExports[] = {
        {"GdiplusStartup", P(&GdiplusStartup)},
        {"GdiplusShutdown", P(&GdiplusShutdown)},
        {"GdipCreateFromHDC", P(&GdipCreateFromHDC)},
        {"GdipDeleteGraphics", P(&GdipDeleteGraphics)},
        {"GdipCreatePen1", P(&GdipCreatePen1)},
        {"GdipDeletePen", P(&GdipDeletePen)},
        {"GdipDrawLine", P(&GdipDrawLine)},
        {"GdipSetSmoothingMode", P(&GdipSetSmoothingMode)},
        {"GdipSetPenWidth", P(&GdipSetPenWidth)},
        {"GdipSetPenColor", P(&GdipSetPenColor)},
        {"GdipSetPenDashStyle", P(&GdipSetPenDashStyle)},
        {"GdipSetPenDashArray", P(&GdipSetPenDashArray)},
        {"GdipDeleteBrush", P(&GdipDeleteBrush)},
        {"GdipCreateSolidFill", P(&GdipCreateSolidFill)},
        {"GdipFillRectangle", P(&GdipFillRectangle)},
        {"GdipDrawRectangle", P(&GdipDrawRectangle)},
        {"GdipCreateHatchBrush", P(&GdipCreateHatchBrush)},
        {"GdipDrawEllipse", P(&GdipDrawEllipse)},
        {"GdipFillEllipse", P(&GdipFillEllipse)},
        {"GdipDrawPolygonI", P(&GdipDrawPolygonI)},
        {"GdipFillPolygonI", P(&GdipFillPolygonI)},
        {"GdipDrawLinesI", P(&GdipDrawLinesI)},
        {"GdipDrawArc", P(&GdipDrawArc)},
        {"GdipCreatePath", P(&GdipCreatePath)},
        {"GdipAddPathArc", P(&GdipAddPathArc)},
        {"GdipDrawPath", P(&GdipDrawPath)},
        {"GdipFillPath", P(&GdipFillPath)},
        {"GdipDeletePath", P(&GdipDeletePath)},
        {"GdipAddPathLine", P(&GdipAddPathLine)},
        {"GdipSetPenLineJoin", P(&GdipSetPenLineJoin)},
    };
    for (const auto& e : kExports)
        if (std::strcmp(e.Name, Name) == 0) return e.Proc;
    return nullptr;
}

// The bound entry points.
struct TGdip {
    decltype(&GdiplusStartup) Startup;
    decltype(&GdiplusShutdown) Shutdown;
    decltype(&GdipCreateFromHDC) CreateFromHDC;
    decltype(&GdipDeleteGraphics) DeleteGraphics;
    decltype(&GdipCreatePen1) CreatePen1;
    decltype(&GdipDeletePen) DeletePen;
    decltype(&GdipDrawLine) DrawLine;
    decltype(&GdipSetSmoothingMode) SetSmoothingMode;
    decltype(&GdipSetPenWidth) SetPenWidth;
    decltype(&GdipSetPenColor) SetPenColor;
    decltype(&GdipSetPenDashStyle) SetPenDashStyle;
    decltype(&GdipSetPenDashArray) SetPenDashArray;
    decltype(&GdipDeleteBrush) DeleteBrush;
    decltype(&GdipCreateSolidFill) CreateSolidFill;
    decltype(&GdipFillRectangle) FillRectangle;
    decltype(&GdipDrawRectangle) DrawRectangle;
    decltype(&GdipCreateHatchBrush) CreateHatchBrush;
    decltype(&GdipDrawEllipse) DrawEllipse;
    decltype(&GdipFillEllipse) FillEllipse;
    decltype(&GdipDrawPolygonI) DrawPolygonI;
    decltype(&GdipFillPolygonI) FillPolygonI;
    decltype(&GdipDrawLinesI) DrawLinesI;
    decltype(&GdipDrawArc) DrawArc;
    decltype(&GdipCreatePath) CreatePath;
    decltype(&GdipAddPathArc) AddPathArc;
    decltype(&GdipDrawPath) DrawPath;
    decltype(&GdipFillPath) FillPath;
    decltype(&GdipDeletePath) DeletePath;
    decltype(&GdipAddPathLine) AddPathLine;
    decltype(&GdipSetPenLineJoin) SetPenLineJoin;
};

bool gEnabled = false;
bool gLoaded = false; // the library handle is held
int32_t gUseCount = 0;
uintptr_t gToken = 0;
TGdip gdip{};

template <typename F>
void Bind(F& Slot, const char* Name) {
    Slot = reinterpret_cast<F>(Lookup(Name));
}

void BindAll() {
    Bind(gdip.Startup, "GdiplusStartup");
    Bind(gdip.Shutdown, "GdiplusShutdown");
    Bind(gdip.CreateFromHDC, "GdipCreateFromHDC");
    Bind(gdip.DeleteGraphics, "GdipDeleteGraphics");
    Bind(gdip.CreatePen1, "GdipCreatePen1");
    Bind(gdip.DeletePen, "GdipDeletePen");
    Bind(gdip.DrawLine, "GdipDrawLine");
    Bind(gdip.SetSmoothingMode, "GdipSetSmoothingMode");
    Bind(gdip.SetPenWidth, "GdipSetPenWidth");
    Bind(gdip.SetPenColor, "GdipSetPenColor");
    Bind(gdip.SetPenDashStyle, "GdipSetPenDashStyle");
    Bind(gdip.SetPenDashArray, "GdipSetPenDashArray");
    Bind(gdip.DeleteBrush, "GdipDeleteBrush");
    Bind(gdip.CreateSolidFill, "GdipCreateSolidFill");
    Bind(gdip.FillRectangle, "GdipFillRectangle");
    Bind(gdip.DrawRectangle, "GdipDrawRectangle");
    Bind(gdip.CreateHatchBrush, "GdipCreateHatchBrush");
    Bind(gdip.DrawEllipse, "GdipDrawEllipse");
    Bind(gdip.FillEllipse, "GdipFillEllipse");
    Bind(gdip.DrawPolygonI, "GdipDrawPolygonI");
    Bind(gdip.FillPolygonI, "GdipFillPolygonI");
    Bind(gdip.DrawLinesI, "GdipDrawLinesI");
    Bind(gdip.DrawArc, "GdipDrawArc");
    Bind(gdip.CreatePath, "GdipCreatePath");
    Bind(gdip.AddPathArc, "GdipAddPathArc");
    Bind(gdip.DrawPath, "GdipDrawPath");
    Bind(gdip.FillPath, "GdipFillPath");
    Bind(gdip.DeletePath, "GdipDeletePath");
    Bind(gdip.AddPathLine, "GdipAddPathLine");
    Bind(gdip.SetPenLineJoin, "GdipSetPenLineJoin");
}

int RoundEven(double V) { return int(std::nearbyint(V)); }

int64_t Glyphs(const std::string& Text) {
    // Every byte but a continuation byte starts a character.
    return std::count_if(Text.begin(), Text.end(), [](char C) { return (uint8_t(C) & 0xC0) != 0x80; });
}

// Text goes through the class-library canvas. Within a load it pays the load's
// meter before any is laid out, at what it was measured to cost here
// (bench/imaging_vectwork_bench.cpp, TextWork, LineLengths and LetterHeights),
// in nanoseconds paid as glyphs: a character measured kMeasuredNs, and for a
// drawn text kShownNs for each character that can show within the surface and
// Clip and kHiddenNs for each that cannot (laid out and clipped away); the
// drawing layer pays for the call and the pixels it writes. A character of a
// drawn text of more than kLongText characters costs 300-700 ns and 140 bytes
// (LineLengths, 100,000 to a million characters); one only measured costs
// as a short text's from 17 ns, more past a hundred thousand, which the
// load's clock judges. False once the meter refuses.
constexpr double kMeasuredNs = 25;
constexpr double kShownNs = 300;
constexpr double kHiddenNs = 150;
constexpr double kLongTextNs = 300;
constexpr int64_t kLongText = 20000;
// At least a glyph, for an empty text too.
bool PayTextNs(double Ns) {
    return RDLoadNsAllowed(TRDLoadWork::Glyph, std::max(Ns, double(RDLoadPrice(TRDLoadWork::Glyph))));
}
bool PayText(TCanvas* Canvas, const std::string& Text, bool Drawn, const TRect* Clip = nullptr) {
    if (RDLoadWorkBudget() <= 0) return true; // outside a load
    const int64_t glyphs = Glyphs(Text);
    if (!Drawn) return PayTextNs(double(glyphs) * kMeasuredNs);
    if (glyphs > kLongText) return PayTextNs(double(glyphs) * kLongTextNs);
    LOGFONT lf{};
    GetObject(Canvas->GetFont()->GetHandle(), sizeof lf, &lf);
    const double height = std::max(std::abs(double(lf.lfHeight)), 1.0) * 1.25;
    const double width = lf.lfWidth ? 2 * std::abs(double(lf.lfWidth)) : height;
    DCSURFACE s;
    double w = 0, h = 0;
    if (GetDCSurface(Canvas->GetHandle(), &s)) w = s.Width, h = s.Height;
    if (Clip)
        w = std::clamp(double(Clip->right) - Clip->left, 0.0, w),
        h = std::clamp(double(Clip->bottom) - Clip->top, 0.0, h);
    // No glyph is narrower than a fifth of its cell; a turned text may run either way.
    const int64_t shown = std::min<int64_t>(glyphs, int64_t(std::max(w, h) / (width / 5)) + 2);
    return PayTextNs(double(shown) * kShownNs + double(glyphs - shown) * kHiddenNs);
}

// Past a refusal text is not measured but given an extent of half the font's
// height a character: what lays it out ends soon, and draws nothing.
TSize NominalExtent(TCanvas* Canvas, const std::string& Text) {
    const int h = std::max(1, std::abs(Canvas->GetFont()->GetHeight()));
    return TSize{int(std::min<int64_t>(Glyphs(Text) * std::max(1, h / 2), INT32_MAX)), h};
}

} // namespace

// ---- Unit routines -----------------------------------------------------------------

void RDGDIPLoad() {
    ++gUseCount;
    if (!gEnabled || gLoaded) return;
    if (!RDGDIPLibraryPresent) return;
    gLoaded = true;
    BindAll();
    GdiplusStartupInput in;
    if (gdip.Startup) gdip.Startup(&gToken, &in, nullptr);
}

void RDGDIPUnload() {
    --gUseCount;
    if (gLoaded && gUseCount == 0) {
        if (gdip.Shutdown) gdip.Shutdown(gToken);
        gLoaded = false;
        gdip = TGdip{};
    }
}

bool RDGDIPLoaded() { return gLoaded; }
bool RDGDIPEnabled() { return gEnabled && gLoaded; }

RD_START_CODE void RDGDIPInitialize() {
    gEnabled = true;
    gLoaded = false;
    gUseCount = 0;
    GdipSetImageDecoder(RDGDIPImageDecoder);
}

void RDGDIPFinalize() {}

// ---- TRDPen --------------------------------------------------------------------------

TRDPen::TRDPen(TPen* Pen)
    : FPen(Pen), FColor(Pen->GetColor()), FWidth(float(Pen->GetWidth())), FStyle(Pen->GetStyle()),
      FMode(Pen->GetMode()) {
    if (RDGDIPEnabled()) CreateGDIPPen();
}

// GDI+ objects are freed even after GDI+ was unloaded: they would leak otherwise.
TRDPen::~TRDPen() {
    if (FGPPen) GdipDeletePen(FGPPen);
}

void TRDPen::CreateGDIPPen() {
    if (FGPPen) gdip.DeletePen(FGPPen);
    FGPPen = nullptr;
    gdip.CreatePen1(GetARGB(), FWidth, UnitPixel, &FGPPen);
    if (!FGPPen) throw Exception("Cannot create TRDPen. GdipCreatePen1 failed.");
    ApplyStyle();
    gdip.SetPenLineJoin(FGPPen, FLineJoin);
}

uint32_t TRDPen::GetARGB() const { return RDColorToRGBA(FColor, FStyle == psClear ? 0 : uint8_t(FTransparency)); }

void TRDPen::SetColor(TColor Value) {
    FColor = Value;
    if (RDGDIPEnabled() && FGPPen) gdip.SetPenColor(FGPPen, GetARGB());
    FPen->SetColor(Value);
}

void TRDPen::SetTransparency(int Value) {
    FTransparency = Value;
    if (RDGDIPEnabled() && FGPPen) gdip.SetPenColor(FGPPen, GetARGB());
}

void TRDPen::SetWidth(float Value) {
    FWidth = Value;
    if (RDGDIPEnabled() && FGPPen) gdip.SetPenWidth(FGPPen, Value);
    FPen->SetWidth(int(Value));
}

void TRDPen::ApplyStyle() {
    if (!FGPPen) return;
    switch (FStyle) {
    case psClear:
        gdip.SetPenColor(FGPPen, GetARGB());
        gdip.SetPenDashStyle(FGPPen, DashStyleSolid);
        break;
    case psInsideFrame: gdip.SetPenDashStyle(FGPPen, DashStyleSolid); break;
    default: gdip.SetPenDashStyle(FGPPen, int(FStyle)); break; // unsupported styles keep the last
    }
}

void TRDPen::SetStyle(TPenStyle Value) {
    FStyle = Value;
    if (RDGDIPEnabled()) {
        // Leaving psClear brings the colour's alpha back.
        if (FGPPen) gdip.SetPenColor(FGPPen, GetARGB());
        ApplyStyle();
    }
    FPen->SetStyle(Value);
}

void TRDPen::SetMode(TPenMode Value) {
    FMode = Value;
    FPen->SetMode(Value);
}

void TRDPen::SetLineJoin(uint8_t Value) {
    FLineJoin = Value;
    if (RDGDIPEnabled() && FGPPen) gdip.SetPenLineJoin(FGPPen, Value);
}

void TRDPen::SetHandle(HPEN Value) { FPen->SetHandle(Value); }

// ---- TRDBrush ------------------------------------------------------------------------

TRDBrush::TRDBrush(TBrush* Brush) : FBrush(Brush), FColor(Brush->GetColor()), FStyle(Brush->GetStyle()) {
    if (RDGDIPEnabled()) CreateGDIPBrush();
}

TRDBrush::~TRDBrush() {
    if (FGPBrush) GdipDeleteBrush(FGPBrush);
}

void TRDBrush::CreateGDIPBrush() {
    if (FGPBrush) gdip.DeleteBrush(FGPBrush);
    FGPBrush = nullptr;
    switch (FStyle) {
    case bsSolid:
    case bsClear:
        gdip.CreateSolidFill(GetARGB(), &FGPBrush);
        if (!FGPBrush) throw Exception("Cannot create TRDBrush. GdipCreateSolidFill failed.");
        break;
    case bsHorizontal:
    case bsVertical:
    case bsFDiagonal:
    case bsBDiagonal:
    case bsCross:
    case bsDiagCross:
        gdip.CreateHatchBrush(int(FStyle) - 2, GetARGB(),
                              RDColorToRGBA(FHatchBackColor, uint8_t(FHatchBackTransparency)), &FGPBrush);
        if (!FGPBrush) throw Exception("Cannot create TRDBrush. GdipCreateHatchBrush failed.");
        break;
    }
}

uint32_t TRDBrush::GetARGB() const { return RDColorToRGBA(FColor, FStyle == bsClear ? 0 : uint8_t(FTransparency)); }

void TRDBrush::SetColor(TColor Value) {
    FColor = Value;
    if (RDGDIPEnabled()) CreateGDIPBrush();
    FBrush->SetColor(Value);
}

void TRDBrush::SetTransparency(int Value) {
    FTransparency = Value;
    if (RDGDIPEnabled()) CreateGDIPBrush();
}

void TRDBrush::SetStyle(TBrushStyle Value) {
    FStyle = Value;
    if (RDGDIPEnabled()) CreateGDIPBrush();
    FBrush->SetStyle(Value);
}

// ---- TRDCanvas -------------------------------------------------------------------------

TRDCanvas::TRDCanvas(TCanvas* Canvas, bool AntiAlias, bool UseGDIPlus)
    : FCanvas(Canvas), FPen(std::make_unique<TRDPen>(Canvas->GetPen())),
      FBrush(std::make_unique<TRDBrush>(Canvas->GetBrush())) {
    FUseGDIPlus = UseGDIPlus && RDGDIPEnabled();
    if (FUseGDIPlus) {
        gdip.CreateFromHDC(FCanvas->GetHandle(), &FGraphics);
        if (!FGraphics) throw Exception("Cannot create TRDCanvas. GdipCreateFromHDC failed.");
        SetSmoothingMode(AntiAlias ? rdsmAntiAlias : rdsmHighSpeed);
    }
}

TRDCanvas::~TRDCanvas() {
    FBrush.reset();
    FPen.reset();
    if (FGraphics) GdipDeleteGraphics(FGraphics);
}

void TRDCanvas::SetSmoothingMode(TRDSmoothingMode Mode) {
    if (FUseGDIPlus) gdip.SetSmoothingMode(FGraphics, int(Mode) - 1);
}

void TRDCanvas::TextOut(int X, int Y, const std::string& Text) {
    if (PayText(FCanvas, Text, true)) FCanvas->TextOut(X, Y, Text);
}
void TRDCanvas::TextRect(const TRect& Rect, int X, int Y, const std::string& Text) {
    if (PayText(FCanvas, Text, true, &Rect)) FCanvas->TextRect(Rect, X, Y, Text);
}
TSize TRDCanvas::TextExtent(const std::string& Text) {
    return PayText(FCanvas, Text, false) ? FCanvas->TextExtent(Text) : NominalExtent(FCanvas, Text);
}
int TRDCanvas::TextWidth(const std::string& Text) {
    return PayText(FCanvas, Text, false) ? FCanvas->TextWidth(Text) : NominalExtent(FCanvas, Text).cx;
}
int TRDCanvas::TextHeight(const std::string& Text) {
    return PayText(FCanvas, Text, false) ? FCanvas->TextHeight(Text) : NominalExtent(FCanvas, Text).cy;
}

void TRDCanvas::MoveTo(int X, int Y) {
    FPosX = X, FPosY = Y;
    if (!FUseGDIPlus) FCanvas->MoveTo(X, Y);
}

void TRDCanvas::SetPenPos(TPoint Point) {
    FPosX = Point.x, FPosY = Point.y;
    if (!FUseGDIPlus) FCanvas->SetPenPos(Point);
}

void TRDCanvas::LineTo(int X, int Y) {
    if (FUseGDIPlus) {
        gdip.DrawLine(FGraphics, FPen->GetGDIPPen(), REAL(FPosX), REAL(FPosY), REAL(X), REAL(Y));
        FPosX = X, FPosY = Y;
    } else {
        FCanvas->LineTo(X, Y);
    }
}

void TRDCanvas::DrawLine(int X1, int Y1, int X2, int Y2) {
    if (FUseGDIPlus) gdip.DrawLine(FGraphics, FPen->GetGDIPPen(), REAL(X1), REAL(Y1), REAL(X2), REAL(Y2));
    else FCanvas->Polygon({Point(X1, Y1), Point(X2, Y2)});
}

void TRDCanvas::FillRect(const TRect& Rect) {
    if (!FUseGDIPlus) {
        FCanvas->FillRect(Rect);
        return;
    }
    int32_t x1 = Rect.left, y1 = Rect.top, x2 = Rect.right, y2 = Rect.bottom;
    RDOrderRect(x1, y1, x2, y2);
    gdip.FillRectangle(FGraphics, FBrush->GetGDIPBrush(), REAL(x1), REAL(y1), REAL(x2 - x1 - 1), REAL(y2 - y1 - 1));
}

void TRDCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
    if (!FUseGDIPlus) {
        FCanvas->Rectangle(X1, Y1, X2, Y2);
        return;
    }
    int32_t x1 = X1, y1 = Y1, x2 = X2, y2 = Y2;
    RDOrderRect(x1, y1, x2, y2);
    if (Filled())
        gdip.FillRectangle(FGraphics, FBrush->GetGDIPBrush(), REAL(x1), REAL(y1), REAL(x2 - x1 - 1), REAL(y2 - y1 - 1));
    gdip.DrawRectangle(FGraphics, FPen->GetGDIPPen(), REAL(x1), REAL(y1), REAL(x2 - x1 - 1), REAL(y2 - y1 - 1));
}

void TRDCanvas::EllipseBox(TRect R, float W, float& X, float& Y, float& Width, float& Height) {
    int x1 = R.left, y1 = R.top, x2 = R.right, y2 = R.bottom;
    if (W != 1.0f) {
        int h = RoundEven(W / 2);
        if (x1 > x2) x1 += h;
        if (x1 <= x2 && h >= x2 - x1 - 1) x2 = x1 + h;
        if (x1 > x2 && h >= x1 - x2 - 1) x2 = x1 - h;
        if (y1 > y2) y1 += h;
        if (y1 <= y2 && h >= y2 - y1 - 1) y2 = y1 + h;
        if (y1 > y2 && h >= y1 - y2 - 1) y2 = y1 - h;
        if (x1 == x2 - h) x1 -= h;
        if (y1 == y2 - h) y1 -= h;
        if (x1 == x2) x1 -= h + 1, y2 -= h + 1;
        if (y1 == y2) y1 -= h + 1, y2 -= h + 1;
        if (x1 > x2) x1 -= h, x2 -= h - 1;
    }
    X = float(x1), Y = float(y1), Width = float(x2 - x1 - 1), Height = float(y2 - y1 - 1);
}

void TRDCanvas::EllipseRect(const TRect& Rect) {
    if (!FUseGDIPlus) {
        FCanvas->Ellipse(Rect);
        return;
    }
    float x, y, w, h;
    EllipseBox(Rect, FPen->GetWidth(), x, y, w, h);
    if (Filled()) gdip.FillEllipse(FGraphics, FBrush->GetGDIPBrush(), x, y, w, h);
    gdip.DrawEllipse(FGraphics, FPen->GetGDIPPen(), x, y, w, h);
}

void TRDCanvas::Ellipse(int X1, int Y1, int X2, int Y2) { EllipseRect(tess::Rect(X1, Y1, X2, Y2)); }

void TRDCanvas::Polygon(const std::vector<TPoint>& Points) {
    if (!FUseGDIPlus) {
        FCanvas->Polygon(Points);
        return;
    }
    std::vector<GpPoint> p;
    for (const TPoint& q : Points) p.push_back({q.x, q.y});
    gdip.DrawPolygonI(FGraphics, FPen->GetGDIPPen(), p.data(), int(p.size()));
    if (Filled()) gdip.FillPolygonI(FGraphics, FBrush->GetGDIPBrush(), p.data(), int(p.size()), FillModeAlternate);
}

void TRDCanvas::Polyline(const std::vector<TPoint>& Points) {
    if (!FUseGDIPlus) {
        FCanvas->Polyline(Points);
        return;
    }
    std::vector<GpPoint> p;
    for (const TPoint& q : Points) p.push_back({q.x, q.y});
    gdip.DrawLinesI(FGraphics, FPen->GetGDIPPen(), p.data(), int(p.size()));
}

void TRDCanvas::Arc(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) {
    if (!FUseGDIPlus) {
        FCanvas->Arc(X1, Y1, X2, Y2, X3, Y3, X4, Y4);
        return;
    }
    int cx = (X1 + X2) / 2, cy = (Y1 + Y2) / 2;
    double a = RDLineAngle(cx, cy, X4, Y4);
    double s = RDAngleAtVertex(X3, Y3, cx, cy, X4, Y4);
    gdip.DrawArc(FGraphics, FPen->GetGDIPPen(), REAL(X1), REAL(Y1), REAL(X2 - X1 + 1), REAL(Y2 - Y1 + 1),
                 REAL(-a * 180 / M_PI), REAL(s * 180 / M_PI));
}

void TRDCanvas::RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3) {
    if (!FUseGDIPlus) {
        FCanvas->RoundRect(X1, Y1, X2, Y2, X3, Y3);
        return;
    }
    int32_t x1 = X1, y1 = Y1, x2 = X2, y2 = Y2;
    RDOrderRect(x1, y1, x2, y2);
    int w = x2 - x1, h = y2 - y1;
    X3 = std::min(X3, w), Y3 = std::min(Y3, h);
    GpPath* path = nullptr;
    gdip.CreatePath(FillModeAlternate, &path);
    if (!path) return;
    REAL ew = REAL(X3), eh = REAL(Y3);
    gdip.AddPathArc(path, REAL(x1), REAL(y1), ew, eh, 180, 90);
    gdip.AddPathArc(path, REAL(x1 + w - X3), REAL(y1), ew, eh, 270, 90);
    gdip.AddPathArc(path, REAL(x1 + w - X3), REAL(y1 + h - Y3), ew, eh, 0, 90);
    gdip.AddPathArc(path, REAL(x1), REAL(y1 + h - Y3), ew, eh, 90, 90);
    gdip.AddPathLine(path, REAL(x1), REAL(y1 + h - Y3), REAL(x1), REAL(y1) + REAL(Y3) / 2);
    if (Filled()) gdip.FillPath(FGraphics, FBrush->GetGDIPBrush(), path);
    gdip.DrawPath(FGraphics, FPen->GetGDIPPen(), path);
    gdip.DeletePath(path);
}

} // namespace tess
