#include "ui/controls/kitdirectoryedit.h"

#include "platform/shell/browsefolder.h"
#include "platform/sys/sysutils.h"

#include <cstring>
#include <exception>
#include <vector>

namespace tess::kitedit {

TKitDirectoryEdit::TKitDirectoryEdit(TComponent* AOwner) : TKitEditBtn(AOwner) {
    auto glyph = NewFolderGlyph();
    SetGlyph(glyph.get());
    SetButtonWidth(18);
    OnValueValidate = [this](TObject* Sender, const std::string& Value, bool& IsValid) {
        ValidateDirectory(Sender, Value, IsValid);
    };
}

void TKitDirectoryEdit::ValidateDirectory(TObject*, const std::string& Value, bool& IsValid) {
    IsValid = DirectoryExists(Value);
}

void TKitDirectoryEdit::KeyDown(WORD& Key, TShiftState Shift) {
    if (Key == VK_F4) {
        // One dialog per press, whatever the modifiers.
        Key = 0;
        ClickButton();
        return;
    }
    TKitEditBtn::KeyDown(Key, Shift);
}

// Selects the start folder and puts the dialog under the edit, inside the work area.
int DirectoryDialogCallback(HWND Dialog, UINT Msg, LPARAM, LPARAM Data) {
    if (Msg != BFFM_INITIALIZED) return 0;
    auto* edit = reinterpret_cast<TKitDirectoryEdit*>(Data);
    std::string start = ExcludeTrailingPathDelimiter(edit->FDialogStart);
    if (start.empty()) start = edit->FDialogStart;
    SendMessage(Dialog, BFFM_SETSELECTIONA, 1, reinterpret_cast<LPARAM>(start.c_str()));
    if (!edit->HandleAllocated()) return 0;
    RECT er{}, dr{};
    GetWindowRect(edit->GetHandle(), er);
    GetWindowRect(Dialog, dr);
    const int w = dr.right - dr.left, h = dr.bottom - dr.top;
    TRect work = Screen != nullptr ? Screen->GetWorkAreaRect() : TRect{0, 0, 1024, 768};
    int x = er.left, y = er.bottom;
    if (x + w > work.right) x = er.left - w;
    if (y + h >= work.bottom) y = work.bottom - h;
    // Never off the work area's left or top either.
    x = std::max(x, int(work.left));
    y = std::max(y, int(work.top));
    SetWindowPos(Dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}

void TKitDirectoryEdit::ClickButton() {
    std::string start = GetText();
    if (start.empty()) start = GetCurrentDir();
    if (OnShowDirectoryDialog) OnShowDirectoryDialog(this, start);
    FDialogStart = start;

    std::vector<char> display(MAX_PATH + 1, 0);
    std::memcpy(display.data(), start.data(), std::min(start.size(), size_t(MAX_PATH)));
    BROWSEINFOA bi;
    bi.hwndOwner = GetParent() != nullptr && GetParent()->HandleAllocated() ? GetParent()->GetHandle() : nullptr;
    bi.pszDisplayName = display.data();
    bi.lpszTitle = BrowseDialogText.c_str();
    bi.ulFlags = BIF_RETURNONLYFSDIRS | (AllowNewFolder ? BIF_NEWDIALOGSTYLE : BIF_NONEWFOLDERBUTTON);
    bi.lpfn = DirectoryDialogCallback;
    bi.lParam = reinterpret_cast<LPARAM>(this);

    FSkipNextSpecialKey = true;
    LPITEMIDLIST list = nullptr;
    try {
        list = SHBrowseForFolderA(&bi);
    } catch (const std::exception&) {
        list = nullptr; // counts as a cancel
    }
    if (list == nullptr) return;
    std::vector<char> path(MAX_PATH + 1, 0);
    bool ok = SHGetPathFromIDListA(list, path.data());
    IMalloc* malloc = nullptr;
    if (SHGetMalloc(&malloc) == S_OK && malloc != nullptr) {
        malloc->Free(list);
        malloc->Release();
    } else {
        CoTaskMemFree(list);
    }
    std::string chosen = path.data();
    if (OnDialogClose) OnDialogClose(this, chosen, ok);
    if (ok && chosen != GetText()) {
        SetText(chosen);
        SetModifiedState(true);
    }
}

} // namespace tess::kitedit
