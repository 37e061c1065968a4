#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/ui/rect.h"

namespace engine {

class GameObject;

// Limits everything below its object to its rect: what lies outside is neither drawn nor tapped.
class RectMask : public Component {};

// The part of the screen the object may draw on and be tapped in: the overlap of the rects of every
// RectMask above it (not its own). False when no mask is above it.
bool maskedArea(const GameObject& object, Vec2 screenSize, Rect& area);
// The overlap of two rects; empty (zero size) when they do not meet.
Rect intersect(const Rect& a, const Rect& b);

}  // namespace engine
