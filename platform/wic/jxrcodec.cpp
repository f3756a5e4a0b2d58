// The only unit that sees jxrlib: its streams over ours, its decoder and its
// encoder, each result checked. jxrlib is opened at the first read or write
// (platform/sys/lazylib.h), so a program that never meets an HD Photo file
// maps none of it; every name this unit takes from it goes through JxrApi.

#include "platform/wic/jxrcodec.h"

#include "platform/sys/lazylib.h"
#include "platform/sys/loadmeter.h"
#include "platform/sys/stream.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Last: jxrlib defines min and max as macros.
#include <JXRGlue.h>
#undef min
#undef max

namespace tess::wic {

namespace {

constexpr const char* kJxrLibrary = "libjxrglue.so.0";

#define TESS_JXR_CALLS(F)                                                                                              \
    F(FreeDescMetadata)                                                                                                \
    F(PKCodecFactory_CreateFormatConverter)                                                                            \
    F(PKImageDecode_Create_WMP)                                                                                        \
    F(PKImageDecode_Release)                                                                                           \
    F(PKImageEncode_Create_WMP)                                                                                        \
    F(GUID_PKPixelFormat16bppGray)                                                                                     \
    F(GUID_PKPixelFormat24bppBGR)                                                                                      \
    F(GUID_PKPixelFormat32bppBGRA)                                                                                     \
    F(GUID_PKPixelFormat32bppCMYK)                                                                                     \
    F(GUID_PKPixelFormat48bppRGB)                                                                                      \
    F(GUID_PKPixelFormat8bppGray)                                                                                      \
    F(GUID_PKPixelFormatBlackWhite)

// Functions and pixel-format identifiers alike: each member is the address
// the library gives for the name.
struct TJxrApi {
    TESS_JXR_CALLS(TESS_LAZY_MEMBER)
};

TESS_OPTIONAL_LAZY_LOADER(TJxrApi, LoadJxr, kJxrLibrary, TESS_JXR_CALLS)

// The loaded library, or null with the loader's reason in Error.
const TJxrApi* Jxr(const char*& Error) {
    const char* reason = nullptr;
    const TJxrApi* api = LoadJxr(&reason);
    if (api == nullptr) Error = reason;
    return api;
}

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

// The identifiers live in the library, opened later than this table is made.
using TGuidMember = const PKPixelFormatGUID* TJxrApi::*;

struct TFormatRow {
    TJxrPixelFormat Format;
    TGuidMember Guid;
    COLORFORMAT Coding;
};

const TFormatRow kFormats[] = {
    {TJxrPixelFormat::BlackWhite, &TJxrApi::GUID_PKPixelFormatBlackWhite, Y_ONLY},
    {TJxrPixelFormat::Gray8, &TJxrApi::GUID_PKPixelFormat8bppGray, Y_ONLY},
    {TJxrPixelFormat::Gray16, &TJxrApi::GUID_PKPixelFormat16bppGray, Y_ONLY},
    {TJxrPixelFormat::BGR24, &TJxrApi::GUID_PKPixelFormat24bppBGR, YUV_444},
    {TJxrPixelFormat::RGB48, &TJxrApi::GUID_PKPixelFormat48bppRGB, YUV_444},
    {TJxrPixelFormat::CMYK32, &TJxrApi::GUID_PKPixelFormat32bppCMYK, CMYK},
    {TJxrPixelFormat::BGRA32, &TJxrApi::GUID_PKPixelFormat32bppBGRA, YUV_444},
};

const TFormatRow* RowOf(TJxrPixelFormat F) {
    for (const TFormatRow& r : kFormats)
        if (r.Format == F) return &r;
    return nullptr;
}

const PKPixelFormatGUID& GuidOf(const TJxrApi& Api, const TFormatRow& Row) { return *(Api.*Row.Guid); }

TJxrPixelFormat FormatOf(const TJxrApi& Api, const PKPixelFormatGUID& Guid) {
    for (const TFormatRow& r : kFormats)
        if (IsEqualGUID(GuidOf(Api, r), Guid)) return r.Format;
    return TJxrPixelFormat::Other;
}

enum class TChildEnd { Succeeded, Failed, Crashed, NotStarted };

double Seconds(const timeval& T) { return double(T.tv_sec) + double(T.tv_usec) * 1e-6; }

// A running child's processor time so far, user and system, from the kernel's
// count; 0 where it cannot be read.
double ChildSeconds(pid_t Child) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(Child));
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[1024];
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) return 0;
    text[n] = 0;
    // The name in parentheses may hold anything: the fields count from its end.
    const char* at = std::strrchr(text, ')');
    if (!at) return 0;
    unsigned long long utime = 0, stime = 0;
    if (std::sscanf(at + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2) return 0;
    static const long ticks = sysconf(_SC_CLK_TCK);
    return ticks > 0 ? double(utime + stime) / double(ticks) : 0;
}

