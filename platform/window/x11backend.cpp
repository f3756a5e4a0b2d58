// The X11 back end: each top-level window is an X window showing its back
// buffer; X events become our input. Only the window thread talks to the server.

#include "platform/sys/sysutils.h"
#include "platform/window/windowcore.h"
#include "platform/window/windowinternal.h"
#include "platform/window/x11inputmethod.h"
#include "platform/window/x11xdnd.h"

#include <algorithm>

#include "platform/window/xlib.h"

#include <cstring>
#include <iterator>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <poll.h>

namespace tess::wnd {
namespace {

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

struct TAtoms {
    Atom Protocols, DeleteWindow, NetWmName, Utf8, NetWmState, NetWmStateAbove, NetWmStateHidden, Opacity, ActiveWindow,
        MotifHints, WindowType, TypeDialog, TypeNormal, TypeUtility, WorkArea, ClientLeader;
};

constexpr std::pair<Atom TAtoms::*, const char*> kAtomNames[] = {
    {&TAtoms::Protocols, "WM_PROTOCOLS"},
    {&TAtoms::DeleteWindow, "WM_DELETE_WINDOW"},
    {&TAtoms::NetWmName, "_NET_WM_NAME"},
    {&TAtoms::Utf8, "UTF8_STRING"},
    {&TAtoms::NetWmState, "_NET_WM_STATE"},
    {&TAtoms::NetWmStateAbove, "_NET_WM_STATE_ABOVE"},
    {&TAtoms::NetWmStateHidden, "_NET_WM_STATE_HIDDEN"},
    {&TAtoms::Opacity, "_NET_WM_WINDOW_OPACITY"},
    {&TAtoms::ActiveWindow, "_NET_ACTIVE_WINDOW"},
    {&TAtoms::MotifHints, "_MOTIF_WM_HINTS"},
    {&TAtoms::WindowType, "_NET_WM_WINDOW_TYPE"},
    {&TAtoms::TypeDialog, "_NET_WM_WINDOW_TYPE_DIALOG"},
    {&TAtoms::TypeNormal, "_NET_WM_WINDOW_TYPE_NORMAL"},
    {&TAtoms::TypeUtility, "_NET_WM_WINDOW_TYPE_UTILITY"},
    {&TAtoms::WorkArea, "_NET_WORKAREA"},
    {&TAtoms::ClientLeader, "WM_CLIENT_LEADER"},
};

int VirtualKey(KeySym ks) {
    if (ks >= XK_a && ks <= XK_z) return int('A' + (ks - XK_a));
    if (ks >= XK_A && ks <= XK_Z) return int('A' + (ks - XK_A));
    if (ks >= XK_0 && ks <= XK_9) return int('0' + (ks - XK_0));
    if (ks >= XK_F1 && ks <= XK_F24) return VK_F1 + int(ks - XK_F1);
    if (ks >= XK_KP_0 && ks <= XK_KP_9) return VK_NUMPAD0 + int(ks - XK_KP_0);
    switch (ks) {
    case XK_BackSpace: return VK_BACK;
    case XK_Tab:
    case XK_ISO_Left_Tab: return VK_TAB;
    case XK_Return:
    case XK_KP_Enter: return VK_RETURN;
    case XK_Escape: return VK_ESCAPE;
    case XK_Shift_L: return VK_LSHIFT;
    case XK_Shift_R: return VK_RSHIFT;
    case XK_Control_L: return VK_LCONTROL;
    case XK_Control_R: return VK_RCONTROL;
    case XK_Alt_L:
    case XK_Meta_L: return VK_LMENU;
    case XK_Alt_R:
    case XK_Meta_R:
    case XK_ISO_Level3_Shift: return VK_RMENU;
    case XK_Pause: return VK_PAUSE;
    case XK_Caps_Lock: return VK_CAPITAL;
    case XK_space: return VK_SPACE;
    case XK_Prior:
    case XK_KP_Prior: return VK_PRIOR;
    case XK_Next:
    case XK_KP_Next: return VK_NEXT;
    case XK_End:
    case XK_KP_End: return VK_END;
    case XK_Home:
    case XK_KP_Home: return VK_HOME;
    case XK_Left:
    case XK_KP_Left: return VK_LEFT;
    case XK_Up:
    case XK_KP_Up: return VK_UP;
    case XK_Right:
    case XK_KP_Right: return VK_RIGHT;
    case XK_Down:
    case XK_KP_Down: return VK_DOWN;
    case XK_Insert:
    case XK_KP_Insert: return VK_INSERT;
    case XK_Delete:
    case XK_KP_Delete: return VK_DELETE;
    case XK_KP_Multiply: return VK_MULTIPLY;
    case XK_KP_Add: return VK_ADD;
    case XK_KP_Separator: return VK_SEPARATOR;
    case XK_KP_Subtract: return VK_SUBTRACT;
    case XK_KP_Decimal: return VK_DECIMAL;
    case XK_KP_Divide: return VK_DIVIDE;
    case XK_Num_Lock: return VK_NUMLOCK;
    case XK_Scroll_Lock: return VK_SCROLL;
    case XK_Super_L: return VK_LWIN;
    case XK_Super_R: return VK_RWIN;
    case XK_Menu: return VK_APPS;
    case XK_semicolon: return 0xBA;
    case XK_equal: return 0xBB;
    case XK_comma: return 0xBC;
    case XK_minus: return 0xBD;
    case XK_period: return 0xBE;
    case XK_slash: return 0xBF;
    case XK_grave: return 0xC0;
    case XK_bracketleft: return 0xDB;
    case XK_backslash: return 0xDC;
    case XK_bracketright: return 0xDD;
    case XK_apostrophe: return 0xDE;
    default: return 0;
    }
}

// The character a key stands for, from the keysym with the modifiers applied.
char32_t KeyChar(KeySym ks, int vk) {
    if (vk == VK_BACK) return 8;
    if (vk == VK_TAB) return 9;
    if (vk == VK_RETURN) return 13;
    if (vk == VK_ESCAPE) return 27;
    if (ks >= 0x20 && ks <= 0x7E) return char32_t(ks);
    if (ks >= 0xA0 && ks <= 0xFF) return char32_t(ks);
    if ((ks & 0xFF000000) == 0x01000000) return char32_t(ks & 0x00FFFFFF);
    if (ks >= XK_KP_0 && ks <= XK_KP_9) return char32_t('0' + (ks - XK_KP_0));
    switch (ks) {
    case XK_KP_Decimal: return '.';
    case XK_KP_Separator: return ',';
    case XK_KP_Add: return '+';
    case XK_KP_Subtract: return '-';
    case XK_KP_Multiply: return '*';
    case XK_KP_Divide: return '/';
    default: return 0;
    }
}

unsigned FontCursor(uintptr_t id) {
    switch (id) {
    case IDC_IBEAM: return XC_xterm;
    case IDC_WAIT: return XC_watch;
    case IDC_CROSS: return XC_crosshair;
    case IDC_UPARROW: return XC_sb_up_arrow;
    case IDC_SIZENWSE: return XC_bottom_right_corner;
    case IDC_SIZENESW: return XC_bottom_left_corner;
    case IDC_SIZEWE: return XC_sb_h_double_arrow;
    case IDC_SIZENS: return XC_sb_v_double_arrow;
    case IDC_SIZEALL: return XC_fleur;
    case IDC_NO: return XC_X_cursor;
    case IDC_HAND: return XC_hand2;
    case IDC_APPSTARTING: return XC_watch;
    case IDC_HELP: return XC_question_arrow;
    default: return XC_left_ptr;
    }
}

class TX11 : public TBackend {
public:
    ~TX11() override {
        FXdnd.reset();
        FInputMethods.reset();
        if (FDisplay != nullptr && FLeader != 0) XDestroyWindow(FDisplay, FLeader);
        if (FDisplay != nullptr) XCloseDisplay(FDisplay);
    }

