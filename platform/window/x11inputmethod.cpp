#include "platform/window/x11inputmethod.h"

#include "platform/window/inputmethod.h"

#include "platform/window/xlib.h"

#include <algorithm>
#include <cctype>
#include <clocale>
#include <map>
#include <unordered_map>

namespace tess::wnd {

extern std::string GActiveInputMethod;

namespace {

bool Utf8Locale(const std::string& Name) {
    std::string n = Name;
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return n.find("utf-8") != std::string::npos || n.find("utf8") != std::string::npos;
}

} // namespace

struct TXInputMethods::TImpl {
    Display* D = nullptr;
    std::map<std::string, XIM> Methods; // by the name asked for; null when none opened
    struct TContext {
        XIC Ic = nullptr;
        std::string Name;
    };
    std::unordered_map<Window, TContext> Contexts;

    // Opened under a UTF-8 character type, so that composed text can be any
    // character; the process keeps its own locale.
    XIM Open(const std::string& Name) {
        auto it = Methods.find(Name);
        if (it != Methods.end()) return it->second;
        const char* was = std::setlocale(LC_CTYPE, nullptr);
        std::string keep = was != nullptr ? was : "C";
        bool switched = !Utf8Locale(keep) && std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
        XIM im = nullptr;
        if (XSupportsLocale()) {
            std::string mods = Name.empty() ? std::string() : "@im=" + Name;
            XSetLocaleModifiers(mods.c_str());
            im = XOpenIM(D, nullptr, nullptr, nullptr);
            if (im == nullptr && Name != "none") {
                // A method that is not running: Xlib's own still composes.
                XSetLocaleModifiers("@im=none");
                im = XOpenIM(D, nullptr, nullptr, nullptr);
            }
        }
        if (switched) std::setlocale(LC_CTYPE, keep.c_str());
        Methods[Name] = im;
        return im;
    }

    XIC ContextFor(Window W, const std::string& Name) {
        auto it = Contexts.find(W);
        if (it != Contexts.end()) {
            if (it->second.Name == Name) return it->second.Ic;
            // One context a window: two would both see its keys.
            if (it->second.Ic != nullptr) XDestroyIC(it->second.Ic);
            Contexts.erase(it);
        }
        XIM im = Open(Name);
        XIC ic = nullptr;
        if (im != nullptr) {
            ic = XCreateIC(im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, W, XNFocusWindow, W,
                           nullptr);
            if (ic == nullptr)
                ic = XCreateIC(im, XNInputStyle, XIMPreeditNone | XIMStatusNone, XNClientWindow, W, XNFocusWindow, W,
                               nullptr);
        }
        Contexts[W] = {ic, Name};
        return ic;
    }

    XIC ForEvent(XEvent& E, HWND Focus) {
        TInputMethodChoice c = GetWindowInputMethod(Focus);
        if (!c.Open) return nullptr;
        return ContextFor(E.xany.window, c.Name);
    }
};

TXInputMethods::TXInputMethods(_XDisplay* Display) : F(std::make_unique<TImpl>()) { F->D = Display; }

TXInputMethods::~TXInputMethods() {
    for (auto& [w, c] : F->Contexts)
        if (c.Ic != nullptr) XDestroyIC(c.Ic);
    for (auto& [n, im] : F->Methods)
        if (im != nullptr) XCloseIM(im);
}

bool TXInputMethods::Filter(_XEvent& Event, HWND Focus) {
    XEvent& e = Event;
    if (e.type != KeyPress && e.type != KeyRelease) return false;
    XIC ic = F->ForEvent(e, Focus);
    GActiveInputMethod.clear();
    if (ic == nullptr) return false;
    const std::string& name = F->Contexts[e.xany.window].Name;
    GActiveInputMethod = name.empty() ? "default" : name;
    XSetICFocus(ic);
    return XFilterEvent(&e, None) == True;
}

bool TXInputMethods::LookupText(_XEvent& Event, HWND Focus, std::string& Utf8) {
    XEvent& e = Event;
    Utf8.clear();
    if (e.type != KeyPress) return false;
    XIC ic = F->ForEvent(e, Focus);
    if (ic == nullptr) return false;
    char small[64];
    KeySym ks = 0;
    Status st = 0;
    int n = Xutf8LookupString(ic, &e.xkey, small, int(sizeof small), &ks, &st);
    if (st == XBufferOverflow) {
        std::string big(size_t(n), '\0');
        n = Xutf8LookupString(ic, &e.xkey, big.data(), n, &ks, &st);
        if (st == XLookupChars || st == XLookupBoth) Utf8.assign(big.data(), size_t(std::max(0, n)));
        return true;
    }
    if (st == XLookupChars || st == XLookupBoth) Utf8.assign(small, size_t(std::max(0, n)));
    return true;
}

void TXInputMethods::FocusChanged(uint64_t W, bool In) {
    auto it = F->Contexts.find(Window(W));
    if (it == F->Contexts.end() || it->second.Ic == nullptr) return;
    if (In) XSetICFocus(it->second.Ic);
    else XUnsetICFocus(it->second.Ic);
}

void TXInputMethods::WindowGone(uint64_t W) {
    auto it = F->Contexts.find(Window(W));
    if (it == F->Contexts.end()) return;
    if (it->second.Ic != nullptr) XDestroyIC(it->second.Ic);
    F->Contexts.erase(it);
}

} // namespace tess::wnd
