#pragma once
// Dragging controls inside the program, and docking them.
//
// A drag carries a drag object. The control under the pointer is asked through
// its OnDragOver whether it takes what is dragged (entering, moving, leaving);
// the pointer shows the source's DragCursor over a control that takes it and
// crNoDrop elsewhere; a release over such a control drops (OnDragDrop), then
// the source hears OnEndDrag with the target, or with none when nothing took
// the drop or Escape cancelled. A control with DragMode automatic starts a drag
// itself once the pointer moves Mouse's threshold away from the press.
//
// A control of DragKind dock drags the same way but looks for a dock site: a
// windowed control with DockSite set, found from the control under the pointer
// up through its parents. Released over one it docks there (with
// UseDockManager the site's dock manager lays its docked controls out side by
// side); released elsewhere it floats in a host window of its own, which goes
// when the control docks again. OnStartDock and OnEndDock bracket the drag.
//
// One drag at a time, on the window thread. The source holds the mouse while
// the drag runs, and mouse input goes to the drag, not to windows. A drag
// object OnStartDrag hands over stays its giver's; one made here lives until
// OnEndDrag has run. A control freed during a drag is forgotten by it; a freed
// source ends the drag without events. Text dragged between edits and other
// programs is the other mechanism (platform/classlib/dragdrop.h).

#include "platform/classlib/forms.h"

#include <vector>

namespace tess {

class TDragObject : public TObject {
public:
    // The cursor the pointer shows, accepted or not, at a target point.
    virtual TCursor GetDragCursor(bool Accepted, int X, int Y);
    // The pointer in screen coordinates.
    TPoint DragPos{};
    // The control under the pointer while the drag runs, the drop target after.
    TControl* DragTarget = nullptr;
    bool Cancelling = false;
    bool Dropped = false;
};

// A drag whose subject is a control.
class TBaseDragControlObject : public TDragObject {
public:
    explicit TBaseDragControlObject(TControl* AControl) : Control(AControl) {}
    TControl* Control;
};

// The object of a plain drag: handlers see the control itself as the source.
class TDragControlObject : public TBaseDragControlObject {
public:
    using TBaseDragControlObject::TBaseDragControlObject;
    TCursor GetDragCursor(bool Accepted, int X, int Y) override;
};

class TDragDockObject : public TBaseDragControlObject {
public:
    using TBaseDragControlObject::TBaseDragControlObject;
    TCursor GetDragCursor(bool Accepted, int X, int Y) override;
    // Where the control would land, in screen coordinates.
    TRect DockRect{};
    // The side of DropOnControl (or of the site) the control goes to.
    TAlign DropAlign = TAlign::alNone;
    // The docked control under the pointer, or null.
    TControl* DropOnControl = nullptr;
    // True while no dock site takes the control: released now, it floats.
    bool Floating = true;
};

// Lays out the controls docked in a site: one zone each, side by side along
// the site's width, or one above the other when the second control docked to
// the top or bottom of the first.
class TDockTree : public TObject {
public:
    explicit TDockTree(TWinControl* ADockSite) : FDockSite(ADockSite) {}
    void InsertControl(TControl* Control, TAlign InsertAt, TControl* DropCtl);
    void RemoveControl(TControl* Control);
    // Sets every docked control to its zone.
    void ResetBounds(bool Force);
    // Where a control dropped at the site's client point would go.
    void PositionDockRect(TDragDockObject* DragDockObject, const TPoint& ClientPos);
    const std::vector<TControl*>& Zones() const { return FZones; }

private:
    TWinControl* FDockSite;
    std::vector<TControl*> FZones;
    bool FHorizontal = true;
};

// The window a floating control lives in.
class TCustomDockForm : public TCustomForm {
public:
    explicit TCustomDockForm(TComponent* AOwner);

protected:
    // Closing hides the host; the control stays in it.
    void DoClose(TCloseAction& Action) override;
};

// Whether a drag is under way (started, or waiting for the threshold).
bool DragActive();
// The drag object of the drag under way, or null.
TDragObject* CurrentDragObject();
// The cursor the drag shows now (crDefault when none runs).
TCursor CurrentDragCursor();

namespace dragdock {
// Mouse and key messages while a drag runs: true when the drag took it.
bool Intercept(TControl* Receiver, TMessage& Message);
// A control going away: the drag and the dock bookkeeping forget it.
void ForgetControl(TControl* Control);
} // namespace dragdock

} // namespace tess
