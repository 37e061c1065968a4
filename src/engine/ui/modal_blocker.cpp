/*
 * Keeps enabled blockers in a member list of their own, apart from buttons.
 */
#include "engine/ui/modal_blocker.h"

#include "engine/core/members.h"

namespace engine {

void ModalBlocker::enabled() { Members<ModalBlocker>::join(*this); }

void ModalBlocker::disabled() { Members<ModalBlocker>::leave(*this); }

}  // namespace engine
