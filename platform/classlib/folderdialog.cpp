// The shell's folder browser as one of our modal forms.
#include "platform/classlib/folderdialog.h"

#include "platform/classlib/dialogcontrols.h"
#include "platform/classlib/dialogs.h"
#include "platform/classlib/stdctrls.h"
#include "platform/shell/browsefolder.h"
#include "platform/sys/sysutils.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

namespace tess {

namespace {

namespace fs = std::filesystem;

constexpr const char* KComputer = "Computer";

std::string NormalFolder(const std::string& Path) {
    if (Path.empty() || Path[0] != '/') return {};
    std::string p = fs::path(Path).lexically_normal().string();
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

// The path's folders from the root down: "/", "/a", "/a/b".
std::vector<std::string> Chain(const std::string& Path) {
    std::vector<std::string> out{"/"};
    size_t pos = 1;
    while (pos < Path.size()) {
        size_t slash = Path.find('/', pos);
        if (slash == std::string::npos) slash = Path.size();
        out.push_back(Path.substr(0, slash));
        pos = slash + 1;
    }
    return out;
}

std::vector<std::string> Subfolders(const std::string& Folder) {
    std::vector<std::string> out;
    std::error_code ec;
    fs::directory_iterator it(Folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::error_code ec2;
        if (name.empty() || name[0] == '.' || !it->is_directory(ec2)) continue;
        out.push_back(name);
    }
    std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
        int c = AnsiCompareText(a, b);
        return c != 0 ? c < 0 : a < b;
    });
    return out;
}

class TFolderForm;

class TFolderSession : public TFolderDialogView {
public:
    explicit TFolderSession(BROWSEINFOA& Info);
    ~TFolderSession() override { TComponent::Free(Form); }

    bool Accept() override;
    void Cancel() override { Form->ModalResult = mrCancel; }
    std::string Title() const override { return FInfo.lpszTitle != nullptr ? FInfo.lpszTitle : ""; }
    std::string SelectedPath() const override { return FSelected; }
    std::vector<std::string> Items() const override;
    bool Select(const std::string& Path) override;
    void SelectComputer() override;
    bool HasNewFolderButton() const override { return FNewFolder != nullptr; }
    bool NewFolder() override;
    bool OkEnabled() const override { return FOk->GetEnabled(); }
    std::string StatusText() const override { return FStatus->GetCaption(); }

