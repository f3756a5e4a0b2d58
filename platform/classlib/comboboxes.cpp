#include "platform/classlib/comboboxes.h"

#include "platform/classlib/forms.h"
#include "platform/classlib/graphics.h"
#include "platform/gdi/gdi.h"
#include "platform/window/stdclasses/comboboxclass.h"
#include "platform/window/stdclasses/listboxclass.h"

#include <algorithm>

namespace tess {

TComboBoxStrings::TComboBoxStrings(TWinControl* AComboBox)
    : TWinItemStrings(AComboBox, {CB_ADDSTRING, CB_INSERTSTRING, CB_DELETESTRING, CB_RESETCONTENT, CB_GETLBTEXT,
                                  CB_GETLBTEXTLEN, CB_GETCOUNT, CB_GETITEMDATA, CB_SETITEMDATA, CB_FINDSTRINGEXACT}) {}

TCustomComboBox::TCustomComboBox(TComponent* AOwner)
    : TWinControl(AOwner), FCanvas(std::make_unique<TCanvas>()), FItems(std::make_unique<TComboBoxStrings>(this)) {
    // The window class captures the mouse and reports choices by notification.
    ControlStyle = csSetCaption | csDoubleClicks | csFixedHeight;
    FWidth = 145;
    FHeight = 21;
    FTabStop = true;
    FColor = clWindow;
    FParentColor = false;
}

TCustomComboBox::~TCustomComboBox() {
    SetComponentState(csDestroying, true);
    DestroyHandle();
}

void TCustomComboBox::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    CreateSubClass(Params, WC_COMBOBOX);
    switch (FStyle) {
    case csDropDown: Params.Style |= CBS_DROPDOWN; break;
    case csSimple: Params.Style |= CBS_SIMPLE; break;
    case csDropDownList: Params.Style |= CBS_DROPDOWNLIST; break;
    case csOwnerDrawFixed: Params.Style |= CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED; break;
    case csOwnerDrawVariable: Params.Style |= CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE; break;
    }
    Params.Style |= CBS_HASSTRINGS | CBS_AUTOHSCROLL | WS_VSCROLL;
    if (FItems->Sorted) Params.Style |= CBS_SORT;
}

void TCustomComboBox::SendFont() {
    if (HandleAllocated()) SendMessage(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(GetFont()->GetHandle()), 1);
}

void TCustomComboBox::AdjustHeight() {
    if (!HandleAllocated() || FStyle == csSimple) return;
    int h = int(SendMessage(FHandle, CB_GETITEMHEIGHT, WPARAM(-1))) + 6;
    if (h != FHeight) SetBounds(FLeft, FTop, FWidth, h);
}

