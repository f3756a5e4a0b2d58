// The clipboard: a store inside the process and, on X11, the CLIPBOARD selection.
// Putting data there makes the program the selection's owner, and it answers
// other programs from the store; while another program owns the selection,
// reading asks that program and waits for the answer. The X side has a
// connection of its own, watched by the loop of the thread that first used it;
// other threads only see the store.

#include "platform/window/clipboard.h"

#include "platform/window/window.h"
#include "platform/window/x11property.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <poll.h>

// Xlib last: it defines None, Bool and Status as macros.
#include "platform/window/xlib.h"

namespace tess {

namespace {

struct TClipboardState {
    std::mutex Lock;
    std::map<UINT, HGLOBAL> Data;
    std::vector<std::string> Names; // private formats from 0xC000 upward
    bool Open = false;
    uint64_t OpenThread = 0;
    HWND OpenWindow = nullptr;
    HWND Owner = nullptr;
    bool Changed = false; // set or emptied since it was opened
    ~TClipboardState() {
        for (auto& [format, block] : Data) GlobalFree(block);
    }
};

TClipboardState& State() {
    // An object of the unit rather than a block never freed: a plug-in that
    // carries its own copy of this code and is unloaded takes it along.
    static TClipboardState s;
    return s;
}

constexpr UINT FirstPrivate = 0xC000;
// Data from another program beyond this is refused.
constexpr size_t MaxIncoming = size_t(256) << 20;

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

bool HeldByCaller(TClipboardState& s) { return s.Open && s.OpenThread == GetCurrentThreadIdForWindows(); }

// While the caller is putting data there, the store is what counts.
bool Putting() {
    TClipboardState& s = State();
    std::lock_guard<std::mutex> g(s.Lock);
    return HeldByCaller(s) && s.Changed;
}

void FreeAll(TClipboardState& s) {
    for (auto& [format, block] : s.Data) GlobalFree(block);
    s.Data.clear();
}

std::string BlockBytes(HGLOBAL Block) {
    std::string r;
    if (Block == nullptr) return r;
    const char* p = static_cast<const char*>(GlobalLock(Block));
    if (p != nullptr) r.assign(p, GlobalSize(Block));
    GlobalUnlock(Block);
    return r;
}

HGLOBAL NewBlock(const std::string& Bytes) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, std::max<size_t>(Bytes.size(), 1));
    if (h == nullptr) return nullptr;
    void* p = GlobalLock(h);
    if (!Bytes.empty()) std::memcpy(p, Bytes.data(), Bytes.size());
    GlobalUnlock(h);
    return h;
}

// Text between the program (CR LF, closing zero) and other programs (LF).
std::string ToOutside(const std::string& Block) {
    std::string t(Block.c_str(), strnlen(Block.c_str(), Block.size()));
    std::string r;
    r.reserve(t.size());
    for (size_t i = 0; i < t.size(); ++i)
        if (!(t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n')) r += t[i];
    return r;
}

std::string ToInside(const std::string& Text) {
    std::string r;
    r.reserve(Text.size() + Text.size() / 16 + 1);
    for (size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] == '\0') break;
        if (Text[i] == '\n' && (i == 0 || Text[i - 1] != '\r')) r += '\r';
        r += Text[i];
    }
    r += '\0';
    return r;
}

std::string Latin1ToUtf8(const std::string& s) {
    std::string r;
    for (unsigned char c : s) {
        if (c < 0x80) r += char(c);
        else {
            r += char(0xC0 | (c >> 6));
            r += char(0x80 | (c & 0x3F));
        }
    }
    return r;
}

std::string Utf8ToLatin1(const std::string& s) {
    std::string r;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        if (i + size_t(len) > s.size()) len = 1;
        uint32_t cp = c;
        if (len == 2) cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
        r += (len == 1 && c < 0x80) || (len == 2 && cp < 0x100) ? char(cp) : '?';
        i += size_t(len);
    }
    return r;
}

// ---------------------------------------------------------------- the X side

int (*GPreviousErrorHandler)(Display*, XErrorEvent*) = nullptr;
Display* GClipDisplay = nullptr;

// A requestor that went away mid-transfer must not end the program.
int ClipErrorHandler(Display* d, XErrorEvent* e) {
    if (d == GClipDisplay || GPreviousErrorHandler == nullptr) return 0;
    return GPreviousErrorHandler(d, e);
}

