// AVI frames through the component: a file opened once, frames loaded by index.

#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/io/ioentries.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/iocomponent/rododuziosteps.h"
#include "platform/sys/exception.h"

#include <memory>
#include <string>

namespace tess {

namespace {

// Bits per sample and samples per pixel by a frame's bit count.
void SampleLayout(int BitCount, TIOParamsVals& Params) {
    switch (BitCount) {
    case 1:
    case 4:
    case 8:
        Params.BITSPERSAMPLE = BitCount;
        Params.SAMPLESPERPIXEL = 1;
        break;
    case 15:
        Params.BITSPERSAMPLE = 5;
        Params.SAMPLESPERPIXEL = 3;
        break;
    default:
        Params.BITSPERSAMPLE = 8;
        Params.SAMPLESPERPIXEL = 3;
        break;
    }
}

} // namespace

int32_t TRododUzIO::OpenAVIFile(const std::wstring& FileName) {
    Aborting = false;
    FLoadFailReason.clear();
    CloseAVIFile();
    Params->AVI_FrameCount = 0;
    Params->FILENAME = FileName;
    Params->FILETYPE = 0;
    std::unique_ptr<TStream> stream;
    try {
        stream = std::make_unique<TRDWideFileStream>(FileName, kRDIOOpenRead);
    } catch (const EFOpenError& e) {
        Aborting = true;
        FLoadFailReason = e.Message;
        return 0;
    }
    // The AVI unit registers the opener with its entry.
    const TRDIOEntry* entry = RDIOFindEntry(kRDIOAVIType);
    std::string error;
    std::unique_ptr<TRDIOFrameFile> file;
    if (entry && entry->OpenFrames) file = entry->OpenFrames(std::move(stream), error);
    if (!file) {
        Aborting = true;
        FLoadFailReason = !error.empty() ? error : entry ? "not an AVI file the library reads" : "no AVI reader";
        return 0;
    }
    FAVIFile = std::move(file);
    Params->AVI_FrameCount = FAVIFile->FrameCount();
    Params->AVI_FrameDelay = 0;
    return Params->AVI_FrameCount;
}

void TRododUzIO::LoadFromAVI(int32_t FrameIndex) {
    if (HandOver([this, FrameIndex] { LoadFromAVI(FrameIndex); })) return;
    ReadAVIFrame(FrameIndex);
}

void TRododUzIO::ReadAVIFrame(int32_t FrameIndex) {
    Aborting = false;
    FLoadFailReason.clear();
    if (MakeConsistentBitmap() && FAVIFile && FrameIndex >= 0 && FrameIndex < FAVIFile->FrameCount()) {
        std::string error;
        int bits = 0;
        // A decoder that raises fails the frame, as any reader's failure does.
        try {
            bits = FAVIFile->ReadFrame(FrameIndex, RDBitmap, *Params, error);
        } catch (...) {
            error = RDIOCaughtReason("the frame's decoder raised");
        }
        if (bits == 0) {
            Aborting = true;
            FLoadFailReason = error;
        } else {
            RDBitmap->RemoveAlphaChannel(false, 0);
            Params->AVI_FrameCount = FAVIFile->FrameCount();
            Params->AVI_FrameDelay = FAVIFile->FrameDelay();
            SampleLayout(bits, *Params);
            Params->DPIX = RDDefaultDPIX;
            Params->DPIY = RDDefaultDPIY;
            Params->WIDTH = Params->ORIGINALWIDTH = RDBitmap->GetWidth();
            Params->HEIGHT = Params->ORIGINALHEIGHT = RDBitmap->GetHeight();
            Params->ColorMap.clear();
            Params->COLORMAPCOUNT = 0;
            Update();
        }
    }
    DoFinishWork();
}

void TRododUzIO::CloseAVIFile() { FAVIFile.reset(); }

// Open, read and close run here one after the other, also in asynchronous mode,
// so that the frame is read before the file closes.
void TRododUzIO::LoadAVIByName(const std::wstring& FileName) {
    if (OpenAVIFile(FileName) > 0) {
        ReadAVIFrame(Params->IMAGEINDEX);
    } else {
        // A file without frames fails the load; reading on would report success.
        Aborting = true;
        DoFinishWork();
    }
    CloseAVIFile();
    Params->FILENAME = FileName;
    Params->FILETYPE = kRDIOAVIType;
}

} // namespace tess
