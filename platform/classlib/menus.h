#pragma once
// Menu items and pop-up menus. A pop-up menu shows as a borderless window above
// everything else; it does not take the focus: while it is open it listens to
// the keys of the focused window and holds the mouse capture, and it closes on a
// click outside, on Escape or when the focus moves on. A chosen item's OnClick
// runs from the message loop after the menu has closed.

#include "platform/classlib/component.h"
#include "platform/classlib/controls.h"
#include "platform/sys/wintypes.h"

#include <memory>
#include <string>
#include <vector>

namespace tess {

// A key with its modifiers in one number: the virtual key in the low byte.
using TShortCut = WORD;
enum : TShortCut { scNone = 0, scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000 };
TShortCut ShortCut(WORD Key, TShiftState Shift);
void ShortCutToKey(TShortCut Value, WORD& Key, TShiftState& Shift);
// "Ctrl+C", "Shift+Del", "F2"; empty for scNone.
std::string ShortCutToText(TShortCut Value);

// A caption's accelerator: the character after a single "&" ("&&" is a plain
// "&"), upper-cased; 0 when there is none.
char GetHotkey(const std::string& Caption);
// The caption as shown, without the accelerator marks.
std::string StripHotkey(const std::string& Caption);

inline const char* const cLineCaption = "-";

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;

    const std::string& GetCaption() const { return FCaption; }
    void SetCaption(const std::string& Value) { FCaption = Value; }
    // A caption of "-" makes the item a separator line.
    bool IsLine() const { return FCaption == cLineCaption; }
    bool Enabled = true;
    bool Checked = false;
    bool Visible = true;
    // Drawn in bold; the item Return chooses when nothing is highlighted.
    bool Default = false;
    TShortCut ShortCut = scNone;
    std::string Hint;
    TNotifyEvent OnClick;

    // The sub-items; an item owns them and frees them with itself.
    int Count() const { return int(FItems.size()); }
    TMenuItem* Items(int Index) const { return FItems.at(size_t(Index)); }
    TMenuItem* GetParent() const { return FParent; }
    void Add(TMenuItem* Item);
    void Insert(int Index, TMenuItem* Item);
    // Takes an item out without freeing it.
    void Remove(TMenuItem* Item);
    void Delete(int Index);
    void Clear();
    int IndexOf(const TMenuItem* Item) const;
    // The sub-item with this caption (accelerator marks ignored), or null.
    TMenuItem* Find(const std::string& ACaption) const;
    // The visible, enabled item at any depth below this one with that shortcut, or null.
    TMenuItem* FindShortCut(TShortCut Value) const;

    // Runs OnClick when the item is enabled.
    virtual void Click();

private:
    std::string FCaption;
    TMenuItem* FParent = nullptr;
    std::vector<TMenuItem*> FItems;

public:
    // Lets a chosen item's posted click see whether the item still exists.
    std::shared_ptr<bool> Alive = std::make_shared<bool>(true);
};

// A menu item made with its caption and click handler, for building menus in code.
TMenuItem* NewItem(TComponent* Owner, const std::string& Caption, TShortCut Shortcut, const TNotifyEvent& OnClick,
                   bool Enabled = true);
TMenuItem* NewLine(TComponent* Owner);

enum class TPopupAlignment { paLeft, paRight, paCenter };

class TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(TComponent* AOwner);
    ~TPopupMenu() override;

    TMenuItem* GetItems() const { return FItems.get(); }
    // Opens the menu with its corner at the screen point (moved to stay on the
    // screen); OnPopup runs first and may change the items. Returns at once.
    virtual void Popup(int X, int Y);
    // Closes the menu without choosing.
    void CloseMenu();
    bool IsOpen() const;
    // The window of the open menu's first level, or null.
    HWND GetWindowHandle() const;
    // The highlighted item of the deepest open level, or null.
    TMenuItem* GetHighlighted() const;
    // Clicks the item a key with its modifiers is the shortcut of; false when
    // no item has it.
    bool IsShortCut(WORD Key, TShiftState Shift);

    TPopupAlignment Alignment = TPopupAlignment::paLeft;
    bool AutoPopup = true;
    // The control the menu was last opened for.
    TComponent* PopupComponent = nullptr;
    TNotifyEvent OnPopup;
    // Runs when the menu closes, chosen or not.
    TNotifyEvent OnClose;

protected:
    virtual void DoPopup(TObject* Sender);

private:
    std::unique_ptr<TMenuItem> FItems;
};

// Opens Menu for Control at a screen point when the menu pops up automatically;
// false when there is no menu or it does not.
bool ShowControlPopupMenu(TControl* Control, TPopupMenu* Menu, TPoint Screen);

} // namespace tess
