#pragma once
#include "engine/core/component.h"

// Marks an object the player may aim at.
class Targetable : public engine::Component {};
