// TKitEdit: what is drawn over the edit window's own painting (flat lines, the
// grey empty text, the red error marker, the focus frame), the flat style, the
// link look, the border on the window frame, the transparent background, the
// large-text hint and the mouse entry.
#include "ui/controls/kitedit.h"

#include "platform/classlib/parentbackground.h"
#include "platform/gdi/gdi.h"
#include "platform/window/controlmessages.h"
#include "platform/window/window.h"

#include <algorithm>

namespace tess::kitedit {

namespace {

void Frame(HDC Dc, RECT R, TColor Colour) {
    HBRUSH b = CreateSolidBrush(ColorToRGB(Colour));
    FrameRect(Dc, &R, b);
    DeleteObject(b);
}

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
        FSavedBorderStyle = GetBorderStyle();
        ApplyFlat(true);
        return;
    }
    FFlatShown = false;
    TCustomEdit::SetColor(FNormalColor);
    SetBorderStyle(FSavedBorderStyle);
    SetMargins(FLeftMargin, FRightMargin);
    Invalidate();
}

void TKitEdit::ApplyFlat(bool Changing) {
    const bool parentColour = FFlatParentColor && GetParent() != nullptr;
    if (Changing) {
        FFlatShown = true;
        TColor before = GetColor();
        if (parentColour) {
            TCustomEdit::SetColor(GetParent()->GetColor());
            FocusColor = GetParent()->GetColor();
        } else {
            TCustomEdit::SetColor(FNormalColor);
        }
        FNormalColor = before;
        SetBorderStyle(TBorderStyle::bsNone);
    } else if (parentColour && GetEnabled() && !(ShowError && FIsError)) {
        // Focus loss shows the normal colour; a move or resize (the focus
        // change's own width nudge among them) brings the parent's back.
        FocusColor = GetParent()->GetColor();
        TCustomEdit::SetColor(FocusColor);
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

    if (FFlatStyle && FFlatLineColor != clNone && !FFocusBorder) {
        // Placed from the text's formatting rectangle, as the margins left it.
        RECT fr{};
        SendMessage(FHandle, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&fr));
        TColor c = GetEnabled() ? FFlatLineColor : clGray;
        if (FSoftBorder) {
            const int left = fr.left + FLeftMargin - 4, top = fr.top - 3;
            Line(dc, c, 1, {{left, h - 1}, {w - 1, h - 1}, {w - 1, top}, {left, top}, {left, h - 1}});
        } else {
            Line(dc, c, 1, {{fr.left + FLeftMargin - 2, h - 1}, {w - FRightMargin, h - 1}});
        }
    }
    if (FDropCaret.x >= 0) {
        // Where a drag over the edit would put its text: one pixel wide, as tall as the font.
        RECT caret{FDropCaret.x, FDropCaret.y, FDropCaret.x + 1, FDropCaret.y + std::abs(GetFont()->GetHeight())};
        HBRUSH b = CreateSolidBrush(ColorToRGB(GetFont()->GetColor()));
        FillRect(dc, &caret, b);
        DeleteObject(b);
    }
    if (!FEmptyText.empty() && GetText().empty() && !focused) {
        int oldMode = SetBkMode(dc, TRANSPARENT);
        COLORREF oldColour = SetTextColor(dc, ColorToRGB(clGray));
        TextOut(dc, 2, 2, FEmptyText.c_str(), int(FEmptyText.size()));
        SetTextColor(dc, oldColour);
        SetBkMode(dc, oldMode);
    }
    if (!focused && FErrorMarkerLen > 0) {
        const int len = int(WindowText().size());
        auto xOf = [&](int Index) {
            int at = int(FPrefix.size()) + Index;
            LRESULT r = SendMessage(FHandle, EM_POSFROMCHAR, WPARAM(std::min(at, len)), 0);
            int x = r == -1 ? 0 : GET_X_LPARAM(r);
            return at > len ? x + 4 : x;
        };
        int x0 = xOf(FErrorMarkerPos), x1 = xOf(FErrorMarkerPos + FErrorMarkerLen);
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
    if (given == nullptr) ReleaseDC(FHandle, dc);
    if (FFlatStyle && FFocusBorder) DrawBorder();
    else if (FocusBorderColor != clNone || (!GetEnabled() && FDisabledBorder)) DrawBorder();
}

void TKitEdit::WMNCPaint(TMessage& Message) {
    TCustomEdit::WndProc(Message);
    DrawBorder();
}

void TKitEdit::DrawBorder() {
    if (!HandleAllocated() || HasState(csDesigning)) return;
    const bool enabled = GetEnabled();
    const bool hot = FFocusBorder && (FMouseInside || (Screen != nullptr && Screen->GetActiveControl() == this));
    if (enabled && !FFlatStyle && !(FFocusBorder && FMouseInside) && FocusBorderColor == clNone) return;
    HDC dc = GetWindowDC(FHandle);
    if (dc == nullptr) return;
    RECT r{};
    GetWindowRect(FHandle, r);
    OffsetRect(&r, -r.left, -r.top);
    if (!enabled) {
        if (FDisabledBorder) Frame(dc, r, clSilver);
    } else if (FocusBorderColor != clNone) {
        if (Focused()) Frame(dc, r, FocusBorderColor);
    } else if (hot) {
        DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
        Frame(dc, r, clBtnFace);
    } else {
        // Frames in the parent's colour hide the 3-D border.
        TColor c = GetParent() != nullptr ? GetParent()->GetColor() : clBtnFace;
        Frame(dc, r, c);
        InflateRect(&r, -1, -1);
        Frame(dc, r, c);
    }
    ReleaseDC(FHandle, dc);
}

void TKitEdit::RepaintFrame() {
    if (HandleAllocated()) RedrawWindow(FHandle, nullptr, RDW_INVALIDATE | RDW_FRAME);
}

void TKitEdit::SetFocusBorder(bool Value) {
    FFocusBorder = Value;
    RepaintFrame();
}

void TKitEdit::SetDisabledColor(TColor Value) {
    if (Value == FDisabledColor) return;
    FDisabledColor = Value;
    if (!GetEnabled() && !HasState(csLoading) && !HasState(csDesigning)) TCustomEdit::SetColor(Value);
    Invalidate();
}

void TKitEdit::SetDisabledBorder(bool Value) {
    if (Value == FDisabledBorder) return;
    FDisabledBorder = Value;
    RepaintFrame(); // the frame is drawn over the window's border
}

void TKitEdit::SetTransparent(bool Value) {
    if (Value == FTransparent) return;
    FTransparent = Value;
    Invalidate();
}

void TKitEdit::CNCtlColor(TMessage& Message) {
    TCustomEdit::WndProc(Message);
    if (!FTransparent) return;
    // The parent goes under the text; the class's fill is then left out.
    HDC dc = reinterpret_cast<HDC>(Message.WParam);
    PaintParentBackground(this, dc);
    SetBkMode(dc, TRANSPARENT);
    Message.Result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
}

void TKitEdit::CMHintShow(TMessage& Message) {
    TCustomEdit::WndProc(Message);
    if (!HintShowLargeText || Message.LParam == 0) return;
    THintInfo& info = *reinterpret_cast<THintInfo*>(Message.LParam);
    std::string v = GetText();
    int width = 0;
    if (HDC dc = CreateCompatibleDC(nullptr)) {
        HGDIOBJ old = SelectObject(dc, GetFont()->GetHandle());
        SIZE sz{};
        if (GetTextExtentPoint32(dc, v.c_str(), int(v.size()), &sz)) width = sz.cx;
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    if (width <= GetWidth()) return;
    info.HintStr = v;
    info.HintPos = ClientToScreen(TPoint{0, 0});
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
    if (FFocusBorder) DrawBorder();
    TCustomEdit::WndProc(Message);
    if (OnMouseEnter) OnMouseEnter(this);
}

void TKitEdit::CMMouseLeave(TMessage& Message) {
    FMouseInside = false;
    if (FFocusBorder) RepaintFrame();
    TCustomEdit::WndProc(Message);
    if (OnMouseLeave) OnMouseLeave(this);
}

} // namespace tess::kitedit
