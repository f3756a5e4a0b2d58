// The composition of a GIF animation's frames on the logical screen, and the
// GIF row of the input/output component.

#include "imaging/core/bitmap.h"
#include "imaging/core/pixelroutines.h"
#include "imaging/core/startcode.h"
#include "imaging/formats/gif.h"
#include "imaging/formats/giflzw.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioentries.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/iosettings.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <memory>

namespace tess {

namespace {

constexpr int32_t kGIF = 2;

struct TPlacement {
    int32_t X = 0, Y = 0, Width = 0, Height = 0;
    int Disposal = 0;
};

// Frame over Canvas at (X, Y): transparent pixels leave the canvas as it was,
// and the canvas keeps the larger of the two alpha values.
void DrawFrame(TRDBitmap* Frame, TRDBitmap* Canvas, int32_t X, int32_t Y) {
    if (Frame->GetPixelFormat() != rd24RGB) Frame->SetPixelFormat(rd24RGB);
    TRDBitmap* frameAlpha = Frame->HasAlphaChannel() ? Frame->GetAlphaChannel() : nullptr;
    TRDBitmap* canvasAlpha = Canvas->GetAlphaChannel();
    const int32_t x0 = std::max(0, -X), x1 = std::min(Frame->GetWidth(), Canvas->GetWidth() - X);
    for (int32_t y = std::max(0, -Y); y < Frame->GetHeight() && y + Y < Canvas->GetHeight(); ++y) {
        const auto* src = reinterpret_cast<const TRGB*>(Frame->GetScanline(y));
        const uint8_t* fa = frameAlpha ? frameAlpha->GetScanline(y) : nullptr;
        auto* dst = reinterpret_cast<TRGB*>(Canvas->GetScanline(y + Y)) + X;
        uint8_t* ca = canvasAlpha->GetScanline(y + Y) + X;
        for (int32_t x = x0; x < x1; ++x) {
            const uint8_t a = fa ? fa[x] : 255;
            if (a != 0) dst[x] = src[x];
            ca[x] = std::max(ca[x], a);
        }
    }
    canvasAlpha->FullFlag = false;
}

// False when the logical screen cannot be allocated: a few bytes may declare a
// screen of 65535 x 65535, so it is held to the pixel limit and to what the
// file's frames cover (FramesCover), each no more than its data can code.
bool Compose(std::unique_ptr<TRDBitmap>& Canvas, TRDBitmap* Frame, TIOParamsVals& Params, TPlacement& Previous,
             int64_t FramesCover, TRDProgressRecord& Progress) {
    const double background = double(RDSwapRB(Params.GIF_BACKGROUND));
    const int32_t w = std::max(Params.GIF_WINWIDTH, Params.GIF_XPOS + Frame->GetWidth());
    const int32_t h = std::max(Params.GIF_WINHEIGHT, Params.GIF_YPOS + Frame->GetHeight());
    if (Canvas && Previous.Disposal == 2) {
        const int32_t x2 = Previous.X + Previous.Width - 1, y2 = Previous.Y + Previous.Height - 1;
        Canvas->FillRect(Previous.X, Previous.Y, x2, y2, background);
        Canvas->GetAlphaChannel()->FillRect(Previous.X, Previous.Y, x2, y2, 0);
    }
    const int32_t cw = Canvas ? std::max(w, Canvas->GetWidth()) : w, ch = Canvas ? std::max(h, Canvas->GetHeight()) : h;
    if (!RDImageSizeAllowed(cw, ch) || !RDImageDataAllowed(int64_t(cw) * ch, FramesCover, 1, RDImageCost(cw, ch, 32)))
        return RDReaderFail(Progress, "GIF screen larger than its frames can fill"), false;
    if (!Canvas) {
        Canvas = std::make_unique<TRDBitmap>();
        Canvas->SetLocation(rdMemory);
        if (!Canvas->Allocate(w, h, rd24RGB)) {
            Canvas.reset();
            return RDReaderFail(Progress, "GIF screen not allocated"), false;
        }
        Canvas->Fill(background);
        Canvas->GetAlphaChannel()->Fill(0);
    }
    if (Canvas->GetWidth() < w || Canvas->GetHeight() < h)
        Canvas->Resize(std::max(w, Canvas->GetWidth()), std::max(h, Canvas->GetHeight()), background, 255, 0, 0);
    DrawFrame(Frame, Canvas.get(), Params.GIF_XPOS, Params.GIF_YPOS);
    Previous = TPlacement{Params.GIF_XPOS, Params.GIF_YPOS, Frame->GetWidth(), Frame->GetHeight(), Params.GIF_Disposal};
    Params.GIF_Disposal = 2;
    Params.GIF_XPOS = Params.GIF_YPOS = 0;
    Params.WIDTH = Canvas->GetWidth();
    Params.HEIGHT = Canvas->GetHeight();
    return true;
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
    const int64_t start = Stream->GetPosition();
    const int32_t target = Params.GIF_IMAGEINDEX;
    // Past frame 0 the progress is one step per frame.
    TRDProgressRecord quiet = Progress;
    quiet.ProgressProc = nullptr;
    quiet.Sender = nullptr;
    TRDProgressRecord& frameProgress = target > 0 ? quiet : Progress;
    std::unique_ptr<TRDBitmap> canvas;
    TPlacement previous;
    int32_t count = 0;
    int64_t cover = 0;
    TRDGIFResume resume;
    for (int32_t i = 0;; ++i) {
        auto frame = std::make_unique<TRDBitmap>();
        frame->SetLocation(rdMemory);
        Stream->SetPosition(start);
        Params.SetImageIndex(i);
        // The first walk passes all frames (their count and cover hold for the
        // rest); each later one starts where the frame before ended.
        int32_t walked = 0;
        RDReadGIFStream(Stream, frame.get(), i == 0 ? count : walked, Params, frameProgress, false, false,
                        i == 0 ? &cover : nullptr, &resume);
        if (frameProgress.FailReason) Progress.FailReason = frameProgress.FailReason;
        if (Progress.AbortFlag && *Progress.AbortFlag) break;
        if (i > 0 && resume.Frame != i + 1) break; // frame i was not there
        if (count >= 2) {
            if (!Compose(canvas, frame.get(), Params, previous, cover, Progress)) break;
        } else if (count == 1) frame->TransferImageTo(Bitmap);
        if (Progress.ProgressProc && count > 0) Progress.ProgressProc(Progress.Sender, int(i * (100.0 / count)));
        if (i + 1 >= count || i >= target) break;
    }
    // The composed picture keeps its colours and alpha: it is not turned back
    // into the last frame's format.
    if (canvas) canvas->TransferImageTo(Bitmap);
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
