#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace engine {

// Pictures made by code, looked up by name before the content folder's PNG files.
class PictureLibrary {
public:
    struct Picture {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> rgba;  // rows from the top, 4 bytes a pixel
    };
    static PictureLibrary& global() {
        static PictureLibrary library;
        return library;
    }
    // A picture whose pixel count does not match its size is refused.
    bool add(const std::string& name, Picture picture) {
        if (picture.width <= 0 || picture.height <= 0 ||
            picture.rgba.size() != static_cast<size_t>(picture.width) * picture.height * 4)
            return false;
        pictures_[name] = std::move(picture);
        return true;
    }
    const Picture* find(const std::string& name) const {
        auto it = pictures_.find(name);
        return it == pictures_.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, Picture> pictures_;
};

}  // namespace engine
