// TKitEdit: the keyboard, mouse-up caret limits, change notifications and the
// clipboard. A character is accepted by handing it to the class library's
// handling; a refused one is dropped and changes nothing.
#include "ui/controls/kitedit.h"

#include "platform/classlib/clipbrd.h"
#include "platform/shell/shellopen.h"
#include "platform/sys/sysutils.h"
#include "platform/window/clipboard.h"
#include "platform/window/controlmessages.h"

#include <algorithm>

namespace tess::kitedit {

namespace {

bool IsDigit(char32_t C) { return C >= '0' && C <= '9'; }
bool IsAsciiLetter(char32_t C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); }
bool IsControlDown() { return GetKeyState(VK_LCONTROL) < 0 || GetKeyState(VK_RCONTROL) < 0; }
bool KeyHeld(int Vk) { return GetKeyState(Vk) < 0; }
// Bit 22 of the key data: scan code bit 6, set by the numeric keypad's decimal key.
constexpr LPARAM KeypadDecimalBit = LPARAM(1) << 22;

// Single-byte thousand separator, or 0 when the locale groups with something else.
char ThousandChar() { return ThousandSeparator.size() == 1 ? ThousandSeparator[0] : 0; }

} // namespace

void TKitEdit::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_CHAR: return WMChar(Message);
    case WM_KEYDOWN: return WMKeyDown(Message);
    case CM_WANTSPECIALKEY: return CMWantSpecialKey(Message);
    case CN_COMMAND: return CNCommand(Message);
    case WM_LBUTTONDOWN: return WMLButtonDown(Message);
    case WM_MOUSEMOVE: return WMMouseMove(Message);
    case WM_LBUTTONUP:
        if (DragArmedRelease(Message)) return;
        return WMLButtonUp(Message);
    case WM_COPY: return WMCopy(Message);
    case WM_CUT: return WMCut(Message);
    case WM_PASTE: return WMPaste(Message);
    case WM_SETFOCUS: return WMSetFocus(Message);
    case WM_KILLFOCUS: return WMKillFocus(Message);
    case CM_CANCELMODE: HideLookup(); break;
    case WM_PAINT: return WMPaint(Message);
    case WM_NCPAINT: return WMNCPaint(Message);
    case CN_CTLCOLOREDIT:
    case CN_CTLCOLORSTATIC: return CNCtlColor(Message);
    case CM_HINTSHOW: return CMHintShow(Message);
    case CM_FONTCHANGED:
        // A parent's font reaches the label always; the edit's own only while
        // loading or designing.
        TCustomEdit::WndProc(Message);
        if (GetParentFont() || HasState(csLoading) || HasState(csDesigning)) UpdateLabel();
        return;
    case CM_MOUSEENTER: return CMMouseEnter(Message);
    case CM_MOUSELEAVE: return CMMouseLeave(Message);
    case CM_VISIBLECHANGED:
    case CM_SHOWINGCHANGED:
        // The label comes and goes with the edit.
        TCustomEdit::WndProc(Message);
        if (FLabel != nullptr) FLabel->SetVisible(GetVisible());
        return;
    default: break;
    }
    TCustomEdit::WndProc(Message);
}

void TKitEdit::AcceptChar(TMessage& Message) { TCustomEdit::WndProc(Message); }

int TKitEdit::IntegerPartLength(const std::string& Value) const {
    std::string v = Value.substr(0, std::min(Value.find(DecimalSeparator), Value.size()));
    v = StripThousands(v);
    if (Signed && IsNumberType()) v.erase(std::remove(v.begin(), v.end(), '-'), v.end());
    return int(v.size());
}

void TKitEdit::ToggleSign() {
    std::string v = GetText();
    int s = 0, e = 0;
    GetSel(s, e);
    if (!v.empty() && v[0] == '-') {
        SetWindowTextRaw(FPrefix + v.substr(1) + FSuffix);
        int at = std::max(0, e - 1);
        SetSel(at, at);
    } else {
        SetWindowTextRaw(FPrefix + "-" + v + FSuffix);
        SetSel(e + 1, e + 1);
        SetModifiedState(true);
    }
}