    bool Open() override {
        FDisplay = XOpenDisplay(nullptr);
        if (FDisplay == nullptr) return false;
        XSetErrorHandler(&IgnoreErrors);
        FScreen = DefaultScreen(FDisplay);
        FRoot = RootWindow(FDisplay, FScreen);
        FVisual = DefaultVisual(FDisplay, FScreen);
        FDepth = DefaultDepth(FDisplay, FScreen);
        FGc = DefaultGC(FDisplay, FScreen);
        // One round trip for them all: each is a wait for the server, and a long one under load.
        constexpr size_t n = std::size(kAtomNames);
        char* names[n];
        Atom got[n] = {};
        for (size_t i = 0; i < n; ++i) names[i] = const_cast<char*>(kAtomNames[i].second);
        XInternAtoms(FDisplay, names, int(n), False, got);
        for (size_t i = 0; i < n; ++i) A.*kAtomNames[i].first = got[i];
        // Never shown: it stands for the program, so that the window manager
        // knows all our windows as one group. A box of the program is then
        // allowed the focus while the window it belongs to is still on its way.
        FLeader = XCreateSimpleWindow(FDisplay, FRoot, 0, 0, 1, 1, 0, 0, 0);
        SetGroup(FLeader);
        TXdndHost host;
        host.Display = FDisplay;
        host.Root = FRoot;
        host.IsOurs = [this](uint64_t w) { return FWindows.count(Window(w)) != 0; };
        host.LastTime = [this] { return uint64_t(FLastTime); };
        host.PumpOnce = [this](int Ms) {
            if (XPending(FDisplay) == 0) {
                pollfd p{ConnectionNumber(FDisplay), POLLIN, 0};
                poll(&p, 1, Ms);
            }
            ProcessEvents();
        };
        FXdnd = MakeXdnd(std::move(host));
        FInputMethods = std::make_unique<TXInputMethods>(FDisplay);
        return true;
    }

