#pragma once
// The input/output component: loads images into one TRDBitmap and saves them
// from it, by file name, stream or file type, through the format registry.
// Whatever a file holds, a load ends in Aborting set, never in an exception from
// the reader (an out-of-memory among them); only a file that cannot be opened
// raises, as its stream does. The component's own image is held by a unique_ptr;
// a view's image or an attached bitmap is borrowed.
// The code is spread by job: rododuzio.cpp (lifetime, attachment, threads),
// rododuzioentries.cpp, rododuzioloadsave.cpp, rododuzioparams.cpp,
// rododuziodpi.cpp, rododuziojpegmarkers.cpp, rododuziosourcetext.cpp, and the
// shared steps in rododuziosteps.h.

#include "imaging/core/defs.h"
#include "imaging/core/words.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioentries.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/ioview.h"
#include "platform/classlib/component.h"
#include "platform/kernel/sync.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace tess {

class TStream;
class TRDDirectShow;
class TRDTWainParams;
class TRDWia;
class TRDIOThread;
class TImage;
class TBitmap;
class TFont;
class TForm;
class TMetafile;

class TRododUzIO;

// The save-parameters dialog: shows the component's image with Pages and
// answers whether it closed with OK. The dialog is built of image views, which
// stand above the component, so the library's start-up installs it; null
// shows nothing and answers false.
extern bool (*RDIOPreviewsDialog)(TRododUzIO* IO, uint16_t Pages);

// Objects and layers files (vector objects, layers, both; ioobjects.h): read
// into View when it holds them, else drawn into Image through a temporary
// vector view (ThroughImage set, whatever the outcome). False with Reason when
// nothing was read. The vector objects stand above the component, so the
// library's start-up installs these; without them nothing loads.
struct TRDIOObjectsLoader {
    bool (*FromFile)(TRDIOView* View, TRDBitmap* Image, const std::string& FileName, int32_t FileType,
                     bool& ThroughImage, std::string& Reason) = nullptr;
    bool (*FromStream)(TRDIOView* View, TStream* Stream, int32_t FileType, std::string& Reason) = nullptr;
};
extern TRDIOObjectsLoader RDIOObjectsLoader;

using TRDAcquireBitmapEvent = std::function<void(TObject* Sender, TRDBitmap* ABitmap, bool& Handled)>;
using TRDDoPreviewsEvent = std::function<void(TObject* Sender, bool& Handled)>;
using TRDIOPreviewEvent = std::function<void(TObject* Sender, TForm* PreviewForm)>;

// Options of the save-parameters dialog: the lock-preview box starts checked;
// the Apply button shows.
enum TIOPreviewsParamsItems : uint8_t { ioppDefaultLockPreview = 1, ioppApplyButton = 2 };
using TIOPreviewsParams = uint8_t;

enum TRDDialogsMeasureUnit : uint8_t { rdduInches, rdduCm, rdduSelectableDefInches, rdduSelectableDefCm };

class TRododUzIO : public TComponent, public TRDIOOwner {
public:
    explicit TRododUzIO(TComponent* AOwner);
    ~TRododUzIO() override;

    // Attachment. A view's image is used in place and never freed here.
    TRDIOView* GetAttachedRododUz() const override { return FAttachedView; }
    void SetAttachedRododUz(TRDIOView* Value);
    void SetAttachedRDBitmap(TRDBitmap* Bitmap);
    // A class-library image control: its picture's bitmap becomes the storage of
    // the component's own image.
    TImage* GetAttachedTImage() const { return FAttachedTImage; }
    void SetAttachedTImage(TImage* Value);
    TBitmap* GetAttachedBitmap() const { return FAttachedBitmap; }
    TRDBitmap* GetRDBitmap() const override { return RDBitmap; }
    // Whether RDBitmap is the component's own image (else it is borrowed).
    bool GetOwnsRDBitmap() const { return FOwnBitmap != nullptr; }

    TColor GetBackground() const override;
    void SetBackground(TColor Value) override;
    bool GetNativePixelFormat() const;
    void SetNativePixelFormat(bool Value);
    void SetDefaultDitherMethod(uint8_t Value) { DefaultDitherMethod = Value; }

