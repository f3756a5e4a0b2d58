#include "ui/controls/kitreflectionlabel.h"

#include "platform/gdi/gdi.h"
#include "platform/sys/sysutils.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tess::kitreflection {
namespace {

int RoundEven(double V) { return int(std::nearbyint(V)); }

// Where the text starts: the paragraph alignment of the HTML source decides.
int ReflectionLeft(const std::string& HTML, int LabelWidth, int TextWidth) {
    std::string s;
    for (char c : HTML)
        if (c != ' ') s += char(std::tolower(static_cast<unsigned char>(c)));
    if (s.find("align=\"center\"") != std::string::npos) return (LabelWidth - TextWidth) / 2;
    if (s.find("align=\"right\"") != std::string::npos) return LabelWidth - TextWidth;
    return 0;
}

} // namespace

int ReflectionRowOpacity(int Y, int Size, int Start, int End) {
    if (Y >= Size || Size <= 0) return 0;
    double s = Size;
    int o = RoundEven((s - Y) / s * Start + Y / s * End);
    return std::clamp(o, 0, 255);
}

std::vector<ARGB> BuildReflection(const std::vector<TColor>& Pixels, int W, int H, int Size, int Start, int End) {
    if (W <= 0 || H <= 0 || Pixels.size() < size_t(W) * size_t(H)) return {};
    std::vector<ARGB> out(size_t(W) * size_t(H), 0);
    for (int y = 0; y < H; ++y) {
        int o = ReflectionRowOpacity(y, Size, Start, End);
        // Captured pixels are opaque: their alpha becomes the row opacity.
        uint8_t a = uint8_t(RoundEven(o / 255.0 * 255));
        if (a == 0) continue;
        const TColor* src = &Pixels[size_t(H - 1 - y) * size_t(W)];
        ARGB* dst = &out[size_t(y) * size_t(W)];
        for (int x = 0; x < W; ++x) {
            TColor c = src[x];
            dst[x] = MakeColor(a, uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16));
        }
    }
    return out;
}

TKitReflectionLabel::TKitReflectionLabel(TComponent* AOwner)
    : THTMLTextLabel(AOwner), FImageChangeLink(std::make_unique<TChangeLink>()) {
    FImageChangeLink->OnChange = [this](TObject*) { RequestRebuild(); };
    GetFont()->SetSize(12);
    GetFont()->SetStyle(fsBold);
    SetTransparent(true);
    SetEllipsis(false);
    SetBounds(GetLeft(), GetTop(), 185, 40);
}

TKitReflectionLabel::~TKitReflectionLabel() = default;

void TKitReflectionLabel::SetImages(TCustomImageList* Value) {
    if (TCustomImageList* old = FImageChangeLink->Sender) old->UnRegisterChanges(FImageChangeLink.get());
    THTMLTextLabel::SetImages(Value);
    if (Value != nullptr) Value->RegisterChanges(FImageChangeLink.get());
    RequestRebuild();
}

void TKitReflectionLabel::SetName(const std::string& NewName) {
    auto* owner = dynamic_cast<TControl*>(GetOwner());
    bool follows = !HasState(csLoading) && !(owner != nullptr && owner->HasState(csLoading)) &&
                   GetHTMLText()->GetText() == GetName();
    THTMLTextLabel::SetName(NewName);
    if (follows) SetHTMLText(NewName);
}

void TKitReflectionLabel::RequestRebuild() {
    FRebuild = true;
    Invalidate();
}

void TKitReflectionLabel::HTMLChanged() {
    THTMLTextLabel::HTMLChanged();
    RequestRebuild();
}

void TKitReflectionLabel::Loaded() {
    THTMLTextLabel::Loaded();
    RequestRebuild();
}

void TKitReflectionLabel::SetReflectionSize(int Value) {
    if (Value == FReflectionSize) return;
    FReflectionSize = Value;
    RequestRebuild();
}

void TKitReflectionLabel::SetReflectionAxis(int Value) {
    if (Value == FReflectionAxis) return;
    FReflectionAxis = Value;
    Invalidate();
}

void TKitReflectionLabel::SetReflectionOpacityStart(int Value) {
    if (Value < 0 || Value > 255 || Value == FReflectionOpacityStart) return;
    FReflectionOpacityStart = Value;
    RequestRebuild();
}

void TKitReflectionLabel::SetReflectionOpacityEnd(int Value) {
    if (Value < 0 || Value > 255 || Value == FReflectionOpacityEnd) return;
    FReflectionOpacityEnd = Value;
    RequestRebuild();
}

