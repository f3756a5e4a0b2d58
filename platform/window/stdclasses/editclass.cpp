// The standard edit window class: text, caret, selection, undo and clipboard
// over our window tree and GDI.

#include "platform/window/stdclasses/editclass.h"
#include "platform/window/stdclasses/classfont.h"
#include "platform/window/stdclasses/windowstates.h"

#include "platform/gdi/gdi.h"
#include "platform/sys/oemcodepage.h"
#include "platform/sys/sysutils.h"
#include "platform/window/clipboard.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tess {

namespace {

constexpr size_t NoLimit = 0x7FFFFFFE;

// What the last change was, so that a run of typing undoes as one step.
enum class TUndoRun { None, Typing, Backspace, Delete };

struct TEditState : TWindowState {
    std::string Text;
    size_t Anchor = 0, Caret = 0; // the selection runs from Anchor to Caret
    bool Modified = false;
    bool CanUndo = false;
    std::string UndoText;
    size_t UndoAnchor = 0, UndoCaret = 0;
    TUndoRun Run = TUndoRun::None;
    size_t RunCaret = 0; // where the run left the caret
    size_t Limit = NoLimit;
    char32_t PasswordChar = 0;
    HFONT Font = nullptr;
    int LeftMargin = 1, RightMargin = 1;
    RECT Format{};
    bool FormatSet = false;
    int ScrollX = 0;
    int TopLine = 0;
    bool Focused = false;
    bool Tracking = false;
    bool Creating = true;
};

TWindowStates<TEditState>& States() {
    static auto* m = new TWindowStates<TEditState>; // lives to the end of the process
    return *m;
}

std::shared_ptr<TEditState> FindState(HWND h) { return States().Find(h); }

std::shared_ptr<TEditState> MakeState(HWND h) {
    auto s = std::make_shared<TEditState>();
    s->Wnd = h;
    States().Add(h, s);
    return s;
}

void DropState(HWND h) { States().Remove(h); }

// ---------------------------------------------------------------- text helpers

bool IsCont(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::string Utf8Of(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += char(c);
    } else if (c < 0x800) {
        s += char(0xC0 | (c >> 6));
        s += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        if (c >= 0xD800 && c <= 0xDFFF) return {};
        s += char(0xE0 | (c >> 12));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    } else if (c < 0x110000) {
        s += char(0xF0 | (c >> 18));
        s += char(0x80 | ((c >> 12) & 0x3F));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    }
    return s;
}

// The longest prefix of S no longer than Max bytes that ends on a character boundary.
std::string CutToFit(const std::string& S, size_t Max) {
    if (S.size() <= Max) return S;
    size_t n = Max;
    while (n > 0 && IsCont(S[n])) --n;
    return S.substr(0, n);
}

DWORD StyleOf(const TEditState& E) { return DWORD(GetWindowLongPtr(E.Wnd, GWL_STYLE)); }

// Several lines only with ES_MULTILINE and ES_AUTOVSCROLL together (see the header).
bool IsMulti(const TEditState& E) {
    DWORD s = StyleOf(E);
    return (s & ES_MULTILINE) && (s & ES_AUTOVSCROLL);
}

bool IsReadOnly(const TEditState& E) { return (StyleOf(E) & ES_READONLY) != 0; }

std::string ApplyCase(const TEditState& E, std::string S) {
    DWORD s = StyleOf(E);
    if (s & ES_UPPERCASE) return AnsiUpperCase(S);
    if (s & ES_LOWERCASE) return AnsiLowerCase(S);
    return S;
}

// Typed and pasted text: through the OEM code page and back when asked, so the
// edit holds only what a console file name can carry; then the case.
std::string ApplyInput(const TEditState& E, std::string S) {
    if (StyleOf(E) & ES_OEMCONVERT) S = OemToChar(CharToOem(S));
    return ApplyCase(E, std::move(S));
}

struct TLine {
    size_t Start = 0, Len = 0, Break = 0;
    size_t End() const { return Start + Len; }
};

std::vector<TLine> LinesOf(const TEditState& E) {
    if (!IsMulti(E)) return {{0, E.Text.size(), 0}};
    std::vector<TLine> v;
    const std::string& t = E.Text;
    size_t start = 0;
    for (;;) {
        size_t p = t.find_first_of("\r\n", start);
        if (p == std::string::npos) {
            v.push_back({start, t.size() - start, 0});
            return v;
        }
        size_t br = (t[p] == '\r' && p + 1 < t.size() && t[p + 1] == '\n') ? 2 : 1;
        v.push_back({start, p - start, br});
        start = p + br;
    }
}

int LineIndexOf(const std::vector<TLine>& L, size_t Pos) {
    int i = 0;
    for (int k = 0; k < int(L.size()); ++k)
        if (L[size_t(k)].Start <= Pos) i = k;
    return i;
}

// Pos moved onto a character boundary outside any line break.
size_t Snap(const TEditState& E, size_t Pos) {
    Pos = std::min(Pos, E.Text.size());
    while (Pos > 0 && Pos < E.Text.size() && IsCont(E.Text[Pos])) --Pos;
    if (IsMulti(E)) {
        auto L = LinesOf(E);
        const TLine& l = L[size_t(LineIndexOf(L, Pos))];
        Pos = std::min(Pos, l.End());
    }
    return Pos;
}

size_t NextPos(const TEditState& E, size_t Pos) {
    if (Pos >= E.Text.size()) return E.Text.size();
    auto L = LinesOf(E);
    const TLine& l = L[size_t(LineIndexOf(L, Pos))];
    if (Pos >= l.End()) return std::min(E.Text.size(), l.End() + l.Break);
    ++Pos;
    while (Pos < E.Text.size() && IsCont(E.Text[Pos])) ++Pos;
    return Pos;
}

size_t PrevPos(const TEditState& E, size_t Pos) {
    if (Pos == 0) return 0;
    auto L = LinesOf(E);
    int i = LineIndexOf(L, Pos);
    if (Pos <= L[size_t(i)].Start && i > 0) return L[size_t(i - 1)].End();
    --Pos;
    while (Pos > 0 && IsCont(E.Text[Pos])) --Pos;
    return Pos;
}

// Word classes for Ctrl+arrows and double clicks: blanks, word characters, the rest.
int ClassOf(char c) {
    auto u = static_cast<unsigned char>(c);
    if (u == ' ' || u == '\t' || u == '\r' || u == '\n') return 0;
    if (u >= 0x80 || u == '_' || std::isalnum(u)) return 1;
    return 2;
}

size_t WordRight(const TEditState& E, size_t Pos) {
    const std::string& t = E.Text;
    size_t n = t.size();
    if (Pos >= n) return n;
    int c = ClassOf(t[Pos]);
    if (c != 0)
        while (Pos < n && ClassOf(t[Pos]) == c) ++Pos;
    while (Pos < n && ClassOf(t[Pos]) == 0) ++Pos;
    return Snap(E, Pos);
}

size_t WordLeft(const TEditState& E, size_t Pos) {
    const std::string& t = E.Text;
    while (Pos > 0 && ClassOf(t[Pos - 1]) == 0) --Pos;
    if (Pos > 0) {
        int c = ClassOf(t[Pos - 1]);
        while (Pos > 0 && ClassOf(t[Pos - 1]) == c) --Pos;
    }
    return Snap(E, Pos);
}

// ---------------------------------------------------------------- measuring

int LineHeight(HDC dc) {
    TEXTMETRIC tm;
    if (!GetTextMetrics(dc, &tm) || tm.tmHeight <= 0) return 16;
    return tm.tmHeight;
}

// One line as shown: its display text (password characters, tabs as blanks),
// the x offset of every byte position of the line and where it lies in the
// display text.
struct TLayout {
    std::string Disp;
    std::vector<int> X;    // per byte position 0..Len
    std::vector<size_t> D; // per byte position: offset in Disp
    int Width = 0;
};

TLayout LayOut(const TEditState& E, HDC dc, const TLine& L) {
    TLayout r;
    r.X.assign(L.Len + 1, 0);
    r.D.assign(L.Len + 1, 0);
    std::string pw = E.PasswordChar != 0 ? Utf8Of(E.PasswordChar) : std::string();
    const std::string& t = E.Text;
    std::vector<size_t> starts; // line byte offsets where characters start
    for (size_t i = 0; i < L.Len;) {
        size_t j = i + 1;
        while (j < L.Len && IsCont(t[L.Start + j])) ++j;
        starts.push_back(i);
        for (size_t k = i; k < j; ++k) r.D[k] = r.Disp.size();
        if (!pw.empty()) r.Disp += pw;
        else if (t[L.Start + i] == '\t') r.Disp += ' ';
        else r.Disp.append(t, L.Start + i, j - i);
        i = j;
    }
    r.D[L.Len] = r.Disp.size();
    if (r.Disp.empty()) return r;
    std::vector<int> dx(r.Disp.size(), 0);
    SIZE sz;
    GetTextExtentExPoint(dc, r.Disp.data(), int(r.Disp.size()), 0, nullptr, dx.data(), &sz);
    for (size_t k = 0; k < starts.size(); ++k) {
        size_t end = k + 1 < starts.size() ? starts[k + 1] : L.Len;
        int x = dx[r.D[end] - 1];
        for (size_t b = starts[k] + 1; b <= end; ++b) r.X[b] = b == end ? x : r.X[starts[k]];
    }
    r.Width = r.X[L.Len];
    return r;
}

RECT FormatRectOf(const TEditState& E) {
    if (E.FormatSet) return E.Format;
    RECT c;
    GetClientRect(E.Wnd, c);
    RECT r{c.left + E.LeftMargin, c.top + (IsMulti(E) ? 0 : 1), c.right - E.RightMargin, c.bottom};
    r.right = std::max(r.left, r.right);
    r.bottom = std::max(r.top, r.bottom);
    return r;
}

int AlignOffset(const TEditState& E, int Width, int FormatWidth) {
    DWORD a = StyleOf(E) & (ES_CENTER | ES_RIGHT);
    if (Width >= FormatWidth) return 0;
    if (a == ES_CENTER) return (FormatWidth - Width) / 2;
    if (a == ES_RIGHT) return FormatWidth - Width - 1; // room for the caret
    return 0;
}

int VisibleLines(const TEditState& E, int Lh) {
    RECT f = FormatRectOf(E);
    return std::max(1, int(f.bottom - f.top) / std::max(1, Lh));
}

POINT PosOfChar(const TEditState& E, size_t Pos) {
    TFontDC dc(E.Font);
    auto L = LinesOf(E);
    int li = LineIndexOf(L, Pos);
    const TLine& l = L[size_t(li)];
    TLayout lay = LayOut(E, dc.Get(), l);
    RECT f = FormatRectOf(E);
    size_t off = std::min(Pos - l.Start, l.Len);
    int x = f.left + AlignOffset(E, lay.Width, f.right - f.left) - E.ScrollX + lay.X[off];
    int y = f.top + (li - E.TopLine) * LineHeight(dc.Get());
    return {x, y};
}

// The character boundary nearest to a point; Line receives its line.
size_t CharFromPoint(const TEditState& E, int X, int Y, int* Line = nullptr) {
    TFontDC dc(E.Font);
    auto L = LinesOf(E);
    RECT f = FormatRectOf(E);
    int lh = LineHeight(dc.Get());
    int dy = Y - int(f.top);
    int li = E.TopLine + (dy >= 0 ? dy / lh : -((-dy + lh - 1) / lh));
    li = std::clamp(li, 0, int(L.size()) - 1);
    const TLine& l = L[size_t(li)];
    TLayout lay = LayOut(E, dc.Get(), l);
    int rx = X - int(f.left) - AlignOffset(E, lay.Width, f.right - f.left) + E.ScrollX;
    size_t best = l.Len;
    size_t prev = 0;
    bool first = true;
    for (size_t b = 0; b <= l.Len; ++b) {
        if (b < l.Len && IsCont(E.Text[l.Start + b])) continue;
        if (!first && rx < (lay.X[prev] + lay.X[b]) / 2 + ((lay.X[prev] + lay.X[b]) % 2)) {
            best = prev;
            break;
        }
        if (first && rx < lay.X[b]) {
            best = b;
            break;
        }
        first = false;
        prev = b;
    }
    if (Line != nullptr) *Line = li;
    return l.Start + best;
}

// ---------------------------------------------------------------- view upkeep

// The bars the style asks for stay, greyed while there is nothing to scroll.
void UpdateScrollBars(TEditState& E, int Lines, int Visible, int MaxWidth, int FormatWidth) {
    DWORD s = StyleOf(E);
    if (s & WS_VSCROLL) {
        SCROLLINFO si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
        si.nMin = 0;
        si.nMax = std::max(0, Lines - 1);
        si.nPage = UINT(Visible);
        si.nPos = E.TopLine;
        SetScrollInfo(E.Wnd, SB_VERT, si, true);
    }
    if (s & WS_HSCROLL) {
        SCROLLINFO si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
        si.nMin = 0;
        si.nMax = std::max(0, MaxWidth);
        si.nPage = UINT(std::max(1, FormatWidth));
        si.nPos = E.ScrollX;
        SetScrollInfo(E.Wnd, SB_HORZ, si, true);
    }
}

// Keeps the scroll offsets within the text and, when asked, the caret in view;
// then repaints and moves the caret.
void Refresh(TEditState& E, bool ShowCaretPos = true) {
    if (E.Gone) return;
    TFontDC dc(E.Font);
    auto L = LinesOf(E);
    RECT f = FormatRectOf(E);
    int fw = std::max(1, int(f.right - f.left));
    int lh = LineHeight(dc.Get());
    int vis = VisibleLines(E, lh);
    int li = LineIndexOf(L, E.Caret);
    TLayout caretLay = LayOut(E, dc.Get(), L[size_t(li)]);
    int maxWidth = caretLay.Width;
    // The widest line bounds the horizontal scroll; measuring every line is
    // only worth it when there is horizontal scrolling to bound.
    if (L.size() > 1 && (E.ScrollX > 0 || (StyleOf(E) & WS_HSCROLL)))
        for (int i = 0; i < int(L.size()); ++i)
            if (i != li) maxWidth = std::max(maxWidth, LayOut(E, dc.Get(), L[size_t(i)]).Width);
    if (ShowCaretPos) {
        int cx =
            AlignOffset(E, caretLay.Width, fw) + caretLay.X[std::min(E.Caret - L[size_t(li)].Start, L[size_t(li)].Len)];
        if (cx - E.ScrollX < 0) E.ScrollX = std::max(0, cx - fw / 4);
        else if (cx - E.ScrollX >= fw) E.ScrollX = cx - fw * 3 / 4;
        if (li < E.TopLine) E.TopLine = li;
        else if (li >= E.TopLine + vis) E.TopLine = li - vis + 1;
    }
    E.ScrollX = std::clamp(E.ScrollX, 0, std::max(0, maxWidth + 1 - fw));
    E.TopLine = std::clamp(E.TopLine, 0, std::max(0, int(L.size()) - vis));
    UpdateScrollBars(E, int(L.size()), vis, maxWidth, fw);
    InvalidateRect(E.Wnd, nullptr, false);
    if (E.Focused) {
        POINT p = PosOfChar(E, E.Caret);
        SetCaretPos(p.x, p.y);
    }
}

void Notify(const std::shared_ptr<TEditState>& E, WORD Code) {
    if (E->Gone || E->Creating) return;
    HWND parent = GetParent(E->Wnd);
    if (parent == nullptr) return;
    WORD id = WORD(GetWindowLongPtr(E->Wnd, GWLP_ID));
    SendMessage(parent, WM_COMMAND, MAKEWPARAM(id, Code), reinterpret_cast<LPARAM>(E->Wnd));
}

void NotifyChange(const std::shared_ptr<TEditState>& E) {
    Notify(E, EN_UPDATE);
    Notify(E, EN_CHANGE);
}

// ---------------------------------------------------------------- editing

size_t SelMin(const TEditState& E) { return std::min(E.Anchor, E.Caret); }
size_t SelMax(const TEditState& E) { return std::max(E.Anchor, E.Caret); }

void SetSelection(TEditState& E, size_t Anchor, size_t Caret) {
    E.Anchor = Snap(E, Anchor);
    E.Caret = Snap(E, Caret);
    E.Run = TUndoRun::None;
    Refresh(E);
}

// Replaces [From, To) by S, within the limit. Run names the kind of edit for
// undo: a run of the same kind continuing where the last left off undoes as one.
// False when the text stayed as it was.
bool Replace(const std::shared_ptr<TEditState>& P, size_t From, size_t To, std::string S, TUndoRun Run,
             bool Undoable = true) {
    TEditState& E = *P;
    size_t room = E.Limit - std::min(E.Limit, E.Text.size() - (To - From));
    if (S.size() > room) {
        if (Run == TUndoRun::Typing) S.clear(); // a typed character goes in whole or not at all
        else S = CutToFit(S, room);
        Notify(P, EN_MAXTEXT);
        if (E.Gone) return false;
        if (S.empty() && From == To) return false;
    }
    if (E.Text.compare(From, To - From, S) == 0) {
        // Nothing changes but where the caret stands.
        if (From != To || !S.empty()) SetSelection(E, From + S.size(), From + S.size());
        return false;
    }
    bool continues = E.CanUndo && Run != TUndoRun::None && Run == E.Run && E.Caret == E.RunCaret &&
                     ((Run == TUndoRun::Typing && From == E.Caret && To == E.Caret) ||
                      (Run == TUndoRun::Backspace && To == E.Caret) || (Run == TUndoRun::Delete && From == E.Caret));
    if (!continues) {
        E.UndoText = E.Text;
        E.UndoAnchor = E.Anchor;
        E.UndoCaret = E.Caret;
        E.CanUndo = true;
    }
    E.Text.replace(From, To - From, S);
    E.Anchor = E.Caret = From + S.size();
    E.Run = Run;
    E.RunCaret = E.Caret;
    if (!Undoable) E.CanUndo = false;
    E.Modified = true;
    Refresh(E);
    NotifyChange(P);
    return true;
}

bool ReplaceSelection(const std::shared_ptr<TEditState>& P, const std::string& S, TUndoRun Run, bool Undoable = true) {
    TEditState& E = *P;
    size_t a = SelMin(E), b = SelMax(E);
    if (a != b) Run = TUndoRun::None; // replacing a selection starts a new undo step
    return Replace(P, a, b, S, Run, Undoable);
}

bool DoUndo(const std::shared_ptr<TEditState>& P) {
    TEditState& E = *P;
    if (!E.CanUndo) return false;
    std::swap(E.Text, E.UndoText);
    std::swap(E.Anchor, E.UndoAnchor);
    std::swap(E.Caret, E.UndoCaret);
    E.Anchor = Snap(E, E.Anchor);
    E.Caret = Snap(E, E.Caret);
    E.Run = TUndoRun::None;
    E.Modified = true;
    Refresh(E);
    NotifyChange(P);
    return true;
}

void DoCopy(TEditState& E) {
    if (E.PasswordChar != 0 || SelMin(E) == SelMax(E)) return; // a password never leaves the edit
    SetClipboardText(E.Text.substr(SelMin(E), SelMax(E) - SelMin(E)));
}

void DoClear(const std::shared_ptr<TEditState>& P) {
    if (IsReadOnly(*P) || SelMin(*P) == SelMax(*P)) return;
    ReplaceSelection(P, {}, TUndoRun::None);
}

void DoPaste(const std::shared_ptr<TEditState>& P) {
    TEditState& E = *P;
    if (IsReadOnly(E)) return;
    std::string t;
    if (!GetClipboardText(t)) return;
    if (size_t z = t.find('\0'); z != std::string::npos) t.resize(z);
    if (!IsMulti(E)) {
        // One line only: the text up to the first line break.
        if (size_t br = t.find_first_of("\r\n"); br != std::string::npos) t.resize(br);
    } else {
        t = AdjustLineBreaks(t);
    }
    if (t.empty()) return;
    ReplaceSelection(P, ApplyInput(E, t), TUndoRun::None);
}

void DeleteChar(const std::shared_ptr<TEditState>& P, bool Backwards) {
    TEditState& E = *P;
    if (IsReadOnly(E)) return;
    if (SelMin(E) != SelMax(E)) {
        ReplaceSelection(P, {}, TUndoRun::None);
        return;
    }
    if (Backwards) {
        if (E.Caret == 0) return;
        Replace(P, PrevPos(E, E.Caret), E.Caret, {}, TUndoRun::Backspace);
    } else {
        if (E.Caret >= E.Text.size()) return;
        Replace(P, E.Caret, NextPos(E, E.Caret), {}, TUndoRun::Delete);
    }
}

void TypeChar(const std::shared_ptr<TEditState>& P, char32_t Ch) {
    TEditState& E = *P;
    bool multi = IsMulti(E);
    std::string s;
    if (Ch == '\r' || Ch == '\n') {
        if (!multi) return;
        s = "\r\n";
    } else if (Ch == '\t') {
        if (!multi) return;
        s = "\t";
    } else {
        if (Ch < 0x20 || Ch == 0x7F) return;
        if ((StyleOf(E) & ES_NUMBER) && (Ch < '0' || Ch > '9')) return;
        s = ApplyInput(E, Utf8Of(Ch));
        if (s.empty()) return;
    }
    if (IsReadOnly(E)) return;
    ReplaceSelection(P, s, TUndoRun::Typing);
}

// Moves the caret; with Extend the anchor stays, else the selection collapses.
void MoveCaret(TEditState& E, size_t Pos, bool Extend) { SetSelection(E, Extend ? E.Anchor : Pos, Pos); }

size_t VerticalMove(const TEditState& E, int Lines) {
    POINT p = PosOfChar(E, E.Caret);
    TFontDC dc(E.Font);
    int lh = LineHeight(dc.Get());
    auto L = LinesOf(E);
    int li = LineIndexOf(L, E.Caret);
    int target = std::clamp(li + Lines, 0, int(L.size()) - 1);
    if (target == li) return Lines < 0 ? L[size_t(li)].Start : L[size_t(li)].End();
    RECT f = FormatRectOf(E);
    return CharFromPoint(E, p.x, int(f.top) + (target - E.TopLine) * lh + lh / 2);
}

void KeyDown(const std::shared_ptr<TEditState>& P, int Key) {
    TEditState& E = *P;
    bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
    bool multi = IsMulti(E);
    auto L = LinesOf(E);
    const TLine& line = L[size_t(LineIndexOf(L, E.Caret))];
    bool sel = SelMin(E) != SelMax(E);
    switch (Key) {
    case VK_LEFT:
    case VK_UP:
        if (Key == VK_UP && multi) {
            MoveCaret(E, VerticalMove(E, -1), shift);
        } else if (ctrl) {
            MoveCaret(E, WordLeft(E, E.Caret), shift);
        } else if (sel && !shift) {
            MoveCaret(E, SelMin(E), false);
        } else {
            MoveCaret(E, PrevPos(E, E.Caret), shift);
        }
        break;
    case VK_RIGHT:
    case VK_DOWN:
        if (Key == VK_DOWN && multi) {
            MoveCaret(E, VerticalMove(E, 1), shift);
        } else if (ctrl) {
            MoveCaret(E, WordRight(E, E.Caret), shift);
        } else if (sel && !shift) {
            MoveCaret(E, SelMax(E), false);
        } else {
            MoveCaret(E, NextPos(E, E.Caret), shift);
        }
        break;
    case VK_HOME: MoveCaret(E, ctrl ? 0 : line.Start, shift); break;
    case VK_END: MoveCaret(E, ctrl ? E.Text.size() : line.End(), shift); break;
    case VK_PRIOR:
    case VK_NEXT:
        if (multi) {
            TFontDC dc(E.Font);
            int vis = VisibleLines(E, LineHeight(dc.Get()));
            MoveCaret(E, VerticalMove(E, Key == VK_PRIOR ? -vis : vis), shift);
        }
        break;
    case VK_DELETE:
        if (shift && !ctrl) {
            if (!IsReadOnly(E)) {
                DoCopy(E);
                DoClear(P);
            }
        } else {
            DeleteChar(P, false);
        }
        break;
    case VK_INSERT:
        if (ctrl && !shift) DoCopy(E);
        else if (shift && !ctrl) DoPaste(P);
        break;
    default: break;
    }
}

void Char(const std::shared_ptr<TEditState>& P, char32_t Ch) {
    TEditState& E = *P;
    bool ctrl = GetKeyState(VK_CONTROL) < 0, alt = GetKeyState(VK_MENU) < 0;
    switch (Ch) {
    case 1: SetSelection(E, 0, E.Text.size()); return; // Ctrl+A
    case 3: DoCopy(E); return;                         // Ctrl+C
    case 22: DoPaste(P); return;                       // Ctrl+V
    case 24:                                           // Ctrl+X
        if (!IsReadOnly(E)) {
            DoCopy(E);
            DoClear(P);
        }
        return;
    case 26: DoUndo(P); return; // Ctrl+Z
    case 8: DeleteChar(P, true); return;
    case 10:
    case 13: TypeChar(P, '\r'); return;
    default: break;
    }
    // A shortcut that came through as its plain letter is no text.
    if (ctrl && !alt && Ch >= 0x20 && Ch < 0x80) return;
    TypeChar(P, Ch);
}

// ---------------------------------------------------------------- painting

void DrawSegment(HDC dc, const TLayout& Lay, size_t From, size_t To, int X0, int Y, int Lh, bool Selected) {
    if (To <= From) return;
    size_t d0 = Lay.D[From], d1 = Lay.D[To];
    if (d1 <= d0) return;
    int x = X0 + Lay.X[From];
    RECT r{x, Y, X0 + Lay.X[To], Y + Lh};
    if (Selected) {
        COLORREF oldText = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        COLORREF oldBk = SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
        ExtTextOut(dc, x, Y, ETO_OPAQUE, &r, Lay.Disp.data() + d0, UINT(d1 - d0), nullptr);
        SetTextColor(dc, oldText);
        SetBkColor(dc, oldBk);
    } else {
        ExtTextOut(dc, x, Y, 0, &r, Lay.Disp.data() + d0, UINT(d1 - d0), nullptr);
    }
}

void Paint(TEditState& E, HDC dc) {
    RECT client;
    GetClientRect(E.Wnd, client);
    bool enabled = IsWindowEnabled(E.Wnd);
    bool grey = !enabled || IsReadOnly(E);
    int saved = SaveDC(dc);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(grey ? COLOR_BTNFACE : COLOR_WINDOW));
    SetBkMode(dc, OPAQUE);
    HBRUSH brush = nullptr;
    if (HWND parent = GetParent(E.Wnd))
        brush = reinterpret_cast<HBRUSH>(SendMessage(parent, grey ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT,
                                                     reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(E.Wnd)));
    if (brush == nullptr) brush = GetSysColorBrush(grey ? COLOR_BTNFACE : COLOR_WINDOW);
    FillRect(dc, &client, brush);
    if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    SelectObject(dc, ClassFont(E.Font));
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    RECT f = FormatRectOf(E);
    IntersectClipRect(dc, f.left, f.top, f.right, f.bottom);
    int lh = LineHeight(dc);
    auto L = LinesOf(E);
    int vis = VisibleLines(E, lh) + 1;
    bool showSel = (E.Focused || (StyleOf(E) & ES_NOHIDESEL)) && SelMin(E) != SelMax(E);
    size_t s0 = SelMin(E), s1 = SelMax(E);
    for (int i = E.TopLine; i < int(L.size()) && i < E.TopLine + vis; ++i) {
        const TLine& l = L[size_t(i)];
        TLayout lay = LayOut(E, dc, l);
        int x0 = f.left + AlignOffset(E, lay.Width, f.right - f.left) - E.ScrollX;
        int y = f.top + (i - E.TopLine) * lh;
        size_t a = l.Len, b = l.Len;
        if (showSel && s0 < l.End() && s1 > l.Start) {
            a = std::max(s0, l.Start) - l.Start;
            b = std::min(s1, l.End()) - l.Start;
        }
        DrawSegment(dc, lay, 0, a, x0, y, lh, false);
        DrawSegment(dc, lay, a, b, x0, y, lh, true);
        DrawSegment(dc, lay, b, l.Len, x0, y, lh, false);
    }
    RestoreDC(dc, saved);
}

