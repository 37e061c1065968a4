#pragma once
// The platform log: plain and error lines to the console (stderr), an optional file, and capture sinks.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

namespace log {
void info(std::string_view text);
void error(std::string_view text);
// Also writes every line to this file from now on; returns false (and logs why) when it cannot.
bool openFile(const std::string& path);
// Console output on or off (tests and the prefs subcommand keep stdout and stderr quiet).
void setConsole(bool on);
}  // namespace log

// Collects every line logged while it exists (from any thread).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> lines() const;
    bool contains(std::string_view text) const;       // a line equal to text
    int count(std::string_view text) const;           // lines equal to text
    bool containsPart(std::string_view part) const;   // a line containing part
    void clear();

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace engine
