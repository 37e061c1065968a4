/*
 * Runs the menu by showing and hiding panels and by driving one video player and one audio source
 * that both kinds of clip share. Choosing a thumbnail leads through setTrainVideo or
 * setShelterVideo into setVideo, which asks JobManager whether upkeep is due and either plays the
 * clip or holds it behind the cost window until payCost. Going back to a thumbnail list or to the
 * main panel goes through deacvtivatePlayer, so no clip or ambience keeps running behind a panel.
 * The balance is read from the prefs again before it is shown or spent.
 */
#include "base_screens/video_manager.h"

#include <algorithm>
#include <cmath>

#include "base_screens/job_manager.h"
#include "base_screens/scroll_view_item.h"
#include "engine/audio/audio_source.h"
#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/prefs/prefs.h"
#include "engine/render/render_texture.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/window.h"
#include "engine/video/video_player.h"
#include "game_flow/prefs_keys.h"

namespace {
constexpr const char* kTrainMessage = "Train has stopped. Tap to pay for maintenance and fuel.";
constexpr const char* kShelterMessage = "Shelter is not safe. Tap to pay for repair and food.";
}  // namespace

// The first limit above r wins, so a value exactly on a limit falls into the next band. A 1080 by
// 1920 portrait screen has r of about 1.78 and is stretched to 1.05 in height; from 1.8 up the
// width is stretched instead.
engine::Vec3 VideoManager::videoScaleFor(float r) {
    if (r < 1.4f) return {1.0f, 1.35f, 1.0f};
    if (r < 1.6f) return {1.0f, 1.2f, 1.0f};
    if (r < 1.8f) return {1.0f, 1.05f, 1.0f};
    return {1.15f, 1.0f, 1.0f};
}

std::string VideoManager::checkThumbnail(const ScrollViewItem& item, bool train, const std::vector<std::string>& clips,
                                         const std::vector<std::string>& sounds) {
    const std::string kind = train ? "train" : "shelter";
    // The negative test comes first, because a negative id cast to size_t would turn into a huge
    // number. With three clips, ids 0 to 2 pass.
    if (item.id < 0 || static_cast<size_t>(item.id) >= clips.size())
        return kind + "VideoClips has no entry " + std::to_string(item.id);
    // No ambience at all is allowed (the video plays silent); a list that exists must cover the id.
    if (!sounds.empty() && static_cast<size_t>(item.id) >= sounds.size())
        return kind + "AmbienceSounds has no entry " + std::to_string(item.id);
    return {};
}

void VideoManager::created() {
    // Taken here so that it is set by the time started() closes the panels, which stops the audio
    // through this reference.
    audioSource = engine::Ref<engine::AudioSource>(getComponent<engine::AudioSource>());
    const engine::Input& input = app().input();
    // The width is raised to at least 1, so a screen that reports no width does not divide by
    // zero.
    const float r = static_cast<float>(input.screenHeight()) / static_cast<float>(std::max(1, input.screenWidth()));
    if (engine::VideoPlayer* p = player.get()) p->transform().setLocalScale(videoScaleFor(r));
}

void VideoManager::started() {
    engine::hide(moneyImage.get());
    engine::hide(costWindow.get());
    if (engine::VideoPlayer* p = player.get()) engine::hide(&p->gameObject());
    engine::hide(loadingImage.get());
    showMainPanel();
    closeTrainThumbsPanel();
    closeShelterThumbsPanel();
}

void VideoManager::showMainPanel() {
    engine::show(mainPanel.get());
    engine::hide(exitToMainMenuButton.get());
    engine::hide(exitToTrainMenuButton.get());
    engine::hide(exitToShelterMenuButton.get());
}

void VideoManager::showTrainThumbsPanel() {
    deacvtivatePlayer();
    engine::hide(mainPanel.get());
    engine::show(trainThumbsPanel.get());
    engine::show(exitToMainMenuButton.get());
    engine::hide(exitToTrainMenuButton.get());
    engine::hide(exitToShelterMenuButton.get());
}

void VideoManager::showShelterThumbsPanel() {
    deacvtivatePlayer();
    engine::hide(mainPanel.get());
    engine::show(shelterThumbsPanel.get());
    engine::show(exitToMainMenuButton.get());
    engine::hide(exitToTrainMenuButton.get());
    engine::hide(exitToShelterMenuButton.get());
}

