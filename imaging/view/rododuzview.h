#pragma once
// The image view: one image shown zoomed and scrolled in its client area
// through a 24-bit back buffer. Geometry (zoom, origin, centring, the lookup
// tables between client and image coordinates) is recomputed by Update; Paint
// copies the back buffer to the window and re-renders it only when dirty.
// The view owns its image, back buffer, tables and smooth-scroll timer. It is
// the view an IO component attaches to: progress posted from the IO thread
// arrives as window messages and fires OnProgress on the window thread. The
// same object is what the processing component works on: its image is layer
// 0, the only layer, and it keeps no selection yet.
// Failures are quiet: bad zooms are ignored, origins are clamped.

#include "imaging/core/bitmap.h"
#include "imaging/core/hintboxes.h"
#include "imaging/core/viewparams.h"
#include "imaging/proc/procview.h"
#include "imaging/view/layer.h"
#include "imaging/view/selectionpolygon.h"
#include "imaging/view/transitions.h"
#include "imaging/view/viewbackground.h"
#include "imaging/view/viewbase.h"
#include "platform/classlib/graphics.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tess {

class TTimer;
class TMemoryStream;
class TStream;
class TRododUzIO;
class TRododUzProc;

using TViewChangeEvent = std::function<void(TObject* Sender, int Change)>;
using TViewChangingEvent = std::function<void(TObject* Sender, int Change, double NewValue)>;
using TRDZoomEvent = std::function<void(TObject* Sender, double& NewZoom)>;
using TRDViewProgressEvent = std::function<void(TObject* Sender, int Per)>;
using TRDViewSaveUndoEvent = std::function<void(TObject* Sender, TRDUndoSource Source)>;
using TRDOnDrawCanvas = std::function<void(TObject* Sender, TCanvas* ACanvas, const TRect& ARect)>;
using TRDOnDrawBackground = std::function<void(TObject* Sender, TCanvas* ACanvas, const TRect& ARect, bool& Handled)>;
using TRDDrawLayerBoxEvent = std::function<void(TObject* Sender, TBitmap* ABitmap, TRDLayer* Layer)>;
using TRDDrawLayerGrip =
    std::function<void(TObject* Sender, TBitmap* ABitmap, TRDLayer* Layer, int Grip, const TRect& Rect)>;
using TRDLayerNotify = std::function<void(TObject* Sender, int Layer, TRDLayerEvent Event)>;
using TRDMouseInResizingGripEvent = std::function<void(TObject* Sender, TRDGrip Grip)>;
// Polygon is the index of the polygon record: the view keeps one, index 0.
using TRDOnDrawPolygon = std::function<void(TObject* Sender, int Polygon, int Point, TCanvas* Canvas, int X, int Y)>;
using TRDSpecialKeyEvent = std::function<void(TObject* Sender, WORD CharCode, TShiftState Shift, bool& Handled)>;

// The view's private messages, posted to its window by the IO threads.
constexpr UINT VIEWMSG_REPAINT = IOM_UPDATE;
constexpr UINT VIEWMSG_VIDEOFRAME = IOM_DSHOWNEWFRAME;
constexpr UINT VIEWMSG_VIDEOEVENT = IOM_DSHOWEVENT;
constexpr UINT VIEWMSG_PROGRESS = IOM_PROGRESS;
constexpr UINT VIEWMSG_WORKDONE = IOM_FINISHWORK;

class TRododUzView : public TRDView, public TRDProcView, public TRDIOLayers {
public:
    explicit TRododUzView(TComponent* AOwner);
    ~TRododUzView() override;

    // ---- image
    TRDBitmap* GetRDBitmap() override { return FImage.get(); }
    // The class-library bitmap holding the image while LegacyBitmap is on;
    // null otherwise, and for an image whose format such a bitmap cannot hold.
    TBitmap* GetTBitmap() override;
    TBitmap* GetBitmap() { return GetTBitmap(); }
    // On (the default), the image lives in a class-library bitmap, which
    // holds 1-bit, 8-bit, 24-bit and 32-bit images only; off, in memory or a
    // temporary file. Switching moves the pixels, tells the listeners and
    // refits.
    bool GetLegacyBitmap() const { return FLegacyBitmap; }
    void SetLegacyBitmap(bool Value);
    TRDBitmap* GetAlphaChannel() override { return FImage->GetAlphaChannel(); }
    bool HasAlphaChannel() override { return FImage->HasAlphaChannel(); }
    void RemoveAlphaChannel(bool Merge) override;
    // A 1 x 1 image (or none) counts as empty.
    bool IsEmpty();
    void Blank();
    void Clear();
    // Another view, a TRDBitmap or a class-library bitmap (copied), or null (blank).
    virtual void Assign(TObject* Source);
    void ImageChange() override;
    void SetBackground(TColor Value) override;
    TRododUzIO* GetIO();
    // The processing component attached to this view, made on first use.
    TRododUzProc* GetProc();

