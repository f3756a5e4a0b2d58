#include "platform/classlib/stdctrls.h"

#include "platform/classlib/graphics.h"
#include "platform/sys/exception.h"
#include "platform/sys/rect.h"
#include "platform/window/window.h"

#include <cctype>

namespace tess {

TButton::TButton(TComponent* AOwner) : TCustomControl(AOwner) {
    ControlStyle = csSetCaption | csDoubleClicks | csCaptureMouse | csClickEvents;
    FTabStop = true;
    FColor = clBtnFace;
    FWidth = 75;
    FHeight = 25;
}

void TButton::SetDefault(bool Value) {
    if (FDefault == Value) return;
    FDefault = Value;
    Invalidate();
}

void TButton::Click() {
    // The form closes with the button's result once the click is over.
    if (TCustomForm* form = GetParentForm(this)) form->ModalResult = ModalResult;
    TCustomControl::Click();
}

void TButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == TMouseButton::mbLeft) {
        if (CanFocus() && !Focused()) SetFocus();
        FPressed = true;
        Invalidate();
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == TMouseButton::mbLeft && FPressed) {
        FPressed = false;
        Invalidate();
    }
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

// The classic push button frame and its caption, centred (shifted while pressed).
void TButton::Paint() {
    TRect r = GetClientRect();
    auto line = [this](int l, int t, int rr, int b, int sys) {
        RECT x{l, t, rr, b};
        FillClientRect(FHandle, &x, GetSysColor(sys));
    };
    auto frame = [&](int tl, int br) {
        line(r.left, r.top, r.right - 1, r.top + 1, tl);
        line(r.left, r.top, r.left + 1, r.bottom - 1, tl);
        line(r.left, r.bottom - 1, r.right, r.bottom, br);
        line(r.right - 1, r.top, r.right, r.bottom, br);
        r = RectInflate(r, -1, -1);
    };
    if (FDefault || Focused()) frame(COLOR_WINDOWFRAME, COLOR_WINDOWFRAME);
    if (FPressed) {
        frame(COLOR_BTNSHADOW, COLOR_BTNSHADOW);
    } else {
        frame(COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW);
        frame(COLOR_3DLIGHT, COLOR_BTNSHADOW);
    }
    TCanvas* c = GetCanvas();
    if (c->GetHandle() == nullptr) return;
    c->SetFont(GetFont());
    if (!FEnabled) c->GetFont()->SetColor(clGrayText);
    c->GetBrush()->SetStyle(bsClear);
    RECT tr = r;
    if (FPressed) OffsetRect(&tr, 1, 1);
    DrawText(c->GetHandle(), FText, &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (Focused()) {
        // The dotted mark one pixel inside the bevel tells a keyboard user where Space goes.
        RECT f = RectInflate(r, -1, -1);
        DrawFocusRect(c->GetHandle(), &f);
    }
}

void TButton::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case CM_DIALOGKEY: {
        // Return presses the default button (or the focused one), Escape the cancel one.
        TCustomForm* form = GetParentForm(this);
        TWinControl* focused = form != nullptr ? form->GetActiveControl() : nullptr;
        bool focusedIsButton = dynamic_cast<TButton*>(focused) != nullptr;
        bool active = focusedIsButton ? focused == this : FDefault;
        bool ret = Message.WParam == VK_RETURN && active;
        bool esc = Message.WParam == VK_ESCAPE && Cancel;
        if ((ret || esc) && KeyDataToShiftState(Message.LParam) == 0 && CanFocus()) {
            Click();
            Message.Result = 1;
            return;
        }
        break;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: Invalidate(); break;
    case WM_GETDLGCODE: Message.Result = FDefault ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON; return;
    case CM_DIALOGCHAR:
        // The caption's "&" letter presses the button.
        if (FEnabled && IsAccel(WORD(Message.WParam), FText) && CanFocus()) {
            SetFocus();
            Click();
            Message.Result = 1;
            return;
        }
        break;
    case WM_KEYDOWN:
        if (Message.WParam == VK_SPACE) {
            Click();
            return;
        }
        break;
    default: break;
    }
    TCustomControl::WndProc(Message);
}

// ---------------------------------------------------------------- accelerators