// Hides only the exit buttons of its own branch; the shelter one is left to
// closeShelterThumbsPanel. exitToMainMenu therefore calls both, which together hide all three
// buttons.
void VideoManager::closeTrainThumbsPanel() {
    deacvtivatePlayer();
    engine::show(mainPanel.get());
    engine::hide(trainThumbsPanel.get());
    engine::hide(exitToMainMenuButton.get());
    engine::hide(exitToTrainMenuButton.get());
}

void VideoManager::closeShelterThumbsPanel() {
    deacvtivatePlayer();
    engine::show(mainPanel.get());
    engine::hide(shelterThumbsPanel.get());
    engine::hide(exitToMainMenuButton.get());
    engine::hide(exitToShelterMenuButton.get());
}

void VideoManager::exitToMainMenu() {
    closeTrainThumbsPanel();
    closeShelterThumbsPanel();
    showMainPanel();
}

void VideoManager::exitToTrainMenu() { showTrainThumbsPanel(); }
void VideoManager::exitToShelterMenu() { showShelterThumbsPanel(); }

// Paints the player's texture opaque black so that the last frame of the old clip does not show
// when the player appears again. The render target that was active is put back afterwards, since
// later drawing would otherwise land in the video texture. Without a player it returns early and
// leaves the audio alone as well.
void VideoManager::deacvtivatePlayer() {
    engine::VideoPlayer* p = player.get();
    if (!p) return;
    engine::RenderTargets& targets = app().renderTargets();
    engine::RenderTexture* previous = targets.active();
    targets.setActive(p->targetTexture().get());
    targets.clear(true, true, {0.0f, 0.0f, 0.0f, 1.0f});
    targets.setActive(previous);
    p->setClip("");
    p->stop();
    engine::hide(&p->gameObject());
    if (engine::AudioSource* a = audioSource.get()) {
        a->stop();
        a->clip.clear();
    }
}

void VideoManager::refreshMoney() {
    money = app().prefs().getInt(prefs_keys::Money, prefs_keys::MoneyDefault);
    if (engine::Text* t = moneyText.get()) t->setText(app().culture().formatN0(money));
}

// A missing window, child or text component each ends in a null t, and the call then does nothing.
void VideoManager::setCostWindowText(const char* childName, const std::string& text) {
    engine::GameObject* window = costWindow.get();
    engine::GameObject* child = window ? window->child(childName) : nullptr;
    if (engine::Text* t = child ? child->getComponent<engine::Text>() : nullptr) t->setText(text);
}

void VideoManager::setTrainVideo(ScrollViewItem* item) {
    // The two numbers are the range from which the ambience pitch is drawn, here 0.5 to 2.0;
    // shelters stop at 1.5.
    setVideo(item, {&trainVideoClips, &trainAmbienceSounds, trainThumbsPanel.get(), kTrainMessage, 0.5f, 2.0f, true});
}

void VideoManager::setShelterVideo(ScrollViewItem* item) {
    setVideo(item,
             {&shelterVideoClips, &shelterAmbienceSounds, shelterThumbsPanel.get(), kShelterMessage, 0.5f, 1.5f, false});
}

// Shared path for both kinds, with the lists, message, panel and pitch range coming from `kind`.
// The id is checked before anything changes, so a bad thumbnail leaves the screen as it was.
void VideoManager::setVideo(ScrollViewItem* item, const Kind& kind) {
    engine::VideoPlayer* p = player.get();
    if (!p || !item) return;
    // Thumbnails are checked at load; one that slipped through does nothing rather than read past a list.
    if (const std::string fault = checkThumbnail(*item, kind.train, *kind.clips, *kind.sounds); !fault.empty()) {
        engine::log::error("thumbnail \"" + item->title + "\": " + fault);
        return;
    }
    refreshMoney();
    lastScrollViewItem = engine::Ref<ScrollViewItem>(item);
    // The check restarts the job's interval when it reports it due, so it is asked once and the
    // answer is kept for both the video and the sound below. The title is the job's name, so two
    // items with the same title would share one interval.
    const bool due = JobManager::ins && JobManager::ins->checkJobTime(item->title);

    engine::show(&p->gameObject());
    p->stop();
    p->setClip((*kind.clips)[static_cast<size_t>(item->id)]);
    p->prepare();
    if (due) {
        setCostWindowText("Text", kind.message);
        lastCost = kUpkeepCost;
        setCostWindowText("CostText", app().culture().formatN0(lastCost) + "$");
        engine::show(costWindow.get());
        engine::show(moneyImage.get());
        // The clip is prepared but held, and payCost starts it once the upkeep is paid.
        p->pause();
    } else {
        engine::hide(costWindow.get());
        engine::hide(moneyImage.get());
        p->play();
    }

    engine::hide(kind.thumbsPanel);
    engine::hide(exitToMainMenuButton.get());
    // While a video is open, the way back leads to the list it was chosen from, not to the main
    // panel.
    engine::show(kind.train ? exitToTrainMenuButton.get() : exitToShelterMenuButton.get());
    engine::hide(kind.train ? exitToShelterMenuButton.get() : exitToTrainMenuButton.get());

    if (engine::AudioSource* a = audioSource.get()) {
        // An empty sound list is allowed, so it must not be indexed; the id was checked against a
        // list that has entries.
        a->clip = kind.sounds->empty() ? std::string() : (*kind.sounds)[static_cast<size_t>(item->id)];
        // Drawn even when the sound stays off, so that payCost can later start it at this pitch.
        a->pitch = app().random().range(kind.pitchMin, kind.pitchMax);
        if (!due && !kind.sounds->empty())
            a->play();
        else
            a->stop();
    }
}

