#pragma once
#include "engine/core/component.h"

// The weapon shop; one per "Game" scene.
class ItemManager : public engine::Component {
public:
    static inline ItemManager* ins = nullptr;

    void created() override { ins = this; }
    void destroyed() override {
        if (ins == this) ins = nullptr;
    }
    // Turn off the attention highlights of every category / every item.
    void resetCategoryBlink();
    void resetItemBlink();
    int blinkResets() const { return blinkResets_; }

private:
    int blinkResets_ = 0;
};
