// TKitEdit: construction, the value and its formats, property writers, colours,
// focus and the attached label.
#include "ui/controls/kitedit.h"

#include "platform/gdi/gdi.h"
#include "platform/sys/sysutils.h"
#include "platform/window/controlmessages.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tess::kitedit {

namespace {

bool StartsWith(const std::string& S, const std::string& P) { return S.compare(0, P.size(), P) == 0; }

// The run-time library's conversion: "." as decimal point, stops at the first
// character that does not belong to the number.
double LeadingNumber(const std::string& S) {
    std::string_view v = S;
    while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    double d = 0;
    auto r = std::from_chars(v.data(), v.data() + v.size(), d);
    return r.ec == std::errc() ? d : 0;
}

std::string HexOf(double Value) {
    if (!std::isfinite(Value) || std::fabs(Value) >= 9.2e18) return "0";
    return IntToHex(int64_t(Value), 1);
}

} // namespace

// ---------------------------------------------------------------- settings

TLookupSettings::TLookupSettings()
    : FDisplayList(std::make_unique<TStringList>()), FValueList(std::make_unique<TStringList>()) {}

void TLookupSettings::Assign(TPersistent* Source) {
    auto* s = dynamic_cast<TLookupSettings*>(Source);
    if (s == nullptr) return TPersistent::Assign(Source);
    FDisplayList->Assign(s->FDisplayList.get());
    FValueList->Assign(s->FValueList.get());
    DisplayCount = s->DisplayCount;
    Color = s->Color;
    Enabled = s->Enabled;
    FNumChars = s->FNumChars;
    CaseSensitive = s->CaseSensitive;
    History = s->History;
    Multi = s->Multi;
    Separator = s->Separator;
}

// ---------------------------------------------------------------- TKitEdit

TKitEdit::TKitEdit(TComponent* AOwner)
    : TCustomEdit(AOwner), FLabelFont(std::make_unique<TFont>()), FLookup(std::make_unique<TLookupSettings>()),
      FPersistence(std::make_unique<TPersistence>()) {
    FNormalFontColor = GetFont()->GetColor();
    FLabelFont->OnChange = [this](TObject*) { UpdateLabel(); };
    if (!HasState(csDesigning)) {
        FLookupWindow = new TListHintWindow(this);
        FLookupWindow->ListControl->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) { PickLookup(); };
        FLookupWindow->ListControl->OnKeyDown = [this](TObject*, WORD& Key, TShiftState) {
            if (Key == VK_RETURN) PickLookup();
        };
    }
}

TKitEdit::~TKitEdit() {
    if (FDropTargetRegistered && HandleAllocated()) RevokeDragDrop(GetHandle());
    ForgetDropTarget();
    // Stored at the end of the edit's life; a file that cannot be written loses
    // only this save.
    if (!HasState(csDesigning)) {
        try {
            SavePersist();
        } catch (const std::exception&) {
        }
    }
    if (FLabel != nullptr) {
        TLabel* l = FLabel;
        FLabel = nullptr;
        delete l;
    }
}

void TKitEdit::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomEdit::Notification(AComponent, Operation);
    if (Operation != TOperation::opRemove) return;
    if (AComponent == FLabel) FLabel = nullptr;
    if (AComponent == FLookupWindow) FLookupWindow = nullptr;
}

std::string TKitEdit::GetText() {
    std::string t = WindowText();
    if (!FPrefix.empty() && StartsWith(t, FPrefix)) t.erase(0, FPrefix.size());
    if (!FSuffix.empty()) t.erase(t.size() - std::min(t.size(), FSuffix.size()));
    return t;
}

void TKitEdit::SetText(const std::string& Value) {
    std::string v = Value;
    bool numeric = IsNumberType() || FEditType == etHex;
    if (v.empty() && !AllowNumericNullValue && numeric) v = "0";
    if (FEditType == etFloat || FEditType == etMoney) {
        if (FPrecisionDisplay == pdShortest) v = FormatShortest(TextToNumber(v));
        else if (FPrecision > 0 && !v.empty() && NeedsTextFormat(v) && IsIntegerOrFloat(v))
            v = FormatNumberText(v, FPrecision, FEditType == etMoney);
        else if (FPrecision > 0 && !v.empty())
            v = FEditType == etMoney ? FormatGrouped(TextToNumber(v), FPrecision)
                                     : FormatFixed(TextToNumber(v), FPrecision);
    }
    if (FEditType == etHex) v = UpperCase(v);
    SetWindowTextRaw(FPrefix + v + FSuffix);
    SetModifiedState(false);
    UpdateLinkLook();
}