    int Descriptor() override { return ConnectionNumber(FDisplay); }

    // Any round trip (a property read, a blocked write of a large image) moves
    // what the server sent into Xlib's queue, off the socket.
    bool EventsQueued() override { return XEventsQueued(FDisplay, QueuedAlready) > 0; }

    void ProcessEvents() override {
        while (XPending(FDisplay) > 0) {
            XEvent e;
            XNextEvent(FDisplay, &e);
            Handle(e);
        }
    }

    void CreateNative(TWnd& W) override {
        XSetWindowAttributes a{};
        a.background_pixmap = 0; // none: our buffer paints everything
        a.bit_gravity = NorthWestGravity;
        a.event_mask = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                       ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask | FocusChangeMask |
                       PropertyChangeMask;
        // Popups that never take the focus (hints, drop-down lists) are not managed.
        a.override_redirect = (W.Style & WS_POPUP) && (W.ExStyle & WS_EX_NOACTIVATE) ? True : False;
        int w = std::max(1, int(W.Rect.right - W.Rect.left)), h = std::max(1, int(W.Rect.bottom - W.Rect.top));
        Window x =
            XCreateWindow(FDisplay, FRoot, W.Rect.left, W.Rect.top, unsigned(w), unsigned(h), 0, FDepth, InputOutput,
                          FVisual, CWBackPixmap | CWBitGravity | CWEventMask | CWOverrideRedirect, &a);
        W.Top->Native = x;
        FWindows[x] = W.Handle;
        XSetWMProtocols(FDisplay, x, &A.DeleteWindow, 1);
        XClassHint cls;
        std::string res = "tessarine", name = W.ClassName;
        cls.res_name = res.data();
        cls.res_class = name.data();
        XSetClassHint(FDisplay, x, &cls);
        SetGroup(x);
        if (TWnd* owner = Find(W.Owner); owner != nullptr && owner->Top && owner->Top->Native != 0)
            XSetTransientForHint(FDisplay, x, Window(owner->Top->Native));
        // Frame: borderless popups carry no decorations.
        bool captioned = (W.Style & WS_CAPTION) == WS_CAPTION || (W.Style & WS_THICKFRAME);
        if (!captioned) {
            long hints[5] = {2, 0, 0, 0, 0}; // flags: decorations; decorations: none
            XChangeProperty(FDisplay, x, A.MotifHints, A.MotifHints, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(hints), 5);
        }
        Atom type = (W.ExStyle & WS_EX_DLGMODALFRAME) ? A.TypeDialog
                    : (W.ExStyle & WS_EX_TOOLWINDOW)  ? A.TypeUtility
                                                      : A.TypeNormal;
        XChangeProperty(FDisplay, x, A.WindowType, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&type), 1);
        SetTitle(W);
        SetSizeHints(W);
        if (W.ExStyle & WS_EX_TOPMOST) SetTopmost(W, true);
    }

    void DestroyNative(TWnd& W) override {
        Window x = Window(W.Top->Native);
        Forget(x);
        FWindows.erase(x);
        XDestroyWindow(FDisplay, x);
        W.Top->Native = 0;
        XFlush(FDisplay);
    }

    void SetTitle(TWnd& W) override {
        Window x = Window(W.Top->Native);
        XStoreName(FDisplay, x, W.Text.c_str());
        XChangeProperty(FDisplay, x, A.NetWmName, A.Utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(W.Text.data()), int(W.Text.size()));
    }

