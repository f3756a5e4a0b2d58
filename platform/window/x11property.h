#pragma once
// Selection transfers over X: reading the whole property the data came in,
// and the answer to a request.

#include <cstddef>
#include <string>

#include "platform/window/xlib.h"

namespace tess {

// Reads a window property in 1 MiB pieces and deletes it. False when it is
// missing, the server refuses, or the data grows past Max bytes.
inline bool ReadWholeProperty(Display* Dpy, ::Window W, ::Atom Prop, size_t Max, std::string& Out, ::Atom& Type,
                              int& Format) {
    Out.clear();
    long offset = 0;
    for (;;) {
        ::Atom type = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(Dpy, W, Prop, offset, 1 << 20, False, AnyPropertyType, &type, &format, &n, &after,
                               &data) != Success)
            return false;
        if (type == 0) {
            if (data != nullptr) XFree(data);
            return false;
        }
        size_t unit = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
        if (data != nullptr) {
            Out.append(reinterpret_cast<const char*>(data), n * unit);
            XFree(data);
        }
        Type = type;
        Format = format;
        offset += long(n * size_t(format) / 32);
        if (after == 0 || Out.size() > Max) break;
    }
    XDeleteProperty(Dpy, W, Prop);
    XFlush(Dpy);
    return Out.size() <= Max;
}

// The answer to a selection request, refusing until a property is set.
inline XEvent SelectionReplyTo(const XSelectionRequestEvent& Q) {
    XEvent ev{};
    ev.xselection.type = SelectionNotify;
    ev.xselection.display = Q.display;
    ev.xselection.requestor = Q.requestor;
    ev.xselection.selection = Q.selection;
    ev.xselection.target = Q.target;
    ev.xselection.time = Q.time;
    ev.xselection.property = 0;
    return ev;
}

} // namespace tess
