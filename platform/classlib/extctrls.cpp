#include "platform/classlib/extctrls.h"

#include "platform/classlib/graphics.h"
#include "platform/sys/exception.h"
#include "platform/sys/lists.h"
#include "platform/sys/rect.h"
#include "platform/sys/scopeguard.h"

#include <algorithm>

namespace tess {

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
    ControlStyle =
        csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption | csOpaque | csDoubleClicks | csReplicatable;
    FColor = clBtnFace;
    FWidth = 185;
    FHeight = 41;
}

void TCustomPanel::SetBorderStyle(TBorderStyle Value) {
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    RecreateWnd();
}

void TCustomPanel::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    if (FBorderStyle != TBorderStyle::bsSingle) return;
    if (GetCtl3D()) Params.ExStyle |= WS_EX_CLIENTEDGE;
    else Params.Style |= WS_BORDER;
}

int TCustomPanel::BevelsWidth() const {
    int n = 0;
    if (FBevelOuter != TPanelBevel::bvNone) n += FBevelWidth;
    if (FBevelInner != TPanelBevel::bvNone) n += FBevelWidth;
    return n;
}

void TCustomPanel::AdjustClientRect(TRect& Rect) {
    int b = BevelsWidth();
    Rect = {Rect.left + b, Rect.top + b, std::max(Rect.left + b, Rect.right - b),
            std::max(Rect.top + b, Rect.bottom - b)};
}

