/*
 * Opens a clip through FFmpeg and decodes single frames, asked for by number, into a
 * RenderTexture. Opening reads the whole file once to build a list of frames sorted by time, and a
 * frame's number is its place in that list. To decode, it carries on from the last frame when it
 * can, otherwise seeks to a key frame, and discards frames until the wanted one comes out.
 * Failures return false with a short reason, and a failed open leaves the decoder closed.
 */
#include "engine/video/video_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/render_texture.h"

namespace engine {

namespace {

// FFmpeg applies its log level only in its default callback, so this one has to filter for itself.
// Lower levels are more severe. Lines longer than the buffer are cut.
void ffmpegLogLine(void* avcl, int level, const char* fmt, va_list args) {
    if (level > AV_LOG_WARNING) return;
    char line[1024];
    int prefix = 1;
    av_log_format_line2(avcl, level, fmt, args, line, sizeof line, &prefix);
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    if (!text.empty()) log::info("ffmpeg: " + text);
}

std::string avError(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

// One packet of the video stream: its time in the stream's time base, and whether decoding can
// start there.
struct FrameEntry {
    int64_t pts = 0;
    bool key = false;
};

}  // namespace

// The level and the callback are global to the process, so they are set once however many decoders
// open clips.
void routeFfmpegLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_WARNING);
        av_log_set_callback(ffmpegLogLine);
    });
}

// Owns the FFmpeg objects of one clip. A non-null codec is what counts as open, so a failed set-up
// must go through reset.
struct VideoDecoder::Impl {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* sws = nullptr;
    int stream = -1;
    double fps = 0.0;
    std::vector<FrameEntry> frames;  // in presentation order
    int64_t lastDecoded = -1;
    bool drained = false;  // the decoder has been sent the end of the stream

    ~Impl() { reset(); }
    // Works on a half-opened clip, since these functions accept null. The others clear the pointer
    // they are given; sws_freeContext takes it by value, so sws is cleared by hand.
    void reset() {
        sws_freeContext(sws);
        sws = nullptr;
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        stream = -1;
        fps = 0.0;
        frames.clear();
        lastDecoded = -1;
        drained = false;
    }

    // Finds the first frame at or after pts, or the last one when pts is past the end. With frames
    // at 0, 40 and 80, a pts of 40 gives 1, 50 gives 2 and 90 gives 2. The list must not be empty.
    int64_t indexOf(int64_t pts) const {
        auto it = std::lower_bound(frames.begin(), frames.end(), pts,
                                   [](const FrameEntry& e, int64_t p) { return e.pts < p; });
        if (it == frames.end()) return static_cast<int64_t>(frames.size()) - 1;
        return it - frames.begin();
    }

    // Reads every packet once: the frame index, and whether the file ends where it says it does.
    bool index(std::string& error) {
        AVStream* s = format->streams[stream];
        int rc = 0;
        int64_t endPts = AV_NOPTS_VALUE;
        while ((rc = av_read_frame(format, packet)) >= 0) {
            if (packet->stream_index == stream) {
                // Some packets carry no presentation time; the decoding time stands in for it.
                const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
                frames.push_back({pts, (packet->flags & AV_PKT_FLAG_KEY) != 0});
                // AV_NOPTS_VALUE is the lowest int64_t, so the first real end time always replaces
                // it. The maximum is needed because packets arrive in decoding order, where the
                // last one read need not be shown last.
                if (pts != AV_NOPTS_VALUE) endPts = std::max(endPts, pts + std::max<int64_t>(packet->duration, 0));
            }
            av_packet_unref(packet);
        }
        // Anything but a proper end of file means the reading broke off early.
        if (rc != AVERROR_EOF) {
            error = "cut short or damaged (" + avError(rc) + ")";
            return false;
        }
        if (frames.empty()) {
            error = "holds no video frames";
            return false;
        }
        // Must come before the sort: front() is still the first packet in the file, where decoding
        // has to begin.
        if (!frames.front().key) {
            error = "does not start with a key frame";
            return false;
        }
        // A file cut off at a packet boundary reads cleanly; its frames then stop short of its duration.
        if (format->duration > 0 && endPts != AV_NOPTS_VALUE) {
            const double end = static_cast<double>(endPts) * av_q2d(s->time_base);
            const double duration = static_cast<double>(format->duration) / AV_TIME_BASE;
            // One and a half frames of tolerance for rounded durations. At 25 fps that is 0.06 s:
            // in a clip of 10 s, frames ending at 9.95 pass and at 9.90 do not.
            const double slack = 1.5 / fps;
            if (end + slack < duration) {
                error = "cut short: frames end at " + std::to_string(end) + " s of " + std::to_string(duration) + " s";
                return false;
            }
        }
        // Packets are stored in decoding order, which differs from display order when frames refer
        // to later ones. indexOf also relies on this order for its binary search.
        std::sort(frames.begin(), frames.end(), [](const FrameEntry& a, const FrameEntry& b) { return a.pts < b.pts; });
        // The scan has used up the file, so go back to the start for decoding.
        return rewind(0, error);
    }

