#pragma once
#include <string>

#include "engine/core/component.h"

class GameController;
namespace engine {
class GameObject;
}

// On the level end window after a completed level with loot: offers a rewarded advert that banks the
// level's loot once more. The offer button shows only while a rewarded advert is ready; the advert is
// asked for when the window opens. One grant per level end.
class RewardedLootOffer : public engine::Component {
public:
    static constexpr const char* kRewardType = "LevelLoot";

    engine::Ref<GameController> controller;
    engine::Ref<engine::GameObject> offerButton;

    void enabled() override;
    void frameTick(float dt) override;
    // The offer button's click.
    void watch();
    bool granted() const { return granted_; }

private:
    bool offerable() const;
    void grant(const std::string& type, int id);

    bool listening_ = false;
    bool requested_ = false;
    bool granted_ = false;
};