    // ---- locks
    void LockPaint() override { ++FPaintLock; }
    int UnlockPaint() override;
    int ReleaseLockPaint() override;
    void LockUpdate() { ++FUpdateLock; }
    void UnlockUpdate() {
        if (FUpdateLock > 0) --FUpdateLock;
    }
    void UnlockUpdateAndRefresh();

    // ---- geometry
    virtual int GetViewWidth();
    virtual int GetViewHeight();
    virtual bool HasParentWindow();
    void GetMaxViewXY(int& MaxX, int& MaxY);
    bool IsScrollable();
    double GetZoomX() const { return ZoomX; }
    double GetZoomY() const { return ZoomY; }
    void SetZoom(double Z);
    void SetZoomX(double Z);
    void SetZoomY(double Z);
    virtual void SetZoomCentered(double Z);
    void ZoomAt(int X, int Y, double Z, bool Center);
    void Fit();
    double GetFitZoom();
    void GetFitRatios(double& ZW, double& ZH);
    void GetFitMargins(int& MX, int& MY, bool UseBorderX, bool UseBorderY);
    double GetAutoZoom(int IW, int IH, int AW, int AH, bool AllowStretch, bool AllowShrink);
    int GetViewX() const { return ViewX; }
    int GetViewY() const { return ViewY; }
    void SetViewXY(int X, int Y);
    void SetViewX(int X);
    void SetViewY(int Y);
    void MoveViewSmoothly(int X, int Y);
    int GetOffsetX() const { return OffsetX; }
    int GetOffsetY() const { return OffsetY; }
    int GetExtentX() const { return ExtentX; }
    // The part of the client area the image is shown in, right and bottom exclusive.
    TRect GetVisibleImageRect() const {
        return TRect{OffsetX, OffsetY, OffsetX + DisplayedWidth, OffsetY + DisplayedHeight};
    }
    int GetExtentY() const { return ExtentY; }
    int ClientToBitmapX(int X);
    int ClientToBitmapY(int Y);
    int BitmapToClientX(int X);
    int BitmapToClientY(int Y);
    int AlignedOriginX(int Z);
    int AlignedOriginY(int Z);
    virtual void BuildZoomLookups();
    virtual void CalcVisibleImageRect();
    virtual void CalcDisplayExtent();
    void SetCenter(bool Value);
    bool GetCenter() const { return FCenter; }
    TScrollStyle GetScrollBars() const { return FScrollBars; }
    virtual void SetScrollBars(TScrollStyle Value);
    bool GetFlatScrollBars() const { return FFlatScrollBars; }
    void SetFlatScrollBars(bool Value);
    void HideHScrollBar();
    void HideVScrollBar();
    bool HScrollBarShown() const { return FHBarShown; }
    bool VScrollBarShown() const { return FVBarShown; }
    void HScrollAction(int Action, int Position);
    void VScrollAction(int Action, int Position);
    void DoMouseWheelScroll(int Delta, int X, int Y, bool Ctrl);
    virtual void DoViewChange(int Change);
    virtual void DoViewChanging(int Change, double NewValue);

    // ---- rendering
    void Update() override;
    // Why the running Update runs; back to general when it ends. A navigator
    // refits its own image only after a general one.
    enum TRDUpdateReason : uint8_t { rdurGeneral, rdurCenter, rdurZoom, rdurSelectionEnded, rdurLayout };
    uint8_t UpdateReason = rdurGeneral;
    void UpdateFor(TRDUpdateReason Reason) {
        UpdateReason = Reason;
        Update();
    }
    // Update invalidates the window unless one of these says otherwise.
    bool InvalidateOnUpdate = true;
    bool SuppressInvalidate = false;
    // Stored for the host; the view always paints through its back buffer.
    bool DoubleBuffer = true;
    // Copies the back buffer through the DrawDib service even on a deep screen.
    bool UseDrawDibAlways = false;
    void Paint() override;
    void PaintBuffer(const TRect& R);
    // Rect (client pixels) is drawn again at the next paint, from a back
    // buffer rendered afresh; the window is not erased meanwhile.
    void InvalidateRect(const TRect& Rect);
    // Without gadgets: no layer boxes, grips, selection overlays or pixel grid.
    virtual void PaintTo(TRDBitmap* Dest, const TRect* Clip, bool DrawBackground, bool DrawGadgets = true);
    TRDBitmap* GetBackBuffer() { return FBackBuffer.get(); }
    void SetZoomFilter(TResampleFilter Value);
    TResampleFilter GetZoomFilter() const { return FZoomFilter; }
    void SetBackgroundStyle(TRDBackgroundStyle Value);
    TRDBackgroundStyle GetBackgroundStyle() const { return FBackgroundStyle; }
    void SetChessboardStyle(int Size) { FChessSize = Size; }
    // A brush other than bsSolid draws the chessboard's cells hatched.
    void SetChessboardStyle(int Size, TBrushStyle BrushStyle) {
        FChessSize = Size;
        FChessBrush = BrushStyle;
    }
    int GetChessboardSize() const { return FChessSize; }
    TBrushStyle GetChessboardBrushStyle() const { return FChessBrush; }
    // The background style over the whole control on Canvas, with no image
    // place: what a frame composed outside the view starts from.
    void DrawBackgroundTo(TCanvas* Canvas);
    void SetEnableAlphaChannel(bool Value);
    void SetDrawVersion(bool Value);
    bool GetDrawVersion() const { return FDrawVersion; }
    // Always the library's version; a stored value is ignored.
    std::string GetRododUzVersion() const;
    void SetRododUzVersion(const std::string&) {}

