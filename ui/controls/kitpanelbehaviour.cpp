// What a kit panel does beyond painting: collapse and expand, the caption
// buttons, anchors under the mouse, moving and sizing, the stored place and
// sizing to the text.

#include "platform/classlib/forms.h"
#include "platform/kernel/sync.h"
#include "platform/sys/exception.h"
#include "platform/sys/inifiles.h"
#include "platform/sys/rect.h"
#include "ui/controls/kitpanel.h"
#include "ui/controls/kitpanelgroup.h"
#include "ui/controls/kitpanelstyler.h"

#include <algorithm>

namespace tess {

using namespace kitpanel;

namespace {

constexpr int kButtonSize = 12;
constexpr int kThemedButtonSize = 16; // the visual style's buttons take a little more room
constexpr int kNoMeasure = 65535;

bool IsTop(const TPanelCaption& C) { return C.GetPosition() == TCaptionPosition::cpTop; }

void Fire(const TNotifyEvent& Event, TObject* Sender) {
    if (TNotifyEvent h = Event) h(Sender);
}

} // namespace

// ---------------------------------------------------------------- collapse

void TCustomKitPanel::SetCollaps(bool Value) {
    std::shared_ptr<bool> alive = FAlive;
    if (FCollaps && !Value) Fire(OnMaximize, this);
    else if (Value && !FCollaps) Fire(OnMinimize, this);
    if (!*alive || FCollapsing) return;
    if (Value != FCollaps) {
        FCollapsing = true;
        FCollaps = Value;
        if (!(GetComponentState() & csLoading)) {
            AnimateCollaps(Value);
            if (!*alive) return;
            NotifyGroup();
        }
        FCollapsing = false;
        Invalidate();
    }
    StateChanged();
    Fire(OnEndCollapsExpand, this);
}

// One step of the animation; false when the panel was freed meanwhile.
bool TCustomKitPanel::CollapsAnimationStep(int Delta, bool Top) {
    std::shared_ptr<bool> alive = FAlive;
    if (Top) SetHeight(std::max(0, GetHeight() + Delta));
    else SetWidth(std::max(0, GetWidth() + Delta));
    Application->ProcessMessages();
    if (!*alive) return false;
    NotifyGroup();
    if (CollapsDelay > 0) Sleep(DWORD(CollapsDelay));
    return true;
}

void TCustomKitPanel::AnimateCollaps(bool Value) {
    const bool top = IsTop(*FCaption);
    const int captionH = FCaption->GetHeight();
    const int statusH = FStatusBar->GetVisible() ? FStatusBar->GetHeight() : 0;
    const int extra = FBorderLine > 0 && FBorderShadow ? FBorderLine + 4 : 0;
    auto setSize = [&](int V) { top ? SetHeight(std::max(0, V)) : SetWidth(std::max(0, V)); };
    if (!Value) {
        if (CollapsSteps > 0) {
            SetColor(FRestoreColor);
            int step = (FullHeight - captionH - statusH) / CollapsSteps;
            for (int i = 0; i < CollapsSteps; ++i)
                if (!CollapsAnimationStep(step, top)) return;
        }
        setSize(FullHeight);
        if (AutoHideChildren) ShowChildren(true);
        return;
    }
    const int size = top ? GetHeight() : GetWidth();
    FullHeight = size;
    if (AutoHideChildren) ShowChildren(false);
    FRestoreColor = GetColor();
    if (CollapsSteps > 0) {
        SetColor(CollapsColor);
        int step = (size - captionH - statusH - (top ? 2 * FBorderLine : 0)) / CollapsSteps;
        for (int i = 0; i < CollapsSteps; ++i)
            if (!CollapsAnimationStep(-step, top)) return;
    }
    setSize(extra + captionH + statusH - (top ? 2 : 0));
}

void TCustomKitPanel::ShowChildren(bool Show) {
    std::vector<TControl*> children(FControls.begin(), FControls.end());
    children.insert(children.end(), FWinControls.begin(), FWinControls.end());
    if (!Show) {
        for (TControl* c : children)
            if (!c->GetVisible()) FHiddenChildren.push_back(c);
        for (TControl* c : children) c->SetVisible(false);
        return;
    }
    for (TControl* c : children)
        if (std::find(FHiddenChildren.begin(), FHiddenChildren.end(), c) == FHiddenChildren.end()) c->SetVisible(true);
    FHiddenChildren.clear();
}

void TCustomKitPanel::NotifyGroup() {
    if (auto* group = dynamic_cast<TKitPanelGroup*>(GetParent())) group->Rearrange();
}

void TCustomKitPanel::StateChanged() {
    Realign();
    if (auto* group = dynamic_cast<TKitPanelGroup*>(GetParent())) group->StateChanged();
}

// ---------------------------------------------------------------- copying

void TCustomKitPanel::Assign(TPersistent* Source) {
    auto* s = dynamic_cast<TCustomKitPanel*>(Source);
    if (s == nullptr) throw EInvalidCast("Invalid class typecast");
    AnchorHint = s->AnchorHint;
    AutoHideChildren = s->AutoHideChildren;
    FBackground->Assign(s->FBackground.get());
    SetBackgroundPosition(s->FBackgroundPosition);
    SetBevelInner(s->GetBevelInner());
    SetBevelOuter(s->GetBevelOuter());
    SetBevelWidth(s->GetBevelWidth());
    SetBorderColor(s->FBorderColor);
    SetBorderShadow(s->FBorderShadow);
    SetBorderStyle(s->GetBorderStyle());
    CanMove = s->CanMove;
    SetCanSize(s->FCanSize);
    FCaption->Assign(s->FCaption.get());
    CollapsColor = s->CollapsColor;
    CollapsDelay = s->CollapsDelay;
    CollapsSteps = s->CollapsSteps;
    SetColor(s->GetColor());
    SetColorTo(s->FColorTo);
    SetColorMirror(s->FColorMirror);
    SetColorMirrorTo(s->FColorMirrorTo);
    SetCursor(s->GetCursor());
    SetEnabled(s->GetEnabled());
    SetFont(s->GetFont());
    FixedTop = s->FixedTop;
    FixedLeft = s->FixedLeft;
    FixedHeight = s->FixedHeight;
    FixedWidth = s->FixedWidth;
    FreeOnClose = s->FreeOnClose;
    SetHeight(s->GetHeight());
    HelpContext = s->HelpContext;
    Hint = s->Hint;
    Hover = s->Hover;
    HoverColor = s->HoverColor;
    HoverFontColor = s->HoverFontColor;
    SetImages(s->FImages);
    SetParentColor(s->GetParentColor());
    SetParentFont(s->GetParentFont());
    SetParentShowHint(s->GetParentShowHint());
    SetPictureContainer(s->FPictureContainer);
    SetPopupMenu(s->GetPopupMenu());
    FPosition->Assign(s->FPosition.get());
    FStatusBar->Assign(s->FStatusBar.get());
    SetShadowColor(s->FShadowColor);
    SetShadowOffset(s->FShadowOffset);
    // Setting ShowHint stops following the parent: only a source with a
    // choice of its own passes it on, or the copy would lose ParentShowHint.
    if (!s->GetParentShowHint()) SetShowHint(s->GetShowHint());
    ShowMoveCursor = s->ShowMoveCursor;
    SetTabStop(s->GetTabStop());
    Tag = s->Tag;
    SetText(s->FText);
    SetTextVAlign(s->FTextVAlign);
    SetURLColor(s->FURLColor);
    SetVisible(s->GetVisible());
}

// ---------------------------------------------------------------- caption buttons

int TCustomKitPanel::CaptionButtonSize(bool MinGlyphRule) const {
    const TPanelCaption& c = *FCaption;
    int s = kButtonSize;
    if (!c.GetCloseMinGlyph()->GetEmpty() && !c.GetCloseMaxGlyph()->GetEmpty()) s = c.GetCloseMinGlyph()->GetWidth();
    if (!c.GetMinGlyph()->GetEmpty() && !c.GetMaxGlyph()->GetEmpty())
        s = MinGlyphRule ? c.GetMinGlyph()->GetWidth() : c.GetMaxGlyph()->GetWidth();
    if (ThemedCaption()) s = kThemedButtonSize;
    return s;
}

TRect TCustomKitPanel::CaptionButtonRect(const TRect& R, int S) const {
    bool right = FCaption->GetButtonPosition() == TCaptionButtonPosition::cbpRight;
    if (IsTop(*FCaption) && right) return {R.right - S - 2, R.top + 2, R.right - 2, R.top + S + 2};
    if (IsTop(*FCaption) || right) return {R.left + 2, R.top + 2, R.left + S + 2, R.top + S + 2};
    return {R.left + 2, R.bottom - S - 2, R.left + S + 2, R.bottom - 2};
}

namespace {

// Moves the working edge past one button at the buttons' end.
void PastButton(TRect& R, int S, bool Top, bool Right) {
    if (Top) (Right ? R.right : R.left) += Right ? -S : S;
    else (Right ? R.top : R.bottom) += Right ? S : -S;
}

TRect CaptionArea(const TRect& R, int CaptionH, bool Top) {
    return Top ? TRect{R.left, R.top, R.right - 2, R.top + CaptionH}
               : TRect{R.left, R.top, R.left + CaptionH, R.bottom};
}

} // namespace

void TCustomKitPanel::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    std::shared_ptr<bool> alive = FAlive;
    TCustomPanel::MouseUp(Button, Shift, X, Y);
    if (!*alive || !FCaption->GetVisible() || (GetComponentState() & csDesigning)) return;
    const TPanelCaption& cap = *FCaption;
    const bool top = IsTop(cap), right = cap.GetButtonPosition() == TCaptionButtonPosition::cbpRight;
    const int s = CaptionButtonSize(false);
    const POINT p{X, Y};
    TRect r = GetClientRect();
    bool click = cap.MinMaxCaption;
    if (cap.GetCloseButton() && RectContains(CaptionButtonRect(r, s), p)) {
        SetVisible(false);
        Fire(OnClose, this);
        if (!*alive) return;
        NotifyGroup();
        click = false;
        if (FreeOnClose) {
            // Freed once this handler and its callers have returned.
            Release();
            return;
        }
    }
    if (cap.GetCloseButton()) PastButton(r, s, top, right);
    if (cap.GetMinMaxButton() && RectContains(CaptionButtonRect(r, s), p)) {
        SetCollaps(!FCollaps);
        if (!*alive) return;
        click = false;
    }
    if (RectContains(CaptionArea(r, cap.GetHeight(), top), p)) {
        if (click) {
            SetCollaps(!FCollaps);
            if (!*alive) return;
        }
        Fire(OnCaptionClick, this);
    }
}

