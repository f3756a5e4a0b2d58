// Text drag and drop with another X client (run under Xvfb). The peer is a
// small client of the X drag-and-drop protocol written here with plain Xlib,
// on its own connection and thread: it drops text on our edit, and it takes
// the text our edit drags out to its window.
#include "ui/controls/kitedit.h"

#include "platform/window/messages.h"
#include "tests/platform/x11_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>

// Xlib and what uses it last: it defines None, Bool and Status as macros.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "platform/window/x11property.h"

using namespace tess;
using namespace tess::kitedit;

namespace {

// One side of the protocol as another program speaks it.
class TPeer {
public:
    TPeer() {
        D = XOpenDisplay(nullptr);
        if (D == nullptr) return;
        Root = DefaultRootWindow(D);
        for (auto& [field, name] :
             std::initializer_list<std::pair<Atom*, const char*>>{{&Aware, "XdndAware"},
                                                                  {&Enter, "XdndEnter"},
                                                                  {&Position, "XdndPosition"},
                                                                  {&StatusMsg, "XdndStatus"},
                                                                  {&Leave, "XdndLeave"},
                                                                  {&Drop, "XdndDrop"},
                                                                  {&Finished, "XdndFinished"},
                                                                  {&Selection, "XdndSelection"},
                                                                  {&Copy, "XdndActionCopy"},
                                                                  {&Move, "XdndActionMove"},
                                                                  {&TextUtf8, "text/plain;charset=utf-8"},
                                                                  {&Utf8String, "UTF8_STRING"},
                                                                  {&Prop, "PEER_DATA"}})
            *field = XInternAtom(D, name, False);
    }
    ~TPeer() {
        if (D != nullptr) XCloseDisplay(D);
    }

    // The window under a root point that announces XdndAware, and its version.
    Window AwareAt(int X, int Y, long& Version) {
        Window w = Root;
        for (int depth = 0; depth < 16; ++depth) {
            int x, y;
            Window child = 0;
            if (!XTranslateCoordinates(D, Root, w, X, Y, &x, &y, &child) || child == 0) return 0;
            Atom type;
            int format;
            unsigned long n, after;
            unsigned char* data = nullptr;
            Version = 0;
            if (XGetWindowProperty(D, child, Aware, 0, 1, False, XA_ATOM, &type, &format, &n, &after, &data) ==
                    Success &&
                data != nullptr && n == 1)
                Version = *reinterpret_cast<long*>(data);
            if (data != nullptr) XFree(data);
            if (Version != 0) return child;
            w = child;
        }
        return 0;
    }

    void Send(Window To, Atom Type, std::initializer_list<long> L) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = To;
        e.xclient.message_type = Type;
        e.xclient.format = 32;
        int i = 0;
        for (long v : L) e.xclient.data.l[i++] = v;
        XSendEvent(D, To, False, NoEventMask, &e);
        XFlush(D);
    }

    // The next event, or false after Ms.
    bool Next(XEvent& E, int Ms = 5000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
        while (XPending(D) == 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{ConnectionNumber(D), POLLIN, 0};
            poll(&p, 1, int(std::min<long long>(left.count(), 50)));
        }
        XNextEvent(D, &E);
        return true;
    }

    Display* D = nullptr;
    Window Root = 0;
    Atom Aware, Enter, Position, StatusMsg, Leave, Drop, Finished, Selection, Copy, Move, TextUtf8, Utf8String, Prop;
};

// What the peer saw while dropping on us.
struct TDropReport {
    bool FoundAware = false, Accepted = false, Finished = false, FinishedAccepted = false;
    long Version = 0;
    Atom StatusAction = 0, FinishedAction = 0;
    std::vector<Atom> Asked; // targets our side asked the selection for
};