    // ---- transitions: setting a handler makes the engine, reading never does
    TRDTransitionEffects* GetTransitionEffects() const { return FTransition.get(); }
    TRDTransitionEffects* CreateTransitionEffects();
    TNotifyEvent GetOnTransitionStop() const;
    void SetOnTransitionStop(TNotifyEvent Value);
    TRDTransitionStepEvent GetOnTransitionStep() const;
    void SetOnTransitionStep(TRDTransitionStepEvent Value);

    // ---- cursors: the shown one, and the stored one a temporary cursor returns to
    TCursor GetShownCursor() const { return FShownCursor; }
    TCursor GetStoredCursor() const { return FStoredCursor; }
    void SetCursor(TCursor Value);
    void SetTempCursor(TCursor Value);
    void RestoreCursor() { SetTempCursor(FStoredCursor); }

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

    // ---- what the IO component sees
    TComponent* GetViewComponent() override { return this; }
    int32_t AddBitmapChangeEvent(TRDBitmapChangeEvent Callback) override {
        return TRDView::AddBitmapChangeEvent(std::move(Callback));
    }
    void RemoveBitmapChangeEvent(int32_t Handle) override { TRDView::RemoveBitmapChangeEvent(Handle); }
    bool HasParent() override { return GetParent() != nullptr; }
    bool HandleAllocated() override { return TRDView::HandleAllocated(); }
    HWND GetHandle() override { return TRDView::GetHandle(); }
    TColor GetBackground() override { return Background; }
    int32_t GetDPIX() override { return DPIX; }
    int32_t GetDPIY() override { return DPIY; }
    void SetDPI(int32_t X, int32_t Y) override { TRDView::SetDPI(X, Y); }

    // ---- what the processing component sees besides
    TRDMask* GetSelectionMask() override;
    bool HasSelection() override { return FSelectionExists; }
    const TRDPoint* GetSelectionPoints() override { return FPolygon.GetPoints(); }
    int GetSelectionPointCount() override { return FPolygon.GetCount(); }
    int GetCurrentLayer() override { return FLayersCurrent; }
    int GetLayerCount() override { return LayersCount(); }
    TRDBitmap* GetLayerBitmap(int Index) override;
    // Selection: the selection stream. Layer: the current index and its
    // record; full layer: the same with the layer's pixels.
    bool SaveState(TRDUndoSource Source, TStream* Stream) override;
    bool LoadState(TRDUndoSource Source, TStream* Stream) override;
    // Layer records, each given to the layer with its identifier; false
    // where the walk stopped at a damaged record.
    bool LoadLayerRecords(TStream* Stream);