    void SetGeometry(TWnd& W) override {
        Window x = Window(W.Top->Native);
        int w = std::max(1, int(W.Rect.right - W.Rect.left)), h = std::max(1, int(W.Rect.bottom - W.Rect.top));
        SetSizeHints(W);
        XMoveResizeWindow(FDisplay, x, W.Rect.left, W.Rect.top, unsigned(w), unsigned(h));
    }

    void SetVisible(TWnd& W, bool Show) override {
        Window x = Window(W.Top->Native);
        if (Show) {
            SetSizeHints(W);
            XMapRaised(FDisplay, x);
        } else {
            XWithdrawWindow(FDisplay, x, FScreen);
            FExposed.erase(x);
            if (FFocusWanted == x) FFocusWanted = 0;
        }
        XFlush(FDisplay);
    }

    void SetIconic(TWnd& W, bool Iconic) override {
        Window x = Window(W.Top->Native);
        if (Iconic) XIconifyWindow(FDisplay, x, FScreen);
        else XMapRaised(FDisplay, x);
        XFlush(FDisplay);
    }

    void Raise(TWnd& W, bool Activate) override {
        Window x = Window(W.Top->Native);
        if (!W.Top->Mapped) return;
        XRaiseWindow(FDisplay, x);
        if (Activate) {
            TakeFocus(x);
            // A window just shown is not viewable until the window manager has
            // framed and mapped it, and the server refuses it the focus until
            // then; a window manager may also turn the request down while the
            // focus is still on its way to a window of ours. It is wanted
            // until it arrives: asked again when the window is first exposed.
            FFocusWanted = x;
        }
        XFlush(FDisplay);
    }

    // Names the program's group on a window: its leader, and that it takes
    // the focus when given it.
    void SetGroup(Window x) {
        long hints[9] = {};
        hints[0] = InputHint | WindowGroupHint;
        hints[1] = True;
        hints[8] = long(FLeader);
        XChangeProperty(FDisplay, x, XA_WM_HINTS, XA_WM_HINTS, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(hints), 9);
        long leader = long(FLeader);
        XChangeProperty(FDisplay, x, A.ClientLeader, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&leader), 1);
    }

    // Asks the window manager to activate x; without one, takes the focus directly.
    void TakeFocus(Window x) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = x;
        e.xclient.message_type = A.ActiveWindow;
        e.xclient.format = 32;
        e.xclient.data.l[0] = 1;
        e.xclient.data.l[1] = long(FLastTime);
        XSendEvent(FDisplay, FRoot, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        // Without asking first whether the window is viewable: the server
        // refuses the focus of one that is not, and that error is ignored.
        XSetInputFocus(FDisplay, x, RevertToParent, CurrentTime);
    }

    // The window the program made active got no focus while it was not yet
    // viewable: now that it is, it takes it, unless the program has meanwhile
    // made another window active.
    void FocusWhenShown(Window x) {
        if (FFocusWanted != x) return;
        FFocusWanted = 0;
        TWnd* W = Top(x);
        if (W == nullptr || Ts().Active != W->Handle) return;
        TakeFocus(x);
        XFlush(FDisplay);
    }

    void SetTopmost(TWnd& W, bool On) override {
        Window x = Window(W.Top->Native);
        if (W.Top->Mapped) {
            XEvent e{};
            e.xclient.type = ClientMessage;
            e.xclient.window = x;
            e.xclient.message_type = A.NetWmState;
            e.xclient.format = 32;
            e.xclient.data.l[0] = On ? 1 : 0;
            e.xclient.data.l[1] = long(A.NetWmStateAbove);
            e.xclient.data.l[3] = 1;
            XSendEvent(FDisplay, FRoot, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        } else if (On) {
            XChangeProperty(FDisplay, x, A.NetWmState, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&A.NetWmStateAbove), 1);
        } else {
            XDeleteProperty(FDisplay, x, A.NetWmState);
        }
    }

