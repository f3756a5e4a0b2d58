#pragma once
// The input/output component: loads images into one TRDBitmap and saves them
// from it, by file name, stream or file type, through the format registry.
// Whatever a file holds, a load ends in Aborting set, never in an exception from
// the reader (an out-of-memory among them); only a file that cannot be opened
// raises, as its stream does. The component's own image is held by a unique_ptr;
// a view's image or an attached bitmap is borrowed.
// The code is spread by job: rododuzio.cpp (lifetime, attachment, threads),
// rododuzioentries.cpp, rododuzionamed.cpp (the entry points by name, documents), rododuzioloadsave.cpp,
// rododuzioparams.cpp, rododuziodpi.cpp, rododuziojpegmarkers.cpp, rododuziosourcetext.cpp, and the shared steps in
// rododuziosteps.h.

#include "imaging/core/bitmap.h"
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

// Why a load fails whose file no format the library reads names.
inline constexpr const char* RDIONoFormatReason = "no format the library reads has this file's name";
// Why a save made no file: no writer for its name or type, or a writer that
// stopped without a word.
inline constexpr const char* RDIONoWriterReason = "no format the library writes has this file's name";
inline constexpr const char* RDIONoWriterTypeReason = "the library writes no file of this type";
inline constexpr const char* RDIOWriterStoppedReason = "the writer stopped before the file was whole";

class TStream;
class TRDDirectShow;
class TRDTWainParams;
class TRDWia;
class TRDIOThread;
class TRDIODocument;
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

