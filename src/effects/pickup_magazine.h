#pragma once
#include "engine/core/component.h"

// A magazine drop for the weapon in hand (tag "PickupMagazine").
class PickupMagazine : public engine::Component {};