void TCustomKitPanel::CaptionButtonHover(int X, int Y) {
    const TPanelCaption& cap = *FCaption;
    const int s = CaptionButtonSize(false);
    const POINT p{X, Y};
    TRect r = GetClientRect();
    TRect closeRect = CaptionButtonRect(r, s);
    if (cap.GetCloseButton()) PastButton(r, s, IsTop(cap), cap.GetButtonPosition() == TCaptionButtonPosition::cbpRight);
    TRect minMaxRect = CaptionButtonRect(r, s);
    auto follow = [this](bool& Flag, bool Now) {
        if (Flag == Now) return;
        Flag = Now;
        Invalidate();
    };
    if (cap.CloseButtonHoverColor != clNone) follow(FCloseHover, cap.GetCloseButton() && RectContains(closeRect, p));
    if (cap.MinMaxButtonHoverColor != clNone)
        follow(FMinMaxHover, cap.GetMinMaxButton() && RectContains(minMaxRect, p));
}

void TCustomKitPanel::MouseMove(TShiftState Shift, int X, int Y) {
    TCustomPanel::MouseMove(Shift, X, Y);
    if (FCaption->GetVisible() && !(GetComponentState() & csDesigning)) CaptionButtonHover(X, Y);
    FMoving = false;
    AnchorHover(X, Y);
}

