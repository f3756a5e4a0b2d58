#pragma once
// The built-in formats' entry table: each format unit registers the reader and
// writer the input/output component runs for its file type, so that the
// component reaches the formats through this table and the registry only.
// Also the services a format registers for the component beside its entry: the
// EXIF block builder and the frame files of AVI video.

#include "imaging/io/formatregistry.h"
#include "imaging/io/ioview.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tess {

class TStream;
class TRDBitmap;
class TIOParamsVals;

// A file of numbered frames (AVI video), kept open between frame loads.
class TRDIOFrameFile {
public:
    virtual ~TRDIOFrameFile() = default;
    virtual int32_t FrameCount() const = 0;
    // Whole milliseconds per frame (0 without a rate).
    virtual int32_t FrameDelay() const = 0;
    // Frame Index into Bitmap; returns the frame's bits per pixel, or 0 with Error.
    virtual int ReadFrame(int32_t Index, TRDBitmap* Bitmap, TIOParamsVals& Params, std::string& Error) = 0;
};

// A multi-page document being written (PostScript, PDF) to a file stream it
// owns. Dropped without Close, it leaves the file unfinished.
class TRDIODocument {
public:
    virtual ~TRDIODocument() = default;
    virtual void AddPage(TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress) = 0;
    // Writes what ends the document and closes its stream; false when a write fell short.
    virtual bool Close(TIOParamsVals& Params) = 0;
};

// A built-in format's reader and writer as the component's entry points run
// them. Each format unit registers its own at start-up; a type without an
// entry falls back to its registry row.
struct TRDIOEntry {
    TRDReadRoutine Read;   // empty: the format cannot be loaded
    TRDWriteRoutine Write; // empty: the format cannot be saved
    // Saves first turn an image that is neither rd24RGB nor rd1g into rd24RGB.
    bool ConvertBeforeSave = true;
    // A stream save empties the stream first, so that it holds the new file
    // alone (the writer would otherwise take what it holds as its input).
    bool EmptyStreamBeforeSave = false;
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
    // Saves with an attached view run this instead of Write: it may take the
    // view's layers besides its image.
    std::function<void(TStream* Stream, TRDIOView* View, TIOParamsVals& Params, TRDProgressRecord& Progress)>
        WriteFromView;
    // Opens a file of frames over Stream, which it takes; null with Error when
    // the stream holds none. Empty: the type has no frames.
    std::function<std::unique_ptr<TRDIOFrameFile>(std::unique_ptr<TStream> Stream, std::string& Error)> OpenFrames;
    // Starts a multi-page document on Stream, which it takes. Empty: the type
    // writes single images only.
    std::function<std::unique_ptr<TRDIODocument>(std::unique_ptr<TStream> Stream, TIOParamsVals& Params)> OpenDocument;
};
void RDIORegisterEntry(int32_t FileType, TRDIOEntry Entry);
void RDIOUnregisterEntry(int32_t FileType);
const TRDIOEntry* RDIOFindEntry(int32_t FileType);

// The file type of AVI video, whose entry opens frame files.
constexpr int32_t kRDIOAVIType = 15;

// Builds the EXIF block of Params as a TIFF structure ("Exif", 0, 0 first with
// WithHeader). The formats' start-up installs the TIFF writer's builder here,
// for the component reaches the formats through this unit only. Null: saves
// leave the EXIF marker as it is.
extern bool (*RDSaveEXIFToStandardBufferHook)(TIOParamsVals& Params, std::vector<uint8_t>& Buffer, bool WithHeader);

} // namespace tess
