#include "platform/classlib/dragdock.h"

#include "platform/sys/rect.h"
#include "platform/window/window.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace tess {

// The drag reaches the controls' protected steps through this.
struct TDragAccess {
    static void StartDrag(TControl* C, TDragObject*& O) { C->DoStartDrag(O); }
    static void EndDrag(TControl* C, TObject* T, int X, int Y) { C->DoEndDrag(T, X, Y); }
    static void StartDock(TControl* C, TDragDockObject*& O) { C->DoStartDock(O); }
    static void EndDock(TControl* C, TObject* T, int X, int Y) { C->DoEndDock(T, X, Y); }
    static void Undock(TControl* C) { C->Undock(); }
};

namespace {

struct TDrag {
    TControl* Source = nullptr;
    TDragObject* Object = nullptr;
    std::unique_ptr<TDragObject> Owned; // when the source's handler gave none
    bool Dock = false;
    bool Started = false;
    bool Finishing = false;
    TPoint StartPos{};
    TPoint GrabOffset{}; // the press, from the source's top-left corner (screen)
    int Threshold = 5;
    TControl* Target = nullptr; // the control asked (a plain drag) or the dock site
    bool Accepted = false;
    TCursor Cursor = crDefault;
};

std::unique_ptr<TDrag> GDrag;

bool IsMouseMessage(UINT Msg) { return Msg >= WM_MOUSEFIRST && Msg <= WM_MBUTTONDBLCLK; }

TPoint MessagePoint(TControl* Receiver, const TMessage& M) {
    return Receiver->ClientToScreen({GET_X_LPARAM(M.LParam), GET_Y_LPARAM(M.LParam)});
}

// Handlers of a plain drag see the control; any other drag object is itself the source.
TObject* SourceArgument(const TDrag& D) {
    if (auto* o = dynamic_cast<TDragControlObject*>(D.Object)) return o->Control;
    return D.Object;
}

void ShowCursor(TDrag& D, TCursor Cursor) {
    D.Cursor = Cursor;
    if (Screen != nullptr) ::tess::SetCursor(Screen->GetCursors(Cursor));
}

// A dock site may not be the dragged control or lie inside it.
bool InsideSource(TControl* C, TControl* Source) {
    for (; C != nullptr; C = C->GetParent())
        if (C == Source) return true;
    return false;
}

TWinControl* DockSiteAt(const TPoint& P, TControl* Source) {
    for (TControl* c = FindDragTarget(P, false); c != nullptr; c = c->GetParent()) {
        auto* w = dynamic_cast<TWinControl*>(c);
        if (w != nullptr && w->GetDockSite() && !InsideSource(w, Source)) return w;
    }
    return nullptr;
}

void AskPlainTarget(TDrag& D, const TPoint& P) {
    TDrag* self = &D;
    TControl* t = FindDragTarget(P, false);
    TDragState state = TDragState::dsDragMove;
    if (t != D.Target) {
        if (D.Target != nullptr) {
            bool ignored = false;
            TPoint l = D.Target->ScreenToClient(P);
            D.Target->DragOver(SourceArgument(D), l.x, l.y, TDragState::dsDragLeave, ignored);
            if (GDrag.get() != self) return;
        }
        D.Target = t;
        state = TDragState::dsDragEnter;
    }
    D.Accepted = false;
    TPoint l{0, 0};
    if (D.Target != nullptr) {
        l = D.Target->ScreenToClient(P);
        D.Target->DragOver(SourceArgument(D), l.x, l.y, state, D.Accepted);
        if (GDrag.get() != self) return;
        if (D.Target == nullptr) D.Accepted = false;
    }
    D.Object->DragTarget = D.Target;
    ShowCursor(D, D.Object->GetDragCursor(D.Accepted, l.x, l.y));
}

void AskDockSite(TDrag& D, const TPoint& P) {
    TDrag* self = &D;
    auto* o = static_cast<TDragDockObject*>(D.Object);
    TWinControl* site = DockSiteAt(P, D.Source);
    TDragState state = TDragState::dsDragMove;
    if (site != D.Target) {
        if (auto* old = dynamic_cast<TWinControl*>(D.Target)) {
            bool ignored = false;
            TPoint l = old->ScreenToClient(P);
            old->DockOver(o, l.x, l.y, TDragState::dsDragLeave, ignored);
            if (GDrag.get() != self) return;
        }
        D.Target = site;
        state = TDragState::dsDragEnter;
    }
    D.Accepted = false;
    o->DropOnControl = nullptr;
    o->DropAlign = TAlign::alNone;
    if (auto* s = dynamic_cast<TWinControl*>(D.Target)) {
        TPoint l = s->ScreenToClient(P);
        D.Accepted = true; // a dock site takes a control unless its OnDockOver says no
        s->DockOver(o, l.x, l.y, state, D.Accepted);
        if (GDrag.get() != self) return;
    }
    o->Floating = !D.Accepted;
    o->DragTarget = D.Accepted ? D.Target : nullptr;
    if (!D.Accepted) {
        int w = D.Source->GetWidth(), h = D.Source->GetHeight();
        o->DockRect = Bounds(P.x - D.GrabOffset.x, P.y - D.GrabOffset.y, w, h);
    }
    ShowCursor(D, o->GetDragCursor(D.Accepted, P.x, P.y));
}

void DragTo(TDrag& D, const TPoint& P) {
    D.Object->DragPos = P;
    if (D.Dock) AskDockSite(D, P);
    else AskPlainTarget(D, P);
}

void Start(TDrag& D, const TPoint& P) {
    TDrag* self = &D;
    TControl* src = D.Source;
    src->ControlState &= ~csClicked; // the press became a drag, not a click
    if (D.Dock) {
        TDragDockObject* o = nullptr;
        TDragAccess::StartDock(src, o);
        if (GDrag.get() != self) return;
        if (o == nullptr) {
            D.Owned = std::make_unique<TDragDockObject>(src);
            o = static_cast<TDragDockObject*>(D.Owned.get());
        }
        TPoint origin = src->ClientToScreen({0, 0});
        o->DockRect = Bounds(origin.x, origin.y, src->GetWidth(), src->GetHeight());
        D.Object = o;
    } else {
        TDragObject* o = nullptr;
        TDragAccess::StartDrag(src, o);
        if (GDrag.get() != self) return;
        if (o == nullptr) {
            D.Owned = std::make_unique<TDragControlObject>(src);
            o = D.Owned.get();
        }
        D.Object = o;
    }
    D.Started = true;
    DragTo(D, P);
}

// Ends the drag under way: a drop where the pointer is, or a cancel.
void Finish(bool Drop) {
    TDrag& d = *GDrag;
    d.Finishing = true;
    if (d.Source != nullptr && d.Source->GetMouseCapture()) d.Source->SetMouseCapture(false);
    if (!d.Started) {
        GDrag.reset();
        return;
    }
    if (Screen != nullptr) ::tess::SetCursor(Screen->GetCursors(crDefault));
    TPoint p = d.Object->DragPos;
    d.Object->Cancelling = !Drop;
    if (d.Dock) {
        auto* o = static_cast<TDragDockObject*>(d.Object);
        auto* site = dynamic_cast<TWinControl*>(d.Target);
        TObject* target = nullptr;
        TPoint l{0, 0};
        if (!Drop) {
            bool ignored = false;
            if (site != nullptr) site->DockOver(o, 0, 0, TDragState::dsDragLeave, ignored);
        } else if (site != nullptr && d.Accepted) {
            l = site->ScreenToClient(p);
            site->DockDrop(o, l.x, l.y);
            o->Dropped = true;
            target = d.Target; // null when the drop freed the site
        } else if (d.Source != nullptr) {
            d.Source->ManualFloat(o->DockRect);
            o->Dropped = true;
            target = d.Source != nullptr ? d.Source->GetHostDockSite() : nullptr;
            if (auto* host = dynamic_cast<TControl*>(target)) l = host->ScreenToClient(p);
        }
        if (d.Source != nullptr) TDragAccess::EndDock(d.Source, target, l.x, l.y);
    } else {
        TControl* target = Drop && d.Accepted ? d.Target : nullptr;
        TPoint l{0, 0};
        if (target == nullptr && d.Target != nullptr) {
            bool ignored = false;
            TPoint t = d.Target->ScreenToClient(p);
            d.Target->DragOver(SourceArgument(d), t.x, t.y, TDragState::dsDragLeave, ignored);
        }
        if (target != nullptr) {
            l = target->ScreenToClient(p);
            d.Object->DragTarget = target;
            target->DragDrop(SourceArgument(d), l.x, l.y);
            d.Object->Dropped = true;
            target = d.Target; // null when the drop freed the target
            if (target == nullptr) l = {0, 0};
        }
        if (d.Source != nullptr) TDragAccess::EndDrag(d.Source, target, l.x, l.y);
    }
    GDrag.reset();
}

} // namespace

