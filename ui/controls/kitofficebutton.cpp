#include "ui/controls/kitofficebutton.h"

#include "platform/classlib/parentbackground.h"
#include "platform/shell/shellopen.h"
#include "platform/sys/sysversion.h"
#include "ui/controls/kitgradients.h"

namespace tess::kitoffice {
namespace {

void OpenWithUserProgram(const std::string& Address) { ShellOpen(Address); }

bool IsWebOrMail(const std::string& Anchor) {
    return Anchor.find("://") != std::string::npos || Anchor.find("mailto:") != std::string::npos;
}

} // namespace

TKitOfficeButton::TKitOfficeButton(TComponent* AOwner, TGlyphKind Kind)
    : TCustomControl(AOwner), FKind(Kind), FPictureCache(std::make_unique<html::THTMLPictureCache>()) {
    URLOpener = OpenWithUserProgram;
    SetTabStop(true);
}

TKitOfficeButton::~TKitOfficeButton() = default;

void TKitOfficeButton::SetText(const std::string& Value) {
    TCustomControl::SetText(Value);
    Invalidate();
}

void TKitOfficeButton::SetImages(TCustomImageList* Value) {
    if (FImages) FImages->RemoveFreeNotification(this);
    FImages = Value;
    if (FImages) FImages->FreeNotification(this);
    Invalidate();
}

void TKitOfficeButton::SetPictureContainer(html::TPictureContainer* Value) {
    if (FPictureContainer) FPictureContainer->RemoveFreeNotification(this);
    FPictureContainer = Value;
    if (FPictureContainer) FPictureContainer->FreeNotification(this);
    Invalidate();
}

void TKitOfficeButton::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    if (Operation != TOperation::opRemove) return;
    if (AComponent == FImages) FImages = nullptr;
    if (AComponent == FPictureContainer) FPictureContainer = nullptr;
}

void TKitOfficeButton::Loaded() {
    TCustomControl::Loaded();
    FSavedCursor = GetCursor();
}

TRect TKitOfficeButton::CaptionRect() {
    TRect r = GetClientRect();
    if (RightAligned()) r.right -= CaptionInset();
    else r.left += CaptionInset();
    r.top += 4;
    return r;
}

THTMLRenderOutput TKitOfficeButton::RenderCaption(const TRect& R, bool HitTest, int MouseX, int MouseY, TColor URLColor,
                                                  bool MeasureOnly) {
    THTMLRenderOptions o;
    o.Images = FImages;
    o.MouseX = MouseX;
    o.MouseY = MouseY;
    o.ShadowOffset = FShadowOffset;
    o.HitTest = HitTest;
    o.MeasureOnly = MeasureOnly;
    o.BlinkVisible = false;
    o.WordWrap = !FEllipsis;
    o.URLColor = URLColor;
    o.ShadowColor = FShadowColor;
    o.PictureCache = FPictureCache.get();
    o.PictureContainer = FPictureContainer;
    THTMLRenderOutput out;
    HTMLRenderText(GetCanvas(), GetCaption(), R, o, out);
    return out;
}

std::string TKitOfficeButton::AnchorAt(int X, int Y) {
    if (!HandleAllocated()) return {};
    TBitmap measure;
    measure.SetSize(1, 1);
    measure.GetCanvas()->SetFont(GetFont());
    TRect r = GetClientRect();
    r.left += 17;
    r.top += 4;
    THTMLRenderOptions o;
    o.MouseX = X;
    o.MouseY = Y;
    o.HitTest = true;
    o.WordWrap = !FEllipsis;
    o.Images = FImages;
    o.PictureCache = FPictureCache.get();
    o.PictureContainer = FPictureContainer;
    THTMLRenderOutput out;
    if (!HTMLRenderText(measure.GetCanvas(), GetCaption(), r, o, out)) return {};
    return out.AnchorHref;
}

bool TKitOfficeButton::PressAnchor(int X, int Y) {
    std::string anchor = AnchorAt(X, Y);
    if (anchor.empty()) return false;
    if (IsWebOrMail(anchor)) {
        if (URLOpener) URLOpener(anchor);
    } else if (TAnchorClick h = OnAnchorClick) {
        h(this, anchor);
    }
    return true;
}

