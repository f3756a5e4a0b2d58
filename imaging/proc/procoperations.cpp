// The processing component's operations on size and pixel values.

#include "imaging/core/bitmap.h"
#include "imaging/core/colorreduction.h"
#include "imaging/core/pixelroutines.h"
#include "imaging/core/resample.h"
#include "imaging/proc/prockernels.h"
#include "imaging/proc/rododuzproc.h"
#include "platform/sys/scopeguard.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace tess {

void TRododUzProc::ImageResize(int NewWidth, int NewHeight, uint8_t HorizAlign, uint8_t VertAlign, int FillAlpha) {
    if (!CanProcess(0) || NewWidth == 0 || NewHeight == 0) return;
    if (NewWidth == FWork->GetWidth() && NewHeight == FWork->GetHeight()) return;
    if (AutoUndo)
        SaveUndoCaptioned("ImageResize " + std::to_string(NewWidth) + "," + std::to_string(NewHeight), rduImage);
    if (FWork->GetWidth() < 2 && FWork->GetHeight() < 2) Clear();
    if (FillAlpha < 255) FWork->GetAlphaChannel();
    FWork->Resize(NewWidth, NewHeight, GetBackground(), FillAlpha, HorizAlign, VertAlign);
    RefreshTarget();
    DoFinishWork();
}

void TRododUzProc::Resample(int NewWidth, int NewHeight, TResampleFilter Filter) {
    if (!CanProcess(0) || FWork->GetWidth() == 0 || FWork->GetHeight() == 0) return;
    if (AutoUndo) SaveUndoCaptioned("Resample " + std::to_string(NewWidth) + "," + std::to_string(NewHeight), rduImage);
    TRDBitmap scaled;
    ResampleTo(&scaled, NewWidth, NewHeight, Filter);
    if (!scaled.IsEmpty()) FWork->Assign(&scaled);
    RefreshTarget();
    DoFinishWork();
}

void TRododUzProc::ResampleTo(TRDBitmap* Dest, int NewWidth, int NewHeight, TResampleFilter Filter) {
    if (!Dest || !CanProcess(0) || FWork->IsEmpty() || (NewWidth < 0 && NewHeight < 0)) return;
    const int W = FWork->GetWidth(), H = FWork->GetHeight();
    int w = NewWidth == -1 ? int(int64_t(NewHeight) * W / H) : (NewWidth != 0 ? std::abs(NewWidth) : W);
    w = std::max(w, 1);
    int h = NewHeight == -1 ? int(int64_t(w) * H / W) : (NewHeight != 0 ? std::abs(NewHeight) : H);
    h = std::max(h, 1);
    Dest->Allocate(w, h, FWork->GetPixelFormat());
    RDResample(FWork, Dest, Filter, this, OnProgress);
    DoFinishWork();
}

void TRododUzProc::ConvertToGray() {
    int x1, y1, x2, y2;
    TRDBitmap* work;
    TRDMask* mask;
    if (!BeginOperation(0, x1, y1, x2, y2, "ConvertToGray", work, mask)) return;
    RDConvertToGray24(work, x1, y1, x2, y2, this, OnProgress);
    EndOperation(work, mask);
    DoFinishWork();
}

void TRododUzProc::Clear() {
    if (!CanProcess(0)) return;
    if (AutoUndo) SaveUndoCaptioned("Clear", rduImage);
    FWork->Fill(GetBackground());
    RefreshTarget();
    DoFinishWork();
}

void TRododUzProc::Fill(TRGB Color) {
    int x1, y1, x2, y2;
    TRDBitmap* work;
    TRDMask* mask;
    if (!BeginOperation(0, x1, y1, x2, y2, "Fill", work, mask)) return;
    RDFillRect24(work, x1, y1, x2, y2, RDPackRGB(Color), this, OnProgress);
    EndOperation(work, mask);
    DoFinishWork();
}

// Corners in any order and outside the image are put right before the copy:
// a reversed or overhanging rectangle must not allocate a negative or
// oversized image.
void TRododUzProc::Crop(int X1, int Y1, int X2, int Y2) {
    if (!CanProcess(0) || FWork->IsEmpty()) return;
    RDOrderRect(X1, Y1, X2, Y2);
    X1 = std::max(X1, 0), Y1 = std::max(Y1, 0);
    X2 = std::min(X2, FWork->GetWidth() - 1), Y2 = std::min(Y2, FWork->GetHeight() - 1);
    if (X1 > X2 || Y1 > Y2) return;
    if (X1 == 0 && Y1 == 0 && X2 == FWork->GetWidth() - 1 && Y2 == FWork->GetHeight() - 1) return;
    if (AutoUndo) SaveUndoCaptioned("Crop", rduImage);
    const int w = X2 - X1 + 1, h = Y2 - Y1 + 1;
    TRDBitmap cut(w, h, FWork->GetPixelFormat());
    FWork->CopyPaletteTo(&cut);
    FWork->CopyRectTo(&cut, X1, Y1, 0, 0, w, h);
    FWork->AssignImage(&cut);
    if (FWork->HasAlphaChannel()) {
        TRDBitmap* alpha = FWork->GetAlphaChannel();
        TRDBitmap alphaCut(w, h, alpha->GetPixelFormat());
        alpha->CopyRectTo(&alphaCut, X1, Y1, 0, 0, w, h);
        alpha->AssignImage(&alphaCut);
    }
    RefreshTarget();
    DoFinishWork();
}

void TRododUzProc::ConvertTo(int NumColors, bool ThresholdBW) {
    if (!StartWithUndo(RDFormatSet({rd24RGB}), "ConvertTo " + std::to_string(NumColors))) return;
    if (NumColors < 3) {
        if (ThresholdBW) RDConvertToBWThreshold(FWork, RDThresholdMean, this, OnProgress);
        else RDConvertToBWOrdered(FWork, this, OnProgress);
    } else if (NumColors <= 1024) {
        RDQuantizeBitmap(FWork, NumColors, nullptr, this, OnProgress);
    }
    RefreshTarget();
    DoFinishWork();
}

void TRododUzProc::ConvertToPalette(int NumColors, TRGB* Palette, bool ThresholdBW) {
    if (NumColors == 0 || !StartWithUndo(RDFormatSet({rd24RGB}), "ConvertToPalette")) return;
    if (NumColors < 3) {
        if (ThresholdBW) RDConvertToBWThreshold(FWork, RDThresholdMean, this, OnProgress);
        else RDConvertToBWOrdered(FWork, this, OnProgress);
        if (Palette) Palette[0] = TRGB{0, 0, 0}, Palette[1] = TRGB{255, 255, 255};
    } else if (NumColors <= 1024) {
        RDQuantizeBitmap(FWork, NumColors, Palette, this, OnProgress);
    }
    RefreshTarget();
    DoFinishWork();
}

void TRododUzProc::CropTransparentBorder() {
    if (!CanProcess(0)) return;
    TRect r;
    RDAlphaBounds(FWork, r);
    if (r.left > r.right || r.top > r.bottom) return; // nothing visible: keep the image
    bool saved = AutoUndo;
    AutoUndo = false;
    TScopeGuard restore([&] { AutoUndo = saved; });
    CropToRect(r);
}

} // namespace tess
