/*
 * Turns touch and mouse input into seeks on the video manager, then sizes the fill from the
 * player's frame. A press has to begin inside the bar, but the drag that follows may leave it, as
 * the manager clamps the position. A touch that is seeking takes precedence over the mouse.
 */
#include "base_screens/seek_bar.h"

#include <algorithm>

#include "base_screens/video_manager.h"
#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/ui/rect_transform.h"
#include "engine/video/video_player.h"

void SeekBar::frameTick(float dt) {
    (void)dt;
    VideoManager* manager = videoManager.get();
    const auto* rt = getComponent<engine::RectTransform>();
    if (!manager || !rt) return;
    const engine::Input& input = app().input();
    const engine::Vec2 screen{static_cast<float>(input.screenWidth()), static_cast<float>(input.screenHeight())};

    bool seeking = false;
    engine::Vec2 at{0.0f};
    for (const engine::Touch& t : input.touches()) {
        if (t.phase == engine::TouchPhase::Began && finger_ < 0 && rt->containsScreenPoint(t.position, screen))
            finger_ = t.fingerId;
        if (t.fingerId != finger_) continue;
        seeking = true;
        at = t.position;
        // The finger is let go only after its position was taken, so the release point still
        // seeks.
        if (t.phase == engine::TouchPhase::Ended || t.phase == engine::TouchPhase::Cancelled) finger_ = -1;
    }
    if (input.getMouseButtonDown(0) && rt->containsScreenPoint(input.mousePosition(), screen)) mouseHeld_ = true;
    // A click pressed and released within one frame is kept for this frame, so it still seeks
    // once.
    if (!input.getMouseButton(0) && !input.getMouseButtonDown(0)) mouseHeld_ = false;
    if (mouseHeld_ && !seeking) {
        seeking = true;
        at = input.mousePosition();
    }
    if (seeking) manager->TrySkip(at);

    if (engine::RectTransform* f = fill.get()) {
        const engine::VideoPlayer* player = manager->player.get();
        const int64_t count = player ? player->frameCount() : 0;
        // Frames count from 0, so the last of 241 is 240 and frame 120 fills half the bar. A count
        // of 0 or 1 shows an empty bar and avoids dividing by zero.
        const float shown = count > 1 && player->frame() >= 0
                                ? static_cast<float>(player->frame()) / static_cast<float>(count - 1)
                                : 0.0f;
        f->setAnchorMax({std::clamp(shown, 0.0f, 1.0f), 1.0f});
    }
}
