// The view's side of transitions: the engine made on demand, its handlers, and
// the stop before the view changes under it.
#include "imaging/view/rododuzview.h"

namespace tess {

TRDTransitionEffects* TRododUzView::CreateTransitionEffects() {
    if (!FTransition) FTransition = std::make_unique<TRDTransitionEffects>(this);
    return FTransition.get();
}

TNotifyEvent TRododUzView::GetOnTransitionStop() const {
    return FTransition ? FTransition->OnTransitionStop : TNotifyEvent{};
}

void TRododUzView::SetOnTransitionStop(TNotifyEvent Value) {
    CreateTransitionEffects()->OnTransitionStop = std::move(Value);
}

TRDTransitionStepEvent TRododUzView::GetOnTransitionStep() const {
    return FTransition ? FTransition->OnTransitionStep : TRDTransitionStepEvent{};
}

void TRododUzView::SetOnTransitionStep(TRDTransitionStepEvent Value) {
    CreateTransitionEffects()->OnTransitionStep = std::move(Value);
}

void TRododUzView::StopTransition() {
    if (FTransition && FTransition->Running) FTransition->Stop();
}

} // namespace tess