// The peer as a source: drops Text at a root point with the copy action,
// offering Types (more than three go in XdndTypeList).
void PeerDrops(TPeer& P, int X, int Y, const std::vector<std::string>& Types, const std::string& Text, TDropReport& R) {
    Window src = XCreateSimpleWindow(P.D, P.Root, 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(P.D, P.Selection, src, CurrentTime);
    Window target = P.AwareAt(X, Y, R.Version);
    R.FoundAware = target != 0;
    if (target == 0) return;
    std::vector<long> atoms;
    for (const std::string& t : Types) atoms.push_back(long(XInternAtom(P.D, t.c_str(), False)));
    if (atoms.size() > 3) {
        Atom typeList = XInternAtom(P.D, "XdndTypeList", False);
        XChangeProperty(P.D, src, typeList, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(atoms.data()), int(atoms.size()));
    }
    atoms.resize(std::max<size_t>(atoms.size(), 3), 0);
    long more = Types.size() > 3 ? 1 : 0;
    P.Send(target, P.Enter, {long(src), (5L << 24) | more, atoms[0], atoms[1], atoms[2]});
    P.Send(target, P.Position, {long(src), 0, (long(X) << 16) | Y, CurrentTime, long(P.Copy)});
    XEvent e;
    bool dropped = false;
    while (P.Next(e)) {
        if (e.type == ClientMessage && e.xclient.message_type == P.StatusMsg && !dropped) {
            R.Accepted = e.xclient.data.l[1] & 1;
            R.StatusAction = Atom(e.xclient.data.l[4]);
            P.Send(target, P.Drop, {long(src), 0, CurrentTime, 0, 0});
            dropped = true;
        } else if (e.type == SelectionRequest) {
            XSelectionRequestEvent& q = e.xselectionrequest;
            R.Asked.push_back(q.target);
            XChangeProperty(P.D, q.requestor, q.property, q.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(Text.data()), int(Text.size()));
            XEvent n = SelectionReplyTo(q);
            n.xselection.property = q.property;
            XSendEvent(P.D, q.requestor, False, NoEventMask, &n);
            XFlush(P.D);
        } else if (e.type == ClientMessage && e.xclient.message_type == P.Finished) {
            R.Finished = true;
            R.FinishedAccepted = e.xclient.data.l[1] & 1;
            R.FinishedAction = Atom(e.xclient.data.l[2]);
            break;
        }
    }
    XDestroyWindow(P.D, src);
    XFlush(P.D);
}

// What the peer saw as the target of our drag.
struct TTakeReport {
    std::atomic<bool> Ready{false}, Done{false};
    bool Entered = false, Left = false, Dropped = false;
    std::vector<std::string> Types;
    std::string Text;
};

// The peer as a target: a window at (X, Y) that accepts whatever action is asked.
void PeerTakes(TPeer& P, int X, int Y, TTakeReport& R) {
    Window w = XCreateSimpleWindow(P.D, P.Root, X, Y, 200, 120, 0, 0, 0xFFFFFF);
    long version = 5;
    XChangeProperty(P.D, w, P.Aware, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&version), 1);
    XSelectInput(P.D, w, StructureNotifyMask);
    XMapRaised(P.D, w);
    XEvent e;
    while (P.Next(e) && e.type != MapNotify) {
    }
    R.Ready = true;
    Window source = 0;
    while (!R.Done && P.Next(e, 15000)) {
        if (e.type != ClientMessage) continue;
        Atom t = e.xclient.message_type;
        if (t == P.Enter) {
            R.Entered = true;
            source = Window(e.xclient.data.l[0]);
            for (int i = 2; i < 5; ++i)
                if (e.xclient.data.l[i] != 0)
                    if (char* n = XGetAtomName(P.D, Atom(e.xclient.data.l[i]))) {
                        R.Types.push_back(n);
                        XFree(n);
                    }
        } else if (t == P.Position) {
            P.Send(source, P.StatusMsg, {long(w), 3, 0, 0, e.xclient.data.l[4]});
        } else if (t == P.Leave) {
            R.Left = true;
            break;
        } else if (t == P.Drop) {
            R.Dropped = true;
            XConvertSelection(P.D, P.Selection, P.TextUtf8, P.Prop, w, Time(e.xclient.data.l[2]));
            XEvent s;
            while (P.Next(s) && s.type != SelectionNotify) {
            }
            if (s.type == SelectionNotify && s.xselection.property != 0) {
                Atom type;
                int format;
                unsigned long n, after;
                unsigned char* data = nullptr;
                XGetWindowProperty(P.D, w, P.Prop, 0, 1 << 16, True, AnyPropertyType, &type, &format, &n, &after,
                                   &data);
                if (data != nullptr) {
                    R.Text.assign(reinterpret_cast<char*>(data), n);
                    XFree(data);
                }
            }
            P.Send(source, P.Finished, {long(w), R.Text.empty() ? 0 : 1, long(P.Move), 0, 0});
            break;
        }
    }
    XDestroyWindow(P.D, w);
    XFlush(P.D);
    R.Done = true;
}

