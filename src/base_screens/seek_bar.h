#pragma once
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace engine {
class RectTransform;
}
class VideoManager;

// The progress bar under the video: a touch or click that starts on it seeks, and keeps seeking while it
// drags; its fill shows how far the video has played.
class SeekBar : public engine::Component {
public:
    engine::Ref<VideoManager> videoManager;
    engine::Ref<engine::RectTransform> fill;  // anchored from the left; its right anchor follows the frame

    void frameTick(float dt) override;

private:
    int finger_ = -1;       // the touch that seeks, or -1
    bool mouseHeld_ = false;  // mouse button 0 went down on the bar and is still held
};
