// The read, try and write routines of plug-in formats, and the host callbacks
// the plug-in reaches the stream and the parameters through.

#include "imaging/iocomponent/extplugins.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/iptc.h"
#include "imaging/core/pixelroutines.h"
#include "imaging/core/streams.h"
#include "imaging/core/tiffhandler.h"
#include "imaging/core/utils.h"
#include "imaging/io/ioparams.h"
#include "imaging/iocomponent/iostartup.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/raw/previews.h"
#include "platform/kernel/sync.h"
#include "platform/sys/stream.h"
#include "platform/sys/sysutils.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <utility>
#include <vector>

namespace tess {

bool (*RDIOPluginEXIFReader)(TStream* Stream, TIOParamsVals& Params) = nullptr;

namespace {

// The plug-in reads through a read-ahead buffer of this size.
constexpr int32_t kReadBufferSize = 1 << 20;

struct TPixelFormatInfo {
    int32_t Format;
    int32_t BitsPerPixel;
    int32_t BitsPerSample;
    int32_t SamplesPerPixel;
};
// The pixel formats a plug-in may exchange.
constexpr TPixelFormatInfo kPixelFormats[] = {
    {rd1g, 1, 1, 1},     {rd8p, 8, 8, 1},    {rd8g, 8, 8, 1},    {rd16g, 16, 16, 1},
    {rd24RGB, 24, 8, 3}, {rd32f, 32, 32, 1}, {rdCMYK, 32, 8, 4}, {rdRGB48, 48, 16, 3},
};

const TPixelFormatInfo* FindPixelFormat(int32_t Format) {
    for (const TPixelFormatInfo& f : kPixelFormats)
        if (f.Format == Format) return &f;
    return nullptr;
}

thread_local std::string LastFailure;

// Sets the caller's aborting flag and records why.
void Fail(TRDProgressRecord& Progress, const std::string& Reason) {
    if (Progress.AbortFlag) *Progress.AbortFlag = true;
    LastFailure = Reason;
    RDDebugLog("plug-in: " + Reason);
}

bool Aborted(const TRDProgressRecord& Progress) { return Progress.AbortFlag && *Progress.AbortFlag; }

void ClearAborting(TRDProgressRecord& Progress) {
    if (Progress.AbortFlag) *Progress.AbortFlag = false;
}

int32_t Int32At(const void* Value) { return Value ? *static_cast<const int32_t*>(Value) : 0; }

// TRDXCallbackContext: what one operation's callbacks work on. The first
// exception a callback meets is kept and raised after the plug-in returns.
struct TRDXCallbackContext {
    TRDProgressEvent OnProgress;
    TObject* Sender = nullptr;
    TStream* Stream = nullptr;
    TIOParamsVals* Params = nullptr; // absent for a try
    std::exception_ptr Failure;