// ---------------------------------------------------------------- anchors

std::string TCustomKitPanel::GetAnchorAt(int X, int Y, TRect& HotRect) {
    if (GetWidth() <= 0 || GetHeight() <= 0) return {};
    const TPanelCaption& cap = *FCaption;
    const bool top = IsTop(cap);
    TRect r = GetClientRect();
    int bevel = BevelInset();
    r = {r.left + bevel, r.top + bevel, r.right - bevel, r.bottom - bevel};
    if (FBorderShadow) r.right -= 2, r.bottom -= 2;
    int inset = FBorderLine + 1;
    r = {r.left + inset + FIndent, r.top + inset + FTopIndent, r.right - inset, r.bottom - inset};
    // Hit tests need a device context only: a one-pixel bitmap serves.
    TBitmap scratch;
    scratch.SetSize(1, 1);
    TCanvas* c = scratch.GetCanvas();
    THTMLRenderOptions o = RenderOptions(true);
    o.MouseX = X, o.MouseY = Y;
    o.HitTest = true;
    o.HoverColor = clBlue;
    o.HoverFontColor = clRed;
    o.ShadowOffset = 2;
    o.ShadowColor = clGray;
    THTMLRenderOutput out;
    const bool inCaption = cap.GetVisible() && (top ? Y < cap.GetHeight() : X < cap.GetHeight());
    if (inCaption) {
        if (!top) return {};
        r.bottom = r.top + cap.GetHeight();
        r.left += cap.GetIndent();
        r.top += cap.GetTopIndent();
        c->SetFont(cap.GetFont());
        bool hit = HTMLRenderText(c, cap.GetText(), r, o, out);
        FCaptionHot = out.HotIndex;
        if (!hit) return {};
    } else {
        if (cap.GetVisible()) (top ? r.top : r.left) += cap.GetHeight();
        c->SetFont(GetFont());
        if (FTextVAlign != TTextVAlignment::tvaTop) {
            THTMLRenderOptions measure = o;
            measure.MouseX = measure.MouseY = -1;
            THTMLRenderOutput m;
            HTMLRenderText(c, FText, r, measure, m);
            int free = r.bottom - r.top - m.ExtentY;
            if (free > 0) r.top += FTextVAlign == TTextVAlignment::tvaCenter ? free / 2 : free;
        }
        r.bottom += 20;
        bool hit = HTMLRenderText(c, FText, r, o, out);
        FBodyHot = out.HotIndex;
        if (!hit) return {};
    }
    HotRect = out.HotRect;
    return out.AnchorHref;
}

