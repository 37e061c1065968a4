/*
 * Turns a content file into a JSON value in two steps and builds the short texts its error
 * messages use. readContentFile checks the opened file and fills a string; parseJsonText then
 * parses that string while a callback feeds a KeyTracker, which follows the path being read so
 * that a repeated key can be named. Both return false with a single-line message on a fault, and
 * their outputs count only when they return true, since either may already have been written to by
 * then.
 */
#include "content/json_text.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace content {

using nlohmann::json;

// An empty path stands for the top level and adds no dot: "" and "terrain" give "terrain", then
// "terrain" and "width" give "terrain.width".
std::string fieldPath(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}

std::string indexPath(const std::string& path, std::size_t i) { return path + "[" + std::to_string(i) + "]"; }

std::string shownJson(const json& v) {
    // The replace handler puts a substitute character in place of invalid UTF-8, where the default
    // handler would throw in the middle of building an error message.
    std::string s = v.dump(-1, ' ', false, json::error_handler_t::replace);
    constexpr std::size_t kMax = 48;
    if (s.size() > kMax) {
        std::size_t cut = kMax;
        while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;  // keep UTF-8 whole
        s = s.substr(0, cut) + "...";
    }
    return s;
}

std::string shownNumber(double x) {
    // std::to_string writes six decimals: 0.2 becomes "0.200000" and is cut to "0.2"; 100 becomes
    // "100.000000", then "100.", then "100". Anything that rounds to zero at six decimals shows as
    // 0.
    std::string s = std::to_string(x);
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s;
}

std::string jsonKind(const json& v) {
    switch (v.type()) {
        case json::value_t::null: return "null";
        case json::value_t::object: return "an object";
        case json::value_t::array: return "an array";
        case json::value_t::string: return "a string";
        case json::value_t::boolean: return "a bool";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float: return "a number";
        default: return "not a plain JSON value";
    }
}