void TCustomComboBox::CreateWnd() {
    std::string text = FText;
    TWinControl::CreateWnd();
    SendFont();
    if (FStyle == csOwnerDrawFixed || FStyle == csOwnerDrawVariable) {
        SendMessage(FHandle, CB_SETITEMHEIGHT, WPARAM(-1), FItemHeight);
        if (FStyle == csOwnerDrawFixed) SendMessage(FHandle, CB_SETITEMHEIGHT, 0, FItemHeight);
    }
    SendMessage(FHandle, CB_SETMINVISIBLE, WPARAM(FDropDownCount));
    if (FDroppedWidth > 0) SendMessage(FHandle, CB_SETDROPPEDWIDTH, WPARAM(FDroppedWidth));
    if (FMaxLength > 0) SendMessage(FHandle, CB_LIMITTEXT, WPARAM(FMaxLength));
    FItems->MoveToWindow();
    if (FSavedItemIndex >= 0) {
        SendMessage(FHandle, CB_SETCURSEL, WPARAM(FSavedItemIndex));
    } else if (!text.empty() && FStyle != csDropDownList) {
        SendMessage(FHandle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    AdjustHeight();
}

void TCustomComboBox::DestroyWnd() { TWinControl::DestroyWnd(); }

void TCustomComboBox::Clear() {
    FItems->Clear();
    SetText("");
}

void TCustomComboBox::SetStyle(TComboBoxStyle Value) {
    if (FStyle == Value) return;
    FStyle = Value;
    RecreateWnd();
}

int TCustomComboBox::GetItemIndex() {
    if (!HandleAllocated()) return FSavedItemIndex;
    LRESULT r = SendMessage(FHandle, CB_GETCURSEL);
    return r < 0 ? -1 : int(r);
}

void TCustomComboBox::SetItemIndex(int Value) {
    if (!HandleAllocated()) {
        bool valid = Value >= 0 && Value < FItems->GetCount();
        FSavedItemIndex = valid ? Value : -1;
        FText = valid ? FItems->Get(Value) : std::string();
        return;
    }
    SendMessage(FHandle, CB_SETCURSEL, WPARAM(Value));
}

bool TCustomComboBox::GetDroppedDown() { return HandleAllocated() && SendMessage(FHandle, CB_GETDROPPEDSTATE) != 0; }

void TCustomComboBox::SetDroppedDown(bool Value) {
    if (HandleAllocated()) SendMessage(FHandle, CB_SHOWDROPDOWN, Value ? 1 : 0);
}

void TCustomComboBox::SetDropDownCount(int Value) {
    if (Value <= 0) return;
    FDropDownCount = Value;
    if (HandleAllocated()) SendMessage(FHandle, CB_SETMINVISIBLE, WPARAM(Value));
}

int TCustomComboBox::GetDroppedWidth() {
    if (!HandleAllocated()) return FDroppedWidth > 0 ? FDroppedWidth : FWidth;
    return int(SendMessage(FHandle, CB_GETDROPPEDWIDTH));
}

void TCustomComboBox::SetDroppedWidth(int Value) {
    FDroppedWidth = std::max(0, Value);
    if (HandleAllocated()) SendMessage(FHandle, CB_SETDROPPEDWIDTH, WPARAM(FDroppedWidth));
}

void TCustomComboBox::SetSorted(bool Value) {
    if (FItems->Sorted == Value) return;
    FItems->Sorted = Value;
    if (HandleAllocated()) {
        RecreateWnd();
        return;
    }
    if (Value)
        std::stable_sort(FItems->Saved.begin(), FItems->Saved.end(),
                         [](const TWinItemStrings::TSavedItem& a, const TWinItemStrings::TSavedItem& b) {
                             return CompareListBoxText(a.S, b.S) < 0;
                         });
}

int TCustomComboBox::GetItemHeight() {
    if (HandleAllocated() && FStyle != csOwnerDrawFixed && FStyle != csOwnerDrawVariable)
        return int(SendMessage(FHandle, CB_GETITEMHEIGHT, 0));
    return FItemHeight;
}

void TCustomComboBox::SetItemHeight(int Value) {
    if (Value <= 0 || FItemHeight == Value) return;
    FItemHeight = Value;
    if (FStyle == csOwnerDrawFixed || FStyle == csOwnerDrawVariable) RecreateWnd();
}

void TCustomComboBox::SetMaxLength(int Value) {
    FMaxLength = std::max(0, Value);
    if (HandleAllocated()) SendMessage(FHandle, CB_LIMITTEXT, WPARAM(FMaxLength));
}

int TCustomComboBox::GetSelStart() {
    if (!HandleAllocated()) return FSavedSelStart;
    LRESULT r = SendMessage(FHandle, CB_GETEDITSEL);
    return r < 0 ? 0 : LOWORD(uintptr_t(r));
}

void TCustomComboBox::SetSelStart(int Value) {
    FSavedSelStart = Value;
    FSavedSelLength = 0;
    if (HandleAllocated()) SendMessage(FHandle, CB_SETEDITSEL, 0, MAKELPARAM(WORD(Value), WORD(Value)));
}

int TCustomComboBox::GetSelLength() {
    if (!HandleAllocated()) return FSavedSelLength;
    LRESULT r = SendMessage(FHandle, CB_GETEDITSEL);
    return r < 0 ? 0 : int(HIWORD(uintptr_t(r))) - int(LOWORD(uintptr_t(r)));
}

void TCustomComboBox::SetSelLength(int Value) {
    int start = GetSelStart();
    FSavedSelLength = Value;
    if (HandleAllocated())
        SendMessage(FHandle, CB_SETEDITSEL, 0, MAKELPARAM(WORD(start), WORD(std::max(start, start + Value))));
}

std::string TCustomComboBox::GetSelText() {
    std::string t = GetText();
    size_t s = size_t(std::clamp(GetSelStart(), 0, int(t.size())));
    size_t n = size_t(std::clamp(GetSelLength(), 0, int(t.size() - s)));
    return t.substr(s, n);
}

void TCustomComboBox::SetSelText(const std::string& Value) {
    HWND edit = GetEditHandle();
    if (edit != nullptr) SendMessage(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(Value.c_str()));
}

void TCustomComboBox::SelectAll() {
    if (HandleAllocated()) SendMessage(FHandle, CB_SETEDITSEL, 0, MAKELPARAM(0, 0xFFFF));
}

HWND TCustomComboBox::GetEditHandle() {
    if (!HandleAllocated()) return nullptr;
    COMBOBOXINFO info;
    SendMessage(FHandle, CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(&info));
    return info.hwndItem;
}

bool TCustomComboBox::Focused() {
    if (TWinControl::Focused()) return true;
    HWND edit = GetEditHandle();
    return edit != nullptr && GetFocus() == edit;
}

HWND TCustomComboBox::GetListHandle() {
    if (!HandleAllocated()) return nullptr;
    COMBOBOXINFO info;
    SendMessage(FHandle, CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(&info));
    return info.hwndList;
}

void TCustomComboBox::Change() {
    if (OnChange) OnChange(this);
}

void TCustomComboBox::Select() {
    if (OnSelect) OnSelect(this);
    else Change();
}

void TCustomComboBox::DropDown() {
    if (OnDropDown) OnDropDown(this);
}

void TCustomComboBox::CloseUp() {
    if (OnCloseUp) OnCloseUp(this);
}

void TCustomComboBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) {
    (void)State;
    if (OnDrawItem) {
        OnDrawItem(this, Index, Rect, State);
        return;
    }
    FCanvas->FillRect(Rect);
    if (Index >= 0 && Index < FItems->GetCount()) FCanvas->TextOut(Rect.left + 2, Rect.top, FItems->Get(Index));
}

void TCustomComboBox::MeasureItem(int Index, int& Height) {
    if (OnMeasureItem) OnMeasureItem(this, Index, Height);
}

// A key typed into the field's edit: the form's dialog keys and this control's
// key events come first, as for a key sent to the control itself.
bool TCustomComboBox::EditKey(TComboEditKey& Key) {
    TShiftState shift = KeyDataToShiftState(Key.lParam);
    switch (Key.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        WORD key = WORD(Key.wParam);
        TCustomForm* form = GetParentForm(this);
        if (form != nullptr && !WantsKey(key, Key.lParam) && form->Perform(CM_DIALOGKEY, key, Key.lParam) != 0)
            return true;
        KeyDown(key, shift);
        Key.wParam = key;
        return key == 0;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        WORD key = WORD(Key.wParam);
        KeyUp(key, shift);
        Key.wParam = key;
        return key == 0;
    }
    case WM_CHAR: {
        if (Key.wParam > 0x7F) return false; // beyond one byte: the edit takes it as it is
        char c = char(Key.wParam);
        KeyPress(c);
        Key.wParam = static_cast<unsigned char>(c);
        return c == 0;
    }
    default: return false;
    }
}

