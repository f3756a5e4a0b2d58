#include "platform/classlib/buttons.h"

#include "platform/classlib/graphics.h"
#include "platform/sys/rect.h"

#include <algorithm>

namespace tess {

namespace {

TSize TextSize(TFont* Font, const std::string& Text) {
    RECT r{0, 0, 0, 0};
    TMeasureCanvas m(Font);
    if (!m.Valid()) return {0, 0};
    DrawText(m.Canvas().GetHandle(), Text, &r, DT_SINGLELINE | DT_CALCRECT);
    return {RectWidth(r), RectHeight(r)};
}

bool IsDark(TColor C) {
    COLORREF rgb = ColorToRGB(C);
    return GetRValue(rgb) * 3 + GetGValue(rgb) * 6 + GetBValue(rgb) < 128 * 10;
}

} // namespace

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner), FGlyph(new TBitmap) {
    // The click comes from MouseUp alone: a press that ends elsewhere is no click.
    ControlStyle = csCaptureMouse | csDoubleClicks | csOpaque;
    FWidth = 23;
    FHeight = 22;
    FColor = clBtnFace;
    FParentColor = true;
    FGlyph->OnChange = [this](TObject* Sender) { GlyphChanged(Sender); };
}

TSpeedButton::~TSpeedButton() { FGlyph->OnChange = nullptr; }

void TSpeedButton::GlyphChanged(TObject*) {
    // A strip of square images says how many it holds.
    int w = FGlyph->GetWidth(), h = FGlyph->GetHeight();
    if (h > 0 && w % h == 0 && w > 0) FNumGlyphs = w / h <= 4 ? w / h : 1;
    Invalidate();
}

void TSpeedButton::SetGlyph(TBitmap* Value) {
    if (Value == nullptr) {
        FGlyph->SetSize(0, 0);
        Invalidate();
        return;
    }
    FGlyph->Assign(Value);
}

void TSpeedButton::SetNumGlyphs(int Value) {
    Value = std::clamp(Value, 1, 4);
    if (FNumGlyphs == Value) return;
    FNumGlyphs = Value;
    Invalidate();
}

void TSpeedButton::SetFlat(bool Value) {
    if (FFlat == Value) return;
    FFlat = Value;
    Invalidate();
}

void TSpeedButton::SetGroupIndex(int Value) {
    if (FGroupIndex == Value) return;
    FGroupIndex = Value;
    UpdateExclusive();
}

void TSpeedButton::SetAllowAllUp(bool Value) {
    if (FAllowAllUp == Value) return;
    FAllowAllUp = Value;
    UpdateExclusive();
}

void TSpeedButton::SetDown(bool Value) {
    if (FGroupIndex == 0) Value = false;
    if (Value == FDown) return;
    // The last button of a group stays down unless all may be up.
    if (FDown && !FAllowAllUp) return;
    FDown = Value;
    FState = Value ? TButtonState::bsExclusive : TButtonState::bsUp;
    Invalidate();
    if (Value) UpdateExclusive();
}

void TSpeedButton::SetLayout(TButtonLayout Value) {
    if (FLayout == Value) return;
    FLayout = Value;
    Invalidate();
}

void TSpeedButton::SetMargin(int Value) {
    Value = std::max(-1, Value);
    if (FMargin == Value) return;
    FMargin = Value;
    Invalidate();
}

void TSpeedButton::SetSpacing(int Value) {
    Value = std::max(-1, Value);
    if (FSpacing == Value) return;
    FSpacing = Value;
    Invalidate();
}

void TSpeedButton::SetTransparent(bool Value) {
    if (FTransparent == Value) return;
    FTransparent = Value;
    Invalidate();
}

// Tells the other buttons of the group that this one went down, and shares
// AllowAllUp with them.
void TSpeedButton::UpdateExclusive() {
    if (FGroupIndex == 0 || FParent == nullptr) return;
    for (int i = 0; i < FParent->ControlCount(); ++i) {
        TControl* c = FParent->Controls(i);
        if (c != this) c->Perform(CM_BUTTONPRESSED, WPARAM(FGroupIndex), reinterpret_cast<LPARAM>(this));
    }
}

