#pragma once
// The open and save file dialogs (and their picture variants) as our own modal
// forms: a folder, its folders and files, a file-name field, a filter list and
// OK/Cancel. The dialogs never change the process's current folder.

#include "platform/classlib/commondialogs.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tess {

enum TOpenOption : uint32_t {
    ofReadOnly = 1u << 0,
    ofOverwritePrompt = 1u << 1,
    ofHideReadOnly = 1u << 2,
    ofNoChangeDir = 1u << 3,
    ofShowHelp = 1u << 4,
    ofNoValidate = 1u << 5,
    ofAllowMultiSelect = 1u << 6,
    ofExtensionDifferent = 1u << 7,
    ofPathMustExist = 1u << 8,
    ofFileMustExist = 1u << 9,
    ofCreatePrompt = 1u << 10,
    ofShareAware = 1u << 11,
    ofNoReadOnlyReturn = 1u << 12,
    ofNoTestFileCreate = 1u << 13,
    ofNoNetworkButton = 1u << 14,
    ofNoLongNames = 1u << 15,
    ofOldStyleDialog = 1u << 16,
    ofNoDereferenceLinks = 1u << 17,
    ofEnableIncludeNotify = 1u << 18,
    ofEnableSizing = 1u << 19,
    ofDontAddToRecent = 1u << 20,
    ofForceShowHidden = 1u << 21,
};
using TOpenOptions = uint32_t;

// One entry of a filter string "description|pattern;pattern|...".
struct TFileFilter {
    std::string Description;
    std::vector<std::string> Patterns;
};
// The pairs of a filter string; a description without its pattern is dropped.
std::vector<TFileFilter> ParseFileFilter(const std::string& Filter);

class TOpenDialog : public TCommonDialog {
public:
    explicit TOpenDialog(TComponent* AOwner);
    bool Execute() override;

    // The chosen file, a full path after OK; on entry, the name shown (its folder
    // is the starting folder when InitialDir is empty).
    std::string FileName;
    // With ofAllowMultiSelect the chosen files; otherwise FileName alone.
    std::vector<std::string> Files;
    // Added (without its dot) to a typed name that has none.
    std::string DefaultExt;
    std::string Filter;
    // 1-based; 0 or out of range starts on the first filter. Read back after OK.
    int FilterIndex = 1;
    // The starting folder; empty starts in the current folder.
    std::string InitialDir;
    // Empty gives the dialog's own title ("Open" or "Save As").
    std::string Title;
    // After OK, ofExtensionDifferent tells whether the name's extension differs
    // from DefaultExt.
    TOpenOptions Options = ofHideReadOnly | ofEnableSizing;
    TNotifyEvent OnFolderChange;
    TNotifyEvent OnSelectionChange;
    TNotifyEvent OnTypeChange;
    // Asked with FileName set to the choice; false keeps the dialog up.
    std::function<void(TObject* Sender, bool& CanClose)> OnCanClose;

    // The dialog's own title and kind, given by the class.
    virtual std::string DefaultTitle() const { return "Open"; }
    virtual bool IsSaveDialog() const { return false; }
    virtual bool IsPictureDialog() const { return false; }
};

class TSaveDialog : public TOpenDialog {
public:
    using TOpenDialog::TOpenDialog;
    std::string DefaultTitle() const override { return "Save As"; }
    bool IsSaveDialog() const override { return true; }
};

// The open and save dialogs with a picture filter as their default.
class TOpenPictureDialog : public TOpenDialog {
public:
    explicit TOpenPictureDialog(TComponent* AOwner);
    bool IsPictureDialog() const override { return true; }
};

class TSavePictureDialog : public TSaveDialog {
public:
    explicit TSavePictureDialog(TComponent* AOwner);
    bool IsPictureDialog() const override { return true; }
};

// The filter of the picture dialogs: every picture format the program reads.
std::string GraphicFilter();

// A file dialog on screen as a test sees it and drives it.
class TFileDialogView : public TCommonDialogView {
public:
    // The folder listed, with no trailing "/" (except the root).
    virtual std::string Folder() const = 0;
    // Folders (with a trailing "/") then files of the folder that the filter shows.
    virtual std::vector<std::string> Items() const = 0;
    virtual std::vector<std::string> FilterDescriptions() const = 0;
    virtual int FilterIndex() const = 0; // 1-based
    virtual void SelectFilter(int Index) = 0;
    virtual std::string FileNameText() const = 0;
    // As if typed into the name field.
    virtual void SetFileNameText(const std::string& Text) = 0;
    // As if a listed item were double-clicked: a folder opens, a file is chosen.
    virtual void Activate(const std::string& Item) = 0;
    // The "Open as read-only" box, shown unless ofHideReadOnly; ofReadOnly after OK.
    virtual bool HasReadOnlyBox() const = 0;
    virtual void SetReadOnlyChecked(bool Value) = 0;
};

} // namespace tess
