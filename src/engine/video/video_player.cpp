/*
 * Turns elapsed game time into a frame index and has the decoder write that frame into the target
 * texture. prepare opens the clip, setFrame and frameTick then pick an index, and both end in
 * show, which skips a frame already on display. A failed open or decode goes through fail, which
 * blacks the texture and blocks further opening until setClip gets a different path.
 */
#include "engine/video/video_player.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/render/render_texture.h"
#include "engine/video/video_decoder.h"

namespace engine {

namespace {
constexpr int kDefaultWidth = 480;
constexpr int kDefaultHeight = 270;
const Vec4 kBlack{0.0f, 0.0f, 0.0f, 1.0f};
}  // namespace

VideoPlayer::VideoPlayer()
    : decoder_(std::make_unique<VideoDecoder>()),
      target_(std::make_shared<RenderTexture>(kDefaultWidth, kDefaultHeight)) {}

VideoPlayer::~VideoPlayer() = default;

void VideoPlayer::setClip(const std::string& path) {
    if (path == clip_) return;
    clip_ = path;
    decoder_->close();
    prepared_ = false;
    failed_ = false;
    playing_ = false;
    paused_ = false;
    frame_ = -1;
    clock_ = 0.0;
}

void VideoPlayer::fail(const std::string& why) {
    prepared_ = false;
    playing_ = false;
    decoder_->close();
    target_->clear(kBlack);
    if (!failed_) log::error("video \"" + clip_ + "\" " + why + "; showing black");
    failed_ = true;
}

bool VideoPlayer::prepare() {
    if (prepared_) return true;
    if (clip_.empty() || failed_) {
        target_->clear(kBlack);
        return false;
    }
    std::string error;
    if (!decoder_->open(clip_, error)) {
        fail(error);
        return false;
    }
    prepared_ = true;
    frame_ = -1;
    show(0);
    // show(0) can fail and clear prepared_ again, so the flag is returned rather than true.
    return prepared_;
}

void VideoPlayer::play() {
    if (!prepare()) return;
    // Played to its end without looping: play starts it over.
    if (!looping_ && frame_ >= frameCount() - 1 && !paused_) setFrame(0);
    playing_ = true;
    paused_ = false;
}

void VideoPlayer::pause() {
    if (!prepared_) return;
    playing_ = false;
    paused_ = true;
}

void VideoPlayer::stop() {
    // The picture stays until something is drawn over it; the next play decodes from frame 0.
    playing_ = false;
    paused_ = false;
    clock_ = 0.0;
    frame_ = -1;
    prepared_ = false;
    decoder_->close();
}

int64_t VideoPlayer::frameCount() const { return prepared_ ? decoder_->frameCount() : 0; }
double VideoPlayer::frameRate() const { return prepared_ ? decoder_->frameRate() : 0.0; }

void VideoPlayer::setFrame(int64_t index) {
    if (!prepared_) return;
    index = std::clamp<int64_t>(index, 0, frameCount() - 1);
    // Frame 45 at 30 fps puts the clock at 1.5 s, so the next tick counts on from this frame.
    clock_ = static_cast<double>(index) / frameRate();
    show(index);
}

void VideoPlayer::setTargetTexture(std::shared_ptr<RenderTexture> texture) {
    if (!texture) return;
    target_ = std::move(texture);
    // Whatever was shown is drawn again into the new texture.
    const int64_t shown = frame_;
    // show ignores the index it drew last, so that index is forgotten first to force a decode.
    frame_ = -1;
    if (prepared_ && shown >= 0) show(shown);
}

void VideoPlayer::show(int64_t index) {
    if (index == frame_) return;
    std::string error;
    if (!decoder_->decodeFrame(index, *target_, error)) {
        fail("frame " + std::to_string(index) + ": " + error);
        return;
    }
    frame_ = index;
}

void VideoPlayer::frameTick(float dt) {
    if (!playing_ || !prepared_ || dt <= 0.0f) return;
    const int64_t count = frameCount();
    const double fps = frameRate();
    clock_ += dt;
    // The small addend keeps a product such as 2.9999999999999996 from giving frame 2 instead of
    // 3. A long dt skips the frames in between.
    auto wanted = static_cast<int64_t>(std::floor(clock_ * fps + 1e-9));
    if (wanted >= count) {
        if (looping_) {
            // 100 frames at 25 fps last 4 s: a clock of 4.1 wraps to about 0.1, frame 2. The
            // modulo covers a remainder just below 4 s, which the addend can lift to 100.
            clock_ = std::fmod(clock_, static_cast<double>(count) / fps);
            wanted = static_cast<int64_t>(std::floor(clock_ * fps + 1e-9)) % count;
        } else {
            wanted = count - 1;
            playing_ = false;
        }
    }
    show(wanted);
}

}  // namespace engine