void TCustomPanel::SetBevelInner(TPanelBevel Value) {
    if (FBevelInner == Value) return;
    FBevelInner = Value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelOuter(TPanelBevel Value) {
    if (FBevelOuter == Value) return;
    FBevelOuter = Value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelWidth(int Value) {
    Value = std::max(1, Value);
    if (FBevelWidth == Value) return;
    FBevelWidth = Value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetAlignment(TAlignment Value) {
    if (FAlignment == Value) return;
    FAlignment = Value;
    Invalidate();
}

void TCustomPanel::Paint() {
    TCanvas* c = GetCanvas();
    if (c->GetHandle() == nullptr) return;
    TRect r = GetClientRect();
    auto bevel = [&](TPanelBevel b) {
        if (b == TPanelBevel::bvNone) return;
        TColor top = b == TPanelBevel::bvLowered ? clBtnShadow : clBtnHighlight;
        TColor bottom = b == TPanelBevel::bvLowered ? clBtnHighlight : clBtnShadow;
        if (b == TPanelBevel::bvSpace) top = bottom = FColor;
        Frame3D(c, r, top, bottom, FBevelWidth);
    };
    bevel(FBevelOuter);
    bevel(FBevelInner);
    c->GetBrush()->SetColor(FColor);
    c->GetBrush()->SetStyle(bsSolid);
    c->FillRect(r);
    if (FText.empty()) return;
    c->SetFont(GetFont());
    c->GetBrush()->SetStyle(bsClear);
    UINT f = DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS;
    if (FAlignment == TAlignment::taCenter) f |= DT_CENTER;
    if (FAlignment == TAlignment::taRightJustify) f |= DT_RIGHT;
    RECT tr = r;
    DrawText(c->GetHandle(), FText, &tr, f);
}

} // namespace tess

namespace tess {

// ---------------------------------------------------------------- TCustomRadioGroup

// A radio button of a group: becoming checked tells the group.
class TGroupButton : public TRadioButton {
public:
    explicit TGroupButton(TCustomRadioGroup* Group) : TRadioButton(Group), FGroup(Group) {}
    void Click() override {
        TRadioButton::Click();
        if (GetChecked()) FGroup->ButtonClick(this);
    }
    void SetClicksDisabled(bool Value) { ClicksDisabled = Value; }

private:
    TCustomRadioGroup* FGroup;
};

TCustomRadioGroup::TCustomRadioGroup(TComponent* AOwner) : TCustomGroupBox(AOwner), FItems(new TStringList) {
    ControlStyle = csSetCaption | csDoubleClicks | csCaptureMouse | csClickEvents | csReplicatable | csOpaque;
    FItems->OnChange = [this](TObject* Sender) { ItemsChange(Sender); };
}

TCustomRadioGroup::~TCustomRadioGroup() { FItems->OnChange = nullptr; }

TStrings* TCustomRadioGroup::GetItems() const { return FItems.get(); }

void TCustomRadioGroup::SetItems(TStrings* Value) { FItems->Assign(Value); }

void TCustomRadioGroup::ItemsChange(TObject*) {
    if ((GetComponentState() & csLoading) != 0) return;
    if (FItemIndex >= FItems->GetCount()) FItemIndex = FItems->GetCount() - 1;
    UpdateButtons();
}

void TCustomRadioGroup::ButtonClick(TRadioButton* Button) {
    if (FUpdating) return;
    auto it = std::find(FButtons.begin(), FButtons.end(), Button);
    if (it == FButtons.end()) return;
    FItemIndex = int(it - FButtons.begin());
    Click();
}

void TCustomRadioGroup::SetItemIndex(int Value) {
    if ((GetComponentState() & csLoading) != 0) {
        FItemIndex = Value; // applied once the items are there
        return;
    }
    Value = std::clamp(Value, -1, int(FButtons.size()) - 1);
    if (Value == FItemIndex) return;
    if (FItemIndex >= 0 && FItemIndex < int(FButtons.size())) FButtons[size_t(FItemIndex)]->SetChecked(false);
    FItemIndex = Value;
    // Checking the button runs its click and so the group's OnClick.
    if (FItemIndex >= 0) FButtons[size_t(FItemIndex)]->SetChecked(true);
}

void TCustomRadioGroup::SetColumns(int Value) {
    Value = std::clamp(Value, 1, 16);
    if (Value == FColumns) return;
    FColumns = Value;
    ArrangeButtons();
    Invalidate();
}

void TCustomRadioGroup::UpdateButtons() {
    size_t n = size_t(FItems->GetCount());
    while (FButtons.size() > n) {
        TRadioButton* b = FButtons.back();
        FButtons.pop_back();
        // The screen would otherwise keep pointing at a freed focused button.
        if (b->Focused() && CanFocus()) SetFocus();
        TComponent::Free(b);
    }
    while (FButtons.size() < n) {
        auto* b = new TGroupButton(this);
        b->SetEnabled(FEnabled);
        b->SetParent(this);
        FButtons.push_back(b);
    }
    FUpdating = true;
    for (size_t i = 0; i < n; ++i) {
        auto* b = static_cast<TGroupButton*>(FButtons[i]);
        b->SetCaption(FItems->Get(int(i)));
        // The group's state is put back on the buttons without any click.
        b->SetClicksDisabled(true);
        b->SetChecked(int(i) == FItemIndex);
        b->SetClicksDisabled(false);
    }
    FUpdating = false;
    ArrangeButtons();
    Invalidate();
}

void TCustomRadioGroup::ArrangeButtons() {
    if (FButtons.empty() || (GetComponentState() & csLoading) != 0) return;
    int th = CaptionHeight();
    int n = int(FButtons.size());
    int perColumn = (n + FColumns - 1) / FColumns;
    int buttonWidth = (FWidth - 10) / FColumns;
    int space = FHeight - th - 5;
    int buttonHeight = space / perColumn;
    int topMargin = th + 1 + (space % perColumn) / 2;
    for (int i = 0; i < n; ++i)
        FButtons[size_t(i)]->SetBounds((i / perColumn) * buttonWidth + 8, (i % perColumn) * buttonHeight + topMargin,
                                       buttonWidth, buttonHeight);
}

void TCustomRadioGroup::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    bool resized = AWidth != FWidth || AHeight != FHeight;
    TCustomGroupBox::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (resized) ArrangeButtons();
}

void TCustomRadioGroup::Loaded() {
    TCustomGroupBox::Loaded();
    FItemIndex = std::clamp(FItemIndex, -1, FItems->GetCount() - 1);
    UpdateButtons();
}

void TCustomRadioGroup::WndProc(TMessage& Message) {
    TCustomGroupBox::WndProc(Message);
    switch (Message.Msg) {
    case CM_FONTCHANGED:
    case WM_SIZE: ArrangeButtons(); break;
    case CM_ENABLEDCHANGED:
        for (TRadioButton* b : FButtons) b->SetEnabled(FEnabled);
        break;
    default: break;
    }
}

// ---------------------------------------------------------------- TImage

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner), FPicture(new TPicture) {
    ControlStyle |= csReplicatable;
    FWidth = 105;
    FHeight = 105;
    FPicture->OnChange = [this](TObject* Sender) { PictureChanged(Sender); };
}

TImage::~TImage() { FPicture->OnChange = nullptr; }

void TImage::SetPicture(TPicture* Value) { FPicture->Assign(Value); }

TCanvas* TImage::GetCanvas() {
    if (FPicture->GetGraphic() == nullptr) {
        TBitmap bmp;
        bmp.SetSize(FWidth, FHeight);
        FPicture->SetGraphic(&bmp);
    }
    auto* bmp = dynamic_cast<TBitmap*>(FPicture->GetGraphic());
    if (bmp == nullptr) throw EInvalidOperation("Can only modify an image if it contains a bitmap");
    return bmp->GetCanvas();
}

void TImage::SetCenter(bool Value) {
    if (FCenter == Value) return;
    FCenter = Value;
    PictureChanged(this);
}

void TImage::SetProportional(bool Value) {
    if (FProportional == Value) return;
    FProportional = Value;
    PictureChanged(this);
}

void TImage::SetStretch(bool Value) {
    if (FStretch == Value) return;
    FStretch = Value;
    PictureChanged(this);
}

void TImage::SetTransparent(bool Value) {
    if (FTransparent == Value) return;
    FTransparent = Value;
    PictureChanged(this);
}

void TImage::SetAutoSize(bool Value) {
    if (FAutoSize == Value) return;
    FAutoSize = Value;
    PictureChanged(this);
}

void TImage::PictureChanged(TObject*) {
    if (FDrawing) return;
    FDrawing = true;
    TGraphic* g = FPicture->GetGraphic();
    // Icons carry their own mask; other graphics follow the control.
    if (g != nullptr && dynamic_cast<TIcon*>(g) == nullptr && g->GetTransparent() != FTransparent)
        g->SetTransparent(FTransparent);
    FDrawing = false;
    if (FAutoSize && FPicture->GetWidth() > 0 && FPicture->GetHeight() > 0)
        SetBounds(FLeft, FTop, FPicture->GetWidth(), FPicture->GetHeight());
    Invalidate();
}

TRect TImage::DestRect() {
    int w = FPicture->GetWidth(), h = FPicture->GetHeight();
    int cw = FWidth, ch = FHeight;
    // Proportional shrinks a picture that is too large but never enlarges one.
    if (FStretch || (FProportional && (w > cw || h > ch))) {
        if (FProportional && w > 0 && h > 0) {
            double aspect = double(w) / h;
            if (w > h) {
                w = cw;
                h = int(cw / aspect);
                if (h > ch) {
                    h = ch;
                    w = int(ch * aspect);
                }
            } else {
                h = ch;
                w = int(ch * aspect);
                if (w > cw) {
                    w = cw;
                    h = int(cw / aspect);
                }
            }
        } else {
            w = cw;
            h = ch;
        }
    }
    TRect r{0, 0, w, h};
    if (FCenter) OffsetRect(&r, (cw - w) / 2, (ch - h) / 2);
    return r;
}

void TImage::Paint() {
    TCanvas* c = TGraphicControl::GetCanvas();
    TGraphic* g = FPicture->GetGraphic();
    if (c->GetHandle() == nullptr || g == nullptr || g->GetEmpty()) return;
    FDrawing = true;
    TScopeGuard drawn([&] { FDrawing = false; });
    c->StretchDraw(DestRect(), g);
}

// ---------------------------------------------------------------- TSplitter

TSplitter::TSplitter(TComponent* AOwner) : TGraphicControl(AOwner) {
    ControlStyle = csCaptureMouse | csDoubleClicks | csClickEvents;
    FAlign = TAlign::alLeft;
    FWidth = 3;
    FHeight = 100;
    FCursor = crHSplit;
    FParentColor = true;
}

TSplitter::~TSplitter() { StopSizing(); }

void TSplitter::SetBeveled(bool Value) {
    if (FBeveled == Value) return;
    FBeveled = Value;
    Invalidate();
}

// The cursor follows the direction the splitter moves in.
void TSplitter::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    if (FCursor == crHSplit || FCursor == crVSplit)
        FCursor = Vertical() || FAlign == TAlign::alNone ? crHSplit : crVSplit;
    TGraphicControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

namespace {

// Every child of Parent, windowed or not.
std::vector<TControl*> AllChildren(TWinControl* Parent) {
    std::vector<TControl*> list;
    for (int i = 0; i < Parent->ControlCount(); ++i) list.push_back(Parent->Controls(i));
    std::vector<TWinControl*> tab;
    Parent->GetTabOrderList(tab);
    for (TWinControl* w : tab)
        if (w->GetParent() == Parent) list.push_back(w);
    return list;
}

} // namespace

TControl* TSplitter::FindControl() {
    if (FParent == nullptr) return nullptr;
    TPoint p{FLeft, FTop};
    switch (FAlign) {
    case TAlign::alLeft: --p.x; break;
    case TAlign::alRight: p.x += FWidth; break;
    case TAlign::alTop: --p.y; break;
    case TAlign::alBottom: p.y += FHeight; break;
    default: return nullptr;
    }
    for (TControl* c : AllChildren(FParent)) {
        if (c == this || !c->GetVisible() || !c->GetEnabled()) continue;
        TRect r = c->GetBoundsRect();
        // A control squeezed to nothing still counts, one pixel toward the splitter.
        if (r.right == r.left) {
            if (FAlign == TAlign::alBottom || FAlign == TAlign::alRight) --r.left;
            else ++r.right;
        }
        if (r.bottom == r.top) {
            if (FAlign == TAlign::alBottom || FAlign == TAlign::alRight) --r.top;
            else ++r.bottom;
        }
        if (RectContains(r, p)) return c;
    }
    return nullptr;
}

bool TSplitter::DoCanResize(int& NewSize) {
    bool accept = true;
    TCanResizeEvent h = OnCanResize;
    if (h) h(this, NewSize, accept);
    if (accept && NewSize <= FMinSize && AutoSnap) NewSize = 0;
    return accept;
}

void TSplitter::CalcSplitSize(int X, int Y, int& NewSize, int& Split) {
    int s = Vertical() ? X - FDownPos.x : Y - FDownPos.y;
    Split = s;
    switch (FAlign) {
    case TAlign::alLeft: s = FControl->GetWidth() + Split; break;
    case TAlign::alRight: s = FControl->GetWidth() - Split; break;
    case TAlign::alTop: s = FControl->GetHeight() + Split; break;
    case TAlign::alBottom: s = FControl->GetHeight() - Split; break;
    default: break;
    }
    NewSize = std::clamp(s, FMinSize, std::max(FMinSize, FMaxSize));
    if (s != NewSize) {
        int d = (FAlign == TAlign::alRight || FAlign == TAlign::alBottom) ? s - NewSize : NewSize - s;
        Split += d;
    }
}

void TSplitter::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    if (Button != TMouseButton::mbLeft || FParent == nullptr) return;
    FControl = FindControl();
    if (FControl == nullptr) return;
    FDownPos = {X, Y};
    // Room left for the neighbour: the parent less MinSize and the other bars on this axis.
    bool v = Vertical();
    FMaxSize = (v ? FParent->GetClientWidth() : FParent->GetClientHeight()) - FMinSize;
    for (TControl* c : AllChildren(FParent)) {
        if (!c->GetVisible()) continue;
        TAlign a = c->GetAlign();
        if (v && (a == TAlign::alLeft || a == TAlign::alRight)) FMaxSize -= c->GetWidth();
        if (!v && (a == TAlign::alTop || a == TAlign::alBottom)) FMaxSize -= c->GetHeight();
    }
    FMaxSize += v ? FControl->GetWidth() : FControl->GetHeight();
    FOldSize = v ? FControl->GetWidth() : FControl->GetHeight();
    FNewSize = FOldSize;
    FSplit = 0;
    if (ResizeStyle == TResizeStyle::rsLine || ResizeStyle == TResizeStyle::rsPattern) {
        FLineDC = GetDC(FParent->GetHandle());
        DrawLine();
    }
}