    void Keep(std::exception_ptr E) {
        if (!Failure) Failure = E;
    }
    void RaiseKept() {
        if (Failure) std::rethrow_exception(std::exchange(Failure, nullptr));
    }
};

TRDXCallbackContext& Ctx(void* Context) { return *static_cast<TRDXCallbackContext*>(Context); }

// Runs Body for a callback; an exception is kept and Fallback answered instead.
template <class T, class F>
T Guarded(void* Context, T Fallback, F Body) {
    try {
        return Body(Ctx(Context));
    } catch (...) {
        Ctx(Context).Keep(std::current_exception());
        return Fallback;
    }
}

extern "C" {

void PluginProgressCallback(int32_t Percent, void* Context) {
    Guarded(Context, 0, [&](TRDXCallbackContext& c) {
        if (c.OnProgress) c.OnProgress(c.Sender, Percent);
        return 0;
    });
}

int32_t PluginReadCallback(void* Buffer, int32_t Count, void* Context) {
    return Guarded(Context, int32_t(0), [&](TRDXCallbackContext& c) {
        if (!c.Stream || !Buffer || Count <= 0) return int32_t(0);
        return int32_t(c.Stream->Read(Buffer, Count));
    });
}

int32_t PluginWriteCallback(const void* Buffer, int32_t Count, void* Context) {
    return Guarded(Context, int32_t(0), [&](TRDXCallbackContext& c) {
        if (!c.Stream || !Buffer || Count <= 0) return int32_t(0);
        return int32_t(c.Stream->Write(Buffer, Count));
    });
}

void PluginPositionSet64Callback(int64_t Position, void* Context) {
    Guarded(Context, 0, [&](TRDXCallbackContext& c) {
        if (c.Stream) c.Stream->SetPosition(Position);
        return 0;
    });
}

void PluginPositionSetCallback(int32_t Position, void* Context) { PluginPositionSet64Callback(Position, Context); }

int64_t PluginPositionGetCallback(void* Context) {
    return Guarded(Context, int64_t(-1),
                   [&](TRDXCallbackContext& c) { return c.Stream ? c.Stream->GetPosition() : int64_t(-1); });
}

int64_t PluginGetSizeCallback(void* Context) {
    return Guarded(Context, int64_t(-1),
                   [&](TRDXCallbackContext& c) { return c.Stream ? c.Stream->GetSize() : int64_t(-1); });
}

int32_t PluginGetParameterCallback(const char* Name, char* Dest, int32_t DestSize, void* Context) {
    return Guarded(Context, int32_t(-1), [&](TRDXCallbackContext& c) {
        if (!c.Params || !Name) return int32_t(-1);
        std::string value = UTF8Encode(c.Params->GetProperty(UTF8Decode(Name)));
        if (Dest && DestSize > 0) {
            size_t n = std::min(value.size(), size_t(DestSize - 1));
            std::memcpy(Dest, value.data(), n);
            Dest[n] = 0;
        }
        return int32_t(std::min(value.size(), size_t(std::numeric_limits<int32_t>::max())));
    });
}

void PluginSetParameterCallback(const char* Name, const char* Value, void* Context) {
    Guarded(Context, 0, [&](TRDXCallbackContext& c) {
        if (c.Params && Name && Value) c.Params->SetProperty(UTF8Decode(Name), UTF8Decode(Value));
        return 0;
    });
}

} // extern "C"

// Holds the format's lock, when it has one, for one scope.
class TFormatLock {
public:
    explicit TFormatLock(TRDIOPlugin& P) : FLock(P.Lock.get()) {
        if (FLock) FLock->Enter();
    }
    ~TFormatLock() {
        if (FLock) FLock->Leave();
    }
    TFormatLock(const TFormatLock&) = delete;
    TFormatLock& operator=(const TFormatLock&) = delete;

private:
    TCriticalSection* FLock;
};

// One operation: a handle bound to the callbacks and Context, finalised on
// every way out.
class TPluginOperation {
public:
    TPluginOperation(TRDIOPlugin& P, TRDXCallbackContext& Context) : FP(P) {
        FHandle = P.Initialize(P.FormatIndex);
        if (FHandle == 0) return;
        P.SetCallBacks(FHandle, PluginProgressCallback, PluginReadCallback, PluginWriteCallback,
                       PluginPositionSetCallback, PluginPositionSet64Callback, PluginPositionGetCallback,
                       PluginGetSizeCallback, PluginGetParameterCallback, PluginSetParameterCallback, &Context);
    }
    ~TPluginOperation() {
        if (FHandle != 0) FP.Finalize(FHandle);
    }
    TPluginOperation(const TPluginOperation&) = delete;
    TPluginOperation& operator=(const TPluginOperation&) = delete;

