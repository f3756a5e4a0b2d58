#include "platform/classlib/filectrl.h"

#include "platform/classlib/forms.h"
#include "platform/classlib/graphics.h"
#include "platform/classlib/stdctrls.h"
#include "platform/sys/exception.h"
#include "platform/sys/scopeguard.h"
#include "platform/sys/sysutils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

namespace tess {

namespace {

constexpr TColor kKey = clFuchsia;
// Room beside a drop-down row's text: the list's border and the row's inset.
constexpr int kDropDownTextMargin = 8;

// Small pictures drawn from rows of letters: k black, w white, g grey,
// s silver, y olive, Y yellow, b navy, B blue, . transparent.
void PaintRows(TBitmap* B, const char* const* Rows, int W, int H) {
    B->SetPixelFormat(pf24bit);
    B->SetSize(W, H);
    TCanvas* c = B->GetCanvas();
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            TColor col = kKey;
            switch (Rows[y][x]) {
            case 'k': col = clBlack; break;
            case 'w': col = clWhite; break;
            case 'g': col = clGray; break;
            case 's': col = clSilver; break;
            case 'y': col = clOlive; break;
            case 'Y': col = clYellow; break;
            case 'b': col = clNavy; break;
            case 'B': col = clBlue; break;
            case 'G': col = clGreen; break;
            default: break;
            }
            c->SetPixels(x, y, col);
        }
    B->SetTransparentColor(kKey);
    B->SetTransparent(true);
}

constexpr const char* kClosedFolder[] = {
    "................", "................", "..kkkkk.........", ".kYwYwYk........", "kkkkkkkkkkkkkk..",
    "kwYwYwYwYwYwYk..", "kYwYwYwYwYwYwk..", "kwYwYwYwYwYwYk..", "kYwYwYwYwYwYwk..", "kwYwYwYwYwYwYk..",
    "kYwYwYwYwYwYwk..", "kwYwYwYwYwYwYk..", "kkkkkkkkkkkkkk..", "................",
};
constexpr const char* kOpenedFolder[] = {
    "................", "................", "..kkkkk.........", ".kYYYYYk........", "kYYYYYYkkkkkkk..",
    "kYYYYYYYYYYYYk..", "kYYkkkkkkkkkkkkk", "kYkyyyyyyyyyyyyk", "kYkyyyyyyyyyyyk.", "kkyyyyyyyyyyyyk.",
    "kkyyyyyyyyyyyk..", "kyyyyyyyyyyyyk..", "kkkkkkkkkkkkkk..", "................",
};
constexpr const char* kFile[] = {
    "...kkkkkkk......", "...kwwwwwkk.....", "...kwwwwwkwk....", "...kwwwwwkkkk...", "...kwwwwwwwwk...",
    "...kwgggggwwk...", "...kwwwwwwwwk...", "...kwgggggwwk...", "...kwwwwwwwwk...", "...kwgggggwwk...",
    "...kwwwwwwwwk...", "...kwwwwwwwwk...", "...kkkkkkkkkk...", "................",
};
constexpr const char* kHardDisk[] = {
    "................", "................", "................", "................", "..kkkkkkkkkkkk..",
    ".kssssssssssssk.", "kwwwwwwwwwwwwwwk", "kssssssssssGGsgk", "kssssssssssssssk", "kggggggggggggggk",
    ".kkkkkkkkkkkkkk.", "................", "................", "................",
};
constexpr const char* kRemovable[] = {
    "................", "..kkkkkkkkkkkk..", "..kbbwwwwwwbbk..", "..kbbwwwwwwbbk..", "..kbbwwwwwwbbk..",
    "..kbbbbbbbbbbk..", "..kbbbbbbbbbbk..", "..kbbsssssbbbk..", "..kbbsskssbbbk..", "..kbbsskssbbbk..",
    "..kbbsssssbbbk..", "..kkkkkkkkkkkk..", "................", "................",
};
constexpr const char* kNetwork[] = {
    "................", "..kkkkkkkkkkkk..", ".kssssssssssssk.", "kwwwwwwwwwwwwwwk", "kssssssssssGGsgk",
    "kggggggggggggggk", ".kkkkkkkkkkkkkk.", ".......kk.......", ".......kk.......", "..kkkkkkkkkkkk..",
    "..k..........k..", ".kkk........kkk.", ".kkk........kkk.", "................",
};
constexpr const char* kCDROM[] = {
    "................", ".....kkkkkk.....", "...kkwwwwsskk...", "..kwwwwwwsssgk..", ".kwwwwwwssssggk.",
    ".kwwwwkkkksssgk.", "kwwwwk....kssggk", "kwwwwk....kssggk", ".kwwwwkkkksssgk.", ".kwwwwwssssssgk.",
    "..kwwwwssssggk..", "...kkssssggkk...", ".....kkkkkk.....", "................",
};
constexpr const char* kRAM[] = {
    "................", "................", "................", "kkkkkkkkkkkkkkkk", "kGGGGGGGGGGGGGGk",
    "kGkkGkkGkkGkkGGk", "kGkkGkkGkkGkkGGk", "kGGGGGGGGGGGGGGk", "kkkkkkkkkkkkkkkk", ".Y.Y.Y.Y.Y.Y.Y..",
    ".Y.Y.Y.Y.Y.Y.Y..", "................", "................", "................",
};

std::unique_ptr<TBitmap> NewGlyph(const char* const* Rows) {
    auto b = std::make_unique<TBitmap>();
    PaintRows(b.get(), Rows, 16, 14);
    return b;
}

TBitmap* Glyph(std::unique_ptr<TBitmap>& Slot, const char* const* Rows) {
    if (!Slot) Slot = NewGlyph(Rows);
    return Slot.get();
}

// A folder the lists can go to; EInOutError with the class library's text when not.
void CheckFolder(const std::string& Folder) {
    struct stat st;
    if (::stat(Folder.c_str(), &st) != 0) RaiseInOutError(errno == ENOENT ? ENOTDIR : errno);
    if (!S_ISDIR(st.st_mode)) RaiseInOutError(ENOTDIR);
    if (::access(Folder.c_str(), X_OK) != 0) RaiseInOutError(errno);
}

// Path against a folder, normalized as the lists keep folders.
std::string PathFrom(const std::string& Folder, const std::string& Path) {
    if (Path.empty()) return Folder;
    if (Path.front() == '/') return NormalizeFolder(Path);
    return NormalizeFolder(IncludeTrailingPathDelimiter(Folder) + Path);
}

std::string CaseOf(const std::string& S, TTextCase Case) {
    switch (Case) {
    case tcLowerCase: return AnsiLowerCaseFileName(S);
    case tcUpperCase: return AnsiUpperCaseFileName(S);
    default: return S;
    }
}

int CountSlashes(const std::string& S) {
    int n = 0;
    for (char c : S) n += c == '/';
    return n;
}

TBitmap* ObjectBitmap(TStrings* Items, int Index) { return dynamic_cast<TBitmap*>(Items->GetObject(Index)); }

void DrawGlyph(TCanvas* C, int X, const TRect& R, TBitmap* B) {
    if (B == nullptr) return;
    C->Draw(X, R.top + (R.bottom - R.top - B->GetHeight()) / 2, B);
}

int TextTop(TCanvas* C, const TRect& R, const std::string& S) {
    return R.top + (R.bottom - R.top - C->TextHeight(S.empty() ? "gh" : S)) / 2;
}

} // namespace