// Print-preview settings; nothing here reads them.
class TIOPrintPreviewParams : public TObject {
public:
    double MarginLeft = 1.0, MarginTop = 1.0, MarginRight = 1.0, MarginBottom = 1.0;
    uint8_t Position = 4;
    uint8_t Size = 1;
    double Width = -1.0, Height = -1.0;
    double Gamma = 1.0;
};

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
    // Settings kept for printing and for a media file; nothing here reads them.
    TResampleFilter PrintFilter = rfFastLinear;
    bool ResetPrinter = true;
    std::unique_ptr<TIOPrintPreviewParams> PrintPreviewParams;
    // With a view attached, Background writes change nothing while this is false;
    // nothing sets it.
    bool ChangeBackground = false;
    // A media file opened for playback; nothing here opens one.
    std::unique_ptr<TRDDirectShow> OpenMediaFile;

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
    // The class-library bitmap of the image: the image's own when it is stored
    // in one, else the attached one (null for none).
    virtual TBitmap* GetBitmap();
    // The save-parameters dialog, unless OnDoPreviews handles the request;
    // false without an image. The display is brought up to date afterwards.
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
    // records leave undrawn becomes transparent. A size of 0, a picture past the
    // pixel limit, damaged records or records asking for more drawing than the
    // load's meter allows end in Aborting with the image as it was, never in a
    // smaller picture. The file form raises only when the file cannot be opened.
    virtual void ImportMetafile(TMetafile* Metafile, int32_t Width, int32_t Height, bool WithAlpha);
    virtual void ImportMetafileFromFile(const std::wstring& FileName, int32_t Width, int32_t Height, bool WithAlpha);
    static bool IsMetafileType(int32_t FileType) { return FileType == 9 || FileType == 10; }

    // Multi-page PostScript and PDF documents being written, each with its own
    // file stream; nothing here opens one. ClosePSFile and ClosePDFFile finish
    // the open one (trailer, or the whole PDF) and free it; so does the destructor.
    std::unique_ptr<TRDIODocument> PSDocument, PDFDocument;
    void ClosePSFile();
    void ClosePDFFile();

    // Vector objects (25), layers (26), layers and objects (27): into the
    // attached view when it can hold them, else merged and drawn into the
    // image through a temporary vector view. A file that cannot be read, or
    // objects too large for an image, end in Aborting with the image and the
    // view as they were; GetObjectsFailReason says why. The stream form reads
    // only into a fitting view; without one it reads nothing and aborts.
    void LoadObjectsFromFile(const std::wstring& FileName, int32_t FileType);
    void LoadObjectsFromStream(TStream* Stream, int32_t FileType);
    const std::string& GetObjectsFailReason() const { return FObjectsFailReason; }
    // Why the last file load failed, as its reader said; RDIONoFormatReason
    // when no format the library reads has the file's name; empty when it gave
    // no reason (or did not fail). A save that fails says why here too.
    const std::string& GetLoadFailReason() const { return FLoadFailReason; }

    // The entry points of a built-in format (the pattern every format shares).
    void LoadFromFileEntry(const std::wstring& FileName, int32_t FileType);
    void LoadFromStreamEntry(TStream* Stream, int32_t FileType);
    void SaveToFileEntry(const std::wstring& FileName, int32_t FileType);
    void SaveToStreamEntry(TStream* Stream, int32_t FileType);

    // ---- The per-format entry points by name (rododuzionamed.cpp) ----
    // Each passes its format's type to the entry above. The TIFF and GIF loads
    // return the page or frame count, -1 when handed to an IO thread.
    int32_t LoadFromFileTIFF(const std::wstring& FileName);
    int32_t LoadFromStreamTIFF(TStream* Stream);
    void SaveToFileTIFF(const std::wstring& FileName);
    void SaveToStreamTIFF(TStream* Stream);
    int32_t LoadFromFileGIF(const std::wstring& FileName);
    int32_t LoadFromStreamGIF(TStream* Stream);
    void SaveToFileGIF(const std::wstring& FileName);
    void SaveToStreamGIF(TStream* Stream);
    void LoadFromFileJPEG(const std::wstring& FileName);
    void LoadFromStreamJPEG(TStream* Stream);
    void SaveToFileJPEG(const std::wstring& FileName);
    void SaveToStreamJPEG(TStream* Stream);
    void LoadFromFilePCX(const std::wstring& FileName);
    void LoadFromStreamPCX(TStream* Stream);
    void SaveToFilePCX(const std::wstring& FileName);
    void SaveToStreamPCX(TStream* Stream);
    void LoadFromFileBMP(const std::wstring& FileName);
    void LoadFromStreamBMP(TStream* Stream);
    void SaveToFileBMP(const std::wstring& FileName);
    void SaveToStreamBMP(TStream* Stream);
    void LoadFromFileICO(const std::wstring& FileName);
    void LoadFromStreamICO(TStream* Stream);
    void SaveToFileICO(const std::wstring& FileName);
    void SaveToStreamICO(TStream* Stream);
    void LoadFromFileCUR(const std::wstring& FileName);
    void LoadFromStreamCUR(TStream* Stream);
    void LoadFromFilePNG(const std::wstring& FileName);
    void LoadFromStreamPNG(TStream* Stream);
    void SaveToFilePNG(const std::wstring& FileName);
    void SaveToStreamPNG(TStream* Stream);
    void LoadFromFileDICOM(const std::wstring& FileName);
    void LoadFromStreamDICOM(TStream* Stream);
    void LoadFromFileTGA(const std::wstring& FileName);
    void LoadFromStreamTGA(TStream* Stream);
    void SaveToFileTGA(const std::wstring& FileName);
    void SaveToStreamTGA(TStream* Stream);
    void LoadFromFilePXM(const std::wstring& FileName);
    void LoadFromStreamPXM(TStream* Stream);
    void SaveToFilePXM(const std::wstring& FileName);
    void SaveToStreamPXM(TStream* Stream);
    void LoadFromFileJP2(const std::wstring& FileName);
    void LoadFromStreamJP2(TStream* Stream);
    void SaveToFileJP2(const std::wstring& FileName);
    void SaveToStreamJP2(TStream* Stream);
    void LoadFromFileJ2K(const std::wstring& FileName);
    void LoadFromStreamJ2K(TStream* Stream);
    void SaveToFileJ2K(const std::wstring& FileName);
    void SaveToStreamJ2K(TStream* Stream);
    void LoadFromFileWBMP(const std::wstring& FileName);
    void LoadFromStreamWBMP(TStream* Stream);
    void SaveToFileWBMP(const std::wstring& FileName);
    void SaveToStreamWBMP(TStream* Stream);
    void SaveToFilePS(const std::wstring& FileName);
    void SaveToStreamPS(TStream* Stream);
    void SaveToFilePDF(const std::wstring& FileName);
    void SaveToStreamPDF(TStream* Stream);
    void LoadFromFileDCX(const std::wstring& FileName);
    void LoadFromStreamDCX(TStream* Stream);
    void SaveToFileDCX(const std::wstring& FileName);
    void SaveToStreamDCX(TStream* Stream);
    // A RAW load goes to the row that lists the extension RAW when that is not
    // the built-in one (a plug-in's).
    void LoadFromFileRAW(const std::wstring& FileName);
    void LoadFromStreamRAW(TStream* Stream);
    // Headerless pixels into the image's present size and format; an empty
    // name does nothing.
    void LoadFromFileBMPRAW(const std::wstring& FileName);
    void LoadFromStreamBMPRAW(TStream* Stream);
    void LoadFromFilePSD(const std::wstring& FileName);
    void LoadFromStreamPSD(TStream* Stream);
    void SaveToFilePSD(const std::wstring& FileName);
    void SaveToStreamPSD(TStream* Stream);
    void LoadFromFileHDP(const std::wstring& FileName);
    void LoadFromStreamHDP(TStream* Stream);
    void SaveToFileHDP(const std::wstring& FileName);
    void SaveToStreamHDP(TStream* Stream);
    // Downloads URL (http, https, ftp; through the proxy settings) and loads it
    // by its content; a failed or partial download aborts with one finish event.
    void LoadFromURL(const std::wstring& URL);
    // ---- end of the entry points by name ----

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
    friend class TRDIOAside;

    void ViewBitmapChanged(TObject* Sender, bool Destroying);
    void LeaveView();
    // The asynchronous hand-over: true when a thread was started for Operation.
    bool HandOver(std::function<void()> Operation);
    // Whether HandOver would start a thread now.
    bool WillHandOver();
    int32_t CountedLoad(const std::function<void()>& Load);
    // Runs a load: whatever it raises, but a stream's own (a file that cannot be
    // opened), ends it as a failed load with its reason.
    void GuardedLoad(const std::function<void()>& Load);
    // A load the meter refused fails with the meter's reason, whatever its reader did.
    void FailIfRefused();
    // The AVI load by name: the first frame asked for, on the calling thread.
    void LoadAVIByName(const std::wstring& FileName);
    void ReadAVIFrame(int32_t FrameIndex);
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
    void RunWriter(TStream* Stream, const TRDIOEntry& Entry, TRDProgressRecord& Progress);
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

// The component lent to work on bitmaps that are not its image (a view's
// layers): while this lives, the component's image and attachment stand aside,
// Params is a working copy of its parameters, and loads and saves run on the
// calling thread into and from the bitmap given to Use. Its end puts the image,
// the attachment, Params, the background, AsyncMode and Aborting back as they were.
class TRDIOAside {
public:
    explicit TRDIOAside(TRododUzIO* IO);
    ~TRDIOAside();
    TRDIOAside(const TRDIOAside&) = delete;
    TRDIOAside& operator=(const TRDIOAside&) = delete;
    // Borrowed until the next Use or the end.
    void Use(TRDBitmap* Bitmap) { FIO->RDBitmap = Bitmap; }

private:
    TRododUzIO* FIO;
    std::unique_ptr<TRDBitmap> FOwnBitmap;
    std::unique_ptr<TIOParamsVals> FParams;
    TRDBitmap* FImage = nullptr;     // not owned
    TRDIOView* FView = nullptr;      // not owned
    TBitmap* FClassBitmap = nullptr; // not owned
    TColor FBackground = 0;
    bool FAsyncMode = false, FAborting = false;
};

} // namespace tess
