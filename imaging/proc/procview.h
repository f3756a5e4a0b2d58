#pragma once
// What the processing component needs of an image view: everything the
// input/output component needs, plus its selection, its layers and the saved
// states of its selection, layers and vector objects. The image view
// implements it, so one object serves both components; tests use a fake.

#include "imaging/core/defs.h"
#include "imaging/core/mask.h"
#include "imaging/io/ioview.h"

#include <cstdint>

namespace tess {

class TStream;

// The kinds of state an undo entry holds.
enum TRDUndoSource : uint8_t {
    rduUnknown = 0,
    rduImage = 1,
    rduSelection = 2,
    rduObject = 3,
    rduLayer = 4,
    rduFullLayer = 5,
    rduObjectsAndLayers = 6,
};

class TRDProcView : public TRDIOView {
public:
    // Sets the background colour, repaints and fires the image-changed event.
    virtual void SetBackground(TColor Value) = 0;

    // Selection of a raster view; a view without one answers null and false.
    virtual TRDMask* GetSelectionMask() = 0;
    virtual bool HasSelection() = 0;
    virtual const TRDPoint* GetSelectionPoints() = 0;
    virtual int GetSelectionPointCount() = 0;

    // Layers: the current index (-1 for a view without layers), their count,
    // and a layer's image.
    virtual int GetCurrentLayer() = 0;
    virtual int GetLayerCount() = 0;
    virtual TRDBitmap* GetLayerBitmap(int Index) = 0;

    // The state of one non-image kind in the view's own stream format (the
    // selection, the layer records, the vector objects). False when the view
    // has no state of that kind; nothing is written or read then.
    virtual bool SaveState(TRDUndoSource Source, TStream* Stream) = 0;
    virtual bool LoadState(TRDUndoSource Source, TStream* Stream) = 0;
};

} // namespace tess