void TSplitter::MouseMove(TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseMove(Shift, X, Y);
    if (FControl == nullptr || (Shift & ssLeft) == 0) return;
    int newSize = 0, split = 0;
    CalcSplitSize(X, Y, newSize, split);
    if (!DoCanResize(newSize)) return;
    bool line = ResizeStyle == TResizeStyle::rsLine || ResizeStyle == TResizeStyle::rsPattern;
    if (line) DrawLine();
    FNewSize = newSize;
    FSplit = split;
    if (ResizeStyle == TResizeStyle::rsUpdate) UpdateControlSize();
    if (line) DrawLine();
}

void TSplitter::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseUp(Button, Shift, X, Y);
    if (Button == TMouseButton::mbLeft && FControl != nullptr) {
        if (FLineVisible) DrawLine();
        UpdateControlSize();
        StopSizing();
    }
}

void TSplitter::StopSizing() {
    if (FLineVisible) DrawLine();
    if (FLineDC != nullptr && FParent != nullptr && FParent->HandleAllocated())
        ReleaseDC(FParent->GetHandle(), FLineDC);
    FLineDC = nullptr;
    FControl = nullptr;
}

void TSplitter::UpdateControlSize() {
    if (FControl == nullptr || FNewSize == FOldSize) return;
    // The far edge stays put: the control moves and sizes in one step, with the
    // parent's alignment held back meanwhile.
    auto setBoundsHeld = [this](int Left, int Top, int Width, int Height) {
        FParent->DisableAlign();
        TScopeGuard enable([this] { FParent->EnableAlign(); });
        FControl->SetBounds(Left, Top, Width, Height);
    };
    switch (FAlign) {
    case TAlign::alLeft: FControl->SetWidth(FNewSize); break;
    case TAlign::alTop: FControl->SetHeight(FNewSize); break;
    case TAlign::alRight:
        setBoundsHeld(FControl->GetLeft() + FControl->GetWidth() - FNewSize, FControl->GetTop(), FNewSize,
                      FControl->GetHeight());
        break;
    case TAlign::alBottom:
        setBoundsHeld(FControl->GetLeft(), FControl->GetTop() + FControl->GetHeight() - FNewSize, FControl->GetWidth(),
                      FNewSize);
        break;
    default: break;
    }
    FOldSize = FNewSize;
    TNotifyEvent h = OnMoved;
    if (h) h(this);
}

