#include "platform/classlib/commondialogs.h"

#include "platform/classlib/stdctrls.h"
#include "platform/sys/scopeguard.h"
#include "platform/window/window.h"

#include <memory>

namespace tess {

namespace {
TCommonDialogHook GHook;
} // namespace

void SetCommonDialogHook(TCommonDialogHook Hook) { GHook = std::move(Hook); }

TModalResult RunCommonDialog(TCommonDialogView& View) {
    // The hook runs from inside the modal loop; the flag keeps a call that comes
    // late from reaching a view that is gone.
    auto alive = std::make_shared<bool>(true);
    if (GHook) {
        TCommonDialogView* view = &View;
        PostThreadCall(GetCurrentThreadIdForWindows(), [view, alive] {
            if (*alive && GHook && view->Form->IsModal()) GHook(*view);
        });
    }
    TScopeGuard gone([&] { *alive = false; });
    return View.Form->ShowModal();
}

TForm* NewDialogForm(const std::string& Caption, int ClientWidth, int ClientHeight, bool Sizeable) {
    if (Application == nullptr) InitializeForms();
    auto* f = new TForm(Application);
    f->BeginLoading();
    f->SetBorderStyle(Sizeable ? TFormBorderStyle::bsSizeable : TFormBorderStyle::bsDialog);
    f->SetBorderIcons(biSystemMenu);
    f->Position = TPosition::poScreenCenter;
    f->SetCaption(Caption);
    f->SetColor(clBtnFace);
    f->SetClientWidth(ClientWidth);
    f->SetClientHeight(ClientHeight);
    return f;
}

TLabel* NewDialogLabel(TForm* Form, const std::string& Text, int X, int Y, int Width) {
    auto* l = new TLabel(Form);
    l->SetCaption(Text);
    l->SetBounds(X, Y, Width, 15);
    l->SetParent(Form);
    return l;
}

} // namespace tess