// ---------------------------------------------------------------- drag objects

TCursor TDragObject::GetDragCursor(bool Accepted, int, int) { return Accepted ? crDrag : crNoDrop; }

TCursor TDragControlObject::GetDragCursor(bool Accepted, int, int) {
    if (!Accepted) return crNoDrop;
    return Control != nullptr ? Control->DragCursor : crDrag;
}

// A dock drag keeps the ordinary pointer; the frame of DockRect shows where it goes.
TCursor TDragDockObject::GetDragCursor(bool, int, int) { return crDefault; }

bool DragActive() { return GDrag != nullptr; }

TDragObject* CurrentDragObject() { return GDrag != nullptr ? GDrag->Object : nullptr; }

TCursor CurrentDragCursor() { return GDrag != nullptr && GDrag->Started ? GDrag->Cursor : crDefault; }

// ---------------------------------------------------------------- TControl

void TControl::BeginDrag(bool Immediate, int Threshold) {
    if (GDrag != nullptr || HasState(csDesigning)) return;
    GDrag = std::make_unique<TDrag>();
    TDrag& d = *GDrag;
    d.Source = this;
    d.Dock = DragKind == TDragKind::dkDock;
    d.Threshold = Threshold >= 0 ? Threshold : (Mouse != nullptr ? Mouse->DragThreshold : 5);
    d.StartPos = Mouse != nullptr ? Mouse->GetCursorPos() : TPoint{0, 0};
    TPoint origin = ClientToScreen({0, 0});
    d.GrabOffset = {d.StartPos.x - origin.x, d.StartPos.y - origin.y};
    SetMouseCapture(true);
    if (Immediate) Start(d, d.StartPos);
}

