#pragma once
// TKitEdit: the pack's one-line edit with a typed value. The window always holds
// Prefix + value + Suffix; Text reads and writes the value alone. The edit type
// filters typed and pasted characters (kiteditkeys.cpp), number types keep
// their format with the locale's separators as the class library reports them
// (DecimalSeparator, ThousandSeparator, read at each use), and the edit keeps a
// modified state, an error state from validation and the focus-time text that
// Escape restores. Around it: an attached TLabel at one of thirteen positions
// that shows and hides with the edit, a look-up popup of matching entries
// (kiteditlookup.cpp) and the storage of the text and look-up history in an
// ini file (TPersistence). The flat look (no border, the parent's colour, text
// margins clear of the underline) is applied when Flat is set, when loading
// ends, and again after every move or resize.
//
// The edit owns its label, label font, look-up settings, storage settings and
// popup (all freed with it). Nothing raises to the caller: a text that does not
// convert reads as 0, a refused key or paste changes nothing.

#include "platform/classlib/dragdrop.h"
#include "platform/classlib/edits.h"
#include "platform/classlib/forms.h"
#include "platform/classlib/graphics.h"
#include "platform/classlib/listboxes.h"
#include "platform/classlib/stdctrls.h"
#include "ui/controls/kiteditvalue.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tess::kitedit {

enum class TKitEditType {
    etString,
    etNumeric,
    etFloat,
    etUppercase,
    etMixedCase,
    etLowerCase,
    etPassword,
    etMoney,
    etRange,
    etHex,
    etAlphaNumeric,
    etValidChars,
};
using enum TKitEditType;
enum class TEditAlign { eaLeft, eaRight, eaDefault, eaCenter };
using enum TEditAlign;
enum class TPrecisionDisplay { pdNormal, pdShortest };
using enum TPrecisionDisplay;
// The last is spelled as the stored window definitions spell it.
enum class TLabelPosition {
    lpLeftTop,
    lpLeftCenter,
    lpLeftBottom,
    lpTopLeft,
    lpBottomLeft,
    lpLeftTopLeft,
    lpLeftCenterLeft,
    lpLeftBottomLeft,
    lpTopCenter,
    lpBottomCenter,
    lpRightTop,
    lpRightCenter,
    lpRighBottom,
};
using enum TLabelPosition;
enum class TPersistenceLocation { plInifile, plRegistry };
using enum TPersistenceLocation;

using TValueValidateEvent = std::function<void(TObject* Sender, const std::string& Value, bool& IsValid)>;
using TClipboardEvent = std::function<void(TObject* Sender, const std::string& Value, bool& Allow)>;
using TLookupSelectEvent = std::function<void(TObject* Sender, std::string& Value)>;
using TLookupIndexSelectEvent = std::function<void(TObject* Sender, int Index, std::string& Value)>;
using TURLClickEvent = std::function<void(TObject* Sender, const std::string& URL, bool& Show)>;

class TLookupSettings : public TPersistent {
public:
    TLookupSettings();
    // The writers copy the given lists.
    TStringList* GetDisplayList() const { return FDisplayList.get(); }
    void SetDisplayList(TStrings* Value) { FDisplayList->Assign(Value); }
    TStringList* GetValueList() const { return FValueList.get(); }
    void SetValueList(TStrings* Value) { FValueList->Assign(Value); }
    int GetNumChars() const { return FNumChars; }
    void SetNumChars(int Value) {
        if (Value >= 1) FNumChars = Value;
    }
    void Assign(TPersistent* Source) override;

    int DisplayCount = 4;
    TColor Color = clWindow;
    bool Enabled = false;
    bool CaseSensitive = false;
    bool History = false;
    bool Multi = false;
    char Separator = ';';

private:
    std::unique_ptr<TStringList> FDisplayList, FValueList;
    int FNumChars = 2;
};

class TPersistence : public TPersistent {
public:
    bool Enable = false;
    std::string Key; // ini file name; empty: the program's path with ".INI"
    std::string Section;
    TPersistenceLocation Location = plInifile;
};

// One row a look-up offers: the display text and its index in DisplayList.
struct TLookupMatch {
    std::string Text;
    int Index = -1;
};
// The DisplayList entries that start with Word (case folded unless
// CaseSensitive), sorted as the list shows them.
std::vector<TLookupMatch> LookupMatches(const TLookupSettings& Settings, const std::string& Word);