void TKitEdit::WMChar(TMessage& Message) {
    char32_t ch = char32_t(Message.WParam);
    const bool ctrl = KeyHeld(VK_CONTROL);
    const char dec = DecimalSeparator;
    const char thou = ThousandChar();

    if ((ch == '\r' || ch == '\n') && ctrl) {
        Message.Result = 1;
        return;
    }
    if (ch == '\r') {
        char key = '\r';
        if (OnKeyPress) OnKeyPress(this, key);
        return;
    }
    // With undo, Escape was handled as a special key and types nothing.
    if (ch == 27) {
        if (!FCanUndo) AcceptChar(Message);
        return;
    }
    if (ctrl && (ch == 3 || ch == 22 || ch == 24)) {
        // Through the messages, so that the events and paste rules apply.
        Perform(ch == 3 ? WM_COPY : ch == 22 ? WM_PASTE : WM_CUT);
        return;
    }
    if (ExcelStyleDecimalSeparator && (ch == '.' || ch == ',') && (Message.LParam & KeypadDecimalBit) != 0) {
        ch = char32_t(static_cast<unsigned char>(dec));
        Message.WParam = WPARAM(ch);
    }

    std::string v = GetText();
    int s = 0, e = 0;
    GetSel(s, e);
    s = std::clamp(s, 0, int(v.size()));
    e = std::clamp(e, 0, int(v.size()));
    const bool selected = s != e;
    const std::string selText = v.substr(size_t(s), size_t(e - s));
    const size_t decPos = v.find(dec);

    if (ch == 8 && !FPrefix.empty() && e <= 0 && !selected) return;
    const bool acceptedMinus = ch == '-' && Signed && IsNumberType();
    if (LengthLimit > 0 && !selected && IntegerPartLength(v) >= LengthLimit &&
        (decPos == std::string::npos || size_t(e) <= decPos) && ch != 8 &&
        ch != char32_t(static_cast<unsigned char>(dec)) && !acceptedMinus)
        return;
    if (ch == 8) {
        AcceptChar(Message);
        if (GetText() != v) SetModifiedState(true);
        return;
    }
    if (ch == '\n') return;
    if (ch == '-' && IsNumberType() && !Signed) return;

    auto finish = [&]() {
        if (TabOnFullLength && LengthLimit > 0) {
            std::string now = GetText();
            int ns = 0, ne = 0;
            GetSel(ns, ne);
            if (IntegerPartLength(now) >= LengthLimit && ns == ne && ne == LengthLimit && HandleAllocated())
                PostMessage(FHandle, WM_KEYDOWN, VK_TAB, 0);
        }
        if (GetModified()) SetModifiedState(true);
        UpdateLookup();
    };

    // The fraction is full: a digit overwrites, at the end it is refused.
    auto fractionFull = [&]() {
        return FPrecision > 0 && decPos != std::string::npos && size_t(e) > decPos && int(v.size()) - e <= FPrecision &&
               int(v.size() - decPos - 1) >= FPrecision;
    };
    auto numberRules = [&](bool Money) -> bool {
        if (ch == char32_t(static_cast<unsigned char>(dec))) {
            if (v.empty() && e == 0) {
                SetWindowTextRaw(FPrefix + "0" + dec + FSuffix);
                SetSel(2, 2);
                SetModifiedState(true);
                return false;
            }
            bool hasDec = decPos != std::string::npos;
            bool refuse = Money ? (hasDec || FPrecision == 0)
                                : ((hasDec || FPrecision == 0) && selText.find(dec) == std::string::npos);
            if (Money && FPrecision > 0 && WholeValueSelected()) {
                SetText(std::string("0") + dec + "0");
                v = GetText();
                size_t d = v.find(dec);
                if (d != std::string::npos) SetSel(int(d + 1), int(d + 1));
                return false;
            }
            if (refuse) {
                if (FPrecision > 0 && hasDec) SetSel(int(decPos + 1), int(decPos + 1));
                return false;
            }
            if (!selected && fractionFull()) return false;
        }
        if (thou != 0 &&
            (ch == char32_t(static_cast<unsigned char>(thou)) || ch == char32_t(static_cast<unsigned char>(dec))) &&
            v.find(thou) != std::string::npos) {
            int nearest = 1 << 30;
            bool tooClose = false;
            for (size_t p = v.find(thou); p != std::string::npos; p = v.find(thou, p + 1)) {
                int d = int(p) >= e ? int(p) - e : e - int(p) - 1;
                tooClose = tooClose || d < 3;
                nearest = std::min(nearest, d);
            }
            if (tooClose || nearest > 3) return false;
        }
        if (ch == '-' && Signed && !selected) {
            ToggleSign();
            return false;
        }
        if (IsDigit(ch) && !selected && fractionFull()) {
            if (e >= int(v.size())) return false;
            SetSel(e, e + 1);
        }
        return true;
    };

    switch (FEditType) {
    case etString:
    case etPassword:
        AcceptChar(Message);
        SetModifiedState(true);
        break;
    case etNumeric:
        if (ch == '-') {
            if (WholeValueSelected()) {
                SetWindowTextRaw(FPrefix + "-" + FSuffix);
                SetSel(1, 1);
                SetModifiedState(true);
            } else {
                ToggleSign();
            }
            return;
        }
        if (!(ch == 8 || ch == 9 || IsDigit(ch)) && !IsControlDown()) return;
        AcceptChar(Message);
        break;
    case etFloat: {
        if ((ch == ',' || ch == '.') && char32_t(static_cast<unsigned char>(dec)) != ch &&
            char32_t(static_cast<unsigned char>(thou)) != ch)
            return;
        if (!(ch == 9 || ch == ',' || ch == '-' || ch == '.' || IsDigit(ch))) return;
        if (!numberRules(false)) return;
        AcceptChar(Message);
        break;
    }
    case etMoney: {
        if (!(ch == 9 || ch == '-' || IsDigit(ch) || ch == char32_t(static_cast<unsigned char>(dec)))) return;
        if (!numberRules(true)) return;
        AcceptChar(Message);
        std::string now = GetText();
        if (ch != char32_t(static_cast<unsigned char>(dec)) && !now.empty() && now != "-") {
            if (GetModified()) SetModifiedState(true);
            ThousandSeparatorRewrite();
        }
        break;
    }
    case etUppercase:
        if (ch < 0x80) Message.WParam = WPARAM(static_cast<unsigned char>(AnsiUpperCase(std::string(1, char(ch)))[0]));
        AcceptChar(Message);
        break;
    case etLowerCase:
        if (ch < 0x80) Message.WParam = WPARAM(static_cast<unsigned char>(AnsiLowerCase(std::string(1, char(ch)))[0]));
        AcceptChar(Message);
        break;
    case etMixedCase: {
        AcceptChar(Message);
        int caret = e + 1;
        SetWindowTextRaw(FPrefix + MixedCase(GetText()) + FSuffix);
        SetSel(caret, caret);
        break;
    }
    case etRange: {
        if (!(ch == 9 || ch == ',' || ch == '-' || ch == ';' || IsDigit(ch))) return;
        auto mark = [](char c) { return c == ',' || c == '-' || c == ';'; };
        if (mark(char(ch)) && (e == 0 || mark(v[size_t(e - 1)]) || (e < int(v.size()) && mark(v[size_t(e)])))) return;
        AcceptChar(Message);
        SetModifiedState(true);
        break;
    }
    case etHex:
        if (!(ch == 9 || ch == '-' || IsDigit(ch) || (ch >= 'A' && ch <= 'F') || (ch >= 'a' && ch <= 'f'))) return;
        AcceptChar(Message);
        SetModifiedState(true);
        break;
    case etAlphaNumeric:
        if (!(ch == 9 || IsDigit(ch) || IsAsciiLetter(ch))) return;
        AcceptChar(Message);
        SetModifiedState(true);
        break;
    case etValidChars:
        if (ch >= 0x80 || ValidChars.find(char(ch)) == std::string::npos) return;
        AcceptChar(Message);
        SetModifiedState(true);
        break;
    }
    finish();
}