    void SetOpacity(TWnd& W) override {
        Window x = Window(W.Top->Native);
        if (W.Top->Alpha == 255) {
            XDeleteProperty(FDisplay, x, A.Opacity);
            return;
        }
        unsigned long v = 0x01010101ul * W.Top->Alpha;
        XChangeProperty(FDisplay, x, A.Opacity, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&v),
                        1);
    }

    void SetColourKey(TWnd& W) override {
        Window x = Window(W.Top->Native);
        if (!W.Top->HasKey) {
            XShapeCombineMask(FDisplay, x, ShapeBounding, 0, 0, 0, ShapeSet);
            return;
        }
        ApplyShape(W);
    }

    void SetSizeHints(TWnd& W) override {
        Window x = Window(W.Top->Native);
        XSizeHints* h = XAllocSizeHints();
        h->flags = USPosition | USSize | PPosition | PSize;
        h->x = W.Rect.left;
        h->y = W.Rect.top;
        h->width = W.Rect.right - W.Rect.left;
        h->height = W.Rect.bottom - W.Rect.top;
        if (W.Top->MinSize.x > 0 || W.Top->MinSize.y > 0) {
            h->flags |= PMinSize;
            h->min_width = W.Top->MinSize.x;
            h->min_height = W.Top->MinSize.y;
        }
        if (W.Top->MaxSize.x > 0 || W.Top->MaxSize.y > 0) {
            h->flags |= PMaxSize;
            h->max_width = W.Top->MaxSize.x > 0 ? W.Top->MaxSize.x : 32767;
            h->max_height = W.Top->MaxSize.y > 0 ? W.Top->MaxSize.y : 32767;
        }
        // A window without a sizing frame keeps its size.
        if (!(W.Style & WS_THICKFRAME)) {
            h->flags |= PMinSize | PMaxSize;
            h->min_width = h->max_width = h->width;
            h->min_height = h->max_height = h->height;
        }
        XSetWMNormalHints(FDisplay, x, h);
        XFree(h);
    }

    void SetCursor(TWnd& W, HCURSOR C) override {
        Cursor xc = CursorFor(C);
        Window x = Window(W.Top->Native);
        // Only a change goes to the server; the caller flushes once for all
        // its windows.
        auto [it, fresh] = FDefined.try_emplace(x, xc);
        if (!fresh && it->second == xc) return;
        it->second = xc;
        XDefineCursor(FDisplay, x, xc);
    }

    void Present(TWnd& W, const RECT& R) override {
        TTopLevel& t = *W.Top;
        if (FDepth != 24 && FDepth != 32) return;
        int x = std::max(0, int(R.left)), y = std::max(0, int(R.top));
        int r = std::min(t.Width, int(R.right)), b = std::min(t.Height, int(R.bottom));
        if (r <= x || b <= y) return;
        XImage* img = XCreateImage(FDisplay, FVisual, unsigned(FDepth), ZPixmap, 0, reinterpret_cast<char*>(t.Pixels()),
                                   unsigned(t.Width), unsigned(t.Height), 32, t.Width * 4);
        if (img == nullptr) return;
        XPutImage(FDisplay, Window(t.Native), FGc, img, x, y, x, y, unsigned(r - x), unsigned(b - y));
        img->data = nullptr; // the buffer stays ours
        XDestroyImage(img);
        if (t.HasKey) ApplyShape(W);
    }

    void Flush() override { XFlush(FDisplay); }

    void SetDropAware(TWnd& W, bool Aware) override {
        W.Top->DropAware = Aware;
        FXdnd->SetAware(W.Top->Native, Aware);
    }
    bool DragBegin(TWnd& W, const std::vector<std::string>& Types, IOutsideDragProvider* Provider) override {
        return FXdnd->DragBegin(W.Top->Native, Types, Provider);
    }
    TOutsideAnswer DragMove(POINT Screen, DWORD Allowed, DWORD Wanted) override {
        return FXdnd->DragMove(Screen, Allowed, Wanted);
    }
    DWORD DragDrop() override { return FXdnd->DragDrop(); }
    void DragEnd() override { FXdnd->DragEnd(); }

    bool QueryPointer(POINT& P) override {
        Window root, child;
        int rx, ry, wx, wy;
        unsigned mask;
        if (!XQueryPointer(FDisplay, FRoot, &root, &child, &rx, &ry, &wx, &wy, &mask)) return false;
        P = {rx, ry};
        return true;
    }

    void WarpPointer(int X, int Y) override {
        XWarpPointer(FDisplay, 0, FRoot, 0, 0, 0, 0, X, Y);
        XFlush(FDisplay);
    }

    SIZE ScreenSize() override { return {DisplayWidth(FDisplay, FScreen), DisplayHeight(FDisplay, FScreen)}; }

    RECT WorkArea() override {
        SIZE s = ScreenSize();
        RECT r{0, 0, s.cx, s.cy};
        // The window manager's idea of it, when there is one.
        Atom type;
        int format;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(FDisplay, FRoot, A.WorkArea, 0, 4, False, XA_CARDINAL, &type, &format, &n, &after,
                               &data) == Success &&
            data != nullptr && n >= 4 && format == 32) {
            auto* v = reinterpret_cast<long*>(data);
            r = {LONG(v[0]), LONG(v[1]), LONG(v[0] + v[2]), LONG(v[1] + v[3])};
        }
        if (data != nullptr) XFree(data);
        return r;
    }

