#include "imaging/io/formatregistry.h"

#include "imaging/core/constanttext.h"
#include "imaging/core/startcode.h"
#include "imaging/core/streams.h"
#include "imaging/core/utils.h"
#include "platform/sys/stream.h"
#include "platform/sys/sysutils.h"

#include <cstring>
#include <vector>

namespace tess {

bool RDWICAvailable = false;
TRDDetectors RDDetectors;

namespace {

std::vector<std::unique_ptr<TRDFileFormatInfo>>* Registry = nullptr;

constexpr int32_t kDetectBufferSize = 8192;

struct TBuiltInRow {
    int32_t FileType;
    TRDFixedText<40> Description;
    TRDFixedText<56> Extensions;
    uint16_t DialogPages;
};

// The built-in formats in list order. Their routines stay absent: the real
// readers and writers are reached through the component's entry points, and an
// absent routine makes a generic load or save fail instead of doing nothing.
constexpr TBuiltInRow kBuiltInRows[] = {
    {1, "TIFF Bitmap", "TIF;TIFF;FAX;G3N;G3F;XIF", ppTIFF},
    {2, "CompuServe Bitmap", "GIF", ppGIF},
    {3, "JPEG Bitmap", "JPG;JPEG;JPE;JIF", ppJPEG},
    {4, "PaintBrush", "PCX", ppPCX},
    {5, "Windows Bitmap", "BMP;DIB;RLE", ppBMP},
    {21, "Raw Bitmap", "", 0},
    {6, "Windows Icon", "ICO", 0},
    {7, "Windows Cursor", "CUR", 0},
    {8, "Portable Network Graphics", "PNG", ppPNG},
    {28, "DICOM Bitmap", "DCM;DIC;DICOM", 0},
    {9, "Windows Metafile", "WMF", 0},
    {10, "Enhanced Windows Metafile", "EMF", 0},
    {11, "Targa Bitmap", "TGA;TARGA;VDA;ICB;VST;PIX", ppTGA},
    {12, "Portable Pixmap, GrayMap, BitMap", "PXM;PPM;PGM;PBM", 0},
    {16, "Wireless Bitmap", "WBMP", 0},
    {13, "JPEG2000", "JP2", ppJ2000},
    {14, "JPEG2000 Code Stream", "J2K;JPC;J2C", ppJ2000},
    {17, "PostScript Level 2", "PS;EPS", 0},
    {18, "Adobe PDF", "PDF", 0},
    {19, "Multipage PCX", "DCX", 0},
    {20, "Camera RAW", "CRW;CR2;NEF;RAW;PEF;RAF;X3F;BAY;ORF;SRF;MRW;DCR;SR2", 0},
    {24, "Photoshop PSD", "PSD", 0},
    {25, "Vectorial objects", "RDV", 0},
    {26, "Layers", "LYR", 0},
    {27, "Layers and objects", "ALL", 0},
    {29, "Microsoft HD Photo", "WDP;HDP;JXR", 0},
};

// Reads Count bytes at the stream's position and puts the position back.
bool Peek(TStream* Stream, int64_t Start, void* Buffer, int64_t Count) {
    Stream->SetPosition(Start);
    int64_t got = Stream->Read(Buffer, Count);
    Stream->SetPosition(Start);
    return got == Count;
}

bool Ask(bool (*Test)(TStream*), TStream* Stream, int64_t Start) {
    if (Test == nullptr) return false;
    Stream->SetPosition(Start);
    bool yes = Test(Stream);
    Stream->SetPosition(Start);
    return yes;
}

int32_t DetectSteps(TStream* Stream, int64_t P, int64_t S) {
    char head[128];
    if (S > 12 && Peek(Stream, P, head, 12) && RDIOStreamHeaderHasTag(head, "JFIF")) return 3;
    if (S > 13 && Peek(Stream, P, head, 13) && std::memcmp(head, "GIF", 3) == 0) return 2;
    if (S > 12 && Peek(Stream, P, head, 12) && RDIOStreamHeaderHasTag(head, "PCX2")) return 4;
    if (S > 4 && Peek(Stream, P, head, 4)) {
        char text[5] = {};
        std::memcpy(text, head, 4);
        if (std::strcmp(text, "PCX") == 0) return 4;
    }
    if (S > 14 && Peek(Stream, P, head, 14) && head[0] == 'B' && head[1] == 'M') return 5;
    if (S > 128 && Peek(Stream, P, head, 128) && head[0] == 10 && uint8_t(head[1]) <= 5) return 4;
    if (S > 12 && Peek(Stream, P, head, 12) && RDIOStreamHeaderHasTag(head, "TIFF")) return 1;
    const TRDDetectors& d = RDDetectors;
    if (Ask(d.TryHDP, Stream, P)) return 29;
    if (Ask(d.TryTIFF, Stream, P) && !Ask(d.TryCameraRAWTIFF, Stream, P)) return 1;
    if (S > 8 && Ask(d.TryPNG, Stream, P)) return 8;
    if (Ask(d.TryDICOM, Stream, P)) return 28;
    if (Ask(d.TryICO, Stream, P)) return 6;
    if (Ask(d.TryCUR, Stream, P)) return 7;
    if (Ask(d.TryTGA, Stream, P)) return 11;
    if (Ask(d.TryPXM, Stream, P)) return 12;
    if (d.JpegFindSOI) {
        Stream->SetPosition(P);
        int64_t soi = d.JpegFindSOI(Stream);
        Stream->SetPosition(P);
        if (soi >= 0) return 3;
    }
    if (Ask(d.TryJP2, Stream, P)) return 13;
    if (Ask(d.TryJ2K, Stream, P)) return 14;
    if (RDTryAVIStream(Stream)) return 15;
    if (Ask(d.TryDCX, Stream, P)) return 19;
    if (Ask(d.TryWMF, Stream, P)) return 9;
    if (Ask(d.TryEMF, Stream, P)) return 10;
    if (Ask(d.TryPSD, Stream, P)) return 24;
    if (Ask(d.TryRDV, Stream, P)) return 25;
    if (Ask(d.TryLayers, Stream, P)) return 26;
    if (Ask(d.TryAll, Stream, P)) return 27;
    if (Registry) {
        // A try routine may add or remove rows (a plug-in); walk by index.
        for (size_t i = 0; i < Registry->size(); ++i) {
            TRDFileFormatInfo* row = (*Registry)[i].get();
            if (!row->TryRoutine) continue;
            Stream->SetPosition(P);
            bool yes = row->TryRoutine(Stream, row->FileType);
            Stream->SetPosition(P);
            if (yes) return row->FileType;
        }
    }
    if (Ask(d.TryRAW, Stream, P)) return 20;
    return 0;
}

} // namespace

RD_START_CODE void RDFormatRegistryCreate() {
    RDFormatRegistryFree();
    Registry = new std::vector<std::unique_ptr<TRDFileFormatInfo>>();
    for (const TBuiltInRow& r : kBuiltInRows) {
        if (r.FileType == 29 && !RDWICAvailable) continue;
        auto row = std::make_unique<TRDFileFormatInfo>();
        row->FileType = r.FileType;
        row->Description = r.Description.View();
        row->Extensions = r.Extensions.View();
        row->BuiltIn = true;
        row->DialogPages = r.DialogPages;
        Registry->push_back(std::move(row));
    }
}

void RDFormatRegistryFree() {
    delete Registry;
    Registry = nullptr;
}

int RDFormatRegistryAdd(std::unique_ptr<TRDFileFormatInfo> Row) {
    if (!Registry) Registry = new std::vector<std::unique_ptr<TRDFileFormatInfo>>();
    Registry->push_back(std::move(Row));
    return int(Registry->size()) - 1;
}

void RDFormatRegistryRemove(int32_t FileType) {
    if (!Registry) return;
    for (auto it = Registry->begin(); it != Registry->end(); ++it) {
        if ((*it)->FileType == FileType) {
            Registry->erase(it);
            return;
        }
    }
}

TRDFileFormatInfo* RDFormatRegistryFind(int32_t FileType) {
    if (!Registry) return nullptr;
    for (auto& row : *Registry)
        if (row->FileType == FileType) return row.get();
    return nullptr;
}

int RDFormatRegistryCount() { return Registry ? int(Registry->size()) : 0; }

TRDFileFormatInfo* RDFormatRegistryItem(int Index) {
    if (!Registry || Index < 0 || Index >= int(Registry->size())) return nullptr;
    return (*Registry)[size_t(Index)].get();
}

namespace {

// The items of a ";" list up to the first empty one.
std::vector<std::string> SplitExtensions(const std::string& List) {
    std::vector<std::string> items;
    size_t start = 0;
    while (start <= List.size()) {
        size_t end = List.find(';', start);
        std::string item = List.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (item.empty()) break;
        items.push_back(item);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return items;
}

} // namespace

std::string RDFormatRegistryExt(int32_t FileType, int Index) {
    TRDFileFormatInfo* row = RDFormatRegistryFind(FileType);
    if (!row || Index < 0) return {};
    auto items = SplitExtensions(row->Extensions);
    return Index < int(items.size()) ? items[size_t(Index)] : std::string();
}

int RDFormatRegistryExtCount(int32_t FileType) {
    TRDFileFormatInfo* row = RDFormatRegistryFind(FileType);
    return row ? int(SplitExtensions(row->Extensions).size()) : 0;
}

TRDFileFormatInfo* RDFormatRegistryFindByExt(const std::wstring& Ext) {
    std::string wanted = UTF8Encode(Ext);
    if (!wanted.empty() && wanted[0] == '.') wanted.erase(0, 1);
    if (wanted.empty() || !Registry) return nullptr;
    for (auto& row : *Registry)
        for (const std::string& item : SplitExtensions(row->Extensions))
            if (SameText(item, wanted)) return row.get();
    return nullptr;
}

int32_t RDFindTypeOfExt(const std::wstring& Ext) {
    TRDFileFormatInfo* row = RDFormatRegistryFindByExt(Ext);
    return row ? row->FileType : 0;
}

void RDReaderFail(TRDProgressRecord& Progress, const char* Reason) {
    if (Progress.AbortFlag) *Progress.AbortFlag = true;
    Progress.FailReason = Reason;
    if (Progress.FailReasonOut && Reason) *Progress.FailReasonOut = Reason;
}

bool RDIOStreamHeaderHasTag(const void* Header, const char* Tag) {
    char text[6] = {};
    std::memcpy(text, Header, 5);
    return std::strcmp(text, Tag) == 0;
}

bool RDTryAVIStream(TStream* Stream) {
    int64_t p = Stream->GetPosition();
    char b[12];
    bool yes = Stream->Read(b, 12) == 12 && std::memcmp(b, "RIFF", 4) == 0 && std::memcmp(b + 8, "AVI ", 4) == 0;
    Stream->SetPosition(p);
    return yes;
}

int32_t RDDetectStreamFormat(TStream* Stream) {
    int64_t P = Stream->GetPosition();
    int32_t result = 0;
    try {
        result = DetectSteps(Stream, P, Stream->GetSize());
    } catch (...) {
        result = 0;
    }
    try {
        Stream->SetPosition(P);
    } catch (...) {
    }
    return result;
}

int32_t RDDetectFileFormat(const std::wstring& FileName, bool CheckExtension) {
    if (!RDFileExists(UTF8Encode(FileName))) return 0;
    const std::wstring ext = RDExtractFileExtW(FileName, true);
    // A plug-in's extension decides whatever the content says: no need to read it.
    if (TRDFileFormatInfo* own = RDFormatRegistryFindByExt(ext); own && !own->BuiltIn) return own->FileType;
    int32_t result = 0;
    try {
        TRDWideFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
        // Each signature test reads a few bytes here and there: from memory, not the file.
        TRDBufferedReadStream stream(&file, false, kDetectBufferSize);
        result = RDDetectStreamFormat(&stream);
    } catch (...) {
        result = 0;
    }
    // Found again: a try routine may have changed the rows.
    TRDFileFormatInfo* row = RDFormatRegistryFindByExt(ext);
    if (row && row->FileType == 20 && result == 1) return 20;
    if (row && !row->BuiltIn) return row->FileType;
    if (CheckExtension && result != 0) {
        if (!row) return 0;
        if (result == 6 || result == 7) return row->FileType;
        if (result != row->FileType) return 0;
    }
    return result;
}

} // namespace tess
