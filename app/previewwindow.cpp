#include "app/previewwindow.h"

#include "app/shownsize.h"
#include "imaging/core/bitmap.h"
#include "imaging/io/ioobjects.h"
#include "imaging/io/ioparams.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/proc/rododuzproc.h"
#include "imaging/view/histogrambox.h"
#include "imaging/view/rododuzview.h"
#include "platform/classlib/colors.h"
#include "platform/classlib/graphics.h"
#include "platform/classlib/stdctrls.h"
#include "platform/sys/scopeguard.h"
#include "platform/sys/sysutils.h"
#include "platform/window/messages.h"
#include "platform/window/window.h"
#include "ui/controls/kitedit.h"
#include "ui/controls/kitglassbutton.h"
#include "ui/controls/kitsmoothpanel.h"

#include <algorithm>
#include <cmath>

namespace tess {

TForm5* Form5 = nullptr;

namespace {

constexpr int kMinWidth = 664, kMinHeight = 486;
constexpr int kHistWidth = 206, kHistHeight = 96;
constexpr TColor kHistBackground = 0xFFEEDD, kHistGray = 0xA00000;
constexpr WORD kEscape = 27;

struct TChannelEdit {
    kitedit::TKitEdit* TForm5::*Edit;
    const char* Caption;
};
constexpr TChannelEdit kChannelEdits[] = {
    {&TForm5::R_edit, "Red"},
    {&TForm5::G_Edit, "Green"},
    {&TForm5::B_Edit, "Blue"},
};

int RoundToInt(double V) { return int(std::lround(V)); }

} // namespace

TForm5::TForm5(TComponent* AOwner) : TForm(AOwner) {
    BuildControls();
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnActivate = [this](TObject* s) { FormActivate(s); };
    OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); };
}

void TForm5::BuildControls() {
    image1 = new TRododUzView(this);
    RododUzProc1 = new TRododUzProc(this);
    KitSmoothPanel9 = new TKitSmoothPanel(this);
    hist1 = new THistogramBox(this);
    for (const auto& c : kChannelEdits) this->*c.Edit = new kitedit::TKitEdit(this);
    Label1 = new TLabel(this);
    Label2 = new TLabel(this);
    CancelBtn = new kitglass::TKitGlassButton(this);

    BeginLoading();
    SetCaption("Tessarine");
    SetBorderStyle(TFormBorderStyle::bsSizeable);
    Constraints.MinWidth = kMinWidth;
    Constraints.MinHeight = kMinHeight;
    SetBounds(10, 60, kMinWidth, kMinHeight);
    KeyPreview = true; // Esc closes whichever control has the focus

    image1->SetParent(this);
    image1->Hint = "Click and hold to show at 100%";
    image1->SetShowHint(true);
    image1->SetBackground(clBlack);
    image1->AutoShrink = true;
    image1->SetLegacyBitmap(false);
    image1->OnClick = [this](TObject* s) { image1Click(s); };
    image1->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        image1MouseDown(s, b, sh, x, y);
    };
    image1->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { image1MouseMove(s, sh, x, y); };
    image1->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        image1MouseUp(s, b, sh, x, y);
    };
    image1->OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { image1KeyDown(s, k, sh); };
    RododUzProc1->SetAttachedRododUz(image1);
    RododUzProc1->PreviewsParams = prppShowResetButton | prppHardReset;
    TFont previewFont;
    previewFont.SetName("Tahoma");
    previewFont.SetHeight(-11);
    previewFont.SetColor(clWindowText);
    RododUzProc1->SetPreviewFont(&previewFont);

    KitSmoothPanel9->SetParent(this);
    KitSmoothPanel9->GetCaptionData()->SetText("Histogram");
    hist1->SetParent(KitSmoothPanel9);
    hist1->SetAttachedRododUzProc(RododUzProc1);
    hist1->SetBackground(kHistBackground);
    hist1->SetLabels(hlHorizontal);
    hist1->GrayColor = kHistGray;

    for (const auto& c : kChannelEdits) {
        kitedit::TKitEdit* e = this->*c.Edit;
        e->SetParent(KitSmoothPanel9);
        e->SetReadOnly(true);
        e->SetLabelPosition(kitedit::lpLeftCenter);
        e->SetLabelCaption(c.Caption);
        if (TLabel* l = e->GetLabel()) l->SetTransparent(true);
    }
    Label1->SetParent(KitSmoothPanel9);
    Label1->SetAutoSize(false);
    Label1->SetAlignment(TAlignment::taCenter);
    Label1->SetEllipsisPosition(TEllipsisPosition::epWordEllipsis);
    Label1->SetTransparent(true);
    Label2->SetParent(KitSmoothPanel9);
    Label2->SetTransparent(true);
    CancelBtn->SetParent(KitSmoothPanel9);
    CancelBtn->SetCaption("&Close");
    CancelBtn->OnClick = [this](TObject* s) { CancelBtnClick(s); };
    EndLoading();
    LayOut();
}

