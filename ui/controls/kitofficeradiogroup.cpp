#include "ui/controls/kitofficeradiogroup.h"

#include "platform/classlib/graphics.h"
#include "platform/sys/lists.h"

#include <algorithm>

namespace tess {

namespace {
constexpr int kMaxColumns = 16;
constexpr int kButtonLeft = 8;
} // namespace

TKitGroupButton::TKitGroupButton(TCustomKitOfficeRadioGroup* Group) : TKitOfficeRadioButton(Group), FGroup(Group) {
    Group->FButtons.push_back(this);
    SetVisible(false);
    SetEnabled(Group->GetEnabled());
    SetParentShowHint(false);
    OnClick = [Group](TObject* Sender) { Group->ButtonClick(Sender); };
    SetParent(Group);
}

TKitGroupButton::~TKitGroupButton() {
    auto& list = FGroup->FButtons;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TKitGroupButton::KeyPress(char& Key) {
    TKitOfficeRadioButton::KeyPress(Key);
    FGroup->KeyPress(Key);
    if ((Key == '\b' || Key == ' ') && !FGroup->CanModify()) Key = 0;
}

void TKitGroupButton::KeyDown(WORD& Key, TShiftState Shift) {
    TKitOfficeRadioButton::KeyDown(Key, Shift);
    FGroup->KeyDown(Key, Shift);
}

TCustomKitOfficeRadioGroup::TCustomKitOfficeRadioGroup(TComponent* AOwner)
    : TKitGroupBox(AOwner), FItems(std::make_unique<TStringList>()) {
    ControlStyle = csSetCaption | csDoubleClicks;
    FItems->OnChange = [this](TObject* Sender) { ItemsChange(Sender); };
}

TCustomKitOfficeRadioGroup::~TCustomKitOfficeRadioGroup() {
    FItems->OnChange = nullptr;
    while (!FButtons.empty()) delete FButtons.back();
}

TStrings* TCustomKitOfficeRadioGroup::GetItems() const { return FItems.get(); }

void TCustomKitOfficeRadioGroup::SetItems(TStrings* Value) { FItems->Assign(Value); }

void TCustomKitOfficeRadioGroup::SetItemIndex(int Value) {
    if (Reading()) {
        FItemIndex = Value;
        return;
    }
    Value = std::clamp(Value, -1, ButtonCount() - 1);
    if (Value == FItemIndex) return;
    if (FItemIndex >= 0) {
        FUpdating = true;
        FButtons[size_t(FItemIndex)]->SetChecked(false);
        FUpdating = false;
    }
    FItemIndex = Value;
    if (FItemIndex < 0) return;
    FUpdating = true;
    FButtons[size_t(FItemIndex)]->SetChecked(true);
    FUpdating = false;
    Click();
}

void TCustomKitOfficeRadioGroup::ButtonClick(TObject* Sender) {
    if (FUpdating) return;
    auto it = std::find(FButtons.begin(), FButtons.end(), Sender);
    if (it == FButtons.end()) return;
    FItemIndex = int(it - FButtons.begin());
    Click();
}

void TCustomKitOfficeRadioGroup::SetImages(TCustomImageList* Value) {
    TKitGroupBox::SetImages(Value);
    ArrangeButtons();
}

void TCustomKitOfficeRadioGroup::SetPictureContainer(html::TPictureContainer* Value) {
    if (FPictureContainer) FPictureContainer->RemoveFreeNotification(this);
    FPictureContainer = Value;
    if (FPictureContainer) FPictureContainer->FreeNotification(this);
    ArrangeButtons();
}

void TCustomKitOfficeRadioGroup::Notification(TComponent* AComponent, TOperation Operation) {
    TKitGroupBox::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FPictureContainer) FPictureContainer = nullptr;
}

void TCustomKitOfficeRadioGroup::SetColumns(int Value) {
    Value = std::clamp(Value, 1, kMaxColumns);
    if (Value == FColumns) return;
    FColumns = Value;
    ArrangeButtons();
    Invalidate();
}

void TCustomKitOfficeRadioGroup::SetThemed(bool Value) {
    if (FThemed == Value) return;
    FThemed = Value;
    ArrangeButtons();
}

void TCustomKitOfficeRadioGroup::ItemsChange(TObject*) {
    if (Reading()) return;
    if (FItemIndex >= FItems->GetCount()) FItemIndex = FItems->GetCount() - 1;
    UpdateButtons();
}

void TCustomKitOfficeRadioGroup::UpdateButtons() {
    int count = FItems->GetCount();
    while (ButtonCount() < count) new TKitGroupButton(this);
    while (ButtonCount() > count) delete FButtons.back();
    FUpdating = true;
    for (int i = 0; i < count; ++i) {
        FButtons[size_t(i)]->SetCaption(FItems->Get(i));
        FButtons[size_t(i)]->SetChecked(i == FItemIndex);
    }
    FUpdating = false;
    ArrangeButtons();
    Invalidate();
}

void TCustomKitOfficeRadioGroup::ArrangeButtons() {
    if (Reading() || !HandleAllocated() || FButtons.empty()) return;
    int tm = 0;
    {
        TMeasureCanvas m(GetFont());
        if (m.Valid()) tm = m.Canvas().TextHeight("0");
    }
    int count = ButtonCount();
    int rows = (count + FColumns - 1) / FColumns;
    int columnWidth = (GetWidth() - 10) / FColumns;
    int available = GetHeight() - tm - 5;
    int rowHeight = available / rows;
    int top = (available % rows) / 2 + tm + 1 - (GetCaption().empty() ? tm / 2 : 0);
    for (int i = 0; i < count; ++i) {
        TKitGroupButton* b = FButtons[size_t(i)];
        b->SetBiDiMode(GetBiDiMode());
        b->SetAlignment(FAlignment);
        b->SetButtonVertAlign(FButtonVertAlign);
        b->SetEllipsis(FEllipsis);
        b->SetShadowOffset(FShadowOffset);
        b->SetShadowColor(FShadowColor);
        b->SetDisabledFontColor(FDisabledFontColor);
        b->SetThemed(FThemed);
        b->SetImages(GetImages());
        b->SetPictureContainer(FPictureContainer);
        bool enabled = GetEnabled() && b->GetEnabled();
        if (TEnabledEvent h = OnIsEnabled) h(this, i, enabled);
        b->SetEnabled(enabled);
        int x = (i / rows) * columnWidth + kButtonLeft;
        if (b->UseRightToLeftAlignment()) x = GetClientWidth() - x - columnWidth;
        b->SetBounds(x, (i % rows) * rowHeight + top, columnWidth, rowHeight);
        b->SetVisible(true);
    }
}

void TCustomKitOfficeRadioGroup::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    TKitGroupBox::SetBounds(ALeft, ATop, AWidth, AHeight);
    ArrangeButtons();
}

void TCustomKitOfficeRadioGroup::CreateWnd() {
    TKitGroupBox::CreateWnd();
    ArrangeButtons(); // buttons made before the window are placed now
}

void TCustomKitOfficeRadioGroup::Loaded() {
    TKitGroupBox::Loaded();
    if (FItemIndex >= FItems->GetCount()) FItemIndex = FItems->GetCount() - 1;
    UpdateButtons();
}

void TCustomKitOfficeRadioGroup::WndProc(TMessage& Message) {
    TKitGroupBox::WndProc(Message);
    switch (Message.Msg) {
    case CM_ENABLEDCHANGED:
        for (TKitGroupButton* b : FButtons) b->SetEnabled(GetEnabled());
        break;
    case CM_FONTCHANGED: ArrangeButtons(); break;
    default: break;
    }
}

} // namespace tess
