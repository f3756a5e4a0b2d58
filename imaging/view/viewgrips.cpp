// Layer gestures of the view: picking and moving a layer, resizing it by its
// grips, dragging its rotation centre and rotating it around that centre.
#include "imaging/core/geometry.h"
#include "imaging/proc/rododuzproc.h"
#include "imaging/view/rododuzview.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tess {

namespace {

int TruncI(double V) { return int(std::trunc(std::clamp(V, -1e9, 1e9))); }

// The angle as the hint shows it: "." for the decimal point whatever the locale.
std::string AngleText(double A) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, A);
    return std::string(buf, r.ptr) + "\xC2\xB0";
}

} // namespace

void TRododUzView::SaveLayerUndo(TRDUndoSource Source) {
    if (FUndoSaved || !LayerEditUndo) return;
    FUndoSaved = true;
    GetProc()->SaveUndo(Source);
}

void TRododUzView::LayerMouseDown(int X, int Y) {
    FUndoSaved = false;
    FLayerGrip = 0;
    if (Has(miResizeLayers) && FLayersCurrent >= 0) {
        // The rotation centre sits inside the layer; it resizes nothing, so a
        // press there picks the layer as anywhere else inside it.
        const TRDGrip g = FindLayerGrip(X, Y);
        if (g != rdNone && g != rdRotationCenter) FLayerGrip = g;
    }
    if (FLayerGrip != 0) {
        LayersApplyRotations(-1);
        FLayerGripRect = CurrentLayer()->ClientRect;
        return;
    }
    if (!Has(miMoveLayers) && !Has(miRotateLayers)) return;
    if (Has(miRotateLayers) && FLayersCurrent >= 0) {
        TRect g[9];
        GetLayerGrips(FLayersCurrent, g);
        if (RDPointInRect(X, Y, g[8].left, g[8].top, g[8].right, g[8].bottom)) {
            FCenterLayer = FLayersCurrent;
            return;
        }
        if (!IsPointInLayer(X, Y, FLayersCurrent)) {
            FRotatingLayer = FLayersCurrent;
            FRotateAngle = CurrentLayer()->GetRotate();
            return;
        }
    }
    FPickedLayer = FindLayerAt(X, Y, true);
    if (FPickedLayer < 0) return;
    SetLayersCurrent(FPickedLayer);
    FPickedLayer = FLayersCurrent;
    DoLayerNotify(FLayersCurrent, rdlSelected);
    if (!CurrentLayer()->Locked) SetTempCursor(1790);
}

void TRododUzView::LayerMouseMove(TShiftState Shift, int X, int Y) {
    if (FLayersCurrent < 0) return;
    TRDLayer* l = CurrentLayer();
    if (FPickedLayer >= 0 && FPickedLayer == FLayersCurrent && !l->Locked) {
        const int dx = ClientToBitmapX(X) - ClientToBitmapX(FLastRaw.x);
        const int dy = ClientToBitmapY(Y) - ClientToBitmapY(FLastRaw.y);
        if (dx != 0 || dy != 0) SaveLayerUndo(rduLayer);
        AutoScrollDrag();
        l->PosX += dx, l->PosY += dy;
        FLayerMoved = FLayerMoved || dx != 0 || dy != 0;
        HintText = "X=" + std::to_string(l->PosX) + " Y=" + std::to_string(l->PosY);
        HintSizingText = "X=000 Y=000";
        HintX = X, HintY = Y;
        Update();
        DoLayerNotify(FLayersCurrent, rdlMoving);
    } else if (FCenterLayer >= 0 && FCenterLayer == FLayersCurrent) {
        const int bw = l->Bitmap->GetWidth(), bh = l->Bitmap->GetHeight();
        if (bw < 1 || bh < 1) return;
        l->RotateCenterX = double(l->ClientToLayerX(X)) / bw;
        l->RotateCenterY = double(l->ClientToLayerY(Y)) / bh;
        HintText = "X=" + std::to_string(TruncI(l->GetWidth() * l->RotateCenterX)) +
                   " Y=" + std::to_string(TruncI(l->GetHeight() * l->RotateCenterY));
        HintSizingText = "X=000 Y=000";
        HintX = X, HintY = Y;
        Update();
    } else if (FRotatingLayer >= 0 && FRotatingLayer == FLayersCurrent && !l->Locked) {
        double a = (ClientToBitmapX(X) - ClientToBitmapX(FLastRaw.x)) / 4.0;
        double b = (ClientToBitmapY(Y) - ClientToBitmapY(FLastRaw.y)) / 4.0;
        if (a == 0 && b == 0) return;
        SaveLayerUndo(rduFullLayer);
        TRect g[9];
        GetLayerGrips(FLayersCurrent, g);
        const int cx = (g[8].left + g[8].right) / 2, cy = (g[8].top + g[8].bottom) / 2;
        // Turning follows the pointer around the centre, so the sign depends on the side.
        if (cx < X) b = -b;
        if (Y < cy) a = -a;
        FRotateAngle += a + b;
        double r = FRotateAngle;
        // A step of zero or less would divide by zero: no snapping then.
        if ((Shift & ssShift) && LayersRotationStep > 0) r = std::trunc(r / LayersRotationStep) * LayersRotationStep;
        l->SetRotate(r);
        HintText = AngleText(r);
        HintSizingText = "0000\xC2\xB0";
        HintX = X, HintY = Y;
        Update();
        DoLayerNotify(FLayersCurrent, rdlRotating);
    } else if (FLayerGrip != 0 && !l->Locked) {
        SaveLayerUndo(rduLayer);
        AutoScrollDrag();
        ResizeLayerByGrip(X, Y, (Shift & ssAlt) || SelectionConstrained);
        HintText = std::to_string(l->GetWidth()) + " x " + std::to_string(l->GetHeight());
        HintSizingText = "0000 x 0000";
        HintX = X, HintY = Y;
        Update();
        DoLayerNotify(FLayersCurrent, rdlResizing);
    }
}