void VideoManager::payCost() {
    // Nothing offered (no due video chosen): nothing to pay.
    if (lastCost <= 0 || !lastScrollViewItem.get()) return;
    refreshMoney();
    // A balance equal to the cost is enough: 5000 pays and leaves 0, while 4999 returns with
    // nothing changed and the window still open.
    if (money < lastCost) return;
    // The money and the job's new start are one durable commit: a crash cannot take the one without the other.
    engine::PrefsBatch payment(app().prefs());
    money -= lastCost;
    app().prefs().setInt(prefs_keys::Money, money);
    app().prefs().save();
    if (engine::Text* t = moneyText.get()) t->setText(app().culture().formatN0(money));
    // resetJob saves the prefs itself, so it has to run while `payment` is still in scope for its
    // write to join the same commit.
    if (JobManager::ins) JobManager::ins->resetJob(lastScrollViewItem->title);
    engine::hide(costWindow.get());
    engine::hide(moneyImage.get());
    if (engine::VideoPlayer* p = player.get()) p->play();
    if (engine::AudioSource* a = audioSource.get(); a && !a->clip.empty()) a->play();
}

void VideoManager::startGame() {
    engine::show(loadingImage.get());
    app().scenes().load("Game");
}

void VideoManager::VideoPlayerPause() {
    if (engine::VideoPlayer* p = player.get()) p->pause();
}

void VideoManager::VideoPlayerPlay() {
    if (engine::VideoPlayer* p = player.get()) p->play();
}

void VideoManager::TrySkip(engine::Vec2 pointerScreenPosition) {
    engine::Image* bar = progress.get();
    const auto* rt = bar ? bar->gameObject().getComponent<engine::RectTransform>() : nullptr;
    if (!rt) return;
    const engine::Input& input = app().input();
    const engine::Vec2 screen{static_cast<float>(input.screenWidth()), static_cast<float>(input.screenHeight())};
    engine::Vec2 local;
    if (!rt->screenPointToLocalPoint(pointerScreenPosition, screen, local)) return;
    // The local point is from the pivot, in layout pixels; the bar's rectangle in the same units.
    const float width = rt->screenRect(screen).width / std::max(rt->scaleFactor(screen), 1e-6f);
    // The left edge lies pivot.x widths before the pivot. For a bar 400 wide with pivot 0.5 it is
    // -200, so a local x of 100 gives 300 / 400 = 0.75. Positions beyond either end clamp to 0 or
    // 1.
    const float left = -rt->pivot().x * width;
    const float fraction = width > 0.0f ? std::clamp((local.x - left) / width, 0.0f, 1.0f) : 0.0f;
    SkipToPercent(fraction);
}

void VideoManager::SkipToPercent(float fraction) {
    engine::VideoPlayer* p = player.get();
    if (!p) return;
    const auto count = static_cast<float>(p->frameCount());
    // The end of the bar is the last frame: frame count itself is one past it.
    const auto frame = static_cast<int64_t>(count * fraction);
    // With 240 frames, 0.5 gives frame 120, and 1.0 gives 240, which is cut to 239.
    p->setFrame(std::min<int64_t>(frame, p->frameCount() - 1));
}
