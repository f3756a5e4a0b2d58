#pragma once
// Xlib and its shape extension, opened at the first X call
// (platform/sys/lazylib.h), as the drawing libraries are
// (platform/gdi/drawlibs.h): the X units include this header instead of
// Xlib's own, and a macro of each function's name calls through a table filled
// when its library opens. A function left out of these lists is linked
// directly and brings its library back into every start-up: add it here.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>

#include "platform/sys/lazylib.h"

namespace tess::wnd {

#define TESS_XLIB_CALLS(F)                                                                                             \
    F(XAllocSizeHints)                                                                                                 \
    F(XChangeProperty)                                                                                                 \
    F(XCheckIfEvent)                                                                                                   \
    F(XCloseDisplay)                                                                                                   \
    F(XCloseIM)                                                                                                        \
    F(XConvertSelection)                                                                                               \
    F(XCreateBitmapFromData)                                                                                           \
    F(XCreateFontCursor)                                                                                               \
    F(XCreateIC)                                                                                                       \
    F(XCreateImage)                                                                                                    \
    F(XCreatePixmapCursor)                                                                                             \
    F(XCreateSimpleWindow)                                                                                             \
    F(XCreateWindow)                                                                                                   \
    F(XDefineCursor)                                                                                                   \
    F(XDeleteProperty)                                                                                                 \
    F(XDestroyIC)                                                                                                      \
    F(XDestroyWindow)                                                                                                  \
    F(XEventsQueued)                                                                                                   \
    F(XFilterEvent)                                                                                                    \
    F(XFlush)                                                                                                          \
    F(XFree)                                                                                                           \
    F(XFreePixmap)                                                                                                     \
    F(XGetAtomName)                                                                                                    \
    F(XGetSelectionOwner)                                                                                              \
    F(XGetWindowAttributes)                                                                                            \
    F(XGetWindowProperty)                                                                                              \
    F(XGrabKeyboard)                                                                                                   \
    F(XGrabPointer)                                                                                                    \
    F(XIconifyWindow)                                                                                                  \
    F(XInternAtom)                                                                                                     \
    F(XInternAtoms)                                                                                                    \
    F(XLookupKeysym)                                                                                                   \
    F(XLookupString)                                                                                                   \
    F(XMapRaised)                                                                                                      \
    F(XMaxRequestSize)                                                                                                 \
    F(XMoveResizeWindow)                                                                                               \
    F(XNextEvent)                                                                                                      \
    F(XOpenDisplay)                                                                                                    \
    F(XOpenIM)                                                                                                         \
    F(XPeekEvent)                                                                                                      \
    F(XPending)                                                                                                        \
    F(XPutImage)                                                                                                       \
    F(XQueryPointer)                                                                                                   \
    F(XRaiseWindow)                                                                                                    \
    F(XSelectInput)                                                                                                    \
    F(XSendEvent)                                                                                                      \
    F(XSetClassHint)                                                                                                   \
    F(XSetErrorHandler)                                                                                                \
    F(XSetICFocus)                                                                                                     \
    F(XSetInputFocus)                                                                                                  \
    F(XSetLocaleModifiers)                                                                                             \
    F(XSetSelectionOwner)                                                                                              \
    F(XSetTransientForHint)                                                                                            \
    F(XSetWMNormalHints)                                                                                               \
    F(XSetWMProtocols)                                                                                                 \
    F(XStoreName)                                                                                                      \
    F(XSupportsLocale)                                                                                                 \
    F(XTranslateCoordinates)                                                                                           \
    F(XUngrabKeyboard)                                                                                                 \
    F(XUngrabPointer)                                                                                                  \
    F(XUnsetICFocus)                                                                                                   \
    F(XWarpPointer)                                                                                                    \
    F(XWithdrawWindow)                                                                                                 \
    F(Xutf8LookupString)

#define TESS_XSHAPE_CALLS(F)                                                                                           \
    F(XShapeCombineMask)                                                                                               \
    F(XShapeCombineRectangles)

struct TXlibApi {
    TESS_XLIB_CALLS(TESS_LAZY_MEMBER)
};
struct TXShapeApi {
    TESS_XSHAPE_CALLS(TESS_LAZY_MEMBER)
};

const TXlibApi& LoadXlib();
const TXShapeApi& LoadXShape();

inline const TXlibApi& XlibApi() {
    static const TXlibApi& api = LoadXlib();
    return api;
}
inline const TXShapeApi& XShapeApi() {
    static const TXShapeApi& api = LoadXShape();
    return api;
}

} // namespace tess::wnd