// Waits for a child decoder, its processor time counted as the load's own as
// it runs, so that the load's allowance holds it as it holds the thread: past
// the allowance the child is ended, and the wait says so (false). Status is
// the child's end, as waitpid gives it.
bool AwaitChild(pid_t Child, int& Status) {
    // A descriptor of the child wakes the wait when it ends; without one (an
    // old kernel) the wait looks every few milliseconds.
    const int fd = int(syscall(SYS_pidfd_open, Child, 0));
    double counted = 0;
    bool within = true;
    for (;;) {
        rusage usage{};
        const pid_t ended = wait4(Child, &Status, within ? WNOHANG : 0, &usage);
        if (ended == Child) {
            const double total = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
            if (within) within = RDLoadChildSeconds(total - counted);
            break;
        }
        if (ended < 0 && errno != EINTR) break;
        if (ended != 0 || !within) continue;
        const double total = ChildSeconds(Child);
        if (total > counted) {
            within = RDLoadChildSeconds(total - counted);
            counted = total;
            if (!within) kill(Child, SIGKILL);
            continue;
        }
        pollfd p{fd, POLLIN, 0};
        if (fd >= 0) poll(&p, 1, 5);
        else usleep(2000);
    }
    if (fd >= 0) close(fd);
    return within;
}

// A child that crashes just ends: the handlers the program set for its own
// crashes (reports, dumps) would report the parent's, which runs on.
// A child that loops on damaged data is ended by its processor-time limit,
// generous beside what the frame can need, so a read never hangs.
void DefaultCrashHandling(uint64_t Pixels = 0) {
    for (int s : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGXCPU}) signal(s, SIG_DFL);
    const rlim_t seconds = 20 + rlim_t(Pixels / 2'000'000);
    struct rlimit limit = {seconds, seconds + 1};
    setrlimit(RLIMIT_CPU, &limit);
}

// jxrlib asserts on some bad container values, ending the process: a step
// that parses the file runs in a child first, and only a step that ended well
// there is repeated here (parsing the same bytes takes the same path).
template <typename Step>
TChildEnd RunInChild(Step&& S) {
    const pid_t child = fork();
    if (child == 0) {
        DefaultCrashHandling();
        _exit(S() ? 0 : 1);
    }
    if (child < 0) return TChildEnd::NotStarted;
    int status = 0;
    if (!AwaitChild(child, status)) return TChildEnd::Failed;
    if (!WIFEXITED(status)) return TChildEnd::Crashed;
    return WEXITSTATUS(status) == 0 ? TChildEnd::Succeeded : TChildEnd::Failed;
}

} // namespace

struct TJxrDecoder::TState {
    const TJxrApi* Api = nullptr; // set before Decoder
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
                Api->FreeDescMetadata(v);
            Api->PKImageDecode_Release(&Decoder);
        }
        if (Stream) Stream->Close(&Stream);
    }
};

bool JxrAvailable() { return LazyLibraryPresent(kJxrLibrary); }

TJxrDecoder::TJxrDecoder() : FState(std::make_unique<TState>()) {}
TJxrDecoder::~TJxrDecoder() = default;

bool TJxrDecoder::Open(TStream* Stream) {
    FState = std::make_unique<TState>();
    FInfo = TJxrFrameInfo();
    FState->Api = Jxr(Error);
    if (!FState->Api) return false;
    FState->Stream = OpenLink(Stream);
    if (!FState->Stream) return Error = "HD Photo stream not made", false;
    if (Failed(FState->Api->PKImageDecode_Create_WMP(&FState->Decoder)) || !FState->Decoder)
        return Error = "HD Photo decoder not made", false;
    PKImageDecode* d = FState->Decoder;
    const int64_t start = LinkOf(FState->Stream).Start;
    const TChildEnd probe = RunInChild([&] { return !Failed(d->Initialize(d, FState->Stream)); });
    // The child moved the file offset the two processes share.
    Stream->Seek(start, TSeekOrigin::soBeginning);
    if (probe == TChildEnd::Crashed) return Error = "HD Photo header damaged", false;
    if (probe == TChildEnd::NotStarted) return Error = "HD Photo decoder process not started", false;
    if (probe == TChildEnd::Failed || Failed(d->Initialize(d, FState->Stream)))
        return Error = "not an HD Photo file", false;
    // The codec reads past a cut-off file without a word: its data must be there.
    // The alpha plane only has to start inside the file: the reference encoder
    // writes the plane's end where its length belongs, and the reader drops alpha.
    const WmpDEMisc& misc = FState->Decoder->WMP.wmiDEMisc;
    const int64_t size = Stream->GetSize() - LinkOf(FState->Stream).Start;
    const bool alpha = FState->Decoder->WMP.bHasAlpha;
    if (int64_t(misc.uImageOffset) + misc.uImageByteCount > size || (alpha && int64_t(misc.uAlphaOffset) >= size))
        return Error = "HD Photo data runs past the end of the file", false;
    U32 frames = 0;
    if (Failed(FState->Decoder->GetFrameCount(FState->Decoder, &frames))) frames = 1;
    FInfo.FrameCount = int(std::max<U32>(frames, 1));
    FInfo.DataBytes = int64_t(misc.uImageByteCount);
    return SelectFrame(0);
}

