// The HTML label: painting, the anchor test, mouse handling and hints.

#include "ui/controls/htmllabel.h"

#include "platform/shell/shellopen.h"
#include "platform/window/window.h"
#include "ui/controls/kitgradients.h"
#include "ui/html/htmltags.h"

namespace tess::htmllabel {
namespace {

constexpr TRect kNoRect{-1, -1, -1, -1};
constexpr int kAutoSizeRoom = 65535;
constexpr int kAutoSizeMargin = 6;
constexpr int kLineGradientHeight = 2;

bool IsWebOrMail(const std::string& Anchor) {
    return Anchor.find("://") != std::string::npos || Anchor.find("mailto:") != std::string::npos;
}

void OpenWithUserProgram(const std::string& Address) { ShellOpen(Address); }

bool AlignFollowsHeight(TAlign A) { return A == TAlign::alNone || A == TAlign::alTop || A == TAlign::alBottom; }
bool AlignFollowsWidth(TAlign A) { return A == TAlign::alNone || A == TAlign::alLeft || A == TAlign::alRight; }

} // namespace

THTMLTextLabel::THTMLTextLabel(TComponent* AOwner)
    : TCustomLabel(AOwner), FHTMLText(std::make_unique<TStringList>()),
      FPictureCache(std::make_unique<html::THTMLPictureCache>()), FImageChangeLink(std::make_unique<TChangeLink>()) {
    SetAutoSize(false);
    SetColor(clWindow);
    SetParentColor(true);
    FHTMLText->OnChange = [this](TObject* Sender) { TextChanged(Sender); };
    FImageChangeLink->OnChange = [this](TObject*) { Invalidate(); };
    FMeasureBitmap.SetSize(1, 1);
    URLOpener = OpenWithUserProgram;
}

THTMLTextLabel::~THTMLTextLabel() {
    if (FImages) FImages->UnRegisterChanges(FImageChangeLink.get());
    FHTMLText->OnChange = nullptr;
}

void THTMLTextLabel::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case CM_HINTSHOW:
        HintShow(*reinterpret_cast<THintInfo*>(Message.LParam));
        Message.Result = 0; // the hint may always show
        return;
    case CM_MOUSELEAVE: MouseLeave(); break;
    default: break;
    }
    TCustomLabel::WndProc(Message);
}

// ---- Properties ---------------------------------------------------------------

std::string THTMLTextLabel::JoinedHTMLText() const {
    std::string joined;
    for (int i = 0; i < FHTMLText->GetCount(); ++i) joined += FHTMLText->Get(i);
    return joined;
}

void THTMLTextLabel::SetHTMLText(const std::string& Value) {
    std::string line;
    HTMLLineBreaksToBR(Value, false, line);
    FHTMLText->SetText(line);
    if (line.empty()) FHTMLText->Clear();
    HTMLChanged();
}

void THTMLTextLabel::SetHTMLText(TStrings* Value) { SetHTMLText(Value ? Value->GetText() : std::string()); }

void THTMLTextLabel::TextChanged(TObject*) {
    FPictureCache->FreeAllPictures();
    Invalidate();
}

void THTMLTextLabel::HTMLChanged() { Invalidate(); }

void THTMLTextLabel::SetAutoSizing(bool Value) {
    FAutoSizing = Value;
    if (Value) {
        TAlign a = GetAlign();
        if (a == TAlign::alLeft || a == TAlign::alRight) SetBounds(GetLeft(), GetTop(), kAutoSizeMargin, GetHeight());
        if (a == TAlign::alTop || a == TAlign::alBottom) SetBounds(GetLeft(), GetTop(), GetWidth(), kAutoSizeMargin);
    }
    Invalidate();
}

void THTMLTextLabel::SetAutoSizeType(TAutoSizeType Value) {
    FAutoSizeType = Value;
    SetAutoSizing(FAutoSizing);
}

void THTMLTextLabel::SetImages(TCustomImageList* Value) {
    if (FImages) {
        FImages->UnRegisterChanges(FImageChangeLink.get());
        FImages->RemoveFreeNotification(this);
    }
    FImages = Value;
    if (FImages) {
        FImages->RegisterChanges(FImageChangeLink.get());
        FImages->FreeNotification(this);
    }
    Invalidate();
}

