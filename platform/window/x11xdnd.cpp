// The X drag-and-drop protocol, version 5, on the back end's connection.

#include "platform/window/x11xdnd.h"

#include "platform/window/windowinternal.h"
#include "platform/window/x11property.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>

#include <poll.h>

// Xlib last: it defines None, Bool and Status as macros.
#include "platform/window/xlib.h"

namespace tess::wnd {
namespace {

constexpr long kVersion = 5;
constexpr long kOldestVersion = 3;
constexpr int kAnswerMs = 2000; // a peer's reply to one message
constexpr int kFinishMs = 5000; // a target reading the data and finishing
constexpr size_t kMaxIncoming = size_t(64) << 20;
constexpr int kMaxDepth = 32; // window nesting searched for a target

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point End) {
    return int(
        std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(End - Clock::now()).count()));
}

class TXdndImpl final : public TXdnd, private IOutsideDragData {
public:
    explicit TXdndImpl(TXdndHost H) : FHost(std::move(H)), Dpy(static_cast<Display*>(FHost.Display)) {
        // One round trip for them all, in the order of TAtoms.
        static const char* const kNames[] = {"XdndAware",    "XdndEnter",      "XdndPosition",   "XdndStatus",
                                             "XdndLeave",    "XdndDrop",       "XdndFinished",   "XdndSelection",
                                             "XdndTypeList", "XdndActionCopy", "XdndActionMove", "XdndActionLink",
                                             "TARGETS",      "INCR",           "TESS_XDND"};
        static_assert(sizeof(TAtoms) == sizeof(Atom) * std::size(kNames));
        Atom got[std::size(kNames)] = {};
        XInternAtoms(Dpy, const_cast<char**>(kNames), int(std::size(kNames)), False, got);
        std::memcpy(&A, got, sizeof A);
    }

    bool Handle(void* Event) override {
        XEvent& e = *static_cast<XEvent*>(Event);
        switch (e.type) {
        case ClientMessage: return OnClientMessage(e.xclient);
        case SelectionRequest:
            if (e.xselectionrequest.selection != A.Selection) return false;
            Answer(e.xselectionrequest);
            return true;
        case SelectionClear: return e.xselectionclear.selection == A.Selection;
        default: return false;
        }
    }

