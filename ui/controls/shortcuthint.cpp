#include "ui/controls/shortcuthint.h"

#include "platform/gdi/gdi.h"

#include <cmath>

namespace tess::kitglass {
namespace {

int Nearest(double V) { return int(std::nearbyint(V)); }

} // namespace

void DrawSteppedGradient(TCanvas* Canvas, TColor FromColor, TColor ToColor, bool Horizontal, const TRect& Rect,
                         int Steps) {
    if (Steps <= 0) Steps = 1;
    TColor f = ColorToRGB(FromColor), t = ColorToRGB(ToColor);
    double from[3] = {double(f & 0xFF), double((f >> 8) & 0xFF), double((f >> 16) & 0xFF)};
    double inc[3];
    for (int c = 0; c < 3; ++c) inc[c] = (double((t >> (8 * c)) & 0xFF) - from[c]) / Steps;
    double band = double(Horizontal ? Rect.right - Rect.left : Rect.bottom - Rect.top) / Steps;
    for (int i = 0; i < Steps; ++i) {
        int ch[3];
        for (int c = 0; c < 3; ++c) ch[c] = int(from[c]) + Nearest(i * inc[c]);
        TColor colour = TColor(ch[0] + ch[1] * 256 + ch[2] * 65536);
        Canvas->GetPen()->SetColor(colour);
        Canvas->GetBrush()->SetColor(colour);
        int offset = int(uint16_t(Nearest(i * band)));
        int len = Nearest(band) + 1;
        if (Horizontal) Canvas->Rectangle(Rect.left + offset, Rect.top, Rect.left + offset + len, Rect.bottom);
        else Canvas->Rectangle(Rect.left, Rect.top + offset, Rect.right, Rect.top + offset + len);
    }
}

TKitHintInfo::TKitHintInfo() : FNotes(std::make_unique<TStringList>()), FPicture(std::make_unique<TGDIPPicture>()) {}

TKitHintInfo::~TKitHintInfo() = default;

void TKitHintInfo::Assign(TPersistent* Source) {
    auto* s = dynamic_cast<TKitHintInfo*>(Source);
    if (s == nullptr || s == this) return;
    Title = s->Title;
    FNotes->Assign(s->FNotes.get());
    ShowHelp = s->ShowHelp;
    FPicture->Assign(s->FPicture.get());
}

TShortCutHintWindow::TShortCutHintWindow(TComponent* AOwner) : THintWindow(AOwner) {}

void TShortCutHintWindow::CreateParams(TCreateParams& Params) {
    THintWindow::CreateParams(Params);
    Params.Style &= ~DWORD(WS_BORDER);
    Params.WindowClass.style &= ~UINT(CS_DROPSHADOW);
}

void TShortCutHintWindow::WndProc(TMessage& Message) {
    if (Message.Msg == WM_ERASEBKGND) {
        Message.Result = 1; // Paint covers the whole window
        return;
    }
    THintWindow::WndProc(Message);
}

void TShortCutHintWindow::Paint() {
    TCanvas* c = GetCanvas();
    if (c == nullptr || c->GetHandle() == nullptr) return;
    TRect r = GetClientRect();
    DrawSteppedGradient(c, Color, ColorTo, false, r, 16);
    c->GetBrush()->SetStyle(bsClear);
    c->SetFont(GetFont());
    RECT tr = r;
    DrawText(c->GetHandle(), GetText(), &tr, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    c->GetPen()->SetColor(0x808080);
    c->RoundRect(r.left, r.top, r.right, r.bottom, 3, 3);
}

// The canvas paints in the window's font (Paint), so that font measures the
// "O"; on a canvas of its own, since the window's has a DC only while painting.
void TShortCutHintWindow::Resize() {
    THintWindow::Resize();
    TMeasureCanvas m(GetFont());
    int minWidth = (m.Valid() ? m.Canvas().TextWidth("O") : 0) + 8;
    if (GetWidth() < minWidth) SetBounds(GetLeft(), GetTop(), minWidth, GetHeight());
}

} // namespace tess::kitglass
