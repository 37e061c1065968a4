#include "weapons/upgrades.h"
