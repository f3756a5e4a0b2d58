#pragma once
// Reads a whole window property in 1 MiB pieces and deletes it, as selection
// transfers leave their data. False when the property is missing, the server
// refuses, or the data grows past Max bytes.

#include <cstddef>
#include <string>

#include <X11/Xlib.h>

namespace tess {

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

} // namespace tess
