#include "platform/classlib/actions.h"

#include "platform/classlib/controls.h"

#include <algorithm>

namespace tess {

// ---------------------------------------------------------------- TBasicAction

TBasicAction::TBasicAction(TComponent* AOwner) : TComponent(AOwner) {}

TBasicAction::~TBasicAction() {
    for (TBasicActionLink* l : ClientsSnapshot()) l->ActionFreed();
    FClients.clear();
}

bool TBasicAction::Execute() {
    TNotifyEvent h = OnExecute; // the handler may free this action
    if (!h) return false;
    h(this);
    return true;
}

void TBasicAction::RegisterChanges(TBasicActionLink* Value) {
    if (Value != nullptr && std::find(FClients.begin(), FClients.end(), Value) == FClients.end())
        FClients.push_back(Value);
}

void TBasicAction::UnRegisterChanges(TBasicActionLink* Value) {
    FClients.erase(std::remove(FClients.begin(), FClients.end(), Value), FClients.end());
}

void TBasicAction::Change() {
    for (TBasicActionLink* l : ClientsSnapshot()) l->Change();
    if (OnChange) OnChange(this);
}

// ---------------------------------------------------------------- TCustomAction

TCustomAction::TCustomAction(TComponent* AOwner) : TBasicAction(AOwner) {}

bool TCustomAction::Execute() { return FEnabled && TBasicAction::Execute(); }

void TCustomAction::SetCaption(const std::string& Value) {
    if (Value == FCaption) return;
    for (TBasicActionLink* l : ClientsSnapshot()) l->SetCaption(Value);
    FCaption = Value;
    Change();
}

void TCustomAction::SetChecked(bool Value) {
    if (FChecking || Value == FChecked) return;
    FChecking = true;
    for (TBasicActionLink* l : ClientsSnapshot()) l->SetChecked(Value);
    FChecked = Value;
    FChecking = false;
    Change();
}

void TCustomAction::SetEnabled(bool Value) {
    if (Value == FEnabled) return;
    for (TBasicActionLink* l : ClientsSnapshot()) l->SetEnabled(Value);
    FEnabled = Value;
    Change();
}

void TCustomAction::SetGroupIndex(int Value) {
    if (Value == FGroupIndex) return;
    for (TBasicActionLink* l : ClientsSnapshot()) l->SetGroupIndex(Value);
    FGroupIndex = Value;
    Change();
}

void TCustomAction::SetHint(const std::string& Value) {
    if (Value == FHint) return;
    for (TBasicActionLink* l : ClientsSnapshot()) l->SetHint(Value);
    FHint = Value;
    Change();
}

void TCustomAction::SetVisible(bool Value) {
    if (Value == FVisible) return;
    for (TBasicActionLink* l : ClientsSnapshot()) l->SetVisible(Value);
    FVisible = Value;
    Change();
}

// ---------------------------------------------------------------- links

TBasicActionLink::~TBasicActionLink() {
    if (FAction != nullptr) FAction->UnRegisterChanges(this);
}

void TBasicActionLink::SetAction(TBasicAction* Value) {
    if (Value == FAction) return;
    if (FAction != nullptr) FAction->UnRegisterChanges(this);
    FAction = Value;
    if (FAction != nullptr) FAction->RegisterChanges(this);
}

bool TBasicActionLink::Execute() { return FAction != nullptr && FAction->Execute(); }

void TBasicActionLink::Change() {
    if (OnChange && FAction != nullptr) OnChange(FAction);
}

TCustomAction* TBasicActionLink::CustomAction() const { return dynamic_cast<TCustomAction*>(FAction); }

bool TControlActionLink::IsCaptionLinked() const {
    return TBasicActionLink::IsCaptionLinked() && FClient->GetCaption() == CustomAction()->GetCaption();
}

bool TControlActionLink::IsEnabledLinked() const {
    return TBasicActionLink::IsEnabledLinked() && FClient->GetEnabled() == CustomAction()->GetEnabled();
}

bool TControlActionLink::IsHintLinked() const {
    return TBasicActionLink::IsHintLinked() && FClient->Hint == CustomAction()->GetHint();
}

bool TControlActionLink::IsVisibleLinked() const {
    return TBasicActionLink::IsVisibleLinked() && FClient->GetVisible() == CustomAction()->GetVisible();
}

void TControlActionLink::SetCaption(const std::string& Value) {
    if (IsCaptionLinked()) FClient->SetCaption(Value);
}

void TControlActionLink::SetEnabled(bool Value) {
    if (IsEnabledLinked()) FClient->SetEnabled(Value);
}

void TControlActionLink::SetHint(const std::string& Value) {
    if (IsHintLinked()) FClient->Hint = Value;
}

void TControlActionLink::SetVisible(bool Value) {
    if (IsVisibleLinked()) FClient->SetVisible(Value);
}

void CopyActionToControl(TControl* Client, TBasicAction* Sender, bool CheckDefaults) {
    auto* a = dynamic_cast<TCustomAction*>(Sender);
    if (Client == nullptr || a == nullptr) return;
    if (!CheckDefaults || Client->GetCaption().empty()) Client->SetCaption(a->GetCaption());
    if (!CheckDefaults || Client->GetEnabled()) Client->SetEnabled(a->GetEnabled());
    if (!CheckDefaults || Client->Hint.empty()) Client->Hint = a->GetHint();
    if (!CheckDefaults || Client->GetVisible()) Client->SetVisible(a->GetVisible());
}

} // namespace tess