class TXClipboard {
public:
    bool Init() {
        Dpy = XOpenDisplay(nullptr);
        if (Dpy == nullptr) return false;
        GClipDisplay = Dpy;
        auto prev = XSetErrorHandler(&ClipErrorHandler);
        if (prev != &ClipErrorHandler) GPreviousErrorHandler = prev;
        Win = XCreateSimpleWindow(Dpy, DefaultRootWindow(Dpy), -10, -10, 1, 1, 0, 0, 0);
        XSelectInput(Dpy, Win, PropertyChangeMask);
        Clipboard = Intern("CLIPBOARD");
        Targets = Intern("TARGETS");
        Utf8 = Intern("UTF8_STRING");
        Text = Intern("TEXT");
        TextPlain = Intern("text/plain");
        TextPlainUtf8 = Intern("text/plain;charset=utf-8");
        Incr = Intern("INCR");
        Timestamp = Intern("TIMESTAMP");
        ImageBmp = Intern("image/bmp");
        Prop = Intern("TESS_SELECTION");
        TimeProp = Intern("TESS_TIME");
        long units = XMaxRequestSize(Dpy);
        Chunk = size_t(std::max<long>(units * 4 - 256, 4096));
        Thread = GetCurrentThreadIdForWindows();
        AddLoopDescriptor(ConnectionNumber(Dpy), [this] { Drain(); });
        XFlush(Dpy);
        return true;
    }

    uint64_t Thread = 0;

    // Handles what the server has sent.
    void Drain() {
        while (XPending(Dpy) > 0) {
            XEvent e;
            XNextEvent(Dpy, &e);
            Handle(e);
        }
    }

    bool Owning() { return FOwning && XGetSelectionOwner(Dpy, Clipboard) == Win; }
    // Whether some other program holds the selection.
    bool OtherOwner() {
        ::Window w = XGetSelectionOwner(Dpy, Clipboard);
        if (w != Win && FOwning) {
            FOwning = false;
            DropLocal();
        }
        return w != 0 && w != Win;
    }

    void TakeOwnership() {
        Time t = ServerTime();
        XSetSelectionOwner(Dpy, Clipboard, Win, t);
        FOwning = XGetSelectionOwner(Dpy, Clipboard) == Win;
        FOwnTime = t;
        XFlush(Dpy);
    }

    // The program's formats the other owner offers.
    std::vector<UINT> RemoteFormats() {
        std::vector<UINT> r;
        std::string bytes;
        ::Atom type = 0;
        int format = 0;
        if (!Fetch(Targets, bytes, type, format) || format != 32) return r;
        std::vector<::Atom> atoms(bytes.size() / sizeof(long));
        for (size_t i = 0; i < atoms.size(); ++i) {
            long v;
            std::memcpy(&v, bytes.data() + i * sizeof(long), sizeof v);
            atoms[i] = ::Atom(v);
        }
        auto has = [&](::Atom a) { return std::find(atoms.begin(), atoms.end(), a) != atoms.end(); };
        if (has(Utf8) || has(XA_STRING) || has(TextPlain) || has(TextPlainUtf8) || has(Text)) r.push_back(CF_TEXT);
        if (has(ImageBmp)) r.push_back(CF_DIB);
        for (UINT f : PrivateFormats())
            if (has(FormatAtom(f))) r.push_back(f);
        return r;
    }

    // The other owner's data for a format, as the program keeps it.
    bool FetchFormat(UINT Format, std::string& Out) {
        std::string bytes;
        ::Atom type = 0;
        int format = 0;
        if (Format == CF_TEXT) {
            for (::Atom t : {Utf8, TextPlainUtf8, XA_STRING, TextPlain}) {
                if (!Fetch(t, bytes, type, format) || format != 8) {
                    // An owner that does not answer at all is not asked again.
                    if (FTimedOut) return false;
                    continue;
                }
                if (type == XA_STRING) bytes = Latin1ToUtf8(bytes);
                Out = ToInside(bytes);
                return true;
            }
            return false;
        }
        if (Format == CF_DIB) {
            if (!Fetch(ImageBmp, bytes, type, format) || format != 8 || bytes.size() <= 14) return false;
            Out = bytes.substr(14);
            return true;
        }
        if (Format >= FirstPrivate) {
            if (!Fetch(FormatAtom(Format), bytes, type, format) || format != 8) return false;
            Out = bytes;
            return true;
        }
        return false;
    }

private:
    ::Atom Intern(const char* Name) { return XInternAtom(Dpy, Name, False); }

