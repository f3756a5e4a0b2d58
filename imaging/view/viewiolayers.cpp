// The view's layers as a reader fills them from a layered file and a writer
// takes them for one.
#include "imaging/view/layer.h"
#include "imaging/view/rododuzview.h"
#include "platform/sys/scopeguard.h"

namespace tess {

int TRododUzView::IOLayersAdd() {
    // A reader adds its layers one after another, each made current as
    // LayersAdd makes it; the view updates once, when the load is done (the
    // component's Update after every load), not at each add over all layers.
    LockUpdate();
    TScopeGuard unlock([&] { UnlockUpdate(); });
    // The reader gives the layer its image next (IOLayerAssign, IOLayerMakeBase):
    // none of the current image's size is made and cleared for it first.
    auto layer = std::make_unique<TRDLayer>(this, false, nullptr);
    layer->Own->SetLocation(FImage->GetLocation());
    FLayers.push_back(std::move(layer));
    const int index = LayersCount() - 1;
    SetLayersCurrent(index);
    return index;
}

void TRododUzView::IOLayersClear() { LayersClear(); }

bool TRododUzView::IOLayerMakeBase(int Index, int32_t Width, int32_t Height) {
    TRDLayer* base = Layers(Index);
    base->Reset();
    base->BoxVisible = false;
    base->Locked = true;
    if (!base->Bitmap->Allocate(Width, Height, rd24RGB)) return false;
    TRDBitmap* alpha = base->Bitmap->GetAlphaChannel();
    alpha->Fill(0);
    alpha->FullFlag = false;
    return true;
}

void TRododUzView::IOLayerAssign(int Index, const TRDIOLayer& Layer) {
    // Lends the bitmap: the caller keeps owning it.
    TRDLayer source(nullptr, true, Layer.Bitmap);
    source.PosX = Layer.PosX, source.PosY = Layer.PosY;
    source.Transparency = Layer.Transparency;
    source.Name = Layer.Name;
    source.Visible = Layer.Visible;
    source.Cropped = Layer.Cropped;
    source.IsMask = Layer.IsMask;
    Layers(Index)->Assign(&source);
}

TRDIOLayer TRododUzView::IOLayerGet(int Index) {
    const TRDLayer* layer = Layers(Index);
    TRDIOLayer out;
    out.Bitmap = layer->Bitmap;
    out.PosX = layer->PosX, out.PosY = layer->PosY;
    out.Transparency = layer->Transparency;
    out.Name = layer->Name;
    out.Visible = layer->Visible;
    out.Cropped = layer->Cropped;
    out.IsMask = layer->IsMask;
    out.Width = layer->GetWidth(), out.Height = layer->GetHeight();
    out.UseResampleFilter = layer->UseResampleFilter;
    out.ResampleFilter = layer->ResampleFilter;
    return out;
}

} // namespace tess
