#pragma once
// The file-system controls: a list of the files of a folder, a list of the
// folders on the way to a folder and below it, a list of drives and a list of
// file filters. They are linked the usual way: the drive list drives the folder
// list (DirList), the folder list drives the file list (FileList), and the
// filter list sets the file list's mask (FileList).
//
// Paths use "/"; drives are mount points (see filelisting.h for the letters).
// The file list makes the folder it reads the process's current folder, so a
// name taken from it opens relative to it.

#include "platform/classlib/comboboxes.h"
#include "platform/classlib/filelisting.h"
#include "platform/classlib/listboxes.h"

#include <memory>
#include <string>
#include <vector>

namespace tess {

class TBitmap;
class TLabel;
class TDirectoryListBox;
class TDriveComboBox;

// How the folder and drive lists show names. Names are case sensitive here, so
// the folder list shows them as they are unless told otherwise.
enum TTextCase { tcLowerCase, tcUpperCase, tcAsIs };

// Shortens a path to fit MaxLen pixels of Canvas's font by replacing leading
// folders with "...": "/home/u/.../raw/a.cr2"; the file name is kept whole.
std::string MinimizeName(const std::string& FileName, TCanvas* Canvas, int MaxLen);

class TFileListBox : public TCustomListBox {
public:
    explicit TFileListBox(TComponent* AOwner);
    ~TFileListBox() override;

    // The folder listed (absolute, without a trailing "/"). Setting it reads it
    // again; a folder that cannot be entered raises EInOutError and changes nothing.
    std::string GetDirectory() const { return FDirectory; }
    void SetDirectory(const std::string& Value);
    // The drive letter of the folder.
    char GetDrive() const;
    // Patterns separated by ";" ("*.cr2;*.nef"), matched regardless of case.
    std::string GetMask() const { return FMask; }
    void SetMask(const std::string& Value);
    TFileType GetFileType() const { return FFileType; }
    void SetFileType(TFileType Value);
    // Small folder and file pictures before the names.
    bool GetShowGlyphs() const { return FShowGlyphs; }
    void SetShowGlyphs(bool Value);

    // The selected file with its folder; empty when none is selected.
    std::string GetFileName();
    // Applies a path the way ApplyFilePath does.
    void SetFileName(const std::string& Value) { ApplyFilePath(Value); }
    // The folder joined with the selected name by one "/"; empty when nothing is selected.
    std::string SelectedPath();
    // A typed or stored path: its folder part becomes the folder (through the
    // linked folder list when there is one), a last part with "*" or "?"
    // becomes the mask, a folder is opened, and another name is selected; a name
    // that is not listed raises Exception "Invalid file name - %s".
    void ApplyFilePath(const std::string& EditText);
    void ApplyPath(const std::string& Text) { ApplyFilePath(Text); }

    // Reads the folder again.
    void Rescan() { ReadFileNames(); }

    // Off for lists that must leave the process's current folder alone (the
    // file dialogs); on, reading a folder makes it the current folder.
    bool ChangesCurrentDir = true;

    TNotifyEvent OnChange; // after every read of the folder

protected:
    // Refills the entries from the folder; nothing while there is no window.
    virtual void ReadFileNames();
    // The object an entry carries: with ShowGlyphs, the picture of a folder or a file.
    virtual TObject* EntryObject(bool IsFolder);
    // The change notification after a read.
    virtual void Change();
    void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) override;
    void CreateWnd() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // The pictures ShowGlyphs shows; the objects of the entries.
    TBitmap* GetDirectoryBitmap();
    TBitmap* GetFileBitmap();
    // The folder a relative path is taken against.
    std::string ExpandPath(const std::string& Path) const;

private:
    friend class TDirectoryListBox;
    std::string FDirectory;
    std::string FMask = "*.*";
    TFileType FFileType = ftNormal;
    bool FShowGlyphs = false;
    TDirectoryListBox* FDirList = nullptr; // the folder list that drives this one
    std::unique_ptr<TBitmap> FDirectoryBitmap, FFileBitmap;
};

class TDirectoryListBox : public TCustomListBox {
public:
    explicit TDirectoryListBox(TComponent* AOwner);
    ~TDirectoryListBox() override;

