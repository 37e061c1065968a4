#pragma once
// What the desktop stand-ins put on screen: full-screen adverts with a countdown and a close button, the
// consent dialog, and banners. They are drawn as UI over the active scene (built again after a scene
// change), and while a full-screen one is up it takes every tap and key, so nothing reaches the game.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/ads/ads_sdk.h"
#include "engine/core/handle.h"

namespace engine {
class App;
class GameObject;
}  // namespace engine

namespace engine::ads {

class AdPresenter {
public:
    struct FullScreen {
        std::string name;      // the root object's name: "InterstitialAd", "RewardedAd"
        std::string headline;  // the advert's own text
        double seconds = 5.0;  // how long it runs before it can be closed
        bool rewarded = false;
        std::function<void()> onClicked;  // the advert itself was tapped
        std::function<void()> onWatched;  // the countdown ran out
        std::function<void()> onClosed;   // the close button
    };
    struct Dialog {
        std::string name;  // "ConsentForm"
        std::string title;
        std::string message;
        // One button each, left to right: object name and caption.
        std::vector<std::pair<std::string, std::string>> choices;
        std::function<void(int choice)> onChoice;  // index into choices
    };

    // Main thread only. Each returns an id for dismiss().
    int presentFullScreen(FullScreen advert);
    int presentDialog(Dialog dialog);
    int presentBanner(AdSize size, AdPosition position, std::string caption);
    // Takes the item off the screen without raising anything (its advert was destroyed).
    void dismiss(int id);
    // Something full-screen is on screen.
    bool busy() const;

    // Main thread, once a frame before the scene's own: builds what is missing in the active scene, counts
    // down, and takes the frame's input while a full-screen item is up.
    void frame(App& app);

private:
    enum class Kind { FullScreen, Dialog, Banner };
    struct Item {
        int id = 0;
        Kind kind = Kind::FullScreen;
        FullScreen advert;
        Dialog dialog;
        AdSize size;
        AdPosition position = AdPosition::Bottom;
        std::string caption;
        double shownAt = -1.0;  // app time of the first frame on screen
        bool watched = false;
        bool closing = false;
        Ref<GameObject> root;
    };
    void build(App& app, Item& item);
    void updateCountdown(App& app, Item& item);
    void takeInput(App& app, Item& top);
    void close(int id);
    void choose(int id, int choice);
    Item* find(int id);

    std::vector<Item> items_;  // in the order they came; the last full-screen one is on top
    int nextId_ = 1;
};

}  // namespace engine::ads
