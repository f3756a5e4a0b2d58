#pragma once
// The process-wide list of image file formats, and detection of a stream's
// format by its content.

#include "platform/sys/object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tess {

class TStream;
class TRDBitmap;
class TIOParamsVals;

using TRDProgressEvent = std::function<void(TObject* Sender, int per)>;

// What every reader and writer receives from the entry point that runs it.
struct TRDProgressRecord {
    TRDProgressEvent ProgressProc; // may be empty
    TObject* Sender = nullptr;
    int32_t RowCounter = 0;
    double RowStep = 0;
    double BlockStep = 0;
    bool* AbortFlag = nullptr; // the caller's aborting flag
    // Why a reader gave up, when it says so: a short fixed text for the debug
    // log and the tests. The flag keeps its meaning; this only explains it.
    const char* FailReason = nullptr;
    // Where the component that ran the reader keeps the reason; may be null.
    std::string* FailReasonOut = nullptr;
};

// Raises the record's aborting flag (when it has one) and records Reason.
void RDReaderFail(TRDProgressRecord& Progress, const char* Reason);

// Reads from the stream's position; with ParamsOnly it fills Params and stops.
using TRDReadRoutine = std::function<void(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params,
                                          TRDProgressRecord& Progress, bool ParamsOnly)>;
using TRDWriteRoutine =
    std::function<void(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress)>;
// True when the stream holds the format; the position is put back.
using TRDTryRoutine = std::function<bool(TStream* Stream, int32_t FileType)>;

// Pages of the save-parameters dialog.
constexpr uint16_t ppJPEG = 4, ppTIFF = 8, ppGIF = 16, ppBMP = 32, ppPCX = 64, ppPNG = 128, ppTGA = 256, ppJ2000 = 512;

class TRDFileFormatInfo : public TObject {
public:
    int32_t FileType = 0;
    std::string Description;
    std::string Extensions; // upper case, ";"-separated, no dots
    bool BuiltIn = false;
    uint16_t DialogPages = 0;
    TRDReadRoutine ReadRoutine;   // empty: absent
    TRDWriteRoutine WriteRoutine; // empty: absent
    TRDTryRoutine TryRoutine;     // empty: absent
};

// Set by the start-up of the imaging-component probe; the HD Photo row needs it.
extern bool RDWICAvailable;

void RDFormatRegistryCreate();
void RDFormatRegistryFree();
// The registry owns the row from then on; returns its index.
int RDFormatRegistryAdd(std::unique_ptr<TRDFileFormatInfo> Row);
void RDFormatRegistryRemove(int32_t FileType);
TRDFileFormatInfo* RDFormatRegistryFind(int32_t FileType);
int RDFormatRegistryCount();
TRDFileFormatInfo* RDFormatRegistryItem(int Index);
std::string RDFormatRegistryExt(int32_t FileType, int Index);
int RDFormatRegistryExtCount(int32_t FileType);
// Any letter case, with or without the leading dot.
TRDFileFormatInfo* RDFormatRegistryFindByExt(const std::wstring& Ext);
int32_t RDFindTypeOfExt(const std::wstring& Ext);

// Signature tests of the formats, in the units that own them. An empty slot
// answers false (and -1 for the JPEG start search) until its format is built.
struct TRDDetectors {
    bool (*TryHDP)(TStream*) = nullptr;
    bool (*TryTIFF)(TStream*) = nullptr;
    bool (*TryCameraRAWTIFF)(TStream*) = nullptr;
    bool (*TryPNG)(TStream*) = nullptr;
    bool (*TryDICOM)(TStream*) = nullptr;
    bool (*TryICO)(TStream*) = nullptr;
    bool (*TryCUR)(TStream*) = nullptr;
    bool (*TryTGA)(TStream*) = nullptr;
    bool (*TryPXM)(TStream*) = nullptr;
    int64_t (*JpegFindSOI)(TStream*) = nullptr;
    bool (*TryJP2)(TStream*) = nullptr;
    bool (*TryJ2K)(TStream*) = nullptr;
    bool (*TryDCX)(TStream*) = nullptr;
    bool (*TryWMF)(TStream*) = nullptr;
    bool (*TryEMF)(TStream*) = nullptr;
    bool (*TryPSD)(TStream*) = nullptr;
    bool (*TryRDV)(TStream*) = nullptr;
    bool (*TryLayers)(TStream*) = nullptr;
    bool (*TryAll)(TStream*) = nullptr;
    bool (*TryRAW)(TStream*) = nullptr;
};
extern TRDDetectors RDDetectors;

bool RDTryAVIStream(TStream* Stream);
// True when the first five bytes of a 12-byte stream header, read as a
// zero-terminated text, are Tag ("JFIF", "TIFF", "PCX2").
bool RDIOStreamHeaderHasTag(const void* Header, const char* Tag);
// 0 when nothing is recognised; the position is back where it was.
int32_t RDDetectStreamFormat(TStream* Stream);
int32_t RDDetectFileFormat(const std::wstring& FileName, bool CheckExtension);

} // namespace tess