    void SetAware(uint64_t W, bool Aware) override {
        if (Aware) {
            long v = kVersion;
            XChangeProperty(Dpy, ::Window(W), A.Aware, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&v), 1);
        } else {
            XDeleteProperty(Dpy, ::Window(W), A.Aware);
        }
        XFlush(Dpy);
    }

    bool DragBegin(uint64_t Source, const std::vector<std::string>& Types, IOutsideDragProvider* Provider) override {
        DragEnd();
        TOut o;
        o.Source = ::Window(Source);
        o.Provider = Provider;
        o.Time = ::Time(FHost.LastTime());
        for (const std::string& t : Types) o.Types.push_back(XInternAtom(Dpy, t.c_str(), False));
        XSetSelectionOwner(Dpy, A.Selection, o.Source, o.Time);
        if (XGetSelectionOwner(Dpy, A.Selection) != o.Source) return false;
        std::vector<long> list(o.Types.begin(), o.Types.end());
        XChangeProperty(Dpy, o.Source, A.TypeList, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(list.data()), int(list.size()));
        // The nested loop must see the pointer and the keys wherever they are.
        o.PointerGrabbed = XGrabPointer(Dpy, o.Source, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                        GrabModeAsync, GrabModeAsync, 0, 0, o.Time) == GrabSuccess;
        o.KeyboardGrabbed = XGrabKeyboard(Dpy, o.Source, True, GrabModeAsync, GrabModeAsync, o.Time) == GrabSuccess;
        o.Active = true;
        FOut = std::move(o);
        XFlush(Dpy);
        return true;
    }

    TOutsideAnswer DragMove(POINT Screen, DWORD Allowed, DWORD Wanted) override {
        TOutsideAnswer r;
        if (!FOut.Active) return r;
        long version = 0;
        ::Window target = TargetAt(Screen, r.Where, version);
        if (target != FOut.Target) {
            if (FOut.Target != 0) Send(FOut.Target, A.Leave, {long(FOut.Source), 0, 0, 0, 0});
            FOut.Target = target;
            FOut.Version = std::min(version, kVersion);
            FOut.Waiting = FOut.Pending = FOut.Accepted = false;
            if (target != 0) SendEnter();
        }
        if (target == 0) return r;
        FOut.Pt = Screen;
        FOut.Action = ActionOf(Wanted != 0 ? Wanted : Allowed);
        FOut.Allowed = Allowed;
        if (FOut.Waiting) FOut.Pending = true; // one position at a time: the next goes with the answer
        else SendPosition();
        r.Effect = FOut.Accepted ? EffectOf(FOut.AcceptedAction) & Allowed : DROPEFFECT_NONE;
        return r;
    }

    DWORD DragDrop() override {
        if (!FOut.Active || FOut.Target == 0) return DROPEFFECT_NONE;
        // The answer to the last position decides.
        WaitUntil([&] { return !FOut.Waiting || FOut.Target == 0; }, kAnswerMs);
        if (FOut.Target == 0) return DROPEFFECT_NONE;
        if (FOut.Waiting || !FOut.Accepted) {
            Send(FOut.Target, A.Leave, {long(FOut.Source), 0, 0, 0, 0});
            FOut.Target = 0;
            return DROPEFFECT_NONE;
        }
        FOut.Finished = false;
        Send(FOut.Target, A.Drop, {long(FOut.Source), 0, long(FOut.Time), 0, 0});
        FOut.Dropped = true;
        bool done = WaitUntil([&] { return FOut.Finished; }, kFinishMs);
        if (!done) return DROPEFFECT_NONE; // unknown: nothing is taken for moved
        if (FOut.Version >= 5)
            return FOut.FinishedAccepted ? EffectOf(FOut.FinishedAction) & FOut.Allowed : DROPEFFECT_NONE;
        return EffectOf(FOut.AcceptedAction) & FOut.Allowed;
    }

    void DragEnd() override {
        if (!FOut.Active) return;
        if (FOut.Target != 0 && !FOut.Dropped) Send(FOut.Target, A.Leave, {long(FOut.Source), 0, 0, 0, 0});
        if (FOut.PointerGrabbed) XUngrabPointer(Dpy, CurrentTime);
        if (FOut.KeyboardGrabbed) XUngrabKeyboard(Dpy, CurrentTime);
        // The provider goes with the drag: later requests are refused.
        if (XGetSelectionOwner(Dpy, A.Selection) == FOut.Source) XSetSelectionOwner(Dpy, A.Selection, 0, FOut.Time);
        FOut = TOut{};
        XFlush(Dpy);
    }

