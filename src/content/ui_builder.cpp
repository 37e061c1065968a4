/*
 * Builds the objects of the game's screens in code: each builder creates a scene object, puts it
 * on layer 5, gives it a rect and adds the components that draw it or react to clicks. Rects come
 * from two helpers, stretch for elements that fill their parent and place for those with a fixed
 * size at an anchor. makeSoundButton and the caption of makeButton reuse the other builders. The
 * returned references point to objects and components attached to the scene.
 */
#include "content/ui_builder.h"

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rounded_image.h"
#include "engine/ui/text.h"
#include "shop/blink_effect.h"
#include "sound/sound_toggle.h"

namespace content {

namespace {

// Anchors on the parent's opposite corners with no extra size make the rect equal to the parent's
// and keep it so when the parent changes size.
engine::RectTransform& stretch(engine::GameObject& obj) {
    auto& rt = obj.addComponent<engine::RectTransform>();
    rt.setAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
    rt.setSizeDelta({0.0f, 0.0f});
    return rt;
}

// Both anchors share one point, so the size delta is the element's whole size, whatever the size
// of the parent.
engine::RectTransform& place(engine::GameObject& obj, const UiPlace& p) {
    auto& rt = obj.addComponent<engine::RectTransform>();
    rt.setAnchors(p.anchor, p.anchor);
    rt.setAnchoredPosition(p.offset);
    rt.setSizeDelta(p.size);
    return rt;
}

}  // namespace

engine::GameObject& makeWindow(engine::Scene& scene, const std::string& name) {
    engine::GameObject& root = scene.createObject(name);
    root.setLayer(5);
    root.addComponent<engine::Canvas>();
    stretch(root);
    return root;
}

engine::GameObject& makePanel(engine::Scene& scene, engine::GameObject& parent, const std::string& name,
                              engine::Vec4 color) {
    engine::GameObject& obj = scene.createObject(name, &parent);
    obj.setLayer(5);
    stretch(obj);
    obj.addComponent<engine::Image>().setColor(color);
    return obj;
}

engine::GameObject& makeGroup(engine::Scene& scene, engine::GameObject& parent, const std::string& name) {
    engine::GameObject& obj = scene.createObject(name, &parent);
    obj.setLayer(5);
    stretch(obj);
    return obj;
}

engine::Text& makeLabel(engine::Scene& scene, engine::GameObject& parent, const std::string& name,
                        const std::string& text, const UiPlace& p, int fontSize) {
    engine::GameObject& obj = scene.createObject(name, &parent);
    obj.setLayer(5);
    place(obj, p);
    auto& label = obj.addComponent<engine::Text>();
    label.setText(text);
    label.setFontSize(fontSize);
    label.setColor({1.0f, 1.0f, 1.0f, 1.0f});
    label.setAlignment(engine::TextAlignment::MiddleCenter);
    return label;
}

engine::Image& makeImage(engine::Scene& scene, engine::GameObject& parent, const std::string& name,
                         const UiPlace& p, engine::Vec4 color) {
    engine::GameObject& obj = scene.createObject(name, &parent);
    obj.setLayer(5);
    place(obj, p);
    auto& image = obj.addComponent<engine::Image>();
    image.setColor(color);
    return image;
}

engine::Button& makeButton(engine::Scene& scene, engine::GameObject& parent, const std::string& name,
                           const std::string& caption, const UiPlace& p, std::function<void()> onClick) {
    engine::GameObject& obj = scene.createObject(name, &parent);
    obj.setLayer(5);
    place(obj, p);
    auto& back = obj.addComponent<engine::RoundedImage>();
    back.setColor({0.85f, 0.55f, 0.1f, 1.0f});
    // Half the height turns the short sides into half circles: a button 60 high gets a radius of
    // 30.
    back.setCornerRadius(p.size.y * 0.5f);
    auto& button = obj.addComponent<engine::Button>();
    // An empty function adds no listener; makeSoundButton passes nullptr and attaches its own
    // afterwards.
    if (onClick) button.addClickListener(std::move(onClick));
    // The caption is centred and as large as the button, so its middle alignment centres the text
    // on it.
    makeLabel(scene, obj, "Text", caption, {{0.5f, 0.5f}, {0.0f, 0.0f}, p.size}, 28);
    return button;
}

engine::Button& makeSoundButton(engine::Scene& scene, engine::GameObject& window, const UiPlace& place) {
    engine::Button& button = makeButton(scene, window, "SoundButton", "SOUND: ON", place, nullptr);
    // The toggle sits on the button's own object, and the listener must be added after the button
    // exists because it needs that object. callOn keeps a Ref, so a click after the toggle is gone
    // does nothing.
    button.addClickListener(callOn(button.gameObject().addComponent<SoundToggle>(), &SoundToggle::toggle));
    return button;
}

engine::GameObject& makeBlinkMarker(engine::Scene& scene, engine::GameObject& parent, const UiPlace& p) {
    engine::GameObject& obj = scene.createObject("BlinkImage", &parent);
    obj.setLayer(5);
    place(obj, p);
    auto& dot = obj.addComponent<engine::RoundedImage>();
    dot.setColor({1.0f, 0.85f, 0.2f, 0.8f});
    dot.setCornerRadius(p.size.y * 0.5f);
    // The effect works on the dot of this same object, so the image has to be added first.
    obj.addComponent<BlinkEffect>().pImage = &dot;
    // Built complete, then hidden; the caller activates it when there is something to point at.
    obj.setActive(false);
    return obj;
}

}  // namespace content