std::string oneLine(std::string s) {
    std::replace_if(s.begin(), s.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return s;
}

namespace {

// Path of the value being parsed, kept by the parser callback so a repeated key can be named.
class KeyTracker {
public:
    // Must see the events in document order, as the frames mirror the open objects and arrays. It
    // returns true for repeated keys too: the fault is only noted here, and parseJsonText reports
    // it once parsing ends.
    bool onEvent(json::parse_event_t event, const json& parsed) {
        switch (event) {
            case json::parse_event_t::object_start: frames_.push_back({true, {}, {}, 0}); break;
            case json::parse_event_t::array_start: frames_.push_back({false, {}, {}, 0}); break;
            case json::parse_event_t::object_end:
            case json::parse_event_t::array_end:
                if (!frames_.empty()) frames_.pop_back();
                // The closed object or array was itself an item of its parent, so after the pop
                // the parent's index moves on.
                itemDone();
                break;
            case json::parse_event_t::key:
                if (!frames_.empty() && parsed.is_string()) {
                    Frame& top = frames_.back();
                    top.key = parsed.get<std::string>();
                    // insert reports whether the key was new to this object. Only the first repeat
                    // is kept, so the message names the earliest one in the file.
                    if (!top.keys.insert(top.key).second && !repeated_)
                        repeated_ = pathOfTop() + " has key " + shownJson(parsed) + " twice";
                }
                break;
            case json::parse_event_t::value: itemDone(); break;
        }
        return true;
    }
    const std::optional<std::string>& repeated() const { return repeated_; }
    // The top-level field being read, to say where a fault lies when the full path would be too long.
    std::string topField() const {
        if (frames_.empty()) return {};
        return frames_[0].isObject ? frames_[0].key : indexPath("", frames_[0].index);
    }

private:
    // One open object or array. For an object, `keys` holds the names seen so far and `key` the
    // current one; for an array, `index` is the item being read, because it grows only after an
    // item is complete.
    struct Frame {
        bool isObject;
        std::set<std::string> keys;
        std::string key;
        std::size_t index;
    };
    void itemDone() {
        if (!frames_.empty() && !frames_.back().isObject) ++frames_.back().index;
    }
    std::string pathOfTop() const {
        std::string path;
        // Stops before the last frame, which is the object holding the repeated key: a repeat in
        // the second entry of zombies.list gives "zombies.list[1]". Writing the test as i + 1 <
        // size also avoids wrapping below zero when there are no frames.
        for (std::size_t i = 0; i + 1 < frames_.size(); ++i)
            path = frames_[i].isObject ? fieldPath(path, frames_[i].key) : indexPath(path, frames_[i].index);
        return path.empty() ? "top level" : path;
    }

    std::vector<Frame> frames_;
    std::optional<std::string> repeated_;
};

// nlohmann prefixes its messages with "[json.exception.parse_error.101] parse error at line 4, column 0: ";
// the place is given separately, so only the reason after it is kept.
std::string parserReason(const std::exception& e) {
    std::string what = e.what();
    if (what.rfind("[json.exception.", 0) == 0) {
        auto close = what.find("] ");
        if (close != std::string::npos) what.erase(0, close + 2);
    }
    auto colon = what.find(": ");
    if (what.rfind("parse error", 0) == 0 && colon != std::string::npos) what.erase(0, colon + 2);
    return what;
}

// The library counts the newline that ends a bad token as the start of the next line; count ourselves.
std::string placeOf(const std::string& text, std::size_t byte) {
    const std::size_t last = std::min(byte > 0 ? byte - 1 : 0, text.size());
    std::size_t line = 1, lineStart = 0;
    for (std::size_t i = 0; i < last; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(last - lineStart + 1);
}

}  // namespace

bool readContentFile(const std::string& path, const std::string& kind, std::string& text, std::string& error) {
    // Opened without blocking, so a FIFO named like a content file cannot hold the game; then the open file
    // itself is checked, not the name, which might have changed in between.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": cannot be opened (" + std::strerror(errno) + ")";
        return false;
    }
    // Closes the descriptor on every return below, the error paths included.
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = path + ": cannot be read (" + std::strerror(errno) + ")";
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        error = path + ": is a folder, not a " + kind;
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = path + ": is not a regular file, not a " + kind;
        return false;
    }
    if (static_cast<std::uintmax_t>(st.st_size) > kMaxContentBytes) {
        error = path + ": is " + std::to_string(st.st_size) + " bytes, more than the " +
                std::to_string(kMaxContentBytes) + " a " + kind + " may have";
        return false;
    }
    text.clear();
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before any data arrived, so it is simply tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = path + ": cannot be read (" + std::strerror(errno) + ")";
            return false;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > kMaxContentBytes) {  // grew while being read
            error = path + ": is more than the " + std::to_string(kMaxContentBytes) + " bytes a " + kind +
                    " may have";
            return false;
        }
    }
    return true;
}

bool parseJsonText(const std::string& text, const std::string& file, json& out, std::string& error) {
    KeyTracker keys;
    bool tooDeep = false;
    std::string deepUnder;
    try {
        // The parser itself keeps its own stack; values deeper than the limit are dropped as they are read,
        // so the result never holds them.
        out = json::parse(text, [&](int depth, json::parse_event_t event, json& parsed) {
            const bool opens = event == json::parse_event_t::object_start || event == json::parse_event_t::array_start;
            // The outermost value has depth 0, so 32 nested levels pass and the 33rd is refused.
            // From then on the tracker gets no more events; its top field is taken at the first
            // refusal, while its frames still describe that place.
            if (opens && depth >= kMaxJsonDepth) {
                if (!tooDeep) deepUnder = keys.topField();
                tooDeep = true;
                return false;
            }
            if (tooDeep) return false;
            return keys.onEvent(event, parsed);
        });
    } catch (const json::parse_error& e) {
        error = oneLine(file + ": " + placeOf(text, e.byte) + " is not valid JSON: " + parserReason(e));
        return false;
    } catch (const std::exception& e) {
        // Other library exceptions, such as a number too large for a double, carry no byte offset,
        // so no place is given.
        error = oneLine(file + ": is not valid JSON: " + parserReason(e));
        return false;
    }
    if (tooDeep) {
        error = oneLine(file + ": nests objects and arrays more than " + std::to_string(kMaxJsonDepth) +
                        " levels deep" + (deepUnder.empty() ? std::string() : " under " + deepUnder));
        return false;
    }
    if (keys.repeated()) {
        error = oneLine(file + ": " + *keys.repeated());
        return false;
    }
    return true;
}

}  // namespace content