private:
    struct TAtoms {
        Atom Aware, Enter, Position, StatusMsg, Leave, Drop, Finished, Selection, TypeList, Copy, Move, Link, Targets,
            Incr, Prop;
    };

    // A drag of another program over one of our windows.
    struct TIn {
        ::Window Source = 0, Target = 0;
        long Version = 0;
        std::vector<std::string> Types;
        POINT Pt{};
        ::Time Time = CurrentTime;
        DWORD Keys = 0, Allowed = DROPEFFECT_NONE, Effect = DROPEFFECT_NONE;
    };

    // A drag of ours over another program's window.
    struct TOut {
        bool Active = false, PointerGrabbed = false, KeyboardGrabbed = false;
        ::Window Source = 0, Target = 0;
        long Version = 0;
        std::vector<Atom> Types;
        IOutsideDragProvider* Provider = nullptr; // borrowed for the drag
        ::Time Time = CurrentTime;
        POINT Pt{};
        Atom Action = 0, AcceptedAction = 0, FinishedAction = 0;
        DWORD Allowed = DROPEFFECT_NONE;
        bool Waiting = false, Pending = false, Accepted = false, Dropped = false, Finished = false,
             FinishedAccepted = false;
    };

    // ------------------------------------------------------------ common

    DWORD EffectOf(Atom Action) const {
        if (Action == A.Move) return DROPEFFECT_MOVE;
        if (Action == A.Link) return DROPEFFECT_LINK;
        return Action == 0 ? DROPEFFECT_NONE : DROPEFFECT_COPY;
    }

    Atom ActionOf(DWORD Effect) const {
        if (Effect & DROPEFFECT_MOVE) return A.Move;
        if (Effect & DROPEFFECT_COPY) return A.Copy;
        if (Effect & DROPEFFECT_LINK) return A.Link;
        return 0;
    }

    void Send(::Window To, Atom Type, std::initializer_list<long> Data) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.display = Dpy;
        e.xclient.window = To;
        e.xclient.message_type = Type;
        e.xclient.format = 32;
        int i = 0;
        for (long v : Data) e.xclient.data.l[i++] = v;
        XSendEvent(Dpy, To, False, NoEventMask, &e);
        XFlush(Dpy);
    }

    template <class F>
    bool WaitUntil(F Done, int Ms) {
        auto end = Clock::now() + std::chrono::milliseconds(Ms);
        while (!Done()) {
            int left = MsLeft(end);
            if (left <= 0) return false;
            FHost.PumpOnce(std::min(left, 50));
        }
        return true;
    }

    // The XdndAware version of a window, 0 when it takes no drags.
    long AwareVersion(::Window W) {
        Atom type = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        long v = 0;
        if (XGetWindowProperty(Dpy, W, A.Aware, 0, 1, False, XA_ATOM, &type, &format, &n, &after, &data) == Success &&
            data != nullptr && n == 1 && format == 32)
            v = *reinterpret_cast<long*>(data);
        if (data != nullptr) XFree(data);
        return v >= kOldestVersion ? v : 0;
    }

    // The window of another program under a screen point that takes drags: the
    // first window carrying XdndAware on the way down from the root.
    ::Window TargetAt(POINT P, TOutsideWhere& Where, long& Version) {
        ::Window w = FHost.Root;
        Where = TOutsideWhere::Other;
        for (int depth = 0; depth < kMaxDepth; ++depth) {
            int x = 0, y = 0;
            ::Window child = 0;
            if (!XTranslateCoordinates(Dpy, FHost.Root, w, P.x, P.y, &x, &y, &child) || child == 0) break;
            if (FHost.IsOurs(child)) {
                Where = TOutsideWhere::Ours;
                return 0;
            }
            if ((Version = AwareVersion(child)) != 0) {
                Where = TOutsideWhere::Foreign;
                return child;
            }
            w = child;
        }
        if (w == FHost.Root) Where = TOutsideWhere::Ours; // bare root: nothing there but us
        return 0;
    }

    std::string AtomName(Atom a) {
        std::string r;
        if (a == 0) return r;
        if (char* n = XGetAtomName(Dpy, a)) {
            r = n;
            XFree(n);
        }
        return r;
    }

    bool OnClientMessage(XClientMessageEvent& m) {
        Atom t = m.message_type;
        if (t == A.Enter) OnEnter(m);
        else if (t == A.Position) OnPosition(m);
        else if (t == A.Leave) OnLeave(m);
        else if (t == A.Drop) OnDrop(m);
        else if (t == A.StatusMsg) OnStatus(m);
        else if (t == A.Finished) OnFinished(m);
        else return false;
        return true;
    }

    // ------------------------------------------------------------ target side

    void OnEnter(XClientMessageEvent& m) {
        long version = (m.data.l[1] >> 24) & 0xFF;
        if (FIn.Source != 0 && OutsideDropSink() != nullptr) OutsideDropSink()->Leave();
        FIn = TIn{};
        if (version < kOldestVersion || version > kVersion || !FHost.IsOurs(m.window)) return;
        FIn.Source = ::Window(m.data.l[0]);
        FIn.Target = m.window;
        FIn.Version = version;
        std::vector<Atom> types;
        if (m.data.l[1] & 1) {
            Atom type = 0;
            int format = 0;
            unsigned long n = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(Dpy, FIn.Source, A.TypeList, 0, 1024, False, XA_ATOM, &type, &format, &n, &after,
                                   &data) == Success &&
                data != nullptr && format == 32) {
                auto* v = reinterpret_cast<long*>(data);
                types.assign(v, v + n);
            }
            if (data != nullptr) XFree(data);
        } else {
            for (int i = 2; i < 5; ++i)
                if (m.data.l[i] != 0) types.push_back(Atom(m.data.l[i]));
        }
        for (Atom a : types)
            if (std::string n = AtomName(a); !n.empty()) FIn.Types.push_back(n);
    }

    void OnPosition(XClientMessageEvent& m) {
        if (FIn.Source == 0 || ::Window(m.data.l[0]) != FIn.Source) return;
        FIn.Pt = {LONG((m.data.l[2] >> 16) & 0xFFFF), LONG(m.data.l[2] & 0xFFFF)};
        if (FIn.Version >= 1 && m.data.l[3] != 0) FIn.Time = ::Time(m.data.l[3]);
        // The source's action stands in for the keys: a copy reads as Ctrl held.
        Atom action = FIn.Version >= 2 ? Atom(m.data.l[4]) : A.Copy;
        bool move = action == A.Move;
        FIn.Keys = move ? DWORD(MK_LBUTTON) : DWORD(MK_LBUTTON | MK_CONTROL);
        FIn.Allowed = move ? DROPEFFECT_MOVE | DROPEFFECT_COPY : DROPEFFECT_COPY;
        IOutsideDropSink* sink = OutsideDropSink();
        DWORD e = sink != nullptr ? sink->Over(*this, FIn.Pt, FIn.Keys, FIn.Allowed) & FIn.Allowed : DROPEFFECT_NONE;
        FIn.Effect = e;
        // No rectangle: every move is reported.
        Send(FIn.Source, A.StatusMsg, {long(FIn.Target), e != DROPEFFECT_NONE ? 3 : 2, 0, 0, long(ActionOf(e))});
    }

    void OnLeave(XClientMessageEvent& m) {
        if (FIn.Source == 0 || ::Window(m.data.l[0]) != FIn.Source) return;
        FIn = TIn{};
        if (IOutsideDropSink* sink = OutsideDropSink()) sink->Leave();
    }

    void OnDrop(XClientMessageEvent& m) {
        if (FIn.Source == 0 || ::Window(m.data.l[0]) != FIn.Source) return;
        if (FIn.Version >= 1 && m.data.l[2] != 0) FIn.Time = ::Time(m.data.l[2]);
        IOutsideDropSink* sink = OutsideDropSink();
        DWORD e = DROPEFFECT_NONE;
        if (sink != nullptr && FIn.Effect != DROPEFFECT_NONE) e = sink->Drop(*this, FIn.Pt, FIn.Keys, FIn.Allowed);
        else if (sink != nullptr) sink->Leave();
        e &= FIn.Allowed;
        ::Window source = FIn.Source;
        long target = long(FIn.Target), version = FIn.Version;
        FIn = TIn{};
        Send(source, A.Finished, {target, e != DROPEFFECT_NONE ? 1 : 0, version >= 5 ? long(ActionOf(e)) : 0, 0, 0});
    }

    const std::vector<std::string>& Types() const override { return FIn.Types; }

    bool Fetch(const std::string& Type, std::string& Out) override {
        Out.clear();
        if (FIn.Source == 0 || std::find(FIn.Types.begin(), FIn.Types.end(), Type) == FIn.Types.end()) return false;
        ::Window w = FIn.Target;
        XDeleteProperty(Dpy, w, A.Prop);
        XConvertSelection(Dpy, A.Selection, XInternAtom(Dpy, Type.c_str(), False), A.Prop, w, FIn.Time);
        XFlush(Dpy);
        XEvent e;
        if (!WaitFor(e, [&](XEvent& x) { return x.type == SelectionNotify && x.xselection.requestor == w; }))
            return false;
        if (e.xselection.property == 0) return false;
        Atom type = 0;
        if (!ReadProperty(w, Out, type)) return false;
        if (type != A.Incr) return true;
        // In pieces: each new value is the next, an empty one ends it.
        Out.clear();
        for (;;) {
            XEvent p;
            if (!WaitFor(p, [&](XEvent& x) {
                    return x.type == PropertyNotify && x.xproperty.window == w && x.xproperty.atom == A.Prop &&
                           x.xproperty.state == PropertyNewValue;
                }))
                return false;
            std::string piece;
            if (!ReadProperty(w, piece, type)) return false;
            if (piece.empty()) return true;
            Out += piece;
            if (Out.size() > kMaxIncoming) return false;
        }
    }

    // Takes the first event Want accepts, leaving every other one queued for
    // the loop; false on time-out.
    template <class F>
    bool WaitFor(XEvent& Out, F Want) {
        auto end = Clock::now() + std::chrono::milliseconds(kAnswerMs);
        struct TPred {
            F* Want;
            static Bool Call(Display*, XEvent* e, XPointer p) { return (*reinterpret_cast<TPred*>(p)->Want)(*e); }
        } pred{&Want};
        for (;;) {
            if (XCheckIfEvent(Dpy, &Out, &TPred::Call, reinterpret_cast<XPointer>(&pred))) return true;
            int left = MsLeft(end);
            if (left <= 0) return false;
            pollfd p{ConnectionNumber(Dpy), POLLIN, 0};
            poll(&p, 1, std::min(left, 20));
        }
    }

    // Reads and deletes the property the data came in.
    bool ReadProperty(::Window W, std::string& Out, Atom& Type) {
        int format = 0;
        return ReadWholeProperty(Dpy, W, A.Prop, kMaxIncoming, Out, Type, format);
    }

    // ------------------------------------------------------------ source side

    void SendEnter() {
        long more = FOut.Types.size() > 3 ? 1 : 0;
        long t[3] = {0, 0, 0};
        for (size_t i = 0; i < std::min<size_t>(3, FOut.Types.size()); ++i) t[i] = long(FOut.Types[i]);
        Send(FOut.Target, A.Enter, {long(FOut.Source), (FOut.Version << 24) | more, t[0], t[1], t[2]});
    }

    void SendPosition() {
        FOut.Waiting = true;
        FOut.Pending = false;
        long xy = (long(FOut.Pt.x & 0xFFFF) << 16) | long(FOut.Pt.y & 0xFFFF);
        Send(FOut.Target, A.Position, {long(FOut.Source), 0, xy, long(FOut.Time), long(FOut.Action)});
    }

    void OnStatus(XClientMessageEvent& m) {
        if (!FOut.Active || ::Window(m.data.l[0]) != FOut.Target || m.window != FOut.Source) return;
        FOut.Waiting = false;
        FOut.Accepted = (m.data.l[1] & 1) != 0;
        FOut.AcceptedAction = FOut.Accepted ? (FOut.Version >= 2 ? Atom(m.data.l[4]) : A.Copy) : 0;
        if (FOut.Accepted && FOut.AcceptedAction == 0) FOut.AcceptedAction = A.Copy;
        if (FOut.Pending && !FOut.Dropped) SendPosition();
    }

    void OnFinished(XClientMessageEvent& m) {
        if (!FOut.Active || ::Window(m.data.l[0]) != FOut.Target || m.window != FOut.Source) return;
        FOut.Finished = true;
        FOut.FinishedAccepted = (m.data.l[1] & 1) != 0;
        FOut.FinishedAction = Atom(m.data.l[2]);
    }

    void Answer(XSelectionRequestEvent& q) {
        XEvent ev = SelectionReplyTo(q);
        Atom prop = q.property != 0 ? q.property : q.target;
        if (FOut.Active && FOut.Provider != nullptr && q.owner == FOut.Source) {
            if (q.target == A.Targets) {
                std::vector<long> v(FOut.Types.begin(), FOut.Types.end());
                v.push_back(long(A.Targets));
                XChangeProperty(Dpy, q.requestor, prop, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(v.data()), int(v.size()));
                ev.xselection.property = prop;
            } else if (std::find(FOut.Types.begin(), FOut.Types.end(), q.target) != FOut.Types.end()) {
                std::string data;
                // A drag carries a little text; what one request cannot hold is refused.
                size_t limit = size_t(XMaxRequestSize(Dpy)) * 4 - 256;
                if (FOut.Provider->Provide(AtomName(q.target), data) && data.size() <= limit) {
                    XChangeProperty(Dpy, q.requestor, prop, q.target, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
                    ev.xselection.property = prop;
                }
            }
        }
        XSendEvent(Dpy, q.requestor, False, NoEventMask, &ev);
        XFlush(Dpy);
    }

    TXdndHost FHost;
    Display* Dpy;
    TAtoms A{};
    TIn FIn;
    TOut FOut;
};

} // namespace

std::unique_ptr<TXdnd> MakeXdnd(TXdndHost Host) { return std::make_unique<TXdndImpl>(std::move(Host)); }

} // namespace tess::wnd
