#pragma once
// A group box holding one office radio button per line of Items, laid out in
// Columns (1..16, filled top to bottom; mirrored right to left). ItemIndex is
// the selection (-1: none), kept within the items. OnClick fires once for
// each change of ItemIndex from code (never for an unchanged value) and for
// every click of a button, the selected one included; a button that reports
// its click twice (checked by its own release) fires it twice. The buttons
// take the group's look, Images and PictureContainer (both borrowed and
// forgotten when freed); a button the caller disabled stays disabled until
// the group's Enabled changes. While the group loads its stored state,
// ItemIndex and Items only store; Loaded builds and places the buttons once.
// The group owns its buttons and items.

#include "ui/controls/kitgroupbox.h"
#include "ui/controls/kitofficeradiobutton.h"

#include <functional>
#include <memory>
#include <vector>

namespace tess {

class TStringList;
class TStrings;
class TCustomKitOfficeRadioGroup;

using TEnabledEvent = std::function<void(TObject* Sender, int ItemIndex, bool& Enabled)>;

// A radio button made and placed by its group, never stored.
class TKitGroupButton : public TKitOfficeRadioButton {
public:
    explicit TKitGroupButton(TCustomKitOfficeRadioGroup* Group);
    ~TKitGroupButton() override;

protected:
    void KeyPress(char& Key) override;
    void KeyDown(WORD& Key, TShiftState Shift) override;

private:
    TCustomKitOfficeRadioGroup* FGroup; // the owner
};

class TCustomKitOfficeRadioGroup : public TKitGroupBox {
public:
    explicit TCustomKitOfficeRadioGroup(TComponent* AOwner);
    ~TCustomKitOfficeRadioGroup() override;
    void WndProc(TMessage& Message) override;

    TStrings* GetItems() const;
    void SetItems(TStrings* Value);
    int GetItemIndex() const { return FItemIndex; }
    void SetItemIndex(int Value);
    int GetColumns() const { return FColumns; }
    void SetColumns(int Value);
    void SetAlignment(kitoffice::TLeftRight Value) { FAlignment = Value, ArrangeButtons(); }
    void SetButtonVertAlign(kitoffice::TButtonVertAlign Value) { FButtonVertAlign = Value, ArrangeButtons(); }
    void SetEllipsis(bool Value) { FEllipsis = Value, ArrangeButtons(); }
    void SetShadowColor(TColor Value) { FShadowColor = Value, ArrangeButtons(); }
    void SetShadowOffset(int Value) { FShadowOffset = Value, ArrangeButtons(); }
    void SetDisabledFontColor(TColor Value) { FDisabledFontColor = Value; }
    // Also the group box's own Images; both reach every button.
    void SetImages(TCustomImageList* Value);
    html::TPictureContainer* GetPictureContainer() const { return FPictureContainer; }
    void SetPictureContainer(html::TPictureContainer* Value);
    bool GetThemed() const { return FThemed; }
    void SetThemed(bool Value);
    TEnabledEvent OnIsEnabled;
    virtual bool CanModify() { return true; }
    std::string GetVersion() const { return "1.2.1.0"; }

    int ButtonCount() const { return int(FButtons.size()); }
    TKitGroupButton* GetButton(int Index) const { return FButtons.at(size_t(Index)); }
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

    // ---- Streaming (kitofficeradiogroupstreaming.cpp)
    // Reads with the reading flag set, then makes the buttons once.
    void ReadState(TReader* Reader) override;
    // The buttons are made from Items, never stored.
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
    void DefinePublishedProperties(TFiler* Filer) override;
    bool IsReadingState() const { return FReading; }

private:
    bool FReading = false;
    // ---- end of streaming

protected:
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void CreateWnd() override;
    void ArrangeButtons();
    void UpdateButtons();

private:
    friend class TKitGroupButton;
    void ItemsChange(TObject* Sender);
    void ButtonClick(TObject* Sender);
    bool Reading() const { return FReading || HasState(csLoading) || HasState(csReading); }
    std::vector<TKitGroupButton*> FButtons; // owned by the group as their TComponent owner
    std::unique_ptr<TStringList> FItems;
    int FItemIndex = -1;
    int FColumns = 1;
    bool FUpdating = false;
    kitoffice::TLeftRight FAlignment = kitoffice::TLeftRight::taLeftJustify;
    kitoffice::TButtonVertAlign FButtonVertAlign = kitoffice::TButtonVertAlign::tlTop;
    bool FEllipsis = false;
    TColor FShadowColor = clSilver;
    int FShadowOffset = 1;
    TColor FDisabledFontColor = 0x808080;
    bool FThemed = false;
    html::TPictureContainer* FPictureContainer = nullptr; // borrowed
};

class TKitOfficeRadioGroup : public TCustomKitOfficeRadioGroup {
public:
    using TCustomKitOfficeRadioGroup::TCustomKitOfficeRadioGroup;
};

} // namespace tess