// ---------------------------------------------------------------- scrolling

void ScrollLines(TEditState& E, int Lines) {
    E.TopLine += Lines;
    Refresh(E, false);
}

void ScrollMessage(TEditState& E, UINT Msg, WPARAM wParam) {
    TFontDC dc(E.Font);
    int lh = LineHeight(dc.Get());
    int vis = VisibleLines(E, lh);
    int code = LOWORD(wParam);
    if (Msg == WM_VSCROLL) {
        switch (code) {
        case SB_LINEUP: E.TopLine -= 1; break;
        case SB_LINEDOWN: E.TopLine += 1; break;
        case SB_PAGEUP: E.TopLine -= vis; break;
        case SB_PAGEDOWN: E.TopLine += vis; break;
        case SB_TOP: E.TopLine = 0; break;
        case SB_BOTTOM: E.TopLine = int(LinesOf(E).size()); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: E.TopLine = int(int16_t(HIWORD(wParam))); break;
        default: return;
        }
    } else {
        RECT f = FormatRectOf(E);
        int step = std::max(1, int(f.right - f.left) / 8);
        switch (code) {
        case SB_LINELEFT: E.ScrollX -= step; break;
        case SB_LINERIGHT: E.ScrollX += step; break;
        case SB_PAGELEFT: E.ScrollX -= int(f.right - f.left); break;
        case SB_PAGERIGHT: E.ScrollX += int(f.right - f.left); break;
        case SB_LEFT: E.ScrollX = 0; break;
        case SB_RIGHT: E.ScrollX = 1 << 30; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: E.ScrollX = int(int16_t(HIWORD(wParam))); break;
        default: return;
        }
    }
    Refresh(E, false);
}