void TCustomComboBox::CNCommand(TMessage& Message) {
    switch (HIWORD(Message.WParam)) {
    case CBN_DBLCLK: DblClick(); break;
    case CBN_EDITCHANGE: Change(); break;
    case CBN_DROPDOWN: DropDown(); break;
    case CBN_CLOSEUP: CloseUp(); break;
    case CBN_SELCHANGE:
        Click();
        Select();
        break;
    default: break;
    }
}

void TCustomComboBox::CNDrawItem(TMessage& Message) {
    PaintOwnerDrawItem(FCanvas.get(), GetFont(), FColor, *reinterpret_cast<DRAWITEMSTRUCT*>(Message.LParam),
                       [this](int Index, TRect& Rect, TOwnerDrawState State) { DrawItem(Index, Rect, State); });
    Message.Result = 1;
}

void TCustomComboBox::CNMeasureItem(TMessage& Message) {
    auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(Message.LParam);
    int h = FItemHeight;
    if (FStyle == csOwnerDrawVariable && int(mis->itemID) >= 0) MeasureItem(int(mis->itemID), h);
    mis->itemHeight = UINT(std::max(1, h));
    Message.Result = 1;
}

void TCustomComboBox::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case CN_COMMAND: CNCommand(Message); return;
    case CBX_EDITKEY: Message.Result = EditKey(*reinterpret_cast<TComboEditKey*>(Message.LParam)) ? 1 : 0; return;
    case CN_DRAWITEM: CNDrawItem(Message); return;
    case CN_MEASUREITEM: CNMeasureItem(Message); return;
    case CM_FONTCHANGED:
        TWinControl::WndProc(Message);
        SendFont();
        AdjustHeight();
        return;
    case WM_DESTROY:
        // The items and the selection outlive the window.
        if (!HasState(csDestroying)) {
            FSavedItemIndex = GetItemIndex();
            FItems->MoveFromWindow();
        }
        break;
    default: break;
    }
    TWinControl::WndProc(Message);
}

} // namespace tess
