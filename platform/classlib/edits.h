#pragma once
// Edits: TCustomEdit over the standard "EDIT" window class (see
// platform/window/stdclasses/editclass.h), TEdit, and the several-line TCustomMemo and
// TMemo with their Lines.
//
// Every real change of the text gives one OnChange: through EN_CHANGE while the
// window exists, through CM_TEXTCHANGED before it does. Setting Text to the
// value it has does nothing. Positions (SelStart, SelLength) are byte offsets
// into the UTF-8 text.

#include "platform/classlib/stdctrls.h"
#include "platform/sys/lists.h"

#include <memory>
#include <string>

namespace tess {

class TPopupMenu;

enum class TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TCustomEdit : public TWinControl {
public:
    explicit TCustomEdit(TComponent* AOwner);

    // Bytes the user may type or paste; 0 for no limit.
    int GetMaxLength() const { return FMaxLength; }
    void SetMaxLength(int Value);
    bool GetReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    // Shown for every character; 0 shows the text. A password is never copied out.
    char GetPasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(char Value);
    bool GetModified();
    void SetModified(bool Value);
    int GetSelStart();
    void SetSelStart(int Value);
    int GetSelLength();
    void SetSelLength(int Value);
    std::string GetSelText();
    void SetSelText(const std::string& Value);
    // The whole text is selected when the focus arrives from the keyboard.
    bool AutoSelect = true;
    // The selection shows only while the edit has the focus.
    bool GetHideSelection() const { return FHideSelection; }
    void SetHideSelection(bool Value);
    // The height follows the font.
    bool GetAutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    // A single border with Ctl3D (the control's) is the sunken 2-pixel client edge, else a line.
    // Typed and pasted text goes through the OEM code page and back.
    bool GetOEMConvert() const { return FOEMConvert; }
    void SetOEMConvert(bool Value);
    TEditCharCase GetCharCase() const { return FCharCase; }
    void SetCharCase(TEditCharCase Value);
    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);

    void Clear();
    void SelectAll();
    void ClearSelection();
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    void Undo();
    bool CanUndo();
    void ClearUndo();
    // Copies the selected text with a closing zero into Buffer (BufSize bytes with
    // the zero); returns the bytes copied without it.
    int GetSelTextBuf(char* Buffer, int BufSize);

    // A right click opens the control's PopupMenu, or the standard one (Undo,
    // Cut, Copy, Paste, Delete, Select All) when it has none.
    // The standard menu as the last right click built it, or null.
    TPopupMenu* GetStandardMenu() const { return FStandardMenu; }

    TNotifyEvent OnChange;
    void WndProc(TMessage& Message) override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void Loaded() override;
    virtual void Change();
    void AdjustHeight();
    bool FCreating = false;

private:
    int FMaxLength = 0;
    bool FReadOnly = false;
    char FPasswordChar = 0;
    bool FModified = false;
    int FSelStart = 0, FSelLength = 0; // kept while there is no window
    bool FHideSelection = true;
    bool FAutoSize = true;
    TBorderStyle FBorderStyle = TBorderStyle::bsSingle;
    bool FOEMConvert = false;
    TEditCharCase FCharCase = TEditCharCase::ecNormal;
    TAlignment FAlignment = TAlignment::taLeftJustify;
    TPopupMenu* FStandardMenu = nullptr; // owned as a component
    void ShowContextMenu(const TPoint& Screen);
};

class TEdit : public TCustomEdit {
public:
    using TCustomEdit::TCustomEdit;
};

class TCustomMemo : public TCustomEdit {
public:
    explicit TCustomMemo(TComponent* AOwner);
    ~TCustomMemo() override;

    // The text as lines; changing them changes the text.
    TStrings* GetLines() { return FLines.get(); }
    void SetLines(TStrings* Value);
    TScrollStyle GetScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle Value);
    // Kept for the window definitions that set it; lines are not wrapped.
    bool GetWordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value) { FWordWrap = Value; }
    // Return types a line break (else it goes to the form); Tab types a tab.
    bool WantReturns = true;
    bool WantTabs = false;
    // The caret as column (x) and line (y).
    TPoint GetCaretPos();

    void WndProc(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void KeyPress(char& Key) override;

private:
    std::unique_ptr<TStrings> FLines;
    TScrollStyle FScrollBars = TScrollStyle::ssNone;
    bool FWordWrap = false;
};

class TMemo : public TCustomMemo {
public:
    using TCustomMemo::TCustomMemo;
};

} // namespace tess
