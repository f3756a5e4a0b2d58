// The view's layer list: the current layer, adding and removing, hit tests,
// grips and the veil outside the current layer; and the undo states of the
// selection and the layers.
#include "imaging/view/rododuzview.h"

#include "imaging/core/geometry.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/utils.h"
#include "platform/classlib/colors.h"
#include "platform/classlib/graphics.h"
#include "platform/sys/exception.h"
#include "platform/sys/scopeguard.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace tess {

TRDLayer* TRododUzView::Layers(int Index) {
    if (Index < 0 || Index >= LayersCount())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return FLayers[size_t(Index)].get();
}

TRDBitmap* TRododUzView::GetLayerBitmap(int Index) {
    return Index >= 0 && Index < LayersCount() ? FLayers[size_t(Index)]->Bitmap : nullptr;
}

void TRododUzView::ParkCurrentImage() {
    if (FLayersCurrent >= 0 && FLayersCurrent < LayersCount() && FImage)
        FLayers[size_t(FLayersCurrent)]->Own = std::move(FImage);
    FLayersCurrent = -1;
}

void TRododUzView::ActivateLayer(int Index) {
    ParkCurrentImage();
    while (Index > 0 && LayersSkipUnselectable && !FLayers[size_t(Index)]->Selectable) --Index;
    FLayersCurrent = Index;
    FImage = std::move(FLayers[size_t(Index)]->Own);
    ShareImageWithNavigator();
}

void TRododUzView::ShareImageWithNavigator() {
    // The navigator must never keep an image this view has parked or freed.
    if (FNavigator && FNavigator->GetRDBitmap() != FImage.get()) FNavigator->SetExternalBitmap(FImage.get());
}

bool TRododUzView::CurrentImageLent() const {
    return FLayersCurrent >= 0 && FLayersCurrent < LayersCount() && !FLayers[size_t(FLayersCurrent)]->OwnsBitmap;
}

void TRododUzView::SetExternalBitmap(TRDBitmap* Bitmap) {
    if (FLayersCurrent < 0 || FLayersCurrent >= LayersCount()) return;
    TRDLayer* l = FLayers[size_t(FLayersCurrent)].get();
    if (Bitmap) {
        // The view's own image offered back stays its own.
        if (Bitmap != FImage.get()) {
            if (CurrentImageLent()) (void)FImage.release();
            FImage.reset(Bitmap);
            l->Bitmap = Bitmap;
            l->OwnsBitmap = false;
        }
        ShareImageWithNavigator();
        CallBitmapChangeEvents();
        Update();
        return;
    }
    if (CurrentImageLent()) (void)FImage.release();
    FImage = std::make_unique<TRDBitmap>();
    FImage->SetLocation(FLegacyBitmap ? rdTBitmap : rdFile);
    // At once, so the layer never points at a bitmap its lender may free.
    l->Bitmap = FImage.get();
    l->OwnsBitmap = true;
    ShareImageWithNavigator();
}

void TRododUzView::SetLayersCurrent(int Index) {
    if (Index < 0 || Index >= LayersCount() || Index == FLayersCurrent) return;
    // The selection stays on the same image area across the change.
    const bool carry = FLayersCurrent >= 0 && FSelectionExists;
    if (carry) PushSelection();
    ActivateLayer(Index);
    if (carry) PopSelection(true, 2);
    CallBitmapChangeEvents();
    Update();
}

int TRododUzView::LayersAdd() {
    FLayers.push_back(std::make_unique<TRDLayer>(this, false, FImage.get()));
    const int index = LayersCount() - 1;
    SetLayersCurrent(index);
    Blank();
    return index;
}