void TControl::EndDrag(bool Drop) {
    if (GDrag != nullptr && GDrag->Source == this && !GDrag->Finishing) Finish(Drop);
}

bool TControl::Dragging() const { return GDrag != nullptr && GDrag->Source == this && GDrag->Started; }

void TControl::DoStartDrag(TDragObject*& DragObject) {
    if (OnStartDrag) OnStartDrag(this, DragObject);
}

void TControl::DoEndDrag(TObject* Target, int X, int Y) {
    if (OnEndDrag) OnEndDrag(this, Target, X, Y);
}

void TControl::DoStartDock(TDragDockObject*& DragObject) {
    if (OnStartDock) OnStartDock(this, DragObject);
}

void TControl::DoEndDock(TObject* Target, int X, int Y) {
    if (OnEndDock) OnEndDock(this, Target, X, Y);
}

void TControl::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
    Accept = static_cast<bool>(OnDragOver);
    if (Accept) OnDragOver(this, Source, X, Y, State, Accept);
}

void TControl::DragDrop(TObject* Source, int X, int Y) {
    if (OnDragDrop) OnDragDrop(this, Source, X, Y);
}

bool TControl::GetFloating() const { return dynamic_cast<TCustomDockForm*>(FHostDockSite) != nullptr; }

// Takes the control out of the site or host it is docked in.
void TControl::Undock() {
    TWinControl* old = FHostDockSite;
    if (old == nullptr) return;
    FHostDockSite = nullptr;
    auto& list = old->FDockClients;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (old->FDockManager != nullptr) old->FDockManager->RemoveControl(this);
}

void TControl::ManualDock(TWinControl* NewDockSite, TControl* DropControl, TAlign ControlSide) {
    if (NewDockSite == nullptr || InsideSource(NewDockSite, this)) return;
    TWinControl* old = FHostDockSite;
    Undock();
    SetAlign(TAlign::alNone);
    SetParent(NewDockSite);
    FHostDockSite = NewDockSite;
    NewDockSite->FDockClients.push_back(this);
    if (NewDockSite->FUseDockManager) {
        if (NewDockSite->FDockManager == nullptr) NewDockSite->FDockManager = std::make_unique<TDockTree>(NewDockSite);
        NewDockSite->FDockManager->InsertControl(this, ControlSide, DropControl);
    }
    // An empty floating host goes once the messages in hand are done: the
    // drag that emptied it may have started in it.
    if (auto* host = dynamic_cast<TCustomDockForm*>(old); host != nullptr && host != NewDockSite)
        if (host->DockClientCount() == 0) host->Release();
}