void TSpeedButton::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case CM_BUTTONPRESSED:
        if (Message.WParam == WPARAM(FGroupIndex) && FGroupIndex != 0) {
            auto* sender = reinterpret_cast<TSpeedButton*>(Message.LParam);
            if (sender != nullptr && sender != this) {
                if (sender->FDown && FDown) {
                    FDown = false;
                    FState = TButtonState::bsUp;
                    Invalidate();
                }
                FAllowAllUp = sender->FAllowAllUp;
            }
        }
        return;
    case CM_MOUSEENTER:
        if (FEnabled && !FMouseInControl) {
            FMouseInControl = true;
            if (FFlat) Invalidate();
        }
        break;
    case CM_MOUSELEAVE:
        if (FMouseInControl) {
            FMouseInControl = false;
            if (FFlat) Invalidate();
        }
        break;
    case CM_ENABLEDCHANGED:
        if (!FEnabled) FMouseInControl = false;
        Invalidate();
        break;
    case CM_TEXTCHANGED: Invalidate(); break;
    case WM_CANCELMODE:
    case CM_CANCELMODE:
        if (FDragging) {
            FDragging = false;
            FState = FDown ? TButtonState::bsExclusive : TButtonState::bsUp;
            Invalidate();
        }
        break;
    default: break;
    }
    TGraphicControl::WndProc(Message);
}

void TSpeedButton::Click() { TGraphicControl::Click(); }

void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    if (Button == TMouseButton::mbLeft && FEnabled) {
        if (!FDown) {
            FState = TButtonState::bsDown;
            Invalidate();
        }
        FDragging = true;
    }
}

void TSpeedButton::MouseMove(TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseMove(Shift, X, Y);
    if (!FDragging) return;
    bool inside = X >= 0 && X < FWidth && Y >= 0 && Y < FHeight;
    TButtonState s = FDown ? TButtonState::bsExclusive : (inside ? TButtonState::bsDown : TButtonState::bsUp);
    if (s != FState) {
        FState = s;
        Invalidate();
    }
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseUp(Button, Shift, X, Y);
    if (Button != TMouseButton::mbLeft || !FDragging) return;
    FDragging = false;
    bool click = X >= 0 && X < FWidth && Y >= 0 && Y < FHeight;
    if (FGroupIndex == 0) {
        FState = TButtonState::bsUp;
        if (!click) FMouseInControl = false;
        Invalidate();
    } else if (click) {
        SetDown(!FDown);
        if (FDown) Invalidate();
    } else {
        if (FDown) FState = TButtonState::bsExclusive;
        Invalidate();
    }
    if (click) Click();
}

TSize TSpeedButton::GlyphSize() const {
    if (FGlyph->GetEmpty()) return {0, 0};
    return {FGlyph->GetWidth() / FNumGlyphs, FGlyph->GetHeight()};
}

void TSpeedButton::CalcLayout(const TRect& Client, TPoint& GlyphPos, TRect& TextBounds) {
    TSize g = GlyphSize();
    TSize t = FText.empty() ? TSize{0, 0} : TextSize(GetFont(), FText);
    int cw = Client.right - Client.left, ch = Client.bottom - Client.top;
    bool horizontal = FLayout == TButtonLayout::blGlyphLeft || FLayout == TButtonLayout::blGlyphRight;
    TPoint gp{(cw - g.cx) / 2, (ch - g.cy) / 2};
    TPoint tp{(cw - t.cx) / 2, (ch - t.cy) / 2};
    int margin = FMargin, spacing = FSpacing;
    if (t.cx == 0 || g.cx == 0) spacing = 0;
    int avail = horizontal ? cw : ch;
    int glyphAlong = horizontal ? g.cx : g.cy;
    int textAlong = horizontal ? t.cx : t.cy;
    if (margin == -1) {
        if (spacing == -1) {
            margin = (avail - glyphAlong - textAlong) / 3;
            spacing = margin;
        } else {
            margin = (avail - glyphAlong - spacing - textAlong) / 2;
        }
    } else if (spacing == -1) {
        spacing = (avail - margin - glyphAlong - textAlong) / 2;
    }
    switch (FLayout) {
    case TButtonLayout::blGlyphLeft:
        gp.x = margin;
        tp.x = gp.x + g.cx + spacing;
        break;
    case TButtonLayout::blGlyphRight:
        gp.x = cw - margin - g.cx;
        tp.x = gp.x - spacing - t.cx;
        break;
    case TButtonLayout::blGlyphTop:
        gp.y = margin;
        tp.y = gp.y + g.cy + spacing;
        break;
    case TButtonLayout::blGlyphBottom:
        gp.y = ch - margin - g.cy;
        tp.y = gp.y - spacing - t.cy;
        break;
    }
    GlyphPos = {gp.x + Client.left, gp.y + Client.top};
    TextBounds = {tp.x + Client.left, tp.y + Client.top, tp.x + Client.left + t.cx, tp.y + Client.top + t.cy};
}