// Sizes come from the window's font; the histogram box keeps its own size.
void TForm5::LayOut() {
    TMeasureCanvas m(GetFont());
    TCanvas& c = m.Canvas();
    const int line = m.Valid() ? c.TextHeight("Ag") : 13;
    const int gap = std::max(4, line / 2);
    const int editH = line + 8, editW = (m.Valid() ? c.TextWidth("0000") : 28) + 12;
    int labelW = 0;
    for (const auto& k : kChannelEdits) labelW = std::max(labelW, m.Valid() ? c.TextWidth(k.Caption) : 40);
    const int labelMargin = 4;
    const int buttonW = std::max(75, (m.Valid() ? c.TextWidth("Close") : 35) + 4 * gap), buttonH = line + 12;
    TMeasureCanvas cm(KitSmoothPanel9->GetCaptionData()->GetFont());
    const int captionH = cm.Valid() ? cm.Canvas().TextHeight("Ag") : line;

    const int innerW = std::max(kHistWidth, labelW + labelMargin + editW);
    KitSmoothPanel9->AlignWithMargins = true;
    KitSmoothPanel9->Margins = TMargins{gap, gap, gap, gap};
    KitSmoothPanel9->SetWidth(innerW + 2 * gap);
    KitSmoothPanel9->SetAlign(TAlign::alRight);
    image1->AlignWithMargins = true;
    image1->Margins = TMargins{gap, gap, 0, gap};
    image1->SetAlign(TAlign::alClient);

    int y = captionH + gap;
    hist1->SetBounds(gap + (innerW - kHistWidth) / 2, y, kHistWidth, kHistHeight);
    y += kHistHeight + 2 * gap;
    for (const auto& k : kChannelEdits) {
        (this->*k.Edit)->SetBounds(gap + labelW + labelMargin, y, editW, editH);
        y += editH + gap / 2;
    }
    y += gap;
    Label1->SetBounds(gap, y, innerW, line);
    y += line + gap / 2;
    Label2->SetBounds(gap, y, innerW, line);
    Realign();
    int panelH = KitSmoothPanel9->GetClientHeight();
    CancelBtn->SetBounds(gap + (innerW - buttonW) / 2, std::max(y + line + gap, panelH - gap - buttonH), buttonW,
                         buttonH);
    CancelBtn->SetAnchors(akLeft | akBottom);
}

