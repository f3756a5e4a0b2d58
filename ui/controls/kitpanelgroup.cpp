#include "ui/controls/kitpanelgroup.h"

#include "platform/classlib/stdctrls.h"
#include "ui/controls/kitpanelstyler.h"

#include <algorithm>

namespace tess {

namespace {
constexpr int kBarThickness = 16;

// Raises a count for the scope, so nested arrangements stay out.
struct TCountScope {
    explicit TCountScope(int& C) : Count(C) { ++Count; }
    ~TCountScope() { --Count; }
    int& Count;
};
} // namespace

TKitPanelGroup::TKitPanelGroup(TComponent* AOwner)
    : TKitPanel(AOwner), FDefaultPanel(std::make_unique<TKitPanelSettings>()) {
    ControlStyle |= csAcceptsControls;
    ControlStyle &= ~csSetCaption;
    FScrollBar = new TScrollBar(this);
    FScrollBar->SetVisible(false);
    FScrollBar->SetKind(TScrollBarKind::sbVertical);
    FScrollBar->SetAlign(TAlign::alRight);
    FScrollBar->SetPosition(0);
    FScrollBar->LargeChange = 20;
    FScrollBar->SmallChange = 2;
    FScrollBar->SetTabStop(false);
    FScrollBar->SetParent(this);
    FScrollBar->OnScroll = [this](TObject*, TScrollCode Code, int& Pos) {
        if (Code != TScrollCode::scEndScroll) return;
        Pos = std::min(Pos, std::max(0, FScrollBar->GetMax() - FScrollBar->GetPageSize()));
        FScrollBar->SetPosition(Pos);
        Arrange();
    };
}

TKitPanelGroup::~TKitPanelGroup() { FScrollBar->OnScroll = nullptr; }

std::vector<TCustomKitPanel*> TKitPanelGroup::Panels() const {
    std::vector<TCustomKitPanel*> list;
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* p = dynamic_cast<TCustomKitPanel*>(Controls(i))) list.push_back(p);
    for (TWinControl* w : FWinControls)
        if (auto* p = dynamic_cast<TCustomKitPanel*>(w))
            if (std::find(list.begin(), list.end(), p) == list.end()) list.push_back(p);
    return list;
}

void TKitPanelGroup::SetColumns(int Value) {
    if (Value <= 0) return;
    FColumns = Value;
    UpdateScrollBar();
    Arrange();
    UpdateScrollBar();
}

void TKitPanelGroup::SetGroupStyle(TGroupStyle Value) {
    if (FGroupStyle == Value) return;
    FGroupStyle = Value;
    UpdateScrollBar();
    Arrange();
}

void TKitPanelGroup::SetHorzPadding(int Value) {
    if (FHorzPadding == Value) return;
    FHorzPadding = Value;
    Arrange();
}

void TKitPanelGroup::SetVertPadding(int Value) {
    if (FVertPadding == Value) return;
    FVertPadding = Value;
    Arrange();
}

void TKitPanelGroup::SetDefaultPanel(TKitPanelSettings* Value) {
    if (Value != nullptr) FDefaultPanel->Assign(Value);
}

void TKitPanelGroup::Arrange() {
    if ((GetComponentState() & csLoading) || FArranging || FUpdateCount > 0) return;
    FArranging = true;
    if (FGroupStyle == TGroupStyle::gsHorizontal) ArrangeHorizontal();
    else ArrangeVertical();
    FArranging = false;
}

void TKitPanelGroup::Rearrange() {
    UpdateScrollBar();
    Arrange();
}

void TKitPanelGroup::StateChanged() {
    TKitPanel::StateChanged();
    Arrange();
    UpdateScrollBar();
}

namespace {
// The windowed children of C, from its window's children.
std::vector<TWinControl*> ChildWindows(TWinControl* C) {
    std::vector<TWinControl*> v;
    if (!C->HandleAllocated()) return v;
    EnumChildWindows(C->GetHandle(), [&](HWND H) {
        if (TWinControl* w = FindControl(H)) v.push_back(w);
        return true;
    });
    return v;
}

// Width up by one and back: the control realigns and repaints.
void Nudge(TControl* C) {
    C->SetWidth(C->GetWidth() + 1);
    C->SetWidth(C->GetWidth() - 1);
}

template <class Key>
void SortBy(std::vector<TCustomKitPanel*>& List, Key K) {
    std::stable_sort(List.begin(), List.end(), [&](TCustomKitPanel* A, TCustomKitPanel* B) { return K(A) < K(B); });
}
} // namespace

