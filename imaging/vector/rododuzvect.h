#pragma once
// The image view with vector objects: the object records (addressed by handle,
// their index in creation order), the draw order, the selection, the shared
// bitmaps and the default object every new object copies; and the RDV and ALL
// streams that store them. The view owns every record, bitmap and list.
//
// Handles: -1 the default object, -2 the last object added, -3 every object
// (or "nothing found"), -4 nothing; GetObjRecord gives null for -3, -4 and any
// handle outside the list.
//
// Loading never half-replaces the objects: a stream is read whole into a new
// store and only a complete read replaces the objects, the shared bitmaps and
// the scale. A failed load returns false, keeps everything as it was
// (ShareBitmaps and the default bitmap included) and leaves the reason in
// GetLoadFailReason.

#include "imaging/vector/vectstore.h"
#include "imaging/vector/vectunit.h"
#include "imaging/view/rododuzview.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tess {

class TStream;
class TRDVectPainter;
class TTimer;

// Around the drawing of each object: the destination, the object's corners in
// it, whether the alpha plane is drawn; a handled drawing is skipped.
using TRDDrawObjectEvent = std::function<void(TObject* Sender, int hobj, TBitmap* Destination, TRect DestRect,
                                              bool DrawingAlpha, bool& Handled)>;

constexpr int kVectDefault = -1, kVectLast = -2, kVectAll = -3, kVectNone = -4;

// Edge of the default bitmap, a 24-bit square.
constexpr int kVectDefaultBitmapSize = 64;

class TRododUzVect : public TRododUzView {
public:
    explicit TRododUzVect(TComponent* AOwner);
    ~TRododUzVect() override;

    // ---- objects
    TRDVectObject* GetObjRecord(int hobj);
    int GetObjectsCount() const { return static_cast<int>(FStore.Objects.size()); }
    const std::vector<int>& GetDrawOrder() const { return FStore.DrawOrder; }
    int AddObjectRecord(const TRDVectObject& Record);
    void RemoveAllObjects();
    // From (0, 0) to one past the largest X and Y of all objects.
    TRect GetObjectsExtents();
    // Adds copies of every object, in draw order, with bitmaps of their own.
    void CopyObjectsTo(TRododUzVect* Dest);

    // ---- shared bitmaps
    void SetObjBitmap(int hobj, TRDBitmap* Bitmap);
    void SetObjBitmapIdx(int hobj, int Index);
    void CompactSharedBitmaps();
    int GetSharedBitmapSlots() const { return static_cast<int>(FStore.Bitmaps.size()); }
    TRDBitmap* GetSharedBitmap(int Index) const { return FStore.BitmapAt(Index); }
    int GetSharedBitmapCount(int Index) const;
    bool GetShareBitmaps() const { return FShareBitmaps; }
    void SetShareBitmaps(bool Value) { FShareBitmaps = Value; }

    // ---- selection
    void SelectObject(int hobj);
    void UnSelObject(int hobj);
    void UnSelAllObjects();
    bool IsSelObject(int hobj) const;
    int GetSelObjectCount() const { return static_cast<int>(FSelection.size()); }
    int GetSelObject(int Index) const { return FSelection[Index]; }
    void SelectObjectsInRect(int X1, int Y1, int X2, int Y2);
    // The bounding box of the selected objects' corners; with nothing
    // selected, (image width, image height, 0, 0).
    TRect GetSelectionBox();

    // ---- streams
    void SaveToStreamRDV(TStream* Stream);
    bool LoadFromStreamRDV(TStream* Stream);
    bool LoadFromFileRDV(const std::string& FileName);
    void SaveToStreamAll(TStream* Stream, int Compression);
    bool LoadFromStreamAll(TStream* Stream);
    bool LoadFromFileAll(const std::string& FileName);
    // The objects in the "RODODUZ VECT" block on the clipboard, read within the
    // block's size; false (objects kept) when there is none or it does not fit.
    bool LoadFromClipboardRDV();
    const std::string& GetLoadFailReason() const { return FLoadFailReason; }

    // ---- settings
    double GetMeasureScale() const { return FMeasureScale; }
    void SetMeasureScale(double Value) { FMeasureScale = Value; }
    bool GetObjAutoUndo() const { return FObjAutoUndo; }
    void SetObjAutoUndo(bool Value) { FObjAutoUndo = Value; }

    std::function<void(TObject*)> OnSelectObject;
    std::function<void(TObject*)> OnVectorialChanged;

    // painting
    // The image, then the objects and the grips of the selected ones.
    void PaintTo(TRDBitmap* Dest, const TRect* Clip, bool DrawBackground) override;
    void Paint() override;
    void DrawVectorLayer(TRDBitmap* Target);
    // One object, or kVectAll, drawn into Bitmap in image coordinates; any
    // format (drawn through a 24-bit copy). An alpha channel is raised where
    // objects are drawn, so they show in an image that was transparent.
    void DrawObjectsToBitmap(TRDBitmap* Bitmap, bool Antialias, int hobj);
    // Burns every object into the view's image.
    void CopyObjectsToBack(bool Antialias);
    // Units per image pixel and the name of a ruler's unit: pixels unless a
    // measuring unit says otherwise.
    virtual void GetRulerUnitFactors(uint8_t Unit, double& FX, double& FY, std::string& Name);
    bool GetObjAntialias() const { return FObjAntialias; }
    void SetObjAntialias(bool Value);
    bool GetZoomObjectsWidth() const { return FZoomObjectsWidth; }
    void SetZoomObjectsWidth(bool Value);
    TResampleFilter GetBitmapResampleFilter() const { return FBitmapResampleFilter; }
    void SetBitmapResampleFilter(TResampleFilter Value);
    bool GetFastDrawing() const { return FFastDrawing; }
    // Objects drawn by the last drawing of the layer.
    int GetDrawnObjectCount() const { return FDrawnCount; }
    bool HideObjects = false;
    int ObjectsPaintLock = 0;
    bool FastDragDrawing = true;
    bool RulerTextUpright = true;
    bool AngleBelow180 = false;
    int FloatDigits = 2;
    int GripRadius = 5;
    bool GripRound = true;
    TColor GripOutlineColor = 0;
    int GripOutlineWidth = 1;
    TColor GripFill = 0xBAFFFF;
    bool MoveByCentreGrip = false;
    int EditingObject = -1;          // the object open in an in-place editor
    bool Dragging = false;           // a mouse action moves objects: no resampling filter
    bool EditPolylinePoints = false; // polylines are edited point by point: their points are marked
    TRDDrawObjectEvent OnBeforeDrawObject, OnAfterDrawObject;

protected:
    virtual void DoVectorialChanged();

private:
    void DoSelectObject();
    int Resolve(int hobj) const;

    TRDVectStore FStore;
    TRDVectObject FDefault;
    std::vector<int> FSelection;
    bool FShareBitmaps = true;
    bool FObjAutoUndo = false;
    double FMeasureScale = 1.0;
    std::string FLoadFailReason;

    // painting
    void FastDrawTimer(TObject* Sender);
    std::unique_ptr<TRDVectPainter> FPainter;
    std::unique_ptr<TTimer> FFastTimer;
    bool FObjAntialias = true, FZoomObjectsWidth = true, FFastDrawing = false;
    TResampleFilter FBitmapResampleFilter = rfNone;
    int FDrawnCount = 0;
};

} // namespace tess
