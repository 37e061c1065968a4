#pragma once
// Films one of the main menu's sets (content/film_sets.h) in a hidden window: one period of it at a fixed
// frame rate, each frame a PNG in a folder, ready for the ffmpeg command-line tool.
#include <string>

namespace engine {
class App;
}

namespace app {

struct FilmOptions {
    std::string name;    // a film set
    std::string outDir;  // frame_0000.png, frame_0001.png, ...
    int width = 480;
    int height = 270;
    int fps = 25;
};

// Returns the exit code; a failure is one "undead-trail: ..." line on stderr.
int recordFilm(engine::App& app, const FilmOptions& options);

}  // namespace app