bool IsAccel(WORD VK, const std::string& Str) {
    for (size_t i = 0; i + 1 < Str.size(); ++i) {
        if (Str[i] != '&') continue;
        if (Str[i + 1] == '&') {
            ++i;
            continue;
        }
        unsigned char c = static_cast<unsigned char>(Str[i + 1]);
        return c < 0x80 && std::toupper(c) == std::toupper(int(VK & 0xFF));
    }
    return false;
}

namespace {

// Measures text on a memory DC in the given font: DT_CALCRECT with Format.
RECT MeasureText(TFont* Font, const std::string& Text, int Width, UINT Format) {
    RECT r{0, 0, Width, 0};
    TMeasureCanvas m(Font);
    if (m.Valid()) DrawText(m.Canvas().GetHandle(), Text, &r, Format | DT_CALCRECT);
    return r;
}

} // namespace

// ---------------------------------------------------------------- TCustomLabel

TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
    ControlStyle = csReplicatable | csClickEvents | csSetCaption | csDoubleClicks;
    FParentColor = true;
    FWidth = 65;
    FHeight = 17;
}

UINT TCustomLabel::TextFormat() const {
    UINT f = DT_EXPANDTABS;
    if (FWordWrap) f |= DT_WORDBREAK;
    if (!FShowAccelChar) f |= DT_NOPREFIX;
    if (FAlignment == TAlignment::taRightJustify) f |= DT_RIGHT;
    if (FAlignment == TAlignment::taCenter) f |= DT_CENTER;
    return DrawTextBiDiModeFlags(f);
}

// The text's extent in the label's font.
void TCustomLabel::AdjustBounds() {
    if (!FAutoSize || (GetComponentState() & csLoading) != 0) return;
    std::string text = FText.empty() ? std::string(" ") : FText;
    RECT r = MeasureText(GetFont(), text, FWordWrap ? FWidth : 0, TextFormat());
    int w = FWordWrap ? FWidth : int(r.right);
    int left = FLeft;
    // A right-aligned label keeps its right edge, a centred one its middle.
    if (!FWordWrap && FAlignment == TAlignment::taRightJustify) left += FWidth - w;
    if (!FWordWrap && FAlignment == TAlignment::taCenter) left += (FWidth - w) / 2;
    SetBounds(left, FTop, w, int(r.bottom));
}

void TCustomLabel::SetAlignment(TAlignment Value) {
    if (FAlignment == Value) return;
    FAlignment = Value;
    Invalidate();
}

void TCustomLabel::SetAutoSize(bool Value) {
    if (FAutoSize == Value) return;
    FAutoSize = Value;
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetWordWrap(bool Value) {
    if (FWordWrap == Value) return;
    FWordWrap = Value;
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetTransparent(bool Value) {
    if (FTransparent == Value) return;
    FTransparent = Value;
    Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool Value) {
    if (FShowAccelChar == Value) return;
    FShowAccelChar = Value;
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetEllipsisPosition(TEllipsisPosition Value) {
    if (FEllipsisPosition == Value) return;
    FEllipsisPosition = Value;
    Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout Value) {
    if (FLayout == Value) return;
    FLayout = Value;
    Invalidate();
}

void TCustomLabel::SetFocusControl(TWinControl* Value) {
    if (FFocusControl == Value) return;
    if (FFocusControl != nullptr) FFocusControl->RemoveFreeNotification(this);
    FFocusControl = Value;
    if (Value != nullptr) Value->FreeNotification(this);
}

void TCustomLabel::Notification(TComponent* AComponent, TOperation Operation) {
    TGraphicControl::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FFocusControl) FFocusControl = nullptr;
}

void TCustomLabel::SetText(const std::string& Value) {
    if (FText == Value) return;
    TGraphicControl::SetText(Value);
    AdjustBounds();
}

void TCustomLabel::Loaded() {
    TGraphicControl::Loaded();
    AdjustBounds();
}

void TCustomLabel::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case CM_FONTCHANGED: AdjustBounds(); break;
    case CM_DIALOGCHAR:
        // The accelerator of a label focuses the control it names.
        if (FFocusControl != nullptr && FEnabled && FShowAccelChar && IsAccel(WORD(Message.WParam), FText) &&
            FFocusControl->CanFocus()) {
            FFocusControl->SetFocus();
            Message.Result = 1;
            return;
        }
        break;
    default: break;
    }
    TGraphicControl::WndProc(Message);
}

