#pragma once
// The processing component: works on one image, its working bitmap, which
// belongs to an attached view or is handed in directly (an owned empty one
// otherwise), and gives every operation the same frame: a test that there is
// something to process in a usable format, an undo entry, the view's
// selection, progress, a refresh of the view and an end-of-work event. It
// keeps two bounded stacks of saved states for undo and redo. Everything runs
// on the caller's thread.

#include "imaging/core/colorreduction.h"
#include "imaging/core/defs.h"
#include "imaging/core/words.h"
#include "imaging/proc/histogram.h"
#include "imaging/proc/inverserotation.h"
#include "imaging/proc/procview.h"
#include "platform/classlib/component.h"
#include "platform/sys/wintypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tess {

class TBitmap;
class TFont;
class TForm;
class TImage;

class TIPDialogParams;
class TMemoryStream;
class TRDBitmap;
class TRDMask;
enum TResampleFilter : uint8_t;

// A set of pixel formats, bit n for format n.
using TRDPixelFormats = uint16_t;
constexpr TRDPixelFormats RDFormatSet(std::initializer_list<TRDPixelFormat> Formats) {
    TRDPixelFormats s = 0;
    for (TRDPixelFormat f : Formats) s = TRDPixelFormats(s | (1u << f));
    return s;
}

using TRDSaveUndoEvent = std::function<void(TObject* Sender, TRDUndoSource Source)>;
using TRDPreviewEvent = std::function<void(TObject* Sender, TForm* PreviewForm)>;

// Options of the processing preview dialogs, one bit each.
enum TPRPreviewsParamsItems : uint8_t { prppDefaultLockPreview = 1, prppShowResetButton = 2, prppHardReset = 4 };
using TPRPreviewsParams = uint8_t;

class TRododUzProc : public TComponent {
public:
    // AutoUndo is on only for a component with an owner.
    explicit TRododUzProc(TComponent* AOwner);
    ~TRododUzProc() override;

    bool AutoUndo = false;
    bool AutoConvertFormat = true;
    TRDLocation UndoLocation = rdFile;
    TRDProgressEvent OnProgress;
    TNotifyEvent OnFinishWork;
    TRDSaveUndoEvent OnSaveUndo;

    // Kept for the processing preview dialogs; nothing here reads them.
    TMsgLanguage MsgLanguage = msSystem;
    TPRPreviewsParams PreviewsParams = prppShowResetButton | prppHardReset;
    TRDPreviewEvent OnPreview;
    TFont* GetPreviewFont() const { return FPreviewFont.get(); }
    // Copies Value; the component keeps its own font.
    void SetPreviewFont(TFont* Value);
    // The last-used settings of the preview dialogs; owned.
    TIPDialogParams* GetDialogParams() const { return FDialogParams.get(); }

    // ---- attachment
    TRDProcView* GetAttachedRododUz() const { return FView; }
    void SetAttachedRododUz(TRDProcView* Value);
    // Processes Bitmap (not owned), detaching any view. Null with nothing
    // attached leaves no working bitmap: every operation is refused.
    void SetAttachedRDBitmap(TRDBitmap* Bitmap);
    // Processes the picture bitmap of Image in place, detaching any view; the
    // image repaints after every change. Null lets go of the image: the
    // component is left with an empty bitmap of its own.
    TImage* GetAttachedTImage() const { return FImage; }
    void SetAttachedTImage(TImage* Value);
    TRDBitmap* GetWorkBitmap() const { return FWork; }
    TColor GetBackground() const;
    void SetBackground(TColor Value);

    // ---- the operation frame
    // False without a working bitmap or when no format of Formats (0 = any)
    // can be reached; converts to the first reachable one otherwise.
    bool CanProcess(TRDPixelFormats Formats);
    bool CheckFormats(TRDPixelFormats Formats);
    void RefreshTarget();
    virtual void DoFinishWork();
    // The selection's box [X1, X2) x [Y1, Y2) and mask; the whole image and
    // false without a selection.
    bool GetSelectionInfo(int& X1, int& Y1, int& X2, int& Y2, const TRDPoint*& Points, int& PointCount, TRDMask*& Mask);
    // Refusal test, undo of the unconverted image, format conversion, then the
    // bitmap to work on: the working bitmap, or a copy of the selection's box.
    bool BeginOperation(TRDPixelFormats Formats, int& X1, int& Y1, int& X2, int& Y2, const std::string& Caption,
                        TRDBitmap*& WorkBitmap, TRDMask*& Mask);
    // Copies a selection's work back through its mask and refreshes.
    void EndOperation(TRDBitmap* WorkBitmap, TRDMask* Mask);