// ---------------------------------------------------------------- the procedure

LRESULT LineMessage(TEditState& E, UINT Msg, WPARAM wParam, LPARAM lParam) {
    auto L = LinesOf(E);
    int n = int(L.size());
    switch (Msg) {
    case EM_GETLINECOUNT: return n;
    case EM_LINEINDEX: {
        int li = intptr_t(wParam) == -1 ? LineIndexOf(L, E.Caret) : int(wParam);
        return li >= 0 && li < n ? LRESULT(L[size_t(li)].Start) : -1;
    }
    case EM_LINEFROMCHAR: {
        size_t p = intptr_t(wParam) == -1 ? SelMin(E) : std::min(size_t(wParam), E.Text.size());
        return LineIndexOf(L, p);
    }
    case EM_LINELENGTH: {
        if (intptr_t(wParam) != -1)
            return LRESULT(L[size_t(LineIndexOf(L, std::min(size_t(wParam), E.Text.size())))].Len);
        // The characters not selected on the lines the selection touches.
        const TLine& a = L[size_t(LineIndexOf(L, SelMin(E)))];
        const TLine& b = L[size_t(LineIndexOf(L, SelMax(E)))];
        return LRESULT((SelMin(E) - a.Start) + (b.End() - std::min(SelMax(E), b.End())));
    }
    case EM_GETLINE: {
        if (lParam == 0) return 0;
        int li = IsMulti(E) ? int(wParam) : 0;
        if (li < 0 || li >= n) return 0;
        auto* buf = reinterpret_cast<char*>(lParam);
        WORD size;
        std::memcpy(&size, buf, sizeof size);
        size_t count = std::min<size_t>(size, L[size_t(li)].Len);
        std::memcpy(buf, E.Text.data() + L[size_t(li)].Start, count);
        return LRESULT(count);
    }
    default: return 0;
    }
}