// The look-up popup: a top-most hint window holding the list.
class TListHintWindow : public THintWindow {
public:
    explicit TListHintWindow(TComponent* AOwner);
    TListBox* ListControl = nullptr; // owned as a component
    void WndProc(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;
};

// Where a label of size LW x LH stands for an edit at L, T, W, H; TW is the
// width of the label's text.
TPoint LabelPlace(TLabelPosition Position, int L, int T, int W, int H, int LW, int LH, int TW, int Margin);

class TKitEdit : public TCustomEdit {
public:
    explicit TKitEdit(TComponent* AOwner);
    ~TKitEdit() override;

    // The value without the affixes; writing formats it by type (see SetText).
    std::string GetText() override;
    void SetText(const std::string& Value) override;
    void SetEnabled(bool Value) override;
    // Also the colour the edit returns to after focus, error and disabled colours.
    void SetColor(TColor Value);
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void SetParent(TWinControl* AParent) override;

    TKitEditType GetEditType() const { return FEditType; }
    void SetEditType(TKitEditType Value);
    int GetPrecision() const { return FPrecision; }
    void SetPrecision(int Value);
    TPrecisionDisplay GetPrecisionDisplay() const { return FPrecisionDisplay; }
    void SetPrecisionDisplay(TPrecisionDisplay Value);
    bool GetAutoThousandSeparator() const { return FAutoThousandSeparator; }
    void SetAutoThousandSeparator(bool Value);
    const std::string& GetPrefix() const { return FPrefix; }
    void SetPrefix(const std::string& Value);
    const std::string& GetSuffix() const { return FSuffix; }
    void SetSuffix(const std::string& Value);
    TEditAlign GetEditAlign() const { return FEditAlign; }
    void SetEditAlign(TEditAlign Value);
    bool GetCanUndo() const { return FCanUndo; }
    void SetCanUndo(bool Value);

    double GetValueAsFloat();
    void SetValueAsFloat(double Value);
    void SetValueAsInteger(int64_t Value);

    // The user changed the value since it was last set.
    bool GetModifiedState() const { return FIsModified; }
    void SetModifiedState(bool Value);
    bool GetErrorState() const { return FIsError; }
    void SetErrorState(bool Value);
    // Runs DoValidate; a call from inside it answers true at once.
    bool ValidateValue(const std::string& Value);
    virtual bool IsURL(const std::string& Value);
    std::string GetVersion() const { return "2.8.2.1"; }

    // Label.
    TLabel* GetLabel() const { return FLabel; }
    std::string GetLabelCaption() const;
    void SetLabelCaption(const std::string& Value);
    TLabelPosition GetLabelPosition() const { return FLabelPosition; }
    void SetLabelPosition(TLabelPosition Value);
    int GetLabelMargin() const { return FLabelMargin; }
    void SetLabelMargin(int Value);
    bool GetLabelTransparent() const { return FLabelTransparent; }
    void SetLabelTransparent(bool Value);
    bool GetLabelAlwaysEnabled() const { return FLabelAlwaysEnabled; }
    void SetLabelAlwaysEnabled(bool Value);
    TFont* GetLabelFont() const { return FLabelFont.get(); }
    void UpdateLabel();

    TLookupSettings* GetLookup() const { return FLookup.get(); }
    TPersistence* GetPersistence() const { return FPersistence.get(); }
    TListHintWindow* GetLookupWindow() const { return FLookupWindow; }
    bool LookupShowing() const;
    virtual void LoadPersist();
    virtual void SavePersist();
    // The ini file and section the storage uses, after the defaults.
    std::string PersistFile() const;
    std::string PersistSection() const;

    // Pixels kept free at the text's right and left.
    void SetMargins(int Left, int Right);