    // ---- undo and redo (positions count from the newest entry)
    int GetUndoLimit() const { return FUndoLimit; }
    // Stores only: the lists are trimmed at the next save.
    void SetUndoLimit(int Value) { FUndoLimit = Value; }
    virtual void SaveUndo(TRDUndoSource Source);
    // As SaveUndo, but the entries a full list pushes out are kept aside until
    // the list next changes, so that TakeBackUndo can put them back.
    void SaveUndoKeepingEvicted(TRDUndoSource Source);
    // Removes the newest entry when it is still the one push number Push added
    // (nothing pushed or removed since) and returns the entries that push
    // evicted, if kept; false, and nothing changed, otherwise.
    bool TakeBackUndo(uint64_t Push);
    // Push number Push stays: what it evicted is freed now, and it can no
    // longer be taken back. Nothing for any other push.
    void KeepUndoPush(uint64_t Push);
    void SaveUndoCaptioned(const std::string& Caption, TRDUndoSource Source);
    virtual void Undo(bool SaveRedo) { UndoAt(0, SaveRedo); }
    virtual void UndoAt(int Position, bool SaveRedo);
    virtual void SaveRedo(TRDUndoSource Source);
    virtual void ClearLastRedo();
    virtual void Redo() { RedoAt(0); }
    virtual void RedoAt(int Position);
    void ClearUndoAt(int Position);
    void ClearAllUndo();
    void ClearAllRedo() { FRedo.clear(); }
    int GetUndoCount() const { return int(FUndo.size()); }
    // Entries pushed since the component was made: tells a caller whether its
    // own save added the newest entry.
    uint64_t GetUndoPushes() const { return FUndoPushes; }
    int GetRedoCount() const { return int(FRedo.size()); }
    // Raw index from the oldest; rduUnknown out of range.
    TRDUndoSource GetUndoSource(int Index) const;
    std::string GetUndoCaption(int Position) const;

    // ---- operations
    // Counter-clockwise by Angle degrees, the alpha channel with it (new
    // areas transparent); Background -1 is the component's background.
    void Rotate(double Angle, bool AntiAlias, TRDRotateQuality Quality, TColor Background);
    // Counts the selection (the whole image without one) of a 24-bit image,
    // converting first when AutoConvertFormat allows; false, and Histogram
    // untouched, when it cannot count. No undo, refresh or end-of-work event.
    bool GetHistogram(TRDHistogram& Histogram);

    // Canvas size without scaling; alignments 0 left/top, 1 centre, 2
    // right/bottom; new areas take the background and, below 255, FillAlpha.
    void ImageResize(int NewWidth, int NewHeight, uint8_t HorizAlign, uint8_t VertAlign, int FillAlpha);
    // -1 for one side keeps the aspect ratio, 0 keeps that side.
    void Resample(int NewWidth, int NewHeight, TResampleFilter Filter);
    void ResampleTo(TRDBitmap* Dest, int NewWidth, int NewHeight, TResampleFilter Filter);
    // The selection of a 24-bit image turns grey.
    void ConvertToGray();
    // The whole image takes the background; the alpha channel stays.
    void Clear();
    // The selection takes Color (24-bit images; 1-bit by its red value).
    void Fill(TRGB Color);
    // Keeps the rectangle, corners inclusive, in either order, clipped to the image.
    void Crop(int X1, int Y1, int X2, int Y2);
    void CropToRect(const TRect& Rect) { Crop(Rect.left, Rect.top, Rect.right, Rect.bottom); }
    // Black and white below 3 colours (by the mean grey's threshold or by
    // ordered dither), else at most NumColors (up to 1024) colours; the image
    // becomes 24-bit first. The undo entry holds the image as it was.
    void ConvertTo(int NumColors, bool ThresholdBW);
    // The same, the palette used written to Palette (2 entries for black and
    // white, else NumColors); 0 colours does nothing.
    void ConvertToPalette(int NumColors, TRGB* Palette, bool ThresholdBW);
    // Crops to the pixels with alpha above 0, without undo; a fully
    // transparent image stays as it is.
    void CropTransparentBorder();

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    std::unique_ptr<TFont> FPreviewFont;
    struct TEntry {
        TRDUndoSource Source = rduUnknown;
        std::unique_ptr<TRDBitmap> Image;
        int LayerIndex = -1;
        std::unique_ptr<TMemoryStream> State;
        std::string Caption;
        TEntry();
        TEntry(TEntry&&) noexcept;
        TEntry& operator=(TEntry&&) noexcept;
        ~TEntry();
    };
    bool ReachableFormat(TRDPixelFormats Formats, TRDPixelFormat& Target) const;
    // The refusal test, the undo entry of the unconverted image, then the conversion.
    bool StartWithUndo(TRDPixelFormats Formats, const std::string& Caption);
    bool Capture(TRDUndoSource Source, TEntry& Entry);
    // Appends Entry, first dropping the oldest entries the limit has no room for
    // (into Evicted, oldest first, when given).
    void Push(std::vector<TEntry>& List, TEntry Entry, std::vector<TEntry>* Evicted = nullptr);
    void Restore(TEntry& Entry);
    void DetachView();
    void ForgetTImage();
    void OwnEmptyBitmap();
    void ViewBitmapChanged(bool Destroying);

    TRDProcView* FView = nullptr;
    TImage* FImage = nullptr;
    TBitmap* FLegacy = nullptr; // the image's picture bitmap the working bitmap wraps
    int32_t FListener = -1;
    TColor FBackground = 0;
    TRDBitmap* FWork = nullptr;
    std::unique_ptr<TRDBitmap> FOwnedWork;
    std::unique_ptr<TRDBitmap> FSelectionWork;
    std::unique_ptr<TIPDialogParams> FDialogParams;
    int FUndoLimit = 1;
    std::vector<TEntry> FUndo, FRedo;
    uint64_t FUndoPushes = 0; // tells a captioned save whether an entry was added
    // What the newest push evicted, oldest first, while TakeBackUndo may still
    // undo that push (FTakeBackPush, 0 when it may not).
    std::vector<TEntry> FUndoEvicted;
    uint64_t FTakeBackPush = 0;
    bool FKeepEvicted = false;
};

} // namespace tess