void TKitPanelGroup::ArrangeVertical() {
    if (FUpdateCount > 0) return;
    TCountScope scope(FUpdateCount);
    std::vector<TCustomKitPanel*> list = Panels();
    SortBy(list, [](TCustomKitPanel* P) { return P->GetTop(); });
    const bool bar = FScrollBar->GetVisible();
    int y = FVertPadding - (bar ? FScrollBar->GetPosition() : 0);
    if (GetCaptionBar()->GetVisible()) y += GetCaptionBar()->GetHeight();
    const int sw = bar ? FScrollBar->GetWidth() : 0;
    const int w = GetWidth();
    // Smooth scrolling: the panels show nothing until all have moved.
    if (ScrollSmooth)
        for (TCustomKitPanel* p : list)
            if (p->GetVisible()) SendMessage(p->GetHandle(), WM_SETREDRAW, 0, 0);
    for (size_t n = 0; n < list.size(); ++n) {
        TCustomKitPanel* p = list[n];
        int i = int(n) + 1;
        int left = FHorzPadding + ((w - sw - FHorzPadding) / FColumns) * ((i - 1) % FColumns);
        p->SetBounds(left, y, (w - 2 * FHorzPadding - sw) / FColumns, p->GetHeight());
        if (p->GetVisible() && i % FColumns == 0) y += p->GetHeight() + FVertPadding;
    }
    for (TCustomKitPanel* p : list) {
        if (ScrollSmooth && p->GetVisible()) {
            SendMessage(p->GetHandle(), WM_SETREDRAW, 1, 0);
            p->Repaint();
        }
        p->Invalidate();
        // Each child realigns and repaints where its panel now stands.
        for (int k = 0; k < p->ControlCount(); ++k) Nudge(p->Controls(k));
        for (TWinControl* c : ChildWindows(p)) {
            if (c->GetVisible() && c->HandleAllocated() && ChildWindows(c).empty() && c->ControlCount() == 0) {
                SendMessage(c->GetHandle(), WM_SETREDRAW, 0, 0);
                SendMessage(c->GetHandle(), WM_SETREDRAW, 1, 0);
            }
            Nudge(c);
        }
    }
    Invalidate();
}

void TKitPanelGroup::ArrangeHorizontal() {
    std::vector<TCustomKitPanel*> list = Panels();
    SortBy(list, [](TCustomKitPanel* P) { return P->GetLeft(); });
    const bool bar = FScrollBar->GetVisible();
    int x = FHorzPadding - (bar ? FScrollBar->GetPosition() : 0);
    const int h = GetHeight() - 2 * FVertPadding - (bar ? FScrollBar->GetHeight() : 0);
    for (TCustomKitPanel* p : list) {
        p->SetBounds(x, FVertPadding, p->GetWidth(), h);
        if (p->GetVisible()) x += p->GetWidth() + FHorzPadding;
    }
    Invalidate();
}

int TKitPanelGroup::GetPanelsHeight() {
    // Only panels count towards the columns: the scroll bar takes no row.
    int total = FVertPadding, i = 0;
    for (TCustomKitPanel* p : Panels()) {
        ++i;
        if (p->GetVisible() && i % FColumns == 0) total += p->GetHeight() + FVertPadding;
    }
    return total;
}

int TKitPanelGroup::GetPanelsWidth() {
    int total = FHorzPadding;
    for (TCustomKitPanel* p : Panels())
        if (p->GetVisible()) total += p->GetWidth() + FHorzPadding;
    return total;
}

void TKitPanelGroup::UpdateScrollBar() {
    if (FUpdateCount > 0) return;
    TCountScope scope(FUpdateCount);
    const bool vertical = FGroupStyle == TGroupStyle::gsVertical;
    FScrollBar->SetKind(vertical ? TScrollBarKind::sbVertical : TScrollBarKind::sbHorizontal);
    FScrollBar->SetAlign(vertical ? TAlign::alRight : TAlign::alBottom);
    if (vertical) FScrollBar->SetWidth(kBarThickness);
    else FScrollBar->SetHeight(kBarThickness);
    const int total = vertical ? GetPanelsHeight() : GetPanelsWidth();
    const int extent = vertical ? GetHeight() : GetWidth();
    if (extent < total && total > 0) {
        FScrollBar->SetMax(total);
        FScrollBar->SetPosition(std::min(FScrollBar->GetPosition(), total));
        FScrollBar->SetPageSize(extent);
        FScrollBar->LargeChange = extent / 3;
    }
    FScrollBar->SetVisible(extent < total);
    FScrollBar->Invalidate();
}

void TKitPanelGroup::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    TKitPanel::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (GetWidth() == FLastWidth && GetHeight() == FLastHeight) return;
    FLastWidth = GetWidth();
    FLastHeight = GetHeight();
    Arrange();
}

void TKitPanelGroup::Loaded() {
    TKitPanel::Loaded();
    UpdateScrollBar();
    Arrange();
}

void TKitPanelGroup::AlignControls(TControl* AControl, TRect& Rect) {
    TKitPanel::AlignControls(AControl, Rect);
    UpdateScrollBar();
}

void TKitPanelGroup::WndProc(TMessage& Message) {
    TKitPanel::WndProc(Message);
    if (Message.Msg == WM_SIZE) UpdateScrollBar();
}

void TKitPanelGroup::WheelBy(int Delta) {
    FScrollBar->SetPosition(FScrollBar->GetPosition() + Delta);
    Arrange();
}

bool TKitPanelGroup::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
    (void)Shift, (void)MousePos;
    WheelBy(2 * FScrollBar->SmallChange);
    return true;
}

bool TKitPanelGroup::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
    (void)Shift, (void)MousePos;
    WheelBy(-2 * FScrollBar->SmallChange);
    return true;
}

} // namespace tess