    // Appearance (kiteditpaint.cpp).
    bool GetFlat() const { return FFlatStyle; }
    void SetFlatStyle(bool Value);
    bool GetLinkLook() const { return FLinkLook; }
    // The parent shows through the edit's background.
    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    // Hot-tracked border while the mouse is inside or the edit is active.
    bool GetFocusBorder() const { return FFocusBorder; }
    void SetFocusBorder(bool Value);
    // The hint shows a value wider than the edit.
    bool HintShowLargeText = false;
    // These writers store and repaint when the value changed.
    TColor GetFlatLineColor() const { return FFlatLineColor; }
    void SetFlatLineColor(TColor Value) { Store(FFlatLineColor, Value); }
    bool GetFlatParentColor() const { return FFlatParentColor; }
    void SetFlatParentColor(bool Value) { Store(FFlatParentColor, Value); }
    bool GetSoftBorder() const { return FSoftBorder; }
    void SetSoftBorder(bool Value) { Store(FSoftBorder, Value); }
    TColor FocusBorderColor = clNone;
    // The red zigzag under the value's characters Pos .. Pos + Len - 1.
    int GetErrorMarkerPos() const { return FErrorMarkerPos; }
    void SetErrorMarkerPos(int Value) { Store(FErrorMarkerPos, Value); }
    int GetErrorMarkerLen() const { return FErrorMarkerLen; }
    void SetErrorMarkerLen(int Value) { Store(FErrorMarkerLen, Value); }
    bool AutoFocus = false;
    TURLClickEvent OnURLClick;
    TNotifyEvent OnMouseEnter, OnMouseLeave;

    bool Signed = false;
    bool AllowNumericNullValue = false;
    bool ExcelStyleDecimalSeparator = false;
    int LengthLimit = 0;
    bool TabOnFullLength = false;
    bool ReturnIsTab = false;
    bool ShowModified = false;
    bool ShowError = false;
    bool ShowURL = false;
    std::string ValidChars;
    // Grey text shown while the value is empty and the edit unfocused.
    const std::string& GetEmptyText() const { return FEmptyText; }
    void SetEmptyText(const std::string& Value) { Store(FEmptyText, Value); }
    TColor FocusColor = clNone;
    TColor FocusFontColor = clWindowText;
    TColor ErrorColor = clRed;
    TColor ErrorFontColor = clWhite;
    TColor ModifiedColor = clHighlight;
    // Shown at once by a disabled edit.
    TColor GetDisabledColor() const { return FDisabledColor; }
    void SetDisabledColor(TColor Value);
    TColor URLColor = clBlue;
    // The silver frame of a disabled edit.
    bool GetDisabledBorder() const { return FDisabledBorder; }
    void SetDisabledBorder(bool Value);
    bool FocusLabel = false;
    int FocusWidthInc = 0;
    TEditAlign FocusAlign = eaDefault;

    TValueValidateEvent OnValueValidate;
    TClipboardEvent OnClipboardCopy, OnClipboardCut, OnClipboardPaste;
    TLookupSelectEvent OnLookupSelect;
    TLookupIndexSelectEvent OnLookupIndexSelect;
    TNotifyEvent OnLabelClick, OnLabelDblClick;

    void WndProc(TMessage& Message) override;

    // Text drag and drop (kiteditdragdrop.cpp): with OleDropTarget the edit
    // takes text dropped from any drag source; with OleDropSource its
    // selection can be dragged out, moved or (with Ctrl) copied.
    bool GetOleDropTarget() const { return FOleDropTarget; }
    void SetOleDropTarget(bool Value);
    bool OleDropSource = false;
    // Where the one-pixel drop caret stands; (-1, -1) at rest.
    TPoint GetDropCaret() const { return FDropCaret; }
    // The character index under a client point.
    int CharAtPoint(int X, int Y);
    // Inserts a dropped text at a screen point (its first line only); Copy
    // keeps the selection when the edit is its own source.
    void DropTextAt(POINT Screen, const std::string& Text, bool Copy);
    void MoveDropCaret(POINT Screen);

protected:
    virtual void DoValidate(const std::string& Value, bool& Valid);
    void Change() override;
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

    // The whole window text, affixes included, and its writer (no formatting).
    std::string WindowText() { return TCustomEdit::GetText(); }
    void SetWindowTextRaw(const std::string& Full);
    // Selection and caret in value positions (window positions less the prefix).
    void GetSel(int& Start, int& End);
    void SetSel(int Start, int End);
    void SelectValue();
    bool WholeValueSelected();
    void ThousandSeparatorRewrite();
    void ReformatValue();
    void UpdateLookup();
    void PickLookup();
    void HideLookup();
    void ApplyColors();
    // The flat look of a flat edit. Changing: it was not flat before (the
    // shown colour becomes the one to return to); else it is applied again
    // after a move or resize (the parent's colour, the margins).
    void ApplyFlat(bool Changing);

