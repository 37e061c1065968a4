/*
 * Forwards a component's requests to its owner's scene, which takes the delayed calls and
 * sequences, so these methods need an owner to be set. The enabled flag is the one thing changed
 * here.
 */
#include "engine/core/component.h"

#include "engine/core/game_object.h"
#include "engine/core/scene.h"

namespace engine {

Transform& Component::transform() const { return owner_->transform(); }
Scene& Component::scene() const { return owner_->scene(); }
App& Component::app() const { return owner_->scene().app(); }

bool Component::isActiveAndEnabled() const { return enabled_ && owner_->activeInHierarchy(); }

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // Before creation or during destruction only the flag changes, and the scene is not told.
    if (createdCalled_ && !destroying_) scene().refreshComponent(*this, owner_->activeInHierarchy());
}

void Component::invokeFn(std::function<void()> fn, float delay, std::string_view name) {
    scene().addDelayedCall(*this, std::move(fn), delay, name);
}

bool Component::isInvoking(std::string_view name) const { return scene().hasDelayedCall(*this, name); }
void Component::cancelInvoke(std::string_view name) { scene().cancelDelayedCalls(*this, name, false); }
void Component::cancelAllInvokes() { scene().cancelDelayedCalls(*this, {}, true); }

void Component::startSequence(Sequence sequence) { scene().startSequence(*this, std::move(sequence)); }
void Component::stopAllSequences() { scene().stopSequencesOf(*this); }

}  // namespace engine
