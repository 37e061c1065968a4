/*
 * Stores pictures under names, as finished pixels or as a painter that find() runs on first
 * request. Adding one kind under a name drops the other, so the newest addition is what find()
 * sees.
 */
#include "engine/render/picture_library.h"

#include "engine/core/log.h"

namespace engine {

namespace {
bool wellFormed(const PictureLibrary::Picture& p) {
    return p.width > 0 && p.height > 0 && p.rgba.size() == static_cast<size_t>(p.width) * p.height * 4;
}
}  // namespace

bool PictureLibrary::add(const std::string& name, Picture picture) {
    if (!wellFormed(picture)) return false;
    painters_.erase(name);
    pictures_[name] = std::move(picture);
    return true;
}

void PictureLibrary::addPainter(const std::string& name, Painter painter) {
    pictures_.erase(name);
    painters_[name] = std::move(painter);
}

const PictureLibrary::Picture* PictureLibrary::find(const std::string& name) {
    if (auto it = pictures_.find(name); it != pictures_.end()) return &it->second;
    auto p = painters_.find(name);
    if (p == painters_.end()) return nullptr;
    Painter paint = std::move(p->second);
    // Removed before it runs, so a painter gets one try: if its result is refused, later calls
    // return null without painting again.
    painters_.erase(p);
    Picture made = paint();
    if (!wellFormed(made)) {
        log::error("picture \"" + name + "\" was painted with the wrong number of pixels; left out");
        return nullptr;
    }
    return &(pictures_[name] = std::move(made));
}

}  // namespace engine