void TCustomLabel::Paint() {
    TCanvas* c = GetCanvas();
    if (c->GetHandle() == nullptr) return;
    TRect r = GetClientRect();
    if (!FTransparent) {
        c->GetBrush()->SetColor(FColor);
        c->GetBrush()->SetStyle(bsSolid);
        c->FillRect(r);
    }
    c->SetFont(GetFont());
    c->GetBrush()->SetStyle(bsClear);
    UINT format = TextFormat();
    if (FEllipsisPosition != TEllipsisPosition::epNone && !FAutoSize) {
        if (FEllipsisPosition == TEllipsisPosition::epPathEllipsis) format |= DT_PATH_ELLIPSIS;
        if (FEllipsisPosition == TEllipsisPosition::epEndEllipsis) format |= DT_END_ELLIPSIS;
        if (FEllipsisPosition == TEllipsisPosition::epWordEllipsis) format |= DT_WORD_ELLIPSIS;
    }
    RECT tr = r;
    if (FLayout != TTextLayout::tlTop) {
        RECT calc = r;
        DrawText(c->GetHandle(), FText.empty() ? std::string(" ") : FText, &calc, TextFormat() | DT_CALCRECT);
        int free = (r.bottom - r.top) - (calc.bottom - calc.top);
        tr.top += FLayout == TTextLayout::tlCenter ? free / 2 : free;
    }
    if (!FEnabled) {
        // The classic engraved look: highlight offset by one, then grey.
        OffsetRect(&tr, 1, 1);
        c->GetFont()->SetColor(clBtnHighlight);
        DrawText(c->GetHandle(), FText, &tr, format);
        OffsetRect(&tr, -1, -1);
        c->GetFont()->SetColor(clBtnShadow);
    }
    DrawText(c->GetHandle(), FText, &tr, format);
}

// ---------------------------------------------------------------- TButtonControl

TButtonControl::TButtonControl(TComponent* AOwner) : TCustomControl(AOwner) {
    // The click comes from ButtonClicked, not from the generic mouse click.
    ControlStyle = csSetCaption | csCaptureMouse | csDoubleClicks;
    FTabStop = true;
    FParentColor = true;
    FColor = clBtnFace;
}

void TButtonControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == TMouseButton::mbLeft && FEnabled) {
        if (CanFocus() && !Focused()) SetFocus();
        FTracking = true;
        FPressed = true;
        Invalidate();
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TButtonControl::MouseMove(TShiftState Shift, int X, int Y) {
    if (FTracking) {
        // The mark shows pushed only while the pointer is over the control.
        bool inside = RectContains(GetClientRect(), {X, Y});
        if (inside != FPressed) {
            FPressed = inside;
            Invalidate();
        }
    }
    TCustomControl::MouseMove(Shift, X, Y);
}

void TButtonControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == TMouseButton::mbLeft && FTracking) {
        FTracking = false;
        FPressed = false;
        Invalidate();
        if (RectContains(GetClientRect(), {X, Y})) ButtonClicked();
    }
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TButtonControl::KeyDown(WORD& Key, TShiftState Shift) {
    TCustomControl::KeyDown(Key, Shift);
    if (Key == VK_SPACE && !FPressed) {
        FPressed = true;
        Invalidate();
    }
}

// Space acts on its release, as a mouse click does.
void TButtonControl::KeyUp(WORD& Key, TShiftState Shift) {
    TCustomControl::KeyUp(Key, Shift);
    if (Key == VK_SPACE && FPressed && !FTracking) {
        FPressed = false;
        Invalidate();
        ButtonClicked();
    }
}

void TButtonControl::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (Message.Msg == WM_KILLFOCUS && FPressed && !FTracking) FPressed = false;
        Invalidate();
        break;
    case CM_DIALOGCHAR:
        if (FEnabled && IsAccel(WORD(Message.WParam), FText) && CanFocus()) {
            SetFocus();
            ButtonClicked();
            Message.Result = 1;
            return;
        }
        break;
    case CM_ENABLEDCHANGED:
    case CM_TEXTCHANGED: Invalidate(); break;
    case WM_GETDLGCODE: Message.Result = DLGC_BUTTON; return;
    default: break;
    }
    TCustomControl::WndProc(Message);
}