// The loader binds the members by these names, so it goes without the macros.
#ifndef TESS_XLIB_LOADER
#define XAllocSizeHints (::tess::wnd::XlibApi().XAllocSizeHints)
#define XChangeProperty (::tess::wnd::XlibApi().XChangeProperty)
#define XCheckIfEvent (::tess::wnd::XlibApi().XCheckIfEvent)
#define XCloseDisplay (::tess::wnd::XlibApi().XCloseDisplay)
#define XCloseIM (::tess::wnd::XlibApi().XCloseIM)
#define XConvertSelection (::tess::wnd::XlibApi().XConvertSelection)
#define XCreateBitmapFromData (::tess::wnd::XlibApi().XCreateBitmapFromData)
#define XCreateFontCursor (::tess::wnd::XlibApi().XCreateFontCursor)
#define XCreateIC (::tess::wnd::XlibApi().XCreateIC)
#define XCreateImage (::tess::wnd::XlibApi().XCreateImage)
#define XCreatePixmapCursor (::tess::wnd::XlibApi().XCreatePixmapCursor)
#define XCreateSimpleWindow (::tess::wnd::XlibApi().XCreateSimpleWindow)
#define XCreateWindow (::tess::wnd::XlibApi().XCreateWindow)
#define XDefineCursor (::tess::wnd::XlibApi().XDefineCursor)
#define XDeleteProperty (::tess::wnd::XlibApi().XDeleteProperty)
#define XDestroyIC (::tess::wnd::XlibApi().XDestroyIC)
#define XDestroyWindow (::tess::wnd::XlibApi().XDestroyWindow)
#define XEventsQueued (::tess::wnd::XlibApi().XEventsQueued)
#define XFilterEvent (::tess::wnd::XlibApi().XFilterEvent)
#define XFlush (::tess::wnd::XlibApi().XFlush)
#define XFree (::tess::wnd::XlibApi().XFree)
#define XFreePixmap (::tess::wnd::XlibApi().XFreePixmap)
#define XGetAtomName (::tess::wnd::XlibApi().XGetAtomName)
#define XGetSelectionOwner (::tess::wnd::XlibApi().XGetSelectionOwner)
#define XGetWindowAttributes (::tess::wnd::XlibApi().XGetWindowAttributes)
#define XGetWindowProperty (::tess::wnd::XlibApi().XGetWindowProperty)
#define XGrabKeyboard (::tess::wnd::XlibApi().XGrabKeyboard)
#define XGrabPointer (::tess::wnd::XlibApi().XGrabPointer)
#define XIconifyWindow (::tess::wnd::XlibApi().XIconifyWindow)
#define XInternAtom (::tess::wnd::XlibApi().XInternAtom)
#define XInternAtoms (::tess::wnd::XlibApi().XInternAtoms)
#define XLookupKeysym (::tess::wnd::XlibApi().XLookupKeysym)
#define XLookupString (::tess::wnd::XlibApi().XLookupString)
#define XMapRaised (::tess::wnd::XlibApi().XMapRaised)
#define XMaxRequestSize (::tess::wnd::XlibApi().XMaxRequestSize)
#define XMoveResizeWindow (::tess::wnd::XlibApi().XMoveResizeWindow)
#define XNextEvent (::tess::wnd::XlibApi().XNextEvent)
#define XOpenDisplay (::tess::wnd::XlibApi().XOpenDisplay)
#define XOpenIM (::tess::wnd::XlibApi().XOpenIM)
#define XPeekEvent (::tess::wnd::XlibApi().XPeekEvent)
#define XPending (::tess::wnd::XlibApi().XPending)
#define XPutImage (::tess::wnd::XlibApi().XPutImage)
#define XQueryPointer (::tess::wnd::XlibApi().XQueryPointer)
#define XRaiseWindow (::tess::wnd::XlibApi().XRaiseWindow)
#define XSelectInput (::tess::wnd::XlibApi().XSelectInput)
#define XSendEvent (::tess::wnd::XlibApi().XSendEvent)
#define XSetClassHint (::tess::wnd::XlibApi().XSetClassHint)
#define XSetErrorHandler (::tess::wnd::XlibApi().XSetErrorHandler)
#define XSetICFocus (::tess::wnd::XlibApi().XSetICFocus)
#define XSetInputFocus (::tess::wnd::XlibApi().XSetInputFocus)
#define XSetLocaleModifiers (::tess::wnd::XlibApi().XSetLocaleModifiers)
#define XSetSelectionOwner (::tess::wnd::XlibApi().XSetSelectionOwner)
#define XSetTransientForHint (::tess::wnd::XlibApi().XSetTransientForHint)
#define XSetWMNormalHints (::tess::wnd::XlibApi().XSetWMNormalHints)
#define XSetWMProtocols (::tess::wnd::XlibApi().XSetWMProtocols)
#define XStoreName (::tess::wnd::XlibApi().XStoreName)
#define XSupportsLocale (::tess::wnd::XlibApi().XSupportsLocale)
#define XTranslateCoordinates (::tess::wnd::XlibApi().XTranslateCoordinates)
#define XUngrabKeyboard (::tess::wnd::XlibApi().XUngrabKeyboard)
#define XUngrabPointer (::tess::wnd::XlibApi().XUngrabPointer)
#define XUnsetICFocus (::tess::wnd::XlibApi().XUnsetICFocus)
#define XWarpPointer (::tess::wnd::XlibApi().XWarpPointer)
#define XWithdrawWindow (::tess::wnd::XlibApi().XWithdrawWindow)
#define Xutf8LookupString (::tess::wnd::XlibApi().Xutf8LookupString)
#define XShapeCombineMask (::tess::wnd::XShapeApi().XShapeCombineMask)
#define XShapeCombineRectangles (::tess::wnd::XShapeApi().XShapeCombineRectangles)
#endif
