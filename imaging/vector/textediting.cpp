#include "imaging/vector/textcontrol.h"

#include "imaging/vector/clipboardopen.h"
#include "imaging/vector/singlelineedit.h"

#include "platform/kernel/memory.h"
#include "platform/kernel/sync.h"
#include "platform/window/clipboard.h"
#include "platform/window/messages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tess {

namespace {

enum class TMemoCommand {
    AlignLeft,
    AlignRight,
    AlignCenter,
    AlignJustify,
    Copy,
    Cut,
    Paste,
    Font,
    Bold,
    Italic,
    Underline,
    Color
};

struct TMemoShortCut {
    WORD Key;
    TMemoCommand Command;
};

// Ctrl + letter.
constexpr TMemoShortCut kMemoShortCuts[] = {
    {'L', TMemoCommand::AlignLeft},    {'R', TMemoCommand::AlignRight}, {'E', TMemoCommand::AlignCenter},
    {'J', TMemoCommand::AlignJustify}, {'C', TMemoCommand::Copy},       {'X', TMemoCommand::Cut},
    {'V', TMemoCommand::Paste},        {'F', TMemoCommand::Font},       {'B', TMemoCommand::Bold},
    {'I', TMemoCommand::Italic},       {'U', TMemoCommand::Underline},  {'G', TMemoCommand::Color},
};

bool SetBlock(UINT Format, const std::string& Bytes) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, Bytes.size());
    if (!h) return false;
    std::memcpy(GlobalLock(h), Bytes.data(), Bytes.size());
    GlobalUnlock(h);
    if (SetClipboardData(Format, h)) return true;
    GlobalFree(h);
    return false;
}

} // namespace

// Another program may hold the clipboard for a moment.
bool RDOpenClipboard(HWND Owner) {
    for (int i = 0; i < 10; ++i) {
        if (OpenClipboard(Owner)) return true;
        Sleep(20);
    }
    return false;
}

static unsigned char CharAt(const std::string& T, int I) {
    return I >= 0 && I < static_cast<int>(T.size()) ? static_cast<unsigned char>(T[I]) : 0;
}

// Caret rules ---------------------------------------------------------------------

int TRDTextControl::WordLeft(int From) const {
    int i = From - 1;
    while (i >= 1 && CharAt(Text, i) < 33) --i;
    while (i > 0 && CharAt(Text, i) > 32) --i;
    if (i < 0) i = 0;
    if (CharAt(Text, i) <= 32) ++i;
    return std::max(0, std::min(i, GetLength() - 1));
}

int TRDTextControl::WordRight(int From) const {
    int len = GetLength();
    int i = From + 1;
    while (i < len && CharAt(Text, i) < 33) ++i;
    while (i < len && CharAt(Text, i) > 32) ++i;
    return std::max(0, std::min(i, len - 1));
}

int TRDTextControl::LineHome(int From) const {
    int i = From;
    while (i > 0 && Caches[i].Y >= CaretY) --i;
    if (i > 0) ++i;
    return i;
}

int TRDTextControl::LineEnd(int From) const {
    int len = GetLength();
    int i = From;
    while (i < len && Caches[i].Y == CaretY) ++i;
    if (i < len) --i;
    return i;
}

int TRDTextControl::LineUp(int From) const {
    int i = From;
    while (i > 0 && Caches[i].Y >= CaretY) --i;
    if (Caches[i].Y >= CaretY) return From;
    int j = i;
    while (j > 0 && Caches[j].X > CaretX) --j;
    if (j + 1 < static_cast<int>(Caches.size()) && Caches[j + 1].Y == Caches[j].Y &&
        std::abs(Caches[j + 1].X - CaretX) < std::abs(Caches[j].X - CaretX))
        ++j;
    return Caches[j].Y == Caches[i].Y ? j : i;
}

int TRDTextControl::LineDown(int From) const {
    int len = GetLength();
    int i = From;
    while (i < len && Caches[i].Y == CaretY) ++i;
    if (Caches[i].Y == CaretY) return From;
    int j = i;
    while (j < len && Caches[j].X < CaretX) ++j;
    if (j > 0 && Caches[j - 1].Y == Caches[j].Y && std::abs(Caches[j - 1].X - CaretX) < std::abs(Caches[j].X - CaretX))
        --j;
    return Caches[j].Y == Caches[i].Y ? j : i;
}