void TKitEdit::WMKeyDown(TMessage& Message) {
    const WORD key = WORD(Message.WParam);
    const bool ctrl = KeyHeld(VK_CONTROL), shift = KeyHeld(VK_SHIFT);
    TListBox* list = FLookupWindow != nullptr ? FLookupWindow->ListControl : nullptr;
    const bool popup = LookupShowing();

    if (key == VK_RETURN && popup) return PickLookup();
    if ((key == VK_TAB || key == VK_RETURN) && ctrl) return TCustomEdit::WndProc(Message);
    if (popup && list != nullptr) {
        int count = list->GetItems()->GetCount(), at = list->GetItemIndex();
        int page = std::max(1, FLookup->DisplayCount);
        int to = -2;
        switch (key) {
        case VK_HOME: to = 0; break;
        case VK_END: to = count - 1; break;
        case VK_NEXT: to = std::min(count - 1, at + page); break;
        case VK_PRIOR: to = std::max(0, at - page); break;
        case VK_DOWN: to = std::min(count - 1, at + 1); break;
        case VK_UP: to = std::max(0, at - 1); break;
        default: break;
        }
        if (to != -2) {
            list->SetItemIndex(to);
            return;
        }
    }
    if (key == VK_RETURN && ReturnIsTab) {
        if (HandleAllocated() && GetVisible()) PostMessage(FHandle, WM_KEYDOWN, VK_TAB, 0);
        return;
    }

    std::string v = GetText();
    const int len = int(v.size());
    int s = 0, e = 0;
    GetSel(s, e);
    const bool selected = s != e;
    switch (key) {
    case VK_RIGHT:
        if (e >= len) return;
        break;
    case VK_DELETE:
        if (!selected && e >= len) return;
        if (e >= 0) {
            if (LengthLimit > 0) {
                std::string left = selected ? v.substr(0, size_t(s)) + v.substr(size_t(e))
                                            : v.substr(0, size_t(e)) + v.substr(std::min(size_t(e) + 1, v.size()));
                if (IntegerPartLength(left) > LengthLimit) return;
            }
            SetModifiedState(true);
        }
        break;
    case VK_LEFT:
        if (e <= 0 && !FPrefix.empty()) return;
        break;
    case VK_END:
        if (!FSuffix.empty()) {
            if (shift) SetSel(std::min(s, e), len);
            else SetSel(len, len);
            return;
        }
        break;
    case VK_HOME:
        if (!FPrefix.empty()) {
            if (shift) SetSel(len, 0);
            else SetSel(0, 0);
            return;
        }
        break;
    default: break;
    }
    TCustomEdit::WndProc(Message);
    if (key == VK_DELETE && FEditType == etMoney && !GetText().empty() && GetText() != "-") ThousandSeparatorRewrite();
    GetSel(s, e);
    if (e < 0) SetSel(0, 0);
}