std::string MinimizeName(const std::string& FileName, TCanvas* Canvas, int MaxLen) {
    if (Canvas == nullptr || Canvas->TextWidth(FileName) <= MaxLen) return FileName;
    std::vector<std::string> parts = SplitFolderPath(ExtractFileDir(FileName));
    std::string name = ExtractFileName(FileName);
    // Leading folders go first, one at a time; the name stays whole.
    for (size_t drop = 1; drop < parts.size(); ++drop) {
        std::string s = "/...";
        for (size_t i = drop + 1; i < parts.size(); ++i) s += "/" + parts[i];
        s += "/" + name;
        if (Canvas->TextWidth(s) <= MaxLen) return s;
    }
    return ".../" + name;
}

// ---- TFileListBox

TFileListBox::TFileListBox(TComponent* AOwner) : TCustomListBox(AOwner) {
    FDirectory = NormalizeFolder(GetCurrentDir());
    SetStyle(lbOwnerDrawFixed);
    SetItemHeight(16);
    SetWidth(145);
    SetHeight(97);
    SetTabStop(true);
}

TFileListBox::~TFileListBox() {
    if (FDirList != nullptr) FDirList->FFileList = nullptr;
}

void TFileListBox::CreateWnd() {
    TCustomListBox::CreateWnd();
    // A folder gone since it was chosen leaves the list empty rather than the window unmade.
    try {
        ReadFileNames();
    } catch (const EInOutError&) {
    }
}