LRESULT Proc(const std::shared_ptr<TEditState>& P, UINT Msg, WPARAM wParam, LPARAM lParam) {
    TEditState& E = *P;
    HWND h = E.Wnd;
    switch (Msg) {
    case WM_CREATE:
        E.Creating = false;
        Refresh(E);
        return 0;
    case WM_NCDESTROY: DropState(h); return DefWindowProc(h, Msg, wParam, lParam);
    case WM_SETTEXT: {
        const char* s = reinterpret_cast<const char*>(lParam);
        E.Text = ApplyCase(E, s != nullptr ? s : "");
        E.Anchor = E.Caret = 0;
        E.ScrollX = 0;
        E.TopLine = 0;
        E.Modified = false;
        E.CanUndo = false;
        E.Run = TUndoRun::None;
        Refresh(E);
        NotifyChange(P);
        return 1;
    }
    case WM_GETTEXTLENGTH: return LRESULT(E.Text.size());
    case WM_GETTEXT: {
        if (wParam == 0 || lParam == 0) return 0;
        size_t n = std::min(E.Text.size(), size_t(wParam) - 1);
        char* out = reinterpret_cast<char*>(lParam);
        std::memcpy(out, E.Text.data(), n);
        out[n] = 0;
        return LRESULT(n);
    }
    case WM_SETFONT:
        E.Font = reinterpret_cast<HFONT>(wParam);
        if (E.Focused) {
            TFontDC dc(E.Font);
            CreateCaret(h, nullptr, 0, LineHeight(dc.Get()));
            ShowCaret(h);
        }
        Refresh(E, true);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(E.Font);
    case WM_SIZE:
        E.FormatSet = false;
        Refresh(E);
        return DefWindowProc(h, Msg, wParam, lParam);
    case WM_ENABLE: InvalidateRect(h, nullptr, false); return 0;
    case WM_ERASEBKGND: return 1; // painting fills the background
    case WM_PAINT: {
        if (wParam != 0) {
            Paint(E, reinterpret_cast<HDC>(wParam));
            return 0;
        }
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, ps);
        if (dc != nullptr) Paint(E, dc);
        EndPaint(h, ps);
        return 0;
    }
    case WM_SETFOCUS: {
        E.Focused = true;
        TFontDC dc(E.Font);
        CreateCaret(h, nullptr, 0, LineHeight(dc.Get()));
        Refresh(E, false);
        ShowCaret(h);
        Notify(P, EN_SETFOCUS);
        return 0;
    }
    case WM_KILLFOCUS:
        E.Focused = false;
        E.Tracking = false;
        if (HideCaret(h)) DestroyCaret();
        InvalidateRect(h, nullptr, false);
        Notify(P, EN_KILLFOCUS);
        return 0;
    case WM_GETDLGCODE: {
        LRESULT r = DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
        if (IsMulti(E)) r |= DLGC_WANTALLKEYS;
        return r;
    }
    case WM_SETCURSOR:
        if (reinterpret_cast<HWND>(wParam) == h && LOWORD(uintptr_t(lParam)) == HTCLIENT) {
            SetCursor(LoadCursor(nullptr, IDC_IBEAM));
            return 1;
        }
        return DefWindowProc(h, Msg, wParam, lParam);
    case WM_KEYDOWN: KeyDown(P, int(wParam)); return 0;
    case WM_CHAR: Char(P, char32_t(wParam)); return 0;
    case WM_LBUTTONDOWN: {
        if (GetFocus() != h) SetFocus(h);
        if (E.Gone || GetFocus() != h) return 0;
        size_t p = CharFromPoint(E, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        MoveCaret(E, p, (wParam & MK_SHIFT) != 0);
        E.Tracking = true;
        SetCapture(h);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (E.Tracking) {
            size_t p = CharFromPoint(E, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            if (p != E.Caret) MoveCaret(E, p, true);
        }
        return 0;
    case WM_LBUTTONUP:
        if (E.Tracking) {
            E.Tracking = false;
            if (GetCapture() == h) ReleaseCapture();
        }
        return 0;
    case WM_LBUTTONDBLCLK: {
        if (GetFocus() != h) SetFocus(h);
        if (E.Gone) return 0;
        size_t p = CharFromPoint(E, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        auto L = LinesOf(E);
        const TLine& l = L[size_t(LineIndexOf(L, p))];
        size_t a = p, b = p;
        if (p < l.End()) {
            int c = ClassOf(E.Text[p]);
            while (a > l.Start && ClassOf(E.Text[a - 1]) == c) --a;
            while (b < l.End() && ClassOf(E.Text[b]) == c) ++b;
        } else if (p > l.Start) {
            int c = ClassOf(E.Text[p - 1]);
            while (a > l.Start && ClassOf(E.Text[a - 1]) == c) --a;
        }
        SetSelection(E, Snap(E, a), Snap(E, b));
        return 0;
    }
    case WM_CAPTURECHANGED: E.Tracking = false; return 0;
    case WM_MOUSEWHEEL:
        if (IsMulti(E)) {
            ScrollLines(E, GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? -3 : 3);
            return 0;
        }
        return DefWindowProc(h, Msg, wParam, lParam);
    case WM_VSCROLL:
    case WM_HSCROLL: ScrollMessage(E, Msg, wParam); return 0;
    case WM_COPY: DoCopy(E); return 0;
    case WM_CUT:
        if (!IsReadOnly(E)) {
            DoCopy(E);
            DoClear(P);
        }
        return 0;
    case WM_PASTE: DoPaste(P); return 0;
    case WM_CLEAR: DoClear(P); return 0;
    case WM_UNDO:
    case EM_UNDO: return DoUndo(P) ? 1 : 0;
    case EM_CANUNDO: return E.CanUndo ? 1 : 0;
    case EM_EMPTYUNDOBUFFER:
        E.CanUndo = false;
        E.Run = TUndoRun::None;
        return 0;
    case EM_GETSEL: {
        size_t a = SelMin(E), b = SelMax(E);
        if (wParam != 0) *reinterpret_cast<DWORD*>(wParam) = DWORD(a);
        if (lParam != 0) *reinterpret_cast<DWORD*>(lParam) = DWORD(b);
        return a > 0xFFFF || b > 0xFFFF ? -1 : LRESULT(MAKELONG(WORD(a), WORD(b)));
    }
    case EM_SETSEL: {
        intptr_t a = intptr_t(wParam), b = lParam;
        size_t len = E.Text.size();
        if (a == -1) {
            SetSelection(E, E.Caret, E.Caret);
            return 0;
        }
        size_t sa = a < 0 ? len : std::min(size_t(a), len);
        size_t sb = b < 0 ? len : std::min(size_t(b), len);
        SetSelection(E, sa, sb);
        return 0;
    }
    case EM_REPLACESEL: {
        const char* s = reinterpret_cast<const char*>(lParam);
        ReplaceSelection(P, s != nullptr ? s : "", TUndoRun::None, wParam != 0);
        return 0;
    }
    case EM_GETMODIFY: return E.Modified ? 1 : 0;
    case EM_SETMODIFY: E.Modified = wParam != 0; return 0;
    case EM_LIMITTEXT: E.Limit = wParam == 0 ? NoLimit : std::min<size_t>(wParam, NoLimit); return 0;
    case EM_GETLIMITTEXT: return LRESULT(E.Limit);
    case EM_SETPASSWORDCHAR: {
        E.PasswordChar = char32_t(wParam);
        DWORD s = StyleOf(E);
        SetWindowLongPtr(h, GWL_STYLE, LONG_PTR(wParam != 0 ? s | ES_PASSWORD : s & ~DWORD(ES_PASSWORD)));
        Refresh(E, false);
        return 0;
    }
    case EM_GETPASSWORDCHAR: return LRESULT(E.PasswordChar);
    case EM_SETREADONLY: {
        DWORD s = StyleOf(E);
        SetWindowLongPtr(h, GWL_STYLE, LONG_PTR(wParam != 0 ? s | ES_READONLY : s & ~DWORD(ES_READONLY)));
        InvalidateRect(h, nullptr, false);
        return 1;
    }
    case EM_GETRECT:
        if (lParam != 0) *reinterpret_cast<RECT*>(lParam) = FormatRectOf(E);
        return 0;
    case EM_SETRECT:
    case EM_SETRECTNP:
        if (lParam == 0) {
            E.FormatSet = false;
        } else {
            E.Format = *reinterpret_cast<const RECT*>(lParam);
            E.FormatSet = true;
        }
        Refresh(E);
        return 0;
    case EM_SETMARGINS: {
        TFontDC dc(E.Font);
        TEXTMETRIC tm;
        GetTextMetrics(dc.Get(), &tm);
        auto margin = [&](WORD v) { return v == EC_USEFONTINFO ? std::max<int>(1, tm.tmAveCharWidth / 4) : int(v); };
        if (wParam & EC_LEFTMARGIN) E.LeftMargin = margin(LOWORD(uintptr_t(lParam)));
        if (wParam & EC_RIGHTMARGIN) E.RightMargin = margin(HIWORD(uintptr_t(lParam)));
        E.FormatSet = false;
        Refresh(E);
        return 0;
    }
    case EM_GETMARGINS: return LRESULT(MAKELONG(WORD(E.LeftMargin), WORD(E.RightMargin)));
    case EM_POSFROMCHAR: {
        if (wParam > E.Text.size()) return -1;
        POINT p = PosOfChar(E, Snap(E, size_t(wParam)));
        return LRESULT(MAKELONG(WORD(int16_t(p.x)), WORD(int16_t(p.y))));
    }
    case EM_CHARFROMPOS: {
        int line = 0;
        size_t p = CharFromPoint(E, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), &line);
        return LRESULT(MAKELONG(WORD(std::min<size_t>(p, 0xFFFF)), WORD(line)));
    }
    case EM_SCROLLCARET: Refresh(E); return 1;
    case EM_GETFIRSTVISIBLELINE: {
        if (IsMulti(E)) return E.TopLine;
        RECT f = FormatRectOf(E);
        return LRESULT(CharFromPoint(E, f.left, f.top));
    }
    case EM_LINESCROLL: {
        if (!IsMulti(E)) return 0;
        TFontDC dc(E.Font);
        TEXTMETRIC tm;
        GetTextMetrics(dc.Get(), &tm);
        E.ScrollX += int(intptr_t(wParam)) * std::max<int>(1, tm.tmAveCharWidth);
        E.TopLine += int(lParam);
        Refresh(E, false);
        return 1;
    }
    case EM_SCROLL: {
        if (!IsMulti(E)) return 0;
        int before = E.TopLine;
        ScrollMessage(E, WM_VSCROLL, wParam);
        return LRESULT(MAKELONG(WORD(int16_t(E.TopLine - before)), 1));
    }
    case EM_GETLINECOUNT:
    case EM_LINEINDEX:
    case EM_LINEFROMCHAR:
    case EM_LINELENGTH:
    case EM_GETLINE: return LineMessage(E, Msg, wParam, lParam);
    default: return DefWindowProc(h, Msg, wParam, lParam);
    }
}

// The text the window core keeps, for a window that became an edit late.
std::string CoreText(HWND h) {
    LRESULT n = std::max<LRESULT>(DefWindowProc(h, WM_GETTEXTLENGTH, 0, 0), 0);
    std::string buf(size_t(n) + 1, '\0');
    LRESULT got = DefWindowProc(h, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()));
    buf.resize(size_t(std::clamp<LRESULT>(got, 0, n)));
    return buf;
}

} // namespace

LRESULT EditWindowProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<TEditState> s = FindState(hWnd);
    if (s == nullptr) {
        if (Msg == WM_NCDESTROY || !IsWindow(hWnd)) return DefWindowProc(hWnd, Msg, wParam, lParam);
        s = MakeState(hWnd);
        if (Msg == WM_NCCREATE || Msg == WM_CREATE) {
            const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
            if (cs != nullptr && cs->lpszName != nullptr) s->Text = ApplyCase(*s, cs->lpszName);
        } else {
            s->Text = CoreText(hWnd);
            s->Creating = false;
        }
        if (Msg == WM_NCCREATE) return DefWindowProc(hWnd, Msg, wParam, lParam);
    }
    return Proc(s, Msg, wParam, lParam);
}

void RegisterEditClass() {
    WNDCLASS c;
    c.style = CS_DBLCLKS;
    c.lpfnWndProc = &EditWindowProc;
    c.hCursor = LoadCursor(nullptr, IDC_IBEAM);
    c.lpszClassName = WC_EDIT;
    RegisterClass(c);
}

} // namespace tess