void TButtonControl::PaintButton(UINT MarkKind, UINT MarkState, TAlignment Alignment) {
    TCanvas* c = GetCanvas();
    if (c->GetHandle() == nullptr) return;
    TRect r = GetClientRect();
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(FColor);
    c->FillRect(r);
    constexpr int box = 13;
    // Right-to-left mirrors the sides of the mark and the caption.
    bool left = (Alignment == TAlignment::taLeftJustify) != UseRightToLeftAlignment();
    int top = (r.bottom - box) / 2;
    RECT mark{left ? r.right - box : 0, top, left ? r.right : box, top + box};
    UINT state = MarkKind | MarkState;
    if (FPressed) state |= DFCS_PUSHED;
    if (!FEnabled) state |= DFCS_INACTIVE;
    DrawFrameControl(c->GetHandle(), &mark, DFC_BUTTON, state);

    c->SetFont(GetFont());
    if (!FEnabled) c->GetFont()->SetColor(clGrayText);
    c->GetBrush()->SetStyle(bsClear);
    RECT text{left ? 0 : box + 4, 0, left ? r.right - box - 4 : r.right, r.bottom};
    UINT f = DT_SINGLELINE | DT_VCENTER | DrawTextBiDiModeFlagsReadingOnly();
    if (left) f |= DT_RIGHT;
    DrawText(c->GetHandle(), FText, &text, f);
    if (Focused() && !FText.empty()) {
        // The focus rectangle hugs the caption, one pixel out.
        RECT calc = text;
        DrawText(c->GetHandle(), FText, &calc, f | DT_CALCRECT);
        int w = calc.right - calc.left, h = calc.bottom - calc.top;
        int x = left ? text.right - w : text.left;
        int y = (r.bottom - h) / 2;
        RECT fr{x - 1, y - 1, std::min<int>(x + w + 1, r.right), std::min<int>(y + h + 1, r.bottom)};
        DrawFocusRect(c->GetHandle(), &fr);
    }
}

// ---------------------------------------------------------------- TCustomCheckBox

TCustomCheckBox::TCustomCheckBox(TComponent* AOwner) : TButtonControl(AOwner) {
    FWidth = 97;
    FHeight = 17;
}

void TCustomCheckBox::SetState(TCheckBoxState Value) {
    if (FState == Value) return;
    FState = Value;
    Invalidate();
    if (!ClicksDisabled) Click();
}

void TCustomCheckBox::SetChecked(bool Value) {
    SetState(Value ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked);
}

void TCustomCheckBox::SetAlignment(TAlignment Value) {
    if (FAlignment == Value) return;
    FAlignment = Value;
    Invalidate();
}

void TCustomCheckBox::Toggle() {
    switch (FState) {
    case TCheckBoxState::cbUnchecked:
        SetState(FAllowGrayed ? TCheckBoxState::cbGrayed : TCheckBoxState::cbChecked);
        break;
    case TCheckBoxState::cbChecked: SetState(TCheckBoxState::cbUnchecked); break;
    case TCheckBoxState::cbGrayed: SetState(TCheckBoxState::cbChecked); break;
    }
}

void TCustomCheckBox::Paint() {
    UINT state = 0;
    if (FState == TCheckBoxState::cbChecked) state = DFCS_CHECKED;
    // The grayed look: a grey tick on the face colour, as an inactive checked box.
    if (FState == TCheckBoxState::cbGrayed) state = DFCS_CHECKED | DFCS_INACTIVE;
    PaintButton(DFCS_BUTTONCHECK, state, FAlignment);
}

// ---------------------------------------------------------------- TRadioButton

TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner) {
    FWidth = 113;
    FHeight = 17;
    FTabStop = false;
}

void TRadioButton::SetAlignment(TAlignment Value) {
    if (FAlignment == Value) return;
    FAlignment = Value;
    Invalidate();
}

// Radio buttons that share this one's parent, in tab order.
static std::vector<TRadioButton*> RadioSiblings(TControl* Self) {
    std::vector<TRadioButton*> list;
    TWinControl* parent = Self->GetParent();
    if (parent == nullptr) return list;
    std::vector<TWinControl*> all;
    parent->GetTabOrderList(all);
    for (TWinControl* c : all)
        if (c->GetParent() == parent)
            if (auto* rb = dynamic_cast<TRadioButton*>(c)) list.push_back(rb);
    return list;
}