class X11TextDragTest : public test::X11Test {
protected:
    void SetUp() override {
        X11Test::SetUp();
        if (IsSkipped()) return;
        F = ShownForm("Tess text drag", 60, 60, 320, 120);
        E = new TKitEdit(F);
        E->SetBounds(20, 20, 240, 24);
        E->SetParent(F);
        E->SetText("hello world");
        E->OleDropSource = true;
        E->SetOleDropTarget(true);
        PumpUntil([] { return false; }, 100);
    }
    // The screen point of a character's left edge, mid-height.
    TPoint At(int Index) {
        LRESULT pos = SendMessage(E->GetHandle(), EM_POSFROMCHAR, WPARAM(Index), 0);
        return E->ClientToScreen({GET_X_LPARAM(pos), GET_Y_LPARAM(pos) + 8});
    }
    // Selects "world" and drags it with xdotool to the screen point To; Between
    // runs as xdotool commands before the button goes up.
    void DragWorldTo(TPoint To, const std::string& Between = "") {
        ClickOn(E, 5, 8);
        PumpUntil([&] { return E->Focused(); });
        E->SetSelStart(6);
        E->SetSelLength(5);
        TPoint from = At(8);
        auto xy = [](TPoint p) { return std::to_string(p.x) + " " + std::to_string(p.y); };
        RunPumping("xdotool mousemove --sync " + xy(from) + " sleep 0.6 mousedown 1 sleep 0.2 mousemove --sync " +
                   xy({from.x + 6, from.y}) + " sleep 0.3 mousemove --sync " + xy({To.x - 5, To.y}) +
                   " sleep 0.3 mousemove --sync " + xy(To) + " sleep 0.5 " + Between + " mouseup 1");
        PumpUntil([] { return false; }, 200);
    }
    TForm* F = nullptr;
    TKitEdit* E = nullptr;
};

TEST_F(X11TextDragTest, TextDroppedByAnotherClientArrivesAtTheCaretPlace) {
    struct Case {
        const char* What;
        std::vector<std::string> Types;
        const char* Asked; // the type our side reads; empty: the drop is refused
        const char* Want;
    } cases[] = {
        // Only the first line of a dropped text is taken.
        {"UTF-8 text in the message",
         {"text/plain;charset=utf-8", "UTF8_STRING"},
         "text/plain;charset=utf-8",
         "hello big world"},
        {"types from XdndTypeList",
         {"image/png", "text/html", "application/x-other", "UTF8_STRING"},
         "UTF8_STRING",
         "hello big world"},
        {"nothing it reads", {"image/png"}, "", "hello world"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        E->SetText("hello world");
        TPeer peer;
        ASSERT_NE(peer.D, nullptr);
        TPoint at = At(6);
        TDropReport r;
        std::atomic<bool> done{false};
        std::thread client([&] {
            PeerDrops(peer, at.x, at.y, c.Types, "big \nsecond line", r);
            done = true;
        });
        PumpUntil([&] { return done.load(); }, 10000);
        client.join();
        const bool taken = *c.Asked != 0;
        EXPECT_TRUE(r.FoundAware);
        EXPECT_EQ(r.Version, 5);
        EXPECT_EQ(r.Accepted, taken);
        EXPECT_EQ(r.StatusAction, taken ? peer.Copy : 0);
        EXPECT_TRUE(r.Finished);
        EXPECT_EQ(r.FinishedAccepted, taken);
        EXPECT_EQ(r.FinishedAction, taken ? peer.Copy : 0);
        if (taken) {
            ASSERT_FALSE(r.Asked.empty());
            EXPECT_EQ(r.Asked.front(), XInternAtom(peer.D, c.Asked, False));
        } else {
            EXPECT_TRUE(r.Asked.empty());
        }
        EXPECT_EQ(E->GetText(), c.Want);
        EXPECT_EQ(E->GetDropCaret().x, -1);
    }
}

TEST_F(X11TextDragTest, OurDragGoesToAnotherClientAsAMove) {
    TPeer peer;
    ASSERT_NE(peer.D, nullptr);
    TTakeReport r;
    std::thread client([&] { PeerTakes(peer, 450, 60, r); });
    PumpUntil([&] { return r.Ready.load(); });
    DragWorldTo({520, 110});
    PumpUntil([&] { return r.Done.load(); }, 6000);
    r.Done = true;
    client.join();
    EXPECT_TRUE(r.Entered);
    EXPECT_TRUE(r.Dropped);
    EXPECT_NE(std::find(r.Types.begin(), r.Types.end(), "text/plain;charset=utf-8"), r.Types.end());
    EXPECT_EQ(r.Text, "world");
    // The peer took it as a move: the text left our edit.
    EXPECT_EQ(E->GetText(), "hello ");
}

TEST_F(X11TextDragTest, EscapeCancelsADragOverAnotherClient) {
    TPeer peer;
    ASSERT_NE(peer.D, nullptr);
    TTakeReport r;
    std::thread client([&] { PeerTakes(peer, 450, 60, r); });
    PumpUntil([&] { return r.Ready.load(); });
    DragWorldTo({520, 110}, "key Escape sleep 0.3");
    PumpUntil([&] { return r.Done.load(); }, 6000);
    r.Done = true;
    client.join();
    EXPECT_TRUE(r.Entered);
    EXPECT_TRUE(r.Left);
    EXPECT_FALSE(r.Dropped);
    EXPECT_EQ(E->GetText(), "hello world");
}

} // namespace