void TKitEdit::CMWantSpecialKey(TMessage& Message) {
    TCustomForm* form = GetParentForm(this);
    if (form == nullptr) return TCustomEdit::WndProc(Message);
    if (FSkipNextSpecialKey) {
        FSkipNextSpecialKey = false;
        return;
    }
    HWND parent = GetParent() != nullptr && GetParent()->HandleAllocated() ? GetParent()->GetHandle() : nullptr;
    if (Message.WParam == VK_ESCAPE && FCanUndo && !form->KeyPreview) {
        SetText(FFocusText);
        if (FocusFontColor != clNone) GetFont()->SetColor(FocusFontColor);
        SelectValue();
        SetModifiedState(false);
        Message.Result = 1;
        if (parent != nullptr) {
            PostMessage(parent, WM_KEYDOWN, VK_ESCAPE, 1);
            PostMessage(parent, WM_KEYUP, VK_ESCAPE, LPARAM(1) | (LPARAM(3) << 30));
        }
        return;
    }
    if (Message.WParam == VK_RETURN && !form->KeyPreview && parent != nullptr && GetFocus() == parent) {
        PostMessage(parent, WM_KEYDOWN, VK_RETURN, 1);
        PostMessage(parent, WM_KEYUP, VK_RETURN, LPARAM(1) | (LPARAM(3) << 30));
    }
    TCustomEdit::WndProc(Message);
}

void TKitEdit::CNCommand(TMessage& Message) {
    if (HIWORD(Message.WParam) == EN_CHANGE && FSuppressNextChange) {
        FSuppressNextChange = false;
        return;
    }
    if (HIWORD(Message.WParam) == EN_CHANGE) UpdateLinkLook();
    TCustomEdit::WndProc(Message);
}

