#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/component.h"

namespace engine {

class RenderTexture;
class VideoDecoder;

// Plays a video clip into its target texture at the clip's own frame rate, on the game clock. Decoding is
// real with or without a window; only the upload to the GPU needs one (the renderer does it). A clip that
// cannot be played logs one error and leaves the texture black.
class VideoPlayer : public Component {
public:
    VideoPlayer();
    ~VideoPlayer() override;

    // The file to play; empty for none. A new clip unprepares the player and stops it.
    void setClip(const std::string& path);
    const std::string& clip() const { return clip_; }

    // Opens and indexes the clip and shows its first frame. True when it can be played; false (one logged
    // error, black texture) when it cannot or there is no clip. Play prepares by itself when needed.
    bool prepare();
    bool isPrepared() const { return prepared_; }
    void play();
    void pause();
    // Back to frame 0, not playing; the texture keeps its last picture.
    void stop();
    bool isPlaying() const { return playing_; }
    bool isPaused() const { return paused_; }

    bool isLooping() const { return looping_; }
    void setLooping(bool on) { looping_ = on; }

    // 0 until prepared.
    int64_t frameCount() const;
    double frameRate() const;
    // The frame shown; -1 before any.
    int64_t frame() const { return frame_; }
    // Shows frame `index`, clamped to 0 .. frameCount - 1; playing goes on from there.
    void setFrame(int64_t index);

    // Where the frames go (480 x 270 unless set); never null.
    const std::shared_ptr<RenderTexture>& targetTexture() const { return target_; }
    void setTargetTexture(std::shared_ptr<RenderTexture> texture);

    void frameTick(float dt) override;

private:
    void show(int64_t index);
    void fail(const std::string& why);

    std::string clip_;
    std::unique_ptr<VideoDecoder> decoder_;
    std::shared_ptr<RenderTexture> target_;
    bool prepared_ = false;
    bool failed_ = false;  // this clip's error is logged: once is enough
    bool playing_ = false;
    bool paused_ = false;
    bool looping_ = true;
    int64_t frame_ = -1;
    double clock_ = 0.0;  // seconds played from frame 0
};

}  // namespace engine