int TRDTextControl::CaretFromPoint(int X, int Y) const {
    if (Caches.empty()) return 0;
    int len = std::min(GetLength(), static_cast<int>(Caches.size()) - 1);
    int i = 0;
    while (i < len && Caches[i].Y < Y) ++i;
    if (Caches[i].Y >= Y) --i;
    while (i >= 0 && X < Caches[i].X - 1) --i;
    return std::max(i, 0);
}

// Selection and formats -----------------------------------------------------------

void TRDTextControl::UpdateSelection(int OldCaret, int NewCaret, bool Extend) {
    if (!Extend) {
        SelStart = SelEnd = 0;
        return;
    }
    if (SelEnd == 0) {
        SelStart = OldCaret;
        SelEnd = NewCaret;
    } else if (NewCaret > OldCaret) {
        if (SelEnd < NewCaret) SelEnd = NewCaret;
        else SelStart = NewCaret;
    } else {
        if (NewCaret < SelStart) SelStart = NewCaret;
        else SelEnd = NewCaret;
    }
    if (SelEnd < SelStart) std::swap(SelStart, SelEnd);
}

void TRDTextControl::MoveStep(int OldCaret, TShiftState Shift) {
    FormatAt(Caret - 1);
    UpdateSelection(OldCaret, Caret, Shift & ssShift);
    Update();
}

template <class Change>
void TRDTextControl::Reformat(Change&& Apply) {
    int last = std::min(SelEnd, GetLength());
    CharFormats.resize(Text.size(), 0);
    for (int i = SelStart; i < last; ++i) {
        TRDMemoFormat r = FormatOf(i);
        Apply(r);
        // The count says how many characters use a record; the character leaves its old one.
        int32_t old = CharFormats[i];
        if (old >= 0 && old < static_cast<int32_t>(Formats.size()) && Formats[old].Count > 0) --Formats[old].Count;
        AssignFormat(i, r);
    }
    EmptyCachesFrom(SelStart);
    Apply(CurrentFormat);
}

void TRDTextControl::ToggleStyle(uint8_t Bit) {
    if (SelEnd > SelStart && SelStart < GetLength()) {
        // The first character's inverted bit is the target; the other style bits stay.
        bool on = !(FormatOf(SelStart).FontStyle & Bit);
        Reformat([&](TRDMemoFormat& r) { r.FontStyle = on ? (r.FontStyle | Bit) : (r.FontStyle & ~Bit); });
    } else {
        CurrentFormat.FontStyle ^= Bit;
    }
}

void TRDTextControl::SetParagraphAlignment(uint8_t Value) {
    int start = Caret;
    while (start > 0 && Text[start - 1] != '\n') --start;
    size_t lf = Text.find('\n', static_cast<size_t>(Caret));
    int end = lf == std::string::npos ? GetLength() : static_cast<int>(lf);
    int s = SelStart, e = SelEnd;
    SelStart = start;
    SelEnd = end;
    Reformat([&](TRDMemoFormat& r) { r.Alignment = Value; });
    SelStart = s;
    SelEnd = e;
}

// A fixed-format memo has one format, the editor's own: the dialogs leave it alone.
void TRDTextControl::ChooseFont() {
    if (FFixedFormat || !Dialogs) return;
    TFont font;
    font.SetName(CurrentFormat.GetFontName());
    font.SetHeight(CurrentFormat.FontHeight);
    font.SetStyle(CurrentFormat.FontStyle);
    font.SetColor(CurrentFormat.FontColor);
    if (!Dialogs->PickFont(this, font)) return;
    const std::string name = font.GetName();
    Reformat([&](TRDMemoFormat& r) {
        r.SetFontName(name);
        r.FontHeight = font.GetHeight();
        r.FontStyle = static_cast<uint8_t>(font.GetStyle() & 0x0F);
        r.FontColor = font.GetColor();
    });
}

void TRDTextControl::ChooseBackColor() {
    if (FFixedFormat || !Dialogs) return;
    TColor color = CurrentFormat.BackColor;
    if (!Dialogs->PickColor(this, color)) return;
    Reformat([&](TRDMemoFormat& r) { r.BackColor = color; });
}