    bool StreamHeaders = false;
    bool AutoAdjustDPI = false;
    bool FilteredAdjustDPI = false;
    bool SimplifiedParamsDialogs = true;
    TIOPreviewsParams PreviewsParams = 0;
    TMsgLanguage MsgLanguage = msSystem;
    TRDDialogsMeasureUnit DialogsMeasureUnit = rdduInches;
    uint8_t DefaultDitherMethod = 1;
    bool AsyncMode = false;
    int32_t AcquisitionCounter = 0;
    std::wstring ProxyAddress, ProxyUser, ProxyPassword;

    TRDProgressEvent OnProgress;
    TNotifyEvent OnFinishWork;
    TRDAcquireBitmapEvent OnAcquireBitmap;
    TRDDoPreviewsEvent OnDoPreviews;
    // The save-parameters dialog is about to be shown.
    TRDIOPreviewEvent OnIOPreview;
    // The save-parameters dialog's font; the setter copies Value.
    TFont* GetPreviewFont() const { return FPreviewFont.get(); }
    void SetPreviewFont(TFont* Value);

    std::unique_ptr<TIOParamsVals> Params;
    // Acquisition settings: no scan, camera transfer or video graph starts here
    // (imaging/iocomponent/acquisition.h). TWAIN's live with the component; WIA's and
    // DirectShow's are made on first use.
    std::unique_ptr<TRDTWainParams> TwainParams;
    TRDWia* GetWIAParams();
    TRDDirectShow* GetDShowParams();
    // Set when a load or save failed or was stopped; read it after each call.
    bool Aborting = false;
    // What the progress record calls: DoProgress bound to this component.
    TRDProgressEvent ProgressHandler;

    virtual void AcquireBitmapReceived(TRDBitmap* Bitmap, TIOParamsVals** OutParams);
    virtual void ResetAcquisition() { AcquisitionCounter = 0; }
    virtual void DoFinishWork();
    virtual void DoProgress(TObject* Sender, int per);
    virtual void UpdateViewDPI();
    // The save-parameters dialog, unless OnDoPreviews handles the request.
    virtual bool DoPreviews(uint16_t Pages);

    virtual void DoAcquireBitmapEvent(TRDBitmap* Bitmap, bool& Handled);
    virtual void LoadFromFile(const std::wstring& FileName);
    virtual void LoadFromFileAuto(const std::wstring& FileName);
    virtual void SaveToFile(const std::wstring& FileName);
    virtual void SaveToSourceText(const std::wstring& FileName, int32_t FileType, int Kind);
    virtual void LoadFromFileFormat(const std::wstring& FileName, int32_t FileType);
    virtual void LoadFromBuffer(const void* Buffer, int32_t Size, int32_t FileType);
    virtual void ReadParamsFromFile(const std::wstring& FileName);
    virtual void ReadParamsFromFileFormat(const std::wstring& FileName, int32_t FileType);
    virtual void ReadParamsFromStream(TStream* Stream);
    virtual void ReadParamsFromStreamFormat(TStream* Stream, int32_t FileType);
    virtual void LoadFromStream(TStream* Stream);
    virtual void LoadFromStreamFormat(TStream* Stream, int32_t FileType);
    virtual void SaveToStream(TStream* Stream, int32_t FileType);

    // AVI frames: the first video stream of a file kept open between calls.
    // OpenAVIFile returns the frame count (0 with Aborting on failure).
    virtual int32_t OpenAVIFile(const std::wstring& FileName);
    virtual void LoadFromAVI(int32_t FrameIndex);
    virtual void CloseAVIFile();

    // Metafiles (rododuziometafile.cpp): the picture drawn on the Background at
    // Width x Height (-1 for either keeps the metafile's proportions, both -1 its
    // own size), held within RDMetafileMaxSize a side. With WithAlpha what the
    // records leave undrawn becomes transparent. A size of 0, a picture too
    // large for its file or damaged records end in Aborting with the image as it
    // was. The file form raises only when the file cannot be opened.
    virtual void ImportMetafile(TMetafile* Metafile, int32_t Width, int32_t Height, bool WithAlpha);
    virtual void ImportMetafileFromFile(const std::wstring& FileName, int32_t Width, int32_t Height, bool WithAlpha);
    static bool IsMetafileType(int32_t FileType) { return FileType == 9 || FileType == 10; }