    // The folder shown (absolute, without a trailing "/"). Setting it to
    // something that is not a folder raises EInOutError and changes nothing; a
    // linked file list moves along, a linked drive list follows the drive.
    std::string GetDirectory() const { return FDirectory; }
    void SetDirectory(const std::string& Value);
    // The drive of the folder. Choosing another drive goes to its mount point;
    // a drive that is not there or cannot be read raises EInOutError.
    char GetDrive() const;
    void SetDrive(char Value);
    TFileListBox* GetFileList() const { return FFileList; }
    void SetFileList(TFileListBox* Value);
    // A label that shows the folder, shortened to its width.
    TLabel* GetDirLabel() const { return FDirLabel; }
    void SetDirLabel(TLabel* Value);
    TTextCase GetTextCase() const { return FTextCase; }
    void SetTextCase(TTextCase Value);
    // A name as the list shows it (TextCase).
    std::string DisplayCase(const std::string& Name) const;

    // The folder of an entry: the path up to an opened folder, or the folder
    // joined with a closed subfolder.
    std::string GetItemPath(int Index);
    // Opens the selected entry (double click, Return).
    void OpenCurrent();
    // Reads the subfolders again.
    void Rescan() { BuildList(); }
    // The entry of the folder shown; the opened folders come before it, its
    // subfolders after it.
    int CurrentIndex() const;

    TNotifyEvent OnChange; // the folder changed

protected:
    // Refills the entries: "/", each folder of the path, the folder itself, then
    // its subfolders; their objects are the opened, current and closed bitmaps.
    virtual void BuildList();
    virtual void Change();
    void DblClick() override;
    void KeyPress(char& Key) override;
    void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) override;
    void CreateWnd() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    TBitmap* GetOpenedBitmap();
    TBitmap* GetCurrentBitmap();
    TBitmap* GetClosedBitmap();

private:
    friend class TDriveComboBox;
    friend class TFileListBox;
    void ShowInLabel();
    std::string FDirectory;
    TFileListBox* FFileList = nullptr;
    TDriveComboBox* FDriveCombo = nullptr; // the drive list that drives this one
    TLabel* FDirLabel = nullptr;
    TTextCase FTextCase = tcAsIs;
    std::unique_ptr<TBitmap> FOpenedBitmap, FCurrentBitmap, FClosedBitmap;
};

class TDriveComboBox : public TCustomComboBox {
public:
    explicit TDriveComboBox(TComponent* AOwner);
    ~TDriveComboBox() override;

    // The selected drive letter. Choosing one moves the linked folder list to
    // it, which raises EInOutError for a drive that cannot be read.
    char GetDrive() const { return FDrive; }
    void SetDrive(char Value);
    TDirectoryListBox* GetDirList() const { return FDirList; }
    void SetDirList(TDirectoryListBox* Value);
    TTextCase GetTextCase() const { return FTextCase; }
    void SetTextCase(TTextCase Value);
    // The drives listed, in list order.
    const std::vector<TMountPoint>& GetDrives() const { return FDrives; }
    // Where the drives are read from; a test gives a table of its own.
    std::string MountTable = "/proc/self/mounts";
    // Reads the drives again.
    void Rescan() { BuildList(); }

protected:
    // Refills the entries "c: /", "d: /home", ..., one for each of GetDrives
    // in its order (a subclass may reword them); their objects are the
    // pictures of the drive kinds.
    virtual void BuildList();
    // The user chose an entry: it becomes the drive.
    void Click() override;
    void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) override;
    void CreateWnd() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    TBitmap* GetDriveBitmap(TDriveType Type);

private:
    friend class TDirectoryListBox;
    // Selects the entry of the drive without moving the folder list.
    void ShowDrive(char Value);
    int IndexOfDrive(char Letter) const;
    char FDrive = 0;
    TDirectoryListBox* FDirList = nullptr;
    TTextCase FTextCase = tcLowerCase;
    std::vector<TMountPoint> FDrives;
    std::unique_ptr<TBitmap> FDriveBitmaps[7];
};

class TFilterComboBox : public TCustomComboBox {
public:
    explicit TFilterComboBox(TComponent* AOwner);
    ~TFilterComboBox() override;

    // Pairs "description|mask|description|mask"; a description without a mask
    // stands for itself.
    std::string GetFilter() const { return FFilter; }
    void SetFilter(const std::string& Value);
    // The mask of the selected filter; "*.*" when none is selected.
    std::string GetMask();
    TFileListBox* GetFileList() const { return FFileList; }
    // The file list takes the mask of each filter the user chooses.
    void SetFileList(TFileListBox* Value);

protected:
    void Click() override;
    void CreateWnd() override;
    // Widens the list to its longest description before it shows.
    void DropDown() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void BuildList();
    std::string FFilter = "All files (*.*)|*.*";
    std::vector<std::string> FMasks;
    TFileListBox* FFileList = nullptr;
};

} // namespace tess