void THTMLTextLabel::SetPictureContainer(html::TPictureContainer* Value) {
    if (FPictureContainer) FPictureContainer->RemoveFreeNotification(this);
    FPictureContainer = Value;
    if (FPictureContainer) FPictureContainer->FreeNotification(this);
    Invalidate();
}

void THTMLTextLabel::SetURLColor(TColor Value) {
    if (FURLColor == Value) return;
    FURLColor = Value;
    Invalidate();
}

void THTMLTextLabel::SetVAlignment(TVAlignment Value) {
    if (FVAlignment == Value) return;
    FVAlignment = Value;
    Invalidate();
}

void THTMLTextLabel::SetEllipsis(bool Value) {
    if (FEllipsis == Value) return;
    FEllipsis = Value;
    Invalidate();
}

void THTMLTextLabel::Loaded() {
    TCustomLabel::Loaded();
    TCustomLabel::SetText("");
}

void THTMLTextLabel::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomLabel::Notification(AComponent, Operation);
    if (Operation != TOperation::opRemove) return;
    if (AComponent == FImages) FImages = nullptr;
    if (AComponent == FPictureContainer) FPictureContainer = nullptr;
}

// ---- Rendering ----------------------------------------------------------------

THTMLRenderOptions THTMLTextLabel::Options(int MouseX, int MouseY, int HoverIndex, bool HitTest) const {
    THTMLRenderOptions o;
    o.Images = FImages;
    o.MouseX = MouseX, o.MouseY = MouseY;
    o.HoverIndex = HoverIndex;
    o.ShadowOffset = FShadowOffset;
    o.HitTest = HitTest;
    o.HoverOnly = FHover;
    o.URLColor = FURLColor;
    o.HoverColor = FHoverColor;
    o.HoverFontColor = FHoverFontColor;
    o.ShadowColor = FShadowColor;
    return o;
}

bool THTMLTextLabel::RenderHTML(TCanvas* Canvas, TRect R, THTMLRenderOptions O, THTMLRenderOutput& Output) {
    O.FocusIndex = -1;
    O.WordWrap = !FEllipsis;
    O.PictureCache = FPictureCache.get();
    O.PictureContainer = FPictureContainer;
    O.LineSpacing = 0;
    return HTMLRenderText(Canvas, JoinedHTMLText(), R, O, Output);
}

