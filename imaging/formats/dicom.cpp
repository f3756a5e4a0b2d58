// The DICOM detector and element reader, and the DICOM row of the input/output
// component.

#include "imaging/formats/dicom.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/dicomtags.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/startcode.h"
#include "imaging/core/streams.h"
#include "imaging/core/utils.h"
#include "imaging/formats/dicomcontext.h"
#include "imaging/formats/dicomvr.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioentries.h"
#include "imaging/io/ioparams.h"
#include "platform/sys/byteorder.h"
#include "platform/sys/scopeguard.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

namespace tess {

namespace {

constexpr int32_t kDICOM = 28;
constexpr int kPreamble = 128;
constexpr int32_t kBufferSize = 8192;
constexpr uint32_t kUndefinedLength = 0xFFFFFFFF;
constexpr char kBigEndianSyntax[] = "1.2.840.10008.1.2.2";
constexpr uint16_t kImageGroup = 0x0028;

bool ReadExact(TStream* S, void* Buffer, int64_t Count) { return S->Read(Buffer, Count) == Count; }

uint16_t Swap16(uint16_t V) { return uint16_t(V >> 8 | V << 8); }
uint32_t Swap32(uint32_t V) { return V >> 24 | (V >> 8 & 0xFF00) | (V << 8 & 0xFF0000) | V << 24; }

// The value as text: up to its first NUL.
std::string Text(const uint8_t* Value, uint32_t Length) {
    const char* p = reinterpret_cast<const char*>(Value);
    return std::string(p, strnlen(p, Length));
}

// The first of the backslash-separated decimal values.
double FirstNumber(const std::string& Text, double Default) {
    std::string first = Trim(Text.substr(0, Text.find('\\')));
    return first.empty() ? Default : RDStrToFloatDef(first, Default);
}

void TakeImageAttribute(TDICOMContext& C, uint16_t Element, const std::string& Value, int64_t Number) {
    switch (Element) {
    case 0x0002: C.SamplesPerPixel = int(Number); break;
    case 0x0004: C.Photometric = Value; break;
    case 0x0006: C.Planar = int(Number); break;
    case 0x0008: {
        const int frames = int(RDStrToFloatDef(Trim(Value), 1));
        C.Frames = frames > 0 ? frames : 1;
        break;
    }
    case 0x0010: C.Rows = int(Number); break;
    case 0x0011: C.Columns = int(Number); break;
    case 0x0100:
        C.BitsAllocated = int(Number);
        if (C.BitsStored == 0) C.BitsStored = C.BitsAllocated;
        break;
    case 0x0101:
        C.BitsStored = int(Number);
        if (C.BitsAllocated == 0) C.BitsAllocated = C.BitsStored;
        break;
    case 0x0103: C.PixelRepresentation = int(Number); break;
    case 0x1050: {
        const double centre = FirstNumber(Value, 0);
        C.WindowCentre = centre == 0 ? -1 : centre;
        break;
    }
    case 0x1051: C.WindowWidth = FirstNumber(Value, -1); break;
    // An unreadable rescale keeps the identity.
    case 0x1052: C.Intercept = FirstNumber(Value, 0); break;
    case 0x1053: C.Slope = FirstNumber(Value, 1); break;
    default: break;
    }
}

void SetImageParams(TDICOMContext& C) {
    TIOParamsVals& p = *C.Params;
    p.BITSPERSAMPLE = C.BitsStored;
    p.SAMPLESPERPIXEL = C.SamplesPerPixel;
    p.WIDTH = p.ORIGINALWIDTH = C.Columns;
    p.HEIGHT = p.ORIGINALHEIGHT = C.Rows;
    p.IMAGECOUNT = C.Frames;
}

void ReadDICOM(TStream* Source, TIOParamsVals& Params, TRDBitmap* Bitmap, TRDProgressRecord& Progress,
               bool ParamsOnly) {
    TRDBufferedReadStream s(Source, true, kBufferSize);
    TDICOMContext c;
    c.Params = &Params;
    c.Bitmap = Bitmap;
    c.Progress = &Progress;
    c.Stream = &s;
    c.Size = s.GetSize();
    Params.DICOM_TagList->Clear();
    Params.IMAGECOUNT = 1;
    int64_t held = 0; // the tag list's bytes, as last asked for

    char magic[4] = {};
    s.SetPosition(kPreamble);
    if (!ReadExact(&s, magic, 4) || std::memcmp(magic, "DICM", 4) != 0) s.SetPosition(0);

    for (;;) {
        uint8_t head[4];
        if (!ReadExact(&s, head, 4)) break;
        RDLoadWork(TRDLoadWork::Record, 1);
        uint16_t group = LoadLE16(head), element = LoadLE16(head + 2);
        if (group != 2 && !c.LittleEndian) group = Swap16(group), element = Swap16(element);
        const bool bigEndian = group != 2 && !c.LittleEndian;
        std::string vr = RDDICOMLookupVR(group, element);
        char letters[2];
        if (!ReadExact(&s, letters, 2)) break;
        uint32_t length;
        uint8_t raw[4];
        const bool isExplicit = group == 2 || (std::isupper(uint8_t(letters[0])) && std::isupper(uint8_t(letters[1])));
        if (isExplicit && vr != "!!") {
            // The file names its representation; its length form follows it.
            vr.assign(letters, 2);
            if (RDDICOMLongLength(vr)) {
                if (!ReadExact(&s, raw, 2) || !ReadExact(&s, raw, 4)) break;
                length = LoadLE32(raw);
                if (bigEndian) length = Swap32(length);
            } else {
                if (!ReadExact(&s, raw, 2)) break;
                length = LoadLE16(raw);
                if (bigEndian) length = Swap16(uint16_t(length));
            }
        } else {
            s.Seek(-2, TSeekOrigin::soCurrent);
            if (!ReadExact(&s, raw, 4)) break;
            length = LoadLE32(raw);
            if (bigEndian) length = Swap32(length);
        }

        if (group == 0x7FE0 && element == 0x0010) {
            c.PixelLength = length;
            SetImageParams(c);
            if (!ParamsOnly) RDDecodeDICOMPixels(c);
            return;
        }
        // The value goes straight into the tag list, which keeps it.
        TRDDICOMTags& tags = *Params.DICOM_TagList;
        const uint8_t* value = nullptr;
        int64_t number = 0;
        if (length != kUndefinedLength && length > 0) {
            // A value past the end of the stream means the file is cut short.
            if (int64_t(length) > c.Size - s.GetPosition())
                return RDReaderFail(Progress, "DICOM value runs past the end of the file");
            if (length >= uint32_t(INT32_MAX) || !RDLoadMemoryAllowed(int64_t(length) + 1))
                return RDReaderFail(Progress, "DICOM value not allocated");
            uint8_t* at = tags.AddValue(group, element, vr, int32_t(length));
            if (!ReadExact(&s, at, length)) {
                tags.DropLast();
                break;
            }
            value = at;
            const int size = RDDICOMValueSize(vr);
            if (uint32_t(size) == length && size <= 4) {
                uint32_t n = size == 1 ? value[0] : size == 2 ? LoadLE16(value) : LoadLE32(value);
                if (bigEndian) n = size == 2 ? Swap16(uint16_t(n)) : size == 4 ? Swap32(n) : n;
                number = n;
            }
        } else {
            tags.AddTag(group, element, vr, {}, int32_t(length));
        }
        // What the list keeps is the load's: asked for as it grows.
        if (tags.HeldBytes() - held >= RDLoadSmallBytes) {
            if (!RDLoadMemoryAllowed(tags.HeldBytes(), tags.HeldBytes() - held))
                return RDReaderFail(Progress, RDLoadRefusal());
            held = tags.HeldBytes();
        }
        const bool syntax = group == 2 && element == 0x0010;
        if (!syntax && group != kImageGroup) continue;
        const std::string text = value ? Text(value, length) : std::string();
        if (syntax) {
            c.TransferSyntax = Trim(text);
            c.LittleEndian = c.TransferSyntax != kBigEndianSyntax;
        }
        if (group == kImageGroup) TakeImageAttribute(c, element, text, number);
    }
    Params.IMAGECOUNT = c.Frames;
    if (!ParamsOnly) RDReaderFail(Progress, "no DICOM pixel data");
}

// The load's meter may refuse an element: a failure with its reason.
void ReadMetered(TStream* Source, TIOParamsVals& Params, TRDBitmap* Bitmap, TRDProgressRecord& Progress,
                 bool ParamsOnly) {
    try {
        ReadDICOM(Source, Params, Bitmap, Progress, ParamsOnly);
    } catch (const ERDLoadRefused&) {
        RDReaderFail(Progress, RDLoadRefusal());
    }
}

} // namespace

bool RDTryDICOMStream(TStream* Stream) {
    const int64_t start = Stream->GetPosition();
    char magic[4] = {};
    Stream->SetPosition(start + kPreamble);
    const bool ok = ReadExact(Stream, magic, 4) && std::memcmp(magic, "DICM", 4) == 0;
    Stream->SetPosition(start);
    return ok;
}

void RDReadDICOMStream(TStream* Stream, TIOParamsVals& Params, TRDBitmap* Bitmap, TRDProgressRecord& Progress,
                       bool ParamsOnly) {
    // A class-library bitmap holds no rd16g: decode beside it and hand over
    // the image as rd24RGB.
    if (Bitmap && Bitmap->GetLocation() == rdTBitmap && !ParamsOnly) {
        TRDBitmap temporary;
        bool aborting = false;
        bool* callerFlag = Progress.AbortFlag;
        Progress.AbortFlag = &aborting;
        {
            TScopeGuard restore([&] { Progress.AbortFlag = callerFlag; });
            ReadMetered(Stream, Params, &temporary, Progress, false);
        }
        if (aborting) {
            if (callerFlag) *callerFlag = true;
            return;
        }
        if (temporary.IsEmpty()) return;
        if (temporary.GetPixelFormat() != rd1g) temporary.SetPixelFormat(rd24RGB);
        Bitmap->Assign(&temporary);
        return;
    }
    ReadMetered(Stream, Params, Bitmap, Progress, ParamsOnly);
}

namespace {

void ReadEntry(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress,
               bool ParamsOnly) {
    RDReadDICOMStream(Stream, Params, Bitmap, Progress, ParamsOnly);
}

} // namespace

RD_START_CODE void RDDICOMIOInitialize() {
    TRDIOEntry dicom;
    dicom.Read = ReadEntry;
    dicom.FillDPI = false;
    dicom.ViewDPI = false;
    RDIORegisterEntry(kDICOM, dicom);
    RDDetectors.TryDICOM = RDTryDICOMStream;
}

} // namespace tess