bool TJxrDecoder::SelectFrame(int Index) {
    PKImageDecode* d = FState->Decoder;
    if (!d) return Error = "no HD Photo file open", false;
    if (Index < 0 || Index >= FInfo.FrameCount) return Error = "HD Photo frame not found", false;
    if (Index != 0) {
        TStream* stream = LinkOf(FState->Stream).Stream;
        const int64_t at = stream->GetPosition();
        const TChildEnd probe = RunInChild([&] { return !Failed(d->SelectFrame(d, U32(Index))); });
        stream->Seek(at, TSeekOrigin::soBeginning);
        if (probe == TChildEnd::Crashed) return Error = "HD Photo header damaged", false;
        if (probe != TChildEnd::Succeeded || Failed(d->SelectFrame(d, U32(Index))))
            return Error = "HD Photo frame not found", false;
    }
    PKPixelFormatGUID format;
    I32 w = 0, h = 0;
    Float dx = 0, dy = 0;
    if (Failed(d->GetPixelFormat(d, &format)) || Failed(d->GetSize(d, &w, &h)) || Failed(d->GetResolution(d, &dx, &dy)))
        return Error = "HD Photo frame header not read", false;
    if (w <= 0 || h <= 0) return Error = "HD Photo frame size out of range", false;
    FInfo.Width = w, FInfo.Height = h, FInfo.DpiX = dx, FInfo.DpiY = dy;
    FInfo.Format = FormatOf(*FState->Api, format);
    FFullWidth = w, FFullHeight = h, FScale = 1;
    return true;
}

bool TJxrDecoder::SetReduction(int Scale) {
    if (!FState->Decoder || FFullWidth <= 0) return Error = "no HD Photo frame to reduce", false;
    if (Scale != 1 && Scale != 4 && Scale != 16) return Error = "HD Photo reduction not native", false;
    // jxrlib never ends a reduced decode of a side shorter than the divisor.
    if (std::min(FFullWidth, FFullHeight) < Scale) return Error = "HD Photo frame too small to reduce", false;
    FScale = Scale;
    FInfo.Width = (FFullWidth + Scale - 1) / Scale;
    FInfo.Height = (FFullHeight + Scale - 1) / Scale;
    return true;
}

// Rows the child decodes at a time: a multiple of the codec's 16-row
// macroblocks, small enough to stay in the cache between decoding and sending.
constexpr int kStripeRows = 64;

// How the child ended: its pixels went straight into the parent's rows, or
// (where the system refuses writes into another process) into the shared
// block for the parent to copy.
constexpr int kExitDirect = 0;
constexpr int kExitFailed = 1;
constexpr int kExitShared = 2;

bool TJxrDecoder::DecodeStripes(TJxrPixelFormat Target, int64_t Stride, const TStripeSink& Sink) {
    PKImageDecode* d = FState->Decoder;
    const TFormatRow* target = RowOf(Target);
    PKFormatConverter* converter = nullptr;
    if (Target != FInfo.Format) {
        if (Failed(FState->Api->PKCodecFactory_CreateFormatConverter(&converter)) || !converter) return false;
        if (Failed(converter->Initialize(converter, d, nullptr, GuidOf(*FState->Api, *target)))) {
            converter->Release(&converter);
            return false;
        }
    }
    if (FScale > 1) {
        // The decoder reads only the bands this size needs; the rectangles below count in its pixels.
        d->WMP.wmiI.cThumbnailWidth = size_t(FInfo.Width);
        d->WMP.wmiI.cThumbnailHeight = size_t(FInfo.Height);
        d->WMP.wmiI.bSkipFlexbits = TRUE;
    }
    const int rows = std::min(kStripeRows, FInfo.Height);
    // Zeroed: the codec leaves the rows' padding alone, and it is sent too.
    auto* stripe = static_cast<uint8_t*>(std::calloc(size_t(rows), size_t(Stride)));
    bool ok = stripe != nullptr;
    for (int y = 0; ok && y < FInfo.Height; y += rows) {
        const int n = std::min(rows, FInfo.Height - y);
        PKRect rect = {0, y, FInfo.Width, n};
        ok = !Failed(converter ? converter->Copy(converter, &rect, stripe, U32(Stride))
                               : d->Copy(d, &rect, stripe, U32(Stride))) &&
             Sink(stripe, y, n);
    }
    std::free(stripe);
    if (converter) converter->Release(&converter);
    return ok;
}

