/*
 * Opens an SDL2 window with an OpenGL context and translates SDL's event queue into calls on
 * Input. Positions reach Input in drawable pixels with y counted up from the bottom, while SDL
 * reports window points or 0..1 fractions counted down from the top. The push methods do the
 * reverse conversion and queue ordinary SDL events, so these take the same route through
 * pollEvents as device input. SDL's video part is started by the first window and shared by later
 * ones in the process.
 */
#include "engine/window/window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>

#include "engine/input/input.h"

namespace engine {

namespace {

// SDL's video part is shared by every window of the process.
int gVideoUsers = 0;

// A variable that is set but empty counts as not set.
bool hasEnv(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

bool acquireVideo(std::string& error) {
#if defined(__linux__)
    // Without a display SDL falls back to drawing offscreen, which would play a game nobody can see.
    // Asking for a driver by name (SDL_VIDEODRIVER=offscreen) still gets it.
    if (!hasEnv("DISPLAY") && !hasEnv("WAYLAND_DISPLAY") && !hasEnv("SDL_VIDEODRIVER")) {
        error = "no display (DISPLAY is not set)";
        return false;
    }
    // Only the display system that is there, so a dead DISPLAY fails here instead of trying the others.
    if (!hasEnv("SDL_VIDEODRIVER")) {
        // With both displays set neither hint is given and SDL chooses. The hints have to come
        // before SDL_InitSubSystem, which reads them when it picks a driver.
        if (!hasEnv("WAYLAND_DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        if (!hasEnv("DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
    }
#endif
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        // A touch is a touch: no made-up mouse presses beside it, and no made-up touches from the mouse.
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = SDL_GetError();
            if (error.empty()) error = "no video device";
#if defined(__linux__)
            if (hasEnv("DISPLAY")) error = "no display at DISPLAY=" + std::string(std::getenv("DISPLAY")) + " (" + error + ")";
#endif
            return false;
        }
    }
    // Reached only on success, so a failed start leaves nothing to release; ownsVideo in Handles
    // records that this count is held.
    ++gVideoUsers;
    return true;
}

// The video part stays up once started, until the process ends: shutting it down unloads the GL
// driver, and a window opened later in the same process would load it all over again.
void releaseVideo() {
    if (gVideoUsers > 0) --gVideoUsers;
}

// The engine counts left 0, right 1, middle 2, while SDL counts left 1, middle 2, right 3, so
// adding one would swap right and middle. Any other number becomes the left button.
int sdlButton(int button) {
    switch (button) {
        case 1: return SDL_BUTTON_RIGHT;
        case 2: return SDL_BUTTON_MIDDLE;
        default: return SDL_BUTTON_LEFT;
    }
}

// Reverse of sdlButton, except that a button without an engine number, such as a side button,
// gives -1 and pollEvents drops it.
int engineButton(Uint8 sdl) {
    switch (sdl) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return -1;
    }
}

}  // namespace

// Filled in step by step by open. The destructor releases just the members that were set, so a
// half-opened window cleans up after itself.
struct Window::Handles {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool ownsVideo = false;
};

std::unique_ptr<Window> Window::open(const WindowConfig& config, std::string& error, bool* noDisplay) {
    if (noDisplay) *noDisplay = false;
    if (config.width < 1 || config.height < 1) {
        error = "the window size " + std::to_string(config.width) + "x" + std::to_string(config.height) +
                " is not usable";
        return nullptr;
    }
    // Owned from here on, so each early return below runs the destructor on whatever exists by
    // then. The constructor is private, which rules out make_unique.
    std::unique_ptr<Window> w(new Window());
    w->h_ = std::make_unique<Handles>();
    if (!acquireVideo(error)) {
        if (noDisplay) *noDisplay = true;
        return nullptr;
    }
    w->h_->ownsVideo = true;

    // SDL reads these attributes while creating the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (config.resizable) flags |= SDL_WINDOW_RESIZABLE;
    flags |= config.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    w->h_->window = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     config.width, config.height, flags);
    if (!w->h_->window) {
        error = SDL_GetError();
        return nullptr;
    }
    w->h_->context = SDL_GL_CreateContext(w->h_->window);
    if (!w->h_->context) {
        error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
        return nullptr;
    }
    // epoxy asks the current context for its version, so the context has to be made current first.
    SDL_GL_MakeCurrent(w->h_->window, w->h_->context);
    const int version = epoxy_gl_version();
    // epoxy packs the version as major * 10 + minor: 3.3 is 33, and a context reporting 21 is
    // refused with "2.1" in the message. OpenGL ES is refused whatever its number.
    if (version < 33 || epoxy_is_desktop_gl() == false) {
        error = "OpenGL 3.3 core is needed, this display offers " + std::to_string(version / 10) + "." +
                std::to_string(version % 10);
        return nullptr;
    }
    // Vsync where the display has it; a failure just means frames are not paced.
    if (config.vsync) SDL_GL_SetSwapInterval(1);
    const auto* ver = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const auto* ren = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    w->glDescription_ = std::string("OpenGL ") + (ver ? ver : "?") + " on " + (ren ? ren : "?");
    return w;
}