    // Vector objects (25), layers (26), layers and objects (27): into the
    // attached view when it can hold them, else merged and drawn into the
    // image through a temporary vector view. A file that cannot be read, or
    // objects too large for an image, end in Aborting with the image and the
    // view as they were; GetObjectsFailReason says why. The stream form reads
    // only into a fitting view; without one it reads nothing and aborts.
    void LoadObjectsFromFile(const std::wstring& FileName, int32_t FileType);
    void LoadObjectsFromStream(TStream* Stream, int32_t FileType);
    const std::string& GetObjectsFailReason() const { return FObjectsFailReason; }
    // Why the last file load failed, as its reader said; empty when it gave no
    // reason (or did not fail).
    const std::string& GetLoadFailReason() const { return FLoadFailReason; }

    // The entry points of a built-in format (the pattern every format shares).
    void LoadFromFileEntry(const std::wstring& FileName, int32_t FileType);
    void LoadFromStreamEntry(TStream* Stream, int32_t FileType);
    void SaveToFileEntry(const std::wstring& FileName, int32_t FileType);
    void SaveToStreamEntry(TStream* Stream, int32_t FileType);

    // False without an image; with AllowedFormats, whether the format is one of them.
    bool MakeConsistentBitmap(std::initializer_list<TRDPixelFormat> AllowedFormats = {});
    bool InsideIOThread();
    void Update();
    void FillDefaultDPI();
    void AdjustDPI();
    // Writes DPIX and DPIY into the resolution resource of the first APP13 marker.
    void UpdateJPEGResolutionInfo();
    // Resolution, IPTC, EXIF and XMP into the marker list the JPEG writer puts out.
    void UpdateJPEGMarkers();
    // Returns when no IO thread of the component is left.
    void WaitThreads(bool Abort);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TRDIOThread;

    void ViewBitmapChanged(TObject* Sender, bool Destroying);
    void LeaveView();
    // The asynchronous hand-over: true when a thread was started for Operation.
    bool HandOver(std::function<void()> Operation);
    TRDProgressRecord MakeProgress(bool WithProc);
    // A plug-in row's first load steps: the old metadata goes; a row that cannot
    // read fails with its finish event. False when the load ends there.
    bool StartRowLoad(const TRDFileFormatInfo& Row);
    // A stream save's first steps: no writer fails without an event, no image
    // with one. False when the save ends there.
    bool StartStreamSave(bool CanWrite);
    void GenericLoad(TStream* Stream, TRDFileFormatInfo* Row);
    void LoadStreamStep(TStream* Stream, int32_t FileType, const TRDIOEntry& Entry, bool FromFile);
    void SaveStreamStep(TStream* Stream, const TRDIOEntry& Entry);
    void LoadRAWHandOver(TStream* Stream);

    void UseOwnBitmap();
    void UseBorrowedBitmap(TRDBitmap* Bitmap);

    std::unique_ptr<TRDIOFrameFile> FAVIFile; // null while no AVI file is open
    std::unique_ptr<TRDWia> FWia;
    std::unique_ptr<TRDDirectShow> FDirectShow;
    std::unique_ptr<TRDBitmap> FOwnBitmap; // null while the image is borrowed
    std::unique_ptr<TFont> FPreviewFont;
    TRDBitmap* RDBitmap = nullptr; // FOwnBitmap's, or a borrowed one
    TRDIOView* FAttachedView = nullptr;
    std::string FObjectsFailReason;
    std::string FLoadFailReason;
    TComponent* FViewComponent = nullptr; // kept: a view being freed cannot be asked
    int32_t ViewListener = -1;
    TImage* FAttachedTImage = nullptr;
    TBitmap* FAttachedBitmap = nullptr; // the attached image's bitmap; not owned
    void DetachTImage();
    TColor FBackground = 0;
    std::vector<TRDIOThread*> AsyncThreads;
    TCriticalSection AsyncThreadsLock;
};

} // namespace tess
