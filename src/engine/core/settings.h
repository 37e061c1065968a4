#pragma once
#include <map>
#include <string>
#include <string_view>

namespace engine {

// Configuration that is not saved progress: store links, advert unit identifiers, the culture.
// Read from a JSON object of strings (content/settings.json); later entries override earlier ones.
class Settings {
public:
    std::string get(std::string_view key, std::string_view defaultValue = {}) const;
    void set(std::string key, std::string value) { values_[std::move(key)] = std::move(value); }
    bool has(std::string_view key) const { return values_.find(std::string(key)) != values_.end(); }
    // Merges the file's entries; on a missing or bad file returns false with a one-line reason in `error`.
    bool loadFile(const std::string& path, std::string& error);

private:
    std::map<std::string, std::string> values_;
};

}  // namespace engine
