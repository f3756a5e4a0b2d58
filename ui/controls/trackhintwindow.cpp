#include "ui/controls/trackhintwindow.h"

#include "platform/classlib/graphics.h"
#include "platform/gdi/gdi.h"
#include "platform/sys/sysversion.h"
#include "platform/window/controlmessages.h"
#include "platform/window/window.h"

namespace tess::kittrackbar {

namespace {
constexpr int kPadX = 16, kPadY = 4, kEdge = 2;
} // namespace

TRect PlaceTrackHint(TRect Rect, TSize Text, const TRect& Monitor) {
    Rect.right = Rect.left + Text.cx + kPadX;
    Rect.bottom = Rect.top + Text.cy + kPadY;
    if (Monitor.right - Monitor.left < Rect.right - Monitor.left) {
        int w = Rect.right - Rect.left;
        Rect.right = Monitor.right - kEdge;
        Rect.left = Rect.right - w;
    }
    if (Monitor.bottom - Monitor.top < Rect.bottom - Monitor.top) {
        Rect.bottom = Monitor.bottom - kEdge;
        Rect.top = Rect.bottom - (Text.cy + kPadY);
    }
    return Rect;
}

TTrackHintWindow::TTrackHintWindow(TComponent* AOwner) : THintWindow(AOwner) {}

void TTrackHintWindow::CreateParams(TCreateParams& Params) {
    THintWindow::CreateParams(Params);
    Params.Style &= ~WS_BORDER;
    // A shadow from version 5.1 of the system on.
    OSVERSIONINFO v{};
    v.dwOSVersionInfoSize = sizeof v;
    if (GetVersionEx(&v) && v.dwPlatformId == VER_PLATFORM_WIN32_NT &&
        (v.dwMajorVersion > 5 || (v.dwMajorVersion == 5 && v.dwMinorVersion >= 1)))
        Params.WindowClass.style |= CS_DROPSHADOW;
}

TSize TTrackHintWindow::Measure(const std::string& Text) {
    TBitmap probe;
    probe.SetSize(1, 1);
    probe.GetCanvas()->SetFont(GetFont());
    return probe.GetCanvas()->TextExtent(Text);
}

// The caption shown now decides, whatever hint is asked about.
TRect TTrackHintWindow::CalcHintRect(int MaxWidth, const std::string& AHint, void* AData) {
    (void)MaxWidth;
    (void)AHint;
    (void)AData;
    TSize s = Measure(GetCaption());
    return {0, 0, s.cx, s.cy};
}

void TTrackHintWindow::ActivateHint(TRect Rect, const std::string& AHint) {
    SetCaption(AHint);
    TMonitor* m = Screen != nullptr ? Screen->MonitorFromPoint({Rect.left, Rect.top}) : nullptr;
    TRect monitor = m != nullptr ? m->GetBoundsRect() : TRect{0, 0, 1024, 768};
    TRect r = PlaceTrackHint(Rect, Measure(AHint), monitor);
    SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
    HandleNeeded();
    SetWindowPos(GetHandle(), HWND_TOPMOST, r.left, r.top, 0, 0, SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOSIZE);
    Invalidate();
}

void TTrackHintWindow::WndProc(TMessage& Message) {
    THintWindow::WndProc(Message);
    if (Message.Msg == CM_TEXTCHANGED) Invalidate();
}

void TTrackHintWindow::Paint() {
    TCanvas* c = GetCanvas();
    TRect r{0, 0, GetWidth(), GetHeight()};
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(GetColor());
    c->FillRect(r);
    c->GetPen()->SetColor(cl3DLight);
    c->MoveTo(0, r.bottom - 1);
    c->LineTo(0, 0);
    c->LineTo(r.right - 1, 0);
    c->GetPen()->SetColor(cl3DDkShadow);
    c->MoveTo(0, r.bottom - 1);
    c->LineTo(r.right - 1, r.bottom - 1);
    c->LineTo(r.right - 1, -1);
    c->SetFont(GetFont());
    c->GetBrush()->SetStyle(bsClear);
    RECT tr = r;
    DrawText(c->GetHandle(), GetCaption(), &tr, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
}

} // namespace tess::kittrackbar