void TRododUzView::LayerMouseUp(int X, int Y) {
    const bool moved = X != FPressClamped.x || Y != FPressClamped.y;
    TRDLayer* l = FLayersCurrent >= 0 && FLayersCurrent < LayersCount() ? CurrentLayer() : nullptr;
    if (FPickedLayer >= 0) {
        RestoreCursor();
        if (FLayerMoved && l) DoLayerNotify(FLayersCurrent, rdlMoved);
        Invalidate();
    }
    if (FRotatingLayer >= 0) {
        if (moved && l) DoLayerNotify(FLayersCurrent, rdlRotated);
        Invalidate();
    }
    if (FLayerGrip != 0) {
        if (moved && l) DoLayerNotify(FLayersCurrent, rdlResized);
        Update();
    }
    FPickedLayer = FRotatingLayer = FCenterLayer = -1;
    FLayerGrip = 0;
}

void TRododUzView::ResizeLayerByGrip(int X, int Y, bool KeepAspect) {
    if (FLayersCurrent < 0) return;
    TRDLayer* l = CurrentLayer();
    const int bw = l->Bitmap ? l->Bitmap->GetWidth() : 0, bh = l->Bitmap ? l->Bitmap->GetHeight() : 0;
    if (bw < 1 || bh < 1) return;
    int x = ClientToBitmapX(X), y = ClientToBitmapY(Y);
    const int W = l->GetWidth(), H = l->GetHeight();
    const int L = FLayerGripRect.left, T = FLayerGripRect.top, R = FLayerGripRect.right, B = FLayerGripRect.bottom;
    int grip = FLayerGrip;
    if (KeepAspect) {
        const double k = double(bh) / bw;
        switch (grip) {
        case 2: y = ClientToBitmapY(TruncI(k * (R - X)) + T); break;
        case 4:
        case 5:
            grip = 4;
            y = ClientToBitmapY(TruncI(k * (L - X)) + B);
            break;
        case 1:
        case 3:
        case 6:
            if (grip == 6) grip = 3;
            y = ClientToBitmapY(TruncI(k * (X - L)) + T);
            break;
        case 7:
        case 8:
            x = ClientToBitmapX(TruncI((Y - T) / k) + L);
            grip = grip == 7 ? 1 : 3;
            break;
        default: return;
        }
    }
    auto fromLeft = [&] {
        l->Width = std::max(1, l->PosX + W - x);
        if (l->Width > 1) l->PosX = x;
    };
    auto fromTop = [&] {
        l->Height = std::max(1, l->PosY + H - y);
        if (l->Height > 1) l->PosY = y;
    };
    auto toRight = [&] { l->Width = std::max(1, x - ClientToBitmapX(L)); };
    auto toBottom = [&] { l->Height = std::max(1, y - ClientToBitmapY(T)); };
    switch (grip) {
    case 1: fromLeft(), fromTop(); break;
    case 2:
        l->Width = std::max(1, x - l->PosX);
        fromTop();
        break;
    case 3: toRight(), toBottom(); break;
    case 4: fromLeft(), toBottom(); break;
    case 5: {
        const int last = ClientToBitmapX(FLastRaw.x);
        l->Width = std::max(1, W + last - x);
        if (l->Width > 1) l->PosX += x - last;
        break;
    }
    case 6: toRight(); break;
    case 7: fromTop(); break;
    case 8: l->Height = std::max(1, H + y - ClientToBitmapY(FLastRaw.y)); break;
    default: break;
    }
}

} // namespace tess