// Keys, characters and the mouse ----------------------------------------------------

void TRDTextControl::KeyDown(WORD& Key, TShiftState Shift) {
    // The held text may have been changed from outside since the last layout.
    ResizeCaches();
    Caret = std::clamp(Caret, 0, GetLength());
    const bool ctrl = Shift & ssCtrl;
    const int old = Caret;
    bool moved = true;
    switch (Key) {
    case VK_LEFT: Caret = ctrl ? WordLeft(Caret) : std::max(0, Caret - 1); break;
    case VK_RIGHT: Caret = ctrl ? WordRight(Caret) : std::min(GetLength(), Caret + 1); break;
    case VK_HOME: Caret = ctrl ? 0 : LineHome(Caret); break;
    case VK_END: Caret = ctrl ? GetLength() : LineEnd(Caret); break;
    case VK_UP: Caret = LineUp(Caret); break;
    case VK_DOWN: Caret = LineDown(Caret); break;
    default: moved = false; break;
    }
    if (moved) {
        Caret = std::clamp(Caret, 0, GetLength()); // positions may be stale
        if (Caret != old) MoveStep(old, Shift);
        TCustomControl::KeyDown(Key, Shift);
        return;
    }
    switch (Key) {
    case VK_BACK:
        if (SelEnd > SelStart) DeleteSelection();
        else if (Caret > 0) DeleteChar(--Caret);
        Update();
        break;
    case VK_RETURN:
        InsertChar('\n');
        Update();
        break;
    case VK_INSERT: InsertMode = !InsertMode; break;
    case VK_DELETE:
        if (SelEnd > SelStart) DeleteSelection();
        else DeleteChar(Caret);
        Update();
        break;
    case VK_F1:
    case VK_F2:
        if (Shift & ssShift) {
            bool larger = Key == VK_F2;
            Reformat([&](TRDMemoFormat& r) { r.FontHeight = RDMemoHeightStep(r.FontHeight, larger); });
            Update();
        }
        break;
    default: break;
    }
    if (ctrl && !(Shift & (ssShift | ssAlt))) {
        for (const TMemoShortCut& s : kMemoShortCuts) {
            if (s.Key != Key) continue;
            switch (s.Command) {
            case TMemoCommand::AlignLeft: SetParagraphAlignment(rdmaLeft); break;
            case TMemoCommand::AlignRight: SetParagraphAlignment(rdmaRight); break;
            case TMemoCommand::AlignCenter: SetParagraphAlignment(rdmaCenter); break;
            case TMemoCommand::AlignJustify: SetParagraphAlignment(rdmaJustify); break;
            case TMemoCommand::Copy: CopyToClipboard(); break;
            case TMemoCommand::Cut:
                CopyToClipboard();
                DeleteSelection();
                break;
            case TMemoCommand::Paste:
                DeleteSelection();
                PasteFromClipboard();
                break;
            case TMemoCommand::Bold: ToggleStyle(fsBold); break;
            case TMemoCommand::Italic: ToggleStyle(fsItalic); break;
            case TMemoCommand::Underline: ToggleStyle(fsUnderline); break;
            case TMemoCommand::Font: ChooseFont(); break;
            case TMemoCommand::Color: ChooseBackColor(); break;
            }
            if (s.Command != TMemoCommand::Copy) Update();
            break;
        }
    }
    TCustomControl::KeyDown(Key, Shift);
}

void TRDTextControl::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case CM_WANTSPECIALKEY:
        if (RDEditorKeepsKey(WORD(Message.WParam))) {
            // Claimed from the form's navigation; the key-up handling runs for it now.
            WORD key = WORD(Message.WParam);
            KeyUp(key, KeyDataToShiftState(Message.LParam));
            Message.Result = 1;
            return;
        }
        break;
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE: {
        WORD key = Message.Msg == WM_CUT ? 'X' : Message.Msg == WM_COPY ? 'C' : 'V';
        KeyDown(key, ssCtrl);
        return;
    }
    case WM_ERASEBKGND: Message.Result = 1; return;
    case WM_KILLFOCUS:
        TCustomControl::WndProc(Message);
        if (HandleAllocated()) HideCaret(GetHandle());
        DestroyCaret();
        return;
    default: break;
    }
    TCustomControl::WndProc(Message);
}

