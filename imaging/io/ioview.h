#pragma once
// What the input/output component needs of an image view, and the seam
// through which its IO threads reach the view's window.

#include "imaging/core/defs.h"
#include "platform/sys/object.h"
#include "platform/sys/wintypes.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tess {

class TComponent;
class TRDBitmap;
enum TResampleFilter : uint8_t;

// Private messages posted from an IO thread to the attached view's window.
constexpr UINT IOM_UPDATE = 8024;        // the view runs its Update
constexpr UINT IOM_DSHOWNEWFRAME = 8025; // lParam: the media object
constexpr UINT IOM_DSHOWEVENT = 8026;    // lParam: the media object
constexpr UINT IOM_PROGRESS = 8027;      // wParam: percentage; the view fires its OnProgress
constexpr UINT IOM_FINISHWORK = 8028;    // the view fires its OnFinishWork

// One layer a reader hands to a layered view, or a writer takes from it; the
// bitmap stays where it came from and the receiver copies it.
struct TRDIOLayer {
    TRDBitmap* Bitmap = nullptr;
    int32_t PosX = 0, PosY = 0;
    int32_t Transparency = 255;
    std::string Name;
    bool Visible = true;
    bool Cropped = false;
    bool IsMask = false;
    // The size the layer is shown at (0: its bitmap's) and how it is scaled there.
    int32_t Width = 0, Height = 0;
    bool UseResampleFilter = false;
    TResampleFilter ResampleFilter{};
};

// What a reader needs of a view that keeps layers (a layered file read into
// the view). The layers stand above the formats, so they come in as this.
class TRDIOLayers {
public:
    // Appends a layer; returns its index.
    virtual int IOLayersAdd() = 0;
    // Leaves the view with its one base layer.
    virtual void IOLayersClear() = 0;
    // Layer Index becomes a locked base without a box: an rd24RGB image of
    // Width x Height, fully transparent. False when it cannot be allocated.
    virtual bool IOLayerMakeBase(int Index, int32_t Width, int32_t Height) = 0;
    virtual void IOLayerAssign(int Index, const TRDIOLayer& Layer) = 0;
    // For a layered save: the layers in order, each with its bitmap lent, and
    // all of them merged at their own size into Bitmap (rd24RGB). False, with
    // a reason that outlives the call, when the merge is refused.
    virtual int IOLayersCount() = 0;
    virtual TRDIOLayer IOLayerGet(int Index) = 0;
    virtual bool IOLayersDrawTo(TRDBitmap* Bitmap, const char*& Reason) = 0;

protected:
    ~TRDIOLayers() = default;
};

// Called by a view when its image is replaced or the view is destroyed.
using TRDBitmapChangeEvent = std::function<void(TObject* View, bool Destroying)>;

class TRDIOView {
public:
    virtual ~TRDIOView() = default;
    // The view as a component, for free notification; may be null.
    virtual TComponent* GetViewComponent() = 0;
    // The view's image; null when it keeps none.
    virtual TRDBitmap* GetRDBitmap() = 0;
    virtual int32_t AddBitmapChangeEvent(TRDBitmapChangeEvent Callback) = 0;
    // A negative handle is ignored.
    virtual void RemoveBitmapChangeEvent(int32_t Handle) = 0;
    // Refit and repaint.
    virtual void Update() = 0;
    // Signals that the image changed.
    virtual void ImageChange() = 0;
    virtual bool HasParent() = 0;
    virtual bool HandleAllocated() = 0;
    // Creates the window on demand: call on the window thread.
    virtual HWND GetHandle() = 0;
    virtual TColor GetBackground() = 0;
    virtual int32_t GetDPIX() = 0;
    virtual int32_t GetDPIY() = 0;
    // Sets the resolution without a repaint.
    virtual void SetDPI(int32_t DpiX, int32_t DpiY) = 0;
    // The view's layers; null for a view that keeps none.
    virtual TRDIOLayers* GetIOLayers() { return nullptr; }
};

// Posts a message to a window of another thread; the window system installs
// it. Null (or false returned) drops the message.
extern bool (*RDIOPostMessage)(HWND Window, UINT Msg, WPARAM wParam, LPARAM lParam);
// Runs Method on the window thread and waits for it; null runs it in place.
extern void (*RDIOSynchronize)(const std::function<void()>& Method);

} // namespace tess
