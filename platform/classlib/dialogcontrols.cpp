#include "platform/classlib/dialogcontrols.h"

#include "platform/classlib/graphics.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/syscolors.h"

#include <algorithm>

namespace tess {

// ---------------------------------------------------------------- TDialogList

TDialogList::TDialogList(TComponent* AOwner) : TCustomControl(AOwner) {
    ControlStyle = csCaptureMouse | csClickEvents | csDoubleClicks | csOpaque;
    FTabStop = true;
    FColor = clWindow;
    FWidth = 200;
    FHeight = 150;
}

void TDialogList::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    Params.Style |= WS_VSCROLL;
    Params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TDialogList::SetItems(std::vector<TItem> Items, int Selected) {
    FItems = std::move(Items);
    FItemIndex = -1;
    FTopIndex = 0;
    UpdateScrollBar();
    Invalidate();
    SetItemIndex(Selected);
}

int TDialogList::IndexOf(const std::string& Text) const {
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].Text == Text) return int(i);
    return -1;
}

int TDialogList::VisibleRows() { return std::max(1, GetClientHeight() / KRowHeight); }

void TDialogList::SetItemIndex(int Value) {
    if (Value < -1 || Value >= int(FItems.size())) Value = -1;
    if (Value == FItemIndex) return;
    FItemIndex = Value;
    if (Value >= 0) {
        if (Value < FTopIndex) SetTopIndex(Value);
        else if (Value >= FTopIndex + VisibleRows()) SetTopIndex(Value - VisibleRows() + 1);
    }
    Invalidate();
    if (OnChange) OnChange(this);
}

void TDialogList::SetTopIndex(int Value) {
    Value = std::clamp(Value, 0, std::max(0, int(FItems.size()) - VisibleRows()));
    if (Value == FTopIndex) return;
    FTopIndex = Value;
    UpdateScrollBar();
    Invalidate();
}

void TDialogList::UpdateScrollBar() {
    if (!HandleAllocated()) return;
    SCROLLINFO si{};
    si.fMask = SIF_ALL;
    si.nMin = 0;
    si.nMax = std::max(0, int(FItems.size()) - 1);
    si.nPage = UINT(VisibleRows());
    si.nPos = FTopIndex;
    SetScrollInfo(FHandle, SB_VERT, si, true);
}

void TDialogList::Resize() {
    UpdateScrollBar();
    TCustomControl::Resize();
}

void TDialogList::Paint() {
    TCanvas* c = GetCanvas();
    if (c->GetHandle() == nullptr) return;
    TRect client = GetClientRect();
    c->GetBrush()->SetColor(FColor);
    c->GetBrush()->SetStyle(bsSolid);
    c->FillRect(client);
    c->SetFont(GetFont());
    for (int i = FTopIndex; i < int(FItems.size()); ++i) {
        int y = (i - FTopIndex) * KRowHeight;
        if (y >= client.bottom) break;
        const TItem& item = FItems[size_t(i)];
        int x = 2 + item.Indent * 10;
        bool selected = i == FItemIndex;
        if (item.Folder) {
            // A small closed folder in the classic yellow.
            c->GetPen()->SetColor(clBlack);
            c->GetBrush()->SetColor(TColor(0x00C0FF));
            c->Rectangle(x, y + 4, x + 13, y + 13);
            c->Rectangle(x, y + 2, x + 6, y + 5);
            x += 16;
        }
        TRect r{x, y, client.right, y + KRowHeight};
        int w = c->TextWidth(item.Text) + 4;
        TRect band{x, y, std::min(client.right, x + w), y + KRowHeight};
        if (selected) {
            c->GetBrush()->SetColor(clHighlight);
            c->FillRect(band);
            c->GetFont()->SetColor(clHighlightText);
        } else {
            c->GetFont()->SetColor(FEnabled ? clWindowText : clGrayText);
        }
        c->GetBrush()->SetStyle(bsClear);
        c->TextOut(r.left + 2, r.top + 1, item.Text);
        c->GetBrush()->SetStyle(bsSolid);
        if (selected && Focused()) {
            RECT fr = band;
            DrawFocusRect(c->GetHandle(), &fr);
        }
    }
}

void TDialogList::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (CanFocus() && !Focused()) SetFocus();
    if (Button == TMouseButton::mbLeft && Y >= 0) {
        int row = FTopIndex + Y / KRowHeight;
        if (row < int(FItems.size())) SetItemIndex(row);
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TDialogList::KeyDown(WORD& Key, TShiftState Shift) {
    int n = int(FItems.size());
    int i = FItemIndex;
    switch (Key) {
    case VK_UP: i = std::max(0, i - 1); break;
    case VK_DOWN: i = std::min(n - 1, i + 1); break;
    case VK_PRIOR: i = std::max(0, i - VisibleRows() + 1); break;
    case VK_NEXT: i = std::min(n - 1, std::max(0, i) + VisibleRows() - 1); break;
    case VK_HOME: i = 0; break;
    case VK_END: i = n - 1; break;
    default: TCustomControl::KeyDown(Key, Shift); return;
    }
    if (n > 0) SetItemIndex(i);
    Key = 0;
}

void TDialogList::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS; return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: Invalidate(); break;
    case WM_VSCROLL: {
        int top = FTopIndex;
        switch (LOWORD(Message.WParam)) {
        case SB_LINEUP: --top; break;
        case SB_LINEDOWN: ++top; break;
        case SB_PAGEUP: top -= VisibleRows(); break;
        case SB_PAGEDOWN: top += VisibleRows(); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: top = int(HIWORD(Message.WParam)); break;
        case SB_TOP: top = 0; break;
        case SB_BOTTOM: top = int(FItems.size()); break;
        default: break;
        }
        SetTopIndex(top);
        return;
    }
    case WM_MOUSEWHEEL: SetTopIndex(FTopIndex - 3 * GET_WHEEL_DELTA_WPARAM(Message.WParam) / WHEEL_DELTA); return;
    case WM_SIZE: UpdateScrollBar(); break;
    default: break;
    }
    TCustomControl::WndProc(Message);
    if (Message.Msg == WM_CREATE) UpdateScrollBar();
}

} // namespace tess
