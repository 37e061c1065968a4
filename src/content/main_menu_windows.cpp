/*
 * Builds the menu's object tree and wires it to one VideoManager. The manager is created first
 * because the buttons, thumbnails and seek bar all need it; as each window is made, its parts are
 * stored back into the manager's references. From then on button presses go to the manager's
 * methods, and thumbnail presses hand it the chosen ScrollViewItem. The tree is built inside a
 * template that is instantiated once, and the manager is returned to the caller.
 */
#include "content/main_menu_windows.h"

#include <string>

#include "base_screens/job_manager.h"
#include "base_screens/money_label.h"
#include "base_screens/scroll_view_item.h"
#include "base_screens/seek_bar.h"
#include "base_screens/video_manager.h"
#include "content/ui_builder.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/template.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/video/video_player.h"

namespace content {

using engine::Vec2;
using engine::Vec4;

namespace {

const Vec4 kBackdrop{0.08f, 0.1f, 0.07f, 1.0f};
const Vec4 kPanel{0.05f, 0.06f, 0.05f, 0.92f};
// Partly transparent, so the thumbnail still shows through the lock.
const Vec4 kLocked{0.0f, 0.0f, 0.0f, 0.7f};
// Thumbnails three to a row, 200 x 112 (16:9): narrow enough for a portrait screen of 720.
constexpr float kThumbWidth = 200.0f, kThumbHeight = 112.0f, kThumbGap = 20.0f;

// Builds one list window, used for both trains and shelters; the train flag decides which manager
// method a press ends up in. Each thumbnail is an image that is also a button, with its title,
// lock and level text as children.
engine::GameObject& makeThumbsPanel(engine::Scene& scene, const std::string& name, const std::string& heading,
                                    const std::vector<ThumbnailData>& thumbs, VideoManager& manager, bool train) {
    engine::GameObject& panel = makeWindow(scene, name);
    makePanel(scene, panel, "Backdrop", kBackdrop);
    makeLabel(scene, panel, "Title", heading, {{0.5f, 0.8f}, {0.0f, 0.0f}, {680.0f, 90.0f}}, 56);
    for (size_t i = 0; i < thumbs.size(); ++i) {
        const ThumbnailData& t = thumbs[i];
        // Columns sit at -220, 0 and 220 around the centre, so a row is 640 wide. Rows step down
        // by 182, the 70 beyond the thumbnail's height leaving room for the texts. The fifth
        // thumbnail, i = 4, lands in column 1, row 1, at (0, -182).
        const int column = static_cast<int>(i % 3), row = static_cast<int>(i / 3);
        const Vec2 offset{(static_cast<float>(column) - 1.0f) * (kThumbWidth + kThumbGap),
                          -static_cast<float>(row) * (kThumbHeight + 70.0f)};
        engine::Image& image =
            makeImage(scene, panel, "Thumb" + std::to_string(i + 1), {{0.5f, 0.6f}, offset, {kThumbWidth, kThumbHeight}},
                      Vec4(1.0f));
        image.setPictureName(t.picture);
        engine::GameObject& obj = image.gameObject();
        engine::Button& button = obj.addComponent<engine::Button>();
        makeLabel(scene, obj, "Title", t.title, {{0.5f, 0.0f}, {0.0f, -22.0f}, {kThumbWidth + kThumbGap, 36.0f}}, 22);
        // As large as the thumbnail, so it covers the whole picture. The item below gets a
        // reference to this object as its lockImage.
        engine::Image& lock = makeImage(scene, obj, "Lock", {{0.5f, 0.5f}, {0.0f, 0.0f}, {kThumbWidth, kThumbHeight}}, kLocked);
        makeLabel(scene, lock.gameObject(), "Text", "LOCKED", {{0.5f, 0.5f}, {0.0f, 0.0f}, {kThumbWidth, 40.0f}}, 26);
        engine::Text& level =
            makeLabel(scene, obj, "LevelText", "", {{0.5f, 1.0f}, {0.0f, -18.0f}, {kThumbWidth, 30.0f}}, 20);
        auto& item = obj.addComponent<ScrollViewItem>();
        item.id = t.id;
        item.title = t.title;
        item.requiredLevel = t.requiredLevel;
        item.levelText = engine::Ref<engine::Text>(&level);
        item.lockImage = engine::Ref<engine::GameObject>(&lock.gameObject());
        // The listener holds Refs instead of plain references and looks both up at each press, so
        // it does nothing if the manager or the item is gone.
        engine::Ref<VideoManager> m(manager);
        engine::Ref<ScrollViewItem> it(item);
        button.addClickListener([m, it, train] {
            VideoManager* vm = m.get();
            ScrollViewItem* picked = it.get();
            if (!vm || !picked) return;
            if (train)
                vm->setTrainVideo(picked);
            else
                vm->setShelterVideo(picked);
        });
    }
    return panel;
}

// Everything is made in one pass, with the manager's data set before any window exists. The
// manager's references are filled in along the way, so a part added here that the manager must
// reach needs its own assignment.
engine::GameObject& buildAll(engine::Scene& scene, const ThumbnailsData& data) {
    engine::GameObject& root = scene.createObject("MainMenuScreens");
    scene.createObject("JobManager", &root).addComponent<JobManager>();
    engine::GameObject& managerObj = scene.createObject("VideoManager", &root);
    auto& audio = managerObj.addComponent<engine::AudioSource>();
    audio.loop = true;
    auto& manager = managerObj.addComponent<VideoManager>();
    manager.trainVideoClips = data.trainVideoClips;
    manager.shelterVideoClips = data.shelterVideoClips;
    manager.trainAmbienceSounds = data.trainAmbienceSounds;
    manager.shelterAmbienceSounds = data.shelterAmbienceSounds;

    // Drawn in this order: the backdrop, the main panel, the lists, then the video screen over them.
    engine::GameObject& backdrop = makeWindow(scene, "MenuBackdrop");
    makePanel(scene, backdrop, "Backdrop", kBackdrop);

    engine::GameObject& main = makeWindow(scene, "MainMenu");
    makeLabel(scene, main, "Title", "UNDEAD TRAIL", {{0.5f, 0.78f}, {0.0f, 0.0f}, {680.0f, 120.0f}}, 72);
    makeButton(scene, main, "PlayButton", "PLAY", {{0.5f, 0.5f}, {0.0f, 40.0f}, {320.0f, 90.0f}},
               callOn(manager, &VideoManager::startGame));
    makeButton(scene, main, "TrainButton", "TRAIN", {{0.5f, 0.5f}, {0.0f, -70.0f}, {320.0f, 80.0f}},
               callOn(manager, &VideoManager::showTrainThumbsPanel));
    makeButton(scene, main, "ShelterButton", "SHELTER", {{0.5f, 0.5f}, {0.0f, -170.0f}, {320.0f, 80.0f}},
               callOn(manager, &VideoManager::showShelterThumbsPanel));
    makeSoundButton(scene, main, {{1.0f, 1.0f}, {-140.0f, -55.0f}, {240.0f, 70.0f}});
    // Starts empty; the MoneyLabel added to the same object goes with this text.
    engine::Text& balance = makeLabel(scene, main, "MoneyText", "", {{0.0f, 1.0f}, {150.0f, -55.0f}, {260.0f, 60.0f}}, 36);
    balance.setColor({1.0f, 0.85f, 0.3f, 1.0f});
    balance.gameObject().addComponent<MoneyLabel>();
    manager.mainPanel = engine::Ref<engine::GameObject>(&main);

    manager.trainThumbsPanel =
        engine::Ref<engine::GameObject>(&makeThumbsPanel(scene, "TrainThumbsPanel", "TRAINS", data.train, manager, true));
    manager.shelterThumbsPanel = engine::Ref<engine::GameObject>(
        &makeThumbsPanel(scene, "ShelterThumbsPanel", "SHELTERS", data.shelter, manager, false));

    engine::GameObject& screen = makeWindow(scene, "VideoScreen");
    // 16:9 in the middle; the manager scales it to the screen's shape.
    engine::Image& video = makeImage(scene, screen, "VideoPlayer", {{0.5f, 0.55f}, {0.0f, 0.0f}, {640.0f, 360.0f}}, Vec4(1.0f));
    auto& player = video.gameObject().addComponent<engine::VideoPlayer>();
    player.setLooping(true);
    // The image shows the player's target texture, so the picture takes the place and size of this
    // image.
    video.setTexture(player.targetTexture());
    manager.player = engine::Ref<engine::VideoPlayer>(&player);
    // A child of the video image, so its place is relative to the video and not to the screen.
    engine::Image& bar =
        makeImage(scene, video.gameObject(), "ProgressBar", {{0.5f, 0.0f}, {0.0f, -28.0f}, {640.0f, 22.0f}},
                  {0.2f, 0.2f, 0.2f, 0.9f});
    engine::Image& fill = makeImage(scene, bar.gameObject(), "Fill", {{0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}},
                                    {0.85f, 0.55f, 0.1f, 1.0f});
    auto* fillRect = fill.gameObject().getComponent<engine::RectTransform>();
    // Both anchors lie on the bar's left edge and span its full height, so the fill starts with no
    // width. The pivot at x = 0 keeps that edge fixed, and a wider fill grows to the right only.
    fillRect->setAnchors({0.0f, 0.0f}, {0.0f, 1.0f});
    fillRect->setPivot({0.0f, 0.5f});
    auto& seek = bar.gameObject().addComponent<SeekBar>();
    seek.videoManager = engine::Ref<VideoManager>(&manager);
    seek.fill = engine::Ref<engine::RectTransform>(fillRect);
    manager.progress = engine::Ref<engine::Image>(&bar);

    // Shared by all three back buttons, which overlap whenever more than one is active. They
    // differ in the manager method they call.
    const UiPlace back{{0.0f, 1.0f}, {130.0f, -55.0f}, {220.0f, 70.0f}};
    manager.exitToMainMenuButton = engine::Ref<engine::GameObject>(
        &makeButton(scene, screen, "ExitToMainMenuButton", "BACK", back, callOn(manager, &VideoManager::exitToMainMenu))
             .gameObject());
    manager.exitToTrainMenuButton = engine::Ref<engine::GameObject>(
        &makeButton(scene, screen, "ExitToTrainMenuButton", "BACK", back, callOn(manager, &VideoManager::exitToTrainMenu))
             .gameObject());
    manager.exitToShelterMenuButton = engine::Ref<engine::GameObject>(
        &makeButton(scene, screen, "ExitToShelterMenuButton", "BACK", back, callOn(manager, &VideoManager::exitToShelterMenu))
             .gameObject());

    engine::Image& money = makeImage(scene, screen, "MoneyImage", {{0.5f, 1.0f}, {0.0f, -55.0f}, {280.0f, 64.0f}},
                                     {0.1f, 0.1f, 0.08f, 0.9f});
    engine::Text& moneyText =
        makeLabel(scene, money.gameObject(), "MoneyText", "0", {{0.5f, 0.5f}, {0.0f, 0.0f}, {260.0f, 60.0f}}, 36);
    moneyText.setColor({1.0f, 0.85f, 0.3f, 1.0f});
    manager.moneyImage = engine::Ref<engine::GameObject>(&money.gameObject());
    manager.moneyText = engine::Ref<engine::Text>(&moneyText);

    // The manager is given just the window. Its two labels start empty and are not stored anywhere
    // here, so code that fills them has to find them by the names "Text" and "CostText".
    engine::Image& cost = makeImage(scene, screen, "CostWindow", {{0.5f, 0.5f}, {0.0f, 0.0f}, {640.0f, 300.0f}}, kPanel);
    makeLabel(scene, cost.gameObject(), "Text", "", {{0.5f, 0.72f}, {0.0f, 0.0f}, {600.0f, 110.0f}}, 28);
    makeLabel(scene, cost.gameObject(), "CostText", "", {{0.5f, 0.42f}, {0.0f, 0.0f}, {400.0f, 60.0f}}, 44)
        .setColor({1.0f, 0.85f, 0.3f, 1.0f});
    makeButton(scene, cost.gameObject(), "PayButton", "PAY", {{0.5f, 0.15f}, {0.0f, 0.0f}, {260.0f, 70.0f}},
               callOn(manager, &VideoManager::payCost));
    manager.costWindow = engine::Ref<engine::GameObject>(&cost.gameObject());

    // Made last on the video screen so that it lies over the video, the buttons and the cost
    // window.
    engine::GameObject& loading = makePanel(scene, screen, "LoadingImage", {0.0f, 0.0f, 0.0f, 1.0f});
    makeLabel(scene, loading, "Text", "LOADING...", {{0.5f, 0.5f}, {0.0f, 0.0f}, {600.0f, 80.0f}}, 48);
    manager.loadingImage = engine::Ref<engine::GameObject>(&loading);
    return root;
}

}  // namespace

VideoManager& buildMainMenuWindows(engine::Scene& scene, const ThumbnailsData& thumbnails) {
    // One template, so the manager's created() sees its references and the screen size.
    engine::Template screens{"MainMenuScreens", [&thumbnails](engine::Scene& s) -> engine::GameObject& {
                                 return buildAll(s, thumbnails);
                             }};
    // The template captures the thumbnails by reference, so it has to be run here and must not be
    // kept after this function returns.
    engine::GameObject& root = scene.instantiate(screens);
    // The name must match the one given in buildAll, as the result is dereferenced straight away.
    return *root.find("VideoManager")->getComponent<VideoManager>();
}

}  // namespace content