    // The messages the callback sends back to the dialog.
    bool HandleMessage(TMessage& M);
    void Notify(UINT Msg, LPARAM Param) {
        if (FInfo.lpfn != nullptr && Form->HandleAllocated()) FInfo.lpfn(Form->GetHandle(), Msg, Param, FInfo.lParam);
    }
    void SelectionChanged();
    void UpdateButtons();
    int FSelChanges = 0;
    std::string FSelected; // "" is the computer folder
    bool FAccepted = false;

private:
    void Build();
    void Relist();
    bool Allowed(const std::string& Path) const {
        return FRoot.empty() || Path == FRoot || Path.compare(0, FRoot.size() + 1, FRoot + "/") == 0 || FRoot == "/";
    }
    BROWSEINFOA& FInfo;
    std::string FRoot; // the top folder when a root was given
    std::vector<std::string> FRowPaths;
    bool FUpdating = false;
    TDialogList* FList = nullptr;
    TLabel* FStatus = nullptr;
    TButton* FOk = nullptr;
    TButton* FNewFolder = nullptr;
};

class TFolderForm : public TForm {
public:
    using TForm::TForm;
    TFolderSession* Session = nullptr;
    void WndProc(TMessage& Message) override {
        if (Session != nullptr && Session->HandleMessage(Message)) return;
        TForm::WndProc(Message);
    }
};

TFolderSession::TFolderSession(BROWSEINFOA& Info) : FInfo(Info) {
    if (Info.pidlRoot != nullptr && ILIsFileSystem(Info.pidlRoot)) FRoot = NormalFolder(ILGetPath(Info.pidlRoot));
    FSelected = FRoot;
    Build();
    Relist();
}

void TFolderSession::Build() {
    if (Application == nullptr) InitializeForms();
    auto* f = new TFolderForm(Application);
    f->Session = this;
    Form = f;
    f->BeginLoading();
    bool newStyle = (FInfo.ulFlags & BIF_NEWDIALOGSTYLE) != 0;
    f->SetBorderStyle(newStyle ? TFormBorderStyle::bsSizeable : TFormBorderStyle::bsDialog);
    f->SetBorderIcons(biSystemMenu);
    f->SetCaption("Browse For Folder");
    f->SetColor(clBtnFace);
    f->SetClientWidth(320);
    f->SetClientHeight(360);
    f->Constraints.MinWidth = 300;
    f->Constraints.MinHeight = 300;
    auto* title = new TLabel(f);
    title->SetAutoSize(false);
    title->SetWordWrap(true);
    title->SetBounds(8, 8, 304, 30);
    title->SetAnchors(akLeft | akTop | akRight);
    title->SetCaption(Title());
    title->SetParent(f);
    FStatus = new TLabel(f);
    FStatus->SetAutoSize(false);
    FStatus->SetBounds(8, 38, 304, 15);
    FStatus->SetAnchors(akLeft | akTop | akRight);
    FStatus->SetVisible((FInfo.ulFlags & BIF_STATUSTEXT) != 0);
    FStatus->SetParent(f);
    FList = new TDialogList(f);
    FList->SetBounds(8, 56, 304, 256);
    FList->SetAnchors(akLeft | akTop | akRight | akBottom);
    FList->SetParent(f);
    FList->OnChange = [this](TObject*) {
        if (FUpdating) return;
        int i = FList->GetItemIndex();
        if (i < 0) return;
        std::string p = FRowPaths[size_t(i)];
        if (p.empty()) SelectComputer();
        else Select(p);
    };
    if (newStyle && !(FInfo.ulFlags & BIF_NONEWFOLDERBUTTON)) {
        FNewFolder = new TButton(f);
        FNewFolder->SetCaption("&Make New Folder");
        FNewFolder->SetBounds(8, 325, 110, 23);
        FNewFolder->SetAnchors(akLeft | akBottom);
        FNewFolder->OnClick = [this](TObject*) { NewFolder(); };
        FNewFolder->SetParent(f);
    }
    FOk = new TButton(f);
    FOk->SetCaption("OK");
    FOk->SetBounds(156, 325, 75, 23);
    FOk->SetAnchors(akRight | akBottom);
    FOk->SetDefault(true);
    FOk->OnClick = [this](TObject*) { Accept(); };
    FOk->SetParent(f);
    auto* cancel = new TButton(f);
    cancel->SetCaption("Cancel");
    cancel->SetBounds(237, 325, 75, 23);
    cancel->SetAnchors(akRight | akBottom);
    cancel->Cancel = true;
    cancel->ModalResult = mrCancel;
    cancel->SetParent(f);
    f->EndLoading();
    f->SetActiveControl(FList);
}

void TFolderSession::Relist() {
    std::vector<TDialogList::TItem> rows;
    FRowPaths.clear();
    int selected = 0;
    auto add = [&](const std::string& Text, int Indent, const std::string& Path) {
        rows.push_back({Text, Indent, true});
        FRowPaths.push_back(Path);
    };
    int base = 0;
    if (FRoot.empty()) {
        add(KComputer, 0, "");
        base = 1;
    }
    if (FSelected.empty()) {
        add("/", 1, "/");
    } else {
        std::vector<std::string> chain = Chain(FSelected);
        size_t first = 0;
        if (!FRoot.empty()) first = Chain(FRoot).size() - 1;
        for (size_t i = first; i < chain.size(); ++i)
            add(i == 0 ? std::string("/") : ExtractFileName(chain[i]), base + int(i - first), chain[i]);
        selected = int(rows.size()) - 1;
        int depth = rows.back().Indent + 1;
        for (const std::string& name : Subfolders(FSelected))
            add(name, depth, FSelected == "/" ? "/" + name : FSelected + "/" + name);
    }
    FUpdating = true;
    FList->SetItems(std::move(rows), selected);
    FUpdating = false;
}

std::vector<std::string> TFolderSession::Items() const {
    std::vector<std::string> out;
    for (auto& r : FList->GetItems()) out.push_back(std::string(size_t(r.Indent) * 2, ' ') + r.Text);
    return out;
}

void TFolderSession::UpdateButtons() {
    // OK takes a file-system folder only when asked to; the callback may change that.
    FOk->SetEnabled(!FSelected.empty() || !(FInfo.ulFlags & BIF_RETURNONLYFSDIRS));
    if (FNewFolder != nullptr) FNewFolder->SetEnabled(!FSelected.empty());
}

void TFolderSession::SelectionChanged() {
    UpdateButtons();
    ++FSelChanges;
    std::unique_ptr<ITEMIDLIST, void (*)(LPITEMIDLIST)> pidl(
        FSelected.empty() ? ILCreateComputer() : ILCreateFromPath(FSelected), ILFree);
    Notify(BFFM_SELCHANGED, reinterpret_cast<LPARAM>(pidl.get()));
}

bool TFolderSession::Select(const std::string& Path) {
    std::string p = NormalFolder(Path);
    if (p.empty() || !DirectoryExists(p) || !Allowed(p)) return false;
    bool changed = p != FSelected;
    FSelected = p;
    Relist();
    if (changed) SelectionChanged();
    return true;
}

void TFolderSession::SelectComputer() {
    if (!FRoot.empty()) return;
    bool changed = !FSelected.empty();
    FSelected.clear();
    Relist();
    if (changed) SelectionChanged();
}

bool TFolderSession::NewFolder() {
    if (FSelected.empty()) return false;
    std::string base = IncludeTrailingPathDelimiter(FSelected) + "New Folder";
    std::string name = base;
    for (int n = 2; n < 1000 && fs::exists(fs::path(name)); ++n) name = base + " (" + std::to_string(n) + ")";
    if (!CreateDir(name)) {
        ShowMessageBox("Unable to create the folder\n" + name, "Browse For Folder", MB_OK | MB_ICONERROR);
        return false;
    }
    return Select(name);
}

bool TFolderSession::Accept() {
    if (!FOk->GetEnabled()) return false;
    FAccepted = true;
    Form->ModalResult = mrOk;
    return true;
}

bool TFolderSession::HandleMessage(TMessage& M) {
    switch (M.Msg) {
    case BFFM_SETSELECTIONA:
        if (M.WParam != 0) M.Result = M.LParam != 0 && Select(reinterpret_cast<const char*>(M.LParam));
        else if (LPCITEMIDLIST pidl = reinterpret_cast<LPCITEMIDLIST>(M.LParam); ILIsFileSystem(pidl))
            M.Result = Select(ILGetPath(pidl));
        else if (pidl != nullptr) SelectComputer();
        return true;
    case BFFM_ENABLEOK: FOk->SetEnabled(M.LParam != 0); return true;
    case BFFM_SETSTATUSTEXTA:
        FStatus->SetCaption(M.LParam != 0 ? reinterpret_cast<const char*>(M.LParam) : "");
        return true;
    case BFFM_SETOKTEXT: FOk->SetCaption(M.LParam != 0 ? reinterpret_cast<const char*>(M.LParam) : "OK"); return true;
    default: return false;
    }
}

} // namespace

