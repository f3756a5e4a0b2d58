#pragma once
// The clipboard: data per format, handed over as global memory blocks. Between
// open and close one window holds it; setting data makes the program the owner
// of the system clipboard (the X11 CLIPBOARD selection), and reading asks the
// owner for it. Without a display it stays inside the process.

#include "platform/kernel/memory.h"
#include "platform/sys/wintypes.h"

#include <string>

namespace tess {

// Standard formats. Text is 8-bit with CR LF line ends and a closing zero; it is
// taken as UTF-8 when it goes to or comes from other programs, which see LF line
// ends. A DIB is a bitmap info header, its colours and the bits, as in a BMP file.
enum : UINT {
    CF_TEXT = 1,
    CF_BITMAP = 2,
    CF_DIB = 8,
    CF_UNICODETEXT = 13,
};

// A private format's number, the same for the same name (case-insensitive)
// for the life of the process; 0 for an empty name.
UINT RegisterClipboardFormat(const std::string& Name);
std::string GetClipboardFormatName(UINT Format);

// Fails while another window holds the clipboard open.
bool OpenClipboard(HWND Owner);
bool CloseClipboard();
// Drops every format and makes the opener the owner; needs the clipboard open.
bool EmptyClipboard();
// Hands Data (from GlobalAlloc) over to the clipboard, which frees it later;
// needs the clipboard open. Returns Data, or null on failure (Data then stays
// the caller's).
HGLOBAL SetClipboardData(UINT Format, HGLOBAL Data);
// A block the clipboard keeps owning (do not free it), or null; needs the
// clipboard open.
HGLOBAL GetClipboardData(UINT Format);
bool IsClipboardFormatAvailable(UINT Format);
HWND GetClipboardOwner();
// The formats on the clipboard: how many, and one after another (start with 0;
// 0 after the last); enumerating needs the clipboard open.
int CountClipboardFormats();
UINT EnumClipboardFormats(UINT Format);

// Shortcuts that open and close the clipboard themselves: text in with LF or CR LF
// line ends, text out as it was put there (CR LF kept).
bool SetClipboardText(const std::string& Text);
bool GetClipboardText(std::string& Text);

} // namespace tess