    // The backward flag lands at or before pts, never after it. The flush is needed because the
    // decoder would otherwise hand out frames from before the seek; lastDecoded becomes -1 as the
    // old position no longer holds.
    bool rewind(int64_t pts, std::string& error) {
        const int rc = av_seek_frame(format, stream, pts, AVSEEK_FLAG_BACKWARD);
        if (rc < 0) {
            error = "cannot seek (" + avError(rc) + ")";
            return false;
        }
        avcodec_flush_buffers(codec);
        drained = false;
        lastDecoded = -1;
        return true;
    }

    // The next frame out of the decoder, into `frame`. False at the end of the stream or on a fault.
    bool nextFrame(std::string& error) {
        // Takes a finished frame if there is one, otherwise feeds one more packet and asks again.
        // A decoder may need several packets before its first frame.
        for (;;) {
            int rc = avcodec_receive_frame(codec, frame);
            if (rc == 0) return true;
            if (rc == AVERROR_EOF) {
                error = "no frame left";
                return false;
            }
            if (rc != AVERROR(EAGAIN)) {
                error = "cannot decode (" + avError(rc) + ")";
                return false;
            }
            if (drained) {
                error = "no frame left";
                return false;
            }
            rc = av_read_frame(format, packet);
            if (rc < 0) {
                // A null packet tells the decoder no more input is coming, so it releases the
                // frames it still holds back. The loop goes on to collect them.
                avcodec_send_packet(codec, nullptr);
                drained = true;
                continue;
            }
            if (packet->stream_index == stream) {
                rc = avcodec_send_packet(codec, packet);
                if (rc < 0 && rc != AVERROR(EAGAIN)) {
                    av_packet_unref(packet);
                    error = "cannot decode (" + avError(rc) + ")";
                    return false;
                }
            }
            // Runs for packets of other streams too, such as audio, which are read and dropped.
            av_packet_unref(packet);
        }
    }

    bool convert(RenderTexture& target, std::string& error) {
        // Reuses the context while sizes and format stay the same and makes a new one when they
        // change. The picture is stretched to the target's size, so keeping its proportions is up
        // to the caller.
        sws = sws_getCachedContext(sws, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                   target.width(), target.height(), AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr,
                                   nullptr, nullptr);
        if (!sws) {
            error = "cannot convert its pictures";
            return false;
        }
        // RGBA is one plane of four bytes per pixel with no padding between rows, so pixels() must
        // hold width * height * 4 bytes.
        uint8_t* dst[4] = {target.pixels().data(), nullptr, nullptr, nullptr};
        int dstStride[4] = {target.width() * 4, 0, 0, 0};
        sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
        target.touch();
        return true;
    }
};

VideoDecoder::VideoDecoder() : impl_(std::make_unique<Impl>()) {}
VideoDecoder::~VideoDecoder() = default;

