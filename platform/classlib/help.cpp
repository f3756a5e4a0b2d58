#include "platform/classlib/help.h"

#include "platform/classlib/forms.h"

namespace tess {

void TWinControl::RequestHelp() {
    HELPINFO info;
    info.hItemHandle = FHandle;
    POINT p;
    GetCursorPos(p);
    info.MousePos = p;
    Perform(WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
}

void TWinControl::WMHelp(TMessage& Message) {
    Message.Result = 1;
    if (FParent != nullptr) {
        FParent->WndProc(Message);
        return;
    }
    const auto* info = reinterpret_cast<const HELPINFO*>(Message.LParam);
    if (info == nullptr || info->iContextType != HELPINFO_WINDOW) return;
    TControl* c = FindControl(info->hItemHandle);
    while (c != nullptr && c->HelpContext == 0) c = c->GetParent();
    if (c != nullptr && Application != nullptr) Application->HelpContext(c->HelpContext);
}

bool TApplication::HelpContext(int Context) { return HelpCommand(HELP_CONTEXT, Context); }

bool TApplication::HelpCommand(WORD Command, intptr_t Data) {
    bool callHelp = true;
    bool shown = false;
    if (OnHelp) shown = OnHelp(Command, Data, callHelp);
    if (callHelp && HelpSystem) shown = HelpSystem(HelpFile, Command, Data);
    return shown;
}

} // namespace tess
