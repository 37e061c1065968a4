/*
 * Sends log lines through one process-wide spdlog logger to stderr, to opened files and to
 * captures held in memory. Opening a file or creating a LogCapture adds a sink to that logger, and
 * destroying the capture takes its sink out again. Changes to the sink list here are made under
 * sinksMutex, while each capture guards its own lines with a separate mutex.
 */
#include "engine/core/log.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>

namespace engine {

// Shared by a LogCapture and its sink, so the lines stay valid while either one still holds them.
struct LogCapture::Impl {
    mutable std::mutex mutex;
    std::vector<LogLine> lines;
};

namespace {

class CaptureSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    explicit CaptureSink(std::shared_ptr<LogCapture::Impl> target) : target_(std::move(target)) {}
    const LogCapture::Impl* target() const { return target_.get(); }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        // The base sink already serialises writers with its own mutex; this one also keeps out
        // readers, which come through LogCapture.
        std::lock_guard<std::mutex> lock(target_->mutex);
        // Levels from err up count as Error and lower ones as Info. The payload is the bare
        // message without the pattern's prefix, so contains can compare whole texts. It is copied
        // because log_msg only views it.
        target_->lines.push_back({msg.level >= spdlog::level::err ? LogLevel::Error : LogLevel::Info,
                                  std::string(msg.payload.data(), msg.payload.size())});
    }
    void flush_() override {}

private:
    std::shared_ptr<LogCapture::Impl> target_;
};

struct LogState {
    std::shared_ptr<spdlog::logger> logger;
    std::shared_ptr<spdlog::sinks::stderr_sink_mt> console;
    std::mutex sinksMutex;

    LogState() {
        console = std::make_shared<spdlog::sinks::stderr_sink_mt>();
        // Prints the level and then the text, as in "info: ready".
        console->set_pattern("%^%l%$: %v");
        logger = std::make_shared<spdlog::logger>("undead-trail", console);
        logger->set_level(spdlog::level::info);
        // Errors are flushed at once, so they reach the file even if the process ends soon
        // afterwards.
        logger->flush_on(spdlog::level::err);
    }
};

LogState& state() {
    static LogState s;
    return s;
}

}  // namespace

namespace log {

// The text is passed as an argument, not as the format string, so braces in it are printed
// literally.
void info(std::string_view text) { state().logger->info("{}", text); }
void error(std::string_view text) { state().logger->error("{}", text); }

bool openFile(const std::string& path) {
    try {
        // The false flag appends to an existing file instead of truncating it. A failed open
        // throws before the sink list is touched, so the catch block can still log through the
        // existing sinks.
        auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path, false);
        sink->set_pattern("[%Y-%m-%d %H:%M:%S.%e] %l: %v");
        std::lock_guard<std::mutex> lock(state().sinksMutex);
        state().logger->sinks().push_back(sink);
        return true;
    } catch (const spdlog::spdlog_ex& e) {
        error(std::string("cannot open the log file ") + path + ": " + e.what());
        return false;
    }
}

// Changes the level of the console sink alone; files and captures go on receiving lines.
void setConsole(bool on) { state().console->set_level(on ? spdlog::level::trace : spdlog::level::off); }

}  // namespace log

LogCapture::LogCapture() : impl_(std::make_shared<Impl>()) {
    std::lock_guard<std::mutex> lock(state().sinksMutex);
    state().logger->sinks().push_back(std::make_shared<CaptureSink>(impl_));
}

LogCapture::~LogCapture() {
    std::lock_guard<std::mutex> lock(state().sinksMutex);
    auto& sinks = state().logger->sinks();
    sinks.erase(std::remove_if(sinks.begin(), sinks.end(),
                               [&](const spdlog::sink_ptr& s) {
                                   // The cast gives null for console and file sinks, and comparing
                                   // targets leaves other live captures in place.
                                   auto* c = dynamic_cast<CaptureSink*>(s.get());
                                   return c && c->target() == impl_.get();
                               }),
                sinks.end());
}

std::vector<LogLine> LogCapture::lines() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->lines;
}

// Takes no lock here, since count locks the same non-recursive mutex.
bool LogCapture::contains(std::string_view text) const { return count(text) > 0; }

int LogCapture::count(std::string_view text) const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return static_cast<int>(std::count_if(impl_->lines.begin(), impl_->lines.end(),
                                          [&](const LogLine& l) { return l.text == text; }));
}

bool LogCapture::containsPart(std::string_view part) const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return std::any_of(impl_->lines.begin(), impl_->lines.end(),
                       [&](const LogLine& l) { return l.text.find(part) != std::string::npos; });
}

void LogCapture::clear() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->lines.clear();
}

}  // namespace engine