// The drag line, inverted on the parent so that drawing it twice removes it.
void TSplitter::DrawLine() {
    if (FLineDC == nullptr) return;
    FLineVisible = !FLineVisible;
    if (Vertical()) PatBlt(FLineDC, FLeft + FSplit, FTop, FWidth, FHeight, DSTINVERT);
    else PatBlt(FLineDC, FLeft, FTop + FSplit, FWidth, FHeight, DSTINVERT);
}

void TSplitter::WndProc(TMessage& Message) {
    if (Message.Msg == WM_CANCELMODE || Message.Msg == CM_CANCELMODE) StopSizing();
    TGraphicControl::WndProc(Message);
}

void TSplitter::Paint() {
    TCanvas* c = TGraphicControl::GetCanvas();
    if (c->GetHandle() == nullptr) return;
    TRect r = GetClientRect();
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(FColor);
    c->FillRect(r);
    if (FBeveled) {
        RECT e = r;
        DrawEdge(c->GetHandle(), &e, BDR_RAISEDINNER, Vertical() ? BF_LEFT | BF_RIGHT : BF_TOP | BF_BOTTOM);
    }
    TNotifyEvent h = OnPaint;
    if (h) h(this);
}

// ---------------------------------------------------------------- TBevel

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner) {
    ControlStyle |= csReplicatable;
    FWidth = 50;
    FHeight = 50;
}

