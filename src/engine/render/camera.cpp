/*
 * Lists a camera for the draw-list builder only while it is enabled.
 */
#include "engine/render/camera.h"

#include "engine/core/members.h"

namespace engine {

void Camera::enabled() { Members<Camera>::join(*this); }
void Camera::disabled() { Members<Camera>::leave(*this); }

}  // namespace engine
