#include "platform/classlib/filedialogs.h"

#include "platform/classlib/comboboxes.h"
#include "platform/classlib/dialogcontrols.h"
#include "platform/classlib/dialogs.h"
#include "platform/classlib/edits.h"
#include "platform/classlib/filelisting.h"
#include "platform/classlib/stdctrls.h"
#include "platform/sys/sysutils.h"

#include <algorithm>
#include <filesystem>
#include <set>

namespace tess {

std::vector<TFileFilter> ParseFileFilter(const std::string& Filter) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t bar = Filter.find('|', start);
        parts.push_back(Filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    std::vector<TFileFilter> out;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        TFileFilter f;
        f.Description = parts[i];
        std::string pats = parts[i + 1];
        size_t s = 0;
        for (;;) {
            size_t semi = pats.find(';', s);
            std::string p = Trim(pats.substr(s, semi == std::string::npos ? std::string::npos : semi - s));
            if (!p.empty()) f.Patterns.push_back(p);
            if (semi == std::string::npos) break;
            s = semi + 1;
        }
        out.push_back(std::move(f));
    }
    return out;
}

std::string GraphicFilter() { return "All (*.bmp;*.ico)|*.bmp;*.ico|Bitmaps (*.bmp)|*.bmp|Icons (*.ico)|*.ico"; }

TOpenDialog::TOpenDialog(TComponent* AOwner) : TCommonDialog(AOwner) {}

TOpenPictureDialog::TOpenPictureDialog(TComponent* AOwner) : TOpenDialog(AOwner) { Filter = GraphicFilter(); }

TSavePictureDialog::TSavePictureDialog(TComponent* AOwner) : TSaveDialog(AOwner) { Filter = GraphicFilter(); }

namespace {

namespace fs = std::filesystem;

// The extension a filter names outright ("*.tif" gives "tif"; "*.*" and "*" none).
std::string ConcreteExtension(const TFileFilter* F) {
    if (F == nullptr || F->Patterns.empty()) return {};
    const std::string& p = F->Patterns.front();
    if (p.size() < 3 || p.compare(0, 2, "*.") != 0) return {};
    std::string ext = p.substr(2);
    if (HasWildcards(ext) || ext.find('.') != std::string::npos) return {};
    return ext;
}

struct TListing {
    std::vector<std::string> Folders, Files;
};

// The folders and matching files of a folder, each once, in name order; hidden
// (dot) names only on request. An unreadable folder lists nothing.
TListing ListFolder(const std::string& Folder, const std::vector<std::string>& Patterns, bool ShowHidden) {
    TListing out;
    std::error_code ec;
    fs::directory_iterator it(Folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!ShowHidden && !name.empty() && name[0] == '.') continue;
        std::error_code ec2;
        if (it->is_directory(ec2)) {
            out.Folders.push_back(name);
            continue;
        }
        for (const std::string& p : Patterns)
            if (MatchesMask(name, p)) {
                out.Files.push_back(name);
                break;
            }
    }
    auto byName = [](const std::string& a, const std::string& b) {
        int c = AnsiCompareText(a, b);
        return c != 0 ? c < 0 : a < b;
    };
    std::sort(out.Folders.begin(), out.Folders.end(), byName);
    std::sort(out.Files.begin(), out.Files.end(), byName);
    return out;
}

std::string JoinPath(const std::string& Folder, const std::string& Name) {
    if (!Name.empty() && Name[0] == '/') return Name;
    return IncludeTrailingPathDelimiter(Folder) + Name;
}

// Folds "." and ".." and doubled separators without touching the file system.
std::string NormalPath(const std::string& Path) {
    std::string p = fs::path(Path).lexically_normal().string();
    if (p.size() > 1 && p.back() == '/') p.pop_back();
    return p.empty() ? std::string("/") : p;
}

class TFileDialogSession : public TFileDialogView {
public:
    explicit TFileDialogSession(TOpenDialog* Dialog);
    ~TFileDialogSession() override { TComponent::Free(Form); }

