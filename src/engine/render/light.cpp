/*
 * Keeps each light in the member list of its own type exactly as long as the light is enabled.
 */
#include "engine/render/light.h"

#include "engine/core/members.h"

namespace engine {

void DirectionalLight::enabled() { Members<DirectionalLight>::join(*this); }
void DirectionalLight::disabled() { Members<DirectionalLight>::leave(*this); }
void SpotLight::enabled() { Members<SpotLight>::join(*this); }
void SpotLight::disabled() { Members<SpotLight>::leave(*this); }

}  // namespace engine