void TBevel::SetShape(TBevelShape Value) {
    if (FShape == Value) return;
    FShape = Value;
    Invalidate();
}

void TBevel::SetStyle(TBevelStyle Value) {
    if (FStyle == Value) return;
    FStyle = Value;
    Invalidate();
}

void TBevel::Paint() {
    TCanvas* c = TGraphicControl::GetCanvas();
    if (c->GetHandle() == nullptr) return;
    int w = FWidth, h = FHeight;
    TColor first = FStyle == TBevelStyle::bsLowered ? clBtnShadow : clBtnHighlight;
    TColor second = FStyle == TBevelStyle::bsLowered ? clBtnHighlight : clBtnShadow;
    auto fill = [&](TColor colour, TRect r) {
        c->GetBrush()->SetStyle(bsSolid);
        c->GetBrush()->SetColor(colour);
        c->FillRect(r);
    };
    // Top and left edges in one colour, bottom and right in the other.
    auto box = [&](TColor tl, TColor br, int l, int t, int r, int b) {
        fill(tl, {l, t, r, t + 1});
        fill(tl, {l, t, l + 1, b});
        fill(br, {l, b - 1, r, b});
        fill(br, {r - 1, t, r, b});
    };
    switch (FShape) {
    case TBevelShape::bsBox: box(first, second, 0, 0, w, h); break;
    case TBevelShape::bsFrame:
        box(second, second, 1, 1, w, h);
        box(first, first, 0, 0, w - 1, h - 1);
        break;
    case TBevelShape::bsTopLine:
        fill(first, {0, 0, w, 1});
        fill(second, {0, 1, w, 2});
        break;
    case TBevelShape::bsBottomLine:
        fill(first, {0, h - 2, w, h - 1});
        fill(second, {0, h - 1, w, h});
        break;
    case TBevelShape::bsLeftLine:
        fill(first, {0, 0, 1, h});
        fill(second, {1, 0, 2, h});
        break;
    case TBevelShape::bsRightLine:
        fill(first, {w - 2, 0, w - 1, h});
        fill(second, {w - 1, 0, w, h});
        break;
    case TBevelShape::bsSpacer: break;
    }
}

} // namespace tess
