#include "imaging/formats/aviframes.h"

#include "imaging/core/startcode.h"
#include "imaging/formats/avi.h"
#include "imaging/io/ioentries.h"
#include "platform/sys/stream.h"

namespace tess {

namespace {

// The component sees an AVI file only as a file of frames.
class TAVIFrames : public TRDIOFrameFile {
public:
    bool Open(std::unique_ptr<TStream> Stream, std::string& Error) { return FFile.Open(std::move(Stream), Error); }
    int32_t FrameCount() const override { return FFile.FrameCount(); }
    int32_t FrameDelay() const override { return FFile.FrameDelay(); }
    int ReadFrame(int32_t Index, TRDBitmap* Bitmap, TIOParamsVals& Params, std::string& Error) override {
        return FFile.ReadFrame(Index, Bitmap, Params, Error);
    }

private:
    TRDAVIFile FFile;
};

std::unique_ptr<TRDIOFrameFile> OpenAVI(std::unique_ptr<TStream> Stream, std::string& Error) {
    auto frames = std::make_unique<TAVIFrames>();
    if (!frames->Open(std::move(Stream), Error)) return nullptr;
    return frames;
}

} // namespace

RD_START_CODE void RDAVIEntryInitialize() {
    TRDIOEntry avi;
    avi.OpenFrames = OpenAVI;
    RDIORegisterEntry(kRDIOAVIType, avi);
}

} // namespace tess
