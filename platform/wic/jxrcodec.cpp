// The only unit that sees jxrlib: its streams over ours, its decoder and its
// encoder, each result checked.

#include "platform/wic/jxrcodec.h"

#include "platform/sys/stream.h"

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

// Last: jxrlib defines min and max as macros.
#include <JXRGlue.h>
#undef min
#undef max

namespace tess::wic {

namespace {

struct TStreamLink {
    TStream* Stream;
    int64_t Start;
};

TStreamLink& LinkOf(WMPStream* S) { return *static_cast<TStreamLink*>(S->state.pvObj); }

Bool StreamEnd(WMPStream* S) {
    TStreamLink& l = LinkOf(S);
    return l.Stream->GetPosition() >= l.Stream->GetSize() ? TRUE : FALSE;
}

ERR StreamRead(WMPStream* S, void* Buffer, size_t Count) {
    return LinkOf(S).Stream->Read(Buffer, int64_t(Count)) == int64_t(Count) ? WMP_errSuccess : WMP_errFileIO;
}

ERR StreamWrite(WMPStream* S, const void* Buffer, size_t Count) {
    return LinkOf(S).Stream->Write(Buffer, int64_t(Count)) == int64_t(Count) ? WMP_errSuccess : WMP_errFileIO;
}

ERR StreamSetPos(WMPStream* S, size_t Position) {
    TStreamLink& l = LinkOf(S);
    const int64_t to = l.Start + int64_t(Position);
    return l.Stream->Seek(to, TSeekOrigin::soBeginning) == to ? WMP_errSuccess : WMP_errFileIO;
}

ERR StreamGetPos(WMPStream* S, size_t* Position) {
    TStreamLink& l = LinkOf(S);
    *Position = size_t(l.Stream->GetPosition() - l.Start);
    return WMP_errSuccess;
}

ERR StreamClose(WMPStream** S) {
    if (S && *S) {
        delete static_cast<TStreamLink*>((*S)->state.pvObj);
        std::free(*S);
        *S = nullptr;
    }
    return WMP_errSuccess;
}

// A jxrlib stream over ours; jxrlib frees it through Close.
WMPStream* OpenLink(TStream* Stream) {
    auto* s = static_cast<WMPStream*>(std::calloc(1, sizeof(WMPStream)));
    if (!s) return nullptr;
    s->state.pvObj = new TStreamLink{Stream, Stream->GetPosition()};
    s->Close = StreamClose;
    s->EOS = StreamEnd;
    s->Read = StreamRead;
    s->Write = StreamWrite;
    s->SetPos = StreamSetPos;
    s->GetPos = StreamGetPos;
    return s;
}

struct TFormatRow {
    TJxrPixelFormat Format;
    const PKPixelFormatGUID* Guid;
    COLORFORMAT Coding;
};

const TFormatRow kFormats[] = {
    {TJxrPixelFormat::BlackWhite, &GUID_PKPixelFormatBlackWhite, Y_ONLY},
    {TJxrPixelFormat::Gray8, &GUID_PKPixelFormat8bppGray, Y_ONLY},
    {TJxrPixelFormat::Gray16, &GUID_PKPixelFormat16bppGray, Y_ONLY},
    {TJxrPixelFormat::BGR24, &GUID_PKPixelFormat24bppBGR, YUV_444},
    {TJxrPixelFormat::RGB48, &GUID_PKPixelFormat48bppRGB, YUV_444},
    {TJxrPixelFormat::CMYK32, &GUID_PKPixelFormat32bppCMYK, CMYK},
};

const TFormatRow* RowOf(TJxrPixelFormat F) {
    for (const TFormatRow& r : kFormats)
        if (r.Format == F) return &r;
    return nullptr;
}

TJxrPixelFormat FormatOf(const PKPixelFormatGUID& Guid) {
    for (const TFormatRow& r : kFormats)
        if (IsEqualGUID(*r.Guid, Guid)) return r.Format;
    return TJxrPixelFormat::Other;
}

} // namespace

struct TJxrDecoder::TState {
    PKImageDecode* Decoder = nullptr;
    WMPStream* Stream = nullptr;
    ~TState() {
        if (Decoder) {
            // The decoder's release leaves the descriptive tags it read behind.
            DESCRIPTIVEMETADATA& m = Decoder->WMP.sDescMetadata;
            for (DPKPROPVARIANT* v :
                 {&m.pvarImageDescription, &m.pvarCameraMake, &m.pvarCameraModel, &m.pvarSoftware, &m.pvarDateTime,
                  &m.pvarArtist, &m.pvarCopyright, &m.pvarRatingStars, &m.pvarRatingValue, &m.pvarCaption,
                  &m.pvarDocumentName, &m.pvarPageName, &m.pvarPageNumber, &m.pvarHostComputer})
                FreeDescMetadata(v);
            PKImageDecode_Release(&Decoder);
        }
        if (Stream) Stream->Close(&Stream);
    }
};

bool JxrAvailable() {
    PKImageDecode* decoder = nullptr;
    if (Failed(PKImageDecode_Create_WMP(&decoder)) || !decoder) return false;
    PKImageDecode_Release(&decoder);
    return true;
}

TJxrDecoder::TJxrDecoder() : FState(std::make_unique<TState>()) {}
TJxrDecoder::~TJxrDecoder() = default;

bool TJxrDecoder::Open(TStream* Stream) {
    FState = std::make_unique<TState>();
    FInfo = TJxrFrameInfo();
    FState->Stream = OpenLink(Stream);
    if (!FState->Stream) return Error = "HD Photo stream not made", false;
    if (Failed(PKImageDecode_Create_WMP(&FState->Decoder)) || !FState->Decoder)
        return Error = "HD Photo decoder not made", false;
    if (Failed(FState->Decoder->Initialize(FState->Decoder, FState->Stream)))
        return Error = "not an HD Photo file", false;
    // The codec reads past a cut-off file without a word: its data must be there.
    const WmpDEMisc& misc = FState->Decoder->WMP.wmiDEMisc;
    const int64_t size = Stream->GetSize() - LinkOf(FState->Stream).Start;
    const bool alpha = FState->Decoder->WMP.bHasAlpha;
    if (int64_t(misc.uImageOffset) + misc.uImageByteCount > size ||
        (alpha && int64_t(misc.uAlphaOffset) + misc.uAlphaByteCount > size))
        return Error = "HD Photo data runs past the end of the file", false;
    U32 frames = 0;
    if (Failed(FState->Decoder->GetFrameCount(FState->Decoder, &frames))) frames = 1;
    FInfo.FrameCount = int(std::max<U32>(frames, 1));
    return SelectFrame(0);
}

bool TJxrDecoder::SelectFrame(int Index) {
    PKImageDecode* d = FState->Decoder;
    if (!d) return Error = "no HD Photo file open", false;
    if (Index < 0 || Index >= FInfo.FrameCount) return Error = "HD Photo frame not found", false;
    if (Index != 0 && Failed(d->SelectFrame(d, U32(Index)))) return Error = "HD Photo frame not found", false;
    PKPixelFormatGUID format;
    I32 w = 0, h = 0;
    Float dx = 0, dy = 0;
    if (Failed(d->GetPixelFormat(d, &format)) || Failed(d->GetSize(d, &w, &h)) || Failed(d->GetResolution(d, &dx, &dy)))
        return Error = "HD Photo frame header not read", false;
    if (w <= 0 || h <= 0) return Error = "HD Photo frame size out of range", false;
    FInfo.Width = w, FInfo.Height = h, FInfo.DpiX = dx, FInfo.DpiY = dy;
    FInfo.Format = FormatOf(format);
    return true;
}

bool TJxrDecoder::DecodeHere(TJxrPixelFormat Target, uint8_t* Buffer, int64_t Stride) {
    PKImageDecode* d = FState->Decoder;
    const TFormatRow* target = RowOf(Target);
    PKRect rect = {0, 0, FInfo.Width, FInfo.Height};
    if (Target == FInfo.Format) return !Failed(d->Copy(d, &rect, Buffer, U32(Stride)));
    PKFormatConverter* converter = nullptr;
    if (Failed(PKCodecFactory_CreateFormatConverter(&converter)) || !converter) return false;
    const bool ok = !Failed(converter->Initialize(converter, d, nullptr, *target->Guid)) &&
                    !Failed(converter->Copy(converter, &rect, Buffer, U32(Stride)));
    converter->Release(&converter);
    return ok;
}

// jxrlib's entropy decoder crashes on some damaged data: it runs in a child
// process that hands the pixels back through shared memory, so a damaged file
// fails the read instead of ending the program.
bool TJxrDecoder::Decode(TJxrPixelFormat Target, uint8_t* Buffer, int64_t Stride) {
    if (!FState->Decoder || !RowOf(Target)) return Error = "no HD Photo frame to decode", false;
    const size_t bytes = size_t(Stride) * size_t(FInfo.Height);
    void* shared = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) return Error = "HD Photo decoding memory not mapped", false;
    const pid_t child = fork();
    if (child == 0) _exit(DecodeHere(Target, static_cast<uint8_t*>(shared), Stride) ? 0 : 1);
    int status = 0;
    bool ok = false;
    if (child > 0) {
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        Error = ok ? nullptr : WIFSIGNALED(status) ? "HD Photo data damaged" : "HD Photo data not decoded";
    } else {
        Error = "HD Photo decoder process not started";
    }
    if (ok) std::memcpy(Buffer, shared, bytes);
    munmap(shared, bytes);
    return ok;
}