void TRadioButton::TurnSiblingsOff() {
    for (TRadioButton* rb : RadioSiblings(this))
        if (rb != this) rb->SetChecked(false);
}

void TRadioButton::SetChecked(bool Value) {
    if (FChecked == Value) return;
    FChecked = Value;
    SetTabStop(Value);
    Invalidate();
    if (Value) {
        TurnSiblingsOff();
        if (!ClicksDisabled) Click();
    }
}

void TRadioButton::WndProc(TMessage& Message) {
    // The arrows move the choice instead of the focus.
    if (Message.Msg == WM_GETDLGCODE) {
        Message.Result = DLGC_BUTTON | DLGC_RADIOBUTTON | DLGC_WANTARROWS;
        return;
    }
    TButtonControl::WndProc(Message);
}

void TRadioButton::KeyDown(WORD& Key, TShiftState Shift) {
    TButtonControl::KeyDown(Key, Shift);
    int step = 0;
    if (Key == VK_UP || Key == VK_LEFT) step = -1;
    if (Key == VK_DOWN || Key == VK_RIGHT) step = 1;
    if (step == 0) return;
    Key = 0;
    std::vector<TRadioButton*> list = RadioSiblings(this);
    int n = int(list.size());
    int i = int(std::find(list.begin(), list.end(), this) - list.begin());
    // The next one that can take the focus, wrapping round.
    for (int k = 1; k < n; ++k) {
        TRadioButton* next = list[size_t(((i + step * k) % n + n) % n)];
        if (!next->CanFocus()) continue;
        next->SetFocus();
        next->SetChecked(true);
        return;
    }
}

void TRadioButton::Paint() { PaintButton(DFCS_BUTTONRADIO, FChecked ? UINT(DFCS_CHECKED) : 0u, FAlignment); }

// ---------------------------------------------------------------- TCustomGroupBox

TCustomGroupBox::TCustomGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
    ControlStyle =
        csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks | csReplicatable | csOpaque;
    FColor = clBtnFace;
    FParentColor = true;
    FWidth = 185;
    FHeight = 105;
}

int TCustomGroupBox::CaptionHeight() { return int(MeasureText(GetFont(), "0", 0, DT_SINGLELINE).bottom); }

void TCustomGroupBox::AdjustClientRect(TRect& Rect) {
    TCustomControl::AdjustClientRect(Rect);
    Rect.top += CaptionHeight();
    int inset = GetCtl3D() ? 2 : 1;
    Rect = {Rect.left + inset, Rect.top + inset, std::max(Rect.left + inset, Rect.right - inset),
            std::max(Rect.top + inset, Rect.bottom - inset)};
}

void TCustomGroupBox::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case CM_CTL3DCHANGED:
    case CM_FONTCHANGED:
    case CM_TEXTCHANGED:
        Realign();
        Invalidate();
        break;
    case CM_ENABLEDCHANGED: Invalidate(); break;
    case CM_DIALOGCHAR:
        // The caption's accelerator focuses the first child that can take it.
        if (FEnabled && IsAccel(WORD(Message.WParam), FText) && CanFocus()) {
            SelectNext(this, true, true);
            Message.Result = 1;
            return;
        }
        break;
    default: break;
    }
    TCustomControl::WndProc(Message);
}

void TCustomGroupBox::Paint() {
    TCanvas* c = GetCanvas();
    if (c->GetHandle() == nullptr) return;
    TRect r = GetClientRect();
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(FColor);
    c->FillRect(r);
    c->SetFont(GetFont());
    int h = CaptionHeight();
    RECT frame{0, h / 2 - 1, r.right, r.bottom};
    if (GetCtl3D()) {
        DrawEdge(c->GetHandle(), &frame, EDGE_ETCHED, BF_RECT);
    } else {
        c->GetBrush()->SetColor(clWindowFrame);
        c->FrameRect(frame);
    }
    if (FText.empty()) return;
    // The caption interrupts the top edge, with the box's colour behind it.
    RECT text{8, 0, r.right - 8, h};
    RECT calc = text;
    DrawText(c->GetHandle(), FText, &calc, DT_SINGLELINE | DT_CALCRECT);
    RECT back{calc.left - 1, 0, std::min<int>(calc.right + 1, r.right), h};
    c->GetBrush()->SetColor(FColor);
    c->FillRect(back);
    c->GetBrush()->SetStyle(bsClear);
    if (!FEnabled) c->GetFont()->SetColor(clGrayText);
    DrawText(c->GetHandle(), FText, &text, DT_SINGLELINE);
}

