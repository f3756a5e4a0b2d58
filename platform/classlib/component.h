#pragma once
// Components: objects with an owner that frees them, a name, a tag, a state and
// notifications when a component they watch goes away.

#include "platform/sys/object.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tess {

enum TComponentStateFlag : uint32_t {
    csLoading = 1u << 0,
    csReading = 1u << 1,
    csWriting = 1u << 2,
    csDestroying = 1u << 3,
    csDesigning = 1u << 4,
    csAncestor = 1u << 5,
    csUpdating = 1u << 6,
    csFixups = 1u << 7,
    csFreeNotification = 1u << 8,
    csInline = 1u << 9,
    csDesignInstance = 1u << 10,
};
using TComponentState = uint32_t;

enum class TOperation { opInsert, opRemove };

class TComponent;
class TFiler;
class TReader;
class TWriter;
using TNotifyEvent = std::function<void(TObject* Sender)>;
using TGetChildProc = std::function<void(TComponent* Child)>;

class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;

    TComponent* GetOwner() const { return FOwner; }
    int GetComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* GetComponent(int Index) const { return FComponents.at(static_cast<size_t>(Index)); }
    int GetComponentIndex() const;
    TComponent* FindComponent(const std::string& AName) const;

    const std::string& GetName() const { return FName; }
    // Raises EComponentError for an invalid identifier or a name taken within the owner.
    virtual void SetName(const std::string& NewName);
    intptr_t Tag = 0;

    TComponentState GetComponentState() const { return FComponentState; }
    bool HasState(TComponentState Flag) const { return (FComponentState & Flag) != 0; }

    void InsertComponent(TComponent* AComponent);
    void RemoveComponent(TComponent* AComponent);
    void DestroyComponents();
    void Destroying();

    // Asks to be told (Notification opRemove) when AComponent is freed.
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);

    // Loading bracket: stored property values are set between these two, as when
    // a window definition loads; EndLoading calls Loaded on this and owned components.
    void BeginLoading();
    void EndLoading();

    // Runs while the whole object still exists, before it is deleted by its owner
    // or by Free; forms run OnDestroy here.
    virtual void BeforeDestruction() {}
    // BeforeDestruction, then delete.
    static void Free(TComponent* AComponent);

    // ---- Streaming (platform/classlib/streaming.h)
    // The components stored inside this one when Root is written; by default
    // the components Root owns that have no parent control.
    virtual void GetChildren(const TGetChildProc& Proc, TComponent* Root);
    // Reads (writes) this component's values and children.
    virtual void ReadState(TReader* Reader);
    virtual void WriteState(TWriter* Writer);

protected:
    // Values stored beside the published ones, each under a name of its own.
    virtual void DefineProperties(TFiler* Filer);
    friend class TFiler;
    friend class TReader;
    friend class TWriter;
    // ---- end of streaming

protected:
    virtual void Notification(TComponent* AComponent, TOperation Operation);
    virtual void Loaded();
    void SetComponentState(TComponentState Flags, bool On);

private:
    void Insert(TComponent* AComponent);
    void Remove(TComponent* AComponent);
    void NotifyAll(TComponent* AComponent, TOperation Operation);

    TComponent* FOwner = nullptr;
    std::string FName;
    std::vector<TComponent*> FComponents;
    std::vector<TComponent*> FFreeNotifies;
    TComponentState FComponentState = 0;
};

} // namespace tess
