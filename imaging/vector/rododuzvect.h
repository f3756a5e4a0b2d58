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

#include "imaging/vector/vectmeasure.h"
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
struct TRDVectPaintOptions;
struct TRDVectCover;
class TTimer;

// Around the drawing of each object: the destination, the object's corners in
// it, whether the alpha plane is drawn; a handled drawing is skipped.
using TRDDrawObjectEvent = std::function<void(TObject* Sender, int hobj, TBitmap* Destination, TRect DestRect,
                                              bool DrawingAlpha, bool& Handled)>;
class TRDEdit;
class TRDTextControl;

enum TRDVUndoMode : uint8_t { rdumSeparated, rdumShared };

enum TRDVectInteractItem : uint8_t {
    viArea,
    viLength,
    viLine,
    viBox,
    viEllipse,
    viBitmap,
    viText,
    viSelect,
    viDragLength,
    viRuler,
    viPolyline,
    viAngle,
    viMemo,
    viLabelLine,
    viEditPolyline,
    viNoClickPlace,
    viExtension,
};
using TRDVectInteract = uint32_t;
constexpr TRDVectInteract RDVi(TRDVectInteractItem I) { return TRDVectInteract(1u) << I; }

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
    // The image as the view's Assign takes it; null also removes every
    // object, and another vector view's objects (copies, with bitmaps of
    // their own) and MeasureScale replace this view's.
    void Assign(TObject* Source) override;
    // From (0, 0) to one past the largest X and Y of all objects, at most INT_MAX.
    TRect GetObjectsExtents();
    // Adds copies of every object, in draw order, with bitmaps of their own.
    void CopyObjectsTo(TRododUzVect* Dest);

    // The caller's data block; with a length above 0 the object keeps its own
    // copy of that many bytes of the block (stored in streams). Both repaint
    // unless hobj is the default object.
    void SetObjUserData(int hobj, void* Data);
    void SetObjUserDataLength(int hobj, int Length);
    // The font's LOGFONT and its colour as the pen colour.
    void SetObjFont(int hobj, TFont* Font);
    // Bold (weight 700 or more), italic, underline, strike-out of the object's
    // font; none without one.
    TFontStyles GetObjFontStyles(int hobj);

    // ---- shared bitmaps
    void SetObjBitmap(int hobj, TRDBitmap* Bitmap);
    // Gives the object (the default object: every extension object drawn from
    // now on) an extension object: its owner becomes this view, Attach runs,
    // it learns its handle. Null removes it.
    void SetObjExtension(int hobj, std::unique_ptr<TRDVectExtension> Object);
    // A system icon drawn at Width x Height over white into a 24-bit bitmap.
    // IconName is an icon of the theme ("dialog-error") or one of the system's
    // icon numbers ("32513" or its name "IDI_HAND", ...); a theme without it
    // gives the drawn fall-back icon.
    void SetObjBitmapICO(int hobj, const std::string& IconName, int Width, int Height);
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
    // A load that judges what it read before it keeps it: Judge runs with the
    // objects read standing in for the view's (their scale and picture bytes
    // too; no selection, nothing else changed, nobody told), then Prepare
    // with the view's own back. A refusal by either (false, with the reason
    // in its argument) keeps the objects as they were. Either may be empty.
    struct TRDVectLoadChecks {
        std::function<bool(std::string&)> Judge, Prepare;
    };
    bool LoadFromStreamRDV(TStream* Stream, const TRDVectLoadChecks& Checks);
    bool LoadFromFileRDV(const std::string& FileName, const TRDVectLoadChecks& Checks);
    void SaveToStreamAll(TStream* Stream, int Compression);
    // The objects of an ALL stream are drawn once, over its layers' image, under
    // the load's meter before the view keeps either (both read aside first);
    // without JudgeDrawing (the view's own undo, a caller that judged them
    // itself) they are kept as read.
    bool LoadFromStreamAll(TStream* Stream, bool JudgeDrawing = true);
    bool LoadFromFileAll(const std::string& FileName, bool JudgeDrawing = true);
    // The objects in the "RODODUZ VECT" block on the clipboard, read within the
    // block's size; false (objects kept) when there is none or it does not fit.
    bool LoadFromClipboardRDV();
    const std::string& GetLoadFailReason() const { return FLoadFailReason; }
    // The bytes of the last stream loaded that carry what is drawn: the
    // records' drawn fields (a share of their deflated block) and the images
    // objects show; not names, user data or bytes past the stream.
    int64_t GetLoadedPictureBytes() const { return FLoadedPictureBytes; }

    // ---- settings
    double GetMeasureScale() const { return FMeasureScale; }
    // Stores and repaints; the measure hint shows the new scale.
    void SetMeasureScale(double Value);
    bool GetObjAutoUndo() const { return FObjAutoUndo; }
    void SetObjAutoUndo(bool Value) { FObjAutoUndo = Value; }

    std::function<void(TObject*)> OnSelectObject;
    std::function<void(TObject*)> OnVectorialChanged;

    // painting
    // The image, then the objects and the grips of the selected ones.
    void PaintTo(TRDBitmap* Dest, const TRect* Clip, bool DrawBackground, bool DrawGadgets = true) override;
    void Paint() override;
    void DrawVectorLayer(TRDBitmap* Target);
    // One object, or kVectAll, drawn into Bitmap in image coordinates; any
    // format (drawn through a 24-bit copy). An alpha channel is raised where
    // objects are drawn, so they show in an image that was transparent.
    void DrawObjectsToBitmap(TRDBitmap* Bitmap, bool Antialias, int hobj);
    // What DrawObjectsToBitmap of every object at least does on a Width x Height
    // bitmap (vectpaintreach.h); nothing is drawn.
    TRDVectCover ObjectsDrawCover(int Width, int Height, bool Antialias);
    // When every object is a bitmap drawn at its own size straight onto the
    // picture, what DrawObjectsToBitmap would cost on a Width x Height bitmap
    // is charged to the load at the painter's prices and true is answered:
    // nothing needs drawing to judge it. False, nothing charged, otherwise.
    bool ObjectsChargedAsPlainBitmaps(int Width, int Height, bool Antialias);
    // The one bitmap object's picture when it alone covers a Width x Height
    // picture, opaque and at its own size, so that drawing the objects would
    // give its pixels unchanged; nullptr otherwise.
    TRDBitmap* CoveringBitmap(int Width, int Height, bool Antialias);
    // Burns every object into the view's image.
    void CopyObjectsToBack(bool Antialias);
    // The view's image made Width x Height, Ground and transparent where no
    // object reaches, with every object burnt in: what sizing it so, filling
    // it and CopyObjectsToBack leave, without a second picture of its size.
    // False, nothing drawn, where it cannot be drawn so (see
    // TRDVectPainter::DrawOnGround); the image may then be emptied.
    bool DrawObjectsOnGround(int Width, int Height, TColor Ground, bool Antialias);
    // Units per image pixel and the name of a ruler's unit (the measuring table).
    virtual void GetRulerUnitFactors(uint8_t Unit, double& FX, double& FY, std::string& Name);
    bool GetObjAntialias() const { return FObjAntialias; }
    void SetObjAntialias(bool Value);
    bool GetZoomObjectsWidth() const { return FZoomObjectsWidth; }
    void SetZoomObjectsWidth(bool Value);
    TResampleFilter GetBitmapResampleFilter() const { return FBitmapResampleFilter; }
    void SetBitmapResampleFilter(TResampleFilter Value);
    bool GetFastDrawing() const { return FFastDrawing; }
    // Objects drawn at twice the size and reduced by the resampler (with
    // ObjAntialias; at their size without it).
    bool GetSupersampleObjects() const { return FSupersampleObjects; }
    virtual void SetSupersampleObjects(bool Value);
    // Objects drawn by the last drawing of the layer.
    int GetDrawnObjectCount() const { return FDrawnCount; }
    bool HideObjects = false;
    int ObjectsPaintLock = 0;
    bool FastDragDrawing = true;
    bool RulerTextUpright = true;
    bool GripRound = true;
    // The drawn grips' outline (colour, width, style, mode) and fill (colour,
    // style), both laid on at transparency 180.
    std::unique_ptr<TPen> GripOutline;
    std::unique_ptr<TBrush> GripFill;
    TRDDrawObjectEvent OnBeforeDrawObject, OnAfterDrawObject;
    // Drawn centred on each grip instead of the drawn grip when it holds a
    // graphic; setting one makes GripRadius half its larger side.
    TPicture* GetObjGripImage() const { return FGripImage.get(); }
    void SetObjGripImage(TPicture* Value);

