// The per-format entry points by name: each hands its format's type to the
// shared entry, which reaches the format through the entry table.
#include "imaging/iocomponent/rododuzio.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/io/formatregistry.h"
#include "imaging/iocomponent/rododuziosteps.h"
#include "platform/sys/stream.h"

namespace tess {

namespace {

enum : int32_t {
    kTIFF = 1,
    kGIF = 2,
    kJPEG = 3,
    kPCX = 4,
    kBMP = 5,
    kICO = 6,
    kCUR = 7,
    kPNG = 8,
    kTGA = 11,
    kPXM = 12,
    kJP2 = 13,
    kJ2K = 14,
    kWBMP = 16,
    kPS = 17,
    kPDF = 18,
    kDCX = 19,
    kCameraRAW = 20,
    kRawBitmap = 21,
    kPSD = 24,
    kDICOM = 28,
    kHDP = 29,
};

} // namespace

// The page or frame count the reader left, or -1 when the load went to an IO thread.
int32_t TRododUzIO::CountedLoad(const std::function<void()>& Load) {
    const bool handedOver = WillHandOver();
    Load();
    return handedOver ? -1 : Params->IMAGECOUNT;
}

int32_t TRododUzIO::LoadFromFileTIFF(const std::wstring& FileName) {
    return CountedLoad([&] { LoadFromFileEntry(FileName, kTIFF); });
}
int32_t TRododUzIO::LoadFromStreamTIFF(TStream* Stream) {
    return CountedLoad([&] { LoadFromStreamEntry(Stream, kTIFF); });
}
void TRododUzIO::SaveToFileTIFF(const std::wstring& FileName) { SaveToFileEntry(FileName, kTIFF); }
void TRododUzIO::SaveToStreamTIFF(TStream* Stream) { SaveToStreamEntry(Stream, kTIFF); }

int32_t TRododUzIO::LoadFromFileGIF(const std::wstring& FileName) {
    return CountedLoad([&] { LoadFromFileEntry(FileName, kGIF); });
}
int32_t TRododUzIO::LoadFromStreamGIF(TStream* Stream) {
    return CountedLoad([&] { LoadFromStreamEntry(Stream, kGIF); });
}
void TRododUzIO::SaveToFileGIF(const std::wstring& FileName) { SaveToFileEntry(FileName, kGIF); }
void TRododUzIO::SaveToStreamGIF(TStream* Stream) { SaveToStreamEntry(Stream, kGIF); }

void TRododUzIO::LoadFromFileJPEG(const std::wstring& FileName) { LoadFromFileEntry(FileName, kJPEG); }
void TRododUzIO::LoadFromStreamJPEG(TStream* Stream) { LoadFromStreamEntry(Stream, kJPEG); }
void TRododUzIO::SaveToFileJPEG(const std::wstring& FileName) { SaveToFileEntry(FileName, kJPEG); }
void TRododUzIO::SaveToStreamJPEG(TStream* Stream) { SaveToStreamEntry(Stream, kJPEG); }

void TRododUzIO::LoadFromFilePCX(const std::wstring& FileName) { LoadFromFileEntry(FileName, kPCX); }
void TRododUzIO::LoadFromStreamPCX(TStream* Stream) { LoadFromStreamEntry(Stream, kPCX); }
void TRododUzIO::SaveToFilePCX(const std::wstring& FileName) { SaveToFileEntry(FileName, kPCX); }
void TRododUzIO::SaveToStreamPCX(TStream* Stream) { SaveToStreamEntry(Stream, kPCX); }

void TRododUzIO::LoadFromFileBMP(const std::wstring& FileName) { LoadFromFileEntry(FileName, kBMP); }
void TRododUzIO::LoadFromStreamBMP(TStream* Stream) { LoadFromStreamEntry(Stream, kBMP); }
void TRododUzIO::SaveToFileBMP(const std::wstring& FileName) { SaveToFileEntry(FileName, kBMP); }
void TRododUzIO::SaveToStreamBMP(TStream* Stream) { SaveToStreamEntry(Stream, kBMP); }

void TRododUzIO::LoadFromFileICO(const std::wstring& FileName) { LoadFromFileEntry(FileName, kICO); }
void TRododUzIO::LoadFromStreamICO(TStream* Stream) { LoadFromStreamEntry(Stream, kICO); }
void TRododUzIO::SaveToFileICO(const std::wstring& FileName) { SaveToFileEntry(FileName, kICO); }
void TRododUzIO::SaveToStreamICO(TStream* Stream) { SaveToStreamEntry(Stream, kICO); }

void TRododUzIO::LoadFromFileCUR(const std::wstring& FileName) { LoadFromFileEntry(FileName, kCUR); }
void TRododUzIO::LoadFromStreamCUR(TStream* Stream) { LoadFromStreamEntry(Stream, kCUR); }

void TRododUzIO::LoadFromFilePNG(const std::wstring& FileName) { LoadFromFileEntry(FileName, kPNG); }
void TRododUzIO::LoadFromStreamPNG(TStream* Stream) { LoadFromStreamEntry(Stream, kPNG); }
void TRododUzIO::SaveToFilePNG(const std::wstring& FileName) { SaveToFileEntry(FileName, kPNG); }
void TRododUzIO::SaveToStreamPNG(TStream* Stream) { SaveToStreamEntry(Stream, kPNG); }

void TRododUzIO::LoadFromFileDICOM(const std::wstring& FileName) { LoadFromFileEntry(FileName, kDICOM); }
void TRododUzIO::LoadFromStreamDICOM(TStream* Stream) { LoadFromStreamEntry(Stream, kDICOM); }

void TRododUzIO::LoadFromFileTGA(const std::wstring& FileName) { LoadFromFileEntry(FileName, kTGA); }
void TRododUzIO::LoadFromStreamTGA(TStream* Stream) { LoadFromStreamEntry(Stream, kTGA); }
void TRododUzIO::SaveToFileTGA(const std::wstring& FileName) { SaveToFileEntry(FileName, kTGA); }
void TRododUzIO::SaveToStreamTGA(TStream* Stream) { SaveToStreamEntry(Stream, kTGA); }

void TRododUzIO::LoadFromFilePXM(const std::wstring& FileName) { LoadFromFileEntry(FileName, kPXM); }
void TRododUzIO::LoadFromStreamPXM(TStream* Stream) { LoadFromStreamEntry(Stream, kPXM); }
void TRododUzIO::SaveToFilePXM(const std::wstring& FileName) { SaveToFileEntry(FileName, kPXM); }
void TRododUzIO::SaveToStreamPXM(TStream* Stream) { SaveToStreamEntry(Stream, kPXM); }

void TRododUzIO::LoadFromFileJP2(const std::wstring& FileName) { LoadFromFileEntry(FileName, kJP2); }
void TRododUzIO::LoadFromStreamJP2(TStream* Stream) { LoadFromStreamEntry(Stream, kJP2); }
void TRododUzIO::SaveToFileJP2(const std::wstring& FileName) { SaveToFileEntry(FileName, kJP2); }
void TRododUzIO::SaveToStreamJP2(TStream* Stream) { SaveToStreamEntry(Stream, kJP2); }

void TRododUzIO::LoadFromFileJ2K(const std::wstring& FileName) { LoadFromFileEntry(FileName, kJ2K); }
void TRododUzIO::LoadFromStreamJ2K(TStream* Stream) { LoadFromStreamEntry(Stream, kJ2K); }
void TRododUzIO::SaveToFileJ2K(const std::wstring& FileName) { SaveToFileEntry(FileName, kJ2K); }
void TRododUzIO::SaveToStreamJ2K(TStream* Stream) { SaveToStreamEntry(Stream, kJ2K); }

void TRododUzIO::LoadFromFileWBMP(const std::wstring& FileName) { LoadFromFileEntry(FileName, kWBMP); }
void TRododUzIO::LoadFromStreamWBMP(TStream* Stream) { LoadFromStreamEntry(Stream, kWBMP); }
void TRododUzIO::SaveToFileWBMP(const std::wstring& FileName) { SaveToFileEntry(FileName, kWBMP); }
void TRododUzIO::SaveToStreamWBMP(TStream* Stream) { SaveToStreamEntry(Stream, kWBMP); }

void TRododUzIO::SaveToFilePS(const std::wstring& FileName) { SaveToFileEntry(FileName, kPS); }
void TRododUzIO::SaveToStreamPS(TStream* Stream) { SaveToStreamEntry(Stream, kPS); }
void TRododUzIO::SaveToFilePDF(const std::wstring& FileName) { SaveToFileEntry(FileName, kPDF); }
void TRododUzIO::SaveToStreamPDF(TStream* Stream) { SaveToStreamEntry(Stream, kPDF); }

void TRododUzIO::LoadFromFileDCX(const std::wstring& FileName) { LoadFromFileEntry(FileName, kDCX); }
void TRododUzIO::LoadFromStreamDCX(TStream* Stream) { LoadFromStreamEntry(Stream, kDCX); }
void TRododUzIO::SaveToFileDCX(const std::wstring& FileName) { SaveToFileEntry(FileName, kDCX); }
void TRododUzIO::SaveToStreamDCX(TStream* Stream) { SaveToStreamEntry(Stream, kDCX); }

void TRododUzIO::LoadFromFileRAW(const std::wstring& FileName) {
    if (RDFindTypeOfExt(L"RAW") == kCameraRAW) {
        LoadFromFileEntry(FileName, kCameraRAW);
        return;
    }
    // The whole load goes to the IO thread: the file stream lives in this call.
    if (HandOver([this, FileName] { LoadFromFileRAW(FileName); })) return;
    TRDWideFileStream stream(FileName, kRDIOOpenRead);
    LoadFromStreamEntry(&stream, kCameraRAW);
    Params->FILENAME = FileName;
}
void TRododUzIO::LoadFromStreamRAW(TStream* Stream) { LoadFromStreamEntry(Stream, kCameraRAW); }

void TRododUzIO::LoadFromFileBMPRAW(const std::wstring& FileName) {
    if (!FileName.empty()) LoadFromFileEntry(FileName, kRawBitmap);
}
void TRododUzIO::LoadFromStreamBMPRAW(TStream* Stream) { LoadFromStreamEntry(Stream, kRawBitmap); }

void TRododUzIO::LoadFromFilePSD(const std::wstring& FileName) { LoadFromFileEntry(FileName, kPSD); }
void TRododUzIO::LoadFromStreamPSD(TStream* Stream) { LoadFromStreamEntry(Stream, kPSD); }
void TRododUzIO::SaveToFilePSD(const std::wstring& FileName) { SaveToFileEntry(FileName, kPSD); }
void TRododUzIO::SaveToStreamPSD(TStream* Stream) { SaveToStreamEntry(Stream, kPSD); }

void TRododUzIO::LoadFromFileHDP(const std::wstring& FileName) { LoadFromFileEntry(FileName, kHDP); }
void TRododUzIO::LoadFromStreamHDP(TStream* Stream) { LoadFromStreamEntry(Stream, kHDP); }
void TRododUzIO::SaveToFileHDP(const std::wstring& FileName) { SaveToFileEntry(FileName, kHDP); }
void TRododUzIO::SaveToStreamHDP(TStream* Stream) { SaveToStreamEntry(Stream, kHDP); }

// ---- Multi-page documents ----

void TRododUzIO::ClosePSFile() {
    if (PSDocument) PSDocument->Close(*Params);
    PSDocument.reset();
}

void TRododUzIO::ClosePDFFile() {
    if (PDFDocument) PDFDocument->Close(*Params);
    PDFDocument.reset();
}

} // namespace tess
