#include "app/app_runner.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/film_recorder.h"
#include "app/script.h"
#include "app/state_dump.h"
#include "app/window_loop.h"
#include "content/game_content.h"
#include "engine/audio/audio_device.h"
#include "engine/core/app.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/platform/platform.h"
#include "engine/prefs/prefs.h"
#include "engine/video/video_decoder.h"
#include "game_flow/game_controller.h"
#include "player/first_person_controller.h"
#include "zombies/zombie_ai.h"
#include "scenes/scenes.h"

namespace app {

namespace {

constexpr const char* kProgram = "undead-trail";

int fail(const std::string& message, int code = 1) {
    std::cerr << kProgram << ": " << message << "\n";
    return code;
}

// Whole decimal digits and nothing else: no sign, fraction, exponent or spaces, and no wrap-around.
template <typename T>
bool parseWhole(const std::string& text, T& out) {
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
        return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// A finite decimal number, written in full.
bool parseFinite(const std::string& text, double& out) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return false;
    char* end = nullptr;
    const double x = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(x)) return false;
    out = x;
    return true;
}

bool parseWindowSize(const std::string& text, int& w, int& h) {
    const auto x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    int a = 0, b = 0;
    if (!parseWhole(text.substr(0, x), a) || !parseWhole(text.substr(x + 1), b)) return false;
    if (a < 1 || b < 1 || a > 16384 || b > 16384) return false;
    w = a;
    h = b;
    return true;
}

// Everything the content folder holds, checked; false with one line in `error`.
bool loadContent(const std::string& dir, content::GameContent& out, engine::Settings& settings, std::string& error) {
    if (!content::loadGameContent(dir, out, error)) return false;
    return settings.loadFile(dir + "/settings.json", error);
}

// A week of play, at 60 frames a second: a longer run is a typo, and the frame count must stay exact.
constexpr long long kMaxFrames = static_cast<long long>(kMaxRunSeconds) * 60;
constexpr double kMinDt = 1e-4;
constexpr double kMaxDt = 1.0;

struct Options {
    bool headless = false;
    std::optional<double> seconds;
    std::optional<long long> frames;
    double dt = 1.0 / 60.0;
    uint64_t seed = 1;
    std::string secondsText, framesText, dtText, seedText;
    std::string prefsPath;
    std::string scene = "Startup";
    std::string scriptPath;
    std::string platform;
    std::string window;
    std::string contentDir = UT_CONTENT_DIR;
    std::string logPath;
    bool dumpState = false;
    bool checkContent = false;
    std::string screenshotPath;
    bool autoplay = false;
    bool untilLevelEnd = false;
    std::string now;
    std::vector<std::string> settings;  // KEY=VALUE, over content/settings.json
    std::string film;
    std::string filmDir;
};

// The level's pace for the dump: running time, and stalls with no live zombie near the rider.
void notePace(float dt) {
    GameController* gc = GameController::ins;
    if (!gc || gc->gameState != GameController::RUNNING || !gc->getPlayer()) return;
    LevelStats& s = gc->stats;
    s.runningSeconds += dt;
    const engine::Vec3 rider = gc->getPlayer()->transform().position();
    bool near = false;
    for (const auto& ref : gc->zombies) {
        const Zombie_AI* z = ref.get();
        if (z && !z->isDead() && z->gameObject().activeInHierarchy() &&
            glm::length(z->transform().position() - rider) <= 60.0f) {
            near = true;
            break;
        }
    }
    s.lullSeconds = near ? 0.0f : s.lullSeconds + dt;
    s.longestLull = std::max(s.longestLull, s.lullSeconds);
}

// The level end window is up, won or lost.
bool levelEnded() {
    const GameController* gc = GameController::ins;
    return gc && (gc->gameState == GameController::LEVEL_COMPLETED || gc->gameState == GameController::LEVEL_FAILED);
}

int runPrefsCommand(const std::string& action, const std::string& key, const std::string& value, bool asString,
                    const std::string& prefsPath) {
    if (action == "set" && key.empty()) return fail("prefs set: the key is empty");
    engine::Prefs prefs(prefsPath.empty() ? engine::Prefs::defaultPath() : prefsPath);
    if (action == "list") {
        for (const engine::PrefEntry& e : prefs.entries())
            std::cout << e.key << " = " << (e.isString ? "\"" + e.stringValue + "\"" : std::to_string(e.intValue))
                      << "\n";
        return 0;
    }
    if (action == "get") {
        if (!prefs.hasKey(key)) return fail("prefs: no key \"" + key + "\" in " + prefs.path());
        for (const engine::PrefEntry& e : prefs.entries())
            if (e.key == key) std::cout << (e.isString ? e.stringValue : std::to_string(e.intValue)) << "\n";
        return 0;
    }
    // set
    if (asString) {
        prefs.setString(key, value);
    } else {
        const bool negative = !value.empty() && value[0] == '-';
        long long n = 0;
        if (!parseWhole(value.substr(negative ? 1 : 0), n) || (negative ? -n : n) < INT_MIN ||
            (negative ? -n : n) > INT_MAX)
            return fail("prefs set: \"" + value + "\" is not a whole number from " + std::to_string(INT_MIN) +
                        " to " + std::to_string(INT_MAX) + " (use --string for text)");
        prefs.setInt(key, static_cast<int>(negative ? -n : n));
    }
    if (!prefs.save()) return fail("prefs set: could not save " + prefs.path());
    return 0;
}

// The run-length options as numbers, each within its sane range; false with one line in `error`.
bool readRunLength(Options& o, std::string& error) {
    double x = 0.0;
    if (!o.secondsText.empty()) {
        if (!parseFinite(o.secondsText, x) || !(x > 0.0) || x > kMaxRunSeconds) {
            error = "--seconds: \"" + o.secondsText + "\" is not a number of seconds above 0 and at most " +
                    std::to_string(static_cast<long long>(kMaxRunSeconds));
            return false;
        }
        o.seconds = x;
    }
    if (!o.dtText.empty()) {
        if (!parseFinite(o.dtText, x) || x < kMinDt || x > kMaxDt) {
            error = "--dt: \"" + o.dtText + "\" is not a frame time from 0.0001 to 1 second";
            return false;
        }
        o.dt = x;
    }
    if (!o.framesText.empty()) {
        long long n = 0;
        if (!parseWhole(o.framesText, n) || n > kMaxFrames) {
            error = "--frames: \"" + o.framesText + "\" is not a whole number of frames from 0 to " +
                    std::to_string(kMaxFrames);
            return false;
        }
        o.frames = n;
    }
    if (!o.seedText.empty() && !parseWhole(o.seedText, o.seed)) {
        error = "--seed: \"" + o.seedText + "\" is not a whole number from 0 to " + std::to_string(UINT64_MAX);
        return false;
    }
    return true;
}

int runGame(Options o) {
    std::string error;
    if (!readRunLength(o, error)) return fail(error);
    if (!o.logPath.empty()) {
        // The log goes where it is told, or nowhere: a mistyped folder is not made.
        const std::filesystem::path folder = std::filesystem::path(o.logPath).parent_path();
        std::error_code ec;
        if (!folder.empty() && !std::filesystem::is_directory(folder, ec))
            return fail("--log: the folder " + folder.string() + " does not exist");
        if (!engine::log::openFile(o.logPath)) return fail("cannot open log file " + o.logPath);
    }

    engine::AppConfig config;
    config.prefsPath = o.prefsPath;
    config.seed = o.seed;
    config.contentDir = o.contentDir;
    // A window runs at the real pace, and so do the advert and consent services behind it.
    config.realTimeServices = !o.headless;
    if (!o.platform.empty()) {
        auto id = engine::parsePlatform(o.platform);
        if (!id) return fail("--platform: unknown platform \"" + o.platform + "\"");
        config.platform = *id;
    }
    if (!o.now.empty()) {
        auto at = engine::parseIsoUtc(o.now);
        if (!at) return fail("--now: \"" + o.now + "\" is not a UTC time like 2027-01-01T08:00:00Z");
        config.now = *at;
    }
    int width = 1280, height = 720;
    if (!o.window.empty() && !parseWindowSize(o.window, width, height))
        return fail("--window: \"" + o.window + "\" is not a size like 1280x720");

    if (o.scene != "Startup" && o.scene != "MainMenu" && o.scene != "Game")
        return fail("--scene: no scene named \"" + o.scene + "\" (Startup, MainMenu or Game)");

    if (!o.film.empty()) {
        if (o.filmDir.empty()) return fail("--film needs --film-dir, the folder for its frames");
        engine::App app(config);
        return recordFilm(app, {o.film, o.filmDir});
    }

    content::GameContent gameContent;
    engine::Settings settings;
    if (!loadContent(o.contentDir, gameContent, settings, error)) return fail(error);
    for (const std::string& entry : o.settings) {
        const auto eq = entry.find('=');
        if (eq == std::string::npos || eq == 0) return fail("--setting: \"" + entry + "\" is not KEY=VALUE");
        settings.set(entry.substr(0, eq), entry.substr(eq + 1));
    }
    if (o.checkContent) {
        // The clips must also play, not only be there.
        const content::ThumbnailsData& t = gameContent.thumbnails;
        for (const auto* list : {&t.trainVideoClips, &t.shelterVideoClips})
            for (const std::string& clip : *list) {
                engine::VideoDecoder decoder;
                if (!decoder.open(clip, error)) return fail(clip + ": " + error);
            }
        std::cout << "content OK: " << gameContent.levels.size() << " levels, " << gameContent.shop.items.size()
                  << " shop items, " << t.train.size() << " trains, "
                  << t.shelter.size() << " shelters\n";
        return 0;
    }

    std::vector<ScriptEvent> events;
    if (!o.scriptPath.empty() && !loadScript(o.scriptPath, events, error)) return fail(error);

    if (!o.headless) {
        engine::App app(config);
        app.settings() = settings;
        // Store links open in the player's browser; the tests' windowed runs say UT_OPENER=off.
        const char* opener = std::getenv("UT_OPENER");
        app.platform().setLaunchOpener(opener == nullptr || std::string_view(opener) != "off");
        scenes::registerScenes(app, gameContent);
        WindowOptions w;
        w.width = width;
        w.height = height;
        w.scene = o.scene;
        w.frames = o.frames;
        w.seconds = o.seconds;
        w.screenshotPath = o.screenshotPath;
        w.script = std::move(events);
        w.autoplay = o.autoplay;
        w.seed = o.seed;
        const int code = runWindowed(app, w);
        if (code == 0 && o.dumpState) std::cout << "STATE " << dumpState(app) << std::endl;
        return code;
    }

    // Headless means no speaker as well: sources keep time and state silently.
    engine::App app(config);
    app.audio().useNull();
    app.settings() = settings;
    app.input().setScreenSize(width, height);
    scenes::registerScenes(app, gameContent);
    app.scenes().loadNow(o.scene);

    ScriptPlayer script(std::move(events));
    long long frames = 0;
    if (o.frames)
        frames = *o.frames;
    else if (o.seconds)
        frames = static_cast<long long>(std::ceil(*o.seconds / o.dt - 1e-9));
    else
        frames = static_cast<long long>(std::ceil((std::max(script.endTime() + 1.0, 10.0)) / o.dt));

    std::optional<AutoPlayer> player;
    if (o.autoplay) player.emplace(o.seed);
    for (long long i = 0; i < frames; ++i) {
        const double elapsed = static_cast<double>(i) * o.dt;
        if (!script.apply(app, elapsed, error)) return fail(error);
        if (player) player->apply(app, static_cast<float>(o.dt));
        app.frame(static_cast<float>(o.dt));
        notePace(static_cast<float>(o.dt));
        if (o.untilLevelEnd && levelEnded()) break;
    }
    if (o.dumpState) std::cout << "STATE " << dumpState(app) << std::endl;
    return 0;
}

}  // namespace

