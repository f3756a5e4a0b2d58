// The vector view's side of painting: the layer over the back buffer, fast
// drawing while the button is held, and burning objects into an image.
#include "imaging/vector/rododuzvect.h"
#include "imaging/vector/vectmeasure.h"
#include "imaging/vector/vectpaint.h"
#include "imaging/view/viewunit.h"
#include "platform/classlib/timer.h"

namespace tess {

namespace {
constexpr unsigned kFastDrawInterval = 50;
} // namespace

void TRododUzVect::GetRulerUnitFactors(uint8_t Unit, double& FX, double& FY, std::string& Name) {
    GetUnitFactors(FX, FY, Unit);
    Name = RDUnitName(Unit < kRDUnitCount ? Unit : rduPIXELS);
}

void TRododUzVect::SetObjAntialias(bool Value) {
    if (FObjAntialias == Value) return;
    FObjAntialias = Value;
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
}

void TRododUzVect::FastDrawTimer(TObject*) {
    if (RDIsLeftButtonDown()) return;
    FFastTimer->SetEnabled(false);
    FFastDrawing = false;
    Update();
}

void TRododUzVect::DrawVectorLayer(TRDBitmap* Target) {
    if (!FPainter) FPainter = std::make_unique<TRDVectPainter>();
    TRDVectPaintOptions o;
    o.OnView = true;
    o.Antialias = FObjAntialias;
    o.Fast = FFastDrawing && FastDragDrawing;
    o.Dragging = FDragging;
    o.ZoomObjectsWidth = FZoomObjectsWidth;
    o.RulerTextUpright = RulerTextUpright;
    o.AngleBelow180 = AngleBelow180;
    o.FloatDigits = FloatDigits;
    o.EditingObject = FEditing;
    o.BitmapFilter = FBitmapResampleFilter;
    o.RulerUnit = [this](uint8_t Unit, double& FX, double& FY, std::string& Name) {
        GetRulerUnitFactors(Unit, FX, FY, Name);
    };
    FDrawnCount = FPainter->Draw(*this, *Target, kVectAll, o);
    TRDVectGripStyle g;
    g.Radius = GripRadius;
    g.Round = GripRound;
    g.OutlineColor = GripOutlineColor;
    g.OutlineWidth = GripOutlineWidth;
    g.FillColor = GripFill;
    g.CentreGrip = MoveByCentreGrip;
    FPainter->DrawGrips(*this, *Target, g);
    if (HasVi(viEditPolyline) && GetSelObjectCount() == 1)
        if (const TRDVectObject* o = GetObjRecord(GetSelObject(0))) FPainter->DrawPolylineMarks(*o, *Target);
}

void TRododUzVect::DrawObjectsToBitmap(TRDBitmap* Bitmap, bool Antialias, int hobj) {
    if (!Bitmap || Bitmap->IsEmpty()) return;
    if (!FPainter) FPainter = std::make_unique<TRDVectPainter>();
    TRDVectPaintOptions o;
    o.Antialias = Antialias;
    o.ZoomObjectsWidth = FZoomObjectsWidth;
    o.RulerTextUpright = RulerTextUpright;
    o.AngleBelow180 = AngleBelow180;
    o.FloatDigits = FloatDigits;
    o.EditingObject = FEditing;
    o.BitmapFilter = FBitmapResampleFilter;
    o.RulerUnit = [this](uint8_t Unit, double& FX, double& FY, std::string& Name) {
        GetRulerUnitFactors(Unit, FX, FY, Name);
    };
    if (Bitmap->GetPixelFormat() == rd24RGB) {
        FPainter->Draw(*this, *Bitmap, hobj, o);
        return;
    }
    // Other formats are drawn on through a 24-bit copy and converted back.
    const TRDPixelFormat format = Bitmap->GetPixelFormat();
    TRDBitmap work;
    work.Assign(Bitmap);
    work.SetPixelFormat(rd24RGB);
    if (work.IsEmpty() || work.GetPixelFormat() != rd24RGB) return;
    FPainter->Draw(*this, work, hobj, o);
    work.SetPixelFormat(format);
    Bitmap->AssignImage(&work);
    if (work.HasAlphaChannel()) Bitmap->GetAlphaChannel()->AssignImage(work.GetAlphaChannel());
}

void TRododUzVect::CopyObjectsToBack(bool Antialias) {
    DrawObjectsToBitmap(GetRDBitmap(), Antialias, kVectAll);
    Update();
    ImageChange();
}

} // namespace tess
