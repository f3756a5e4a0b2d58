#pragma once
// The standard edit window class "EDIT": a field of text with a caret, a
// selection, a one-level undo and the clipboard.
//
// The window text is the content. Positions are byte offsets into the UTF-8
// text and never split a character (nor a CR LF pair). Limits (EM_LIMITTEXT)
// count bytes as well.
//
// Lines: the window takes several lines only with ES_MULTILINE and
// ES_AUTOVSCROLL together. ES_MULTILINE alone keeps it to one line (Return
// and line breaks are not typed or pasted) and only asks for the formatting
// rectangle of EM_SETRECT/EM_SETRECTNP, which every edit here honours anyway.
// Several lines are kept as typed, with CR LF between them.
//
// Notifications go to the parent as WM_COMMAND(MAKEWPARAM(id, code), edit):
// EN_SETFOCUS, EN_KILLFOCUS, EN_UPDATE and EN_CHANGE once per change of the
// text (WM_SETTEXT included), EN_MAXTEXT when the limit cut an insertion.
// Before painting the parent is asked for colours with WM_CTLCOLOREDIT, or
// WM_CTLCOLORSTATIC while the edit is read-only or disabled.
//
// EM_POSFROMCHAR also answers for the index just past the end (where the
// caret stands after the last character); only beyond that is it -1.

#include "platform/window/window.h"

namespace tess {

// EM_SETMARGINS: a margin fitted to the font.
constexpr WORD EC_USEFONTINFO = 0xFFFF;

// Registers the class; the window tree calls it through the standard class
// table on the class's first use.
void RegisterEditClass();

LRESULT EditWindowProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

} // namespace tess
