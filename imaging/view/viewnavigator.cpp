// The navigator link: a second view shows this view's image whole, its
// selection frame marking the area this view shows; moving the frame scrolls
// this view and turning its wheel can zoom it.
#include "imaging/view/rododuzview.h"

#include "platform/sys/scopeguard.h"

#include <algorithm>
#include <cmath>

namespace tess {

// While a gesture edits the polygon its box is the selection's: the mask
// follows only when the gesture ends. Otherwise the mask holds every part
// (a wand fill has no polygon), so its box is the selection's.
bool TRododUzView::EditingSelectionPolygon() const {
    return !FPolygon.IsEmpty() && (FPolyStroke || FRectDrag || FEllipseDrag || FGripDrag != 0 || FMoveState == 0);
}

int TRododUzView::SelX1() { return EditingSelectionPolygon() ? FPolygon.X1 : EnsureMask()->X1; }

int TRododUzView::SelY1() { return EditingSelectionPolygon() ? FPolygon.Y1 : EnsureMask()->Y1; }

// The polygon's box is kept with its right and bottom exclusive.
int TRododUzView::SelX2() { return EditingSelectionPolygon() ? FPolygon.X2 - 1 : EnsureMask()->X2; }

int TRododUzView::SelY2() { return EditingSelectionPolygon() ? FPolygon.Y2 - 1 : EnsureMask()->Y2; }

void TRododUzView::SetNavigator(TRododUzView* View, uint8_t Options) {
    if (FNavigator) {
        FNavigator->OnSelectionChanging = nullptr;
        // Before the link goes: the former navigator must not keep showing our image.
        FNavigator->SetExternalBitmap(nullptr);
        FNavigator->IsNavigator = false;
        FNavigator->RemoveFreeNotification(this);
    }
    FNavigator = View;
    if (!View) return;
    View->IsNavigator = true;
    View->SetEnableAlphaChannel(EnableAlphaChannel);
    View->AutoFit = true;
    View->SetMouseInteract(RDMi(miSelect));
    View->SelectionBase = rdsbBitmap;
    View->SetSelectionOptions(RDSelOpt(rdsoMoveable) | RDSelOpt(rdsoCanScroll));
    View->SetExternalBitmap(FImage.get());
    View->OnSelectionChanging = [this](TObject* Sender) { NavigatorSelectionChanging(Sender); };
    View->NavigatorOptions = Options;
    if (Options & 1)
        View->OnMouseWheel = [this](TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos,
                                    bool& Handled) {
            NavigatorMouseWheel(Sender, Shift, WheelDelta, MousePos, Handled);
        };
    View->FreeNotification(this);
    UpdateNavigator();
}

void TRododUzView::UpdateNavigator() {
    if (!FNavigator || FNavigatorUpdating || FPaintLock > 0) return;
    FNavigatorUpdating = true;
    TScopeGuard done([this] { FNavigatorUpdating = false; });
    Paint();
    const int x1 = ClientToBitmapX(OffsetX), y1 = ClientToBitmapY(OffsetY);
    const int x2 = ClientToBitmapX(OffsetX + ExtentX), y2 = ClientToBitmapY(OffsetY + ExtentY);
    FNavigator->SelectionFixedWidth = x2 - x1;
    FNavigator->SelectionFixedHeight = y2 - y1;
    FNavigator->SetSelectionAspectRatio(0);
    FNavigator->Select(x1, y1, x2, y2, 0);
}

void TRododUzView::NavigatorSelectionChanging(TObject*) {
    if (FNavigatorUpdating || !FNavigator) return;
    FNavigatorUpdating = true;
    TScopeGuard done([this] { FNavigatorUpdating = false; });
    // The frame is in image pixels; each axis scales by its own zoom.
    SetViewXY(int(std::nearbyint(FNavigator->SelX1() * ZoomX / 100)),
              int(std::nearbyint(FNavigator->SelY1() * ZoomY / 100)));
}

void TRododUzView::NavigatorMouseWheel(TObject*, TShiftState, int WheelDelta, TPoint MousePos, bool& Handled) {
    if (!FNavigator) return;
    const TRDMouseWheelParams& p = FNavigator->MouseWheelParams;
    int dir = WheelDelta > 0 ? -1 : 1;
    if (p.InvertDirection) dir = -dir;
    double z = ZoomX;
    if (p.Variation == 0) z = ZoomX + dir * p.Amount;
    else if (p.Variation == 1) z = ZoomX + dir * std::max(int(std::nearbyint(p.Amount * ZoomX / 100)), 1);
    if (z > ZoomX) DoZoomIn(z);
    if (z < ZoomX) DoZoomOut(z);
    if (p.ZoomAtMousePosition) ZoomAt(MousePos.x, MousePos.y, z, false);
    else SetZoom(z);
    Handled = true;
}

void TRododUzView::SetSelectionAspectRatio(double Value) {
    if (Value == SelectionAspectRatio) return;
    SelectionAspectRatio = Value;
    if (Value != 0) SetSelectionOptions(FSelectionOptions | RDSelOpt(rdsoSizeable));
    else SetSelectionOptions(FSelectionOptions & ~RDSelOpt(rdsoSizeable));
}

void TRododUzView::Notification(TComponent* AComponent, TOperation Operation) {
    TRDView::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FNavigator) FNavigator = nullptr;
}

} // namespace tess