    // ---- selection (viewselection.cpp): a polygon of image points and the
    // mask it is filled into; the mask is what is selected.
    virtual void Select(int X1, int Y1, int X2, int Y2, int Op);
    void SelectRect(int X1, int Y1, int X2, int Y2, int Op, bool Square, bool ShiftInside);
    virtual void AddSelPoint(int X, int Y);
    virtual void EndSelect();
    void EndSelectPolygon(bool Add, bool DropLast);
    void DeSelect();
    void SelectMagicWand(int X, int Y, bool Add);
    void MoveSelection(int DX, int DY);
    int MoveSelectionBy(int State, int DX, int DY, bool Cut);
    void SaveSelectionToStream(TStream* Stream);
    // False, with the selection unchanged, for a stream that is cut short or malformed.
    bool LoadSelectionFromStream(TStream* Stream, int Mode);
    void PushSelection();
    bool PopSelection(bool Remove, int Mode);
    int GetSelectionStackCount() const { return int(FSelectionStack.size()); }
    TRDSelectionPolygon& GetSelectionPolygon() { return FPolygon; }
    // A polygon selection is being drawn point by point.
    bool IsSelectingPolygon() const { return FPolyStroke; }
    TRDSelectionOptions GetSelectionOptions() const { return FSelectionOptions; }
    void SetSelectionOptions(TRDSelectionOptions Value);
    void SetSelectionColor1(TColor Value) { FPolygon.SelectionColor1 = Value; }
    void SetSelectionColor2(TColor Value) { FPolygon.SelectionColor2 = Value; }
    // The marching ants: the mask's outline, else the polygon; FromTimer advances the phase.
    void DrawSelection(bool FromTimer, bool CheckLock);
    virtual void DrawSelectionRectangle(TCanvas* Canvas, int X1, int Y1, int X2, int Y2);
    int GetSelectionPhase() const { return FPolygon.Phase; }
    int GetOutlinePhase() const { return FOutlinePhase; }
    TTimer* GetSelectionTimer() { return FSelectionTimer.get(); }
    TRDSelectionBase SelectionBase = rdsbClientArea;
    int SelectionMaskDepth = 1;
    int SelectionIntensity = 1;
    double SelectionAspectRatio = -1;
    int SelectionFixedWidth = 100, SelectionFixedHeight = 100;
    bool SelectionConstrained = false;
    uint8_t MagicWandMode = 0;
    int MagicWandTolerance = 15;
    bool MagicWandMaxFilter = false;
    int SelectionGridDivisions = 1;
    bool SelectionAnimation = true;
    int SelectionAnimationInterval = -20;
    TNotifyEvent OnSelectionChange, OnSelectionChanging, OnBeforeSelectionChange;
    TRDOnDrawPolygon OnDrawPolygon;
    // The events a host may answer with a selection call fire through these,
    // with the host's own SelectionBase in force for the call even while a
    // gesture works in client coordinates. OnSelectionChange too.
    void DoSelectionChanging();
    void DoBeforeSelectionChange();
    void DoZoomIn(double& Zoom);
    void DoZoomOut(double& Zoom);
    void DoMouseInResizingGrip(TRDGrip Grip);
    void DoMouseInSel();
    virtual void DoLayerNotify(int Layer, TRDLayerEvent Event);
    void DoSelectionChange();

    // ---- mouse interaction (viewmouse.cpp)
    TRDMouseInteract GetMouseInteract() const { return FMouseInteract; }
    // Members that cannot work together are dropped from the new set.
    virtual void SetMouseInteract(TRDMouseInteract Value);
    // One step toward a pointer outside the shown image; true when the view scrolled.
    bool AutoScrollDrag();
    virtual void OffsetMousePositions(int DX, int DY);
    void SelectRectTo(int X, int Y, TShiftState Shift);
    double MouseScrollRate = 1.0;
    TRDLayerNotify OnLayerNotify;

    // ---- layers (viewlayers.cpp). Layer 0 is the background; the current
    // layer's bitmap is the view's current image.
    int LayersCount() const { return int(FLayers.size()); }
    // Raises EListError outside the list.
    TRDLayer* Layers(int Index);
    TRDLayer* CurrentLayer() { return Layers(FLayersCurrent); }
    int LayersCurrent() const { return FLayersCurrent; }
    virtual void SetLayersCurrent(int Index);
    int LayersAdd();
    void LayersRemove(int Index);
    void LayersClear();
    void SyncLayers();
    // Shows Bitmap as the current layer's image without copying or owning it:
    // the caller frees it, after letting go with nullptr, which gives the
    // layer a new empty image of its own.
    void SetExternalBitmap(TRDBitmap* Bitmap);
    // The layers as a reader fills them (viewiolayers.cpp).
    TRDIOLayers* GetIOLayers() override { return this; }
    int IOLayersAdd() override;
    void IOLayersClear() override;
    bool IOLayerMakeBase(int Index, int32_t Width, int32_t Height) override;
    void IOLayerAssign(int Index, const TRDIOLayer& Layer) override;
    int IOLayersCount() override { return LayersCount(); }
    TRDIOLayer IOLayerGet(int Index) override;
    bool IOLayersDrawTo(TRDBitmap* Bitmap, const char*& Reason) override {
        LayersDrawTo(Bitmap);
        Reason = FLayersMergeFailReason;
        return !*Reason;
    }