    ::Atom FormatAtom(UINT Format) {
        auto it = FAtoms.find(Format);
        if (it != FAtoms.end()) return it->second;
        std::string name = GetClipboardFormatName(Format);
        ::Atom a = name.empty() ? 0 : XInternAtom(Dpy, name.c_str(), False);
        FAtoms[Format] = a;
        return a;
    }

    static std::vector<UINT> PrivateFormats() {
        TClipboardState& s = State();
        std::lock_guard<std::mutex> g(s.Lock);
        std::vector<UINT> r;
        for (size_t i = 0; i < s.Names.size(); ++i) r.push_back(FirstPrivate + UINT(i));
        return r;
    }

    static void DropLocal() {
        TClipboardState& s = State();
        std::lock_guard<std::mutex> g(s.Lock);
        // New data being put there will take the selection back on closing.
        if (s.Open && s.Changed) return;
        FreeAll(s);
        s.Owner = nullptr;
    }

    // Waits for an event that Want accepts, handling the others; false on time-out.
    template <class F>
    bool WaitFor(XEvent& Out, F Want, int Ms = 1000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
        XFlush(Dpy);
        for (;;) {
            while (XPending(Dpy) > 0) {
                XNextEvent(Dpy, &Out);
                if (Want(Out)) return true;
                Handle(Out);
            }
            int left = int(
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
            if (left <= 0) return false;
            pollfd p{ConnectionNumber(Dpy), POLLIN, 0};
            poll(&p, 1, left);
        }
    }

    Time ServerTime() {
        XChangeProperty(Dpy, Win, TimeProp, XA_INTEGER, 8, PropModeAppend, nullptr, 0);
        XEvent e;
        if (WaitFor(e, [&](XEvent& x) {
                return x.type == PropertyNotify && x.xproperty.window == Win && x.xproperty.atom == TimeProp;
            }))
            return e.xproperty.time;
        return CurrentTime;
    }

    // Reads and deletes our property; false when it is not there.
    bool ReadProperty(std::string& Out, ::Atom& Type, int& Format) {
        return ReadWholeProperty(Dpy, Win, Prop, MaxIncoming, Out, Type, Format);
    }

    // Asks the owner for a target and waits for it, following INCR transfers.
    bool Fetch(::Atom Target, std::string& Out, ::Atom& Type, int& Format) {
        FTimedOut = false;
        if (Target == 0) return false;
        XDeleteProperty(Dpy, Win, Prop);
        XConvertSelection(Dpy, Clipboard, Target, Prop, Win, CurrentTime);
        XEvent e;
        bool got = WaitFor(e, [&](XEvent& x) {
            return x.type == SelectionNotify && x.xselection.requestor == Win && x.xselection.selection == Clipboard;
        });
        FTimedOut = !got;
        if (!got || e.xselection.property == 0) return false;
        if (!ReadProperty(Out, Type, Format)) return false;
        if (Type != Incr) return true;
        // In pieces: each new value is the next, an empty one ends it.
        std::string all;
        for (;;) {
            XEvent p;
            if (!WaitFor(p, [&](XEvent& x) {
                    return x.type == PropertyNotify && x.xproperty.window == Win && x.xproperty.atom == Prop &&
                           x.xproperty.state == PropertyNewValue;
                }))
                return false;
            std::string piece;
            if (!ReadProperty(piece, Type, Format)) continue;
            if (piece.empty()) break;
            all += piece;
            if (all.size() > MaxIncoming) return false;
        }
        Out = std::move(all);
        return true;
    }

    struct TTransfer {
        ::Window Requestor;
        ::Atom Property;
        ::Atom Type;
        std::string Data;
        size_t Offset = 0;
        std::chrono::steady_clock::time_point Last;
    };

    // What we answer for a target: the bytes and their type.
    bool DataFor(::Atom Target, std::string& Out, ::Atom& Type) {
        // A private format is asked for by its name.
        std::string name;
        if (char* n = XGetAtomName(Dpy, Target)) {
            name = Lower(n);
            XFree(n);
        }
        TClipboardState& s = State();
        std::lock_guard<std::mutex> g(s.Lock);
        auto block = [&](UINT f) -> HGLOBAL {
            auto it = s.Data.find(f);
            return it == s.Data.end() ? nullptr : it->second;
        };
        if (Target == Utf8 || Target == Text || Target == TextPlain || Target == TextPlainUtf8 || Target == XA_STRING) {
            HGLOBAL h = block(CF_TEXT);
            if (h == nullptr) return false;
            Out = ToOutside(BlockBytes(h));
            if (Target == XA_STRING) Out = Utf8ToLatin1(Out);
            Type = Target == Text ? Utf8 : Target;
            return true;
        }
        if (Target == ImageBmp) {
            HGLOBAL h = block(CF_DIB);
            if (h == nullptr) return false;
            std::string dib = BlockBytes(h);
            if (dib.size() < 40) return false;
            // The file header in front of the packed bitmap.
            uint32_t header = 0, used = 0, compression = 0;
            uint16_t bits = 0;
            std::memcpy(&header, dib.data(), 4);
            std::memcpy(&bits, dib.data() + 14, 2);
            std::memcpy(&compression, dib.data() + 16, 4);
            std::memcpy(&used, dib.data() + 32, 4);
            uint64_t colours = used != 0 ? used : (bits <= 8 ? (1u << bits) : 0);
            uint32_t off = uint32_t(14 + header + ((compression == 3 && header == 40) ? 12 : 0) + colours * 4);
            uint32_t total = uint32_t(14 + dib.size());
            std::string file(14, '\0');
            file[0] = 'B';
            file[1] = 'M';
            std::memcpy(&file[2], &total, 4);
            std::memcpy(&file[10], &off, 4);
            Out = file + dib;
            Type = ImageBmp;
            return true;
        }
        for (auto& [f, h] : s.Data) {
            if (f < FirstPrivate || f - FirstPrivate >= s.Names.size()) continue;
            if (name.empty() || Lower(s.Names[f - FirstPrivate]) != name) continue;
            Out = BlockBytes(h);
            Type = Target;
            return true;
        }
        return false;
    }

    std::vector<::Atom> OfferedTargets() {
        std::vector<UINT> formats;
        {
            TClipboardState& s = State();
            std::lock_guard<std::mutex> g(s.Lock);
            for (auto& [f, h] : s.Data) formats.push_back(f);
        }
        std::vector<::Atom> r{Targets, Timestamp};
        for (UINT f : formats) {
            if (f == CF_TEXT) r.insert(r.end(), {Utf8, XA_STRING, Text, TextPlain, TextPlainUtf8});
            else if (f == CF_DIB) r.push_back(ImageBmp);
            else if (f >= FirstPrivate) {
                if (::Atom a = FormatAtom(f)) r.push_back(a);
            }
        }
        return r;
    }

    void Answer(XSelectionRequestEvent& q) {
        XEvent ev = SelectionReplyTo(q);
        ::Atom prop = q.property != 0 ? q.property : q.target;
        if (q.selection == Clipboard && FOwning && (q.time == CurrentTime || q.time >= FOwnTime)) {
            if (q.target == Targets) {
                std::vector<::Atom> t = OfferedTargets();
                std::vector<long> v(t.begin(), t.end());
                XChangeProperty(Dpy, q.requestor, prop, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(v.data()), int(v.size()));
                ev.xselection.property = prop;
            } else if (q.target == Timestamp) {
                long t = long(FOwnTime);
                XChangeProperty(Dpy, q.requestor, prop, XA_INTEGER, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(&t), 1);
                ev.xselection.property = prop;
            } else {
                std::string data;
                ::Atom type = 0;
                if (DataFor(q.target, data, type)) {
                    if (data.size() > Chunk) {
                        // Too big for one request: announce the size and hand it
                        // over piece by piece as the requestor deletes each.
                        XSelectInput(Dpy, q.requestor, PropertyChangeMask);
                        long size = long(data.size());
                        XChangeProperty(Dpy, q.requestor, prop, Incr, 32, PropModeReplace,
                                        reinterpret_cast<unsigned char*>(&size), 1);
                        FTransfers.push_back(
                            {q.requestor, prop, type, std::move(data), 0, std::chrono::steady_clock::now()});
                    } else {
                        XChangeProperty(Dpy, q.requestor, prop, type, 8, PropModeReplace,
                                        reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
                    }
                    ev.xselection.property = prop;
                }
            }
        }
        XSendEvent(Dpy, q.requestor, False, 0, &ev);
        XFlush(Dpy);
    }

    void Continue(XPropertyEvent& p) {
        auto now = std::chrono::steady_clock::now();
        for (size_t i = 0; i < FTransfers.size();) {
            TTransfer& t = FTransfers[i];
            bool stale = now - t.Last > std::chrono::seconds(10);
            if (!stale && (p.window != t.Requestor || p.atom != t.Property || p.state != PropertyDelete)) {
                ++i;
                continue;
            }
            if (stale) {
                FTransfers.erase(FTransfers.begin() + long(i));
                continue;
            }
            size_t n = std::min(Chunk, t.Data.size() - t.Offset);
            XChangeProperty(Dpy, t.Requestor, t.Property, t.Type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(t.Data.data() + t.Offset), int(n));
            t.Offset += n;
            t.Last = now;
            if (n == 0) {
                // The empty piece ends it.
                ::Window w = t.Requestor;
                FTransfers.erase(FTransfers.begin() + long(i));
                bool more = std::any_of(FTransfers.begin(), FTransfers.end(),
                                        [w](const TTransfer& o) { return o.Requestor == w; });
                if (!more) XSelectInput(Dpy, w, NoEventMask);
            } else {
                ++i;
            }
        }
        XFlush(Dpy);
    }

    void Handle(XEvent& e) {
        switch (e.type) {
        case SelectionRequest: Answer(e.xselectionrequest); break;
        case SelectionClear:
            if (e.xselectionclear.selection == Clipboard && e.xselectionclear.window == Win) {
                FOwning = false;
                DropLocal();
            }
            break;
        case PropertyNotify:
            if (!FTransfers.empty()) Continue(e.xproperty);
            break;
        default: break;
        }
    }

    Display* Dpy = nullptr;
    ::Window Win = 0;
    ::Atom Clipboard = 0, Targets = 0, Utf8 = 0, Text = 0, TextPlain = 0, TextPlainUtf8 = 0, Incr = 0, Timestamp = 0,
           ImageBmp = 0, Prop = 0, TimeProp = 0;
    size_t Chunk = 65536;
    bool FOwning = false;
    bool FTimedOut = false; // the last request got no answer
    Time FOwnTime = CurrentTime;
    std::map<UINT, ::Atom> FAtoms;
    std::vector<TTransfer> FTransfers;
};

// The X side for the calling thread, or null: headless, no display, or a thread
// other than the one it runs on.
TXClipboard* XSide() {
    static std::once_flag once;
    static TXClipboard* x = nullptr;
    std::call_once(once, [] {
        if (IsHeadless()) return;
        auto c = std::make_unique<TXClipboard>();
        if (c->Init()) x = c.release(); // lives to the end of the process
    });
    if (x == nullptr || x->Thread != GetCurrentThreadIdForWindows()) return nullptr;
    x->Drain();
    return x;
}

} // namespace

UINT RegisterClipboardFormat(const std::string& Name) {
    if (Name.empty()) return 0;
    TClipboardState& s = State();
    std::lock_guard<std::mutex> g(s.Lock);
    std::string key = Lower(Name);
    for (size_t i = 0; i < s.Names.size(); ++i)
        if (Lower(s.Names[i]) == key) return FirstPrivate + UINT(i);
    s.Names.push_back(Name);
    return FirstPrivate + UINT(s.Names.size() - 1);
}

std::string GetClipboardFormatName(UINT Format) {
    TClipboardState& s = State();
    std::lock_guard<std::mutex> g(s.Lock);
    if (Format < FirstPrivate || Format - FirstPrivate >= s.Names.size()) return {};
    return s.Names[Format - FirstPrivate];
}

bool OpenClipboard(HWND Owner) {
    TClipboardState& s = State();
    std::lock_guard<std::mutex> g(s.Lock);
    if (s.Open) return false;
    s.Open = true;
    s.OpenThread = GetCurrentThreadIdForWindows();
    s.OpenWindow = Owner;
    s.Changed = false;
    return true;
}

bool CloseClipboard() {
    TClipboardState& s = State();
    bool changed;
    {
        std::lock_guard<std::mutex> g(s.Lock);
        if (!HeldByCaller(s)) return false;
        s.Open = false;
        s.OpenWindow = nullptr;
        changed = s.Changed;
        s.Changed = false;
    }
    // What was put there is now the system clipboard's.
    if (changed)
        if (TXClipboard* x = XSide()) x->TakeOwnership();
    return true;
}

bool EmptyClipboard() {
    TClipboardState& s = State();
    std::lock_guard<std::mutex> g(s.Lock);
    if (!HeldByCaller(s)) return false;
    FreeAll(s);
    s.Owner = s.OpenWindow;
    s.Changed = true;
    return true;
}

HGLOBAL SetClipboardData(UINT Format, HGLOBAL Data) {
    TClipboardState& s = State();
    std::lock_guard<std::mutex> g(s.Lock);
    if (!HeldByCaller(s) || Format == 0 || Data == nullptr) return nullptr;
    auto it = s.Data.find(Format);
    if (it != s.Data.end() && it->second != Data) GlobalFree(it->second);
    s.Data[Format] = Data;
    s.Changed = true;
    return Data;
}

HGLOBAL GetClipboardData(UINT Format) {
    TClipboardState& s = State();
    {
        std::lock_guard<std::mutex> g(s.Lock);
        if (!HeldByCaller(s)) return nullptr;
        if (s.Changed) {
            auto it = s.Data.find(Format);
            return it == s.Data.end() ? nullptr : it->second;
        }
    }
    // Another program's data is fetched now and kept until the next change.
    TXClipboard* x = XSide();
    if (x != nullptr && x->OtherOwner()) {
        std::string bytes;
        bool got = x->FetchFormat(Format, bytes);
        std::lock_guard<std::mutex> g(s.Lock);
        s.Owner = nullptr;
        // Blocks of other formats handed out meanwhile stay valid.
        auto it = s.Data.find(Format);
        if (it != s.Data.end()) {
            GlobalFree(it->second);
            s.Data.erase(it);
        }
        if (!got) return nullptr;
        HGLOBAL h = NewBlock(bytes);
        if (h != nullptr) s.Data[Format] = h;
        return h;
    }
    std::lock_guard<std::mutex> g(s.Lock);
    auto it = s.Data.find(Format);
    return it == s.Data.end() ? nullptr : it->second;
}

bool IsClipboardFormatAvailable(UINT Format) {
    TXClipboard* x = Putting() ? nullptr : XSide();
    if (x != nullptr && x->OtherOwner()) {
        std::vector<UINT> f = x->RemoteFormats();
        return std::find(f.begin(), f.end(), Format) != f.end();
    }
    TClipboardState& s = State();
    std::lock_guard<std::mutex> g(s.Lock);
    return s.Data.count(Format) != 0;
}

HWND GetClipboardOwner() {
    TClipboardState& s = State();
    std::lock_guard<std::mutex> g(s.Lock);
    return s.Owner;
}

int CountClipboardFormats() {
    TXClipboard* x = Putting() ? nullptr : XSide();
    if (x != nullptr && x->OtherOwner()) return int(x->RemoteFormats().size());
    TClipboardState& s = State();
    std::lock_guard<std::mutex> g(s.Lock);
    return int(s.Data.size());
}

UINT EnumClipboardFormats(UINT Format) {
    std::vector<UINT> formats;
    {
        TClipboardState& s = State();
        std::lock_guard<std::mutex> g(s.Lock);
        if (!HeldByCaller(s)) return 0;
        for (auto& [f, h] : s.Data) formats.push_back(f);
    }
    TXClipboard* x = Putting() ? nullptr : XSide();
    if (x != nullptr && x->OtherOwner()) formats = x->RemoteFormats();
    if (Format == 0) return formats.empty() ? 0 : formats.front();
    auto it = std::find(formats.begin(), formats.end(), Format);
    if (it == formats.end() || ++it == formats.end()) return 0;
    return *it;
}

bool SetClipboardText(const std::string& Text) {
    HGLOBAL block = NewBlock(ToInside(Text));
    if (block == nullptr) return false;
    if (!OpenClipboard(nullptr)) {
        GlobalFree(block);
        return false;
    }
    bool ok = EmptyClipboard() && SetClipboardData(CF_TEXT, block) != nullptr;
    if (!ok) GlobalFree(block);
    CloseClipboard();
    return ok;
}

bool GetClipboardText(std::string& Text) {
    if (!OpenClipboard(nullptr)) return false;
    HGLOBAL block = GetClipboardData(CF_TEXT);
    bool ok = block != nullptr;
    if (ok) {
        std::string b = BlockBytes(block);
        Text.assign(b.c_str(), strnlen(b.c_str(), b.size()));
    }
    CloseClipboard();
    return ok;
}

} // namespace tess