void TControl::ManualFloat(const TRect& ScreenPos) {
    auto* host = dynamic_cast<TCustomDockForm*>(FHostDockSite);
    if (host == nullptr) {
        Undock();
        host = new TCustomDockForm(Application);
        host->SetCaption(GetCaption());
        SetParent(nullptr);
        FHostDockSite = host;
        host->FDockClients.push_back(this);
    }
    int w = ScreenPos.right - ScreenPos.left, h = ScreenPos.bottom - ScreenPos.top;
    host->SetBounds(ScreenPos.left, ScreenPos.top, w, h);
    host->SetClientWidth(w);
    host->SetClientHeight(h);
    SetParent(host);
    SetAlign(TAlign::alClient);
    host->Show();
}

// ---------------------------------------------------------------- TWinControl as a dock site

void TWinControl::SetDockSite(bool Value) {
    FDockSite = Value;
    if (Value && FUseDockManager && FDockManager == nullptr) FDockManager = std::make_unique<TDockTree>(this);
}

void TWinControl::SetUseDockManager(bool Value) {
    FUseDockManager = Value;
    if (Value && FDockManager == nullptr) FDockManager = std::make_unique<TDockTree>(this);
    if (Value) {
        for (TControl* c : FDockClients) FDockManager->InsertControl(c, TAlign::alNone, nullptr);
    }
}

void TWinControl::DockOver(TDragDockObject* Source, int X, int Y, TDragState State, bool& Accept) {
    if (FUseDockManager && FDockManager != nullptr) {
        FDockManager->PositionDockRect(Source, {X, Y});
    } else {
        // Without a manager the control lands where it is dropped, its size kept.
        TPoint p = ClientToScreen({X, Y});
        TDrag* d = GDrag.get();
        TPoint grab = d != nullptr ? d->GrabOffset : TPoint{0, 0};
        TControl* c = Source->Control;
        Source->DockRect = Bounds(p.x - grab.x, p.y - grab.y, c ? c->GetWidth() : 0, c ? c->GetHeight() : 0);
    }
    if (OnDockOver) OnDockOver(this, Source, X, Y, State, Accept);
}

void TWinControl::DockDrop(TDragDockObject* Source, int X, int Y) {
    TControl* c = Source->Control;
    if (c != nullptr) {
        c->ManualDock(this, Source->DropOnControl, Source->DropAlign);
        if (!FUseDockManager) {
            TPoint p = ScreenToClient({Source->DockRect.left, Source->DockRect.top});
            c->SetBounds(p.x, p.y, c->GetWidth(), c->GetHeight());
        }
    }
    if (OnDockDrop) OnDockDrop(this, Source, X, Y);
}

// ---------------------------------------------------------------- the dock manager

void TDockTree::InsertControl(TControl* Control, TAlign InsertAt, TControl* DropCtl) {
    FZones.erase(std::remove(FZones.begin(), FZones.end(), Control), FZones.end());
    // The second control decides the direction: beside the first or below it.
    if (FZones.size() <= 1) FHorizontal = InsertAt != TAlign::alTop && InsertAt != TAlign::alBottom;
    bool before = InsertAt == TAlign::alLeft || InsertAt == TAlign::alTop;
    auto at = std::find(FZones.begin(), FZones.end(), DropCtl);
    if (at == FZones.end()) at = before ? FZones.begin() : FZones.end();
    else if (!before) ++at;
    FZones.insert(at, Control);
    ResetBounds(true);
}

void TDockTree::RemoveControl(TControl* Control) {
    auto it = std::find(FZones.begin(), FZones.end(), Control);
    if (it == FZones.end()) return;
    FZones.erase(it);
    if (!FDockSite->HasState(csDestroying)) ResetBounds(true);
}

void TDockTree::ResetBounds(bool Force) {
    (void)Force;
    if (FZones.empty()) return;
    TRect r = FDockSite->GetClientRect();
    int n = int(FZones.size());
    int span = FHorizontal ? r.right - r.left : r.bottom - r.top;
    std::vector<TControl*> zones = FZones;
    for (int i = 0; i < n; ++i) {
        int a = span * i / n, b = span * (i + 1) / n;
        if (FHorizontal) zones[size_t(i)]->SetBounds(r.left + a, r.top, b - a, r.bottom - r.top);
        else zones[size_t(i)]->SetBounds(r.left, r.top + a, r.right - r.left, b - a);
    }
}

