#include "platform/classlib/pagectrls.h"

#include "platform/classlib/graphics.h"
#include "platform/sys/sysutils.h"

#include <algorithm>

namespace tess {

// ---------------------------------------------------------------- TTabSheet

TTabSheet::TTabSheet(TComponent* AOwner) : TCustomControl(AOwner) {
    ControlStyle |= csAcceptsControls;
    FColor = clBtnFace;
    SetVisible(false);
}

TTabSheet::~TTabSheet() {
    if (FPageControl) FPageControl->RemovePage(this);
}

void TTabSheet::SetPageControl(TPageControl* Value) {
    if (Value == FPageControl) return;
    if (FPageControl) FPageControl->RemovePage(this);
    if (Value) Value->AddPage(this);
}

void TTabSheet::SetTabVisible(bool Value) {
    if (Value == FTabVisible) return;
    FTabVisible = Value;
    if (FPageControl) FPageControl->Invalidate();
}

int TTabSheet::GetPageIndex() const {
    if (!FPageControl) return -1;
    auto& pages = FPageControl->FPages;
    return int(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TTabSheet::Paint() {
    TCanvas* c = GetCanvas();
    if (!c->GetHandle()) return;
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(FColor);
    c->FillRect(GetClientRect());
}

// ---------------------------------------------------------------- TPageControl

namespace {
constexpr int kTabPadding = 6, kFirstTab = 2, kFrame = 4;
} // namespace

TPageControl::TPageControl(TComponent* AOwner) : TCustomControl(AOwner) {
    ControlStyle |= csAcceptsControls;
    FColor = clBtnFace;
    FWidth = 289;
    FHeight = 193;
}

TPageControl::~TPageControl() {
    // The sheets are freed with our children after this body: let go of them first.
    for (TTabSheet* p : FPages) p->FPageControl = nullptr;
    FPages.clear();
    FActive = nullptr;
}

void TPageControl::AddPage(TTabSheet* Page) {
    FPages.push_back(Page);
    Page->FPageControl = this;
    Page->SetParent(this);
    PlaceSheets();
    if (!FActive) SetActivePage(Page);
    Invalidate();
}

void TPageControl::RemovePage(TTabSheet* Page) {
    auto it = std::find(FPages.begin(), FPages.end(), Page);
    if (it == FPages.end()) return;
    size_t index = size_t(it - FPages.begin());
    FPages.erase(it);
    Page->FPageControl = nullptr;
    if (FActive == Page) {
        FActive = nullptr;
        if (!FPages.empty()) SetActivePage(FPages[std::min(index, FPages.size() - 1)]);
    }
    Invalidate();
}

void TPageControl::SetActivePage(TTabSheet* Value) {
    if (Value && Value->FPageControl != this) Value = nullptr;
    if (Value == FActive) return;
    if (FActive) FActive->SetVisible(false);
    FActive = Value;
    if (FActive) {
        PlaceSheets();
        FActive->SetVisible(true);
    }
    Invalidate();
}

void TPageControl::SetActivePageIndex(int Index) {
    SetActivePage(Index >= 0 && Index < PageCount() ? FPages[size_t(Index)] : nullptr);
}

TRect TPageControl::GetDisplayRect() {
    TRect r = GetClientRect();
    return Rect(r.left + kFrame, r.top + TabHeight + kFrame, std::max(r.right - kFrame, r.left + kFrame),
                std::max(r.bottom - kFrame, r.top + TabHeight + kFrame));
}

int TPageControl::TabWidth(const std::string& Caption) {
    TBitmap measure;
    measure.SetSize(1, 1);
    measure.GetCanvas()->SetFont(GetFont());
    return measure.GetCanvas()->TextWidth(Caption) + 2 * kTabPadding;
}

TRect TPageControl::TabRect(int Index) {
    if (Index < 0 || Index >= PageCount() || !FPages[size_t(Index)]->FTabVisible) return TRect{};
    int x = kFirstTab;
    for (int i = 0; i < Index; ++i)
        if (FPages[size_t(i)]->FTabVisible) x += TabWidth(FPages[size_t(i)]->GetCaption());
    return Rect(x, 2, x + TabWidth(FPages[size_t(Index)]->GetCaption()), TabHeight + 2);
}

int TPageControl::IndexOfTabAt(int X, int Y) {
    for (int i = 0; i < PageCount(); ++i) {
        TRect r = TabRect(i);
        if (X >= r.left && X < r.right && Y >= r.top && Y < r.bottom) return i;
    }
    return -1;
}

void TPageControl::PlaceSheets() {
    TRect d = GetDisplayRect();
    for (TTabSheet* p : FPages) p->SetBounds(d.left, d.top, d.right - d.left, d.bottom - d.top);
}

void TPageControl::Resize() {
    TCustomControl::Resize();
    PlaceSheets();
}

void TPageControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != TMouseButton::mbLeft) return;
    int index = IndexOfTabAt(X, Y);
    if (index < 0 || FPages[size_t(index)] == FActive) return;
    bool allow = true;
    if (OnChanging) OnChanging(this, allow);
    if (!allow) return;
    SetActivePageIndex(index);
    if (OnChange) OnChange(this);
}

void TPageControl::Paint() {
    TCanvas* c = GetCanvas();
    if (!c->GetHandle()) return;
    TRect client = GetClientRect();
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(FColor);
    c->FillRect(client);
    TRect frame = Rect(client.left, client.top + TabHeight + 2, client.right, client.bottom);
    RECT edge = frame;
    DrawEdge(c->GetHandle(), &edge, EDGE_RAISED, BF_RECT);
    c->GetFont()->Assign(GetFont());
    c->GetBrush()->SetStyle(bsClear);
    for (int i = 0; i < PageCount(); ++i) {
        TRect t = TabRect(i);
        if (t.right <= t.left) continue;
        bool active = FPages[size_t(i)] == FActive;
        // The active tab stands out by two pixels and joins its sheet.
        RECT tab = active ? Rect(t.left - 2, t.top - 2, t.right + 2, t.bottom + 1) : t;
        c->GetBrush()->SetStyle(bsSolid);
        c->FillRect(tab);
        DrawEdge(c->GetHandle(), &tab, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
        c->GetBrush()->SetStyle(bsClear);
        c->TextOut(t.left + kTabPadding, t.top + 3, FPages[size_t(i)]->GetCaption());
    }
}

// ---------------------------------------------------------------- TUpDown

TUpDown::TUpDown(TComponent* AOwner) : TCustomControl(AOwner) {
    FColor = clBtnFace;
    FWidth = 15;
    FHeight = 21;
}

TUpDown::~TUpDown() {
    if (FAssociate) RemoveFreeNotification(FAssociate);
}

void TUpDown::SetMin(int Value) {
    FMin = Value;
    FMax = std::max(FMax, FMin);
    SetPosition(FPosition);
}

void TUpDown::SetMax(int Value) {
    FMax = Value;
    FMin = std::min(FMin, FMax);
    SetPosition(FPosition);
}

void TUpDown::SetPosition(int Value) {
    FPosition = std::clamp(Value, FMin, FMax);
    ShowPosition();
}

void TUpDown::ShowPosition() {
    if (FAssociate && FAssociate->GetText() != IntToStr(FPosition)) FAssociate->SetText(IntToStr(FPosition));
}

void TUpDown::SetAssociate(TWinControl* Value) {
    if (Value == FAssociate) return;
    if (FAssociate) RemoveFreeNotification(FAssociate);
    FAssociate = Value;
    if (!FAssociate) return;
    FreeNotification(FAssociate);
    if (FAssociate->GetParent() && GetParent() != FAssociate->GetParent()) SetParent(FAssociate->GetParent());
    SetBounds(FAssociate->GetLeft() + FAssociate->GetWidth(), FAssociate->GetTop(), GetWidth(),
              FAssociate->GetHeight());
    ShowPosition();
}

void TUpDown::Step(TUDBtnType Button) {
    int p = FAssociate ? std::clamp(StrToIntDef(FAssociate->GetText(), FPosition), FMin, FMax) : FPosition;
    int64_t next = int64_t(p) + (Button == TUDBtnType::btNext ? Increment : -int64_t(Increment));
    if (next > FMax) next = Wrap ? FMin : FMax;
    if (next < FMin) next = Wrap ? FMax : FMin;
    SetPosition(int(next));
    if (OnClick) OnClick(this, Button);
}

void TUpDown::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != TMouseButton::mbLeft || !GetEnabled()) return;
    Step(Y < GetClientRect().bottom / 2 ? TUDBtnType::btNext : TUDBtnType::btPrev);
}

void TUpDown::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FAssociate) FAssociate = nullptr;
}

void TUpDown::Paint() {
    TCanvas* c = GetCanvas();
    if (!c->GetHandle()) return;
    TRect r = GetClientRect();
    const int half = r.bottom / 2;
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(FColor);
    c->FillRect(r);
    c->GetPen()->SetColor(clBtnText);
    c->GetBrush()->SetColor(clBtnText);
    for (int i = 0; i < 2; ++i) {
        RECT b = i == 0 ? Rect(0, 0, r.right, half) : Rect(0, half, r.right, r.bottom);
        DrawEdge(c->GetHandle(), &b, EDGE_RAISED, BF_RECT);
        const int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
        if (i == 0) c->Polygon({TPoint{cx - 3, cy + 1}, TPoint{cx + 3, cy + 1}, TPoint{cx, cy - 2}});
        else c->Polygon({TPoint{cx - 3, cy - 1}, TPoint{cx + 3, cy - 1}, TPoint{cx, cy + 2}});
    }
}

} // namespace tess
