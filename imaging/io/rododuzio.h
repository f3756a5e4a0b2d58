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
class TRDAVIFile;
class TRDDirectShow;
class TRDTWainParams;
class TRDWia;
class TRDIOThread;
class TImage;
class TBitmap;
class TFont;
class TForm;

// A built-in format's reader and writer as the component's entry points run
// them. Each format unit registers its own at start-up; a type without an
// entry falls back to its registry row.
struct TRDIOEntry {
    TRDReadRoutine Read;   // empty: the format cannot be loaded
    TRDWriteRoutine Write; // empty: the format cannot be saved
    // Saves first turn an image that is neither rd24RGB nor rd1g into rd24RGB.
    bool ConvertBeforeSave = true;
    // The 12-byte stream header's tag ("JFIF", "TIFF", "PCX2"), or null.
    const char* StreamHeaderTag = nullptr;
    // A file load sets Aborting before it opens the file, so that a file that
    // cannot be opened leaves it set.
    bool AbortBeforeOpen = true;
    // After a load: fill a missing resolution, even it out when asked, and give
    // it to the attached view.
    bool FillDPI = true;
    bool ViewDPI = true;
    // Saves first bring the metadata markers (resolution, IPTC, EXIF, XMP) of the
    // parameters up to date (JPEG).
    bool UpdateMarkers = false;
    // Loads with an attached view run this instead of Read: it may change the
    // view's layers and reads into the view's image as it stands afterwards.
    // The image keeps its alpha channel until the routine replaces it.
    std::function<void(TStream* Stream, TRDIOView* View, TIOParamsVals& Params, TRDProgressRecord& Progress)>
        ReadIntoView;
};
void RDIORegisterEntry(int32_t FileType, TRDIOEntry Entry);
void RDIOUnregisterEntry(int32_t FileType);
const TRDIOEntry* RDIOFindEntry(int32_t FileType);

// Builds the EXIF block of Params as a TIFF structure ("Exif", 0, 0 first with
// WithHeader). Null: saves leave the EXIF marker as it is.
// PENDING(tiff writer): becomes a direct call once the TIFF writer's EXIF builder lands.
extern bool (*RDSaveEXIFToStandardBufferHook)(TIOParamsVals& Params, std::vector<uint8_t>& Buffer, bool WithHeader);

using TRDAcquireBitmapEvent = std::function<void(TObject* Sender, TRDBitmap* ABitmap, bool& Handled)>;
using TRDDoPreviewsEvent = std::function<void(TObject* Sender, bool& Handled)>;
using TRDIOPreviewEvent = std::function<void(TObject* Sender, TForm* PreviewForm)>;

// Options of the save-parameters dialog: the lock-preview box starts checked;
// the Apply button shows.
enum TIOPreviewsParamsItems : uint8_t { ioppDefaultLockPreview = 1, ioppApplyButton = 2 };
using TIOPreviewsParams = uint8_t;

enum TRDDialogsMeasureUnit : uint8_t { rdduInches, rdduCm, rdduSelectableDefInches, rdduSelectableDefCm };

class TRododUzIO : public TComponent {
public:
    explicit TRododUzIO(TComponent* AOwner);
    ~TRododUzIO() override;

    // Attachment. A view's image is used in place and never freed here.
    TRDIOView* GetAttachedRododUz() const { return FAttachedView; }
    void SetAttachedRododUz(TRDIOView* Value);
    void SetAttachedRDBitmap(TRDBitmap* Bitmap);
    // A class-library image control: its picture's bitmap becomes the storage of
    // the component's own image.
    TImage* GetAttachedTImage() const { return FAttachedTImage; }
    void SetAttachedTImage(TImage* Value);
    TBitmap* GetAttachedBitmap() const { return FAttachedBitmap; }
    TRDBitmap* GetRDBitmap() const { return RDBitmap; }
    // Whether RDBitmap is the component's own image (else it is borrowed).
    bool GetOwnsRDBitmap() const { return FOwnBitmap != nullptr; }

    TColor GetBackground() const;
    void SetBackground(TColor Value);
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
    // (imaging/io/acquisition.h). TWAIN's live with the component; WIA's and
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

    std::unique_ptr<TRDAVIFile> FAVIFile; // null while no AVI file is open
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