    TCommonDialogKind Kind() const override {
        return FDialog->IsSaveDialog() ? TCommonDialogKind::cdSave : TCommonDialogKind::cdOpen;
    }
    bool Accept() override;
    void Cancel() override { Form->ModalResult = mrCancel; }
    std::string Folder() const override { return FFolder; }
    std::vector<std::string> Items() const override;
    std::vector<std::string> FilterDescriptions() const override;
    int FilterIndex() const override { return FFilterIndex + 1; }
    void SelectFilter(int Index) override;
    std::string FileNameText() const override { return FName->GetText(); }
    void SetFileNameText(const std::string& Text) override { FName->SetText(Text); }
    void Activate(const std::string& Item) override;
    bool HasReadOnlyBox() const override { return FReadOnly != nullptr; }
    void SetReadOnlyChecked(bool Value) override {
        if (FReadOnly != nullptr) FReadOnly->SetChecked(Value);
    }

private:
    void Build();
    void OpenFolder(const std::string& Path);
    void Relist();
    bool Refuse(const std::string& Text);
    bool Ask(const std::string& Text);
    std::vector<std::string> Patterns() const;
    const TFileFilter* CurrentFilter() const {
        return FFilterIndex < int(FFilters.size()) ? &FFilters[size_t(FFilterIndex)] : nullptr;
    }

    TOpenDialog* FDialog;
    std::string FTitle;
    std::vector<TFileFilter> FFilters;
    int FFilterIndex = 0;
    std::string FCustomMask; // a typed wildcard name filters until the filter changes
    std::string FFolder;
    TLabel* FFolderLabel = nullptr;
    TDialogList* FList = nullptr;
    TEdit* FName = nullptr;
    TComboBox* FTypes = nullptr;
    TCheckBox* FReadOnly = nullptr;
};

TFileDialogSession::TFileDialogSession(TOpenDialog* Dialog) : FDialog(Dialog) {
    FTitle = Dialog->Title.empty() ? Dialog->DefaultTitle() : Dialog->Title;
    FFilters = ParseFileFilter(Dialog->Filter);
    FFilterIndex =
        Dialog->FilterIndex >= 1 && Dialog->FilterIndex <= int(FFilters.size()) ? Dialog->FilterIndex - 1 : 0;
    Build();
    // Start in InitialDir, else in the folder of FileName, else in the current folder.
    std::string start;
    std::string name = ExcludeTrailingPathDelimiter(Dialog->FileName);
    if (!Dialog->InitialDir.empty() && DirectoryExists(Dialog->InitialDir)) start = Dialog->InitialDir;
    else if (!ExtractFilePath(name).empty() && DirectoryExists(ExtractFileDir(name))) start = ExtractFileDir(name);
    else start = GetCurrentDir();
    FFolder = NormalPath(JoinPath(GetCurrentDir(), start));
    Relist();
    FName->SetText(ExtractFileName(name));
}

