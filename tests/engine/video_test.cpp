/*
 * Checks video decoding and playback against a clip in which each frame has its own grey level, so
 * a test can read the shown frame from the texture and compare it with the reported number. One
 * test drives the decoder directly; the others get a player from the fixture, on a new scene
 * object with its target texture set before the clip, and those that need time to pass advance the
 * game clock. The last test covers clearing render targets and needs no fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/render/render_texture.h"
#include "engine/video/video_decoder.h"
#include "engine/video/video_player.h"
#include "support/test_app.h"

using namespace engine;
using testing_support::TestApp;

namespace {

// 64 x 36, 20 frames at 10 a second, a key frame every 4; frame i is a flat grey of luma 16 + 10 i.
const std::string kClip = std::string(UT_TEST_DATA_DIR) + "/data/video/gray_ramp_20f.webm";

// The frame a flat grey texture shows, read back from its brightness.
int frameShown(const RenderTexture& t) {
    // Undoes the video range, where luma 16 to 235 is spread over 0 to 255. Frame 5 has luma 66,
    // so it shows as 50 / 219 * 255 = 58, and 58 / 255 * 219 / 10 = 4.98 rounds back to 5.
    // Neighbouring frames are about 11.6 grey levels apart, which leaves room for small decoding
    // errors.
    const float grey = t.pixel(t.width() / 2, t.height() / 2).x * 255.0f;
    return static_cast<int>(std::lround(grey / 255.0f * 219.0f / 10.0f));
}

std::vector<char> bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::filesystem::path& path, const std::vector<char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class VideoTest : public ::testing::Test {
protected:
    TestApp t;
    // The player belongs to the scene, so the reference is good only as long as its object is. A
    // second call adds another player and leaves the earlier one in place.
    VideoPlayer& makePlayer(const std::string& clip) {
        VideoPlayer& p = t.scene().createObject("Video").addComponent<VideoPlayer>();
        p.setTargetTexture(std::make_shared<RenderTexture>(32, 18));
        p.setClip(clip);
        return p;
    }
};

TEST_F(VideoTest, DecoderIndexesFramesAndDecodesAnyInOrderOrBySeeking) {
    VideoDecoder d;
    std::string error;
    ASSERT_TRUE(d.open(kClip, error)) << error;
    EXPECT_EQ(d.width(), 64);
    EXPECT_EQ(d.height(), 36);
    EXPECT_DOUBLE_EQ(d.frameRate(), 10.0);
    EXPECT_EQ(d.frameCount(), 20);
    RenderTexture tex(16, 9);
    // In order, then back, then forward over key frames, then the last one.
    for (int64_t i : {0, 1, 2, 3, 4, 5, 2, 0, 13, 14, 7, 19, 18}) {
        // Going from 0 to 13 passes the key frames 4, 8 and 12, and 18 after 19 is a single step
        // back. The grey level is checked apart from the reported index, so a wrong picture under
        // the right number still fails.
        ASSERT_TRUE(d.decodeFrame(i, tex, error)) << "frame " << i << ": " << error;
        EXPECT_EQ(frameShown(tex), i);
        EXPECT_EQ(d.lastDecoded(), i);
    }
    EXPECT_FALSE(d.decodeFrame(20, tex, error));
    EXPECT_FALSE(d.decodeFrame(-1, tex, error));
}

TEST_F(VideoTest, PlaysAtTheClipsFrameRateOnTheGameClockAndLoops) {
    VideoPlayer& p = makePlayer(kClip);
    p.play();
    ASSERT_TRUE(p.isPrepared());
    EXPECT_TRUE(p.isPlaying());
    EXPECT_EQ(p.frameCount(), 20);
    EXPECT_EQ(p.frame(), 0);
    EXPECT_EQ(frameShown(*p.targetTexture()), 0);
    // Stops half way through frame 5, which lasts from 0.5 to 0.6 s, so small rounding errors in
    // the summed steps cannot tip the result into a neighbouring frame.
    t.runFor(0.55, 0.05f);  // 10 frames a second
    EXPECT_EQ(p.frame(), 5);
    EXPECT_EQ(frameShown(*p.targetTexture()), 5);
    p.pause();
    t.runFor(0.5, 0.05f);
    EXPECT_EQ(p.frame(), 5);
    EXPECT_TRUE(p.isPaused());
    p.play();
    t.runFor(1.7, 0.05f);  // 0.55 + 1.7 s played: past the 2 s end, looped to 0.25 s
    EXPECT_EQ(p.frame(), 2);
    EXPECT_TRUE(p.isPlaying());

    p.setLooping(false);
    // Frame 18 starts at 1.8 s, so 0.5 s more runs past the 2 s end; without looping the player
    // must hold frame 19 and stop.
    p.setFrame(18);
    t.runFor(0.5, 0.05f);
    EXPECT_EQ(p.frame(), 19);
    EXPECT_FALSE(p.isPlaying());
}

TEST_F(VideoTest, SetFrameClampsToTheClipAndStopRewinds) {
    VideoPlayer& p = makePlayer(kClip);
    EXPECT_EQ(p.frameCount(), 0);
    p.setFrame(3);  // not prepared: nothing to show
    EXPECT_EQ(p.frame(), -1);
    ASSERT_TRUE(p.prepare());
    EXPECT_EQ(p.frame(), 0);
    p.setFrame(20);
    EXPECT_EQ(p.frame(), 19);
    EXPECT_EQ(frameShown(*p.targetTexture()), 19);
    p.setFrame(-4);
    EXPECT_EQ(p.frame(), 0);
    p.setFrame(9);
    p.stop();
    EXPECT_FALSE(p.isPlaying());
    p.play();
    EXPECT_EQ(p.frame(), 0);
    // No clip: nothing plays and the picture is black.
    p.setClip("");
    p.play();
    EXPECT_FALSE(p.isPlaying());
    EXPECT_FALSE(p.prepare());
    EXPECT_EQ(p.targetTexture()->pixel(5, 5), Vec4(0.0f, 0.0f, 0.0f, 1.0f));
}

TEST_F(VideoTest, BadClipsLogOneErrorAndShowBlack) {
    const auto dir = testing_support::freshTempDir("video");
    const std::vector<char> good = bytesOf(kClip);
    ASSERT_GT(good.size(), 600u);
    std::vector<char> garbage(4000);
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 2654435761u) >> 13);
    // The size check above keeps this range inside the clip and makes the 300-byte head shorter
    // than the half clip.
    std::vector<char> headOnly(good.begin(), good.begin() + 300);
    std::vector<char> half(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    writeBytes(dir / "empty.webm", {});
    writeBytes(dir / "garbage.webm", garbage);
    writeBytes(dir / "head.webm", headOnly);
    writeBytes(dir / "half.webm", half);
    for (const char* name : {"missing.webm", "empty.webm", "garbage.webm", "head.webm", "half.webm"}) {
        SCOPED_TRACE(name);
        LogCapture log;
        VideoPlayer& p = makePlayer((dir / name).string());
        // Starts from white, so the black found below must have been painted by the player.
        p.targetTexture()->clear({1.0f, 1.0f, 1.0f, 1.0f});
        EXPECT_FALSE(p.prepare());
        // Each of these calls could try the clip again, yet the error must be logged just once for
        // the whole sequence.
        p.play();
        p.setFrame(4);
        t.frames(3);
        p.pause();
        p.play();
        EXPECT_FALSE(p.isPlaying());
        EXPECT_EQ(p.frameCount(), 0);
        EXPECT_EQ(p.targetTexture()->pixel(16, 9), Vec4(0.0f, 0.0f, 0.0f, 1.0f));
        int errors = 0;
        for (const LogLine& l : log.lines()) errors += l.level == LogLevel::Error;
        EXPECT_EQ(errors, 1);
        EXPECT_TRUE(log.containsPart((dir / name).string()));
    }
    std::filesystem::remove_all(dir);
}

TEST_F(VideoTest, FfmpegMessagesReachTheGameLog) {
    const auto dir = testing_support::freshTempDir("video");
    std::vector<char> bytes = bytesOf(kClip);
    // Damage the frames after the first key frame's header: the demuxer still reads, the decoder complains.
    for (size_t i = bytes.size() / 3; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
    writeBytes(dir / "damaged.webm", bytes);
    LogCapture log;
    VideoPlayer& p = makePlayer((dir / "damaged.webm").string());
    p.play();
    // Longer than the 2 s clip, so playback comes to the damaged part whichever frames it touches.
    t.runFor(2.5, 0.05f);
    EXPECT_TRUE(log.containsPart("ffmpeg: "));
    std::filesystem::remove_all(dir);
}

TEST(RenderTargetsTest, ClearFillsTheActiveTextureOnly) {
    RenderTexture a(4, 4), b(4, 4);
    a.clear({1.0f, 0.0f, 0.0f, 1.0f});
    b.clear({0.0f, 1.0f, 0.0f, 1.0f});
    RenderTargets targets;
    targets.clear(true, true, {0.0f, 0.0f, 1.0f, 1.0f});  // the screen: no texture changes
    EXPECT_EQ(a.pixel(1, 1), Vec4(1.0f, 0.0f, 0.0f, 1.0f));
    targets.setActive(&b);
    // A clear must also raise the revision, not just change the pixels.
    const uint64_t before = b.revision();
    targets.clear(true, true, {0.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(b.pixel(3, 3), Vec4(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_GT(b.revision(), before);
    EXPECT_EQ(a.pixel(1, 1), Vec4(1.0f, 0.0f, 0.0f, 1.0f));
}

}  // namespace