void TRDTextControl::KeyPress(char& Key) {
    unsigned char c = static_cast<unsigned char>(Key);
    if (c >= 32 && c != 127) {
        DeleteSelection();
        if (!InsertMode) DeleteChar(Caret);
        InsertChar(Key);
    }
    Invalidate();
}

void TRDTextControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    ResizeCaches();
    if (GetParent() && !Focused()) SetFocus();
    if (Shift & ssShift) {
        Caret = CaretFromPoint(AnchorX, AnchorY);
        int from = Caret;
        Caret = CaretFromPoint(X, Y);
        if (Caret != from) {
            UpdateSelection(from, Caret, true);
            Update();
        }
    } else {
        SelStart = SelEnd = 0;
        Caret = CaretFromPoint(X, Y);
    }
    AnchorX = X;
    AnchorY = Y;
    FormatAt(Caret - 1);
    Update();
    if (OnCursorMoved) OnCursorMoved(this);
}

void TRDTextControl::MouseMove(TShiftState Shift, int X, int Y) {
    TCustomControl::MouseMove(Shift, X, Y);
    if (!(Shift & ssLeft)) return;
    ResizeCaches();
    SelStart = SelEnd = 0;
    int from = CaretFromPoint(AnchorX, AnchorY);
    Caret = CaretFromPoint(X, Y);
    if (Caret != from) {
        SelStart = std::min(from, Caret);
        SelEnd = std::max(from, Caret);
        Update();
    }
    FormatAt(Caret - 1);
    if (OnCursorMoved) OnCursorMoved(this);
}

void TRDTextControl::DblClick() {
    TCustomControl::DblClick();
    if (Text.empty()) return;
    ResizeCaches();
    SelStart = SelEnd = 0;
    int start = WordLeft(Caret);
    Caret = WordRight(start);
    while (Caret > 0 && CharAt(Text, Caret) <= 32) --Caret;
    ++Caret;
    FormatAt(Caret - 1);
    SelStart = start;
    SelEnd = Caret;
    Update();
}

// Clipboard -----------------------------------------------------------------------

void TRDTextControl::CopyToClipboard() {
    int last = std::min(SelEnd, GetLength());
    if (last <= SelStart) return;
    if (!RDOpenClipboard(HandleAllocated() ? GetHandle() : nullptr)) return;
    TClipboardCloser closer;
    EmptyClipboard();
    std::string chars = Text.substr(SelStart, last - SelStart), text;
    std::vector<TRDMemoFormat> records;
    for (int i = SelStart; i < last; ++i) {
        if (Text[i] == '\n') text.push_back('\r');
        text.push_back(Text[i]);
        records.push_back(FormatOf(i));
    }
    text.push_back('\0');
    SetBlock(CF_TEXT, text);
    if (const UINT memo = RDMemoClipboardFormat()) SetBlock(memo, RDMemoClipboardBlock(chars, records));
}

void TRDTextControl::PasteFromClipboard() {
    if (!RDOpenClipboard(HandleAllocated() ? GetHandle() : nullptr)) return;
    TClipboardCloser closer;
    FFailReason.clear();
    const UINT memo = RDMemoClipboardFormat();
    if (memo && IsClipboardFormatAvailable(memo)) {
        if (HGLOBAL h = GetClipboardData(memo)) {
            std::string chars;
            std::vector<TRDMemoFormat> records;
            const auto* p = static_cast<const uint8_t*>(GlobalLock(h));
            bool ok = RDParseMemoClipboardBlock(p, p ? GlobalSize(h) : 0, chars, records);
            GlobalUnlock(h);
            if (ok) {
                InsertChars(chars, &records);
                return;
            }
            FFailReason = "memo clipboard block is shorter than its records";
        }
    }
    if (!IsClipboardFormatAvailable(CF_TEXT)) return;
    HGLOBAL h = GetClipboardData(CF_TEXT);
    if (!h) return;
    const auto* p = static_cast<const char*>(GlobalLock(h));
    if (!p) return;
    size_t size = GlobalSize(h);
    std::string chars;
    for (size_t i = 0; i < size && p[i] != '\0'; ++i)
        if (p[i] != '\r') chars.push_back(p[i]);
    GlobalUnlock(h);
    InsertChars(chars);
}

} // namespace tess
