#include "platform/classlib/edits.h"

#include "platform/classlib/graphics.h"
#include "platform/classlib/menus.h"
#include "platform/gdi/gdi.h"
#include "platform/sys/scopeguard.h"
#include "platform/sys/sysutils.h"
#include "platform/window/clipboard.h"
#include "platform/window/stdclasses/editclass.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tess {

// ---------------------------------------------------------------- TCustomEdit

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
    ControlStyle = csClickEvents | csSetCaption | csDoubleClicks | csFixedHeight;
    FWidth = 121;
    FHeight = 21;
    FColor = clWindow;
    FTabStop = true;
}

void TCustomEdit::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    CreateSubClass(Params, WC_EDIT);
    static constexpr DWORD Alignments[] = {ES_LEFT, ES_RIGHT, ES_CENTER};
    static constexpr DWORD Cases[] = {0, ES_UPPERCASE, ES_LOWERCASE};
    // Right-to-left alignment mirrors left and right.
    TAlignment a = FAlignment;
    if (UseRightToLeftAlignment() && a != TAlignment::taCenter)
        a = a == TAlignment::taLeftJustify ? TAlignment::taRightJustify : TAlignment::taLeftJustify;
    Params.Style |= ES_AUTOHSCROLL | Alignments[int(a)] | Cases[int(FCharCase)];
    if (!FHideSelection) Params.Style |= ES_NOHIDESEL;
    if (FReadOnly) Params.Style |= ES_READONLY;
    if (FPasswordChar != 0) Params.Style |= ES_PASSWORD;
    if (FOEMConvert) Params.Style |= ES_OEMCONVERT;
    if (FBorderStyle == TBorderStyle::bsSingle) {
        if (GetCtl3D()) Params.ExStyle |= WS_EX_CLIENTEDGE;
        else Params.Style |= WS_BORDER;
    }
}

void TCustomEdit::CreateWnd() {
    FCreating = true;
    {
        TScopeGuard created([this] { FCreating = false; });
        TWinControl::CreateWnd();
    }
    SendMessage(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(GetFont()->GetHandle()), 0);
    SendMessage(FHandle, EM_LIMITTEXT, WPARAM(FMaxLength), 0);
    if (FPasswordChar != 0)
        SendMessage(FHandle, EM_SETPASSWORDCHAR, WPARAM(static_cast<unsigned char>(FPasswordChar)), 0);
    SendMessage(FHandle, EM_SETMODIFY, FModified ? 1 : 0, 0);
    if (FSelStart != 0 || FSelLength != 0)
        SendMessage(FHandle, EM_SETSEL, WPARAM(FSelStart), LPARAM(FSelStart + FSelLength));
    AdjustHeight();
}

void TCustomEdit::DestroyWnd() {
    if (FHandle != nullptr) {
        FModified = SendMessage(FHandle, EM_GETMODIFY) != 0;
        DWORD a = 0, b = 0;
        SendMessage(FHandle, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
        FSelStart = int(a);
        FSelLength = int(b - a);
    }
    TWinControl::DestroyWnd();
}

void TCustomEdit::Loaded() {
    TWinControl::Loaded();
    AdjustHeight();
}

void TCustomEdit::Change() {
    TNotifyEvent h = OnChange;
    if (h) h(this);
}

void TCustomEdit::AdjustHeight() {
    if (!FAutoSize || FBorderStyle != TBorderStyle::bsSingle || HasState(csLoading)) return;
    TMeasureCanvas m(GetFont());
    TEXTMETRIC tm;
    if (!m.Valid() || !GetTextMetrics(m.Canvas().GetHandle(), &tm)) return;
    SetHeight(tm.tmHeight + (GetCtl3D() ? 8 : 6) * GetSystemMetrics(SM_CYBORDER));
}

void TCustomEdit::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case CN_COMMAND:
        if (HIWORD(Message.WParam) == EN_CHANGE && !FCreating) Change();
        return;
    case CM_TEXTCHANGED:
        // With a window, its EN_CHANGE told already.
        if (!HandleAllocated()) Change();
        break;
    case CM_FONTCHANGED:
        if (HandleAllocated()) SendMessage(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(GetFont()->GetHandle()), 1);
        AdjustHeight();
        break;
    case CM_CTL3DCHANGED: AdjustHeight(); break; // the window has the new border already
    case WM_CONTEXTMENU: {
        // The program's handler or menu, else the standard editing menu; never
        // the parent's.
        TControl::ContextMenuHandler(Message);
        if (Message.Result != 0 || !HandleAllocated()) return;
        TPoint at{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
        if (at.x == -1 && at.y == -1) at = ClientToScreen({0, 0});
        ShowContextMenu(at);
        Message.Result = 1;
        return;
    }
    case CM_ENTER:
        if (AutoSelect && !(ControlState & csLButtonDown) && HandleAllocated() &&
            !(GetWindowLongPtr(FHandle, GWL_STYLE) & ES_MULTILINE))
            SelectAll();
        break;
    default: break;
    }
    TWinControl::WndProc(Message);
}