protected:
    virtual void DoVectorialChanged();
    // What a running interaction shows, inverted over the back buffer Target
    // (client pixels): the rubber shape of an object being drawn or of the
    // selecting rectangle, the line from a polyline's last point to the
    // pointer, the ruler being drawn, the arms of an angle being built.
    virtual void DrawRubberLine(TRDBitmap& Target, TPoint From, TPoint To);
    virtual void DrawRubberBox(TRDBitmap& Target, TPoint From, TPoint To);
    virtual void DrawRubberEllipse(TRDBitmap& Target, TPoint From, TPoint To);
    virtual void DrawRulerPreview(TRDBitmap& Target, TPoint From, TPoint To);
    virtual void DrawAnglePreview(TRDBitmap& Target, TPoint Pointer);
    // The view scrolled under a drag: the press and pointer points follow.
    void OffsetMousePositions(int DX, int DY) override;
    // An open editor moves with the view.
    void DoViewChange(int Change) override;

private:
    void DoSelectObject();
    int Resolve(int hobj) const;
    // An RDV stream read whole into Store and Scale, the view untouched; false
    // with the reason in FLoadFailReason.
    bool ReadRDV(TStream* Stream, TRDVectStore& Store, double& Scale, int64_t& PictureBytes);
    // Puts a store read whole in place of the objects, the selection and the scale.
    void CommitRDV(TRDVectStore&& Store, double Scale, int64_t PictureBytes);
    // Whether Checks keep a store read whole.
    bool Accepted(TRDVectStore& Store, double Scale, int64_t PictureBytes, const TRDVectLoadChecks& Checks);

    TRDVectStore FStore;
    TRDVectObject FDefault;
    std::vector<int> FSelection;
    bool FShareBitmaps = true;
    bool FObjAutoUndo = false;
    double FMeasureScale = 1.0;
    std::string FLoadFailReason;
    int64_t FLoadedPictureBytes = 0;

    // painting
    void FastDrawTimer(TObject* Sender);
    // What every drawing of the objects shares: the view's drawing settings.
    TRDVectPaintOptions PaintOptions(bool Antialias);
    // What a running interaction shows over the objects: the rubber shape of
    // the object being drawn, the line to the pointer of a polyline or angle
    // being built. Target is the view's client area.
    void DrawInteraction(TRDBitmap& Target);
    std::unique_ptr<TRDVectPainter> FPainter;
    std::unique_ptr<TPicture> FGripImage = std::make_unique<TPicture>();
    std::unique_ptr<TTimer> FFastTimer;
    bool FObjAntialias = true, FZoomObjectsWidth = true, FFastDrawing = false, FSupersampleObjects = false;
    TResampleFilter FBitmapResampleFilter = rfNone;
    int FDrawnCount = 0;
    // interaction
    // Measurement, undo copies, mouse and keyboard editing and the in-place
    // text editors (vectmeasureview.cpp, vectundo.cpp, vectinteract.cpp,
    // vectinplace.cpp).