// The window system hears of the smallest size only when the window is sized,
// and a new window is not: size it once to its own size.
void TForm5::CreateWnd() {
    TForm::CreateWnd();
    SetWindowPos(GetHandle(), nullptr, 0, 0, GetWidth(), GetHeight(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm5::FormCreate(TObject*) {
    SetLeft(10);
    SetTop(60);
}

void TForm5::FormActivate(TObject*) {
    Screen->SetCursor(crHourGlass);
    TScopeGuard restore([] { Screen->SetCursor(crDefault); });
    if (MainView) CopyMainPicture();
    hist1->Update();
    std::string path = SelectedFile ? SelectedFile() : std::string();
    // The main view holds a preview reduced to its own size: panning at 100 %
    // needs the whole picture.
    if (MainView && MainView->GetIO()->Params->JPEG_SCALE_USED > 1 && !path.empty()) {
        TRododUzIO* full = image1->GetIO();
        full->Params->JPEG_SCALE = 1;
        full->LoadFromFile(UTF8Decode(path));
        if (full->Aborting) CopyMainPicture();
        hist1->Update();
    }
    Label1->SetCaption(ExtractFileName(path));
    Label2->SetCaption("");
    if (path.empty()) return;
    TRododUzIO* io = image1->GetIO();
    io->ReadParamsFromFile(UTF8Decode(path));
    // A file that could not be read leaves the last file's size behind.
    if (io->Params->FILETYPE == 0) return;
    // Layers and objects files tell no size by their parameters: the main
    // window's own rule gives it from what its view shows of the file.
    if (RDIOIsObjectsType(io->Params->FILETYPE)) {
        if (MainView && !MainView->IsEmpty()) Label2->SetCaption(PixelSizeCaption(ShownFileSize(MainView)));
        return;
    }
    Label2->SetCaption(PixelSizeCaption({io->Params->WIDTH, io->Params->HEIGHT}));
}

// The main view holds a layers file as its layers, the current one as its
// image: the preview shows them merged, at their places, on a picture of the
// whole file. The merge is a load of its own, under the load's meter; one it
// refuses leaves the plain copy.
void TForm5::CopyMainPicture() {
    if (MainView->LayersCount() < 2) {
        image1->Assign(MainView);
        return;
    }
    TRDBitmap* b = image1->GetRDBitmap();
    bool merged = b->Allocate(1, 1, rd24RGB);
    if (merged) {
        b->RemoveAlphaChannel(false, 0);
        b->Fill(double(ColorToRGB(MainView->GetBackground())));
        MainView->LayersDrawTo(b);
        merged = !*MainView->GetLayersMergeFailReason();
    }
    if (!merged) {
        image1->Assign(MainView);
        return;
    }
    image1->SetDPI(MainView->GetDPIX(), MainView->GetDPIY());
    image1->SetBackground(MainView->GetBackground());
    image1->Update();
}

void TForm5::FormKeyDown(TObject*, WORD& Key, TShiftState) {
    if (Key != kEscape) return;
    Close();
    Key = 0;
}

void TForm5::CancelBtnClick(TObject*) { Close(); }

void TForm5::image1Click(TObject*) {}

void TForm5::image1KeyDown(TObject*, WORD& Key, TShiftState) {
    if (Key != kEscape) return;
    Close();
    Key = 0;
}

// The zoom comes first: at the fitted zoom there is nothing to scroll, so an
// origin set before it would be lost and the view would centre instead.
void TForm5::image1MouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
    if (Button != TMouseButton::mbLeft) return;
    FPanning = true;
    image1->AutoShrink = false;
    image1->SetZoom(100);
    int maxX, maxY;
    image1->GetMaxViewXY(maxX, maxY);
    FRatioX = double(maxX) / std::max(1, image1->GetViewWidth());
    FRatioY = double(maxY) / std::max(1, image1->GetViewHeight());
    image1->SetViewXY(RoundToInt(X * FRatioX), RoundToInt(Y * FRatioY));
    Screen->SetCursor(crHandPoint);
}

void TForm5::image1MouseMove(TObject*, TShiftState, int X, int Y) {
    if (FPanning) image1->SetViewXY(RoundToInt(X * FRatioX), RoundToInt(Y * FRatioY));
    ShowColorAt(X, Y);
}

void TForm5::image1MouseUp(TObject*, TMouseButton Button, TShiftState, int, int) {
    if (Button == TMouseButton::mbLeft) {
        image1->AutoShrink = true;
        image1->Update();
        FPanning = false;
    }
    Screen->SetCursor(crDefault);
}

void TForm5::ShowColorAt(int X, int Y) {
    TRDBitmap* b = image1->GetRDBitmap();
    int w = b->GetWidth(), h = b->GetHeight();
    if (w <= 0 || h <= 0) {
        for (const auto& c : kChannelEdits) (this->*c.Edit)->SetText("");
        return;
    }
    int bx = std::clamp(image1->ClientToBitmapX(X), 0, w - 1);
    int by = std::clamp(image1->ClientToBitmapY(Y), 0, h - 1);
    TRGB c = b->GetPixelRGB(bx, by);
    R_edit->SetText(std::to_string(c.R));
    G_Edit->SetText(std::to_string(c.G));
    B_Edit->SetText(std::to_string(c.B));
}

} // namespace tess
