#pragma once
#include "engine/core/component.h"

// Marks an object that a spawner made.
class Spawnable : public engine::Component {};