    // ---- navigator (viewnavigator.cpp): View shows this view's image whole,
    // its frame marking what this view shows. Options: 1 its wheel zooms this
    // view, 2 it dims its image outside the frame. nullptr unlinks, leaving
    // the former navigator an empty image of its own.
    void SetNavigator(TRododUzView* View, uint8_t Options);
    TRododUzView* GetNavigator() const { return FNavigator; }
    void UpdateNavigator();
    bool IsNavigator = false;
    uint8_t NavigatorOptions = 0;
    // The selection's top-left in image pixels: the polygon's box while a
    // gesture edits it, else the mask's bounding box.
    int SelX1();
    int SelY1();
    void SetSelectionAspectRatio(double Value);
    int FindLayerAt(int X, int Y, bool SelectableOnly);
    bool IsPointInLayer(int X, int Y, int Index);
    void GetLayerGrips(int Index, TRect Grips[9]);
    TRDGrip FindLayerGrip(int X, int Y);
    void ShadeOutsideLayer(TBitmap* Bitmap, int Index);
    // All layers composed at 100 %: the result grows to hold layers outside layer 0.
    void LayersDrawTo(TRDBitmap* Bitmap);
    void LayersMergeAll();
    // ---- baking pending layer changes (viewlayerbake.cpp); Index -1 for every layer.
    // A stretched layer's bitmap is resampled to its shown size.
    void LayersApplySizes(int Index);
    // Cuts each bitmap to its pixels with alpha above 0; positions stay.
    void LayersCropTransparentBorders(int Index);
    // A rotated layer's bitmap is rotated, placed where the turned layer lay, and trimmed.
    void LayersApplyRotations(int Index);
    bool LayersRotationAntialias = false;
    uint8_t LayersRotationMode = 0;
    bool LayersCropOnRotate = true;
    // ---- layers stream (layersstream.cpp)
    // Compression: -1 zlib raw bitmaps, -2 plain raw bitmaps, else a file type (1 means 8, PNG).
    void LayersSaveToStream(TStream* Stream, int Compression);
    // False with the layers untouched for a stream that is not a layers stream
    // or is damaged; true when every layer was read.
    bool LayersLoadFromStream(TStream* Stream);
    bool LayersLoadFromFile(const std::string& FileName);
    // Set by a caller that merges the layers once they are loaded (a layers
    // file opened as a plain picture): the load then tells the merged
    // picture's size from the records, and refuses one past the pixel limit
    // before any layer's image is decoded.
    bool LayersMergedAfterLoad = false;
    // The pixels of the images the last loaded layers stream held, each image
    // once however many layers name it: what the layers' own data can fill,
    // however large they are drawn.
    int64_t GetLayersDataPixels() const { return FLayersDataPixels; }
    // Why the last layers stream failed to load; empty after a success.
    const std::string& GetLayersLoadFailReason() const { return FLayersLoadFailReason; }
    // Why the last LayersDrawTo or LayersMergeAll drew nothing and left the
    // layers as they were; empty when it merged them.
    const char* GetLayersMergeFailReason() const { return FLayersMergeFailReason; }
    bool LayersSameSize = false;
    bool LayersShowAllBoxes = false;
    bool LayersSkipUnselectable = true;
    TColor LayersGripPenColor = 0, LayersGripBrushColor = 0xBAFFFF;
    TBrushStyle LayersGripBrushStyle = bsSolid;
    int LayersGripSize = 5;
    int LayersGripShape = 1;
    int LayersExtentWidth = 0, LayersExtentHeight = 0;
    // Layers smaller than this on both sides are not drawn.
    int MinLayerSize = 2;

    // Published switches without side effects.
    bool AutoFit = false, AutoShrink = false, AutoStretch = false;
    bool EnableAlphaChannel = true;
    bool OffScreen = false;
    bool DelayZoomFilter = false;
    // With DelayZoomFilter, timer runs of the outline routine the filter waits
    // after a zoom or scroll, and the outline hides (with HideAntsWhileMoving).
    int FilterDelayTicks = 4;
    int AntsDelayTicks = 2;
    bool HideAntsWhileMoving = true;
    bool ScrollBarsAlwaysVisible = false;
    int SmoothScrollDivisor = 8;
    TColor GradientEndColor = 0xFF0000;
    TRDScrollBarParams HScrollBarParams, VScrollBarParams;
    TRDMouseWheelParams MouseWheelParams;

    TViewChangeEvent OnViewChange;
    TViewChangingEvent OnViewChanging;
    TNotifyEvent OnImageChange;
    TRDZoomEvent OnZoomIn, OnZoomOut;
    TRDViewProgressEvent OnProgress;
    TNotifyEvent OnFinishWork;
    TRDViewSaveUndoEvent OnSaveUndo;
    TNotifyEvent OnPaint;
    TNotifyEvent OnDrawBackBuffer;
    // After the back buffer reached the window, with the whole client rectangle.
    TRDOnDrawCanvas OnDrawCanvas;
    // Video capture has no service here: these exist for the host and never fire.
    TNotifyEvent OnDShowNewFrame, OnDShowEvent;
    // A palette change: realized through the main form when there is one,
    // the view repainted when that changed anything or there is none.
    virtual bool PaletteChanged(bool Foreground);
    TRDSpecialKeyEvent OnSpecialKey;
    bool UseShiftKey = true;
    // The interaction hint drawn over the view at every paint.
    std::string HintText, HintSizingText;
    int HintX = 0, HintY = 0;
    bool EnableInteractionHints = true;