    bool Valid() const { return FHandle != 0; }
    RDXHandle Handle() const { return FHandle; }
    const void* Info(int32_t Id) const { return FP.GetInfo(FHandle, Id); }
    int32_t Int32(int32_t Id) const { return Int32At(Info(Id)); }

private:
    TRDIOPlugin& FP;
    RDXHandle FHandle = 0;
};

// The host's own metadata read, when the plug-in asks for it (id 260).
void ReadHostMetadata(TStream* Stream, TIOParamsVals& Params) {
    Stream->SetPosition(0);
    int64_t header = RDSearchTIFFHeader(Stream);
    if (header >= 0) {
        Stream->SetPosition(header);
        // The TIFF reader gives the resolutions per inch whatever the unit tag
        // says: a second conversion from centimetres would multiply them again.
        // A hostile value past the integer range must not reach the conversion.
        auto dots = [](double V) { return std::isfinite(V) ? int32_t(std::clamp(V, -2147483648.0, 2147483647.0)) : 0; };
        if (RDIOPluginEXIFReader && RDIOPluginEXIFReader(Stream, Params)) {
            Params.SetDpiX(dots(Params.EXIF_XRESOLUTION));
            Params.SetDpiY(dots(Params.EXIF_YRESOLUTION));
        }
    } else {
        Stream->SetPosition(0);
        RDReadRAWEmbeddedJpeg(Stream, Params);
    }
    Stream->SetPosition(0);
    {
        TRododUzIO io(nullptr);
        io.ReadParamsFromStreamFormat(Stream, 1);
        Params.IPTC_List->Assign(io.Params->IPTC_List.get());
    }
    Stream->SetPosition(0);
}

// Packed plug-in rows into the pixel container. 24-bit rows arrive as red,
// green, blue; 48-bit samples big-endian.
void StoreRows(const uint8_t* Data, int64_t RowLen, TRDBitmap& Target, int32_t Format) {
    int w = Target.GetWidth();
    for (int y = 0; y < Target.GetHeight(); ++y, Data += RowLen) {
        uint8_t* row = Target.GetScanline(y);
        std::memcpy(row, Data, size_t(RowLen));
        if (Format == rd24RGB) RDSwapRBRow(row, w);
        if (Format == rdRGB48)
            for (int64_t i = 0; i + 1 < RowLen; i += 2) std::swap(row[i], row[i + 1]);
    }
}

void DeliverRows(const uint8_t* Data, int32_t Size, int32_t Width, int32_t Height, int32_t Format, TRDBitmap& Bitmap,
                 TIOParamsVals& Params, TRDProgressRecord& Progress) {
    const TPixelFormatInfo* info = FindPixelFormat(Format);
    if (!info) return Fail(Progress, "unknown pixel format " + std::to_string(Format));
    if (Width <= 0 || Height <= 0) return Fail(Progress, "image size not positive");
    int64_t rowLen = RDBitmapRowLen(Width, info->BitsPerPixel, 8);
    if (Size < 0 || rowLen * Height > int64_t(Size))
        return Fail(Progress, "rows larger than the " + std::to_string(Size) + " bytes reported");

    TRDPixelFormat direct = Params.ISNATIVEPIXELFORMAT ? TRDPixelFormat(Format) : Format == rd1g ? rd1g : rd24RGB;
    if (!Bitmap.Allocate(Width, Height, direct)) return Fail(Progress, "cannot allocate the image");
    if (direct == Format) {
        StoreRows(Data, rowLen, Bitmap, Format);
    } else {
        TRDBitmap temp;
        if (!temp.Allocate(Width, Height, TRDPixelFormat(Format))) return Fail(Progress, "cannot allocate the image");
        StoreRows(Data, rowLen, temp, Format);
        Bitmap.CopyAndConvertFormat(&temp);
    }
    if (Params.EXIF_HASEXIF && Params.ENABLEADJUSTORIENTATION) {
        RDApplyEXIFOrientation(&Bitmap, Params.EXIF_ORIENTATION);
        Params.SetEXIF_Orientation(1);
    }
}

// An encoded file from the plug-in goes through the library's own readers, with
// the caller's options; the record keeps naming the plug-in's file.
void DeliverEncoded(const uint8_t* Data, int32_t Size, TRDBitmap& Bitmap, TIOParamsVals& Params,
                    TRDProgressRecord& Progress) {
    if (Size <= 0) return Fail(Progress, "encoded file without a size");
    TRDMemStream memory(Data, Size);
    TRododUzIO io(nullptr);
    io.SetAttachedRDBitmap(&Bitmap);
    io.Params->Assign(&Params);
    io.LoadFromStream(&memory);
    std::wstring fileName = Params.FILENAME;
    int32_t fileType = Params.FILETYPE;
    Params.Assign(io.Params.get());
    Params.FILENAME = fileName;
    Params.FILETYPE = fileType;
    if (io.Aborting) Fail(Progress, "the encoded file did not load");
}

void ReadOperation(TRDIOPlugin& P, TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params,
                   TRDProgressRecord& Progress, bool ParamsOnly) {
    TFormatLock lock(P);
    // With the JPEG scale left to the reader, the caller's size is the least the
    // decoded preview must cover.
    const int32_t wantedWidth = Params.WIDTH, wantedHeight = Params.HEIGHT;
    TRDBufferedReadStream buffered(Stream, true, kReadBufferSize);
    TRDXCallbackContext context{Progress.ProgressProc, Progress.Sender, &buffered, &Params, nullptr};
    ClearAborting(Progress);
    LastFailure.clear();
    TPluginOperation op(P, context);
    if (!op.Valid()) return Fail(Progress, "the plug-in gave no handle");
    if (op.Int32(RDX_INFO_HOSTMETADATA) != 0) ReadHostMetadata(&buffered, Params);
    P.ExecuteRead(op.Handle(), ParamsOnly ? -1 : 0);
    context.RaiseKept();

    int32_t width = op.Int32(RDX_INFO_WIDTH), height = op.Int32(RDX_INFO_HEIGHT);
    int32_t format = op.Int32(RDX_INFO_PIXELFORMAT);
    const uint8_t* data = static_cast<const uint8_t*>(op.Info(RDX_INFO_DATA));
    const void* size = op.Info(RDX_INFO_DATASIZE);
    Params.WIDTH = width;
    Params.HEIGHT = height;
    if (op.Info(RDX_INFO_FULLWIDTH)) {
        Params.ORIGINALWIDTH = op.Int32(RDX_INFO_FULLWIDTH);
        Params.ORIGINALHEIGHT = op.Int32(RDX_INFO_FULLHEIGHT);
    } else {
        Params.ORIGINALWIDTH = width;
        Params.ORIGINALHEIGHT = height;
    }
    if (const TPixelFormatInfo* info = FindPixelFormat(format)) {
        Params.BITSPERSAMPLE = info->BitsPerSample;
        Params.SAMPLESPERPIXEL = info->SamplesPerPixel;
    }
    Params.ColorMap.clear();
    Params.COLORMAPCOUNT = 0;
    if (ParamsOnly) return;
    if (!data) return Fail(Progress, "the plug-in gave no image");
    if (!size) return Fail(Progress, "the plug-in gave no data size");
    TRDBitmap scratch;
    TRDBitmap& target = Bitmap ? *Bitmap : scratch;
    if (format == RDX_PF_ENCODED) {
        if (Params.JPEG_SCALE == 0) {
            Params.WIDTH = wantedWidth;
            Params.HEIGHT = wantedHeight;
        }
        DeliverEncoded(data, Int32At(size), target, Params, Progress);
    } else DeliverRows(data, Int32At(size), width, height, format, target, Params, Progress);
}

// A thumbnail request: the EXIF thumbnail when the file has one, else (through
// the RAW plug-in) its embedded preview. True when one was delivered. Each
// attempt reads from where the request began.
bool DeliverThumbnail(TRDIOPlugin& P, TStream* Stream, int64_t Start, TRDBitmap* Bitmap, TIOParamsVals& Params,
                      TRDProgressRecord& Progress) {
    if (Params.EXIF_Thumbnail) Params.EXIF_Thumbnail->FreeImage(true);
    Params.SetGetThumbnail(false);
    ReadOperation(P, Stream, Bitmap, Params, Progress, true);
    Params.SetGetThumbnail(true);
    if (Params.EXIF_Thumbnail && !Params.EXIF_Thumbnail->IsEmpty()) {
        if (Bitmap) Bitmap->AssignImage(Params.EXIF_Thumbnail.get());
        return true;
    }
    if (ExtractFileName(P.FileName) != RDRawPluginName) return false;
    struct TRestore {
        TIOParamsVals& P;
        std::string Extra;
        ~TRestore() {
            P.SetGetThumbnail(true);
            P.RAW_EXTRAPARAMS = Extra;
        }
    } restore{Params, Params.RAW_EXTRAPARAMS};
    Params.RAW_EXTRAPARAMS = "-e";
    Params.SetGetThumbnail(false);
    Stream->SetPosition(Start);
    ReadOperation(P, Stream, Bitmap, Params, Progress, false);
    return !Aborted(Progress);
}

} // namespace

const std::string& RDIOPluginLastFailure() { return LastFailure; }

void RDIOPluginRead(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress,
                    bool ParamsOnly) {
    TRDIOPlugin* P = RDIOPluginFind(Params.FILETYPE);
    if (!P) return;
    int64_t start = Stream->GetPosition();
    if (Params.GETTHUMBNAIL) {
        if (DeliverThumbnail(*P, Stream, start, Bitmap, Params, Progress)) return;
        // Back to where this read began, not to the stream's start.
        Stream->SetPosition(start);
    }
    ReadOperation(*P, Stream, Bitmap, Params, Progress, ParamsOnly);
}

bool RDIOPluginTry(TStream* Stream, int32_t FileType) {
    TRDIOPlugin* P = RDIOPluginFind(FileType);
    if (!P) return false;
    TRDXCallbackContext context;
    context.Stream = Stream;
    TFormatLock lock(*P);
    bool yes = false;
    {
        TPluginOperation op(*P, context);
        if (op.Valid()) yes = P->ExecuteTry(op.Handle()) != 0;
    }
    context.RaiseKept();
    return yes;
}

void RDIOPluginWrite(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress) {
    TRDIOPlugin* P = RDIOPluginFind(Params.FILETYPE);
    if (!P || !Bitmap) return;
    TRDXCallbackContext context{Progress.ProgressProc, Progress.Sender, Stream, &Params, nullptr};
    ClearAborting(Progress);
    LastFailure.clear();
    int32_t width = Bitmap->GetWidth(), height = Bitmap->GetHeight();
    int32_t format = Bitmap->GetPixelFormat();
    const TPixelFormatInfo* info = FindPixelFormat(format);
    if (!info) return Fail(Progress, "no plug-in pixel format for format " + std::to_string(format));
    int64_t rowLen = RDBitmapRowLen(width, info->BitsPerPixel, 8);
    if (rowLen * height > std::numeric_limits<int32_t>::max()) return Fail(Progress, "image too large to hand over");
    std::vector<uint8_t> rows(size_t(rowLen * height));
    for (int y = 0; y < height; ++y) {
        uint8_t* row = rows.data() + size_t(rowLen) * size_t(y);
        std::memcpy(row, Bitmap->GetScanline(y), size_t(rowLen));
        if (format == rd24RGB) RDSwapRBRow(row, width);
        // Samples go out big-endian, as they come in, so a file the plug-in
        // writes reads back unchanged.
        if (format == rdRGB48)
            for (int64_t i = 0; i + 1 < rowLen; i += 2) std::swap(row[i], row[i + 1]);
    }
    int32_t size = int32_t(rows.size());

    TFormatLock lock(*P);
    {
        TPluginOperation op(*P, context);
        if (!op.Valid()) return Fail(Progress, "the plug-in gave no handle");
        P->SetInfo(op.Handle(), RDX_INFO_WIDTH, &width);
        P->SetInfo(op.Handle(), RDX_INFO_HEIGHT, &height);
        P->SetInfo(op.Handle(), RDX_INFO_PIXELFORMAT, &format);
        P->SetInfo(op.Handle(), RDX_INFO_DATASIZE, &size);
        P->SetInfo(op.Handle(), RDX_INFO_DATA, rows.data());
        P->ExecuteWrite(op.Handle());
    }
    context.RaiseKept();
}

} // namespace tess