void TCustomKitPanel::InvalidateHot(const TRect& R, int Grow) {
    if (!Hover || !HandleAllocated()) return;
    RECT r{R.left - Grow, R.top - Grow, R.right + Grow, R.bottom + Grow};
    InvalidateRect(GetHandle(), &r, false);
}

void TCustomKitPanel::EnterAnchor(const std::string& Anchor, const TRect& Hot) {
    if (AnchorHint) Application->CancelHint();
    // The cursor to go back to is the one the hand replaces.
    if (GetCursor() != crHandPoint) FRestoreCursor = GetCursor();
    SetCursor(crHandPoint);
    if (TAnchorClick h = OnAnchorEnter) h(this, Anchor);
    InvalidateHot(Hot);
}

void TCustomKitPanel::ExitAnchor() {
    SetCursor(FRestoreCursor);
    if (TAnchorClick h = OnAnchorExit) h(this, "");
}

void TCustomKitPanel::AnchorHover(int X, int Y) {
    std::shared_ptr<bool> alive = FAlive;
    const TPanelCaption& cap = *FCaption;
    TRect hot{};
    std::string a = GetAnchorAt(X, Y, hot);
    const bool top = IsTop(cap);
    if (cap.GetVisible() && (top ? Y < cap.GetHeight() : X < cap.GetHeight())) {
        if (FBodyHot != -1) {
            InvalidateHot(FBodyHotRect);
            FBodyHot = FPrevBodyHot = -1;
        }
        if (!a.empty()) {
            if (a != FLastAnchor || hot != FCaptionHotRect || FCaptionHot == -1) {
                if (!FLastAnchor.empty()) InvalidateHot(FCaptionHotRect);
                InvalidateHot(hot);
            }
            if (GetCursor() == FRestoreCursor || a != FLastAnchor) EnterAnchor(a, hot);
            if (!*alive) return;
            FLastAnchor = a;
            FCaptionHotRect = hot;
        } else if (GetCursor() == crHandPoint) {
            ExitAnchor();
            if (!*alive) return;
            FCaptionHot = -1;
            InvalidateHot(FCaptionHotRect);
        }
        return;
    }
    if (FCaptionHot != -1) {
        FCaptionHot = -1;
        InvalidateHot(FCaptionHotRect);
    }
    if (!a.empty()) {
        if (a != FLastAnchor || hot != FBodyHotRect || FBodyHot == -1 || FBodyHot != FPrevBodyHot) {
            InvalidateHot(FBodyHotRect, 1);
            InvalidateHot(hot);
        }
        if (GetCursor() == FRestoreCursor || a != FLastAnchor) EnterAnchor(a, hot);
        if (!*alive) return;
        FLastAnchor = a;
        FBodyHotRect = hot;
        FPrevBodyHot = FBodyHot;
    } else if (GetCursor() == crHandPoint) {
        ExitAnchor();
        if (!*alive) return;
        InvalidateHot(FBodyHotRect, 1);
        FBodyHot = FPrevBodyHot = -1;
    }
}

