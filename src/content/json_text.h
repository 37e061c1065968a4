#pragma once
// Strict reading of the content files' JSON text: syntax errors name the line and column, and a key
// written twice in one object is a fault (the library would silently keep the last one).
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace content {

// Content files are small: anything larger is not one, and nesting deeper than any file needs is refused
// before it can exhaust the stack of whoever walks the values.
inline constexpr std::size_t kMaxContentBytes = 1024 * 1024;
inline constexpr int kMaxJsonDepth = 32;

// The whole file as text; on a fault false with one line "<path>: <what>" (`kind` names what the file should
// be, for "is a folder, not a <kind>"). Only a regular file of at most kMaxContentBytes is read; a FIFO or a
// device is refused without waiting on it.
bool readContentFile(const std::string& path, const std::string& kind, std::string& text, std::string& error);
// On a fault returns false with one line "<file>: <what>" in `error`; objects and arrays nested deeper than
// kMaxJsonDepth are a fault.
bool parseJsonText(const std::string& text, const std::string& file, nlohmann::json& out, std::string& error);

// "<path>.<key>" and "<path>[<i>]", the field names the loaders' messages use.
std::string fieldPath(const std::string& path, std::string_view key);
std::string indexPath(const std::string& path, std::size_t i);
// A value as it stood in the file, cut short when long.
std::string shownJson(const nlohmann::json& v);
// A limit or a computed figure as a person writes it: 0.2, 100, 1000000.
std::string shownNumber(double x);
// "an object", "a number", ...: what a value is, for "is X, expected Y".
std::string jsonKind(const nlohmann::json& v);
std::string oneLine(std::string s);

// The shared part of the content loaders: the first fault, as "<file>: <field> <what>", and the checks every
// file's objects need. Each loader derives its own readers of values.
class JsonFieldReader {
public:
    explicit JsonFieldReader(std::string file) : file_(std::move(file)) {}
    const std::string& error() const { return error_; }

protected:
    using json = nlohmann::json;

    bool fail(const std::string& path, const std::string& what) {
        error_ = file_ + ": " + (path.empty() ? std::string("top level") : path) + " " + what;
        return false;
    }
    bool wrongType(const json& v, const std::string& path, std::string_view expected) {
        return fail(path, "is " + jsonKind(v) + ", expected " + std::string(expected));
    }
    // An object whose keys are all known, so typos surface.
    bool object(const json& v, const std::string& path, std::initializer_list<std::string_view> known) {
        if (!v.is_object()) return wrongType(v, path, "an object");
        for (auto it = v.begin(); it != v.end(); ++it)
            if (std::find(known.begin(), known.end(), it.key()) == known.end())
                return fail(path, "has unknown key " + shownJson(json(it.key())));
        return true;
    }
    // Calls read(value, path) when obj has key; an absent key keeps the default.
    template <typename F>
    bool optional(const json& obj, const std::string& path, std::string_view key, F&& read) {
        auto it = obj.find(std::string(key));
        return it == obj.end() || read(*it, fieldPath(path, key));
    }
    template <typename F>
    bool required(const json& obj, const std::string& path, std::string_view key, F&& read) {
        auto it = obj.find(std::string(key));
        if (it == obj.end()) return fail(fieldPath(path, key), "is missing");
        return read(*it, fieldPath(path, key));
    }
    // A whole number in [lo, hi]; 5 and 5.0 both count.
    bool asIntIn(const json& v, const std::string& path, int& out, long long lo, long long hi) {
        if (!v.is_number()) return wrongType(v, path, "an integer");
        const double x = v.get<double>();
        if (v.is_number_float() && std::trunc(x) != x) return fail(path, "= " + shownJson(v) + " is not a whole number");
        const bool above = v.is_number_unsigned() ? v.get<unsigned long long>() > static_cast<unsigned long long>(hi)
                                                  : (v.is_number_float() ? x > static_cast<double>(hi) : v.get<long long>() > hi);
        const bool below = v.is_number_unsigned() ? lo > 0 && v.get<unsigned long long>() < static_cast<unsigned long long>(lo)
                                                  : (v.is_number_float() ? x < static_cast<double>(lo) : v.get<long long>() < lo);
        if (above || below)
            return fail(path, "= " + shownJson(v) + " is outside " + std::to_string(lo) + " to " + std::to_string(hi));
        out = static_cast<int>(v.is_number_float() ? x : static_cast<double>(v.get<long long>()));
        return true;
    }
    bool asText(const json& v, const std::string& path, std::string& out) {
        if (!v.is_string()) return wrongType(v, path, "a string");
        out = v.get<std::string>();
        if (out.empty()) return fail(path, "is empty");
        return true;
    }
    bool asBool(const json& v, const std::string& path, bool& out) {
        if (!v.is_boolean()) return wrongType(v, path, "a bool");
        out = v.get<bool>();
        return true;
    }

private:
    std::string file_;
    std::string error_;
};

}  // namespace content
