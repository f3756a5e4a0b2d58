// The vector view's side of painting: the layer over the back buffer, fast
// drawing while the button is held, and burning objects into an image.
#include "imaging/vector/rododuzvect.h"
#include "imaging/vector/vectmeasure.h"
#include "imaging/vector/vectpaint.h"
#include "imaging/vector/vectpaintreach.h"
#include "imaging/view/viewunit.h"
#include "platform/classlib/timer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

namespace tess {

namespace {
constexpr unsigned kFastDrawInterval = 50;

// The feedback of a running interaction is drawn by inverting pixels, so it
// shows on any image. Each pixel is inverted once, even where lines meet.
class TInvertedPixels {
public:
    void Line(TPoint A, TPoint B) {
        const int64_t dx = std::abs(int64_t(B.x) - A.x), dy = -std::abs(int64_t(B.y) - A.y);
        const int sx = A.x < B.x ? 1 : -1, sy = A.y < B.y ? 1 : -1;
        int64_t err = dx + dy, x = A.x, y = A.y;
        for (;;) {
            Add(x, y);
            if (x == B.x && y == B.y) break;
            const int64_t e2 = 2 * err;
            if (e2 >= dy) err += dy, x += sx;
            if (e2 <= dx) err += dx, y += sy;
        }
    }
    void Box(TPoint A, TPoint B) {
        Line(A, {B.x, A.y});
        Line({B.x, A.y}, B);
        Line(B, {A.x, B.y});
        Line({A.x, B.y}, A);
    }
    // Inside the box from A to B, one past its larger corner.
    void Ellipse(TPoint A, TPoint B) {
        const double l = std::min(A.x, B.x), r = std::max(A.x, B.x) + 1;
        const double t = std::min(A.y, B.y), b = std::max(A.y, B.y) + 1;
        const double cx = (l + r) / 2 - 0.5, cy = (t + b) / 2 - 0.5, rx = (r - l - 1) / 2, ry = (b - t - 1) / 2;
        // Walk both axes so that the steep and the flat parts have no gaps.
        for (int64_t x = int64_t(l); x < int64_t(r); ++x) {
            const double u = rx > 0 ? (x - cx) / rx : 0, h = ry * std::sqrt(std::max(0.0, 1 - u * u));
            Add(x, std::llround(cy - h));
            Add(x, std::llround(cy + h));
        }
        for (int64_t y = int64_t(t); y < int64_t(b); ++y) {
            const double v = ry > 0 ? (y - cy) / ry : 0, w = rx * std::sqrt(std::max(0.0, 1 - v * v));
            Add(std::llround(cx - w), y);
            Add(std::llround(cx + w), y);
        }
    }
    void Apply(TRDBitmap& Target) {
        std::sort(FPoints.begin(), FPoints.end());
        FPoints.erase(std::unique(FPoints.begin(), FPoints.end()), FPoints.end());
        for (const auto& [y, x] : FPoints) {
            uint8_t* p = Target.GetScanline(int(y)) + 3 * x;
            p[0] = uint8_t(~p[0]), p[1] = uint8_t(~p[1]), p[2] = uint8_t(~p[2]);
        }
    }
    int64_t Width = 0, Height = 0;

private:
    void Add(int64_t X, int64_t Y) {
        if (X >= 0 && Y >= 0 && X < Width && Y < Height) FPoints.emplace_back(Y, X);
    }
    std::vector<std::pair<int64_t, int64_t>> FPoints;
};

// Pixels to invert in Target, each once; none in a bitmap that is not 24-bit.
TInvertedPixels InvertedOver(TRDBitmap& Target) {
    TInvertedPixels px;
    if (Target.GetPixelFormat() == rd24RGB) px.Width = Target.GetWidth(), px.Height = Target.GetHeight();
    return px;
}
} // namespace

void TRododUzVect::GetRulerUnitFactors(uint8_t Unit, double& FX, double& FY, std::string& Name) {
    GetUnitFactors(FX, FY, Unit);
    Name = RDUnitName(Unit < kRDUnitCount ? int(Unit) : int(rduPIXELS));
}

TRDVectPaintOptions TRododUzVect::PaintOptions(bool Antialias) {
    TRDVectPaintOptions o;
    o.Antialias = Antialias;
    o.ZoomObjectsWidth = FZoomObjectsWidth;
    o.RulerTextUpright = RulerTextUpright;
    o.AngleBelow180 = AngleBelow180;
    o.FloatDigits = FFloatDigits;
    o.EditingObject = FEditing;
    o.BitmapFilter = FBitmapResampleFilter;
    o.Supersample = FSupersampleObjects;
    o.RulerUnit = [this](uint8_t Unit, double& FX, double& FY, std::string& Name) {
        GetRulerUnitFactors(Unit, FX, FY, Name);
    };
    return o;
}

void TRododUzVect::SetObjAntialias(bool Value) {
    if (FObjAntialias == Value) return;
    FObjAntialias = Value;
    Update();
}

void TRododUzVect::SetSupersampleObjects(bool Value) {
    FSupersampleObjects = Value;
    Update();
}

void TRododUzVect::SetZoomObjectsWidth(bool Value) {
    if (FZoomObjectsWidth == Value) return;
    FZoomObjectsWidth = Value;
    Update();
}

void TRododUzVect::SetBitmapResampleFilter(TResampleFilter Value) {
    if (FBitmapResampleFilter == Value) return;
    FBitmapResampleFilter = Value;
    Update();
}

void TRododUzVect::PaintTo(TRDBitmap* Dest, const TRect* Clip, bool DrawBackground, bool DrawGadgets) {
    TRododUzView::PaintTo(Dest, Clip, DrawBackground, DrawGadgets);
    if (ObjectsPaintLock == 0 && Dest && (GetObjectsCount() > 0 || GetSelObjectCount() > 0)) DrawVectorLayer(Dest);
    if (Dest && DrawGadgets) DrawInteraction(*Dest);
}

void TRododUzVect::DrawRubberLine(TRDBitmap& Target, TPoint From, TPoint To) {
    TInvertedPixels px = InvertedOver(Target);
    px.Line(From, To);
    px.Apply(Target);
}

void TRododUzVect::DrawRubberBox(TRDBitmap& Target, TPoint From, TPoint To) {
    TInvertedPixels px = InvertedOver(Target);
    px.Box(From, To);
    px.Apply(Target);
}

void TRododUzVect::DrawRubberEllipse(TRDBitmap& Target, TPoint From, TPoint To) {
    TInvertedPixels px = InvertedOver(Target);
    px.Ellipse(From, To);
    px.Apply(Target);
}

void TRododUzVect::DrawRulerPreview(TRDBitmap& Target, TPoint From, TPoint To) {
    TInvertedPixels px = InvertedOver(Target);
    px.Line(From, To);
    if (FDefault.RulerType != vrtGraduated && FDefault.RulerType <= vrtTextAtEnd) {
        // The bars across both ends.
        const double dx = To.x - From.x, dy = To.y - From.y, len = std::hypot(dx, dy);
        const double bar = 9 * GetZoomX() / 100;
        if (len != 0) {
            const int bx = int(std::lround(-dy / len * bar)), by = int(std::lround(dx / len * bar));
            for (TPoint p : {From, To}) px.Line({p.x + bx, p.y + by}, {p.x - bx, p.y - by});
        }
    } else {
        double fx = 1, fy = 1;
        std::string name;
        GetRulerUnitFactors(FDefault.RulerUnit, fx, fy, name);
        const double zx = GetZoomX() / 100, zy = GetZoomY() / 100;
        for (const TRDRulerTick& t : RDRulerTicks(From.x, From.y, To.x, To.y, fx, fy, zx, zy))
            px.Line({int(std::lround(t.X1)), int(std::lround(t.Y1))}, {int(std::lround(t.X2)), int(std::lround(t.Y2))});
    }
    px.Apply(Target);
}

void TRododUzVect::DrawAnglePreview(TRDBitmap& Target, TPoint Pointer) {
    if (FAngle < 0 || FAngle >= GetObjectsCount()) return;
    // The arms set so far, and the next one to the pointer.
    auto client = [&](TPoint P) { return TPoint{BitmapToClientX(P.x), BitmapToClientY(P.y)}; };
    TInvertedPixels px = InvertedOver(Target);
    const auto& a = FStore.Objects[FAngle].AnglePoints;
    TPoint last{kVectUnset, kVectUnset};
    for (const TPoint& p : a) {
        if (p.x == kVectUnset) break;
        if (last.x != kVectUnset) px.Line(client(last), client(p));
        last = p;
    }
    if (last.x != kVectUnset && a[2].x == kVectUnset) px.Line(client(last), Pointer);
    px.Apply(Target);
}

void TRododUzVect::DrawInteraction(TRDBitmap& Target) {
    if (Target.IsEmpty() || Target.GetPixelFormat() != rd24RGB) return;
    if (FButtonDown && FAction != vokNone && (FDefault.Flags & rdvfSizeable)) {
        // The shape of the object being drawn, from the press to the pointer.
        switch (FAction) {
        case vokLine:
        case vokLabelLine: DrawRubberLine(Target, FPressPt, FCurPt); break;
        case vokEllipse: DrawRubberEllipse(Target, FPressPt, FCurPt); break;
        case vokRuler: DrawRulerPreview(Target, FPressPt, FCurPt); break;
        default: DrawRubberBox(Target, FPressPt, FCurPt); break;
        }
    } else if (FButtonDown && FRubberBand) {
        DrawRubberBox(Target, FPressPt, FCurPt);
    } else if (!FButtonDown && FPolyline >= 0 && FPolyline < GetObjectsCount()) {
        const std::vector<TPoint> points = GetPolylineImagePoints(FPolyline);
        if (!points.empty())
            DrawRubberLine(Target, TPoint{BitmapToClientX(points.back().x), BitmapToClientY(points.back().y)}, FCurPt);
    } else if (!FButtonDown && FAngle >= 0 && FAngle < GetObjectsCount()) {
        DrawAnglePreview(Target, FCurPt);
    }
}

void TRododUzVect::Paint() {
    // While the button is held, objects are drawn plainly; the timer brings
    // the full drawing back once it is let go.
    if (FastDragDrawing && !FFastDrawing && !(FFastTimer && FFastTimer->GetEnabled()) && RDIsLeftButtonDown()) {
        FFastDrawing = true;
        if (!FFastTimer) {
            FFastTimer = std::make_unique<TTimer>(nullptr);
            FFastTimer->SetInterval(kFastDrawInterval);
            FFastTimer->SetOnTimer([this](TObject* Sender) { FastDrawTimer(Sender); });
        }
        FFastTimer->SetEnabled(true);
    }
    TRododUzView::Paint();
    // The repaint covered the hint: what it saved is stale.
    FHintSave.reset();
    // The filtered repaint that follows a delay would cover it again.
    if (!IsFilterDelayPending()) DrawMeasureHint(kKeepHintPos, kKeepHintPos);
}

void TRododUzVect::FastDrawTimer(TObject*) {
    if (RDIsLeftButtonDown()) return;
    FFastTimer->SetEnabled(false);
    FFastDrawing = false;
    Update();
}

void TRododUzVect::DrawVectorLayer(TRDBitmap* Target) {
    if (!FPainter) FPainter = std::make_unique<TRDVectPainter>();
    TRDVectPaintOptions o = PaintOptions(FObjAntialias);
    o.OnView = true;
    o.Fast = FFastDrawing && FastDragDrawing;
    o.Dragging = FDragging;
    FDrawnCount = FPainter->Draw(*this, *Target, kVectAll, o);
    TRDVectGripStyle g;
    g.Radius = GripRadius;
    g.Round = GripRound;
    g.OutlineColor = GripOutline->GetColor();
    g.OutlineWidth = GripOutline->GetWidth();
    g.OutlineStyle = GripOutline->GetStyle();
    g.OutlineMode = GripOutline->GetMode();
    g.FillColor = GripFill->GetColor();
    g.FillStyle = GripFill->GetStyle();
    g.CentreGrip = MoveByCentreGrip;
    g.Image = FGripImage->GetGraphic();
    FPainter->DrawGrips(*this, *Target, g);
    if (HasVi(viEditPolyline) && GetSelObjectCount() == 1)
        if (const TRDVectObject* o = GetObjRecord(GetSelObject(0))) FPainter->DrawPolylineMarks(*o, *Target);
}

void TRododUzVect::DrawObjectsToBitmap(TRDBitmap* Bitmap, bool Antialias, int hobj) {
    if (!Bitmap || Bitmap->IsEmpty()) return;
    // A painter of its own: its planes, as large as the image, go with it.
    TRDVectPainter painter;
    TRDVectPaintOptions o = PaintOptions(Antialias);
    // Never in the plain fast way. Anti-aliasing here is the canvas's own, as
    // it is wherever that canvas smooths: only the view's setting supersamples.
    o.Fast = false;
    if (Bitmap->GetPixelFormat() == rd24RGB) {
        painter.Draw(*this, *Bitmap, hobj, o);
        return;
    }
    // Other formats are drawn on through a 24-bit copy and converted back.
    const TRDPixelFormat format = Bitmap->GetPixelFormat();
    TRDBitmap work;
    work.Assign(Bitmap);
    work.SetPixelFormat(rd24RGB);
    if (work.IsEmpty() || work.GetPixelFormat() != rd24RGB) return;
    painter.Draw(*this, work, hobj, o);
    work.SetPixelFormat(format);
    Bitmap->AssignImage(&work);
    if (work.HasAlphaChannel()) Bitmap->GetAlphaChannel()->AssignImage(work.GetAlphaChannel());
}

TRDVectCover TRododUzVect::ObjectsDrawCover(int Width, int Height, bool Antialias) {
    if (Width <= 0 || Height <= 0) return {};
    TRDVectPaintOptions o = PaintOptions(Antialias);
    o.Fast = false;
    return RDVectDrawCover(*this, Width, Height, o);
}

bool TRododUzVect::ObjectsChargedAsPlainBitmaps(int Width, int Height, bool Antialias) {
    TRDVectPaintOptions o = PaintOptions(Antialias);
    o.Fast = false;
    return RDVectChargePlainBitmaps(*this, Width, Height, o);
}

TRDBitmap* TRododUzVect::CoveringBitmap(int Width, int Height, bool Antialias) {
    TRDVectPaintOptions o = PaintOptions(Antialias);
    o.Fast = false;
    return RDVectCoveringBitmap(*this, Width, Height, o);
}

bool TRododUzVect::DrawObjectsOnGround(int Width, int Height, TColor Ground, bool Antialias) {
    TRDVectPainter painter;
    TRDVectPaintOptions o = PaintOptions(Antialias);
    o.Fast = false; // as DrawObjectsToBitmap draws
    if (!painter.DrawOnGround(*this, *GetRDBitmap(), Width, Height, Ground, o)) return false;
    Update();
    ImageChange();
    return true;
}

void TRododUzVect::CopyObjectsToBack(bool Antialias) {
    DrawObjectsToBitmap(GetRDBitmap(), Antialias, kVectAll);
    Update();
    ImageChange();
}

} // namespace tess