std::string TFileListBox::ExpandPath(const std::string& Path) const { return PathFrom(FDirectory, Path); }

void TFileListBox::SetDirectory(const std::string& Value) {
    std::string d = ExpandPath(Value);
    if (d == FDirectory) return;
    CheckFolder(d);
    std::string old = FDirectory;
    FDirectory = d;
    TScopeGuard undo([&] { FDirectory = old; });
    ReadFileNames();
    undo.Dismiss();
}

char TFileListBox::GetDrive() const {
    const TMountPoint* m = nullptr;
    std::vector<TMountPoint> drives;
    if (FDirList != nullptr && FDirList->FDriveCombo != nullptr) {
        m = DriveOfPath(FDirList->FDriveCombo->GetDrives(), FDirectory);
    } else {
        drives = ReadMountPoints();
        m = DriveOfPath(drives, FDirectory);
    }
    return m != nullptr ? m->Letter : 'c';
}

void TFileListBox::SetMask(const std::string& Value) {
    if (Value == FMask) return;
    FMask = Value;
    ReadFileNames();
}

void TFileListBox::SetFileType(TFileType Value) {
    if (Value == FFileType) return;
    FFileType = Value;
    ReadFileNames();
}

void TFileListBox::SetShowGlyphs(bool Value) {
    if (Value == FShowGlyphs) return;
    FShowGlyphs = Value;
    ReadFileNames();
    Invalidate();
}

TBitmap* TFileListBox::GetDirectoryBitmap() { return Glyph(FDirectoryBitmap, kClosedFolder); }
TBitmap* TFileListBox::GetFileBitmap() { return Glyph(FFileBitmap, kFile); }

void TFileListBox::ReadFileNames() {
    if (!HandleAllocated()) return;
    // The folder becomes the current one before anything changes, so a folder
    // that cannot be entered leaves the entries as they were.
    if (ChangesCurrentDir) ChDir(FDirectory);
    else CheckFolder(FDirectory);
    TStrings* items = GetItems();
    TCursor saved = Screen != nullptr ? Screen->GetCursor() : crDefault;
    items->BeginUpdate();
    {
        TScopeGuard restore([&] {
            items->EndUpdate();
            if (Screen != nullptr && Screen->GetCursor() != saved) Screen->SetCursor(saved);
        });
        items->Clear();
        ForEachFile(FDirectory, FMask, FFileType, [&](const TFileEntry& e) {
            int index = items->AddObject(e.IsDirectory() ? "[" + e.Name + "]" : e.Name, EntryObject(e.IsDirectory()));
            // A long read shows the hourglass.
            if (index == 100 && Screen != nullptr) Screen->SetCursor(crHourGlass);
        });
    }
    Change();
}

TObject* TFileListBox::EntryObject(bool IsFolder) {
    if (!FShowGlyphs) return nullptr;
    return IsFolder ? GetDirectoryBitmap() : GetFileBitmap();
}

void TFileListBox::Change() {
    if (OnChange) OnChange(this);
}

void TFileListBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) {
    (void)State;
    TCanvas* c = GetCanvas();
    c->FillRect(Rect);
    if (Index < 0 || Index >= GetItems()->GetCount()) return;
    std::string text = GetItems()->Get(Index);
    int x = Rect.left + 2;
    if (FShowGlyphs) {
        DrawGlyph(c, Rect.left + 1, Rect, ObjectBitmap(GetItems(), Index));
        x = Rect.left + 20;
    }
    c->TextOut(x, TextTop(c, Rect, text), text);
}

std::string TFileListBox::SelectedPath() {
    int i = GetItemIndex();
    if (i < 0 || i >= GetCount()) return {};
    return IncludeTrailingPathDelimiter(FDirectory) + GetItems()->Get(i);
}

std::string TFileListBox::GetFileName() { return SelectedPath(); }

void TFileListBox::ApplyFilePath(const std::string& EditText) {
    if (EditText.empty()) return;
    auto goTo = [this](const std::string& Folder) {
        if (FDirList != nullptr) FDirList->SetDirectory(Folder);
        else SetDirectory(Folder);
    };
    std::string name = ExtractFileName(EditText);
    if (!HasWildcards(name) && DirectoryExists(ExpandPath(EditText))) {
        goTo(ExpandPath(EditText));
        return;
    }
    std::string folder = ExtractFilePath(EditText);
    if (!folder.empty()) goTo(ExpandPath(folder));
    if (name.empty()) return;
    if (HasWildcards(name)) {
        SetMask(name);
        return;
    }
    TStrings* items = GetItems();
    int found = -1;
    for (int i = 0; i < items->GetCount() && found < 0; ++i)
        if (items->Get(i) == name) found = i;
    // The mask matches regardless of case; so does a typed name when no entry has its exact case.
    for (int i = 0; i < items->GetCount() && found < 0; ++i)
        if (AnsiSameText(items->Get(i), name)) found = i;
    if (found < 0) throw Exception("Invalid file name - " + EditText);
    SetItemIndex(found);
}

void TFileListBox::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomListBox::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FDirList) FDirList = nullptr;
}

// ---- TDirectoryListBox

TDirectoryListBox::TDirectoryListBox(TComponent* AOwner) : TCustomListBox(AOwner) {
    FDirectory = NormalizeFolder(GetCurrentDir());
    SetStyle(lbOwnerDrawFixed);
    SetItemHeight(16);
    SetWidth(145);
    SetHeight(97);
    SetTabStop(true);
}

TDirectoryListBox::~TDirectoryListBox() {
    if (FFileList != nullptr) FFileList->FDirList = nullptr;
    if (FDriveCombo != nullptr) FDriveCombo->FDirList = nullptr;
}

void TDirectoryListBox::CreateWnd() {
    TCustomListBox::CreateWnd();
    BuildList();
}

TBitmap* TDirectoryListBox::GetOpenedBitmap() { return Glyph(FOpenedBitmap, kOpenedFolder); }
TBitmap* TDirectoryListBox::GetCurrentBitmap() { return Glyph(FCurrentBitmap, kOpenedFolder); }
TBitmap* TDirectoryListBox::GetClosedBitmap() { return Glyph(FClosedBitmap, kClosedFolder); }

int TDirectoryListBox::CurrentIndex() const { return int(SplitFolderPath(FDirectory).size()) - 1; }

void TDirectoryListBox::BuildList() {
    if (!HandleAllocated()) return;
    TStrings* items = GetItems();
    std::vector<std::string> parts = SplitFolderPath(FDirectory);
    items->BeginUpdate();
    items->Clear();
    for (size_t i = 0; i + 1 < parts.size(); ++i) items->AddObject(parts[i], GetOpenedBitmap());
    items->AddObject(parts.back(), GetCurrentBitmap());
    for (const std::string& sub : ListSubfolders(FDirectory)) items->AddObject(sub, GetClosedBitmap());
    items->EndUpdate();
    SetItemIndex(int(parts.size()) - 1);
}

