#pragma once
// The renderer's shaders. Bodies stay inside GLSL ES 3.0 so the same text runs on phones: only the first
// line differs ("#version 330 core" on the desktop, "#version 300 es" plus default precision on phones).
#include <string>
#include <vector>

namespace engine::shaders {

enum class Dialect { Desktop330, Es300 };

struct Program {
    const char* name;
    const char* vertex;    // body without the version line
    const char* fragment;
};

// The full source of one stage for a dialect.
std::string source(const char* body, Dialect dialect, bool fragment);

const Program& mesh();      // meshes lit by the ambient, the sun and the fog
const Program& meshSpot();  // the same with the flashlight
const Program& sky();
const Program& nightSky();  // with stars
const Program& particles();
const Program& ui();
std::vector<const Program*> all();

}  // namespace engine::shaders
