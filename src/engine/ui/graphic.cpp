/*
 * Keeps graphics in the shared member list only while they are enabled.
 */
#include "engine/ui/graphic.h"

#include "engine/core/members.h"

namespace engine {

void Graphic::enabled() { Members<Graphic>::join(*this); }
void Graphic::disabled() { Members<Graphic>::leave(*this); }

}  // namespace engine