void TCustomKitPanel::AnchorsMouseLeave() {
    if (FBodyHot != -1) {
        FBodyHot = FPrevBodyHot = -1;
        InvalidateHot(FBodyHotRect, 1);
    }
    if (FCaptionHot != -1) {
        FCaptionHot = -1;
        InvalidateHot(FCaptionHotRect, 1);
    }
}

void TCustomKitPanel::CMHintShow(THintInfo& Info) {
    if (!AnchorHint) return;
    TRect hot{};
    std::string a = GetAnchorAt(Info.CursorPos.x, Info.CursorPos.y, hot);
    if (a.empty()) return;
    if (auto h = OnAnchorHint) h(this, a);
    TPoint at = ClientToScreen(Info.CursorPos);
    Info.HintPos = {at.x + 10, at.y - 10};
    Info.HintStr = a;
}

void TCustomKitPanel::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    std::shared_ptr<bool> alive = FAlive;
    TCustomPanel::MouseDown(Button, Shift, X, Y);
    if (!*alive) return;
    TRect hot{};
    std::string anchor = GetAnchorAt(X, Y, hot);
    if (anchor.empty()) return;
    if (anchor.find("://") != std::string::npos || anchor.find("mailto:") != std::string::npos) {
        if (OpenAnchor) OpenAnchor(anchor);
    } else if (TAnchorClick h = OnAnchorClick) {
        h(this, anchor);
    }
}

// ---------------------------------------------------------------- move and size