void THTMLTextLabel::Paint() {
    TCustomLabel::SetText("");
    TCanvas* own = GetCanvas();
    if (!own || !own->GetHandle()) return;
    TRect r = GetClientRect();
    int steps = (r.right - r.left) / 4;
    TBitmap buffer;
    TCanvas* c = own;
    if (!GetTransparent()) {
        buffer.SetPixelFormat(pf24bit);
        buffer.SetSize(r.right - r.left, r.bottom - r.top);
        c = buffer.GetCanvas();
        if (FColorTo != clNone &&
            (FGradientType == TGradientType::gtFullHorizontal || FGradientType == TGradientType::gtFullVertical)) {
            FillStepGradient(c, GetColor(), FColorTo, steps, r, FGradientType == TGradientType::gtFullHorizontal, 0);
        } else {
            c->GetBrush()->SetColor(GetColor());
            c->GetPen()->SetColor(GetColor());
            c->Rectangle(r);
        }
    }
    TRect line = r;
    switch (FGradientType) {
    case TGradientType::gtBottomLine: line.top = line.bottom - kLineGradientHeight; break;
    case TGradientType::gtCenterLine:
        line.top = line.top + (line.bottom - line.top) / 2;
        line.bottom = line.top + kLineGradientHeight;
        break;
    case TGradientType::gtTopLine: line.bottom = line.top + kLineGradientHeight; break;
    default: break;
    }
    if (FGradientType != TGradientType::gtFullHorizontal && FGradientType != TGradientType::gtFullVertical)
        FillStepGradient(c, GetColor(), FColorTo == clNone ? clWhite : FColorTo, steps, line, true, 0);
    c->SetFont(GetFont());

    r = GetClientRect();
    auto bevel = [&](TBevelCut Cut) {
        if (Cut == TBevelCut::bvNone) return;
        bool lowered = Cut == TBevelCut::bvLowered;
        Frame3D(c, r, lowered ? clBtnShadow : clBtnHighlight, lowered ? clBtnHighlight : clBtnShadow, FBevelWidth);
    };
    bevel(FBevelOuter);
    Frame3D(c, r, GetColor(), GetColor(), FBorderWidth);
    bevel(FBevelInner);
    if (FBorderStyle == TBorderStyle::bsSingle && FBorderWidth > 0 && FBorderColor != clNone) {
        int b = (FBorderWidth + 1) / 2, e = FBorderWidth / 2;
        c->GetPen()->SetWidth(FBorderWidth);
        c->GetPen()->SetColor(FBorderColor);
        c->GetBrush()->SetStyle(bsClear);
        c->Polyline({{r.left - b, r.top - b},
                     {r.right + e, r.top - b},
                     {r.right + e, r.bottom + e},
                     {r.left - b, r.bottom + e},
                     {r.left - b, r.top - b}});
        c->GetPen()->SetWidth(1);
    }
    if (FBevelInner != TBevelCut::bvNone || FBevelOuter != TBevelCut::bvNone)
        InflateRect(&r, -FBevelWidth, -FBevelWidth);
    if (FBorderStyle == TBorderStyle::bsSingle) InflateRect(&r, -FBorderWidth, -FBorderWidth);
    c->GetBrush()->SetColor(GetColor());

    TAlign align = GetAlign();
    bool sizeW = FAutoSizing && AlignFollowsWidth(align) &&
                 (FAutoSizeType == TAutoSizeType::asHorizontal || FAutoSizeType == TAutoSizeType::asBoth);
    bool sizeH = FAutoSizing && AlignFollowsHeight(align) &&
                 (FAutoSizeType == TAutoSizeType::asVertical || FAutoSizeType == TAutoSizeType::asBoth);
    if (sizeW) r.right += kAutoSizeRoom;
    if (sizeH) r.bottom += kAutoSizeRoom;
    TPoint mouse{-1, -1};
    if (POINT p; GetCursorPos(p)) mouse = ScreenToClient(p);

    THTMLRenderOutput out;
    if (!FAutoSizing && FVAlignment != TVAlignment::tvaTop) {
        RenderHTML(c, r, Options(mouse.x, mouse.y, FHoverAnchor, true), out);
        int h = out.ExtentY;
        if (h < GetHeight()) {
            if (FVAlignment == TVAlignment::tvaCenter) r.top += (r.bottom - r.top - h) / 2;
            else r.top = r.bottom - h;
        }
    }
    if (FAutoSizing) r.top += FVAlignment == TVAlignment::tvaCenter ? 3 : FVAlignment == TVAlignment::tvaBottom ? 6 : 0;
    RenderHTML(c, r, Options(mouse.x, mouse.y, FHoverAnchor, false), out);
    if (!GetTransparent()) own->Draw(0, 0, &buffer);
    if (sizeH && GetHeight() != out.ExtentY + kAutoSizeMargin)
        SetBounds(GetLeft(), GetTop(), GetWidth(), out.ExtentY + kAutoSizeMargin);
    if (sizeW && GetWidth() != out.ExtentX + kAutoSizeMargin)
        SetBounds(GetLeft(), GetTop(), out.ExtentX + kAutoSizeMargin, GetHeight());
}

// ---- Anchors ------------------------------------------------------------------