void TFileDialogSession::Build() {
    Form = NewDialogForm(FTitle, 460, 296, (FDialog->Options & ofEnableSizing) != 0);
    TForm* f = Form;
    f->Constraints.MinWidth = 400;
    f->Constraints.MinHeight = 300;
    auto label = [f](const std::string& Text, int X, int Y) {
        auto* l = new TLabel(f);
        l->SetCaption(Text);
        l->SetBounds(X, Y, 90, 17);
        l->SetParent(f);
        return l;
    };
    auto button = [f](const std::string& Text, int X, int Y, TAnchors A) {
        auto* b = new TButton(f);
        b->SetCaption(Text);
        b->SetBounds(X, Y, 75, 23);
        b->SetAnchors(A);
        b->SetParent(f);
        return b;
    };
    label("Look in:", 8, 12);
    FFolderLabel = label("", 80, 12);
    FFolderLabel->SetAutoSize(false);
    FFolderLabel->SetShowAccelChar(false); // a folder name may hold "&"

    FFolderLabel->SetBounds(80, 12, 290, 17);
    FFolderLabel->SetAnchors(akLeft | akTop | akRight);
    TButton* up = button("Up", 377, 8, akTop | akRight);
    up->OnClick = [this](TObject*) { OpenFolder(ExtractFileDir(FFolder)); };

    FList = new TDialogList(f);
    FList->SetBounds(8, 36, 444, 190);
    FList->SetAnchors(akLeft | akTop | akRight | akBottom);
    FList->SetParent(f);
    FList->OnChange = [this](TObject*) {
        int i = FList->GetItemIndex();
        if (i >= 0 && !FList->GetItems()[size_t(i)].Folder) FName->SetText(FList->GetItems()[size_t(i)].Text);
        if (FDialog->OnSelectionChange) FDialog->OnSelectionChange(FDialog);
    };
    FList->OnDblClick = [this](TObject*) {
        int i = FList->GetItemIndex();
        if (i >= 0) Activate(FList->GetItems()[size_t(i)].Text + (FList->GetItems()[size_t(i)].Folder ? "/" : ""));
    };
    FList->OnKeyDown = [this](TObject*, WORD& Key, TShiftState) {
        if (Key == VK_BACK) {
            OpenFolder(ExtractFileDir(FFolder));
            Key = 0;
        }
    };

    TLabel* nameLabel = label("File &name:", 8, 240);
    FName = new TEdit(f);
    FName->SetBounds(96, 236, 270, 21);
    FName->SetAnchors(akLeft | akBottom | akRight);
    FName->SetParent(f);

    TLabel* typeLabel = label("Files of &type:", 8, 268);
    FTypes = new TComboBox(f);
    FTypes->SetStyle(csDropDownList);
    FTypes->SetBounds(96, 264, 270, 21);
    FTypes->SetAnchors(akLeft | akBottom | akRight);
    FTypes->SetParent(f);
    nameLabel->SetFocusControl(FName);
    typeLabel->SetFocusControl(FTypes);
    for (const TFileFilter& flt : FFilters) FTypes->GetItems()->Add(flt.Description);
    FTypes->SetItemIndex(FFilters.empty() ? -1 : FFilterIndex);
    FTypes->OnChange = [this](TObject*) {
        if (FTypes->GetItemIndex() >= 0) SelectFilter(FTypes->GetItemIndex() + 1);
    };

    if (!(FDialog->Options & ofHideReadOnly)) {
        FReadOnly = new TCheckBox(f);
        FReadOnly->SetCaption("Open as &read-only");
        FReadOnly->SetBounds(96, 294, 200, 17);
        FReadOnly->SetAnchors(akLeft | akBottom);
        FReadOnly->SetChecked(FDialog->Options & ofReadOnly);
        FReadOnly->SetParent(f);
        f->SetClientHeight(318);
    }
    TButton* ok = button(FDialog->IsSaveDialog() ? "&Save" : "&Open", 377, 235, akRight | akBottom);
    ok->SetDefault(true);
    ok->OnClick = [this](TObject*) { Accept(); };
    TButton* cancel = button("Cancel", 377, 263, akRight | akBottom);
    cancel->Cancel = true;
    cancel->ModalResult = mrCancel;
    f->EndLoading();
    f->SetActiveControl(FName);
}

std::vector<std::string> TFileDialogSession::Patterns() const {
    if (!FCustomMask.empty()) return {FCustomMask};
    if (const TFileFilter* flt = CurrentFilter()) return flt->Patterns;
    return {"*"};
}

void TFileDialogSession::Relist() {
    TListing l = ListFolder(FFolder, Patterns(), (FDialog->Options & ofForceShowHidden) != 0);
    std::vector<TDialogList::TItem> items;
    for (auto& d : l.Folders) items.push_back({d, 0, true});
    for (auto& n : l.Files) items.push_back({n, 0, false});
    FList->SetItems(std::move(items));
    FFolderLabel->SetCaption(FFolder);
}

void TFileDialogSession::OpenFolder(const std::string& Path) {
    std::string p = NormalPath(JoinPath(FFolder, Path));
    if (p == FFolder || !DirectoryExists(p)) return;
    FFolder = p;
    Relist();
    if (FDialog->OnFolderChange) FDialog->OnFolderChange(FDialog);
}

std::vector<std::string> TFileDialogSession::Items() const {
    std::vector<std::string> out;
    for (auto& i : FList->GetItems()) out.push_back(i.Folder ? i.Text + "/" : i.Text);
    return out;
}

std::vector<std::string> TFileDialogSession::FilterDescriptions() const {
    std::vector<std::string> out;
    for (auto& f : FFilters) out.push_back(f.Description);
    return out;
}

void TFileDialogSession::SelectFilter(int Index) {
    if (Index < 1 || Index > int(FFilters.size())) return;
    bool changed = Index - 1 != FFilterIndex || !FCustomMask.empty();
    FFilterIndex = Index - 1;
    FCustomMask.clear();
    FTypes->SetItemIndex(FFilterIndex);
    if (!changed) return;
    Relist();
    if (FDialog->OnTypeChange) {
        FDialog->FilterIndex = Index;
        FDialog->OnTypeChange(FDialog);
    }
}