    // painting (viewpaint.cpp, viewgadgets.cpp)
    // Outside layer 0: 0 nothing, 1 other layers fade to OutsideAreaValue,
    // 2 grey dots, 3 brightened by OutsideAreaValue.
    uint8_t OutsideAreaMode = 0;
    int OutsideAreaValue = 60;
    bool ShowPixelGrid = false;
    int MarkedPixelX = -1, MarkedPixelY = -1;
    bool ShowSelectionOverlays = true;
    // The navigator's frame in client coordinates, as last painted.
    TRect NavigatorFrame{0, 0, 0, 0};
    TRDDrawLayerBoxEvent OnDrawLayerBox;
    TRDDrawLayerGrip OnDrawLayerGrip;
    TRDOnDrawBackground OnDrawBackground;
    void DrawLayerBox(TBitmap* Bitmap, int Index);
    void DrawLayerGrips(TBitmap* Bitmap, int Index);
    void DrawRotationCenterGrip(TBitmap* Bitmap, int Index);
    void DrawSelectionOverlays(TRDBitmap* Dest);
    void DrawPixelGrid(TRDBitmap* Dest);
    // Drops the layers' combined mask alphas at the next Update: -1 all, else one layer's.
    void DropAlphaCache(int Index) { FAlphaDropIndex = Index; }
    void SetWallPaper(TPicture* Value);
    TPicture* GetWallPaper() const { return FWallPaper.get(); }
    void SetWallPaperStyle(TRDWallPaperStyle Value);
    TRDWallPaperStyle GetWallPaperStyle() const { return FWallPaperStyle; }
    // Stored only: the next paint shows it.
    void SetInteractionHint(const std::string& Text, int X, int Y, const std::string& SizingText);
    // The selection's bottom-right in image pixels (inclusive).
    int SelX2();
    int SelY2();

protected:
    // A canvas on the window for drawing over the view: on the device context
    // WM_PAINT gave, or outside a paint on the window's own, released at the
    // end of the scope. Valid() is false when there is none.
    class TWindowCanvas {
    public:
        explicit TWindowCanvas(TRododUzView* View);
        ~TWindowCanvas();
        TWindowCanvas(const TWindowCanvas&) = delete;
        TWindowCanvas& operator=(const TWindowCanvas&) = delete;
        bool Valid() const { return FDC != nullptr; }
        TCanvas* operator->() { return &FCanvas; }
        TCanvas* Get() { return &FCanvas; }

