// TKitEdit: what is drawn over the edit window's own painting (flat lines, the
// grey empty text, the red error marker, the focus frame), the flat style, the
// link look and the mouse entry.
#include "ui/controls/kitedit.h"

#include "platform/gdi/gdi.h"
#include "platform/window/controlmessages.h"

#include <algorithm>

namespace tess::kitedit {

namespace {

void Line(HDC Dc, TColor Colour, int Width, std::initializer_list<POINT> Points) {
    HPEN pen = CreatePen(PS_SOLID, Width, ColorToRGB(Colour));
    HGDIOBJ old = SelectObject(Dc, pen);
    bool first = true;
    for (const POINT& p : Points) {
        if (first) MoveToEx(Dc, p.x, p.y, nullptr);
        else LineTo(Dc, p.x, p.y);
        first = false;
    }
    SelectObject(Dc, old);
    DeleteObject(pen);
}

} // namespace

void TKitEdit::SetFlatStyle(bool Value) {
    if (Value == FFlatStyle) return;
    FFlatStyle = Value;
    if (HasState(csLoading)) return;
    if (Value) {
        TColor before = GetColor();
        FSavedBorderStyle = GetBorderStyle();
        if (FlatParentColor && GetParent() != nullptr) {
            TCustomEdit::SetColor(GetParent()->GetColor());
            FocusColor = GetParent()->GetColor();
        } else {
            TCustomEdit::SetColor(FNormalColor);
        }
        FNormalColor = before;
        SetBorderStyle(TBorderStyle::bsNone);
    } else {
        TCustomEdit::SetColor(FNormalColor);
        SetBorderStyle(FSavedBorderStyle);
    }
    SetMargins(FLeftMargin, FRightMargin);
    Invalidate();
}

void TKitEdit::WMPaint(TMessage& Message) {
    HDC given = reinterpret_cast<HDC>(Message.WParam);
    TCustomEdit::WndProc(Message);
    if (!HandleAllocated()) return;
    HDC dc = given != nullptr ? given : GetDC(FHandle);
    if (dc == nullptr) return;
    RECT client{};
    ::tess::GetClientRect(FHandle, client);
    const int w = client.right, h = client.bottom;
    const bool focused = Focused();

    if (FFlatStyle && FlatLineColor != clNone && FocusBorderColor == clNone) {
        TColor c = GetEnabled() ? FlatLineColor : clGray;
        const int left = FLeftMargin;
        if (SoftBorder)
            Line(dc, c, 1, {{left, h - 1}, {w - 1, h - 1}, {w - 1, 0}, {left, 0}, {left, h - 1}});
        else
            Line(dc, c, 1, {{left, h - 1}, {w - FRightMargin, h - 1}});
    }
    if (!EmptyText.empty() && GetText().empty() && !focused) {
        int oldMode = SetBkMode(dc, TRANSPARENT);
        COLORREF oldColour = SetTextColor(dc, ColorToRGB(clGray));
        TextOut(dc, 2, 2, EmptyText.c_str(), int(EmptyText.size()));
        SetTextColor(dc, oldColour);
        SetBkMode(dc, oldMode);
    }
    if (!focused && ErrorMarkerLen > 0) {
        const int len = int(WindowText().size());
        auto xOf = [&](int Index) {
            int at = int(FPrefix.size()) + Index;
            LRESULT r = SendMessage(FHandle, EM_POSFROMCHAR, WPARAM(std::min(at, len)), 0);
            int x = r == -1 ? 0 : GET_X_LPARAM(r);
            return at > len ? x + 4 : x;
        };
        int x0 = xOf(ErrorMarkerPos), x1 = xOf(ErrorMarkerPos + ErrorMarkerLen);
        HGDIOBJ oldFont = SelectObject(dc, GetFont()->GetHandle());
        SIZE gh{};
        GetTextExtentPoint32(dc, "gh", 2, &gh);
        SelectObject(dc, oldFont);
        LRESULT top = SendMessage(FHandle, EM_POSFROMCHAR, 0, 0);
        int y = (top == -1 ? 0 : GET_Y_LPARAM(top)) + gh.cy + 2;
        HPEN pen = CreatePen(PS_SOLID, 2, ColorToRGB(clRed));
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, x0, y, nullptr);
        bool up = true;
        for (int x = x0 + 3; x - 3 < x1; x += 3, up = !up) LineTo(dc, x, up ? y - 3 : y);
        SelectObject(dc, old);
        DeleteObject(pen);
    }
    if (FocusBorderColor != clNone && focused)
        Line(dc, FocusBorderColor, 1, {{0, 0}, {w - 1, 0}, {w - 1, h - 1}, {0, h - 1}, {0, 0}});
    if (given == nullptr) ReleaseDC(FHandle, dc);
}

void TKitEdit::SetLinkLook(bool On) {
    if (On == FLinkLook) return;
    FLinkLook = On;
    TFont* f = GetFont();
    if (On) {
        f->SetStyle(f->GetStyle() | fsUnderline);
        f->SetColor(URLColor);
        SetCursor(crHandPoint);
    } else {
        f->SetStyle(f->GetStyle() & ~fsUnderline);
        f->SetColor(FNormalFontColor);
        SetCursor(crDefault);
    }
}

void TKitEdit::UpdateLinkLook() {
    if (!ShowURL) return SetLinkLook(false);
    SetLinkLook(IsURL(GetText()));
}

void TKitEdit::CMMouseEnter(TMessage& Message) {
    if (AutoFocus && !HasState(csDesigning) && CanFocus()) SetFocus();
    if (GetEnabled()) FMouseInside = true;
    TCustomEdit::WndProc(Message);
    if (OnMouseEnter) OnMouseEnter(this);
}

void TKitEdit::CMMouseLeave(TMessage& Message) {
    FMouseInside = false;
    TCustomEdit::WndProc(Message);
    if (OnMouseLeave) OnMouseLeave(this);
}

} // namespace tess::kitedit