int run(int argc, char** argv) {
    CLI::App cli{"Undead Trail: ride through the forest and shoot the zombies.", kProgram};
    Options o;
    cli.add_flag("--headless", o.headless, "Run without a window, with a fixed frame time");
    cli.add_option("--seconds", o.secondsText, "Run length in seconds (unscaled; default: play until closed, headless 10 s)");
    cli.add_option("--frames", o.framesText, "Run length in frames");
    cli.add_option("--dt", o.dtText, "Headless frame time in seconds, 0.0001 to 1 (default 1/60)");
    cli.add_option("--seed", o.seedText, "Random seed, a whole number, so runs repeat");
    std::vector<CLI::Option*> prefsOptions;
    prefsOptions.push_back(cli.add_option("--prefs", o.prefsPath, "Saved progress file (default: the user's data directory)"));
    cli.add_option("--scene", o.scene, "Scene to start in: Startup, MainMenu or Game");
    cli.add_option("--script", o.scriptPath, "JSON file of timed input events");
    cli.add_option("--platform", o.platform, "Act as linux, windows, macos, android, iphone or windows-editor");
    cli.add_option("--window", o.window, "Screen size, WIDTHxHEIGHT (default 1280x720)");
    cli.add_option("--content", o.contentDir, "Content folder");
    cli.add_option("--log", o.logPath, "Also write the log to this file");
    cli.add_option("--now", o.now, "Set the wall clock (UTC), e.g. 2027-01-01T08:00:00Z");
    cli.add_option("--setting", o.settings, "KEY=VALUE over content/settings.json (repeatable)");
    cli.add_option("--film", o.film, "Film a main-menu set (train_1 .. shelter_3) into PNG frames and exit");
    cli.add_option("--film-dir", o.filmDir, "Folder for the --film frames");
    cli.add_flag("--dump-state", o.dumpState, "Print the final state as one STATE {...} line");
    cli.add_flag("--check-content", o.checkContent, "Check every content file and exit");
    cli.add_option("--screenshot", o.screenshotPath,
                   "Write the last frame to this PNG and exit (in a window; default length 3 s)");
    cli.add_flag("--autoplay", o.autoplay,
                 "The built-in player plays: aims by dragging, taps START, CONTINUE, NEXT LEVEL and RETRY");
    cli.add_flag("--until-level-end", o.untilLevelEnd, "Headless: stop as soon as a level end window shows");
    cli.get_option("--seconds")->excludes("--frames");
    cli.get_option("--screenshot")->excludes("--headless");

    std::string prefsAction, prefsKey, prefsValue;
    bool prefsString = false;
    CLI::App* prefsCmd = cli.add_subcommand("prefs", "Read or change the saved progress");
    prefsCmd->require_subcommand(1);
    CLI::App* get = prefsCmd->add_subcommand("get", "Print one value");
    get->add_option("key", prefsKey)->required();
    CLI::App* set = prefsCmd->add_subcommand("set", "Set one value and save");
    set->add_option("key", prefsKey)->required();
    set->add_option("value", prefsValue)->required();
    set->add_flag("--string", prefsString, "Store the value as text");
    prefsCmd->add_subcommand("list", "Print every key and value");
    for (CLI::App* sub : {get, set, prefsCmd->get_subcommand("list")})
        prefsOptions.push_back(sub->add_option("--prefs", o.prefsPath, "Saved progress file"));

    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return cli.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        std::string what = e.what();
        if (auto nl = what.find('\n'); nl != std::string::npos) what.resize(nl);
        return fail(what + " (see --help)", 2);
    }

    // An empty name would silently mean the player's real store.
    if (o.prefsPath.empty() && std::any_of(prefsOptions.begin(), prefsOptions.end(),
                                           [](const CLI::Option* opt) { return opt->count() > 0; }))
        return fail("--prefs: the path is empty");

    if (prefsCmd->parsed()) {
        for (CLI::App* sub : prefsCmd->get_subcommands()) prefsAction = sub->get_name();
        return runPrefsCommand(prefsAction, prefsKey, prefsValue, prefsString, o.prefsPath);
    }
    return runGame(o);
}

}  // namespace app