void TCustomEdit::Notification(TComponent* AComponent, TOperation Operation) {
    TWinControl::Notification(AComponent, Operation);
    if (Operation != TOperation::opRemove) return;
    if (AComponent == FStandardMenu) FStandardMenu = nullptr;
}

// The standard menu is built afresh for each right click, with the items that
// apply to the text and selection now.
void TCustomEdit::ShowContextMenu(const TPoint& Screen) {
    if (!Focused()) SetFocus();
    if (!HandleAllocated()) return;
    if (FStandardMenu == nullptr) FStandardMenu = new TPopupMenu(this);
    HWND h = FHandle;
    DWORD a = 0, b = 0;
    SendMessage(h, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    bool sel = a != b;
    bool writable = !FReadOnly && !(GetWindowLongPtr(h, GWL_STYLE) & ES_READONLY);
    bool secret = SendMessage(h, EM_GETPASSWORDCHAR) != 0;
    size_t len = size_t(SendMessage(h, WM_GETTEXTLENGTH));
    TMenuItem* items = FStandardMenu->GetItems();
    items->Clear();
    auto send = [h](UINT Msg) { return [h, Msg](TObject*) { SendMessage(h, Msg, 0, 0); }; };
    items->Add(NewItem(FStandardMenu, "&Undo", scNone, send(WM_UNDO), writable && SendMessage(h, EM_CANUNDO) != 0));
    items->Add(NewLine(FStandardMenu));
    items->Add(NewItem(FStandardMenu, "Cu&t", scNone, send(WM_CUT), sel && writable && !secret));
    items->Add(NewItem(FStandardMenu, "&Copy", scNone, send(WM_COPY), sel && !secret));
    items->Add(
        NewItem(FStandardMenu, "&Paste", scNone, send(WM_PASTE), writable && IsClipboardFormatAvailable(CF_TEXT)));
    items->Add(NewItem(FStandardMenu, "&Delete", scNone, send(WM_CLEAR), sel && writable));
    items->Add(NewLine(FStandardMenu));
    items->Add(NewItem(
        FStandardMenu, "Select &All", scNone, [h](TObject*) { SendMessage(h, EM_SETSEL, 0, -1); },
        len > 0 && !(a == 0 && b == len)));
    FStandardMenu->PopupComponent = this;
    FStandardMenu->Popup(Screen.x, Screen.y);
}

void TCustomEdit::SetMaxLength(int Value) {
    Value = std::max(0, Value);
    if (FMaxLength == Value) return;
    FMaxLength = Value;
    if (HandleAllocated()) SendMessage(FHandle, EM_LIMITTEXT, WPARAM(Value), 0);
}

void TCustomEdit::SetReadOnly(bool Value) {
    if (FReadOnly == Value) return;
    FReadOnly = Value;
    if (HandleAllocated()) SendMessage(FHandle, EM_SETREADONLY, Value ? 1 : 0, 0);
}

void TCustomEdit::SetPasswordChar(char Value) {
    if (FPasswordChar == Value) return;
    FPasswordChar = Value;
    if (HandleAllocated()) SendMessage(FHandle, EM_SETPASSWORDCHAR, WPARAM(static_cast<unsigned char>(Value)), 0);
}

bool TCustomEdit::GetModified() {
    if (HandleAllocated()) return SendMessage(FHandle, EM_GETMODIFY) != 0;
    return FModified;
}

void TCustomEdit::SetModified(bool Value) {
    FModified = Value;
    if (HandleAllocated()) SendMessage(FHandle, EM_SETMODIFY, Value ? 1 : 0, 0);
}

int TCustomEdit::GetSelStart() {
    if (!HandleAllocated()) return FSelStart;
    DWORD a = 0, b = 0;
    SendMessage(FHandle, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    return int(a);
}

void TCustomEdit::SetSelStart(int Value) {
    Value = std::max(0, Value);
    if (!HandleAllocated()) {
        FSelStart = std::min(Value, int(FText.size()));
        FSelLength = 0;
        return;
    }
    SendMessage(FHandle, EM_SETSEL, WPARAM(Value), LPARAM(Value));
}

int TCustomEdit::GetSelLength() {
    if (!HandleAllocated()) return FSelLength;
    DWORD a = 0, b = 0;
    SendMessage(FHandle, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    return int(b - a);
}

void TCustomEdit::SetSelLength(int Value) {
    int start = GetSelStart();
    int end = std::max(0, start + Value);
    if (!HandleAllocated()) {
        FSelLength = std::min(end, int(FText.size())) - start;
        return;
    }
    SendMessage(FHandle, EM_SETSEL, WPARAM(start), LPARAM(end));
}

std::string TCustomEdit::GetSelText() {
    std::string t = GetText();
    size_t a = std::min(size_t(GetSelStart()), t.size());
    size_t n = std::min(size_t(std::max(0, GetSelLength())), t.size() - a);
    return t.substr(a, n);
}

void TCustomEdit::SetSelText(const std::string& Value) {
    if (!HandleAllocated()) {
        std::string t = FText;
        size_t a = std::min(size_t(FSelStart), t.size());
        size_t n = std::min(size_t(FSelLength), t.size() - a);
        t.replace(a, n, Value);
        FSelStart = int(a + Value.size());
        FSelLength = 0;
        SetText(t);
        return;
    }
    SendMessage(FHandle, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(Value.c_str()));
}

void TCustomEdit::SetHideSelection(bool Value) {
    if (FHideSelection == Value) return;
    FHideSelection = Value;
    RecreateWnd();
}

void TCustomEdit::SetAutoSize(bool Value) {
    if (FAutoSize == Value) return;
    FAutoSize = Value;
    if (Value) ControlStyle |= csFixedHeight;
    else ControlStyle &= ~TControlStyle(csFixedHeight);
    AdjustHeight();
}

void TCustomEdit::SetBorderStyle(TBorderStyle Value) {
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    RecreateWnd();
    AdjustHeight();
}

void TCustomEdit::SetOEMConvert(bool Value) {
    if (FOEMConvert == Value) return;
    FOEMConvert = Value;
    RecreateWnd();
}

void TCustomEdit::SetCharCase(TEditCharCase Value) {
    if (FCharCase == Value) return;
    FCharCase = Value;
    // The window takes the case of its style when it is made.
    if (Value == TEditCharCase::ecUpperCase) FText = AnsiUpperCase(GetText());
    else if (Value == TEditCharCase::ecLowerCase) FText = AnsiLowerCase(GetText());
    RecreateWnd();
}

void TCustomEdit::SetAlignment(TAlignment Value) {
    if (FAlignment == Value) return;
    FAlignment = Value;
    RecreateWnd();
}

void TCustomEdit::Clear() { SetText(""); }

void TCustomEdit::SelectAll() {
    if (HandleAllocated()) SendMessage(FHandle, EM_SETSEL, 0, -1);
    else {
        FSelStart = 0;
        FSelLength = int(FText.size());
    }
}

void TCustomEdit::ClearSelection() {
    if (HandleAllocated()) SendMessage(FHandle, WM_CLEAR);
}

void TCustomEdit::CopyToClipboard() {
    if (HandleAllocated()) SendMessage(FHandle, WM_COPY);
}

void TCustomEdit::CutToClipboard() {
    if (HandleAllocated()) SendMessage(FHandle, WM_CUT);
}

void TCustomEdit::PasteFromClipboard() {
    if (HandleAllocated()) SendMessage(FHandle, WM_PASTE);
}

void TCustomEdit::Undo() {
    if (HandleAllocated()) SendMessage(FHandle, WM_UNDO);
}

bool TCustomEdit::CanUndo() { return HandleAllocated() && SendMessage(FHandle, EM_CANUNDO) != 0; }

void TCustomEdit::ClearUndo() {
    if (HandleAllocated()) SendMessage(FHandle, EM_EMPTYUNDOBUFFER);
}

int TCustomEdit::GetSelTextBuf(char* Buffer, int BufSize) {
    if (Buffer == nullptr || BufSize <= 0) return 0;
    std::string s = GetSelText();
    size_t n = std::min(s.size(), size_t(BufSize - 1));
    // Never end inside a character.
    while (n > 0 && n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    std::memcpy(Buffer, s.data(), n);
    Buffer[n] = 0;
    return int(n);
}

// ---------------------------------------------------------------- TCustomMemo

namespace {

struct TMemoLine {
    size_t Start, Len, Break;
};

// Lines as the edit shows them; the last one may be empty.
std::vector<TMemoLine> SplitLines(const std::string& T) {
    std::vector<TMemoLine> v;
    size_t start = 0;
    for (;;) {
        size_t p = T.find_first_of("\r\n", start);
        if (p == std::string::npos) {
            v.push_back({start, T.size() - start, 0});
            return v;
        }
        size_t br = (T[p] == '\r' && p + 1 < T.size() && T[p + 1] == '\n') ? 2 : 1;
        v.push_back({start, p - start, br});
        start = p + br;
    }
}

// The memo's text seen as lines: a trailing line break ends the last line
// rather than starting an empty one.
class TMemoStrings : public TStrings {
public:
    explicit TMemoStrings(TCustomMemo* Memo) : FMemo(Memo) { LineBreak = "\r\n"; }

    int GetCount() const override {
        std::string t = FMemo->GetText();
        auto L = SplitLines(t);
        return L.back().Len == 0 ? int(L.size()) - 1 : int(L.size());
    }
    std::string Get(int Index) const override {
        std::string t = FMemo->GetText();
        auto L = SplitLines(t);
        if (Index < 0 || Index >= CountOf(L)) Error("List index out of bounds (%d)", Index);
        return t.substr(L[size_t(Index)].Start, L[size_t(Index)].Len);
    }
    void Put(int Index, const std::string& S) override {
        std::string t = FMemo->GetText();
        auto L = SplitLines(t);
        if (Index < 0 || Index >= CountOf(L)) Error("List index out of bounds (%d)", Index);
        t.replace(L[size_t(Index)].Start, L[size_t(Index)].Len, S);
        FMemo->SetText(t);
    }
    void Insert(int Index, const std::string& S) override {
        std::string t = FMemo->GetText();
        auto L = SplitLines(t);
        if (Index < 0 || Index > CountOf(L)) Error("List index out of bounds (%d)", Index);
        if (size_t(Index) < L.size()) t.insert(L[size_t(Index)].Start, S + "\r\n");
        else t += "\r\n" + S; // after a last line without a break
        FMemo->SetText(t);
    }
    void Delete(int Index) override {
        std::string t = FMemo->GetText();
        auto L = SplitLines(t);
        if (Index < 0 || Index >= CountOf(L)) Error("List index out of bounds (%d)", Index);
        const TMemoLine& l = L[size_t(Index)];
        size_t from = l.Start, to = l.Start + l.Len + l.Break;
        if (l.Break == 0 && Index > 0) from = L[size_t(Index - 1)].Start + L[size_t(Index - 1)].Len;
        t.erase(from, to - from);
        FMemo->SetText(t);
    }
    void Clear() override { FMemo->SetText(""); }
    std::string GetText() const override { return FMemo->GetText(); }
    void SetText(std::string_view Value) override { FMemo->SetText(AdjustLineBreaks(Value)); }

private:
    static int CountOf(const std::vector<TMemoLine>& L) {
        return L.back().Len == 0 ? int(L.size()) - 1 : int(L.size());
    }
    TCustomMemo* FMemo;
};

} // namespace

TCustomMemo::TCustomMemo(TComponent* AOwner) : TCustomEdit(AOwner), FLines(std::make_unique<TMemoStrings>(this)) {
    FWidth = 185;
    FHeight = 89;
    SetAutoSize(false);
}

TCustomMemo::~TCustomMemo() = default;

void TCustomMemo::SetLines(TStrings* Value) { FLines->Assign(Value); }

void TCustomMemo::SetScrollBars(TScrollStyle Value) {
    if (FScrollBars == Value) return;
    FScrollBars = Value;
    RecreateWnd();
}

TPoint TCustomMemo::GetCaretPos() {
    if (!HandleAllocated()) return {0, 0};
    DWORD a = 0, b = 0;
    SendMessage(FHandle, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    // The caret stands at the moving end; the window reports the ends in order.
    int line = int(SendMessage(FHandle, EM_LINEFROMCHAR, WPARAM(b), 0));
    int start = int(SendMessage(FHandle, EM_LINEINDEX, WPARAM(line), 0));
    return {LONG(int(b) - start), LONG(line)};
}

void TCustomMemo::CreateParams(TCreateParams& Params) {
    TCustomEdit::CreateParams(Params);
    Params.Style |= ES_MULTILINE | ES_AUTOVSCROLL;
    if (FScrollBars == TScrollStyle::ssVertical || FScrollBars == TScrollStyle::ssBoth) Params.Style |= WS_VSCROLL;
    if (FScrollBars == TScrollStyle::ssHorizontal || FScrollBars == TScrollStyle::ssBoth) Params.Style |= WS_HSCROLL;
}

void TCustomMemo::KeyPress(char& Key) {
    TCustomEdit::KeyPress(Key);
    // A Return or Tab the form used arrives here as a character all the same.
    if ((Key == '\r' && !WantReturns) || (Key == '\t' && !WantTabs)) Key = 0;
}

void TCustomMemo::WndProc(TMessage& Message) {
    TCustomEdit::WndProc(Message);
    if (Message.Msg == WM_GETDLGCODE) {
        if (WantTabs) Message.Result |= DLGC_WANTTAB;
        else Message.Result &= ~LRESULT(DLGC_WANTTAB);
        if (!WantReturns) Message.Result &= ~LRESULT(DLGC_WANTALLKEYS);
    }
}

} // namespace tess