void TKitEdit::WMLButtonUp(TMessage& Message) {
    TCustomEdit::WndProc(Message);
    if (!HandleAllocated()) return;
    if (FLinkLook && ShowURL && Focused()) {
        bool show = true;
        std::string value = GetText();
        if (OnURLClick) OnURLClick(this, value, show);
        if (show) ShellOpen(value);
        if (!HandleAllocated()) return;
    }
    int s = 0, e = 0, len = int(GetText().size());
    GetSel(s, e);
    if (s == e && e < 0) return SelectValue();
    if (s == e && e > len) return SetSel(len, len);
    if (e > len) SetSel(std::max(s, 0), len);
}

// ---------------------------------------------------------------- clipboard

void TKitEdit::WMCopy(TMessage& Message) {
    bool allow = true;
    if (!FCutInProgress && OnClipboardCopy) OnClipboardCopy(this, GetSelText(), allow);
    FCutInProgress = false;
    if (allow) TCustomEdit::WndProc(Message);
}

void TKitEdit::WMCut(TMessage& Message) {
    FCutInProgress = true;
    bool allow = true;
    if (OnClipboardCut) OnClipboardCut(this, GetSelText(), allow);
    if (allow) TCustomEdit::WndProc(Message);
    FCutInProgress = false;
}

void TKitEdit::WMPaste(TMessage&) {
    if (GetReadOnly() || !Clipboard()->HasFormat(CF_TEXT)) return;
    std::string clip = Clipboard()->GetAsText();
    // One line, as the edit window keeps it.
    if (size_t br = clip.find_first_of("\r\n"); br != std::string::npos) clip.resize(br);
    std::string v = GetText();
    int s = 0, e = 0;
    GetSel(s, e);
    s = std::clamp(std::min(s, e), 0, int(v.size()));
    e = std::clamp(std::max(s, e), 0, int(v.size()));
    const bool replaced = s != e;
    std::string next = v.substr(0, size_t(s)) + clip + v.substr(size_t(e));

    bool allow = true;
    if (OnClipboardPaste) OnClipboardPaste(this, next, allow);
    if (!allow) return;
    if (GetMaxLength() > 0 && int(clip.size() + v.size()) - (e - s) > GetMaxLength()) return;

    switch (FEditType) {
    case etString:
    case etPassword: SetText(next); break;
    case etNumeric:
        if (ClassifyNumber(next) != TNumberKind::nkInteger) return;
        if (!Signed && next.find('-') != std::string::npos) return;
        SetText(next);
        SetModifiedState(true);
        break;
    case etFloat:
    case etMoney:
        if (!IsIntegerOrFloat(next)) return;
        if (FPrecision == 0 && clip.find(DecimalSeparator) != std::string::npos) return;
        if (!Signed && next.find('-') != std::string::npos) return;
        SetText(next);
        ReformatValue();
        SetModifiedState(true);
        break;
    case etUppercase: SetText(AnsiUpperCase(next)); break;
    case etLowerCase: SetText(AnsiLowerCase(next)); break;
    case etMixedCase: SetText(MixedCase(next)); break;
    case etAlphaNumeric:
        if (!std::all_of(clip.begin(), clip.end(),
                         [](char c) { return IsDigit(char32_t(c)) || IsAsciiLetter(char32_t(c)); }))
            return;
        SetText(next);
        break;
    case etValidChars:
        if (!std::all_of(clip.begin(), clip.end(), [this](char c) { return ValidChars.find(c) != std::string::npos; }))
            return;
        SetText(next);
        break;
    case etRange:
    case etHex: return;
    }
    std::string now = GetText();
    if (FEditType == etMoney && now.size() > 3) SelectValue();
    else if (replaced) SetSel(s, s + int(clip.size()));
    else SetSel(s + int(clip.size()), s + int(clip.size()));
    if (FEditType == etString || FEditType == etUppercase || FEditType == etMixedCase || FEditType == etLowerCase ||
        FEditType == etPassword)
        SetModifiedState(true);
    UpdateLookup();
    if (TabOnFullLength && LengthLimit > 0 && int(now.size()) == LengthLimit && GetParent() != nullptr)
        GetParent()->SelectNext(this, true, true);
}

} // namespace tess::kitedit