Window::~Window() {
    if (!h_) return;
    // The context goes before the window it was created for, and the video count drops last.
    if (h_->context) SDL_GL_DeleteContext(h_->context);
    if (h_->window) SDL_DestroyWindow(h_->window);
    if (h_->ownsVideo) releaseVideo();
}

Vec2 Window::drawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(h_->window, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

Vec2 Window::windowSize() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(h_->window, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

// Scales window points to pixels and flips y. With a 1280x720 window on a 2560x1440 drawable,
// (100, 50) becomes (200, 1440 - 100) = (200, 1340). A window side of zero uses a scale of 1
// instead of dividing by it.
Vec2 Window::toPixels(float x, float y) const {
    const Vec2 win = windowSize(), px = drawableSize();
    const float sx = win.x > 0.0f ? px.x / win.x : 1.0f;
    const float sy = win.y > 0.0f ? px.y / win.y : 1.0f;
    return {x * sx, px.y - y * sy};
}

// Inverse of toPixels: in the same window (200, 1340) goes back to (100, (1440 - 1340) * 0.5) =
// (100, 50).
Vec2 Window::fromPixels(Vec2 p) const {
    const Vec2 win = windowSize(), px = drawableSize();
    const float sx = px.x > 0.0f ? win.x / px.x : 1.0f;
    const float sy = px.y > 0.0f ? win.y / px.y : 1.0f;
    return {p.x * sx, (px.y - p.y) * sy};
}

void Window::swap() { SDL_GL_SwapWindow(h_->window); }

bool Window::fullscreen() const {
    return (SDL_GetWindowFlags(h_->window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

// The desktop variant keeps the screen's current mode and stretches the window over it, instead of
// switching resolution.
void Window::setFullscreen(bool on) { SDL_SetWindowFullscreen(h_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0); }

// Maps SDL's finger ids, which can be any 64-bit value, to small numbers that stay fixed while the
// finger is down. Numbers are not reused: three taps in a row get 0, 1 and 2, even if SDL repeats
// its id. A release of an unknown finger takes a new number but stores nothing, so no entry is
// left behind.
int Window::fingerSlot(int64_t sdlFinger, bool release) {
    auto it = fingers_.find(sdlFinger);
    int slot = 0;
    if (it == fingers_.end()) {
        slot = nextFinger_++;
        if (!release) fingers_.emplace(sdlFinger, slot);
    } else {
        slot = it->second;
        if (release) fingers_.erase(it);
    }
    return slot;
}

void Window::pollEvents(Input& input) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                closeRequested_ = true;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) closeRequested_ = true;
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // Finger positions are 0..1 of the window from its top-left corner.
                const Vec2 px = drawableSize();
                // The fractions scale straight to drawable pixels, without going through window
                // points: y = 0.25 on a drawable 1440 high gives 0.75 * 1440 = 1080 from the
                // bottom.
                const Vec2 pos{e.tfinger.x * px.x, (1.0f - e.tfinger.y) * px.y};
                const bool up = e.type == SDL_FINGERUP;
                const int id = fingerSlot(static_cast<int64_t>(e.tfinger.fingerId), up);
                const TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                                         : up                     ? TouchPhase::Ended
                                                                  : TouchPhase::Moved;
                input.queueTouch(id, phase, pos);
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                // The finger event already reports this touch, so its mouse copy is dropped or one
                // tap would arrive twice. This also catches events pushed with fromTouch.
                if (e.button.which == SDL_TOUCH_MOUSEID) break;
                const int button = engineButton(e.button.button);
                if (button < 0) break;
                input.queueMouseButton(button, e.type == SDL_MOUSEBUTTONDOWN,
                                       toPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
                break;
            }
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                input.queueMouseMove(toPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                // A held key makes SDL send repeated key-downs; Input gets just the first one.
                if (e.key.repeat) break;
                const char* name = SDL_GetKeyName(e.key.keysym.sym);
                if (!name || !*name) break;
                const bool down = e.type == SDL_KEYDOWN;
                // The toggle does not consume the key: F11 is still queued for Input below.
                if (down && e.key.keysym.sym == SDLK_F11) setFullscreen(!fullscreen());
                input.queueKey(name, down);
                break;
            }
            default:
                break;
        }
    }
    // Read after the queue is drained, so a resize handled in the loop is already in the size
    // Input gets.
    const Vec2 px = drawableSize();
    input.setScreenSize(static_cast<int>(px.x), static_cast<int>(px.y));
}

// Turns a pixel position into the 0..1 fractions of a real finger event: y = 1080 on a drawable
// 1440 high becomes 0.25. Input does not see fingerId itself but the number fingerSlot gives it.
void Window::pushFinger(FingerPhase phase, int64_t fingerId, Vec2 position) {
    const Vec2 px = drawableSize();
    SDL_Event e{};
    e.type = phase == FingerPhase::Down ? SDL_FINGERDOWN : phase == FingerPhase::Up ? SDL_FINGERUP : SDL_FINGERMOTION;
    e.tfinger.timestamp = SDL_GetTicks();
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = static_cast<SDL_FingerID>(fingerId);
    e.tfinger.x = px.x > 0.0f ? position.x / px.x : 0.0f;
    e.tfinger.y = px.y > 0.0f ? 1.0f - position.y / px.y : 0.0f;
    e.tfinger.pressure = phase == FingerPhase::Up ? 0.0f : 1.0f;
    e.tfinger.windowID = SDL_GetWindowID(h_->window);
    SDL_PushEvent(&e);
}

void Window::pushMouseButton(int button, bool down, Vec2 position, bool fromTouch) {
    const Vec2 p = fromPixels(position);
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.timestamp = SDL_GetTicks();
    e.button.windowID = SDL_GetWindowID(h_->window);
    // Marks the event as one SDL derived from a touch, which pollEvents then ignores; this lets a
    // caller exercise that filter.
    e.button.which = fromTouch ? SDL_TOUCH_MOUSEID : 0;
    e.button.button = static_cast<Uint8>(sdlButton(button));
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    // Mouse events carry whole window points, so the fraction is cut off. At two pixels a point, x
    // = 201 becomes 100 and comes back from pollEvents as 200.
    e.button.x = static_cast<Sint32>(p.x);
    e.button.y = static_cast<Sint32>(p.y);
    SDL_PushEvent(&e);
}

void Window::pushMouseMotion(Vec2 position, bool fromTouch) {
    const Vec2 p = fromPixels(position);
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.timestamp = SDL_GetTicks();
    e.motion.windowID = SDL_GetWindowID(h_->window);
    e.motion.which = fromTouch ? SDL_TOUCH_MOUSEID : 0;
    e.motion.x = static_cast<Sint32>(p.x);
    e.motion.y = static_cast<Sint32>(p.y);
    SDL_PushEvent(&e);
}

// The name must be one SDL knows, the same kind pollEvents passes to Input. An unknown name yields
// a key code without a name, which pollEvents discards. The repeat field stays zero, so each
// pushed key-down counts as a fresh press, and a pushed F11 toggles fullscreen too.
void Window::pushKey(const std::string& name, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.timestamp = SDL_GetTicks();
    e.key.windowID = SDL_GetWindowID(h_->window);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = SDL_GetKeyFromName(name.c_str());
    e.key.keysym.scancode = SDL_GetScancodeFromKey(e.key.keysym.sym);
    SDL_PushEvent(&e);
}

// Takes effect when the next pollEvents reads it, whereas requestClose sets the flag at once.
void Window::pushQuit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

}  // namespace engine