public:
    // ---- measurement
    TRDUnits GetMUnit() const { return FMUnit; }
    // Also the unit of rulers created from now on.
    void SetMUnit(TRDUnits Value);
    int GetFloatDigits() const { return FFloatDigits; }
    void SetFloatDigits(int Value);
    int GetFloatPrecision() const { return FFloatPrecision; }
    void SetFloatPrecision(int Value);
    // The resolution measures in physical units: the hint is drawn again.
    void SetDPIX(int Value) override;
    void SetDPIY(int Value) override;
    // Units per image pixel of Unit at the view's resolution and MeasureScale.
    void GetUnitFactors(double& FX, double& FY, int Unit);
    double GetSelectionLength();
    double GetSelectionArea();
    // The value and text the measure hint shows for the current mode; false
    // when no measuring mode is on.
    bool GetMeasureHint(double& Value, std::string& Text);
    double GetLastMeasure() const { return FLastMeasure; }
    std::function<void(TObject* Sender, std::string& Text, double Value)> OnMeasureHint;
    std::function<void(TObject* Sender, double Value)> OnDragLenEnd;

    // ---- the measure hint: a box with the measured value beside the pointer,
    // drawn on the window over the painted view while a drag-length line is
    // drawn. A coordinate of kKeepHintPos keeps the last one.
    static constexpr int kKeepHintPos = -1000000;
    std::unique_ptr<TFont> HintFont;
    std::unique_ptr<TBrush> HintBrush;
    TColor HintLightColor = 0xFFFFFF, HintShadowColor = 0x808080;
    bool GetMeasureHintOn() const { return FHintOn; }
    void DrawMeasureHint(int X, int Y);
    // Puts back what the hint covered.
    void EraseMeasureHint();
    void RefreshMeasureHint(int X, int Y);

    // ---- undo copies: each an RDV stream of every object
    TRDVUndoMode ObjUndoMode = rdumSeparated;
    int ObjUndoLimit = 1;
    void SaveObjUndoBeforeChange();
    void SaveObjUndo();
    void DiscardLastObjUndo();
    void ClearObjUndo();
    int GetObjUndoCount() const { return static_cast<int>(FObjUndo.size()); }
    // Oldest first.
    TMemoryStream* GetObjUndo(int Index) const { return FObjUndo[Index].get(); }
    bool SaveState(TRDUndoSource Source, TStream* Stream) override;
    bool LoadState(TRDUndoSource Source, TStream* Stream) override;

    // ---- mouse and keyboard
    TRDVectInteract VectorInteract = 0;
    int SelectDistanceLimit = -1;
    int GripRadius = 5;
    bool SelectOnMouseDown = true, MoveByCentreGrip = false, PlaceCentred = false, MoveBeyondImage = true;
    bool RubberBandSelect = true, EditTextOnCreate = true, PolylineBeyondImage = false, BoxInteriorHits = false;
    bool AngleBelow180 = false, MeasureToPointer = true;
    // 0: a double click ends a polyline; 2: the release does.
    int PolylineFinish = 0;
    using TRDVObjectEvent = std::function<void(TObject* Sender, int hobj)>;
    TRDVObjectEvent OnUserSelectObject, OnUserDeselectObject, OnNewObject;
    TRDVObjectEvent OnObjectClick, OnObjectDblClick, OnObjectOver;
    std::function<void(TObject* Sender, int hobj, int Grip, int& OffsetX, int& OffsetY)> OnObjectMoveResize;
    TNotifyEvent OnBeforeVectorialChanged;
    // X, Y in image pixels; the nearest object by ObjectDistance, or kVectAll.
    int FindObjectAt(int X, int Y, bool OnlySelectable, double& Distance);
    int FindObjectAtClient(int X, int Y);
    // -1 for a kind that has no distance.
    double ObjectDistance(const TRDVectObject& Record, int X, int Y);
    // X, Y in client pixels; kVectNone and Grip 0 when no grip is there.
    int GetGripAt(int X, int Y, int& Grip);
    void SelectAtPoint(TShiftState Shift, int X, int Y, bool Pressing);
    void MoveObject(int hobj, int DX, int DY);
    void ResizeObject(int hobj, int DX1, int DY1, int DX2, int DY2, int Grip, bool KeepAspect);
    // Appends an image point to a polyline unless it repeats the last one.
    void AddPolylinePoint(int hobj, int X, int Y);
    // The polyline's points mapped into its box, in image pixels.
    std::vector<TPoint> GetPolylineImagePoints(int hobj);
    // Ends any mouse action and closes an open editor (committing it).
    void CancelVectorAction();
    void SetMouseInteract(TRDMouseInteract Value) override;
    // The kind being drawn (vokNone for none) and the grip being dragged.
    TRDVectKind GetVectorAction() const { return FAction; }
    int GetDraggedGrip() const { return FGrip; }

    // ---- in-place text editors
    TRDEdit* GetTextEditor() const { return FTextEdit; }
    TRDTextControl* GetMemoEditor() const { return FMemoEdit; }
    void ActivateTextEdit(int hobj);
    void DeactivateTextEdit();
    // Places the open editor over its object's box and gives it the object's look.
    virtual void UpdateTextEditor();
    // The view's update, then the open editor follows the object's box.
    void Update() override;
    bool IsEditingText() const { return FEditing >= 0; }
    int GetEditingObject() const { return FEditing; }
    std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)> OnTextKeyDown;
    // The memo editor's cursor-moved event: reading and writing it read and
    // write the editor's.
    TNotifyEvent GetOnTextEditCursorMoved() const;
    void SetOnTextEditCursorMoved(TNotifyEvent Value);
    TNotifyEvent OnActivateTextEdit, OnDeactivateTextEdit;

    // Arrow keys and characters stay with the view (for the extension
    // objects); a size change ends the action under way and closes an open
    // editor; the focus goes on to an open editor.
    void WndProc(TMessage& Message) override;