private:
    // The window's shape: every run of pixels that is not the key colour.
    void ApplyShape(TWnd& W) {
        TTopLevel& t = *W.Top;
        std::vector<XRectangle> rects;
        if (t.Store.empty()) {
            // Nothing drawn yet: all white, without making the buffer for it.
            if (t.KeyPixel != 0x00FFFFFFu) rects.push_back({0, 0, (unsigned short)t.Width, (unsigned short)t.Height});
            XShapeCombineRectangles(FDisplay, Window(t.Native), ShapeBounding, 0, 0, rects.data(), int(rects.size()),
                                    ShapeSet, YXBanded);
            return;
        }
        const uint32_t* px = t.Pixels();
        for (int y = 0; y < t.Height; ++y) {
            const uint32_t* row = &px[size_t(y) * size_t(t.Width)];
            int x = 0;
            while (x < t.Width) {
                while (x < t.Width && (row[x] & 0xFFFFFF) == t.KeyPixel) ++x;
                int start = x;
                while (x < t.Width && (row[x] & 0xFFFFFF) != t.KeyPixel) ++x;
                if (x > start) rects.push_back({short(start), short(y), (unsigned short)(x - start), 1});
            }
        }
        XShapeCombineRectangles(FDisplay, Window(t.Native), ShapeBounding, 0, 0, rects.data(), int(rects.size()),
                                ShapeSet, YXBanded);
    }

    // What is kept of a window of ours on the server, dropped as it goes.
    void Forget(Window x) {
        if (FFocusWanted == x) FFocusWanted = 0;
        FExposed.erase(x);
        FFramed.erase(x);
        FDefined.erase(x);
        FInputMethods->WindowGone(x);
    }

    // A new server window for one another program destroyed, as the form
    // stands: its title, hints, translucency, shape and drag awareness, shown
    // where the form is shown.
    void StandIn(TWnd& W) {
        const Window gone = Window(W.Top->Native);
        Forget(gone);
        FWindows.erase(gone);
        CreateNative(W);
        if (W.Top->Alpha != 255) SetOpacity(W);
        if (W.Top->HasKey) ApplyShape(W);
        if (W.Top->DropAware) FXdnd->SetAware(W.Top->Native, true);
        if (W.Top->Mapped) SetVisible(W, true);
        else XFlush(FDisplay);
    }

    TWnd* Top(Window x) {
        auto it = FWindows.find(x);
        if (it == FWindows.end()) return nullptr;
        TWnd* W = Find(it->second);
        return (W != nullptr && W->Queue->ThreadId == CurrentThreadId()) ? W : nullptr;
    }

    Cursor CursorFor(HCURSOR C) {
        auto it = FCursors.find(C);
        if (it != FCursors.end()) return it->second;
        TCursorInfo info;
        Cursor xc = 0;
        if (C == nullptr) {
            // No cursor: an empty picture.
            char zero = 0;
            Pixmap p = XCreateBitmapFromData(FDisplay, FRoot, &zero, 1, 1);
            XColor black{};
            xc = XCreatePixmapCursor(FDisplay, p, p, &black, &black, 0, 0);
            XFreePixmap(FDisplay, p);
        } else if (GetCursorInfo(C, info) && info.SystemId == 0 && !info.Pixels.empty()) {
            int bpl = (info.Width + 7) / 8;
            std::vector<char> src(size_t(bpl) * size_t(info.Height)), mask(src.size());
            for (int y = 0; y < info.Height; ++y)
                for (int x = 0; x < info.Width; ++x) {
                    uint8_t v = info.Pixels[size_t(y) * size_t(info.Width) + size_t(x)];
                    char bit = char(1 << (x & 7));
                    // Foreground black, background white; inverted shows as black.
                    if (v != 0) mask[size_t(y * bpl + x / 8)] |= bit;
                    if (v == 1 || v == 3) src[size_t(y * bpl + x / 8)] |= bit;
                }
            Pixmap ps = XCreateBitmapFromData(FDisplay, FRoot, src.data(), unsigned(info.Width), unsigned(info.Height));
            Pixmap pm =
                XCreateBitmapFromData(FDisplay, FRoot, mask.data(), unsigned(info.Width), unsigned(info.Height));
            XColor fg{}, bg{};
            bg.red = bg.green = bg.blue = 0xFFFF;
            fg.flags = bg.flags = DoRed | DoGreen | DoBlue;
            xc = XCreatePixmapCursor(FDisplay, ps, pm, &fg, &bg, unsigned(info.HotX), unsigned(info.HotY));
            XFreePixmap(FDisplay, ps);
            XFreePixmap(FDisplay, pm);
        } else {
            xc = XCreateFontCursor(FDisplay, FontCursor(GetCursorInfo(C, info) ? info.SystemId : IDC_ARROW));
        }
        FCursors[C] = xc;
        return xc;
    }

    void Handle(XEvent& e) {
        bool protocol = e.type == ClientMessage || e.type == SelectionRequest || e.type == SelectionClear;
        if (protocol && FXdnd->Handle(&e)) return;
        switch (e.type) {
        case Expose:
            if (FWindows.count(e.xexpose.window) != 0) FExposed.insert(e.xexpose.window);
            FocusWhenShown(e.xexpose.window);
            if (TWnd* W = Top(e.xexpose.window))
                OnExpose(W, {e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width, e.xexpose.y + e.xexpose.height});
            break;
        case ConfigureNotify:
            if (TWnd* W = Top(e.xconfigure.window)) {
                // Where the window really is on the root, frame or not. A window
                // on the root, and the window manager's own notices, say it
                // outright; only a framed window's notice needs the server.
                int rx = e.xconfigure.x, ry = e.xconfigure.y;
                if (!e.xconfigure.send_event && FFramed.count(e.xconfigure.window) != 0) {
                    Window child;
                    XTranslateCoordinates(FDisplay, e.xconfigure.window, FRoot, 0, 0, &rx, &ry, &child);
                }
                OnConfigure(W, rx, ry, e.xconfigure.width, e.xconfigure.height);
            }
            break;
        case ReparentNotify:
            if (FWindows.count(e.xreparent.window) != 0) {
                if (e.xreparent.parent == FRoot) FFramed.erase(e.xreparent.window);
                else FFramed.insert(e.xreparent.window);
                // A window manager that came up after the window was shown
                // takes it into a frame, and the focus falls to the frame:
                // the window the program made active asks again once it is
                // viewable in there.
                if (TWnd* W = Top(e.xreparent.window); W != nullptr && W->Top->Mapped && Ts().Active == W->Handle) {
                    FExposed.erase(e.xreparent.window);
                    FFocusWanted = e.xreparent.window;
                }
            }
            break;
        case ButtonPress:
        case ButtonRelease: {
            TWnd* W = Top(e.xbutton.window);
            if (W == nullptr) break;
            FLastTime = e.xbutton.time;
            bool down = e.type == ButtonPress;
            unsigned b = e.xbutton.button;
            if (b == 4 || b == 5) {
                if (down) OnMouseWheel(W, e.xbutton.x, e.xbutton.y, b == 4 ? WHEEL_DELTA : -WHEEL_DELTA, 0);
            } else if (b >= 1 && b <= 3) {
                static constexpr int map[4] = {0, 0, 2, 1};
                OnMouseButton(W, e.xbutton.x, e.xbutton.y, map[b], down, 0);
            }
            break;
        }
        case MotionNotify: {
            // Only the latest position of a run of moves matters.
            while (XPending(FDisplay) > 0) {
                XEvent next;
                XPeekEvent(FDisplay, &next);
                if (next.type != MotionNotify || next.xmotion.window != e.xmotion.window) break;
                XNextEvent(FDisplay, &e);
            }
            if (TWnd* W = Top(e.xmotion.window)) {
                FLastTime = e.xmotion.time;
                OnMouseMove(W, e.xmotion.x, e.xmotion.y, 0);
            }
            break;
        }
        case EnterNotify:
            if (TWnd* W = Top(e.xcrossing.window); W != nullptr && e.xcrossing.mode == NotifyNormal)
                OnMouseMove(W, e.xcrossing.x, e.xcrossing.y, 0);
            break;
        case LeaveNotify:
            if (TWnd* W = Top(e.xcrossing.window);
                W != nullptr && e.xcrossing.mode == NotifyNormal && e.xcrossing.detail != NotifyInferior)
                OnMouseLeaveTop(W);
            break;
        case KeyPress:
        case KeyRelease: {
            if (Top(e.xkey.window) == nullptr) break;
            FLastTime = e.xkey.time;
            // The focused control's input method sees the key first; a dead key it keeps.
            if (FInputMethods->Filter(e, Ts().Focus)) break;
            if (e.type == KeyPress && e.xkey.keycode == 0) {
                // No key of its own: text the input method composed.
                std::string text;
                if (FInputMethods->LookupText(e, Ts().Focus, text) && !text.empty()) ComposedText(text);
                break;
            }
            KeySym plain = XLookupKeysym(&e.xkey, 0);
            char buf[8];
            KeySym shifted = 0;
            XLookupString(&e.xkey, buf, sizeof buf, &shifted, nullptr);
            int vk = VirtualKey(plain);
            if (vk == 0) vk = VirtualKey(shifted);
            if (vk == 0) break;
            bool down = e.type == KeyPress;
            OnKey(vk, down, down ? KeyChar(shifted, vk) : 0, 0);
            break;
        }
        case FocusIn:
        case FocusOut:
            // The focus arrived, or the window had it and lost it: nothing more
            // to ask. The focus leaving another of our windows on its way
            // there is no reason to stop.
            if (e.xfocus.window == FFocusWanted && (e.type == FocusIn || e.xfocus.mode == NotifyNormal))
                FFocusWanted = 0;
            if (TWnd* W = Top(e.xfocus.window); W != nullptr && e.xfocus.mode == NotifyNormal) {
                FInputMethods->FocusChanged(e.xfocus.window, e.type == FocusIn);
                OnFocusChange(W, e.type == FocusIn);
            }
            break;
        case ClientMessage:
            if (e.xclient.message_type == A.Protocols && Atom(e.xclient.data.l[0]) == A.DeleteWindow)
                if (TWnd* W = Top(e.xclient.window)) OnCloseRequest(W);
            break;
        case DestroyNotify:
            // Our own windows leave FWindows before they go: this one another
            // program destroyed (xdotool windowclose, a forced close). It
            // closes as by its close box, or the program would run on with no
            // window; a new window stands in for it, so that a form that stays
            // open (it asked first, or refused) or is shown again is seen.
            if (TWnd* W = Top(e.xdestroywindow.window)) {
                StandIn(*W);
                OnCloseRequest(W);
            }
            break;
        case UnmapNotify:
            FExposed.erase(e.xunmap.window);
            // Unmapped while we want it shown: the window manager iconified it.
            if (TWnd* W = Top(e.xunmap.window); W != nullptr && W->Top->Mapped) OnIconic(W, true);
            break;
        case MapNotify:
            if (TWnd* W = Top(e.xmap.window); W != nullptr && W->Top->Iconic) OnIconic(W, false);
            break;
        default: break;
        }
    }

    // Each character as the input method's key: VK_PROCESSKEY down with it, then up.
    static void ComposedText(const std::string& Utf8) {
        for (size_t i = 0; i < Utf8.size();) {
            char32_t c = DecodeUtf8(Utf8, i);
            OnKey(VK_PROCESSKEY, true, c, 0);
            OnKey(VK_PROCESSKEY, false, 0, 0);
        }
    }

    Display* FDisplay = nullptr;
    int FScreen = 0;
    Window FRoot = 0;
    Visual* FVisual = nullptr;
    int FDepth = 24;
    GC FGc{};
    TAtoms A{};
    Time FLastTime = CurrentTime;
    Window FLeader = 0;                  // the group's leader, never mapped
    Window FFocusWanted = 0;             // activated, the focus not yet there (Raise)
    std::unordered_set<Window> FExposed; // viewable: exposed since last shown
    std::unordered_map<Window, HWND> FWindows;
    std::unordered_set<Window> FFramed; // ours, inside a window manager's frame
    std::unordered_map<HCURSOR, Cursor> FCursors;
    std::unordered_map<Window, Cursor> FDefined; // the cursor each of our windows shows
    std::unique_ptr<TXdnd> FXdnd;
    std::unique_ptr<TXInputMethods> FInputMethods;
};

} // namespace

std::unique_ptr<TBackend> MakeX11Backend() { return std::make_unique<TX11>(); }

} // namespace tess::wnd