void TSpeedButton::DrawGlyph(TCanvas* Canvas, const TPoint& At) {
    TSize size = GlyphSize();
    if (size.cx == 0) return;
    TColor key = FGlyph->GetCanvas()->GetPixels(0, FGlyph->GetHeight() - 1);
    TButtonState s = FEnabled ? FState : TButtonState::bsDisabled;
    int index = int(s);
    if (index >= FNumGlyphs) index = s == TButtonState::bsExclusive && FNumGlyphs > 2 ? 2 : 0;
    TBitmap image;
    image.SetSize(size.cx, size.cy);
    image.GetCanvas()->CopyRect({0, 0, size.cx, size.cy}, FGlyph->GetCanvas(),
                                {index * size.cx, 0, (index + 1) * size.cx, size.cy});
    if (s == TButtonState::bsDisabled && FNumGlyphs < 2) {
        // No disabled image of its own: the dark parts embossed, highlight under shadow.
        TBitmap grey;
        grey.SetSize(size.cx, size.cy);
        TCanvas* gc = grey.GetCanvas();
        TColor back = key == clFuchsia ? clLime : clFuchsia;
        gc->GetBrush()->SetColor(back);
        gc->FillRect({0, 0, size.cx, size.cy});
        TCanvas* ic = image.GetCanvas();
        TColor hi = TColor(ColorToRGB(clBtnHighlight)), sh = TColor(ColorToRGB(clBtnShadow));
        for (int y = 0; y < size.cy; ++y)
            for (int x = 0; x < size.cx; ++x) {
                TColor p = ic->GetPixels(x, y);
                if (p != key && IsDark(p) && x + 1 < size.cx && y + 1 < size.cy) gc->SetPixels(x + 1, y + 1, hi);
            }
        for (int y = 0; y < size.cy; ++y)
            for (int x = 0; x < size.cx; ++x) {
                TColor p = ic->GetPixels(x, y);
                if (p != key && IsDark(p)) gc->SetPixels(x, y, sh);
            }
        grey.SetTransparentColor(back);
        grey.SetTransparent(true);
        Canvas->Draw(At.x, At.y, &grey);
        return;
    }
    image.SetTransparentColor(key);
    image.SetTransparent(true);
    Canvas->Draw(At.x, At.y, &image);
}

void TSpeedButton::Paint() {
    TCanvas* c = GetCanvas();
    if (c->GetHandle() == nullptr) return;
    HDC dc = c->GetHandle();
    TRect r = GetClientRect();
    TButtonState s = FEnabled ? FState : TButtonState::bsDisabled;
    bool pushed = s == TButtonState::bsDown || s == TButtonState::bsExclusive;
    if (!FFlat) {
        RECT f = r;
        DrawFrameControl(dc, &f, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT | (pushed ? UINT(DFCS_PUSHED) : 0u));
        // A button stuck down shows a lighter face.
        if (s == TButtonState::bsExclusive) {
            c->GetBrush()->SetStyle(bsSolid);
            c->GetBrush()->SetColor(cl3DLight);
            c->FillRect(f);
        }
    } else {
        if (!FTransparent || s == TButtonState::bsExclusive) {
            c->GetBrush()->SetStyle(bsSolid);
            c->GetBrush()->SetColor(s == TButtonState::bsExclusive ? cl3DLight : FColor);
            c->FillRect(r);
        }
        // Flat buttons show an edge only when pointed at or down.
        if (pushed || (FMouseInControl && FEnabled)) {
            RECT e = r;
            DrawEdge(dc, &e, pushed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
        }
    }
    TRect inner = RectInflate(r, -2, -2);
    if (pushed) OffsetRect(&inner, 1, 1);
    TPoint gp;
    TRect tb;
    CalcLayout(inner, gp, tb);
    DrawGlyph(c, gp);
    if (FText.empty()) return;
    c->SetFont(GetFont());
    c->GetBrush()->SetStyle(bsClear);
    RECT t = tb;
    if (!FEnabled) {
        OffsetRect(&t, 1, 1);
        c->GetFont()->SetColor(clBtnHighlight);
        DrawText(dc, FText, &t, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
        OffsetRect(&t, -1, -1);
        c->GetFont()->SetColor(clBtnShadow);
    }
    DrawText(dc, FText, &t, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
}

} // namespace tess
