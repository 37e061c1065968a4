#pragma once
#include <string>

#include "engine/core/component.h"

// A category button of the weapon shop: opens the list of the items whose categoryName equals its own.
// Children: "NameText" and "BlinkImage"; the object carries the Button.
class Category : public engine::Component {
public:
    // Configured.
    std::string categoryName;

    // At first enable: binds the button while "CategoryUnlocked_<name>" is 1, names the button either way.
    void init();
    void OnCategoryButtonClicked();
    void started() override { init(); }
};