void TDockTree::PositionDockRect(TDragDockObject* DragDockObject, const TPoint& ClientPos) {
    TControl* zone = nullptr;
    for (TControl* c : FZones)
        if (c != DragDockObject->Control && RectContains(c->GetBoundsRect(), ClientPos)) zone = c;
    TRect r = FDockSite->GetClientRect();
    DragDockObject->DropOnControl = zone;
    DragDockObject->DropAlign = TAlign::alNone;
    if (zone != nullptr) {
        // The nearest edge of the zone under the pointer; the control takes half of it.
        r = zone->GetBoundsRect();
        const int x = ClientPos.x, y = ClientPos.y;
        const int dl = x - r.left, dr = r.right - x, dt = y - r.top, db = r.bottom - y;
        const int best = std::min({dl, dr, dt, db});
        const int mx = (r.left + r.right) / 2, my = (r.top + r.bottom) / 2;
        if (best == dl) DragDockObject->DropAlign = TAlign::alLeft, r.right = mx;
        else if (best == dr) DragDockObject->DropAlign = TAlign::alRight, r.left = mx;
        else if (best == dt) DragDockObject->DropAlign = TAlign::alTop, r.bottom = my;
        else DragDockObject->DropAlign = TAlign::alBottom, r.top = my;
    }
    TPoint tl = FDockSite->ClientToScreen({r.left, r.top});
    DragDockObject->DockRect = Bounds(tl.x, tl.y, r.right - r.left, r.bottom - r.top);
}

// ---------------------------------------------------------------- the floating host

TCustomDockForm::TCustomDockForm(TComponent* AOwner) : TCustomForm(AOwner) {
    SetBorderStyle(TFormBorderStyle::bsToolWindow);
}

void TCustomDockForm::DoClose(TCloseAction& Action) {
    TCustomForm::DoClose(Action);
    Action = TCloseAction::caHide;
}

// ---------------------------------------------------------------- message routing

namespace dragdock {

bool Intercept(TControl* Receiver, TMessage& Message) {
    if (GDrag == nullptr || GDrag->Finishing) return false;
    TDrag& d = *GDrag;
    switch (Message.Msg) {
    case WM_MOUSEMOVE: {
        TPoint p = MessagePoint(Receiver, Message);
        if (d.Started) DragTo(d, p);
        else if (std::abs(p.x - d.StartPos.x) >= d.Threshold || std::abs(p.y - d.StartPos.y) >= d.Threshold)
            Start(d, p);
        return true;
    }
    case WM_LBUTTONUP: {
        if (d.Started) DragTo(d, MessagePoint(Receiver, Message));
        if (GDrag.get() == &d) Finish(true);
        return true;
    }
    case WM_SETCURSOR:
        if (!d.Started) return false;
        ShowCursor(d, d.Cursor);
        Message.Result = 1;
        return true;
    case WM_KEYDOWN:
        if (Message.WParam != VK_ESCAPE) return false;
        Finish(false);
        return true;
    case WM_CAPTURECHANGED: {
        // Another window took the mouse (a menu, another program): the drag is over.
        if (d.Source == nullptr || !d.Source->GetMouseCapture()) return false;
        Finish(false);
        return false;
    }
    default: return d.Started && IsMouseMessage(Message.Msg);
    }
}

void ForgetControl(TControl* Control) {
    if (GDrag != nullptr) {
        TDrag& d = *GDrag;
        if (d.Source == Control) {
            d.Source = nullptr;
            if (auto* o = dynamic_cast<TBaseDragControlObject*>(d.Object); o != nullptr && o->Control == Control)
                o->Control = nullptr;
            if (!d.Finishing) {
                if (d.Started && Screen != nullptr) ::tess::SetCursor(Screen->GetCursors(crDefault));
                GDrag.reset();
            }
        } else if (d.Target == Control) {
            d.Target = nullptr;
            d.Accepted = false;
            if (d.Object != nullptr) d.Object->DragTarget = nullptr;
        }
    }
    TDragAccess::Undock(Control);
}

} // namespace dragdock

} // namespace tess