bool JxrEncode(TStream* Stream, const TJxrEncodeSettings& Settings, const uint8_t* Pixels, int64_t Stride,
               const char** Error) {
    auto fail = [Error](const char* Reason) {
        if (Error) *Error = Reason;
        return false;
    };
    const TFormatRow* format = RowOf(Settings.Format);
    if (!format) return fail("HD Photo pixel format not writable");
    if (Settings.Width <= 0 || Settings.Height <= 0) return fail("empty image");
    PKImageEncode* encoder = nullptr;
    if (Failed(PKImageEncode_Create_WMP(&encoder)) || !encoder) return fail("HD Photo encoder not made");
    WMPStream* link = OpenLink(Stream);
    if (!link) {
        encoder->Release(&encoder);
        return fail("HD Photo stream not made");
    }
    CWMIStrCodecParam codec;
    std::memset(&codec, 0, sizeof(codec));
    codec.bVerbose = FALSE;
    codec.cfColorFormat = format->Coding;
    codec.bdBitDepth = BD_LONG;
    codec.bfBitstreamFormat = FREQUENCY;
    codec.bProgressiveMode = TRUE;
    codec.olOverlap = OL_ONE;
    codec.sbSubband = SB_ALL;
    codec.uAlphaMode = 0;
    codec.uiDefaultQPIndex = U8(std::clamp(Settings.Quantiser, 1, 255));
    // Pixels are only read: jxrlib's interface takes them without const.
    U8* pixels = const_cast<U8*>(Pixels);
    const bool ok = !Failed(encoder->Initialize(encoder, link, &codec, sizeof(codec))) &&
                    !Failed(encoder->SetPixelFormat(encoder, *format->Guid)) &&
                    !Failed(encoder->SetSize(encoder, Settings.Width, Settings.Height)) &&
                    !Failed(encoder->SetResolution(encoder, Float(Settings.DpiX), Float(Settings.DpiY))) &&
                    !Failed(encoder->WritePixels(encoder, U32(Settings.Height), pixels, U32(Stride)));
    // The encoder owns the stream from Initialize on and closes it on release.
    const bool owned = encoder->pStream == link;
    encoder->Release(&encoder);
    if (!owned) link->Close(&link);
    return ok || fail("HD Photo data not written");
}

} // namespace tess::wic