bool VideoDecoder::open(const std::string& path, std::string& error) {
    routeFfmpegLog();
    // The previous clip is given up first, even if the new one then fails to open.
    close();
    Impl& d = *impl_;
    std::error_code ec;
    // The error_code overload reports a bad path as false instead of throwing.
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "not found";
        return false;
    }
    if (std::filesystem::file_size(path, ec) == 0) {
        error = "is empty";
        return false;
    }
    int rc = avformat_open_input(&d.format, path.c_str(), nullptr, nullptr);
    // avformat_open_input frees and clears the context itself on failure, so no reset is needed
    // here.
    if (rc < 0) {
        error = "cannot be read (" + avError(rc) + ")";
        return false;
    }
    if ((rc = avformat_find_stream_info(d.format, nullptr)) < 0) {
        error = "cannot be read (" + avError(rc) + ")";
        d.reset();
        return false;
    }
    const AVCodec* decoder = nullptr;
    d.stream = av_find_best_stream(d.format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (d.stream < 0 || !decoder) {
        error = "holds no video stream that can be decoded";
        d.reset();
        return false;
    }
    AVStream* s = d.format->streams[d.stream];
    d.codec = avcodec_alloc_context3(decoder);
    d.packet = av_packet_alloc();
    d.frame = av_frame_alloc();
    if (!d.codec || !d.packet || !d.frame || avcodec_parameters_to_context(d.codec, s->codecpar) < 0) {
        error = "cannot set up its decoder";
        d.reset();
        return false;
    }
    // One thread: small clips, and frames come back in the order they go in.
    d.codec->thread_count = 1;
    if ((rc = avcodec_open2(d.codec, decoder, nullptr)) < 0) {
        error = "cannot open its decoder (" + avError(rc) + ")";
        d.reset();
        return false;
    }
    if (d.codec->width <= 0 || d.codec->height <= 0) {
        error = "has no picture size";
        d.reset();
        return false;
    }
    const AVRational rate = av_guess_frame_rate(d.format, s, nullptr);
    d.fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
    // index divides by the frame rate, so zero must be ruled out before it runs.
    if (!(d.fps > 0.0 && d.fps <= 240.0)) {
        error = "has no usable frame rate";
        d.reset();
        return false;
    }
    // Last, because its final rewind flushes the codec, which has to be open by then.
    if (!d.index(error)) {
        d.reset();
        return false;
    }
    return true;
}

void VideoDecoder::close() { impl_->reset(); }
bool VideoDecoder::isOpen() const { return impl_->codec != nullptr; }
int VideoDecoder::width() const { return impl_->codec ? impl_->codec->width : 0; }
int VideoDecoder::height() const { return impl_->codec ? impl_->codec->height : 0; }
double VideoDecoder::frameRate() const { return impl_->fps; }
int64_t VideoDecoder::frameCount() const { return static_cast<int64_t>(impl_->frames.size()); }
int64_t VideoDecoder::lastDecoded() const { return impl_->lastDecoded; }

bool VideoDecoder::decodeFrame(int64_t index, RenderTexture& target, std::string& error) {
    Impl& d = *impl_;
    if (!isOpen()) {
        error = "no clip open";
        return false;
    }
    if (index < 0 || index >= frameCount()) {
        error = "no frame " + std::to_string(index);
        return false;
    }
    // Nothing is written in this case: target must be the one that already holds this frame.
    if (index == d.lastDecoded) return true;
    // Going back, or past a key frame: seek to the last key frame at or before the wanted one.
    int64_t key = index;
    while (key > 0 && !d.frames[static_cast<size_t>(key)].key) --key;
    // With key frames at 0 and 30 and frame 10 decoded last, 12 is reached by decoding on, 40
    // seeks to 30, and 5 seeks to 0. After a rewind lastDecoded is -1, below any key, so the next
    // call seeks as well.
    if (index < d.lastDecoded || d.lastDecoded < key) {
        if (!d.rewind(d.frames[static_cast<size_t>(key)].pts, error)) return false;
    }
    for (;;) {
        if (!d.nextFrame(error)) return false;
        const int64_t pts = d.frame->best_effort_timestamp != AV_NOPTS_VALUE ? d.frame->best_effort_timestamp : d.frame->pts;
        const int64_t at = pts == AV_NOPTS_VALUE ? d.lastDecoded + 1 : d.indexOf(pts);
        d.lastDecoded = at;
        // Earlier frames still have to be decoded, as later ones build on them, but are not
        // converted. If the exact frame does not come out, the next one after it is used, and
        // lastDecoded holds its number.
        if (at >= index) {
            const bool ok = d.convert(target, error);
            av_frame_unref(d.frame);
            return ok;
        }
        av_frame_unref(d.frame);
    }
}

}  // namespace engine