void TDirectoryListBox::SetDirectory(const std::string& Value) {
    std::string d = PathFrom(FDirectory, Value);
    if (d != FDirectory) {
        CheckFolder(d);
        FDirectory = d;
        BuildList();
        Change();
    }
    // The linked lists follow even when this one was already there.
    if (FFileList != nullptr) FFileList->SetDirectory(FDirectory);
    if (FDriveCombo != nullptr) FDriveCombo->ShowDrive(GetDrive());
}

char TDirectoryListBox::GetDrive() const {
    std::vector<TMountPoint> own;
    const std::vector<TMountPoint>* drives = &own;
    if (FDriveCombo != nullptr) drives = &FDriveCombo->GetDrives();
    else own = ReadMountPoints();
    const TMountPoint* m = DriveOfPath(*drives, FDirectory);
    return m != nullptr ? m->Letter : 'c';
}

void TDirectoryListBox::SetDrive(char Value) {
    char letter = char(std::tolower(static_cast<unsigned char>(Value)));
    if (letter == GetDrive()) return;
    std::vector<TMountPoint> drives = FDriveCombo != nullptr ? FDriveCombo->GetDrives() : ReadMountPoints();
    const TMountPoint* m = DriveOfLetter(drives, letter);
    // The system's "not ready" for a drive that is not there.
    if (m == nullptr) throw EInOutError("I/O error 21", 21);
    std::string root = m->Root;
    SetDirectory(root);
}

void TDirectoryListBox::SetFileList(TFileListBox* Value) {
    if (Value == FFileList) return;
    if (FFileList != nullptr) {
        FFileList->FDirList = nullptr;
        RemoveFreeNotification(FFileList);
    }
    FFileList = Value;
    if (Value == nullptr) return;
    if (Value->FDirList != nullptr && Value->FDirList != this) Value->FDirList->FFileList = nullptr;
    Value->FDirList = this;
    FreeNotification(Value);
    if (!HasState(csLoading)) Value->SetDirectory(FDirectory);
}

void TDirectoryListBox::SetDirLabel(TLabel* Value) {
    if (Value == FDirLabel) return;
    if (FDirLabel != nullptr) RemoveFreeNotification(FDirLabel);
    FDirLabel = Value;
    if (Value != nullptr) FreeNotification(Value);
    ShowInLabel();
}

void TDirectoryListBox::ShowInLabel() {
    if (FDirLabel == nullptr) return;
    // Measured in the label's font on a scratch bitmap: the label has no canvas outside painting.
    TBitmap scratch;
    scratch.SetSize(1, 1);
    scratch.GetCanvas()->GetFont()->Assign(FDirLabel->GetFont());
    int width = FDirLabel->GetAutoSize() ? INT32_MAX / 2 : FDirLabel->GetWidth();
    FDirLabel->SetCaption(MinimizeName(FDirectory, scratch.GetCanvas(), width));
}

void TDirectoryListBox::SetTextCase(TTextCase Value) {
    if (Value == FTextCase) return;
    FTextCase = Value;
    Invalidate();
}

std::string TDirectoryListBox::DisplayCase(const std::string& Name) const { return CaseOf(Name, FTextCase); }

std::string TDirectoryListBox::GetItemPath(int Index) {
    std::vector<std::string> parts = SplitFolderPath(FDirectory);
    if (Index < 0 || Index >= GetCount()) return {};
    if (Index < int(parts.size())) return JoinFolderPath(parts, size_t(Index) + 1);
    return IncludeTrailingPathDelimiter(FDirectory) + GetItems()->Get(Index);
}

void TDirectoryListBox::OpenCurrent() {
    int i = GetItemIndex();
    if (i >= 0) SetDirectory(GetItemPath(i));
}

void TDirectoryListBox::Change() {
    ShowInLabel();
    if (OnChange) OnChange(this);
}

void TDirectoryListBox::DblClick() {
    OpenCurrent();
    TCustomListBox::DblClick();
}

void TDirectoryListBox::KeyPress(char& Key) {
    TCustomListBox::KeyPress(Key);
    if (Key == '\r') {
        OpenCurrent();
        Key = 0;
    }
}

void TDirectoryListBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) {
    (void)State;
    TCanvas* c = GetCanvas();
    c->FillRect(Rect);
    if (Index < 0 || Index >= GetItems()->GetCount()) return;
    TBitmap* b = ObjectBitmap(GetItems(), Index);
    // The path's folders step in one level each; subfolders sit one step below the folder.
    int indent = Index * 4 + 2;
    if (b != nullptr && b == FClosedBitmap.get()) indent = CountSlashes(FDirectory) * 4 + 6;
    DrawGlyph(c, Rect.left + indent, Rect, b);
    std::string text = DisplayCase(GetItems()->Get(Index));
    c->TextOut(Rect.left + 16 + indent + 4, TextTop(c, Rect, text), text);
}

void TDirectoryListBox::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomListBox::Notification(AComponent, Operation);
    if (Operation != TOperation::opRemove) return;
    if (AComponent == FFileList) FFileList = nullptr;
    if (AComponent == FDriveCombo) FDriveCombo = nullptr;
    if (AComponent == FDirLabel) FDirLabel = nullptr;
}

// ---- TDriveComboBox

TDriveComboBox::TDriveComboBox(TComponent* AOwner) : TCustomComboBox(AOwner) {
    SetStyle(csOwnerDrawFixed);
    SetItemHeight(16);
    SetWidth(145);
    SetTabStop(true);
    FDrives = ReadMountPoints(MountTable);
    const TMountPoint* m = DriveOfPath(FDrives, NormalizeFolder(GetCurrentDir()));
    FDrive = m != nullptr ? m->Letter : 'c';
}

TDriveComboBox::~TDriveComboBox() {
    if (FDirList != nullptr) FDirList->FDriveCombo = nullptr;
}

void TDriveComboBox::CreateWnd() {
    TCustomComboBox::CreateWnd();
    BuildList();
}

TBitmap* TDriveComboBox::GetDriveBitmap(TDriveType Type) {
    static constexpr const char* const* kRows[7] = {kHardDisk, kHardDisk, kRemovable, kHardDisk,
                                                    kNetwork,  kCDROM,    kRAM};
    int i = int(Type);
    return Glyph(FDriveBitmaps[i], kRows[i]);
}

void TDriveComboBox::BuildList() {
    FDrives = ReadMountPoints(MountTable);
    TStrings* items = GetItems();
    items->BeginUpdate();
    items->Clear();
    for (const TMountPoint& d : FDrives) {
        std::string letter(1, d.Letter);
        items->AddObject(CaseOf(letter, FTextCase) + ": " + d.Root, GetDriveBitmap(d.Type));
    }
    items->EndUpdate();
    ShowDrive(FDrive);
}

// Entries and drives share their order; a subclass may word the entries as it likes.
int TDriveComboBox::IndexOfDrive(char Letter) const {
    for (size_t i = 0; i < FDrives.size(); ++i)
        if (FDrives[i].Letter == Letter) return int(i);
    return -1;
}

void TDriveComboBox::ShowDrive(char Value) {
    FDrive = char(std::tolower(static_cast<unsigned char>(Value)));
    int i = IndexOfDrive(FDrive);
    if (i != GetItemIndex()) SetItemIndex(i);
}

void TDriveComboBox::SetDrive(char Value) {
    char letter = char(std::tolower(static_cast<unsigned char>(Value)));
    if (letter == FDrive) return;
    ShowDrive(letter);
    if (FDirList != nullptr) FDirList->SetDrive(letter);
}

void TDriveComboBox::Click() {
    int i = GetItemIndex();
    if (i >= 0 && size_t(i) < FDrives.size()) SetDrive(FDrives[size_t(i)].Letter);
    TCustomComboBox::Click();
}

void TDriveComboBox::SetDirList(TDirectoryListBox* Value) {
    if (Value == FDirList) return;
    if (FDirList != nullptr) {
        FDirList->FDriveCombo = nullptr;
        RemoveFreeNotification(FDirList);
    }
    FDirList = Value;
    if (Value == nullptr) return;
    if (Value->FDriveCombo != nullptr && Value->FDriveCombo != this) Value->FDriveCombo->FDirList = nullptr;
    Value->FDriveCombo = this;
    FreeNotification(Value);
    // The folder list shows where things are; the drive list follows it.
    ShowDrive(Value->GetDrive());
}

