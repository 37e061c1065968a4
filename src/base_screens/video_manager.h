#pragma once
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace engine {
class AudioSource;
class GameObject;
class Image;
class Text;
class VideoPlayer;
}  // namespace engine

class ScrollViewItem;

// The main menu's train and shelter screen: the main panel, the two thumbnail lists, the chosen video with
// its ambience, and the cost window of an upkeep that has fallen due.
class VideoManager : public engine::Component {
public:
    static constexpr int kUpkeepCost = 5000;

    engine::Ref<engine::VideoPlayer> player;
    engine::Ref<engine::Image> progress;
    engine::Ref<engine::GameObject> mainPanel, trainThumbsPanel, shelterThumbsPanel;
    std::vector<std::string> trainVideoClips, shelterVideoClips;  // clip files, by thumbnail id
    std::vector<std::string> trainAmbienceSounds, shelterAmbienceSounds;  // sound clip ids, by thumbnail id
    engine::Ref<engine::GameObject> loadingImage;
    engine::Ref<engine::GameObject> exitToMainMenuButton, exitToTrainMenuButton, exitToShelterMenuButton;
    engine::Ref<engine::GameObject> costWindow;  // children "Text" and "CostText"
    engine::Ref<engine::GameObject> moneyImage;
    engine::Ref<engine::Text> moneyText;
    engine::Ref<engine::AudioSource> audioSource;
    engine::Ref<ScrollViewItem> lastScrollViewItem;
    int lastCost = 0;
    int money = 0;

    void created() override;
    void started() override;

    void showMainPanel();
    void showTrainThumbsPanel();
    void showShelterThumbsPanel();
    void closeTrainThumbsPanel();
    void closeShelterThumbsPanel();
    void exitToMainMenu();
    void exitToTrainMenu();
    void exitToShelterMenu();
    void setTrainVideo(ScrollViewItem* item);
    void setShelterVideo(ScrollViewItem* item);
    void payCost();
    void startGame();
    void VideoPlayerPause();
    void VideoPlayerPlay();
    // A pointer at this screen position on the progress bar seeks to that point of the video.
    void TrySkip(engine::Vec2 pointerScreenPosition);
    void SkipToPercent(float fraction);

    // The video player's scale for a screen of height / width = r.
    static engine::Vec3 videoScaleFor(float r);
    // A clip or ambience id outside its list, as "trainVideoClips has no entry 3"; empty when all fit.
    static std::string checkThumbnail(const ScrollViewItem& item, bool train, const std::vector<std::string>& clips,
                                      const std::vector<std::string>& sounds);

private:
    struct Kind {
        const std::vector<std::string>* clips;
        const std::vector<std::string>* sounds;
        engine::GameObject* thumbsPanel;
        const char* message;
        float pitchMin, pitchMax;
        bool train;
    };
    void setVideo(ScrollViewItem* item, const Kind& kind);
    void deacvtivatePlayer();
    void refreshMoney();
    void setCostWindowText(const char* childName, const std::string& text);
};
