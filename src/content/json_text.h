#pragma once
// Strict reading of the content files' JSON text: syntax errors name the line and column, and a key
// written twice in one object is a fault (the library would silently keep the last one).
#include <nlohmann/json.hpp>
#include <string>

namespace content {

// On a fault returns false with one line "<file>: <what>" in `error`.
bool parseJsonText(const std::string& text, const std::string& file, nlohmann::json& out, std::string& error);

// "<path>.<key>" and "<path>[<i>]", the field names the loaders' messages use.
std::string fieldPath(const std::string& path, std::string_view key);
std::string indexPath(const std::string& path, std::size_t i);
// A value as it stood in the file, cut short when long.
std::string shownJson(const nlohmann::json& v);
std::string oneLine(std::string s);

}  // namespace content
