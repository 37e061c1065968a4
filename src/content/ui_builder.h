#pragma once
// Small builders for the game's screens: windows, labels, images and buttons laid out on a 1280 x 720
// reference canvas.
#include <functional>
#include <string>

#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace engine {
class Button;
class GameObject;
class Image;
class Scene;
class Text;
}  // namespace engine

namespace content {

// The dimmed backdrop of the windows shown over play.
inline const engine::Vec4 kWindowBackdrop{0.05f, 0.06f, 0.05f, 0.85f};

// A click listener that calls `method` on `target` while it exists, and does nothing once it is gone.
template <class T>
std::function<void()> callOn(T& target, void (T::*method)()) {
    return [ref = engine::Ref<T>(target), method] {
        if (T* t = ref.get()) (t->*method)();
    };
}

// Where an element sits: anchor point (0..1 of the parent), offset and size in reference pixels.
struct UiPlace {
    engine::Vec2 anchor{0.5f, 0.5f};
    engine::Vec2 offset{0.0f, 0.0f};
    engine::Vec2 size{200.0f, 60.0f};
};

// A scene root covering the whole screen, with its own canvas.
engine::GameObject& makeWindow(engine::Scene& scene, const std::string& name);
// A full-size panel inside a window (a backdrop that still lets its parent be shown and hidden).
engine::GameObject& makePanel(engine::Scene& scene, engine::GameObject& parent, const std::string& name,
                              engine::Vec4 color);
// A group covering its parent's rect, to show and hide a few elements together; the elements inside keep
// their own places (an object without a rect would stretch them all over the screen).
engine::GameObject& makeGroup(engine::Scene& scene, engine::GameObject& parent, const std::string& name);
engine::Text& makeLabel(engine::Scene& scene, engine::GameObject& parent, const std::string& name,
                        const std::string& text, const UiPlace& place, int fontSize = 32);
engine::Image& makeImage(engine::Scene& scene, engine::GameObject& parent, const std::string& name,
                         const UiPlace& place, engine::Vec4 color);
// A rounded button with a "Text" child holding its caption.
engine::Button& makeButton(engine::Scene& scene, engine::GameObject& parent, const std::string& name,
                           const std::string& caption, const UiPlace& place, std::function<void()> onClick);
// "SoundButton": sound on/off, remembered in the saved progress.
engine::Button& makeSoundButton(engine::Scene& scene, engine::GameObject& window, const UiPlace& place);
// "BlinkImage": a pulsing yellow marker of something affordable, built hidden.
engine::GameObject& makeBlinkMarker(engine::Scene& scene, engine::GameObject& parent, const UiPlace& place);

}  // namespace content