void TKitOfficeButton::MouseMove(TShiftState Shift, int X, int Y) {
    if (GetMouseCapture()) FDown = X >= 0 && X <= GetWidth() && Y >= 0 && Y <= GetHeight();
    if (Focused()) {
        std::string anchor = AnchorAt(X, Y);
        if (!anchor.empty()) {
            if (GetCursor() == crDefault || anchor != FHoverAnchor) {
                FHoverAnchor = anchor;
                SetCursor(crHandPoint);
                if (TAnchorClick h = OnAnchorEnter) h(this, anchor);
            }
        } else if (GetCursor() == crHandPoint) {
            FHoverAnchor.clear();
            SetCursor(FSavedCursor);
            if (TAnchorClick h = OnAnchorExit) h(this, "");
        }
    }
    TCustomControl::MouseMove(Shift, X, Y);
}

void TKitOfficeButton::KeyDown(WORD& Key, TShiftState Shift) {
    if (Key == VK_RETURN && ReturnIsTab) {
        Key = VK_TAB;
        PostMessage(GetHandle(), WM_KEYDOWN, VK_TAB, 0);
    }
    if (Key == VK_SPACE) FDown = true;
    TCustomControl::KeyDown(Key, Shift);
}

void TKitOfficeButton::DoEnter() {
    FFocused = true;
    Repaint();
    TCustomControl::DoEnter();
}

void TKitOfficeButton::DoExit() {
    FFocused = false;
    Repaint();
    TCustomControl::DoExit();
}

void TKitOfficeButton::InvalidateGlyph(int Width) {
    if (!HandleAllocated() || GetParent() == nullptr) return;
    TRect r = GetClientRect();
    if (RightAligned()) r.left = r.right - Width;
    else r.right = Width;
    InvalidateRect(GetHandle(), &r, false);
}

bool TKitOfficeButton::IsThemedLook() const {
    return IsXPOrLater() && FThemed && ThemeActive() && (GetFileVersion("COMCTL32.DLL") >> 16) > 5;
}

bool TKitOfficeButton::DrawThemedGlyph(TCanvas* C) {
    const TThemeBinding& theme = ThemeBinding();
    if (!theme.OpenThemeData || !theme.DrawThemeBackground) return false;
    HTHEME data = theme.OpenThemeData(GetHandle(), L"button");
    if (data == nullptr) return false;
    int w = GetClientWidth(), h = GetClientHeight();
    int x = RightAligned() ? w - 17 : 0;
    int y = FButtonVertAlign == TButtonVertAlign::tlTop      ? 4
            : FButtonVertAlign == TButtonVertAlign::tlCenter ? h / 2 - 8
                                                             : h - 16;
    RECT r{x, y, x + 16, y + 16};
    TGlyphState s = GlyphState();
    bool lit = FDown || FHot;
    int state = s.Checked ? (!GetEnabled() ? 8 : lit ? 7 : 5) : (!GetEnabled() ? 4 : lit ? 3 : 1);
    constexpr int BP_RADIOBUTTON = 2, BP_CHECKBOX = 3;
    theme.DrawThemeBackground(data, C->GetHandle(), FKind == TGlyphKind::CheckBox ? BP_CHECKBOX : BP_RADIOBUTTON, state,
                              &r, nullptr);
    if (theme.CloseThemeData) theme.CloseThemeData(data);
    return true;
}

void TKitOfficeButton::PaintBackgroundAndGlyph() {
    TCanvas* c = GetCanvas();
    c->SetFont(GetFont());
    if (PaintParent) PaintParentBackground(this, c->GetHandle());
    if (IsThemedLook() && DrawThemedGlyph(c)) return;
    TSize size = GlyphSize(FKind);
    int x = RightAligned() ? GetClientWidth() - size.cx - 1 : 0;
    DrawGlyph(c, FKind, GlyphState(), x, GlyphTop(FKind, FButtonVertAlign, GetClientHeight()));
}

void TKitOfficeButton::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_ERASEBKGND: Message.Result = 1; return; // Paint draws the parent's background
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
        FHot = Message.Msg == CM_MOUSEENTER;
        InvalidateGlyph(20);
        break;
    case CM_ENABLEDCHANGED: Invalidate(); break;
    default: break;
    }
    TCustomControl::WndProc(Message);
}

} // namespace tess::kitoffice
