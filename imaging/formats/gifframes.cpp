// The composition of a GIF animation's frames on the logical screen, and the
// GIF row of the input/output component.

#include "imaging/core/bitmap.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/pixelroutines.h"
#include "imaging/core/readahead.h"
#include "imaging/core/startcode.h"
#include "imaging/formats/gif.h"
#include "imaging/formats/giflzw.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioentries.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/iosettings.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

namespace tess {

namespace {

constexpr int32_t kGIF = 2;
// What composing may cost a pixel of a frame's rectangle, in nanoseconds: its
// string decoded, its index drawn over the screen, mixed with what is under
// it and kept for its disposal. The dearest frames (transparent every few
// pixels, disposed to what was before them) cost 1.5-2.5 a pixel; held about
// three times over, for slower and busier machines.
constexpr int64_t kComposeNsPerPixel = 6;

struct TPlacement {
    int32_t X = 0, Y = 0, Width = 0, Height = 0;
    int Disposal = 0;
};

// The canvas frames are composed on. It is allocated once, as large as the
// frames composed reach, and each frame touches only its rectangle: the screen
// grows to a frame past its edge without a copy, since the area beyond it
// already holds what growing gives (the background, opaque).
struct TComposition {
    std::unique_ptr<TRDBitmap> Canvas;
    int32_t Width = 0, Height = 0; // the screen so far
    TPlacement Previous;
    // The rectangle of a frame disposed to the pixels before it, as they were.
    TPlacement Kept;
    std::unique_ptr<TRGB[]> KeptRGB;
    std::unique_ptr<uint8_t[]> KeptAlpha;
    int64_t KeptRoom = 0;
};

// A placement clipped to the canvas; false when nothing of it is on it.
bool Clip(TRDBitmap* Canvas, TPlacement& P) {
    const int32_t x1 = std::min(Canvas->GetWidth(), P.X + P.Width), y1 = std::min(Canvas->GetHeight(), P.Y + P.Height);
    P.X = std::max(0, P.X), P.Y = std::max(0, P.Y);
    P.Width = x1 - P.X, P.Height = y1 - P.Y;
    return P.Width > 0 && P.Height > 0;
}

// Fills the rectangle R (on the canvas) with Colour and its alpha with Alpha:
// the first row pixel by pixel, the others copied from it.
void FillArea(TRDBitmap* Canvas, const TPlacement& R, double Colour, uint8_t Alpha) {
    Canvas->FillRect(R.X, R.Y, R.X + R.Width - 1, R.Y, Colour);
    TRDBitmap* alpha = Canvas->GetAlphaChannel();
    const auto* first = reinterpret_cast<const TRGB*>(Canvas->GetScanline(R.Y)) + R.X;
    for (int32_t y = 0; y < R.Height; ++y) {
        auto* row = reinterpret_cast<TRGB*>(Canvas->GetScanline(R.Y + y)) + R.X;
        if (y > 0) std::memcpy(row, first, size_t(R.Width) * sizeof(TRGB));
        std::memset(alpha->GetScanline(R.Y + y) + R.X, Alpha, size_t(R.Width));
    }
}

static_assert(std::endian::native == std::endian::little, "a pixel's word holds its first byte lowest");

uint32_t Word(const uint8_t* P) {
    uint32_t w;
    std::memcpy(&w, P, 4);
    return w;
}

// A pixel's three bytes as a word, the spare byte 0, read byte by byte: a
// word read over bytes just written in smaller parts waits for them.
uint32_t Word3(const uint8_t* P) { return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16; }

// Where the eight indexes at P are not Clear, 0xFF in their bytes' places.
uint64_t OpaqueBytes(const uint8_t* P, uint8_t Clear) {
    uint64_t v;
    std::memcpy(&v, P, 8);
    v ^= 0x0101010101010101u * Clear;
    const uint64_t low = 0x7F7F7F7F7F7F7F7Fu;
    // A byte's top bit set when any of its bits is: no carry leaves a byte.
    const uint64_t any = (((v & low) + low) | v) & ~low;
    return (any >> 7) * 0xFF;
}

// The frame read (its indexes in F) over Canvas at its placement P:
// transparent pixels leave the canvas as it was, the others are opaque. A
// pixel is written as a word, its colour and a spare byte that the next
// pixel's word writes again; the last of a row, and of each run of eight a
// transparent frame takes together, as three bytes. Runs of eight all
// transparent are passed, all opaque written as colours; in the others each
// word is chosen by a mask between the colour and the pixel as it was, read
// before the run is written: a dithered frame's pixels come in no order a
// branch could follow. Such a pixel costs twice again one drawn, and is
// counted so, row by row.
void DrawFrame(const TRDGIFResume& F, TRDBitmap* Canvas, const TPlacement& P) {
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = Word3(&F.Map[i].B);
    TRDBitmap* canvasAlpha = Canvas->GetAlphaChannel();
    const int32_t x0 = std::max(0, -P.X), x1 = std::min(P.Width, Canvas->GetWidth() - P.X), n = x1 - x0;
    const uint8_t clear = uint8_t(F.Transparent);
    // The words of the pixels x .. x + Count - 1, as they were or in colour.
    auto mix = [&](const uint8_t* Src, uint8_t* Dst, int32_t Count) {
        uint32_t was[8];
        for (int32_t i = 0; i < Count - 1; ++i) was[i] = Word(Dst + 3 * i);
        was[Count - 1] = Word3(Dst + 3 * (Count - 1));
        auto word = [&](int32_t I) {
            const uint32_t keep = -uint32_t(Src[I] == clear);
            return (was[I] & keep) | (colours[Src[I]] & ~keep);
        };
        for (int32_t i = 0; i < Count - 1; ++i) {
            const uint32_t w = word(i);
            std::memcpy(Dst + 3 * i, &w, 4);
        }
        const uint32_t w = word(Count - 1);
        std::memcpy(Dst + 3 * (Count - 1), &w, 3);
    };
    for (int32_t y = std::max(0, -P.Y); n > 0 && y < P.Height && y + P.Y < Canvas->GetHeight(); ++y) {
        const uint8_t* src = F.Indexes.get() + int64_t(y) * P.Width + x0;
        uint8_t* dst = Canvas->GetScanline(y + P.Y) + int64_t(P.X + x0) * 3;
        uint8_t* ca = canvasAlpha->GetScanline(y + P.Y) + P.X + x0;
        if (F.Transparent < 0) {
            for (int32_t x = 0; x < n - 1; ++x) std::memcpy(dst + 3 * x, &colours[src[x]], 4);
            std::memcpy(dst + 3 * (n - 1), &colours[src[n - 1]], 3);
            std::memset(ca, 255, size_t(n));
            continue;
        }
        int64_t mixed = 0;
        int32_t x = 0;
        for (; x + 8 <= n; x += 8) {
            const uint64_t opaque = OpaqueBytes(src + x, clear);
            if (opaque == 0) continue;
            uint8_t* d = dst + 3 * x;
            if (opaque == ~uint64_t(0)) {
                for (int i = 0; i < 7; ++i) std::memcpy(d + 3 * i, &colours[src[x + i]], 4);
                std::memcpy(d + 21, &colours[src[x + 7]], 3);
            } else {
                mix(src + x, d, 8);
                mixed += 8;
            }
            uint64_t a;
            std::memcpy(&a, ca + x, 8);
            a |= opaque;
            std::memcpy(ca + x, &a, 8);
        }
        if (x < n) mix(src + x, dst + 3 * x, n - x), mixed += n - x;
        for (; x < n; ++x) ca[x] |= uint8_t(-int(src[x] != clear)); // 0 or 255
        RDLoadWork(TRDLoadWork::ComposePixel, 2 * mixed);
    }
    canvasAlpha->FullFlag = false;
}

// Copies the rectangle R of the canvas (colours and alpha) to or from Kept.
void CopyKept(TComposition& C, const TPlacement& R, bool Keep) {
    TRDBitmap* alpha = C.Canvas->GetAlphaChannel();
    for (int32_t y = 0; y < R.Height; ++y) {
        auto* rgb = reinterpret_cast<TRGB*>(C.Canvas->GetScanline(R.Y + y)) + R.X;
        uint8_t* a = alpha->GetScanline(R.Y + y) + R.X;
        TRGB* keptRGB = C.KeptRGB.get() + int64_t(y) * R.Width;
        uint8_t* keptAlpha = C.KeptAlpha.get() + int64_t(y) * R.Width;
        if (Keep) {
            std::memcpy(keptRGB, rgb, size_t(R.Width) * sizeof(TRGB));
            std::memcpy(keptAlpha, a, size_t(R.Width));
        } else {
            std::memcpy(rgb, keptRGB, size_t(R.Width) * sizeof(TRGB));
            std::memcpy(a, keptAlpha, size_t(R.Width));
        }
    }
}

// The canvas for the frames up to the one asked, which the first walk summed
// up in Walk. False when it is refused or cannot be allocated: a few bytes may
// declare a screen of 65535 x 65535, so it is held to the pixel limit and to
// what the file's frames cover (FramesCover), each no more than its data can
// code; and composing costs each frame's rectangle, so the frames composed
// must be paid for by their data together, at the most LZW codes (a frame cut
// short fills the rest of its rectangle for nothing, and a thousand of them
// would cost without end). The frames are drawn one after another into the
// screen: only the screen and the frame in hand are held at once, and each
// frame is judged beside the screen as it is read. Their composing is work
// the clock must allow, told here as far as their data pays for it.
bool Prepare(TComposition& C, TIOParamsVals& Params, const TRDGIFResume& Walk, int64_t FramesCover,
             TRDProgressRecord& Progress) {
    const int32_t w = std::max(Params.GIF_WINWIDTH, Walk.Right), h = std::max(Params.GIF_WINHEIGHT, Walk.Bottom);
    if (!RDImageSizeAllowed(w, h) || !RDImageDataAllowed(int64_t(w) * h, FramesCover, 1, RDImageCost(w, h, 32)))
        return RDReaderFail(Progress, "GIF screen larger than its frames can fill"), false;
    if (!RDImageDataAllowed(Walk.UntilPixels * RDDataCoverageSlack, Walk.UntilData, kGIFLZWMostPixelsPerByte,
                            RDImageCost(Walk.UntilPixels, 1, 8)))
        return RDReaderFail(Progress, "GIF frames larger than their data"), false;
    const double paid = std::min(double(Walk.UntilPixels), double(Walk.UntilData) * double(kGIFLZWMostPixelsPerByte));
    RDLoadExpect(int64_t(std::min(paid * double(kComposeNsPerPixel), 4.0e18)));
    C.Canvas = std::make_unique<TRDBitmap>();
    C.Canvas->SetLocation(rdMemory);
    // The alpha channel is allocated apart, and may be refused alone.
    TRDBitmap* canvasAlpha = C.Canvas->Allocate(w, h, rd24RGB) ? C.Canvas->GetAlphaChannel() : nullptr;
    if (!canvasAlpha || canvasAlpha->GetWidth() != w || canvasAlpha->GetHeight() != h) {
        C.Canvas.reset();
        return RDReaderFail(Progress, "GIF screen not allocated"), false;
    }
    RDLoadHold(RDImageCost(w, h, 32), int64_t(w) * h);
    C.Width = std::max(Params.GIF_WINWIDTH, Params.GIF_XPOS + Walk.Width);
    C.Height = std::max(Params.GIF_WINHEIGHT, Params.GIF_YPOS + Walk.Height);
    RDLoadWork(TRDLoadWork::CopyPixel, int64_t(w) * h);
    FillArea(C.Canvas.get(), TPlacement{0, 0, w, h}, double(RDSwapRB(Params.GIF_BACKGROUND)), 255);
    TRDBitmap* alpha = C.Canvas->GetAlphaChannel();
    for (int32_t y = 0; y < C.Height; ++y) std::memset(alpha->GetScanline(y), 0, size_t(C.Width));
    return true;
}

int64_t Area(const TPlacement& P) { return int64_t(P.Width) * P.Height; }

// What the disposals cost beside a frame's pixel read and drawn (counted as
// it is read): a pixel cleared to the background an eighth of one, a pixel
// kept for a disposal to what was before it, and put back, a half.
constexpr int64_t kClearedPerUnit = 8, kKeptPerUnit = 2;

// Disposes of the frame before, then draws the frame read (its indexes in
// Frame); false when the pixels a frame disposed to what was before it cannot
// be kept. Each part is counted before it is done.
bool Compose(TComposition& C, const TRDGIFResume& Frame, TIOParamsVals& Params, TRDProgressRecord& Progress) {
    TPlacement previous = C.Previous;
    if (C.Previous.Disposal == 2 && Clip(C.Canvas.get(), previous)) {
        RDLoadWork(TRDLoadWork::ComposePixel, Area(previous) / kClearedPerUnit);
        FillArea(C.Canvas.get(), previous, double(RDSwapRB(Params.GIF_BACKGROUND)), 0);
    } else if (C.Previous.Disposal == 3 && C.Kept.Width > 0) {
        CopyKept(C, C.Kept, false);
    }
    const TPlacement placement{Params.GIF_XPOS, Params.GIF_YPOS, Frame.Width, Frame.Height, Params.GIF_Disposal};
    C.Kept = placement;
    if (placement.Disposal != 3 || !Clip(C.Canvas.get(), C.Kept)) {
        C.Kept.Width = 0;
    } else {
        const int64_t pixels = Area(C.Kept);
        if (pixels > C.KeptRoom) {
            // Never more than the canvas, which the load holds already.
            if (!RDLoadMemoryAllowed(RDImageCost(pixels, 1, 32)))
                return RDReaderFail(Progress, "GIF frame's screen not kept"), false;
            C.KeptRGB.reset(new (std::nothrow) TRGB[size_t(pixels)]);
            C.KeptAlpha.reset(new (std::nothrow) uint8_t[size_t(pixels)]);
            if (!C.KeptRGB || !C.KeptAlpha) return RDReaderFail(Progress, "GIF frame's screen not kept"), false;
            RDLoadHold(RDImageCost(pixels, 1, 32) - RDImageCost(C.KeptRoom, 1, 32), pixels - C.KeptRoom);
            C.KeptRoom = pixels;
        }
        // Kept now and put back with the next frame.
        RDLoadWork(TRDLoadWork::ComposePixel, pixels / kKeptPerUnit);
        CopyKept(C, C.Kept, true);
    }
    DrawFrame(Frame, C.Canvas.get(), placement);
    C.Width = std::max(C.Width, placement.X + placement.Width);
    C.Height = std::max(C.Height, placement.Y + placement.Height);
    C.Previous = placement;
    Params.GIF_Disposal = 2;
    Params.GIF_XPOS = Params.GIF_YPOS = 0;
    Params.WIDTH = C.Width;
    Params.HEIGHT = C.Height;
    return true;
}

// The index of each colour of a frame's map (the first entry that has it),
// for turning a composed picture back into the frame's indexes.
class TMapIndex {
public:
    TMapIndex(const TRGB* Map, int Entries) {
        std::fill(std::begin(FKey), std::end(FKey), kEmpty);
        for (int i = 0; i < Entries; ++i) {
            const uint32_t key = Key(Map[i]);
            const int slot = Slot(key);
            if (FKey[slot] == kEmpty) FKey[slot] = key, FIndex[slot] = uint8_t(i);
        }
    }
    // -1 for a colour the map does not hold.
    int Find(TRGB Colour) const {
        const uint32_t key = Key(Colour);
        const int slot = Slot(key);
        return FKey[slot] == key ? FIndex[slot] : -1;
    }

private:
    static constexpr int kSlots = 1024;            // four times the most entries
    static constexpr uint32_t kEmpty = 0xFFFFFFFF; // no colour's key
    static uint32_t Key(TRGB C) { return uint32_t(C.R) | uint32_t(C.G) << 8 | uint32_t(C.B) << 16; }
    // The key's slot, or the free one where it would go.
    int Slot(uint32_t Key) const {
        int slot = int((Key * 2654435761u) >> 22);
        while (FKey[slot] != kEmpty && FKey[slot] != Key) slot = (slot + 1) & (kSlots - 1);
        return slot;
    }
    uint32_t FKey[kSlots];
    uint8_t FIndex[kSlots] = {};
};

// The composed picture back in the last frame's own format, where no colour
// is lost: a black-and-white animation at 1 bit, one whose colours are all in
// the frame's map at 8 bits with that map (a native format). Any other stays
// rd24RGB. The alpha channel goes with the picture.
void ToFrameFormat(TRDBitmap* Canvas, const TRDGIFResume& Frame, int MapEntries) {
    if (Frame.Format != rd1g && Frame.Format != rd8p) return;
    const int32_t w = Canvas->GetWidth(), h = Canvas->GetHeight();
    RDLoadWork(TRDLoadWork::CopyPixel, int64_t(w) * h);
    const TMapIndex map(Frame.Map, Frame.Format == rd1g ? 2 : std::clamp(MapEntries, 1, 256));
    auto out = std::make_unique<TRDBitmap>();
    out->SetLocation(rdMemory);
    if (!out->Allocate(w, h, Frame.Format)) return;
    for (int32_t y = 0; y < h; ++y) {
        const auto* src = reinterpret_cast<const TRGB*>(Canvas->GetScanline(y));
        uint8_t* dst = out->GetScanline(y);
        if (Frame.Format == rd1g) std::memset(dst, 0, size_t((w + 7) / 8));
        TRGB last = src[0];
        int index = map.Find(last);
        for (int32_t x = 0; x < w; ++x) {
            if (!(src[x] == last)) index = map.Find(last = src[x]);
            if (index < 0) return;
            if (Frame.Format == rd8p) dst[x] = uint8_t(index);
            else if (index == 1) dst[x >> 3] |= RDBitMask[x & 7];
        }
    }
    if (Frame.Format == rd8p)
        for (int i = 0; i < 256; ++i) out->SetPaletteColor(i, Frame.Map[i]);
    out->AttachAlphaChannel(Canvas->AttachAlphaChannel(nullptr));
    out->TransferImageTo(Canvas);
}

// Frames 0 .. GIF_IMAGEINDEX read in one walk and composed; the frame count.
int32_t ComposeFrames(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress) {
    const int64_t start = Stream->GetPosition();
    const int32_t target = Params.GIF_IMAGEINDEX;
    // Past frame 0 the progress is one step per frame.
    TRDProgressRecord quiet = Progress;
    quiet.ProgressProc = nullptr;
    quiet.Sender = nullptr;
    TRDProgressRecord& frameProgress = target > 0 ? quiet : Progress;
    TComposition composition;
    int32_t count = 0;
    int64_t cover = 0;
    TRDGIFResume resume;
    resume.Until = std::max(target, 0);
    auto frame = std::make_unique<TRDBitmap>();
    frame->SetLocation(rdMemory);
    for (int32_t i = 0;; ++i) {
        // The first walk passes all frames (their count and cover hold for the
        // rest); each later one starts where the frame before ended.
        if (i == 0) Stream->SetPosition(start);
        Params.SetImageIndex(i);
        int32_t walked = 0;
        RDReadGIFStream(Stream, frame.get(), i == 0 ? count : walked, Params, frameProgress, false, false,
                        i == 0 ? &cover : nullptr, &resume);
        if (frameProgress.FailReason) Progress.FailReason = frameProgress.FailReason;
        if (Progress.AbortFlag && *Progress.AbortFlag) break;
        if (i > 0 && resume.Frame != i + 1) break; // frame i was not there
        if (count >= 2) {
            // The frames are drawn from their indexes: no frame picture past the first.
            if (i == 0) {
                frame->FreeImage(true);
                resume.IndexesOnly = true;
                if (!Prepare(composition, Params, resume, cover, Progress)) break;
            }
            if (!Compose(composition, resume, Params, Progress)) break;
        } else if (count == 1) frame->TransferImageTo(Bitmap);
        if (Progress.ProgressProc && count > 0) Progress.ProgressProc(Progress.Sender, int(i * (100.0 / count)));
        if (i + 1 >= count || i >= target) break;
    }
    // A composition that ended early gives the screen as far as it grew,
    // unless the load was refused.
    if (TRDBitmap* canvas = composition.Canvas.get(); canvas && !RDLoadRefused()) {
        if (canvas->GetWidth() != composition.Width || canvas->GetHeight() != composition.Height)
            canvas->Resize(composition.Width, composition.Height, double(RDSwapRB(Params.GIF_BACKGROUND)), 255, 0, 0);
        if (canvas->GetWidth() != composition.Width || canvas->GetHeight() != composition.Height) {
            RDReaderFail(Progress, "GIF screen not allocated");
        } else {
            ToFrameFormat(canvas, resume, Params.COLORMAPCOUNT);
            canvas->TransferImageTo(Bitmap);
            if (Bitmap->GetPixelFormat() == rd8p) Bitmap->ColorsUsed = Params.COLORMAPCOUNT;
        }
    }
    return count;
}

void ReadGIF(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress, bool ParamsOnly) {
    if (ParamsOnly) {
        int32_t frames = 0;
        RDReadGIFStream(Stream, Bitmap, frames, Params, Progress, true, false);
        return;
    }
    RDReadGIFFrames(Stream, Bitmap, Params, Progress);
    if (Params.OwnerIO)
        Params.OwnerIO->SetBackground(
            RDSwapRB(Params.GIF_TRANSPARENT ? Params.GIF_TRANSPCOLOR : Params.GIF_BACKGROUND));
}

} // namespace

int32_t RDReadGIFFrames(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress) {
    const int32_t target = Params.GIF_IMAGEINDEX;
    // Called alone (tests, tools) the frames still count as one load.
    TRDLoadScope load;
    int32_t count = 0;
    try {
        TRDReadAhead input(Stream);
        count = ComposeFrames(input.Stream(), Bitmap, Params, Progress);
    } catch (const ERDLoadRefused&) {
        RDReaderFail(Progress, RDLoadRefusal());
    }
    // A refusal that a step took for a failure of its own is the meter's.
    if (RDLoadRefused()) RDReaderFail(Progress, RDLoadRefusal());
    Params.SetImageIndex(target);
    return count;
}

RD_START_CODE void RDGIFIOInitialize() {
    RDLZWGIFDecoder = GIFLZWDecompress;
    RDLZWGIFEncoder = GIFLZWCompress;
    TRDIOEntry gif;
    gif.Read = ReadGIF;
    gif.Write = RDWriteGIFStream;
    gif.ConvertBeforeSave = false;
    RDIORegisterEntry(kGIF, gif);
}

} // namespace tess
