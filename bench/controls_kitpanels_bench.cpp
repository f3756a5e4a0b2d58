// The panel pack: 10 000 SetPosition calls on a bar with Max 10 000 (at most
// 101 paints, well under 50 ms), and a full repaint of a tree the size of the
// main window's; and building a wide caption texture.
#include "platform/classlib/forms.h"
#include "platform/sys/lists.h"
#include "ui/controls/kitcaptiontexture.h"
#include "ui/controls/kitgroupbox.h"
#include "ui/controls/kitofficecheckbox.h"
#include "ui/controls/kitofficeradiogroup.h"
#include "ui/controls/kitpanel.h"
#include "ui/controls/kitprogressbar.h"
#include "ui/controls/kitsplitter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace tess;

void BM_ProgressSetPosition10000(benchmark::State& state) {
    setenv("TESS_HEADLESS", "1", 1);
    InitializeForms();
    auto* form = new TForm(Application);
    form->SetBounds(0, 0, 400, 100);
    form->Show();
    auto* bar = new TKitProgressBar(form);
    bar->SetParent(form);
    bar->SetMax(10000);
    Application->ProcessMessages();
    for (auto _ : state) {
        bar->SetPosition(0);
        int before = bar->GetPaintCount();
        for (int i = 1; i <= 10000; ++i) bar->SetPosition(i);
        if (bar->GetPaintCount() - before > 101) state.SkipWithError("more than 101 paints");
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    FinalizeForms();
}
BENCHMARK(BM_ProgressSetPosition10000)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

using namespace tess;

// 13 panels, 2 splitters, 8 group boxes, 7 radio groups (27 buttons) and 9
// check boxes, nested as the main window nests them.
TForm* MainWindowTree() {
    auto* form = new TForm(Application);
    form->SetBounds(0, 0, 1000, 720);
    form->Show();
    std::vector<TKitPanel*> panels;
    auto panel = [&](TWinControl* Parent, TAlign Align, int Size) {
        auto* p = new TKitPanel(form);
        p->SetColor(0xFFE4CA);
        p->SetColorTo(0xFFF4EA);
        if (Align == TAlign::alLeft || Align == TAlign::alRight) p->SetWidth(Size);
        else p->SetHeight(Size);
        p->SetAlign(Align);
        p->SetParent(Parent);
        panels.push_back(p);
        return p;
    };
    TKitPanel* left = panel(form, TAlign::alLeft, 420);
    TKitPanel* client = panel(form, TAlign::alClient, 0);
    TKitPanel* options = panel(left, TAlign::alClient, 0);
    TKitPanel* lower = panel(left, TAlign::alBottom, 200);
    auto* s1 = new TKitSplitter(form);
    s1->SetHeight(2);
    s1->SetAlign(TAlign::alBottom);
    s1->SetParent(left);
    panel(lower, TAlign::alLeft, 150);
    auto* s2 = new TKitSplitter(form);
    s2->SetWidth(2);
    s2->SetAlign(TAlign::alLeft);
    s2->SetParent(lower);
    panel(lower, TAlign::alClient, 0);
    panel(client, TAlign::alTop, 40);
    panel(client, TAlign::alBottom, 30);
    panel(client, TAlign::alClient, 0);
    for (int i = 0; i < 4; ++i) panel(options, TAlign::alTop, 120);
    auto* bar = new TKitProgressBar(form);
    bar->SetAlign(TAlign::alBottom);
    bar->SetParent(client);
    const int itemCounts[7] = {2, 7, 4, 4, 3, 2, 2};
    for (int g = 0; g < 8; ++g) {
        TKitPanel* host = panels[size_t(9 + g % 4)];
        auto* box = new TKitGroupBox(form);
        box->SetBounds(5 + (g / 4) * 200, 5, 190, 110);
        box->SetCaption("Group");
        box->SetBorderColor(clGray);
        box->SetParent(host);
        if (g < 7) {
            auto* radio = new TKitOfficeRadioGroup(form);
            radio->SetBounds(210 - (g / 4) * 200, 5, 190, 110);
            radio->SetColumns(itemCounts[g] > 2 ? 2 : 1);
            TStringList items;
            for (int i = 0; i < itemCounts[g]; ++i) items.Add("Item " + std::to_string(i));
            radio->SetItems(&items);
            radio->SetItemIndex(0);
            radio->SetParent(host);
        }
        auto* check = new TKitOfficeCheckBox(form);
        check->SetBounds(10, 30, 150, 20);
        check->SetCaption("Convert To DNG");
        check->SetParent(box);
    }
    auto* extra = new TKitOfficeCheckBox(form);
    extra->SetBounds(10, 10, 150, 20);
    extra->SetParent(panels[5]);
    Application->ProcessMessages();
    return form;
}

void BM_MainWindowTreeRepaint(benchmark::State& state) {
    setenv("TESS_HEADLESS", "1", 1);
    InitializeForms();
    TForm* form = MainWindowTree();
    for (auto _ : state) {
        form->Invalidate();
        std::vector<TWinControl*> all;
        form->GetTabOrderList(all);
        for (TWinControl* w : all) w->Invalidate();
        form->Update();
        for (TWinControl* w : all) w->Update();
    }
    FinalizeForms();
}
BENCHMARK(BM_MainWindowTreeRepaint)->Unit(benchmark::kMillisecond);

// A caption texture the width of a large panel, rebuilt on every width step
// while the panel is dragged.
void BM_CaptionTextureBuild(benchmark::State& state) {
    TBitmap texture;
    texture.SetSize(1200, 20);
    TCaptionShade shade{clHighlight, kitpanel::TShadeType(state.range(0)), 32, 200};
    TRandomFn random = ClockSeededRandom();
    for (auto _ : state) BuildCaptionShade(&texture, shade, random);
}
BENCHMARK(BM_CaptionTextureBuild)
    ->Arg(int(kitpanel::TShadeType::stVShade))
    ->Arg(int(kitpanel::TShadeType::stRMetal))
    ->Arg(int(kitpanel::TShadeType::stHardBump))
    ->Unit(benchmark::kMillisecond);

} // namespace