void TDriveComboBox::SetTextCase(TTextCase Value) {
    if (Value == FTextCase) return;
    FTextCase = Value;
    if (HandleAllocated()) BuildList();
}

void TDriveComboBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) {
    (void)State;
    TCanvas* c = GetCanvas();
    c->FillRect(Rect);
    if (Index < 0 || Index >= GetItems()->GetCount()) return;
    DrawGlyph(c, Rect.left + 1, Rect, ObjectBitmap(GetItems(), Index));
    std::string text = GetItems()->Get(Index);
    c->TextOut(Rect.left + 22, TextTop(c, Rect, text), text);
}

void TDriveComboBox::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomComboBox::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FDirList) FDirList = nullptr;
}

// ---- TFilterComboBox

TFilterComboBox::TFilterComboBox(TComponent* AOwner) : TCustomComboBox(AOwner) {
    SetStyle(csDropDownList);
    SetWidth(145);
    SetTabStop(true);
    BuildList();
}

TFilterComboBox::~TFilterComboBox() = default;

void TFilterComboBox::CreateWnd() {
    TCustomComboBox::CreateWnd();
    if (GetItemIndex() < 0 && GetItems()->GetCount() > 0) SetItemIndex(0);
}

void TFilterComboBox::SetFilter(const std::string& Value) {
    if (Value == FFilter) return;
    FFilter = Value;
    BuildList();
}

void TFilterComboBox::BuildList() {
    std::vector<std::string> parts;
    std::string_view rest = FFilter;
    while (!rest.empty()) {
        size_t p = rest.find('|');
        parts.emplace_back(rest.substr(0, p));
        if (p == std::string_view::npos) break;
        rest.remove_prefix(p + 1);
    }
    FMasks.clear();
    TStrings* items = GetItems();
    items->BeginUpdate();
    items->Clear();
    for (size_t i = 0; i < parts.size(); i += 2) {
        if (parts[i].empty() && (i + 1 >= parts.size() || parts[i + 1].empty())) continue;
        items->Add(parts[i]);
        FMasks.push_back(i + 1 < parts.size() && !parts[i + 1].empty() ? parts[i + 1] : parts[i]);
    }
    items->EndUpdate();
    SetItemIndex(FMasks.empty() ? -1 : 0);
}

std::string TFilterComboBox::GetMask() {
    int i = GetItemIndex();
    return i >= 0 && i < int(FMasks.size()) ? FMasks[size_t(i)] : std::string("*.*");
}

void TFilterComboBox::SetFileList(TFileListBox* Value) {
    if (Value == FFileList) return;
    if (FFileList != nullptr) RemoveFreeNotification(FFileList);
    FFileList = Value;
    if (Value != nullptr) FreeNotification(Value);
}

void TFilterComboBox::DropDown() {
    // Filter descriptions list their patterns and run far wider than the
    // field; the list shows them whole, as far as the screen allows.
    TMeasureCanvas m(GetFont());
    if (m.Valid()) {
        int widest = 0;
        for (int i = 0; i < GetItems()->GetCount(); ++i)
            widest = std::max(widest, m.Canvas().TextWidth(GetItems()->Get(i)));
        int width = widest + kDropDownTextMargin;
        if (GetItems()->GetCount() > GetDropDownCount()) width += GetSystemMetrics(SM_CXVSCROLL);
        RECT work = GetWorkArea();
        SetDroppedWidth(std::min<int>(width, work.right - work.left));
    }
    TCustomComboBox::DropDown();
}

void TFilterComboBox::Click() {
    if (FFileList != nullptr) FFileList->SetMask(GetMask());
    TCustomComboBox::Click();
}

void TFilterComboBox::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomComboBox::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FFileList) FFileList = nullptr;
}

} // namespace tess