void TRododUzView::LayersRemove(int Index) {
    const int count = LayersCount();
    if (count < 2 || Index < 0 || Index >= count) return;
    const int current = FLayersCurrent;
    // A mask layer goes with the layer it masks.
    int last = Index;
    if (Index + 1 < count && FLayers[size_t(Index + 1)]->IsMask) last = Index + 1;
    if (Index == 0 && last == count - 1) last = count - 2; // layer 0 is never the only one left
    ParkCurrentImage();
    FLayers.erase(FLayers.begin() + Index, FLayers.begin() + last + 1);
    const int removed = last - Index + 1;
    int next;
    if (current >= Index && current <= last) next = std::min(Index, LayersCount() - 1);
    else if (current > last) next = current - removed; // the same layer stays current
    else next = current;
    ActivateLayer(std::clamp(next, 0, LayersCount() - 1));
    CallBitmapChangeEvents();
    Update();
}

void TRododUzView::LayersClear() {
    ParkCurrentImage();
    while (LayersCount() > 1) FLayers.pop_back();
    ActivateLayer(0);
    TRDLayer* l = FLayers[0].get();
    l->Reset();
    l->BoxVisible = false;
    l->Locked = true;
    Blank();
    // Whoever works on the current image let go of the freed layers' images.
    CallBitmapChangeEvents();
}

void TRododUzView::SyncLayers() {
    TRDBitmap* base = FLayers[0]->Bitmap;
    LayersExtentWidth = base->GetWidth();
    LayersExtentHeight = base->GetHeight();
    if (!LayersSameSize || LayersCount() < 2) return;
    for (auto& l : FLayers) {
        LayersExtentWidth = std::max(LayersExtentWidth, l->Bitmap->GetWidth());
        LayersExtentHeight = std::max(LayersExtentHeight, l->Bitmap->GetHeight());
    }
    const double bg = double(ColorToRGB(Background));
    for (auto& l : FLayers) {
        TRDBitmap* b = l->Bitmap;
        if (b->GetWidth() == LayersExtentWidth && b->GetHeight() == LayersExtentHeight) continue;
        // The grown band of an alpha channel is clear, so the layers below show through it.
        b->Resize(LayersExtentWidth, LayersExtentHeight, bg, 0, 0, 0);
        TRDBitmap* a = b->HasAlphaChannel() ? b->GetAlphaChannel() : nullptr;
        if (a && (a->GetWidth() != LayersExtentWidth || a->GetHeight() != LayersExtentHeight))
            a->Resize(LayersExtentWidth, LayersExtentHeight, 0, 0, 0, 0);
    }
}

int TRododUzView::FindLayerAt(int X, int Y, bool SelectableOnly) {
    for (int i = LayersCount() - 1; i >= 0; --i) {
        TRDLayer* l = FLayers[size_t(i)].get();
        if (!l->Visible) continue;
        const TRect& r = l->ClientRect;
        if (!RDPointInRect(X, Y, r.left, r.top, r.right, r.bottom)) continue;
        if (!l->Selectable && LayersSkipUnselectable && SelectableOnly) continue;
        TRDBitmap* b = l->Bitmap;
        if (!b->HasAlphaChannel() || (FSelectionOptions & RDSelOpt(rdsoSelectTranspLayers))) return i;
        TRDBitmap* a = b->GetAlphaChannel();
        if (a->GetWidth() < 1 || a->GetHeight() < 1) return i;
        const int lx = std::clamp(l->ClientToLayerX(X), 0, a->GetWidth() - 1);
        const int ly = std::clamp(l->ClientToLayerY(Y), 0, a->GetHeight() - 1);
        if (a->GetPixel8(lx, ly) != 0) return i;
    }
    return -1;
}

bool TRododUzView::IsPointInLayer(int X, int Y, int Index) {
    if (Index < 0 || Index >= LayersCount()) return false;
    TRDLayer* l = FLayers[size_t(Index)].get();
    if (!l->Visible) return false;
    if (l->GetRotate() != 0) return RDPointInPolygon(X, Y, l->RotatedCorners, 3);
    const TRect& r = l->ClientRect;
    return RDPointInRect(X, Y, r.left, r.top, r.right, r.bottom);
}