LPITEMIDLIST SHBrowseForFolderA(BROWSEINFOA* lpbi) {
    if (lpbi == nullptr) return nullptr;
    std::string cwd = GetCurrentDir();
    LPITEMIDLIST result = nullptr;
    {
        TFolderSession session(*lpbi);
        // Centred in the work area before the callback may move it.
        TRect work = Screen != nullptr ? Screen->GetWorkAreaRect() : TRect{0, 0, 1024, 768};
        TForm* f = session.Form;
        f->SetBounds(work.left + (work.right - work.left - f->GetWidth()) / 2,
                     work.top + (work.bottom - work.top - f->GetHeight()) / 2, f->GetWidth(), f->GetHeight());
        f->HandleNeeded();
        session.UpdateButtons();
        session.Notify(BFFM_INITIALIZED, 0);
        // The callback hears of the first selection unless it chose another.
        if (session.FSelChanges == 0) session.SelectionChanged();
        if (RunCommonDialog(session) == mrOk && session.FAccepted) {
            result = session.FSelected.empty() ? ILCreateComputer() : ILCreateFromPath(session.FSelected);
            if (lpbi->pszDisplayName != nullptr) {
                std::string name = session.FSelected.empty()  ? std::string(KComputer)
                                   : session.FSelected == "/" ? std::string("/")
                                                              : ExtractFileName(session.FSelected);
                size_t n = std::min(name.size(), size_t(MAX_PATH - 1));
                std::memcpy(lpbi->pszDisplayName, name.data(), n);
                lpbi->pszDisplayName[n] = 0;
            }
        }
    }
    if (GetCurrentDir() != cwd) SetCurrentDir(cwd);
    return result;
}

} // namespace tess
