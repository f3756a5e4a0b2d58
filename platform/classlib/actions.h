#pragma once
// Actions: one command (its caption, enabled, checked, group, hint and visible
// state and what it does) shared by the controls linked to it. A property
// change reaches every link before the action stores the new value, so a link
// can tell whether its client was still in step with the old one and leaves a
// client that was changed on its own alone. An action tells its links when it
// is freed, so a client never runs or reads a freed action.

#include "platform/classlib/component.h"

#include <string>
#include <vector>

namespace tess {

class TControl;
class TBasicActionLink;

class TBasicAction : public TComponent {
public:
    explicit TBasicAction(TComponent* AOwner);
    ~TBasicAction() override;

    // Runs OnExecute; false when there is none.
    virtual bool Execute();
    TNotifyEvent OnExecute;
    // Fires after any property change, once the links have heard of it.
    TNotifyEvent OnChange;

    void RegisterChanges(TBasicActionLink* Value);
    void UnRegisterChanges(TBasicActionLink* Value);
    int GetClientCount() const { return static_cast<int>(FClients.size()); }

protected:
    // Tells every link, then OnChange.
    virtual void Change();
    // A copy: a link's client may unlink itself while it hears of a change.
    std::vector<TBasicActionLink*> ClientsSnapshot() const { return FClients; }

private:
    std::vector<TBasicActionLink*> FClients;
};

// An action with the properties a control shows.
class TCustomAction : public TBasicAction {
public:
    explicit TCustomAction(TComponent* AOwner);

    // A disabled action does not run.
    bool Execute() override;

    const std::string& GetCaption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    bool GetChecked() const { return FChecked; }
    void SetChecked(bool Value);
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    int GetGroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int Value);
    const std::string& GetHint() const { return FHint; }
    void SetHint(const std::string& Value);
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool Value);

private:
    std::string FCaption, FHint;
    bool FChecked = false;
    bool FChecking = false; // a client that follows Checked may set it back
    bool FEnabled = true;
    bool FVisible = true;
    int FGroupIndex = 0;
};

// The client's side of the bond with one action.
class TBasicActionLink {
public:
    TBasicActionLink() = default;
    TBasicActionLink(const TBasicActionLink&) = delete;
    TBasicActionLink& operator=(const TBasicActionLink&) = delete;
    virtual ~TBasicActionLink();

    TBasicAction* GetAction() const { return FAction; }
    void SetAction(TBasicAction* Value);
    // Runs the action; false without one.
    virtual bool Execute();
    // Fires with the action as sender after any property change.
    TNotifyEvent OnChange;

protected:
    friend class TBasicAction;
    friend class TCustomAction;
    virtual void Change();
    // The action is being freed: forget it.
    virtual void ActionFreed() { FAction = nullptr; }
    TCustomAction* CustomAction() const;
    // Whether a property follows the action; here: the action has it.
    virtual bool IsCaptionLinked() const { return CustomAction() != nullptr; }
    virtual bool IsCheckedLinked() const { return CustomAction() != nullptr; }
    virtual bool IsEnabledLinked() const { return CustomAction() != nullptr; }
    virtual bool IsGroupIndexLinked() const { return CustomAction() != nullptr; }
    virtual bool IsHintLinked() const { return CustomAction() != nullptr; }
    virtual bool IsVisibleLinked() const { return CustomAction() != nullptr; }
    // Called with the new value before the action stores it.
    virtual void SetCaption(const std::string&) {}
    virtual void SetChecked(bool) {}
    virtual void SetEnabled(bool) {}
    virtual void SetGroupIndex(int) {}
    virtual void SetHint(const std::string&) {}
    virtual void SetVisible(bool) {}

private:
    TBasicAction* FAction = nullptr;
};

// Links a control: caption, enabled, hint and visible follow the action while
// the control's value still equals the action's.
class TControlActionLink : public TBasicActionLink {
public:
    explicit TControlActionLink(TControl* AClient) : FClient(AClient) {}
    TControl* GetClient() const { return FClient; }

protected:
    bool IsCaptionLinked() const override;
    bool IsEnabledLinked() const override;
    bool IsHintLinked() const override;
    bool IsVisibleLinked() const override;
    void SetCaption(const std::string& Value) override;
    void SetEnabled(bool Value) override;
    void SetHint(const std::string& Value) override;
    void SetVisible(bool Value) override;

    TControl* FClient;
};

// Copies a custom action's caption, enabled, hint and visible state to a
// control; with CheckDefaults only where the control still has its default.
void CopyActionToControl(TControl* Client, TBasicAction* Sender, bool CheckDefaults);

} // namespace tess