void TRododUzView::GetLayerGrips(int Index, TRect Grips[9]) {
    TRDLayer* l = Layers(Index);
    const int g = LayersGripSize;
    TPoint p[9];
    if (l->GetRotate() != 0) {
        const TPoint* c = l->RotatedCorners;
        auto mid = [](TPoint a, TPoint b) { return TPoint{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
        p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = c[3];
        p[4] = mid(c[0], c[3]), p[5] = mid(c[1], c[2]), p[6] = mid(c[0], c[1]), p[7] = mid(c[2], c[3]);
    } else {
        const TRect& r = l->ClientRect;
        const int cy = (r.top + r.bottom) / 2, cx = (r.left + r.right) / 2;
        p[0] = {r.left, r.top}, p[1] = {r.right, r.top}, p[2] = {r.right, r.bottom}, p[3] = {r.left, r.bottom};
        p[4] = {r.left, cy}, p[5] = {r.right, cy}, p[6] = {cx, r.top}, p[7] = {cx, r.bottom};
    }
    p[8] = {l->LayerToClientX(int(std::nearbyint(l->Bitmap->GetWidth() * l->RotateCenterX))),
            l->LayerToClientY(int(std::nearbyint(l->Bitmap->GetHeight() * l->RotateCenterY)))};
    for (int k = 0; k < 9; ++k) Grips[k] = TRect{p[k].x - g, p[k].y - g, p[k].x + g, p[k].y + g};
}

TRDGrip TRododUzView::FindLayerGrip(int X, int Y) {
    if (FLayersCurrent < 0) return rdNone;
    TRect g[9];
    GetLayerGrips(FLayersCurrent, g);
    for (int k = 0; k < 9; ++k)
        if (RDPointInRect(X, Y, g[k].left, g[k].top, g[k].right, g[k].bottom)) return TRDGrip(k + 1);
    return rdNone;
}

void TRododUzView::ShadeOutsideLayer(TBitmap* Bitmap, int Index) {
    if (!Bitmap || Bitmap->GetPixelFormat() != pf24bit) return;
    const TRect r = Layers(Index)->ClientRect;
    for (int y = 0; y < Bitmap->GetHeight(); ++y) {
        auto* row = static_cast<uint8_t*>(Bitmap->GetScanLine(y));
        const bool rowIn = y >= r.top && y <= r.bottom;
        for (int x = y & 1; x < Bitmap->GetWidth(); x += 2) {
            if (rowIn && x >= r.left && x <= r.right) continue;
            row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = 0x61;
        }
    }
}

namespace {

// Turning a layer resamples it to its drawn size and turns that picture and
// its alpha into one that holds it whole: paid before any is made.
bool TurnsPaid(const std::vector<std::unique_ptr<TRDLayer>>& Layers) {
    double units = 0;
    for (const auto& l : Layers) {
        const double a = l->GetRotate() * M_PI / 180;
        if (!l->Visible || l->IsMask || a == 0 || !std::isfinite(a)) continue;
        const double w = std::abs(double(l->GetWidth())), h = std::abs(double(l->GetHeight()));
        const double c = std::abs(std::cos(a)), s = std::abs(std::sin(a));
        units += w * h + 2 * (w * c + h * s + 1) * (w * s + h * c + 1);
    }
    return units == 0 || RDLoadWorkAllowed(TRDLoadWork::ResamplePixel, int64_t(std::min(units, 1e18)));
}

} // namespace

void TRododUzView::LayersDrawTo(TRDBitmap* Bitmap) {
    FLayersMergeFailReason = "";
    // Where the layers lie, and so the merge's work, may be a file's say: the
    // merge is a load of its own, or part of the one under way, which has
    // paid for the layers and the merged picture already.
    const bool alone = RDLoadWorkBudget() == 0;
    TRDLoadScope merge;
    TRDLayer* l0 = FLayers[0].get();
    // Counted wide: positions and sizes read from a file may be anything.
    int64_t right = int64_t(l0->PosX) + l0->GetWidth(), bottom = int64_t(l0->PosY) + l0->GetHeight();
    int64_t offX = 0, offY = 0;
    for (auto& l : FLayers) {
        if (l->Cropped) continue;
        right = std::max(right, int64_t(l->PosX) + l->GetWidth());
        bottom = std::max(bottom, int64_t(l->PosY) + l->GetHeight());
        offX = std::max(offX, -int64_t(l->PosX));
        offY = std::max(offY, -int64_t(l->PosY));
    }
    const int64_t w64 = std::max<int64_t>(right + offX, 1), h64 = std::max<int64_t>(bottom + offY, 1);
    auto refuse = [this](const char* Why) {
        FLayersMergeFailReason = RDLoadRefused() ? RDLoadRefusal() : Why;
        RDLoadRefuse(FLayersMergeFailReason);
    };
    // A picture past the limit is never begun: no rows, no temporary file.
    if (w64 > INT32_MAX || h64 > INT32_MAX || !RDImageSizeAllowedAlone(w64, h64))
        return refuse("layers reach beyond the largest image");
    // A merge of its own may spend what its pictures pay for: the layers' images and the merged one.
    if (alone) {
        int64_t pixels = w64 * h64;
        for (auto& l : FLayers)
            if (l->Bitmap) pixels += int64_t(l->Bitmap->GetWidth()) * l->Bitmap->GetHeight();
        RDLoadDeliver(pixels);
    }
    const double bg = double(ColorToRGB(Background));
    if (Bitmap->GetPixelFormat() != rd24RGB || Bitmap->IsEmpty()) {
        if (!Bitmap->Allocate(1, 1, rd24RGB)) return refuse("no memory for the merged picture");
        Bitmap->Fill(bg);
    }
    const int w = int(w64), h = int(h64);
    if (Bitmap->GetWidth() != w || Bitmap->GetHeight() != h) Bitmap->Resize(w, h, bg, 255, 0, 0);
    if (Bitmap->GetWidth() != w || Bitmap->GetHeight() != h) return refuse("no memory for the merged picture");
    if (!TurnsPaid(FLayers)) return refuse("the layers' turns cost more than their pictures pay for");
    // The view renders the picture as it shows it at 100 %, with layer 0 at
    // (offX, offY); then its layout, and where each layer was last drawn, are
    // put back as they were, so nothing needs laying out again.
    auto layout = [this] {
        return std::tie(ZoomX, ZoomY, ZoomFactorX, ZoomFactorY, InvZoomX, InvZoomY, ViewX, ViewY, OffsetX, OffsetY,
                        ExtentX, ExtentY, ZoomedWidth, ZoomedHeight, FirstVisibleCol, FirstVisibleRow, VisibleCols,
                        VisibleRows, DisplayedWidth, DisplayedHeight, FTabX, FTabY, FTableKey, FFilterDelay,
                        LayersExtentWidth, LayersExtentHeight);
    };
    auto saved = std::apply([](auto&... V) { return std::make_tuple(std::move(V)...); }, layout());
    struct TDrawnPlace {
        TRect Client;
        std::array<int32_t, 8> Drawn;
        std::array<TPoint, 4> Corners;
    };
    std::vector<TDrawnPlace> places;
    for (auto& l : FLayers) {
        TDrawnPlace p{l->ClientRect, {}, {}};
        std::copy_n(l->DrawnRect, 8, p.Drawn.begin());
        std::copy_n(l->RotatedCorners, 4, p.Corners.begin());
        places.push_back(p);
    }
    TScopeGuard back([&] {
        layout() = std::move(saved);
        for (size_t i = 0; i < places.size() && i < FLayers.size(); ++i) {
            TRDLayer* l = FLayers[i].get();
            l->ClientRect = places[i].Client;
            std::copy(places[i].Drawn.begin(), places[i].Drawn.end(), l->DrawnRect);
            std::copy(places[i].Corners.begin(), places[i].Corners.end(), l->RotatedCorners);
        }
    });
    ZoomX = ZoomY = 100;
    RecomputeFactors();
    ViewX = ViewY = 0;
    OffsetX = int(offX), OffsetY = int(offY);
    TRDBitmap* base = BaseImage();
    ExtentX = ZoomedWidth = base->GetWidth();
    ExtentY = ZoomedHeight = base->GetHeight();
    FTableKey = {};
    FFilterDelay = 0;
    // The view's own layers only: a vector view's objects are not its layers.
    TRododUzView::PaintTo(Bitmap, nullptr, false, false);
    if (RDLoadRefused()) FLayersMergeFailReason = RDLoadRefusal();
}

void TRododUzView::LayersMergeAll() {
    TRDBitmap flat(std::max(FImage->GetWidth(), 1), std::max(FImage->GetHeight(), 1), rd24RGB);
    flat.Fill(double(ColorToRGB(Background)));
    LayersDrawTo(&flat);
    // A merge refused leaves the layers as they were.
    if (*FLayersMergeFailReason) return;
    LayersClear();
    FImage->Assign(&flat);
    Update();
}

// ---- undo states

bool TRododUzView::SaveState(TRDUndoSource Source, TStream* Stream) {
    switch (Source) {
    case rduSelection: SaveSelectionToStream(Stream); return true;
    case rduLayer:
    case rduFullLayer:
        // Every layer, so that a restore finds each by its identifier
        // whatever was added or removed since; only the current one's pixels.
        SyncLayers();
        for (size_t i = 0; i < FLayers.size(); ++i)
            FLayers[i]->SaveToStream(Stream, Source == rduFullLayer && int(i) == FLayersCurrent);
        return true;
    default: return false;
    }
}

// An entry is the view's own state, not a file: restored whole, whatever a
// file's data rules would say of it.
bool TRododUzView::LoadState(TRDUndoSource Source, TStream* Stream) {
    TRDLoadTrusted own;
    switch (Source) {
    case rduSelection: return LoadSelectionFromStream(Stream, 1);
    case rduLayer:
    case rduFullLayer: {
        // A file may have sized the entry (a layers file's many layers): its
        // restore is bounded as a load of its bytes is, in work and memory,
        // though no data rule refuses it. Trusted, no scope opens a meter of
        // itself, so this one is opened here.
        TRDLoadScope restore;
        RDLoadMeterOpen();
        TScopeGuard close([] { RDLoadMeterClose(); });
        RDLoadInput(Stream->GetSize());
        try {
            return LoadLayerRecords(Stream);
        } catch (const ERDLoadRefused&) {
            // Refused between records: each layer holds its record or what it held.
            return false;
        }
    }
    default: return false;
    }
}

namespace {

struct TGUIDHash {
    size_t operator()(const TGUID& G) const noexcept {
        uint64_t a, b;
        std::memcpy(&a, &G, 8);
        std::memcpy(&b, reinterpret_cast<const char*>(&G) + 8, 8);
        return size_t(a ^ (b * 0x9E3779B97F4A7C15ull));
    }
};

} // namespace

bool TRododUzView::LoadLayerRecords(TStream* Stream) {
    constexpr int32_t minRecord = 123;
    const int64_t size = Stream->GetSize();
    // Each record finds its layer through one index, made once: an entry of
    // many layers restores in time linear in them. The first layer of an
    // identifier takes its record, as a walk from the bottom would find it.
    std::unordered_map<TGUID, TRDLayer*, TGUIDHash> byId(FLayers.size());
    for (const auto& l : FLayers) byId.emplace(l->GUID, l.get());
    RDLoadWork(TRDLoadWork::Record, int64_t(FLayers.size()));
    while (Stream->GetPosition() < size) {
        const int64_t at = Stream->GetPosition();
        int32_t len = 0;
        TGUID id;
        if (Stream->Read(&len, 4) != 4 || Stream->Read(&id, 16) != 16) return false;
        // A length that would not step past the record stops the walk.
        if (len < minRecord || len > size - at) return false;
        RDLoadWork(TRDLoadWork::Record, 1);
        Stream->SetPosition(at);
        const auto it = byId.find(id);
        // A deleted layer's record is skipped; no layer is made or removed.
        if (it == byId.end() || !it->second->LoadFromStream(Stream)) Stream->SetPosition(at + len);
    }
    return true;
}

} // namespace tess