// ---------------------------------------------------------------- TScrollBar

namespace {
constexpr uintptr_t kRepeatTimer = 1;
constexpr UINT kRepeatDelay = 400;
constexpr UINT kRepeatInterval = 50;
} // namespace

TScrollBar::TScrollBar(TComponent* AOwner) : TCustomControl(AOwner) {
    ControlStyle = csFramed | csDoubleClicks | csOpaque | csCaptureMouse;
    FTabStop = true;
    FColor = clBtnFace;
    FWidth = 121;
    FHeight = GetSystemMetrics(SM_CYHSCROLL);
    if (FHeight <= 0) FHeight = 17;
}

TScrollBar::~TScrollBar() {
    if (HandleAllocated()) KillTimer(FHandle, kRepeatTimer);
}

void TScrollBar::SetKind(TScrollBarKind Value) {
    if (FKind == Value) return;
    FKind = Value;
    // A new bar turns on its side; a loaded one keeps its stored size.
    if ((GetComponentState() & csLoading) == 0) SetBounds(FLeft, FTop, FHeight, FWidth);
    Invalidate();
}

void TScrollBar::SetParams(int APosition, int AMin, int AMax) {
    if (AMax < AMin) throw EInvalidOperation("Scroll bar property out of range");
    bool rangeChanged = AMin != FMin || AMax != FMax;
    FMin = AMin;
    FMax = AMax;
    int p = std::clamp(APosition, FMin, MaxPosition());
    bool changed = p != FPosition;
    FPosition = p;
    if (rangeChanged || changed) Invalidate();
    if (changed) Change();
}

// The page may be set before the range that makes sense of it, so it is kept as
// given; only the positions it leaves are limited.
void TScrollBar::SetPageSize(int Value) {
    Value = std::max(0, Value);
    if (Value == FPageSize) return;
    FPageSize = Value;
    Invalidate();
    SetParams(FPosition, FMin, FMax);
}

void TScrollBar::Change() {
    TNotifyEvent h = OnChange;
    if (h) h(this);
}

void TScrollBar::Scroll(TScrollCode ScrollCode, int& ScrollPos) {
    TScrollEvent h = OnScroll;
    if (h) h(this, ScrollCode, ScrollPos);
}

void TScrollBar::DoScroll(TScrollCode Code, int TrackPos) {
    int pos = FPosition;
    switch (Code) {
    case TScrollCode::scLineUp: pos -= SmallChange; break;
    case TScrollCode::scLineDown: pos += SmallChange; break;
    case TScrollCode::scPageUp: pos -= LargeChange; break;
    case TScrollCode::scPageDown: pos += LargeChange; break;
    case TScrollCode::scPosition:
    case TScrollCode::scTrack: pos = TrackPos; break;
    case TScrollCode::scTop: pos = FMin; break;
    case TScrollCode::scBottom: pos = MaxPosition(); break;
    case TScrollCode::scEndScroll: break;
    }
    pos = std::clamp(pos, FMin, MaxPosition());
    Scroll(Code, pos);
    SetPosition(pos);
}

int TScrollBar::Length() const { return FKind == TScrollBarKind::sbHorizontal ? FWidth : FHeight; }
int TScrollBar::Breadth() const { return FKind == TScrollBarKind::sbHorizontal ? FHeight : FWidth; }
int TScrollBar::ArrowSize() const { return std::max(0, std::min(Breadth(), Length() / 2)); }

int TScrollBar::ThumbSize() const {
    int track = Length() - 2 * ArrowSize();
    int minimum = 8;
    if (track < minimum) return 0;
    int size = Breadth();
    if (FPageSize > 0) size = int(int64_t(track) * FPageSize / (int64_t(FMax) - FMin + 1));
    return std::clamp(size, minimum, track);
}

