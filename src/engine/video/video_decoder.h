#pragma once
// One video clip opened with FFmpeg: its frames indexed at open, any frame decoded on request into a
// RenderTexture (scaled to the texture's size). Reading frames in order costs one decode each; anything
// else seeks to the nearest key frame before it.
#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class RenderTexture;

class VideoDecoder {
public:
    VideoDecoder();
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // Opens the clip and counts its frames. False, with one line in `error`, for a missing, empty,
    // truncated or unreadable file, or one without a single decodable video frame.
    bool open(const std::string& path, std::string& error);
    void close();
    bool isOpen() const;

    int width() const;
    int height() const;
    double frameRate() const;   // frames a second
    int64_t frameCount() const;
    int64_t lastDecoded() const;  // index of the frame last written, -1 before any

    // Writes frame `index` (0 .. frameCount - 1) into `target`. False, with a reason, when it cannot.
    bool decodeFrame(int64_t index, RenderTexture& target, std::string& error);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// FFmpeg's own messages (warnings and worse) go to the game's log as plain "ffmpeg: ..." lines; the game
// logs its one error per failed clip itself. Called by the decoder; safe to call again.
void routeFfmpegLog();

}  // namespace engine