    // Key and clipboard handling (kiteditkeys.cpp).
    void WMChar(TMessage& Message);
    void WMKeyDown(TMessage& Message);
    void CMWantSpecialKey(TMessage& Message);
    void CNCommand(TMessage& Message);
    void WMLButtonUp(TMessage& Message);
    void WMCopy(TMessage& Message);
    void WMCut(TMessage& Message);
    void WMPaste(TMessage& Message);
    void WMSetFocus(TMessage& Message);
    void WMKillFocus(TMessage& Message);
    void WMPaint(TMessage& Message);
    void WMNCPaint(TMessage& Message);
    void CNCtlColor(TMessage& Message);
    void CMHintShow(TMessage& Message);
    // The border over the whole window, frame included (see WMNCPaint).
    void DrawBorder();
    // Repaints the whole window, frame included.
    void RepaintFrame();
    // A width change of -1 and +1 so the whole window, frame included, repaints.
    void NudgeWidth();
    void CMMouseEnter(TMessage& Message);
    void CMMouseLeave(TMessage& Message);
    // Link look on or off as IsURL says (only with ShowURL).
    void UpdateLinkLook();
    void SetLinkLook(bool On);
    // The count of integer digits: before the decimal separator, thousand
    // separators and, for signed number types, "-" left out.
    int IntegerPartLength(const std::string& Value) const;
    bool IsNumberType() const { return FEditType == etNumeric || FEditType == etFloat || FEditType == etMoney; }
    void ToggleSign();
    // Runs the class library's handling of a character.
    void AcceptChar(TMessage& Message);
    template <class T>
    void Store(T& Field, const T& Value) {
        if (Field == Value) return;
        Field = Value;
        Invalidate();
    }

    bool FSkipNextSpecialKey = false;
    bool FSuppressNextChange = false;
    bool FCutInProgress = false;
    std::string FFocusText;
    TColor FNormalColor = clWindow;
    TColor FNormalFontColor = clWindowText;

private:
    void WMLButtonDown(TMessage& Message);
    void WMMouseMove(TMessage& Message);
    bool DragArmedRelease(TMessage& Message);
    void RegisterDropTarget();
    // A drag loop may still hold the target: it must not reach a freed edit.
    void ForgetDropTarget();
    void SetDropCaret(TPoint Value);
    TComRef<IDropTarget> FDropTarget;
    bool FOleDropTarget = false, FDropTargetRegistered = false, FDraggingOut = false, FDragArmed = false;
    TPoint FDropCaret{-1, -1};
    bool FDroppedInPlace = false; // dropped on its own selection: nothing moves

    TKitEditType FEditType = etString;
    int FPrecision = 0;
    TPrecisionDisplay FPrecisionDisplay = pdNormal;
    bool FAutoThousandSeparator = true;
    std::string FPrefix, FSuffix;
    TEditAlign FEditAlign = eaLeft;
    TEditAlign FSavedAlign = eaLeft;
    bool FCanUndo = true;
    bool FIsModified = false;
    bool FIsError = false;
    bool FValidating = false;
    bool FFocused = false;
    std::string FWindowText; // kept while the window is re-created
    int FLeftMargin = 0, FRightMargin = 0;
    bool FFlatStyle = false;
    bool FFlatShown = false; // the flat look is in force (not while only stored)
    bool FLinkLook = false;
    bool FMouseInside = false;
    TBorderStyle FSavedBorderStyle = TBorderStyle::bsSingle;
    bool FTransparent = false;
    bool FFocusBorder = false;
    TColor FFlatLineColor = clBlack;
    bool FFlatParentColor = true;
    bool FSoftBorder = false;
    int FErrorMarkerPos = 0, FErrorMarkerLen = 0;
    std::string FEmptyText;
    TColor FDisabledColor = clSilver;
    bool FDisabledBorder = true;
    int FLoadHeight = -1; // Height given while loading, applied again at its end

    TLabel* FLabel = nullptr; // owned as a component
    std::unique_ptr<TFont> FLabelFont;
    TLabelPosition FLabelPosition = lpLeftTop;
    int FLabelMargin = 4;
    bool FLabelAlwaysEnabled = false;
    bool FLabelTransparent = false;

    std::unique_ptr<TLookupSettings> FLookup;
    std::unique_ptr<TPersistence> FPersistence;
    TListHintWindow* FLookupWindow = nullptr; // owned as a component
    TPoint FLookupAt{};
    std::vector<int> FLookupIndex; // DisplayList index of each row shown
};

} // namespace tess::kitedit