protected:
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(WORD& Key, TShiftState Shift) override;
    virtual void DoBeforeVectorialChanged();
    virtual void DoObjectMoveResize(int hobj, int Grip, int& OffsetX, int& OffsetY);
    virtual void DoNewObject(int hobj);
    virtual void DoUserSelectObject(int hobj);
    virtual void DoUserDeselectObject(int hobj);
    virtual void DoObjectClick(int hobj);
    virtual void DoObjectDblClick(int hobj);
    virtual void DoObjectOver(int hobj);

private:
    void WMSize(TMessage& Message);
    void WMSetFocus(TMessage& Message);
    bool HasVi(TRDVectInteractItem I) const { return (VectorInteract >> I) & 1; }
    TPoint ClampToVisibleImage(int X, int Y);
    TRDVectKind ChooseAction() const;
    // The extension object under a client point (distance 0), or null.
    TRDVectExtension* ExtensionAt(int X, int Y, int* Handle = nullptr);
    // Empties the objects, the selection and the shared bitmaps but the
    // default object's; no undo copy, no notice. The caller ends the action first.
    void ClearObjects();
    void PressAngle(TShiftState Shift, int X, int Y);
    void PressPolyline(TShiftState Shift, TPoint Raw, TPoint Clamped);
    void PressEditPolyline(int X, int Y);
    // The point (within 3 client pixels) or else the segment (within 1.5) of
    // the one selected polyline under a client point; -1 for none.
    void PolylinePartAt(int X, int Y, int& Point, int& Segment);
    void PressSelect(TShiftState Shift, int X, int Y);
    void DragGrip(TShiftState Shift, int X, int Y);
    void DragPolylinePoint(int X, int Y);
    void RubberBandTo(TShiftState Shift, int X, int Y);
    void ReleaseAction(int X, int Y);
    void ReleaseEditPolyline(TShiftState Shift, int X, int Y);
    TPoint ShapedEnd(TShiftState Shift, TPoint P) const;
    void RecomputePolylineBox(TRDVectObject& O);
    void DropUnusedObjUndo();
    void KeepObjUndoCopy();
    void OnTextEditKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void OnMemoEditKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void OnTextEditChange(TObject* Sender);

    TRDUnits FMUnit = rduPIXELS;
    int FFloatDigits = 2, FFloatPrecision = 15;
    double FLastMeasure = 0;
    bool FHintOn = false;
    TPoint FHintPos{0, 0};              // asked for, before it is kept inside the view
    TPoint FHintDrawnAt{0, 0};          // where the saved pixels go back
    std::unique_ptr<TBitmap> FHintSave; // the window pixels under the hint; none when not drawn
    std::vector<std::unique_ptr<TMemoryStream>> FObjUndo;
    // What the last save pushed out of a full list, put back when its copy is dropped unused.
    std::vector<std::unique_ptr<TMemoryStream>> FObjUndoEvicted;
    bool FObjUndoAdded = false;
    uint64_t FSharedUndoMark = 0; // the processing undo push our save made, 0 none
    bool FUndoSaved = false;
    bool FChangedSincePress = false, FBeforeChangeFired = false, FMovedSincePress = false;
    TRDVectKind FAction = vokNone;
    int FGrip = 0;
    int FPolyline = -1, FAngle = -1;
    int FPolyPoint = -1, FPolySegment = -1;
    TPoint FPressRaw{0, 0}, FPressPt{0, 0}, FCurPt{0, 0}, FLastRawPt{0, 0};
    int FAppliedX = 0, FAppliedY = 0;
    bool FDragging = false, FDeferredSelect = false, FDoubleClick = false, FButtonDown = false;
    bool FRubberBand = false; // a rectangle is selecting objects
    int FEditing = -1;
    int FExtensionOver = -1; // the extension object under the pointer
    bool FDestroying = false;
    TRDEdit* FTextEdit = nullptr;        // owned as a component
    TRDTextControl* FMemoEdit = nullptr; // owned as a component
};

} // namespace tess
