// Baking pending layer changes into the layer images: a stretched size
// becomes the bitmap's size, a rotation becomes rotated pixels, and
// transparent borders are cut away.
#include "imaging/view/rododuzview.h"

#include "imaging/core/geometry.h"
#include "imaging/proc/prockernels.h"
#include "imaging/proc/rododuzproc.h"

#include <algorithm>
#include <cmath>

namespace tess {

namespace {

// Each layer, or only Index when it is not -1; a layer outside the list is none.
template <class F>
void ForLayers(TRododUzView* View, int Index, F Fn) {
    for (int i = 0; i < View->LayersCount(); ++i)
        if (Index == -1 || Index == i) Fn(View->Layers(i));
}

} // namespace

// The proc works on each layer's own bitmap: making the layer current first
// could land on another layer when unselectable ones are skipped.
void TRododUzView::LayersApplySizes(int Index) {
    TRododUzProc proc(nullptr);
    bool changed = false;
    ForLayers(this, Index, [&](TRDLayer* l) {
        if (l->Width == 0 && l->Height == 0) return;
        proc.SetAttachedRDBitmap(l->Bitmap);
        proc.Resample(l->GetWidth(), l->GetHeight(), l->UseResampleFilter ? l->ResampleFilter : FZoomFilter);
        l->Width = l->Height = 0;
        changed = true;
    });
    if (changed) Update();
}

void TRododUzView::LayersCropTransparentBorders(int Index) {
    TRododUzProc proc(nullptr);
    proc.AutoUndo = false;
    bool changed = false;
    ForLayers(this, Index, [&](TRDLayer* l) {
        const int w = l->Bitmap->GetWidth(), h = l->Bitmap->GetHeight();
        proc.SetAttachedRDBitmap(l->Bitmap);
        proc.CropTransparentBorder();
        changed = changed || w != l->Bitmap->GetWidth() || h != l->Bitmap->GetHeight();
    });
    if (changed) Update();
}

void TRododUzView::LayersApplyRotations(int Index) {
    TRododUzProc proc(nullptr);
    proc.SetBackground(Background);
    bool changed = false;
    for (int i = 0; i < LayersCount(); ++i) {
        TRDLayer* l = FLayers[size_t(i)].get();
        if ((Index != -1 && Index != i) || l->GetRotate() == 0) continue;
        LayersApplySizes(i);
        const int w = l->GetWidth(), h = l->GetHeight();
        TRDBitmap* b = l->Bitmap;
        b->GetAlphaChannel();
        proc.SetAttachedRDBitmap(b);
        proc.Rotate(l->GetRotate(), LayersRotationAntialias, TRDRotateQuality(LayersRotationMode), -1);
        TPoint c[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
        RDRotatePoints(c, 3, int(std::trunc(w * l->RotateCenterX)), l->GetRotate(),
                       int(std::trunc(h * l->RotateCenterY)));
        int minX = c[0].x, minY = c[0].y;
        for (const TPoint& p : c) minX = std::min(minX, p.x), minY = std::min(minY, p.y);
        l->PosX += minX;
        l->PosY += minY;
        l->Width = l->Height = 0;
        l->SetRotate(0);
        changed = true;
        TRect r;
        RDAlphaBounds(b, r);
        // A layer rotated wholly out of sight keeps its size rather than an inverted crop.
        if (r.left <= r.right && r.top <= r.bottom) {
            proc.CropToRect(r);
            l->PosX += r.left;
            l->PosY += r.top;
        }
    }
    if (changed) Update();
}

} // namespace tess