void TFileDialogSession::Activate(const std::string& Item) {
    if (!Item.empty() && Item.back() == '/') {
        OpenFolder(Item.substr(0, Item.size() - 1));
        return;
    }
    FName->SetText(Item);
    Accept();
}

bool TFileDialogSession::Refuse(const std::string& Text) {
    ShowMessageBox(Text, FTitle, MB_OK | MB_ICONWARNING);
    return false;
}

bool TFileDialogSession::Ask(const std::string& Text) {
    return ShowMessageBox(Text, FTitle, MB_YESNO | MB_ICONWARNING) == IDYES;
}

bool TFileDialogSession::Accept() {
    std::string text = Trim(FName->GetText());
    if (text.empty()) {
        // OK with an empty name opens the folder selected in the list.
        int i = FList->GetItemIndex();
        if (i >= 0 && FList->GetItems()[size_t(i)].Folder) OpenFolder(FList->GetItems()[size_t(i)].Text);
        return false;
    }
    std::string full = NormalPath(JoinPath(FFolder, text));
    if (HasWildcards(ExtractFileName(text))) {
        // A wildcard name filters the list of its folder.
        std::string folder = ExtractFileDir(full);
        FCustomMask = ExtractFileName(full);
        if (folder != FFolder && DirectoryExists(folder)) {
            FFolder = folder;
            if (FDialog->OnFolderChange) FDialog->OnFolderChange(FDialog);
        }
        Relist();
        FName->SetText(FCustomMask);
        return false;
    }
    if (DirectoryExists(full)) {
        OpenFolder(full);
        FName->SetText("");
        return false;
    }
    // A name without extension takes the filter's own extension, else DefaultExt;
    // an open dialog first looks for the name as typed.
    std::string defExt = FDialog->DefaultExt;
    if (!defExt.empty() && defExt[0] == '.') defExt.erase(0, 1);
    if (!defExt.empty() && ExtractFileExt(ExtractFileName(full)).empty() &&
        (FDialog->IsSaveDialog() || !FileExists(full))) {
        std::string ext = FCustomMask.empty() ? ConcreteExtension(CurrentFilter()) : std::string();
        full += "." + (ext.empty() ? defExt : ext);
    }
    TOpenOptions opts = FDialog->Options;
    bool exists = FileExists(full);
    if ((opts & (ofPathMustExist | ofFileMustExist)) && !DirectoryExists(ExtractFileDir(full)))
        return Refuse(full + "\nPath does not exist.\nCheck the path and try again.");
    if (!FDialog->IsSaveDialog()) {
        if (!exists && (opts & ofFileMustExist))
            return Refuse(full + "\nFile not found.\nCheck the file name and try again.");
        if (!exists && (opts & ofCreatePrompt) && !Ask(full + "\nThis file does not exist.\nDo you want to create it?"))
            return false;
    } else if (exists && (opts & ofOverwritePrompt) && !Ask(full + " already exists.\nDo you want to replace it?")) {
        return false;
    }
    std::string oldName = FDialog->FileName;
    FDialog->FileName = full;
    if (FDialog->OnCanClose) {
        bool canClose = true;
        FDialog->OnCanClose(FDialog, canClose);
        if (!canClose) {
            FDialog->FileName = oldName;
            return false;
        }
    }
    FDialog->Files = {full};
    if (FReadOnly != nullptr) {
        if (FReadOnly->GetChecked()) FDialog->Options |= ofReadOnly;
        else FDialog->Options &= ~TOpenOptions(ofReadOnly);
    }
    FDialog->FilterIndex = FFilterIndex + 1;
    std::string ext = ExtractFileExt(full);
    if (!ext.empty()) ext.erase(0, 1);
    if (!defExt.empty() && !SameText(ext, defExt)) FDialog->Options |= ofExtensionDifferent;
    else FDialog->Options &= ~TOpenOptions(ofExtensionDifferent);
    Form->ModalResult = mrOk;
    return true;
}

} // namespace

bool TOpenDialog::Execute() {
    // Nothing the dialog does may move the process's current folder.
    std::string cwd = GetCurrentDir();
    bool ok;
    {
        TFileDialogSession session(this);
        if (OnShow) OnShow(this);
        ok = RunCommonDialog(session) == mrOk;
        if (OnClose) OnClose(this);
    }
    if (GetCurrentDir() != cwd) SetCurrentDir(cwd);
    return ok;
}

} // namespace tess