int TScrollBar::ThumbOffset() const {
    int range = MaxPosition() - FMin;
    int free = Length() - 2 * ArrowSize() - ThumbSize();
    int pos = FHit == THit::Thumb ? FTrackPos : FPosition;
    if (range <= 0 || free <= 0) return ArrowSize();
    return ArrowSize() + int(int64_t(pos - FMin) * free / range);
}

int TScrollBar::PosFromOffset(int Offset) const {
    int range = MaxPosition() - FMin;
    int free = Length() - 2 * ArrowSize() - ThumbSize();
    if (range <= 0 || free <= 0) return FMin;
    int64_t d = int64_t(Offset - ArrowSize()) * range;
    int p = FMin + int((d + (d >= 0 ? free / 2 : -free / 2)) / free);
    return std::clamp(p, FMin, MaxPosition());
}

static TRect AlongRect(TScrollBarKind Kind, int From, int To, int Breadth) {
    if (Kind == TScrollBarKind::sbHorizontal) return {From, 0, To, Breadth};
    return {0, From, Breadth, To};
}

TRect TScrollBar::GetArrowRect(bool Second) {
    int a = ArrowSize();
    return Second ? AlongRect(FKind, Length() - a, Length(), Breadth()) : AlongRect(FKind, 0, a, Breadth());
}

TRect TScrollBar::GetThumbRect() {
    int t = ThumbSize();
    if (t == 0 || !FEnabled) return {0, 0, 0, 0};
    int o = ThumbOffset();
    return AlongRect(FKind, o, o + t, Breadth());
}

TScrollBar::THit TScrollBar::HitTest(int X, int Y) {
    if (!RectContains(GetClientRect(), {X, Y})) return THit::None;
    int along = FKind == TScrollBarKind::sbHorizontal ? X : Y;
    if (along < ArrowSize()) return THit::Arrow1;
    if (along >= Length() - ArrowSize()) return THit::Arrow2;
    TRect t = GetThumbRect();
    if (t.right <= t.left) return THit::None;
    int ts = FKind == TScrollBarKind::sbHorizontal ? t.left : t.top;
    int te = FKind == TScrollBarKind::sbHorizontal ? t.right : t.bottom;
    if (along < ts) return THit::Page1;
    if (along >= te) return THit::Page2;
    return THit::Thumb;
}

void TScrollBar::RepeatAction() {
    switch (FHit) {
    case THit::Arrow1: DoScroll(TScrollCode::scLineUp); break;
    case THit::Arrow2: DoScroll(TScrollCode::scLineDown); break;
    // Page steps stop once the thumb has reached the pointer.
    case THit::Page1:
        if (HitTest(FMouse.x, FMouse.y) == THit::Page1) DoScroll(TScrollCode::scPageUp);
        break;
    case THit::Page2:
        if (HitTest(FMouse.x, FMouse.y) == THit::Page2) DoScroll(TScrollCode::scPageDown);
        break;
    default: break;
    }
}

void TScrollBar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == TMouseButton::mbLeft && FEnabled && FHit == THit::None) {
        if (CanFocus() && !Focused()) SetFocus();
        FMouse = {X, Y};
        FHit = HitTest(X, Y);
        FHitInside = true;
        if (FHit == THit::Thumb) {
            TRect t = GetThumbRect();
            FDragOffset = (FKind == TScrollBarKind::sbHorizontal ? X - t.left : Y - t.top);
            FTrackPos = FPosition;
        } else if (FHit != THit::None) {
            RepeatAction();
            if (HandleAllocated()) SetTimer(FHandle, kRepeatTimer, kRepeatDelay);
        }
        Invalidate();
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TScrollBar::MouseMove(TShiftState Shift, int X, int Y) {
    FMouse = {X, Y};
    if (FHit == THit::Thumb) {
        int along = FKind == TScrollBarKind::sbHorizontal ? X : Y;
        int p = PosFromOffset(along - FDragOffset);
        if (p != FTrackPos) {
            FTrackPos = p;
            Invalidate();
            DoScroll(TScrollCode::scTrack, p);
        }
    } else if (FHit != THit::None) {
        bool inside = HitTest(X, Y) == FHit ||
                      ((FHit == THit::Page1 || FHit == THit::Page2) && RectContains(GetClientRect(), {X, Y}));
        if (inside != FHitInside) {
            FHitInside = inside;
            Invalidate();
        }
    }
    TCustomControl::MouseMove(Shift, X, Y);
}

void TScrollBar::StopTracking() {
    if (FHit == THit::None) return;
    if (HandleAllocated()) KillTimer(FHandle, kRepeatTimer);
    bool thumb = FHit == THit::Thumb;
    FHit = THit::None;
    Invalidate();
    if (thumb) DoScroll(TScrollCode::scPosition, FTrackPos);
    DoScroll(TScrollCode::scEndScroll);
}

void TScrollBar::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == TMouseButton::mbLeft) StopTracking();
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TScrollBar::KeyDown(WORD& Key, TShiftState Shift) {
    TCustomControl::KeyDown(Key, Shift);
    bool known = true;
    switch (Key) {
    case VK_LEFT:
    case VK_UP: DoScroll(TScrollCode::scLineUp); break;
    case VK_RIGHT:
    case VK_DOWN: DoScroll(TScrollCode::scLineDown); break;
    case VK_PRIOR: DoScroll(TScrollCode::scPageUp); break;
    case VK_NEXT: DoScroll(TScrollCode::scPageDown); break;
    case VK_HOME: DoScroll(TScrollCode::scTop); break;
    case VK_END: DoScroll(TScrollCode::scBottom); break;
    default: known = false; break;
    }
    if (known) {
        DoScroll(TScrollCode::scEndScroll);
        Key = 0;
    }
}

