// A keystroke into a money edit holding a 30-character grouped value: the key
// filter, the edit window's insertion and the thousand-separator rewrite
// (headless back end). Goal: well under 0.5 ms a key.
#include "platform/classlib/forms.h"
#include "platform/sys/sysutils.h"
#include "platform/window/controlmessages.h"
#include "ui/controls/kitedit.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

void BM_MoneyKeystroke30(benchmark::State& state) {
    setenv("TESS_HEADLESS", "1", 1);
    tess::InitializeForms();
    tess::DecimalSeparator = '.';
    tess::ThousandSeparator = ",";
    auto* form = new tess::TForm(tess::Application);
    form->SetBounds(0, 0, 400, 100);
    auto* edit = new tess::kitedit::TKitEdit(form);
    edit->SetBounds(10, 10, 380, 21);
    edit->SetParent(form);
    edit->SetEditType(tess::kitedit::etMoney);
    edit->SetPrecision(2);
    form->Show();
    tess::Application->ProcessMessages();
    edit->SetFocus();
    const std::string start = "12,345,678,901,234,567,890.12"; // 29 characters; the key makes 30 or more
    tess::HWND h = edit->GetHandle();
    for (auto _ : state) {
        state.PauseTiming();
        edit->SetText(start);
        tess::SendMessage(h, tess::EM_SETSEL, 3, 3);
        state.ResumeTiming();
        tess::SendMessage(h, tess::WM_CHAR, '7', 1);
    }
    if (edit->GetText() != "127,345,678,901,234,567,890.12")
        state.SkipWithError(("unexpected " + edit->GetText()).c_str());
    tess::FinalizeForms();
}
BENCHMARK(BM_MoneyKeystroke30)->Unit(benchmark::kMicrosecond);

} // namespace