std::string THTMLTextLabel::AnchorAt(int X, int Y, TRect& AnchorRect) {
    TRect r = GetClientRect();
    if (FBevelInner != TBevelCut::bvNone || FBevelOuter != TBevelCut::bvNone)
        InflateRect(&r, -FBevelWidth, -FBevelWidth);
    InflateRect(&r, -FBorderWidth, -FBorderWidth);
    AnchorRect = kNoRect;
    TCanvas* c = FMeasureBitmap.GetCanvas();
    c->SetFont(GetFont());
    if (FVAlignment != TVAlignment::tvaTop) {
        THTMLRenderOutput first;
        RenderHTML(c, r, Options(X, Y, -1, true), first);
        int h = first.ExtentY;
        if (h < GetHeight()) {
            if (FVAlignment == TVAlignment::tvaCenter) r.top += (r.bottom - r.top - h) / 2;
            else r.top = r.bottom - h;
        }
    }
    THTMLRenderOptions o = Options(X, Y, -1, true);
    o.URLColor = clWhite;
    o.HoverColor = o.HoverFontColor = o.ShadowColor = clNone;
    THTMLRenderOutput out;
    if (RenderHTML(c, r, o, out) && !out.AnchorHref.empty()) {
        FHoverAnchor = out.HotIndex;
        AnchorRect = out.HotRect;
        return out.AnchorHref;
    }
    FHoverAnchor = -1;
    return {};
}

void THTMLTextLabel::RepaintRect(const TRect& R) {
    TWinControl* parent = GetParent();
    if (!parent || !parent->HandleAllocated()) return;
    TRect r = R.left == -1 ? GetClientRect() : R;
    OffsetRect(&r, GetLeft(), GetTop());
    InvalidateRect(parent->GetHandle(), &r, true);
}

void THTMLTextLabel::MouseMove(TShiftState Shift, int X, int Y) {
    TCustomLabel::MouseMove(Shift, X, Y);
    TRect rect;
    std::string anchor = AnchorAt(X, Y, rect);
    if (!anchor.empty()) {
        if ((anchor != FLastAnchor || !EqualRect(&rect, &FHoverRect) || FHoverAnchor == -1) && FHover &&
            rect.left != -1)
            RepaintRect(FHoverRect);
        if (GetCursor() == crDefault || anchor != FLastAnchor || FHoverAnchor != FPrevHoverAnchor) {
            if (AnchorHint && Application) Application->CancelHint();
            SetCursor(crHandPoint);
            if (OnAnchorEnter) OnAnchorEnter(this, anchor);
            if (FHover) RepaintRect(FHoverRect);
        }
        FLastAnchor = anchor;
        FPrevHoverAnchor = FHoverAnchor;
        FHoverRect = rect;
        if (FHover) RepaintRect(FHoverRect);
    } else if (GetCursor() == crHandPoint) {
        SetCursor(crDefault);
        if (OnAnchorExit) OnAnchorExit(this, "");
        if (FHover) RepaintRect(FHoverRect);
        FHoverRect = kNoRect;
    }
}

void THTMLTextLabel::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomLabel::MouseDown(Button, Shift, X, Y);
    TRect rect;
    std::string anchor = AnchorAt(X, Y, rect);
    if (anchor.empty()) return;
    if (IsWebOrMail(anchor)) {
        if (URLOpener) URLOpener(anchor); // a failure to open stays silent
    } else if (OnAnchorClick) {
        OnAnchorClick(this, anchor);
    }
}

void THTMLTextLabel::MouseLeave() {
    if (FHover && FHoverAnchor != -1) RepaintRect(FHoverRect);
    FHoverAnchor = -1;
}

void THTMLTextLabel::HintShow(THintInfo& Info) {
    bool anchorHint = false;
    if (AnchorHint) {
        TRect rect;
        std::string anchor = AnchorAt(Info.CursorPos.x, Info.CursorPos.y, rect);
        if (!anchor.empty()) {
            if (OnAnchorHint) OnAnchorHint(this, anchor);
            Info.HintStr = anchor;
            TPoint p = ClientToScreen(Info.CursorPos);
            Info.HintPos = {p.x + 10, p.y - 10};
            anchorHint = true;
        }
    }
    if (HintShowFull && !anchorHint) {
        std::string joined = JoinedHTMLText();
        if (HTMLHint) {
            Info.HintStr = joined;
        } else {
            HTMLToPlainText(joined, Info.HintStr);
        }
    }
}

} // namespace tess::htmllabel