void TKitReflectionLabel::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case CM_FONTCHANGED: RequestRebuild(); break;
    case WM_SIZE:
        if (!(GetComponentState() & csLoading)) RequestRebuild();
        break;
    default: break;
    }
    THTMLTextLabel::WndProc(Message);
}

void TKitReflectionLabel::PaintText(TCanvas* Canvas) {
    THTMLRenderOptions o;
    o.Images = GetImages();
    o.URLColor = GetURLColor();
    o.ShadowColor = GetShadowColor();
    o.ShadowOffset = GetShadowOffset();
    o.HoverColor = GetHoverColor();
    o.HoverFontColor = GetHoverFontColor();
    THTMLRenderOutput out;
    Canvas->SetFont(GetFont());
    Canvas->GetBrush()->SetStyle(bsClear);
    RenderHTML(Canvas, GetClientRect(), o, out);
    Canvas->GetBrush()->SetStyle(bsSolid);
    FTextWidth = out.ExtentX;
    FTextHeight = out.ExtentY;
}

void TKitReflectionLabel::DrawReflection(TCanvas* Canvas) {
    if (FReflection.empty() || FRebuild) return;
    TGPBitmap bmp(FReflectionW, FReflectionH);
    for (int y = 0; y < FReflectionH; ++y)
        for (int x = 0; x < FReflectionW; ++x) bmp.SetPixel(x, y, FReflection[size_t(y) * FReflectionW + x]);
    TGPGraphics g(Canvas->GetHandle());
    g.DrawImage(&bmp, FReflectionX, FTextHeight + FReflectionAxis, FReflectionW, FReflectionH);
}

void TKitReflectionLabel::Build(TCanvas* Canvas) {
    FRebuild = false;
    int w = FTextWidth, h = FTextHeight;
    FReflection.clear();
    FReflectionW = FReflectionH = 0;
    // Nothing drawn, nothing to mirror (a zero-width capture would be an empty bitmap).
    if (w <= 0 || h <= 0) return;
    FReflectionX = ReflectionLeft(JoinedHTMLText(), GetWidth(), w);
    TBitmap capture;
    capture.SetPixelFormat(pf32bit);
    capture.SetSize(w, h);
    BitBlt(capture.GetCanvas()->GetHandle(), 0, 0, w, h, Canvas->GetHandle(), FReflectionX, 0, SRCCOPY);
    std::vector<TColor> pixels(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const auto* row = static_cast<const uint8_t*>(capture.GetScanLine(y));
        for (int x = 0; x < w; ++x)
            pixels[size_t(y) * w + x] = TColor(row[4 * x + 2] | (row[4 * x + 1] << 8) | (row[4 * x] << 16));
    }
    FReflection = BuildReflection(pixels, w, h, FReflectionSize, FReflectionOpacityStart, FReflectionOpacityEnd);
    FReflectionW = w;
    FReflectionH = h;
}

// The fixed settings leave the HTML label's frame, gradient, alignment and
// sizing steps nothing to do: the background, the mirror, then the text.
void TKitReflectionLabel::PaintPass(TCanvas* Canvas) {
    if (!GetTransparent()) {
        Canvas->GetBrush()->SetStyle(bsSolid);
        Canvas->GetBrush()->SetColor(GetColor());
        Canvas->FillRect(GetClientRect());
    }
    DrawReflection(Canvas);
    PaintText(Canvas);
}

void TKitReflectionLabel::Paint() {
    TCustomLabel::SetText("");
    TCanvas* c = GetCanvas();
    if (c == nullptr || c->GetHandle() == nullptr) return;
    const bool rebuild = FRebuild && !(GetComponentState() & csLoading);
    // What lies under the label, for the second pass once the mirror exists.
    TBitmap under;
    const int w = GetWidth(), h = GetHeight();
    if (rebuild && w > 0 && h > 0) {
        under.SetSize(w, h);
        BitBlt(under.GetCanvas()->GetHandle(), 0, 0, w, h, c->GetHandle(), 0, 0, SRCCOPY);
    }
    PaintPass(c);
    if (!rebuild || FTextHeight <= 0) return;
    Build(c);
    if (FReflection.empty()) return;
    // Once more, now with the reflection under the text. Painted here: a
    // repaint asked for from inside this paint would be lost with its end.
    BitBlt(c->GetHandle(), 0, 0, w, h, under.GetCanvas()->GetHandle(), 0, 0, SRCCOPY);
    PaintPass(c);
}

} // namespace tess::kitreflection