    private:
        HWND FWindow = nullptr;
        HDC FDC = nullptr;
        bool FOwn = false;
        TCanvas FCanvas;
    };
    // A zoom or scroll left the filter off for a while; a repaint with it follows.
    bool IsFilterDelayPending() const { return FFilterDelay > 0; }
    // Drops the navigator link when the navigator is freed.
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void WndProc(TMessage& Message) override;
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void KeyUp(WORD& Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    void WMSize(TMessage& M);
    void WMScroll(TMessage& M, bool Horizontal);
    void WMMouseWheel(TMessage& M);
    void SmoothStep();
    void UpdateScrollBar(bool Horizontal);
    void RecomputeFactors();
    void ClampOrigin(int& X, int& Y);
    TRDBackgroundParams BackgroundParams() const;
    void DrawBackgroundArea(TRDBitmap* Dest, const TRect* Clip);
    void DrawBackgroundStyle(TRDBitmap* Dest, const TRect* Clip);
    void CopyBuffer(HDC DC, const TRect& R);
    void BlitBuffer(HDC DC, const TRect& R, bool ThroughDrawDib);
    HDRAWDIB FDrawDib = nullptr;
    void DrawVersionText(HDC DC);
    void ApplyCursor(TCursor Value);
    void StopTransition();

    std::unique_ptr<TRDBitmap> FImage;
    std::unique_ptr<TRDBitmap> FBackBuffer;
    TRododUzIO* FIO = nullptr;     // owned as a component
    TRododUzProc* FProc = nullptr; // owned as a component
    int FPaintLock = 0, FUpdateLock = 0;
    bool FUpdateRunning = false, FNestedUpdate = false;
    bool FBufferDirty = true, FFullRepaint = true;
    int FLastImageWidth = 0, FLastImageHeight = 0;

    double ZoomX = 100, ZoomY = 100, ZoomFactorX = 1, ZoomFactorY = 1, InvZoomX = 1, InvZoomY = 1;
    int ViewX = 0, ViewY = 0, OffsetX = 0, OffsetY = 0, ExtentX = 0, ExtentY = 0;
    int ZoomedWidth = 0, ZoomedHeight = 0;
    int FirstVisibleCol = 0, FirstVisibleRow = 0, VisibleCols = 0, VisibleRows = 0;
    int DisplayedWidth = 0, DisplayedHeight = 0;
    double HScrollUnit = 1, VScrollUnit = 1;
    bool FHBarShown = false, FVBarShown = false;
    bool FCenter = true;
    bool FFlatScrollBars = false;
    TScrollStyle FScrollBars = TScrollStyle::ssBoth;

    // Lookup tables: zoomed -> image and image -> zoomed, per axis.
    struct TAxisTables {
        std::vector<int32_t> ZoomedToImage, ImageToZoomed;
        int ClientLen = 0, BitmapLen = 0;
    };
    TAxisTables FTabX, FTabY;
    struct TTableKey {
        double ZX = -1, ZY = -1;
        int DW = -1, DH = -1, IW = -1, IH = -1;
    } FTableKey;

    std::unique_ptr<TTimer> FSmoothTimer;
    int FSmoothX = 0, FSmoothY = 0;
    int FFilterDelay = 0;
    int FAntsDelay = 0;
    // A zoom or scroll starts both delays; the filter's only when it is
    // delayed and Zoomed (the zoom it was drawn at is not 100 %).
    void StartRedrawDelays(bool Zoomed);
    // One run of the outline routine: both delays count down; true when the
    // filter's just ran out, so the view repaints with it.
    bool CountDownRedrawDelays();
    // The outline timer: created on first need, running while On.
    void EnableSelectionTimer(bool On);

    TResampleFilter FZoomFilter = rfNone;
    TRDBackgroundStyle FBackgroundStyle = rdbsSolid;
    int FChessSize = 16;
    TBrushStyle FChessBrush = bsSolid;
    bool FLegacyBitmap = true;
    bool FDrawVersion = false;
    TCursor FShownCursor = 1785, FStoredCursor = 1785;
    bool FCursorPending = true;
    bool FHasOwner = false;
    std::unique_ptr<TRDTransitionEffects> FTransition;

    // Selection state.
    std::unique_ptr<TRDMask> FSelectionMask;
    TRDSelectionPolygon FPolygon;
    bool FSelectionExists = false;
    TRDSelectionOptions FSelectionOptions = RDDefaultSelectionOptions;
    int FMoveState = -1;
    bool FPolyStroke = false, FRectDrag = false, FEllipseDrag = false;
    int FGripDrag = 0;
    int FOutlinePhase = 0;
    std::vector<std::unique_ptr<TMemoryStream>> FSelectionStack;
    std::unique_ptr<TTimer> FSelectionTimer;
    // The mask at the current image's size and depth: a size change keeps a
    // selection's pixels (cut or widened), a depth change empties it.
    TRDMask* EnsureMask();
    // A gesture is changing the polygon, and the mask has not caught up yet.
    bool EditingSelectionPolygon() const;
    int LayerX(int X);
    int LayerY(int Y);
    void RepaintSelection();

    // Layers; the current one's bitmap is owned by FImage, the others by the layers.
    std::vector<std::unique_ptr<TRDLayer>> FLayers;
    int FLayersCurrent = 0;
    int64_t FLayersDataPixels = 0;
    std::string FLayersLoadFailReason;
    const char* FLayersMergeFailReason = "";
    // The current image goes back to its layer; no layer is current until Activate.
    void ParkCurrentImage();
    void ActivateLayer(int Index);
    // True when the current image is lent from outside.
    bool CurrentImageLent() const;
    void ShareImageWithNavigator();
    TRododUzView* FNavigator = nullptr;
    bool FNavigatorUpdating = false;
    void NavigatorSelectionChanging(TObject* Sender);
    void NavigatorMouseWheel(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled);

    // Gesture state.
    TRDMouseInteract FMouseInteract = 0;
    TPoint FPress{0, 0}, FPressClamped{0, 0}, FLastRaw{0, 0}, FLastClamped{0, 0};
    int FPressViewX = 0, FPressViewY = 0;
    int FPressPointCount = 0;
    TResampleFilter FPressFilter = rfNone;
    int FPickedLayer = -1;
    bool FLayerMoved = false;
    bool FMouseDown = false;
    TPoint ClampToImage(int X, int Y);
    TPoint ClampToLayer(int X, int Y);
    bool Has(TRDMouseInteractItem I) const { return (FMouseInteract >> I) & 1; }
    // Layer 0's image: zoom, scrolling and centring are laid out on it.
    TRDBitmap* BaseImage() { return FLayers.empty() ? FImage.get() : FLayers[0]->Bitmap; }
    void DrawLayer(TRDLayer* L, TRDBitmap* B, bool Simple, TRDBitmap* Dest, const TRect* Clip);
    // painting
    void DrawRotatedLayer(TRDLayer* L, TRDBitmap* Dest, const TRect* Clip);
    void FillLens(TRDLayer* L, TRDBitmap* Dest);
    void CombineMask(TRDLayer* L, TRDLayer* Mask, bool Outside);
    void DrawOutsideArea(TRDBitmap* Dest);
    void DrawLayerGadgets(TRDBitmap* Dest, int Index);
    void DrawWallPaper(TRDBitmap* Dest);
    void PaintNavigatorDim(HDC DC, const TRect& R);
    std::unique_ptr<TPicture> FWallPaper;
    TRDWallPaperStyle FWallPaperStyle = rdwoNormal;
    std::unique_ptr<TRDBitmap> FNavigatorDim;
    int FAlphaDropIndex = -1;

    // mouse gestures (viewmousestrokes.cpp, viewgrips.cpp, viewhover.cpp, viewselectzoom.cpp)
public:
    // The ellipse from the press point to (X, Y); Shift adds it as a new sub-polygon.
    void SelectCircleTo(int X, int Y, TShiftState Shift);
    // 0 when a press at (X, Y) starts moving the selection, else -1.
    int IsInsideSelection(int X, int Y, TShiftState Shift);
    // The grip of a rectangular selection under (X, Y): 1..4 corners from the
    // top-left clockwise, 5..8 the left, right, top and bottom sides; 0 none.
    int FindSelectionGrip(int X, int Y, TShiftState Shift);
    // The grip to go on with: mirrored once the drag crosses the opposite side.
    int ResizeSelectionByGrip(int Grip, int X, int Y, bool KeepAspect);
    void ResizeLayerByGrip(int X, int Y, bool KeepAspect);
    // Zooms so the selection fills the view, removing it.
    void ZoomSelection(bool Proportional, bool FireZoomIn);
    bool ZoomSelectionProportional = true;
    int LayersRotationStep = 45;
    bool LayerEditUndo = false;
    // Grips of a rectangular selection: half the side in client pixels; shape 0 square, 1 ellipse.
    int SelectionGripSize = 5;
    int SelectionGripShape = 1;
    TColor SelectionGripPenColor = 0, SelectionGripBrushColor = 0xBAFFFF;
    TBrushStyle SelectionGripBrushStyle = bsSolid;
    bool SelectionSideGrips = true;
    TRDMouseInResizingGripEvent OnMouseInResizingGrip;
    TNotifyEvent OnMouseInSel;

private:
    void SelectionMouseDown(TShiftState Shift, int X, int Y);
    bool SelectionMouseMove(TShiftState Shift, int X, int Y, TPoint P);
    // True when the release changed the selection.
    bool SelectionMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y, bool Still);
    void LayerMouseDown(int X, int Y);
    void LayerMouseMove(TShiftState Shift, int X, int Y);
    void LayerMouseUp(int X, int Y);
    bool LayerGestureRunning() const {
        return FPickedLayer >= 0 || FRotatingLayer >= 0 || FCenterLayer >= 0 || FLayerGrip != 0;
    }
    void SaveLayerUndo(TRDUndoSource Source);
    void HoverCursor(TShiftState Shift, int X, int Y);
    void MovingScroll(int X, int Y);
    void PolygonRubberLine(TShiftState Shift, int X, int Y);
    // The inverted line from the polygon's last point to the pointer, on DC
    // within Clip (client pixels).
    void DrawRubberLine(HDC DC, const TRect& Clip);
    void WMLButtonDblClk(TMessage& M);
    void DrawSelectionGrips(TCanvas* Canvas, int X1, int Y1, int X2, int Y2);
    bool FLassoStroke = false;
    TPoint FRubberEnd{0, 0};
    TRect FGripBox{0, 0, 0, 0};
    int FLayerGrip = 0;
    TRect FLayerGripRect{0, 0, 0, 0};
    int FRotatingLayer = -1, FCenterLayer = -1;
    double FRotateAngle = 0;
    bool FUndoSaved = false;

    // While a gesture runs the view works in client coordinates and the
    // host's own SelectionBase waits here; the event wrappers swap it in.
    TRDSelectionBase FHostSelectionBase = rdsbClientArea;
    bool FHostBaseAside = false;
    // A gesture's bracket: false when the base is already aside (a nested call).
    bool SetHostBaseAside();
    void PutHostBaseBack();
    void FireWithHostBase(const std::function<void()>& Fire);
};

// True when a layers stream starts at the stream's position (left where it was).
bool RDTryLayersStream(TStream* Stream);

} // namespace tess
