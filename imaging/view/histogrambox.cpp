#include "imaging/view/histogrambox.h"

#include "imaging/core/bitmap.h"
#include "imaging/proc/rododuzproc.h"
#include "platform/classlib/graphics.h"
#include "platform/window/messages.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tess {

namespace {
int RoundEven(double X) { return int(std::nearbyint(X)); }

struct TChannel {
    THistogramKindFlag Flag;
    TColor Color; // 0: the box's grey colour
    uint32_t TRDHistogramEntry::*Count;
};
constexpr TChannel kChannels[] = {
    {hkRed, 0x0000FF, &TRDHistogramEntry::Red},
    {hkGreen, 0x008000, &TRDHistogramEntry::Green},
    {hkBlue, 0xFF0000, &TRDHistogramEntry::Blue},
    {hkGray, 0, &TRDHistogramEntry::Gray},
};
} // namespace

THistogramBox::THistogramBox(TComponent* AOwner) : TCustomControl(AOwner), FBuffer(std::make_unique<TBitmap>()) {
    ControlStyle |= csAcceptsControls | csOpaque;
    SetBounds(GetLeft(), GetTop(), 256, 105);
    FBuffer->SetPixelFormat(pf24bit);
    FBuffer->SetSize(GetWidth(), GetHeight());
    Update();
}

THistogramBox::~THistogramBox() { SetAttachedRododUzProc(nullptr); }

void THistogramBox::SetAttachedRododUzProc(TRododUzProc* Value) {
    if (FProc) FProc->RemoveFreeNotification(this);
    FProc = Value;
    if (FProc) FProc->FreeNotification(this);
}

void THistogramBox::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FProc) FProc = nullptr;
}

void THistogramBox::SetBackground(TColor Value) {
    FBackground = Value;
    Update();
}
void THistogramBox::SetHistogramKind(THistogramKind Value) {
    if (Value == FKind) return;
    FKind = Value;
    Update();
}
void THistogramBox::SetLabels(THistogramLabels Value) {
    if (Value == FLabels) return;
    FLabels = Value;
    Update();
}
void THistogramBox::SetCompBar(bool Value) {
    if (Value == FCompBar) return;
    FCompBar = Value;
    Update();
}
void THistogramBox::SetHistogramStyle(THistogramStyle Value) {
    if (Value == FStyle) return;
    FStyle = Value;
    Update();
}

void THistogramBox::Update() {
    if (FBuffer->GetWidth() != GetWidth() || FBuffer->GetHeight() != GetHeight())
        FBuffer->SetSize(GetWidth(), GetHeight());
    TCanvas* c = FBuffer->GetCanvas();
    c->GetBrush()->SetColor(FBackground);
    c->GetBrush()->SetStyle(bsSolid);
    c->FillRect(TRect{0, 0, FBuffer->GetWidth(), FBuffer->GetHeight()});
    TRDBitmap* image = FProc ? FProc->GetWorkBitmap() : nullptr;
    TRDHistogram h{};
    if (image && !image->IsEmpty() && FProc->GetHistogram(h)) {
        uint32_t max = 0;
        for (const auto& e : h)
            for (const auto& ch : kChannels)
                if (FKind & ch.Flag) max = std::max(max, e.*ch.Count);
        if (max > 0) Draw(h, max, image->GetWidth(), image->GetHeight());
    }
    Invalidate();
}

void THistogramBox::Draw(const TRDHistogram& Hist, uint32_t Max, int ImageW, int ImageH) {
    TCanvas* c = FBuffer->GetCanvas();
    int bw = FBuffer->GetWidth(), bh = FBuffer->GetHeight();
    int W = bw, H = bh, L = 0;
    int F = std::abs(GetFont()->GetHeight());
    int N = int(F * 1.2);
    if (FCompBar) H -= N + 2;
    std::string t = std::to_string(int64_t(ImageW) * ImageH);
    c->SetFont(GetFont());
    c->GetBrush()->SetColor(FBackground);
    c->GetPen()->SetColor(FBackground);
    c->GetPen()->SetStyle(psSolid);
    if (FLabels & hlVertical) {
        TSize e = c->TextExtent(t);
        c->TextOut(0, H / 2, std::to_string(Max >> 1));
        c->TextOut(0, 0, std::to_string(Max));
        c->GetPen()->SetColor(GetFont()->GetColor());
        W -= e.cx + 2;
        L += e.cx + 2;
    }
    if (FLabels & hlHorizontal) {
        TSize e = c->TextExtent(t);
        for (int k = 0; k < 4; ++k) c->TextOut(L + RoundEven(k * 64 / 256.0 * W), H - F - 1, std::to_string(k * 64));
        c->TextOut(L + W - c->TextWidth("255"), H - F - 1, "255");
        H -= e.cy + 2;
        c->MoveTo(L - 1, 0);
        c->LineTo(L - 1, H);
        c->LineTo(L + W, H);
    }
    if (W <= 0 || H <= 0) return;
    if (FCompBar) {
        // The ramp under the plot, limited to the buffer however tall the font.
        bool r = FKind & (hkRed | hkGray), g = FKind & (hkGreen | hkGray), b = FKind & (hkBlue | hkGray);
        for (int row = std::max(bh - N, 0); row < bh; ++row) {
            auto* p = static_cast<uint8_t*>(FBuffer->GetScanLine(row));
            if (!p) continue;
            for (int x = 0; x < W && L + x < bw; ++x) {
                uint8_t v = uint8_t(std::min(255, RoundEven(double(x) / W * 256)));
                uint8_t* q = p + 3 * size_t(L + x);
                q[0] = b ? v : 0, q[1] = g ? v : 0, q[2] = r ? v : 0;
            }
        }
    }
    for (const auto& ch : kChannels) {
        if (!(FKind & ch.Flag)) continue;
        c->GetPen()->SetColor(ch.Flag == hkGray ? GrayColor : ch.Color);
        if (FStyle == hsLines) c->MoveTo(L, H - 1);
        for (int x = 0; x < W; ++x) {
            uint32_t n = Hist[size_t(int(double(x) / W * 256))].*ch.Count;
            int h = RoundEven(double(n) / Max * H);
            if (FStyle == hsBars) {
                if (n > 0 && h == 0) h = 1;
                c->MoveTo(L + x, H - 1);
                c->LineTo(L + x, H - 1 - h);
            } else {
                c->LineTo(L + x, H - h);
            }
        }
    }
}

void THistogramBox::Paint() { GetCanvas()->Draw(0, 0, FBuffer.get()); }

void THistogramBox::WndProc(TMessage& M) {
    if (M.Msg == WM_ERASEBKGND) {
        M.Result = 0;
        return;
    }
    TCustomControl::WndProc(M);
    if (M.Msg == WM_SIZE) Update();
}

} // namespace tess
