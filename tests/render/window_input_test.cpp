// SDL events through the window into engine::Input, the way a finger, a mouse or a keyboard sends them.
#include <gtest/gtest.h>

#include <functional>

#include "content/ui_builder.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_system.h"
#include "render_support.h"

namespace {

using engine::Vec2;
using engine::Window;

// Every test gets a newly opened hidden window from the base fixture, so nothing pressed in one
// test carries over to the next.
class WindowInput : public render_test::GlTest {};

TEST_F(WindowInput, AFingerTapOnAButtonClicksItAndATapBesideItDoesNot) {
    testing_support::TestApp t;
    engine::App& app = *t.app;
    engine::Scene& s = t.scene();
    engine::UiSystem::of(s);
    int clicks = 0;
    // This local hides the fixture's window of the same name, which is why the code below writes
    // this->window.
    engine::GameObject& window = content::makeWindow(s, "Window");
    content::makeButton(s, window, "Start", "START", {{0.75f, 0.25f}, {0, 0}, {320, 120}}, [&] { ++clicks; });

    // Asked from the window instead of taken as 320 x 180, because the drawable can differ from
    // the requested size on a scaled display.
    const Vec2 screen = this->window->drawableSize();
    const Vec2 onButton{screen.x * 0.75f, screen.y * 0.25f};  // bottom-left origin, like the layout
    struct Tap {
        Vec2 at;
        // The running total after this tap, not the clicks it adds.
        int clicksAfter;
    };
    // The middle tap mirrors the button's place from top to bottom. If y were flipped on the way
    // in, that tap would click and the first would miss.
    const Tap taps[] = {{onButton, 1}, {{screen.x * 0.75f, screen.y * 0.75f}, 1}, {onButton, 2}};
    int64_t finger = 40;
    for (const Tap& tap : taps) {
        // Pushing only queues the event. Polling hands it to the input, and the frame then lets
        // the UI act on it, so the three steps must keep this order.
        this->window->pushFinger(Window::FingerPhase::Down, finger, tap.at);
        this->window->pollEvents(app.input());
        app.frame(1.0f / 60.0f);
        ASSERT_EQ(app.input().touchCount(), 1);
        // SDL gives finger positions as fractions of the window, so converting there and back may
        // lose a little.
        EXPECT_NEAR(app.input().touches()[0].position.x, tap.at.x, 1.0f);
        EXPECT_NEAR(app.input().touches()[0].position.y, tap.at.y, 1.0f);
        // The Up must carry the same finger id as the Down. The id moves on only afterwards, which
        // makes every tap a new finger.
        this->window->pushFinger(Window::FingerPhase::Up, finger++, tap.at);
        this->window->pollEvents(app.input());
        app.frame(1.0f / 60.0f);
        EXPECT_EQ(clicks, tap.clicksAfter);
    }
}

TEST_F(WindowInput, DeviceEventsBecomeTheEnginesInput) {
    struct Case {
        const char* what;
        std::function<void(Window&)> send;
        std::function<void(const engine::Input&)> check;
    };
    const Vec2 at{30.0f, 40.0f};
    // A mouse event that SDL makes from a touch must leave the button up, or a single tap would
    // count both as a finger and as a mouse press.
    const std::vector<Case> cases = {
        {"left button", [&](Window& w) { w.pushMouseButton(0, true, at); },
         [&](const engine::Input& in) {
             EXPECT_TRUE(in.getMouseButtonDown(0));
             EXPECT_NEAR(in.mousePosition().x, at.x, 1.0f);
             EXPECT_NEAR(in.mousePosition().y, at.y, 1.0f);
         }},
        {"right button", [&](Window& w) { w.pushMouseButton(1, true, at); },
         [](const engine::Input& in) {
             // SDL numbers the middle button 2 and the right one 3, while the engine has right as
             // 1 and middle as 2. Checking that the left button is up helps catch a mix-up.
             EXPECT_TRUE(in.getMouseButton(1));
             EXPECT_FALSE(in.getMouseButton(0));
         }},
        {"middle button", [&](Window& w) { w.pushMouseButton(2, true, at); },
         [](const engine::Input& in) { EXPECT_TRUE(in.getMouseButton(2)); }},
        {"mouse made up from a touch", [&](Window& w) { w.pushMouseButton(0, true, at, true); },
         [](const engine::Input& in) { EXPECT_FALSE(in.getMouseButton(0)); }},
        {"motion", [&](Window& w) { w.pushMouseMotion({100.0f, 20.0f}); },
         [](const engine::Input& in) {
             EXPECT_NEAR(in.mousePosition().x, 100.0f, 1.0f);
             EXPECT_NEAR(in.mousePosition().y, 20.0f, 1.0f);
         }},
        {"key A", [](Window& w) { w.pushKey("A", true); },
         [](const engine::Input& in) {
             EXPECT_TRUE(in.getKeyDown("A"));
             EXPECT_LT(in.getAxis("Horizontal"), 0.0f);
         }},
        {"key Right", [](Window& w) { w.pushKey("Right", true); },
         [](const engine::Input& in) { EXPECT_GT(in.getAxis("Horizontal"), 0.0f); }},
        {"key Escape", [](Window& w) { w.pushKey("Escape", true); },
         [](const engine::Input& in) { EXPECT_TRUE(in.getKeyDown("Escape")); }},
        {"finger moving", [](Window& w) {
             // Both events arrive in one poll: they must end as a single touch at the later
             // position.
             w.pushFinger(Window::FingerPhase::Down, 7, {10.0f, 10.0f});
             w.pushFinger(Window::FingerPhase::Motion, 7, {50.0f, 12.0f});
         },
         [](const engine::Input& in) {
             // Stops this check before touches()[0] is read from an empty list.
             ASSERT_EQ(in.touchCount(), 1);
             EXPECT_NEAR(in.touches()[0].position.x, 50.0f, 1.0f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The input is new for each case but the window is shared, so keys and buttons still have
        // to be released at the end.
        engine::Input input;
        c.send(*window);
        window->pollEvents(input);
        // Comes after polling so that the new frame takes in the events just read. The getKeyDown
        // and getMouseButtonDown checks depend on that.
        input.beginFrame();
        c.check(input);
        const Vec2 size = window->drawableSize();
        // Polling also tells the input the screen size, whatever the event was.
        EXPECT_EQ(input.screenWidth(), static_cast<int>(size.x));
        EXPECT_EQ(input.screenHeight(), static_cast<int>(size.y));
        // Let go of everything so the next case starts clean.
        for (int b = 0; b < 3; ++b) window->pushMouseButton(b, false, at);
        window->pushFinger(Window::FingerPhase::Up, 7, {50.0f, 12.0f});
        for (const char* k : {"A", "Right", "Escape"}) window->pushKey(k, false);
        window->pollEvents(input);
    }
}

TEST_F(WindowInput, QuitEventAsksTheWindowToClose) {
    // Shows that the flag starts out false, so the true below can only come from the quit event.
    EXPECT_FALSE(window->closeRequested());
    engine::Input input;
    window->pushQuit();
    window->pollEvents(input);
    EXPECT_TRUE(window->closeRequested());
}

}  // namespace
