// Reading only the parameters of an image file or stream.
#include "imaging/iocomponent/rododuzio.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/io/formatregistry.h"
#include "imaging/iocomponent/rododuziosteps.h"
#include "platform/sys/stream.h"

namespace tess {

void TRododUzIO::ReadParamsFromFile(const std::wstring& FileName) {
    TRDLoadScope whole; // the detection reads the file as the read does
    try {
        ReadParamsFromFileFormat(FileName, RDDetectFileFormat(FileName, true));
    } catch (...) {
        Params->FILETYPE = 0;
        Aborting = true;
        FLoadFailReason = RDIOCaughtReason("the load raised");
    }
}

void TRododUzIO::ReadParamsFromStream(TStream* Stream) {
    TRDLoadScope whole;
    try {
        ReadParamsFromStreamFormat(Stream, RDDetectStreamFormat(Stream));
    } catch (...) {
        Params->FILETYPE = 0;
        Aborting = true;
        FLoadFailReason = RDIOCaughtReason("the load raised");
    }
}

namespace {

// The reader a parameter-only read runs: a built-in format's own, else the row's.
TRDReadRoutine ParamsReader(int32_t FileType) {
    if (const TRDIOEntry* e = RDIOFindEntry(FileType); e && e->Read) return e->Read;
    if (TRDFileFormatInfo* row = RDFormatRegistryFind(FileType)) return row->ReadRoutine;
    return {};
}

} // namespace

void TRododUzIO::ReadParamsFromFileFormat(const std::wstring& FileName, int32_t FileType) {
    TRDLoadScope whole;
    Params->FILETYPE = FileType;
    std::unique_ptr<TStream> stream;
    try {
        Params->ClearMetadata();
        Aborting = true;
        TRDProgressRecord progress = MakeProgress(false);
        stream = std::make_unique<TRDWideFileStream>(FileName, kRDIOOpenRead);
        Aborting = false;
        RDLoadInput(stream->GetSize());
        if (TRDReadRoutine read = ParamsReader(FileType)) read(stream.get(), RDBitmap, *Params, progress, true);
    } catch (...) {
        Params->FILETYPE = 0;
        Aborting = true;
        FLoadFailReason = RDIOCaughtReason("the reader raised");
    }
    FailIfRefused();
    if (Aborting) Params->FILETYPE = 0;
    Params->FILENAME = FileName;
    stream.reset();
    DoFinishWork();
}

void TRododUzIO::ReadParamsFromStreamFormat(TStream* Stream, int32_t FileType) {
    TRDLoadScope whole;
    Params->FILETYPE = FileType;
    try {
        Params->ClearMetadata();
        Aborting = false;
        TRDProgressRecord progress = MakeProgress(false);
        RDLoadInput(Stream->GetSize());
        if (TRDReadRoutine read = ParamsReader(FileType)) read(Stream, RDBitmap, *Params, progress, true);
    } catch (...) {
        Params->FILETYPE = 0;
        Aborting = true;
        FLoadFailReason = RDIOCaughtReason("the reader raised");
    }
    FailIfRefused();
    if (Aborting) Params->FILETYPE = 0;
    DoFinishWork();
}
} // namespace tess