void TScrollBar::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_TIMER:
        if (Message.WParam == kRepeatTimer) {
            if (FHit == THit::None || FHit == THit::Thumb) {
                KillTimer(FHandle, kRepeatTimer);
            } else {
                SetTimer(FHandle, kRepeatTimer, kRepeatInterval);
                if (FHitInside) RepeatAction();
            }
            return;
        }
        break;
    case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS; return;
    case WM_CANCELMODE:
    case CM_CANCELMODE:
    case WM_CAPTURECHANGED:
        if (Message.Msg != WM_CAPTURECHANGED || reinterpret_cast<HWND>(Message.LParam) != FHandle) StopTracking();
        break;
    case CM_ENABLEDCHANGED: Invalidate(); break;
    default: break;
    }
    TCustomControl::WndProc(Message);
}

void TScrollBar::Paint() {
    TCanvas* c = GetCanvas();
    if (c->GetHandle() == nullptr) return;
    HDC dc = c->GetHandle();
    TRect r = GetClientRect();
    bool horz = FKind == TScrollBarKind::sbHorizontal;
    // The track in the classic scroll bar colour, darker where a page click is held.
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(clScrollBar);
    c->FillRect(r);
    TRect thumb = GetThumbRect();
    if ((FHit == THit::Page1 || FHit == THit::Page2) && FHitInside && thumb.right > thumb.left) {
        TRect held = FHit == THit::Page1
                         ? AlongRect(FKind, ArrowSize(), horz ? thumb.left : thumb.top, Breadth())
                         : AlongRect(FKind, horz ? thumb.right : thumb.bottom, Length() - ArrowSize(), Breadth());
        c->GetBrush()->SetColor(cl3DDkShadow);
        c->FillRect(held);
    }
    UINT inactive = FEnabled ? 0u : UINT(DFCS_INACTIVE);
    RECT a1 = GetArrowRect(false), a2 = GetArrowRect(true);
    UINT p1 = FHit == THit::Arrow1 && FHitInside ? UINT(DFCS_PUSHED | DFCS_FLAT) : 0u;
    UINT p2 = FHit == THit::Arrow2 && FHitInside ? UINT(DFCS_PUSHED | DFCS_FLAT) : 0u;
    DrawFrameControl(dc, &a1, DFC_SCROLL, (horz ? DFCS_SCROLLLEFT : DFCS_SCROLLUP) | inactive | p1);
    DrawFrameControl(dc, &a2, DFC_SCROLL, (horz ? DFCS_SCROLLRIGHT : DFCS_SCROLLDOWN) | inactive | p2);
    if (thumb.right > thumb.left) {
        RECT t = thumb;
        DrawEdge(dc, &t, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    }
    if (Focused() && thumb.right > thumb.left) {
        RECT f = RectInflate(thumb, -2, -2);
        DrawFocusRect(dc, &f);
    }
}

} // namespace tess
