/*
 * Keeps a list of adverts, dialogs and banners and draws them as UI over the active scene. The
 * present methods only append an item and return its id; frame() then builds missing objects, runs
 * the countdown and routes the frame's presses to the topmost modal item. Buttons come back
 * through close() or choose(), which remove the item before running its callback. Progress lives
 * in the item and not in the scene objects, so a rebuilt advert goes on where it was.
 */
#include "engine/ads/ad_presenter.h"

#include <algorithm>
#include <cmath>

#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/modal_blocker.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rounded_image.h"
#include "engine/ui/text.h"

namespace engine::ads {

namespace {

constexpr int kUiLayer = 5;
// Banner sizes are density-independent pixels; this many layout pixels each on the 1280 x 720 canvas.
constexpr float kDpToLayout = 1.25f;

// Equal anchors pin the object to one point, and size is then its full size. Anchors from 0 to 1
// with a zero size, as fill() passes, stretch it over the parent.
GameObject& node(Scene& scene, GameObject* parent, const std::string& name, Vec2 anchorMin, Vec2 anchorMax,
                 Vec2 offset, Vec2 size) {
    GameObject& obj = scene.createObject(name, parent);
    obj.setLayer(kUiLayer);
    auto& rt = obj.addComponent<RectTransform>();
    rt.setAnchors(anchorMin, anchorMax);
    rt.setAnchoredPosition(offset);
    rt.setSizeDelta(size);
    return obj;
}

GameObject& fill(Scene& scene, GameObject& parent, const std::string& name, Vec4 color) {
    GameObject& obj = node(scene, &parent, name, {0.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {0.0f, 0.0f});
    obj.addComponent<Image>().setColor(color);
    return obj;
}

Text& label(Scene& scene, GameObject& parent, const std::string& name, const std::string& text, Vec2 anchor,
            Vec2 offset, Vec2 size, int fontSize, Vec4 color = {1.0f, 1.0f, 1.0f, 1.0f}) {
    GameObject& obj = node(scene, &parent, name, anchor, anchor, offset, size);
    auto& t = obj.addComponent<Text>();
    t.setText(text);
    t.setFontSize(fontSize);
    t.setColor(color);
    t.setAlignment(TextAlignment::MiddleCenter);
    return t;
}

// The corner radius is half the height, so the ends are round: 40 for an 80 high button, a full
// circle for the 70 x 70 close button.
Button& button(Scene& scene, GameObject& parent, const std::string& name, const std::string& caption, Vec2 anchor,
               Vec2 offset, Vec2 size, Vec4 color, std::function<void()> onClick) {
    GameObject& obj = node(scene, &parent, name, anchor, anchor, offset, size);
    auto& back = obj.addComponent<RoundedImage>();
    back.setColor(color);
    back.setCornerRadius(size.y * 0.5f);
    auto& b = obj.addComponent<Button>();
    b.addClickListener(std::move(onClick));
    label(scene, obj, "Text", caption, {0.5f, 0.5f}, {0.0f, 0.0f}, size, 28);
    return b;
}

Vec2 anchorOf(AdPosition p) {
    switch (p) {
        case AdPosition::Top: return {0.5f, 1.0f};
        case AdPosition::Bottom: return {0.5f, 0.0f};
        case AdPosition::TopLeft: return {0.0f, 1.0f};
        case AdPosition::TopRight: return {1.0f, 1.0f};
        case AdPosition::BottomLeft: return {0.0f, 0.0f};
        case AdPosition::BottomRight: return {1.0f, 0.0f};
        case AdPosition::Center: return {0.5f, 0.5f};
    }
    return {0.5f, 0.0f};
}

}  // namespace

// Needs no scene: the item waits without a root until frame() builds it. busy() is already true on
// return, so a second advert asked for in the same frame can be turned down. Ids start at 1, which
// leaves 0 free for callers to mean that nothing is presented.
int AdPresenter::presentFullScreen(FullScreen advert) {
    Item item;
    item.id = nextId_++;
    item.kind = Kind::FullScreen;
    item.advert = std::move(advert);
    items_.push_back(std::move(item));
    return items_.back().id;
}

int AdPresenter::presentDialog(Dialog dialog) {
    Item item;
    item.id = nextId_++;
    item.kind = Kind::Dialog;
    item.dialog = std::move(dialog);
    items_.push_back(std::move(item));
    return items_.back().id;
}

int AdPresenter::presentBanner(AdSize size, AdPosition position, std::string caption) {
    Item item;
    item.id = nextId_++;
    item.kind = Kind::Banner;
    item.size = size;
    item.position = position;
    item.caption = std::move(caption);
    items_.push_back(std::move(item));
    return items_.back().id;
}

AdPresenter::Item* AdPresenter::find(int id) {
    auto it = std::find_if(items_.begin(), items_.end(), [id](const Item& i) { return i.id == id; });
    return it == items_.end() ? nullptr : &*it;
}

// An unknown id is ignored, so a dismissal posted earlier may arrive after the player has closed
// the item. The root is empty if the item was not built yet or its scene is gone, and then only
// the entry goes.
void AdPresenter::dismiss(int id) {
    auto it = std::find_if(items_.begin(), items_.end(), [id](const Item& i) { return i.id == id; });
    if (it == items_.end()) return;
    if (GameObject* root = it->root.get()) root->scene().destroy(*root);
    items_.erase(it);
}

bool AdPresenter::busy() const {
    return std::any_of(items_.begin(), items_.end(), [](const Item& i) { return i.kind != Kind::Banner; });
}

void AdPresenter::close(int id) {
    Item* item = find(id);
    if (!item || item->closing) return;
    item->closing = true;
    // Copied because dismiss() erases the item together with its callbacks, and the pointer
    // dangles after that. Calling back last lets the callback present something new.
    auto onClosed = item->advert.onClosed;
    dismiss(id);
    if (onClosed) onClosed();
}

void AdPresenter::choose(int id, int choice) {
    Item* item = find(id);
    if (!item || item->closing) return;
    item->closing = true;
    auto onChoice = item->dialog.onChoice;
    dismiss(id);
    if (onChoice) onChoice(choice);
}

// Without an active scene the root stays empty and frame() tries again next time; the countdown of
// an advert not yet shown does not begin.
void AdPresenter::build(App& app, Item& item) {
    Scene* scene = app.activeScene();
    if (!scene) return;
    // The button handlers below keep the id and not the item, whose address can change when the
    // list grows or shrinks.
    const int id = item.id;
    const std::string name = item.kind == Kind::FullScreen ? item.advert.name
                             : item.kind == Kind::Dialog   ? item.dialog.name
                                                           : std::string("BannerAd");
    GameObject& root = node(*scene, nullptr, name, {0.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {0.0f, 0.0f});
    root.addComponent<Canvas>();
    item.root = Ref<GameObject>(root);

    if (item.kind == Kind::Banner) {
        const Vec2 anchor = anchorOf(item.position);
        // A 320 x 50 banner becomes 400 x 62.5. Anchored at Bottom (0.5, 0) its offset is (0,
        // 31.25), half its height up from the edge; at TopRight (1, 1) it is (-200, -31.25).
        const Vec2 size{item.size.width * kDpToLayout, item.size.height * kDpToLayout};
        // The banner sits inside the screen edge it is anchored to.
        const Vec2 offset{(0.5f - anchor.x) * size.x, (0.5f - anchor.y) * size.y};
        GameObject& banner = node(*scene, &root, "Banner", anchor, anchor, offset, size);
        banner.addComponent<Image>().setColor({0.96f, 0.96f, 0.92f, 1.0f});
        label(*scene, banner, "Text", item.caption, {0.5f, 0.5f}, {0.0f, 0.0f}, size, 22, {0.1f, 0.1f, 0.1f, 1.0f});
        return;
    }

    // Modal for the scene's own tap routing too: what lies under it is not reachable (a script's press,
    // the state dump's buttons).
    fill(*scene, root, "Backdrop", {0.02f, 0.02f, 0.03f, 0.85f}).addComponent<ModalBlocker>();
    if (item.kind == Kind::Dialog) {
        const Dialog& d = item.dialog;
        GameObject& box = node(*scene, &root, "Dialog", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {900.0f, 460.0f});
        box.addComponent<RoundedImage>().setColor({0.93f, 0.93f, 0.9f, 1.0f});
        box.getComponent<RoundedImage>()->setCornerRadius(24.0f);
        label(*scene, box, "Title", d.title, {0.5f, 1.0f}, {0.0f, -60.0f}, {820.0f, 70.0f}, 40, {0.1f, 0.1f, 0.1f, 1.0f});
        Text& message = label(*scene, box, "Message", d.message, {0.5f, 0.5f}, {0.0f, 30.0f}, {820.0f, 200.0f}, 26,
                              {0.15f, 0.15f, 0.15f, 1.0f});
        message.setRichText(false);
        const int n = static_cast<int>(d.choices.size());
        for (int i = 0; i < n; ++i) {
            // Centres the buttons in n equal columns: two choices give x = 0.25 and 0.75, which in
            // the 900 wide box is 225 and 675, leaving 70 between the 380 wide buttons.
            const float x = (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
            const Vec4 color = i == 0 ? Vec4{0.15f, 0.45f, 0.85f, 1.0f} : Vec4{0.45f, 0.45f, 0.45f, 1.0f};
            const auto& [objectName, caption] = d.choices[static_cast<size_t>(i)];
            button(*scene, box, objectName, caption, {x, 0.0f},
                   {0.0f, 70.0f}, {380.0f, 80.0f}, color, [this, id, i] { choose(id, i); });
        }
        return;
    }

    const FullScreen& a = item.advert;
    GameObject& picture = node(*scene, &root, "Picture", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 40.0f}, {760.0f, 380.0f});
    picture.addComponent<RoundedImage>().setColor(a.rewarded ? Vec4{0.2f, 0.55f, 0.3f, 1.0f}
                                                             : Vec4{0.75f, 0.35f, 0.12f, 1.0f});
    picture.getComponent<RoundedImage>()->setCornerRadius(28.0f);
    label(*scene, picture, "Headline", a.headline, {0.5f, 0.5f}, {0.0f, 40.0f}, {720.0f, 120.0f}, 44);
    label(*scene, picture, "Tag", a.rewarded ? "Rewarded advert" : "Advert", {0.5f, 0.0f}, {0.0f, 50.0f},
          {720.0f, 50.0f}, 26, {1.0f, 1.0f, 1.0f, 0.8f});
    button(*scene, root, "VisitButton", "LEARN MORE", {0.5f, 0.0f}, {0.0f, 90.0f}, {340.0f, 80.0f},
           {0.15f, 0.45f, 0.85f, 1.0f}, [this, id] {
               if (Item* it = find(id); it && it->advert.onClicked) it->advert.onClicked();
           });
    label(*scene, root, "Countdown", "", {1.0f, 1.0f}, {-190.0f, -50.0f}, {320.0f, 60.0f}, 30);
    GameObject& closeButton = button(*scene, root, "CloseButton", "X", {1.0f, 1.0f}, {-50.0f, -50.0f},
                                     {70.0f, 70.0f}, {0.3f, 0.3f, 0.3f, 1.0f}, [this, id] { close(id); })
                                  .gameObject();
    // An advert watched before a rebuild can be closed at once. updateCountdown() fills the empty
    // label in the same frame and comes last, because it may run onWatched, which may remove the
    // item.
    closeButton.setActive(item.watched);
    updateCountdown(app, item);
}

// Runs on unscaled time, so a changed game time scale does not stretch the wait. The first call
// stores the start; with 5 seconds to run and 1.8 gone, left is 3.2 and the label says 4.
void AdPresenter::updateCountdown(App& app, Item& item) {
    if (item.kind != Kind::FullScreen) return;
    const double now = app.time().unscaledTime;
    if (item.shownAt < 0.0) item.shownAt = now;
    const double left = item.advert.seconds - (now - item.shownAt);
    // True in one call only, since watched stays set from then on; that keeps onWatched from
    // running twice. The tiny margin absorbs rounding in the subtraction.
    const bool justWatched = !item.watched && left <= 1e-9;
    if (justWatched) item.watched = true;
    if (GameObject* root = item.root.get()) {
        if (GameObject* c = root->child("CloseButton")) c->setActive(item.watched);
        if (GameObject* c = root->child("Countdown")) {
            // Rounds up, so the label does not reach 0 early. Without the margin a left of
            // 3.0000000001 would show 4 and not 3.
            const int seconds = static_cast<int>(std::ceil(std::max(0.0, left) - 1e-9));
            std::string text;
            if (!item.watched) text = (item.advert.rewarded ? "Reward in " : "Close in ") + std::to_string(seconds);
            else if (item.advert.rewarded) text = "Reward earned";
            c->getComponent<Text>()->setText(text);
        }
    }
    if (justWatched && item.advert.onWatched) {
        // Called through a copy, because the callback may dismiss the item that owns the original.
        auto onWatched = item.advert.onWatched;
        onWatched();
    }
}

void AdPresenter::takeInput(App& app, Item& top) {
    Input& input = app.input();
    std::vector<Vec2> presses;
    for (const Touch& t : input.touches())
        if (t.phase == TouchPhase::Began) presses.push_back(t.position);
    if (input.getMouseButtonDown(0)) presses.push_back(input.mousePosition());
    // The presses are read before this call, which takes the frame's input away from the game. It
    // happens even when the item has no root yet.
    input.suppressFrame();
    const int id = top.id;
    const Vec2 screen{static_cast<float>(input.screenWidth()), static_cast<float>(input.screenHeight())};
    for (Vec2 p : presses) {
        // Looked up again for each press: a click may have closed the item, and the remaining
        // presses are then dropped.
        Item* item = find(id);
        GameObject* root = item ? item->root.get() : nullptr;
        if (!root) return;
        Button* hit = nullptr;
        for (Button* b : root->getComponentsInChildren<Button>())
            if (auto* rt = b->gameObject().getComponent<RectTransform>(); rt && rt->containsScreenPoint(p, screen))
                hit = b;
        if (hit) hit->click();
    }
}

// Banners are built first, then the modal items in the order they came, so later ones end up on
// top. Only the last modal item gets input; adverts under it keep counting down.
void AdPresenter::frame(App& app) {
    // Ids, not references: a callback below may add or remove items.
    std::vector<int> banners, screens;
    for (const Item& i : items_) (i.kind == Kind::Banner ? banners : screens).push_back(i.id);
    bool bannerBuilt = false;
    for (int id : banners)
        if (Item* item = find(id); item && !item->root) {
            build(app, *item);
            bannerBuilt = true;
        }
    for (int id : screens) {
        Item* item = find(id);
        if (!item) continue;
        // A banner that came up under a full-screen item would be drawn over it: build that again on top.
        if (GameObject* old = item->root.get(); old && bannerBuilt) {
            old->scene().destroy(*old);
            item->root.reset();
        }
        if (!item->root) build(app, *item);
        else updateCountdown(app, *item);
    }
    auto top = std::find_if(items_.rbegin(), items_.rend(), [](const Item& i) { return i.kind != Kind::Banner; });
    if (top != items_.rend()) takeInput(app, *top);
}

}  // namespace engine::ads