void TKitEdit::SetWindowTextRaw(const std::string& Full) {
    if (WindowText() == Full) return;
    if (HandleAllocated()) {
        SetWindowText(FHandle, Full);
    } else {
        FText = Full;
        Perform(CM_TEXTCHANGED);
    }
}

void TKitEdit::DestroyWnd() {
    // The base keeps the text through GetText, which would drop the affixes.
    std::string full = HandleAllocated() ? WindowText() : FText;
    TCustomEdit::DestroyWnd();
    FText = full;
}

void TKitEdit::CreateParams(TCreateParams& Params) {
    TCustomEdit::CreateParams(Params);
    if (FEditType != etPassword) Params.Style |= ES_MULTILINE;
    if (FEditAlign == eaRight || FEditAlign == eaCenter) {
        Params.Style &= ~DWORD(ES_LEFT | ES_RIGHT | ES_CENTER);
        Params.Style |= FEditAlign == eaRight ? ES_RIGHT : ES_CENTER;
    }
}

void TKitEdit::CreateWnd() {
    TCustomEdit::CreateWnd();
    SetMargins(FLeftMargin, FRightMargin);
    if (FOleDropTarget) RegisterDropTarget();
}

void TKitEdit::SetMargins(int Left, int Right) {
    FLeftMargin = Left;
    FRightMargin = Right;
    if (!HandleAllocated()) return;
    RECT c{};
    ::tess::GetClientRect(FHandle, c);
    // Without the 3-D look the plain border sits inside the client area.
    const int d = GetCtl3D() ? 0 : 2;
    // Flat text keeps clear of the underline or soft frame.
    RECT r = FFlatShown ? RECT{d + Left + 4, 3, c.right - Right - d - 4, c.bottom - 4}
                        : RECT{d + Left, 0, c.right - Right - d, c.bottom};
    SendMessage(FHandle, EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
}

void TKitEdit::Loaded() {
    TCustomEdit::Loaded();
    if (!HasState(csDesigning)) {
        FNormalColor = GetColor();
        FNormalFontColor = GetFont()->GetColor();
        FSavedBorderStyle = GetBorderStyle();
        // Flat was only stored while loading.
        if (FFlatStyle) ApplyFlat(true);
        if (!GetEnabled()) TCustomEdit::SetColor(FDisabledColor);
        LoadPersist();
    }
    // The class library fits the height to the font when loading ends; the
    // window definition's height wins.
    if (FLoadHeight >= 0) {
        int h = FLoadHeight;
        FLoadHeight = -1;
        SetBounds(GetLeft(), GetTop(), GetWidth(), h);
    }
    UpdateLabel();
    if (FLabel != nullptr && !FLabelAlwaysEnabled) FLabel->SetEnabled(GetEnabled());
}

// ---------------------------------------------------------------- value

double TKitEdit::GetValueAsFloat() {
    std::string t = GetText();
    switch (FEditType) {
    case etString: return LeadingNumber(t);
    case etNumeric:
    case etFloat: return t.empty() || t == "-" ? 0 : TextToNumber(t);
    case etMoney: {
        t = StripThousands(t);
        if (!t.empty() && t.back() == DecimalSeparator) t.pop_back();
        return t.empty() || t == "-" ? 0 : TextToNumber(t);
    }
    case etHex: return HexTextValue(t);
    default: return 0;
    }
}

void TKitEdit::SetValueAsFloat(double Value) {
    switch (FEditType) {
    case etString:
    case etFloat: SetText(FPrecision < 0 ? FormatShortest(Value) : FormatFixed(Value, FPrecision)); break;
    case etNumeric: SetText(FPrecision < 0 ? FormatShortest(Value) : FormatGrouped(Value, FPrecision)); break;
    case etMoney:
        SetText(FPrecision < 0 ? FormatShortest(Value) : FormatFixed(Value, FPrecision));
        ThousandSeparatorRewrite();
        break;
    case etHex: SetText(HexOf(Value)); break;
    default: return;
    }
    SetModifiedState(true);
}

// ValueAsFloat := ValueAsFloat, except for values longer than a double holds:
// those are formatted as text so that no digit changes.
void TKitEdit::ReformatValue() {
    std::string t = GetText();
    if ((FEditType == etFloat || FEditType == etMoney) && NeedsTextFormat(t) && IsIntegerOrFloat(t)) {
        SetText(t);
        if (FEditType == etMoney) ThousandSeparatorRewrite();
        SetModifiedState(true);
        return;
    }
    SetValueAsFloat(GetValueAsFloat());
}

void TKitEdit::SetValueAsInteger(int64_t Value) {
    switch (FEditType) {
    case etNumeric:
    case etFloat: SetText(IntToStr(Value)); break;
    case etMoney:
        SetText(IntToStr(Value));
        ThousandSeparatorRewrite();
        break;
    case etHex: SetText(IntToHex(Value, 1)); break;
    default: return;
    }
    SetModifiedState(true);
}

// Regroups the integer digits as text: going through a double (as a plain
// reformat would) alters values past its 15 significant digits and cannot
// hold a 30-digit amount at all.
void TKitEdit::ThousandSeparatorRewrite() {
    std::string v = GetText();
    if (v.empty()) return;
    int selStart = 0, caret = 0;
    GetSel(selStart, caret);
    const int distance = int(v.size()) - caret;
    std::string sign;
    if (v[0] == '-') sign = "-", v.erase(0, 1);
    std::string fraction;
    if (size_t d = v.find(DecimalSeparator); d != std::string::npos) fraction = v.substr(d), v.erase(d);
    std::string digits;
    for (char c : StripThousands(v))
        if (c >= '0' && c <= '9') digits += c;
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    if (digits.empty()) digits = "0";
    std::string grouped = GroupDigits(digits, FAutoThousandSeparator ? ThousandSeparator : std::string());
    std::string value = sign + grouped + fraction;
    std::string full = FPrefix + value + FSuffix;
    if (full != WindowText()) {
        FSuppressNextChange = HandleAllocated();
        SetWindowTextRaw(full);
    }
    int at = std::max(0, int(value.size()) - distance);
    SetSel(at, at);
}

// ---------------------------------------------------------------- selection

void TKitEdit::GetSel(int& Start, int& End) {
    if (!HandleAllocated()) {
        Start = End = int(GetText().size());
        return;
    }
    DWORD a = 0, b = 0;
    SendMessage(FHandle, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    Start = int(a) - int(FPrefix.size());
    End = int(b) - int(FPrefix.size());
}

void TKitEdit::SetSel(int Start, int End) {
    if (!HandleAllocated()) return;
    int p = int(FPrefix.size());
    SendMessage(FHandle, EM_SETSEL, WPARAM(Start + p), LPARAM(End + p));
}

void TKitEdit::SelectValue() {
    std::string v = GetText();
    int start = 0;
    if (ShowURL) {
        for (const char* marker : {"://", "mailto:"}) {
            size_t at = v.find(marker);
            if (at != std::string::npos) {
                start = int(at + std::string_view(marker).size());
                break;
            }
        }
    }
    SetSel(start, int(v.size()));
}

bool TKitEdit::WholeValueSelected() {
    int s = 0, e = 0;
    GetSel(s, e);
    std::string v = GetText();
    return !v.empty() && s <= 0 && e >= int(v.size());
}

// ---------------------------------------------------------------- property writers

void TKitEdit::SetEditType(TKitEditType Value) {
    if (Value == FEditType) return;
    FEditType = Value;
    if (Value == etPassword) {
        SetPasswordChar('*');
        FCanUndo = false;
        if (HandleAllocated()) RecreateWnd();
    } else {
        SetPasswordChar(0);
    }
    std::string t = GetText();
    if (!(t.empty() && AllowNumericNullValue)) {
        TNumberKind k = ClassifyNumber(t);
        if (Value == etNumeric && k != TNumberKind::nkInteger) SetText("0");
        else if ((Value == etFloat || Value == etMoney) && !IsIntegerOrFloat(t)) SetValueAsFloat(0);
        else if (Value == etHex && k != TNumberKind::nkInteger && k != TNumberKind::nkHex) SetText("0");
    }
    if (HasState(csDesigning) && Value == etFloat && FPrecision == 0) SetPrecision(2);
}

void TKitEdit::SetPrecision(int Value) {
    if (Value == FPrecision) return;
    if (FEditType != etString && FEditType != etFloat && FEditType != etMoney) return;
    FPrecision = Value;
    std::string t = GetText();
    if (t.empty() && AllowNumericNullValue) return;
    if (IsIntegerOrFloat(t)) ReformatValue();
    else SetValueAsFloat(0);
}

void TKitEdit::SetPrecisionDisplay(TPrecisionDisplay Value) {
    FPrecisionDisplay = Value;
    SetValueAsFloat(GetValueAsFloat());
}

void TKitEdit::SetAutoThousandSeparator(bool Value) {
    FAutoThousandSeparator = Value;
    if (FEditType == etFloat || FEditType == etMoney) ThousandSeparatorRewrite();
}

void TKitEdit::SetPrefix(const std::string& Value) {
    std::string v = GetText();
    FPrefix = Value;
    SetText(v);
}

void TKitEdit::SetSuffix(const std::string& Value) {
    std::string v = GetText();
    FSuffix = Value;
    SetText(v);
}

void TKitEdit::SetEditAlign(TEditAlign Value) {
    if (Value == FEditAlign) return;
    FEditAlign = Value;
    if (HandleAllocated()) RecreateWnd();
}

void TKitEdit::SetCanUndo(bool Value) {
    if (Value == FCanUndo) return;
    FCanUndo = Value && FEditType != etPassword;
}

void TKitEdit::SetModifiedState(bool Value) {
    FIsModified = Value;
    if (HasState(csLoading) || GetReadOnly()) return;
    SetModified(Value);
    if (ShowModified) GetFont()->SetColor(Value ? ModifiedColor : FNormalFontColor);
}

void TKitEdit::SetErrorState(bool Value) {
    if (HasState(csDesigning) || HasState(csLoading)) return;
    FIsError = Value;
    if (ShowError) ApplyColors();
}

// The colours for the error, focus and normal states; the remembered normal
// colour never changes here.
void TKitEdit::ApplyColors() {
    if (!GetEnabled()) return;
    if (FIsError && ShowError) {
        TCustomEdit::SetColor(ErrorColor);
        GetFont()->SetColor(ErrorFontColor);
    } else if (FFocused) {
        TCustomEdit::SetColor(FocusColor != clNone ? FocusColor : FNormalColor);
        if (FocusFontColor != clNone) GetFont()->SetColor(FocusFontColor);
    } else {
        TCustomEdit::SetColor(FNormalColor);
        GetFont()->SetColor(ShowModified && FIsModified ? ModifiedColor : FNormalFontColor);
    }
}

bool TKitEdit::ValidateValue(const std::string& Value) {
    if (FValidating) return true;
    FValidating = true;
    bool valid = true;
    struct Guard {
        bool& Flag;
        ~Guard() { Flag = false; }
    } guard{FValidating};
    DoValidate(Value, valid);
    return valid;
}

void TKitEdit::DoValidate(const std::string& Value, bool& Valid) {
    if (OnValueValidate) OnValueValidate(this, Value, Valid);
}

bool TKitEdit::IsURL(const std::string& Value) {
    if (Value.find("://") != std::string::npos || StartsWith(LowerCase(Value), "www.")) return true;
    size_t at = Value.find('@');
    return at != std::string::npos && at > 0;
}

void TKitEdit::Change() {
    TCustomEdit::Change();
    if (!HasState(csLoading) && ShowError) SetErrorState(!ValidateValue(GetText()));
    if (FTransparent) Invalidate(); // the parent shows through every new text
}

void TKitEdit::SetEnabled(bool Value) {
    bool changed = Value != GetEnabled();
    TCustomEdit::SetEnabled(Value);
    if (changed && !HasState(csLoading) && !HasState(csDesigning)) {
        if (!Value) {
            FNormalColor = GetColor();
            TCustomEdit::SetColor(FDisabledColor);
        } else {
            TCustomEdit::SetColor(FNormalColor);
        }
        RepaintFrame(); // the disabled frame comes or goes
    }
    if (FLabel != nullptr && !FLabelAlwaysEnabled) FLabel->SetEnabled(Value);
}

void TKitEdit::SetColor(TColor Value) {
    TCustomEdit::SetColor(Value);
    FNormalColor = Value;
}

// ---------------------------------------------------------------- focus

void TKitEdit::WMSetFocus(TMessage& Message) {
    TCustomEdit::WndProc(Message);
    if (HasState(csLoading)) return;
    FFocused = true;
    FFocusText = GetText();
    if (FocusColor != clNone) TCustomEdit::SetColor(FocusColor);
    // A link shows URLColor, which is not the colour to return to.
    if (!(ShowError && FIsError) && !ShowModified && !FLinkLook) {
        FNormalFontColor = GetFont()->GetColor();
        if (FocusFontColor != clNone) GetFont()->SetColor(FocusFontColor);
    }
    if (FocusLabel && FLabel != nullptr) FLabel->GetFont()->SetStyle(FLabel->GetFont()->GetStyle() | fsBold);
    NudgeWidth();
    if (FocusWidthInc != 0) SetWidth(GetWidth() + FocusWidthInc);
    if (FFocusBorder || FocusBorderColor != clNone || (!FEmptyText.empty() && GetText().empty())) Invalidate();
    FSavedAlign = FEditAlign;
    if (FocusAlign != eaDefault && FocusAlign != FEditAlign) SetEditAlign(FocusAlign);
    if (AutoSelect) SelectValue();
}

void TKitEdit::WMKillFocus(TMessage& Message) {
    if (FLookupWindow != nullptr && LookupShowing() &&
        reinterpret_cast<HWND>(Message.WParam) != FLookupWindow->ListControl->GetHandle())
        HideLookup();
    TCustomEdit::WndProc(Message);
    if (HasState(csLoading)) return;
    FFocused = false;
    if (!(ShowError && FIsError)) TCustomEdit::SetColor(FNormalColor);
    if (!(ShowError && FIsError) && !ShowModified && !FLinkLook) GetFont()->SetColor(FNormalFontColor);
    if (FLabel != nullptr) FLabel->GetFont()->SetStyle(FLabel->GetFont()->GetStyle() & ~fsBold);
    NudgeWidth();
    std::string t = GetText();
    if ((FEditType == etFloat || FEditType == etMoney) && FPrecision > 0 && !(t.empty() && AllowNumericNullValue)) {
        bool modified = FIsModified;
        ReformatValue();
        SetModifiedState(modified);
    }
    if (GetText().empty() && !AllowNumericNullValue) {
        if (FEditType == etNumeric) SetText("0");
        else if (FEditType == etFloat || FEditType == etMoney) SetValueAsFloat(0);
    }
    SetErrorState(!ValidateValue(GetText()));
    if (FLookup->Enabled && FLookup->History) {
        std::string v = Trim(GetText());
        if (!v.empty() && FLookup->GetDisplayList()->IndexOf(v) < 0) FLookup->GetDisplayList()->Add(v);
    }
    if (FocusWidthInc != 0) SetWidth(GetWidth() - FocusWidthInc);
    if (FSavedAlign != FEditAlign) SetEditAlign(FSavedAlign);
    if (FFocusBorder || FocusBorderColor != clNone || !FEmptyText.empty() || FErrorMarkerLen > 0) Invalidate();
}

void TKitEdit::NudgeWidth() {
    // A colour change repaints only the client; the frame and border follow a resize.
    if (!HandleAllocated()) return;
    SetWidth(GetWidth() - 1);
    SetWidth(GetWidth() + 1);
}

// ---------------------------------------------------------------- label

std::string TKitEdit::GetLabelCaption() const { return FLabel != nullptr ? FLabel->GetCaption() : std::string(); }

void TKitEdit::SetLabelCaption(const std::string& Value) {
    if (FLabel == nullptr) {
        FLabel = new TLabel(this);
        FLabel->SetFocusControl(this);
        FLabel->OnClick = [this](TObject*) {
            if (OnLabelClick) OnLabelClick(this);
        };
        FLabel->OnDblClick = [this](TObject*) {
            if (OnLabelDblClick) OnLabelDblClick(this);
        };
        FLabel->SetParent(GetParent());
    }
    FLabel->SetCaption(Value);
    UpdateLabel();
}

void TKitEdit::SetLabelPosition(TLabelPosition Value) {
    FLabelPosition = Value;
    UpdateLabel();
}

void TKitEdit::SetLabelMargin(int Value) {
    FLabelMargin = Value;
    UpdateLabel();
}

void TKitEdit::SetLabelTransparent(bool Value) {
    FLabelTransparent = Value;
    UpdateLabel();
}

void TKitEdit::SetLabelAlwaysEnabled(bool Value) {
    FLabelAlwaysEnabled = Value;
    if (FLabel != nullptr) FLabel->SetEnabled(Value || GetEnabled());
}

TPoint LabelPlace(TLabelPosition Position, int L, int T, int W, int H, int LW, int LH, int TW, int M) {
    const int vCentre = LH < H ? T + (H - LH) / 2 : T - (LH - H) / 2;
    const int hCentre = W > LW ? L + (W - LW) / 2 : L - (LW - W) / 2;
    struct Row {
        TLabelPosition Position;
        int Top, Left;
    };
    const Row rows[] = {
        {lpLeftTop, T, L - TW - M},
        {lpLeftCenter, vCentre, L - TW - M},
        {lpLeftBottom, T + H - LH, L - TW - M},
        {lpTopLeft, T - LH - M, L},
        {lpBottomLeft, T + H + M, L},
        {lpLeftTopLeft, T, L - M},
        {lpLeftCenterLeft, vCentre, L - M},
        {lpLeftBottomLeft, T + H - LH, L - M},
        {lpTopCenter, T - LH - M, hCentre},
        {lpBottomCenter, T + H + M, hCentre},
        {lpRightTop, T, L + W + M},
        {lpRightCenter, vCentre, L + W + M},
        {lpRighBottom, T + H - LH, L + W + M},
    };
    for (const Row& r : rows)
        if (r.Position == Position) return {r.Left, r.Top};
    return {L, T};
}

void TKitEdit::UpdateLabel() {
    if (FLabel == nullptr) return;
    if (!GetParentFont()) FLabel->GetFont()->Assign(FLabelFont.get());
    else FLabel->GetFont()->Assign(GetFont());
    int tw = FLabel->GetWidth();
    if (HDC dc = CreateCompatibleDC(nullptr)) {
        HGDIOBJ old = SelectObject(dc, FLabel->GetFont()->GetHandle());
        std::string text = FLabel->GetCaption();
        SIZE sz{};
        if (GetTextExtentPoint32(dc, text.c_str(), int(text.size()), &sz)) tw = sz.cx;
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    TPoint at = LabelPlace(FLabelPosition, GetLeft(), GetTop(), GetWidth(), GetHeight(), FLabel->GetWidth(),
                           FLabel->GetHeight(), tw, FLabelMargin);
    FLabel->SetTransparent(FLabelTransparent);
    FLabel->SetBounds(at.x, at.y, FLabel->GetWidth(), FLabel->GetHeight());
    FLabel->SetVisible(GetVisible());
}

void TKitEdit::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    if (HasState(csLoading)) FLoadHeight = AHeight;
    TCustomEdit::SetBounds(ALeft, ATop, AWidth, AHeight);
    UpdateLabel();
    if (FFlatShown) ApplyFlat(false);
    else if (HandleAllocated()) SetMargins(FLeftMargin, FRightMargin);
}

void TKitEdit::SetParent(TWinControl* AParent) {
    TCustomEdit::SetParent(AParent);
    if (FLabel != nullptr) {
        FLabel->SetParent(AParent);
        UpdateLabel();
    }
}

} // namespace tess::kitedit