int TCustomKitPanel::WMNCHitTest(TMessage& Message) {
    if (Message.Result != HTCLIENT || (GetComponentState() & csDesigning)) return int(Message.Result);
    POINT p{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
    ::tess::ScreenToClient(GetHandle(), p);
    const TPanelCaption& cap = *FCaption;
    const bool top = IsTop(cap), right = cap.GetButtonPosition() == TCaptionButtonPosition::cbpRight;
    const int s = CaptionButtonSize(true);
    const int buttons = int(cap.GetCloseButton()) + int(cap.GetMinMaxButton());
    TRect r = GetClientRect();
    if (top) (right ? r.right : r.left) += right ? -s * buttons : s * buttons;
    else (right ? r.top : r.bottom) += right ? s * buttons : -s * buttons;
    bool inZone = cap.GetVisible() && (top ? p.y < cap.GetHeight() && r.left < p.x && p.x < r.right
                                           : p.x < cap.GetHeight() && r.top < p.y && p.y < r.bottom);
    TRect hot{};
    if (inZone && CanMove && GetAnchorAt(p.x, p.y, hot).empty()) {
        // The caption hears the pointer it is about to carry away.
        std::shared_ptr<bool> alive = FAlive;
        MouseMove(0, p.x, p.y);
        if (!*alive) return HTCLIENT;
        FMoving = true;
        Message.Result = HTCAPTION;
        SetWindowPos(GetHandle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        return HTCAPTION;
    }
    if (!FCanSize || FCollaps) return HTCLIENT;
    const int w = GetWidth(), h = GetHeight();
    const int fx = GetSystemMetrics(SM_CXFRAME), fy = GetSystemMetrics(SM_CYFRAME);
    int hit = HTCLIENT;
    if (!FixedHeight && !FixedWidth && p.y > h - fy - 2 && p.x > w - fx - 2) hit = HTBOTTOMRIGHT;
    else if (!FixedHeight && p.y > h - fy) hit = HTBOTTOM;
    else if (!FixedWidth && p.x > w - fx) hit = HTRIGHT;
    if (hit != HTCLIENT) SetWindowPos(GetHandle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    Message.Result = hit;
    return hit;
}

void TCustomKitPanel::WMSizing(TMessage& Message) {
    auto* r = reinterpret_cast<RECT*>(Message.LParam);
    Message.Result = 0;
    if (r == nullptr || (GetComponentState() & csDesigning)) return;
    if (FixedWidth) r->right = r->left + FSizeMoveSize.cx;
    if (FixedHeight) r->bottom = r->top + FSizeMoveSize.cy;
    FullHeight = IsTop(*FCaption) ? r->bottom - r->top : r->right - r->left;
}

void TCustomKitPanel::WMMoving(TMessage& Message) {
    auto* r = reinterpret_cast<RECT*>(Message.LParam);
    Message.Result = 0;
    if (r == nullptr || (GetComponentState() & csDesigning)) return;
    int w = r->right - r->left, h = r->bottom - r->top;
    if (FixedLeft) r->left = FSizeMoveOrigin.x, r->right = r->left + w;
    if (FixedTop) r->top = FSizeMoveOrigin.y, r->bottom = r->top + h;
}

void TCustomKitPanel::WMSetCursor(TMessage& Message) {
    (void)Message;
    if (!FMoving || !ShowMoveCursor) return;
    SetCursor(crSizeAll);
    FRestoreCursor = crSizeAll;
}

void TCustomKitPanel::WMLButtonDblClk(TMessage& Message) {
    if (!FCaption->GetVisible()) return;
    POINT p{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
    if (RectContains(CaptionArea(GetClientRect(), FCaption->GetHeight(), IsTop(*FCaption)), p))
        Fire(OnCaptionDBlClick, this);
}

void TCustomKitPanel::WndProc(TMessage& Message) {
    std::shared_ptr<bool> alive = FAlive;
    switch (Message.Msg) {
    case WM_NCHITTEST:
        TCustomPanel::WndProc(Message);
        WMNCHitTest(Message);
        return;
    case WM_SETCURSOR:
        TCustomPanel::WndProc(Message);
        if (*alive) WMSetCursor(Message);
        return;
    case WM_ENTERSIZEMOVE:
        FSizeMoveOrigin = {GetLeft(), GetTop()};
        FSizeMoveSize = {GetWidth(), GetHeight()};
        break;
    case WM_SIZING: WMSizing(Message); return;
    case WM_MOVING: WMMoving(Message); return;
    case WM_EXITSIZEMOVE:
        TCustomPanel::WndProc(Message);
        if (!*alive) return;
        FMoving = false;
        Fire(OnEndMoveSize, this);
        if (*alive) NotifyGroup();
        return;
    case WM_LBUTTONDBLCLK:
        TCustomPanel::WndProc(Message);
        if (*alive) WMLButtonDblClk(Message);
        return;
    case CM_MOUSEENTER: Fire(OnMouseEnter, this); break;
    case CM_HINTSHOW:
        CMHintShow(*reinterpret_cast<THintInfo*>(Message.LParam));
        Message.Result = 0; // the hint always shows
        return;
    case CM_MOUSELEAVE:
        if (FCloseHover || FMinMaxHover) {
            FCloseHover = FMinMaxHover = false;
            Invalidate();
        }
        AnchorsMouseLeave();
        Fire(OnMouseLeave, this);
        if (!*alive) return;
        break;
    case WM_DESTROY:
        TCustomPanel::WndProc(Message);
        if (*alive && FPosition->Save) SavePositionQuietly();
        return;
    default: break;
    }
    TCustomPanel::WndProc(Message);
}

// ---------------------------------------------------------------- stored place

namespace {

std::unique_ptr<TCustomIniFile> PositionStore(const TPanelPosition& P) {
    if (P.Location == TPanelPositionLocation::clInifile) return std::make_unique<TIniFile>(P.Key);
    return std::make_unique<TRegistryIniFile>(P.Key);
}

} // namespace

void TCustomKitPanel::SavePosition() {
    const TPanelPosition& p = *FPosition;
    if (p.Key.empty() || p.Section.empty() || (GetComponentState() & csDesigning)) return;
    std::unique_ptr<TCustomIniFile> ini = PositionStore(p);
    ini->WriteInteger(p.Section, "Top", GetTop());
    ini->WriteInteger(p.Section, "Left", GetLeft());
    ini->WriteInteger(p.Section, "Height", GetHeight());
    ini->WriteInteger(p.Section, "FullHeight", FullHeight);
    ini->WriteInteger(p.Section, "Width", GetWidth());
    ini->WriteInteger(p.Section, "Collaps", FCollaps ? 1 : 0);
}

// A window going away has nobody to report to: the reason is kept instead.
void TCustomKitPanel::SavePositionQuietly() {
    try {
        SavePosition();
        LastPositionError.clear();
    } catch (const Exception& E) {
        LastPositionError = E.Message;
    }
}

void TCustomKitPanel::LoadPosition() {
    const TPanelPosition& p = *FPosition;
    if (p.Key.empty() || p.Section.empty() || (GetComponentState() & csDesigning)) return;
    std::unique_ptr<TCustomIniFile> ini = PositionStore(p);
    SetTop(ini->ReadInteger(p.Section, "Top", GetTop()));
    SetLeft(ini->ReadInteger(p.Section, "Left", GetLeft()));
    SetHeight(ini->ReadInteger(p.Section, "Height", GetHeight()));
    SetWidth(ini->ReadInteger(p.Section, "Width", GetWidth()));
    std::shared_ptr<bool> alive = FAlive;
    if (ini->ReadInteger(p.Section, "Collaps", 0) == 1) SetCollaps(true);
    if (!*alive) return;
    FullHeight = ini->ReadInteger(p.Section, "FullHeight", GetHeight());
}

void TCustomKitPanel::Loaded() {
    TCustomPanel::Loaded();
    if (FPosition->Save) LoadPosition();
    FSizeMoveOrigin = {GetLeft(), GetTop()};
    FSizeMoveSize = {GetWidth(), GetHeight()};
    FRestoreCursor = GetCursor();
    FRestoreColor = GetColor();
    if (FStyler) ApplySettings(FStyler->GetSettings());
}

void TCustomKitPanel::BeforeDestruction() {
    // Freed with its window still there: the window's destruction would come
    // too late for this class to see it.
    if (HandleAllocated() && FPosition->Save) SavePositionQuietly();
    TCustomPanel::BeforeDestruction();
}

// ---------------------------------------------------------------- sizing to the text

void TCustomKitPanel::SetAutoSize(TAutoSize* Value) {
    if (Value == nullptr || (GetComponentState() & csLoading)) return;
    FAutoSize->Assign(Value);
}

void TCustomKitPanel::DoAutoSize() {
    if (!FAutoSize->GetEnabled() || FAutoSizing || (GetComponentState() & csLoading)) return;
    FAutoSizing = true;
    const int bw = GetBevelWidth();
    TRect m{0, 0, FAutoSize->Width ? kNoMeasure : GetWidth() - 2 * bw,
            FAutoSize->Height ? kNoMeasure : GetHeight() - 2 * bw};
    TBitmap scratch;
    scratch.SetSize(1, 1);
    TCanvas* c = scratch.GetCanvas();
    c->SetFont(GetFont());
    THTMLRenderOptions o = RenderOptions(true);
    // Every line counts, also those below a fixed height.
    o.MeasureOnly = true;
    THTMLRenderOutput out;
    HTMLRenderText(c, FText, m, o, out);
    const int xs = out.ExtentX + 2 * FBorderLine, ys = out.ExtentY + 2 * FBorderLine;
    const TPanelCaption& cap = *FCaption;
    const int statusH = FStatusBar->GetVisible() ? FStatusBar->GetHeight() : 0;
    const bool top = IsTop(cap);
    if (FAutoSize->Width) {
        if (top) SetWidth(2 * bw + xs + FIndent);
        else if (cap.GetVisible()) SetWidth(cap.GetHeight() + xs + statusH + 2 * bw + FIndent);
        else SetWidth(statusH + xs + 2 * bw + FIndent);
    }
    if (FAutoSize->Height) {
        if (!top) SetHeight(2 * bw + ys + FTopIndent);
        else if (cap.GetVisible())
            SetHeight(cap.GetHeight() + ys + 2 * bw + FTopIndent + (statusH > 0 ? statusH + 2 * FBorderLine : 0));
        else SetHeight(statusH + ys + 2 * bw + FTopIndent);
    }
    FAutoSizing = false;
    NotifyGroup();
}

} // namespace tess
