#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace engine {

// Pictures made by code, looked up by name before the content folder's PNG files. A picture can be given
// as a painter, run the first time the picture is asked for.
class PictureLibrary {
public:
    struct Picture {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> rgba;  // rows from the top, 4 bytes a pixel
    };
    using Painter = std::function<Picture()>;

    // A picture whose pixel count does not match its size is refused.
    bool add(const std::string& name, Picture picture);
    // Replaces what the name held; the painter runs on the first find().
    void addPainter(const std::string& name, Painter painter);
    // Whether the name is known, painted yet or not.
    bool has(const std::string& name) const { return pictures_.count(name) || painters_.count(name); }
    const Picture* find(const std::string& name);

private:
    std::map<std::string, Picture> pictures_;
    std::map<std::string, Painter> painters_;
};

}  // namespace engine