namespace {

// The pages of Buffer stay out of the child: shared with it, each would be
// copied on its first write while the child runs.
class TForkExclusion {
public:
    TForkExclusion(uint8_t* Buffer, size_t Bytes) {
        const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
        const auto from = (uintptr_t(Buffer) + page - 1) & ~(page - 1);
        const auto to = (uintptr_t(Buffer) + Bytes) & ~(page - 1);
        if (to > from && madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTFORK) == 0)
            FStart = reinterpret_cast<void*>(from), FLength = to - from;
    }
    ~TForkExclusion() {
        if (FStart) madvise(FStart, FLength, MADV_DOFORK);
    }
    TForkExclusion(const TForkExclusion&) = delete;
    TForkExclusion& operator=(const TForkExclusion&) = delete;

private:
    void* FStart = nullptr;
    size_t FLength = 0;
};

// Count bytes from Local in the child to Remote in the parent.
bool WriteToParent(pid_t Parent, const uint8_t* Local, uint8_t* Remote, size_t Count) {
    while (Count > 0) {
        iovec local{const_cast<uint8_t*>(Local), Count}, remote{Remote, Count};
        const ssize_t n = process_vm_writev(Parent, &local, 1, &remote, 1, 0);
        if (n <= 0) return false;
        Local += n, Remote += n, Count -= size_t(n);
    }
    return true;
}

} // namespace

// jxrlib's entropy decoder crashes on some damaged data: it runs in a child
// process, so a damaged file fails the read instead of ending the program.
// The child sends each decoded stripe straight into the caller's rows; the
// pixels cross once and no second image-sized block is touched.
bool TJxrDecoder::Decode(TJxrPixelFormat Target, uint8_t* Buffer, int64_t Stride) {
    if (!FState->Decoder || !RowOf(Target)) return Error = "no HD Photo frame to decode", false;
    const size_t bytes = size_t(Stride) * size_t(FInfo.Height);
    // Pages are only given to the child that writes them: an unused block costs nothing.
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED) return Error = "HD Photo decoding memory not mapped", false;
    auto* shared = static_cast<uint8_t*>(mapped);
    const pid_t parent = getpid();
    pid_t child = -1;
    {
        TForkExclusion exclusion(Buffer, bytes);
        child = fork();
        if (child == 0) {
            DefaultCrashHandling(uint64_t(FInfo.Width) * uint64_t(FInfo.Height));
            bool direct = true;
            const bool ok = DecodeStripes(Target, Stride, [&](const uint8_t* Rows, int Y, int Count) {
                const size_t at = size_t(Stride) * size_t(Y), n = size_t(Stride) * size_t(Count);
                if (direct && WriteToParent(parent, Rows, Buffer + at, n)) return true;
                // Only a refusal from the start switches to the shared block.
                if (!direct || Y != 0) return false;
                direct = false;
                std::memcpy(shared + at, Rows, n);
                return true;
            });
            _exit(!ok ? kExitFailed : direct ? kExitDirect : kExitShared);
        }
    }
    int status = 0;
    bool ok = false;
    if (child > 0) {
        const bool within = AwaitChild(child, status);
        const int code = within && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        ok = code == kExitDirect || code == kExitShared;
        Error = ok                    ? nullptr
                : !within             ? RDLoadRefusal()
                : WIFSIGNALED(status) ? "HD Photo data damaged"
                                      : "HD Photo data not decoded";
        if (code == kExitShared) std::memcpy(Buffer, shared, bytes);
    } else {
        Error = "HD Photo decoder process not started";
    }
    munmap(mapped, bytes);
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
    const char* reason = nullptr;
    const TJxrApi* api = Jxr(reason);
    if (!api) return fail(reason);
    PKImageEncode* encoder = nullptr;
    if (Failed(api->PKImageEncode_Create_WMP(&encoder)) || !encoder) return fail("HD Photo encoder not made");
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
                    !Failed(encoder->SetPixelFormat(encoder, GuidOf(*api, *format))) &&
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
