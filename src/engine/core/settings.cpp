/*
 * Looks up string settings in a map and merges more into it from a JSON file. loadFile checks the
 * file's kind and size before opening it, then copies entries one by one over existing values.
 */
#include "engine/core/settings.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace engine {

std::string Settings::get(std::string_view key, std::string_view defaultValue) const {
    auto it = values_.find(std::string(key));
    return it == values_.end() ? std::string(defaultValue) : it->second;
}

bool Settings::loadFile(const std::string& path, std::string& error) {
    // A FIFO or device named like the file would block the start; a settings file is a few lines.
    constexpr std::uintmax_t kMaxBytes = 64 * 1024;
    std::error_code ec;
    // The error_code overloads return false instead of throwing. A directory gets the first
    // message, a missing path the second.
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = path + (std::filesystem::exists(path, ec) ? ": is not a regular file" : ": cannot be read");
        return false;
    }
    if (std::filesystem::file_size(path, ec) > kMaxBytes || ec) {
        error = path + ": is larger than " + std::to_string(kMaxBytes) + " bytes";
        return false;
    }
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    // With exceptions turned off, bad syntax comes back as a discarded value.
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = path + ": not a JSON object";
        return false;
    }
    for (auto& [k, v] : j.items()) {
        if (!v.is_string()) {
            error = path + ": " + k + " is not a string";
            return false;
        }
        // Entries stored before a non-string one is met stay in values_.
        values_[k] = v.get<std::string>();
    }
    return true;
}

}  // namespace engine
