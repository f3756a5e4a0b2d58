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
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

namespace tess {

namespace {

constexpr int32_t kGIF = 2;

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

// The frame read (its indexes in F) over Canvas at its placement P:
// transparent pixels leave the canvas as it was, the others are opaque.
void DrawFrame(const TRDGIFResume& F, TRDBitmap* Canvas, const TPlacement& P) {
    TRDBitmap* canvasAlpha = Canvas->GetAlphaChannel();
    const int32_t x0 = std::max(0, -P.X), x1 = std::min(P.Width, Canvas->GetWidth() - P.X);
    for (int32_t y = std::max(0, -P.Y); x0 < x1 && y < P.Height && y + P.Y < Canvas->GetHeight(); ++y) {
        const uint8_t* src = F.Indexes.get() + int64_t(y) * P.Width;
        auto* dst = reinterpret_cast<TRGB*>(Canvas->GetScanline(y + P.Y)) + P.X;
        uint8_t* ca = canvasAlpha->GetScanline(y + P.Y) + P.X;
        if (F.Transparent < 0) {
            for (int32_t x = x0; x < x1; ++x) dst[x] = F.Map[src[x]];
            std::memset(ca + x0, 255, size_t(x1 - x0));
            continue;
        }
        // Without a branch: the transparent pixels of a dithered frame come in no order.
        for (int32_t x = x0; x < x1; ++x) {
            const uint8_t opaque = uint8_t(-int(src[x] != F.Transparent)), keep = uint8_t(~opaque);
            const TRGB c = F.Map[src[x]], d = dst[x];
            dst[x] = TRGB{uint8_t((c.B & opaque) | (d.B & keep)), uint8_t((c.G & opaque) | (d.G & keep)),
                          uint8_t((c.R & opaque) | (d.R & keep))};
            ca[x] |= opaque; // 0 or 255
        }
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
// would cost without end), and count beside the screen against the pixel
// limit (what the data pays for is still thousands of times their bytes).
bool Prepare(TComposition& C, TIOParamsVals& Params, const TRDGIFResume& Walk, int64_t FramesCover,
             TRDProgressRecord& Progress) {
    const int32_t w = std::max(Params.GIF_WINWIDTH, Walk.Right), h = std::max(Params.GIF_WINHEIGHT, Walk.Bottom);
    if (!RDImageSizeAllowed(w, h) || !RDImageDataAllowed(int64_t(w) * h, FramesCover, 1, RDImageCost(w, h, 32)))
        return RDReaderFail(Progress, "GIF screen larger than its frames can fill"), false;
    if (!RDImageDataAllowed(Walk.UntilPixels * RDDataCoverageSlack, Walk.UntilData, kGIFLZWMostPixelsPerByte,
                            RDImageCost(Walk.UntilPixels, 1, 8)))
        return RDReaderFail(Progress, "GIF frames larger than their data"), false;
    if (!RDImageSizeAllowed(Walk.UntilPixels + int64_t(w) * h, 1))
        return RDReaderFail(Progress, "GIF frames larger than the pixel limit"), false;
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

// Disposes of the frame before, then draws the frame read (its indexes in
// Frame); false when the pixels a frame disposed to what was before it cannot
// be kept. A frame's disposal is work its own pixels paid for when it was read.
bool Compose(TComposition& C, const TRDGIFResume& Frame, TIOParamsVals& Params, TRDProgressRecord& Progress) {
    TPlacement previous = C.Previous;
    if (C.Previous.Disposal == 2 && Clip(C.Canvas.get(), previous)) {
        FillArea(C.Canvas.get(), previous, double(RDSwapRB(Params.GIF_BACKGROUND)), 0);
    } else if (C.Previous.Disposal == 3 && C.Kept.Width > 0) {
        CopyKept(C, C.Kept, false);
    }
    const TPlacement placement{Params.GIF_XPOS, Params.GIF_YPOS, Frame.Width, Frame.Height, Params.GIF_Disposal};
    C.Kept = placement;
    if (placement.Disposal != 3 || !Clip(C.Canvas.get(), C.Kept)) {
        C.Kept.Width = 0;
    } else {
        const int64_t pixels = int64_t(C.Kept.Width) * C.Kept.Height;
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
