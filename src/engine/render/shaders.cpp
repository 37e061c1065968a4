/*
 * Holds the GLSL text of the programs the renderer draws with, and puts the right version header
 * in front of it for desktop GL or GLSL ES. Macros carry the parts that several shaders share,
 * such as the light uniforms, flashlight, fog, and mesh and sky stages; each program is built from
 * them by joining string literals at compile time. The bodies hold no #version line, so a body has
 * to go through source() with a dialect and stage before a GL compiler sees it. Attribute
 * locations and uniform names in the strings are a contract with the code that fills buffers and
 * sets uniforms.
 */
#include "engine/render/shaders.h"

namespace engine::shaders {

namespace {

// Lighting shared by meshes and particles: ambient, the sun, the flashlight cone and distance fog.
#define UT_LIGHT_UNIFORMS                                                                        \
    "uniform vec3 uAmbient;\n"                                                                   \
    "uniform vec3 uSunDir;\n"                                                                    \
    "uniform vec3 uSunColor;\n"                                                                  \
    "uniform vec3 uSpotPos;\n"                                                                   \
    "uniform vec3 uSpotDir;\n"                                                                   \
    "uniform vec3 uSpotColor;\n"                                                                 \
    "uniform vec3 uSpotParams;\n" /* cos inner, cos outer, range */                              \
    "uniform vec3 uFogColor;\n"                                                                  \
    "uniform float uFogDensity;\n"                                                               \
    "uniform vec3 uCameraPos;\n"

// Flashlight reaching a point, to be multiplied by the surface colour. uSpotDir must be unit
// length and the outer cosine below the inner one, so that the cone fades from 0 at its rim to 1
// inside. The squared range term reaches zero smoothly at the range: with range 20 and d = 10, r
// is 0.75, r * r is 0.5625, and the division by 1 + d * 0.1 halves that to about 0.28. The wrap
// lets light creep past edge-on faces: 0.15 still gives them 0.15 / 1.15, about 0.13. The max()
// guards against dividing by zero at the lamp.
#define UT_SPOT_LIGHT                                                                            \
    "vec3 spotLight(vec3 world, vec3 n, float wrap) {\n"                                         \
    "    vec3 toFrag = world - uSpotPos;\n"                                                      \
    "    float d = length(toFrag);\n"                                                            \
    "    vec3 l = toFrag / max(d, 0.0001);\n"                                                    \
    "    float cone = smoothstep(uSpotParams.y, uSpotParams.x, dot(l, uSpotDir));\n"            \
    "    float r = clamp(1.0 - (d * d) / (uSpotParams.z * uSpotParams.z), 0.0, 1.0);\n"          \
    "    float facing = clamp((dot(n, -l) + wrap) / (1.0 + wrap), 0.0, 1.0);\n"                   \
    "    return uSpotColor * (cone * r * r * facing / (1.0 + d * 0.1));\n"                       \
    "}\n"

// Share of a surface's own colour left after fog: 1 at the camera, falling towards 0 with
// distance. Callers therefore pass the fog colour first to mix(). With density 0.01, a point 50
// units away keeps exp(-0.25), about 0.78, and one at 100 units about 0.37. It reads uCameraPos
// and uFogDensity, so UT_LIGHT_UNIFORMS must be pasted before it.
#define UT_FOG                                                                                   \
    "float fogKeep(vec3 world) {\n"                                                              \
    "    float fd = length(world - uCameraPos) * uFogDensity;\n"                                 \
    "    return exp(-fd * fd);\n"                                                                \
    "}\n"

// Faces are flat (every corner carries the face normal), so ambient and sun light are the same at every
// pixel of a face and are worked out per vertex. The fog changes slowly over a face and goes per vertex
// too; only the flashlight's cone needs the pixel. Without it a vertex hands on its finished colour.
#define UT_MESH_VERTEX(OUT, SET)                                                                 \
    "layout(location = 0) in vec3 aPosition;\n"                                                  \
    "layout(location = 1) in vec3 aNormal;\n"                                                    \
    "layout(location = 2) in vec4 aColor;\n"                                                     \
    "layout(location = 3) in vec4 aModel0;\n"                                                    \
    "layout(location = 4) in vec4 aModel1;\n"                                                    \
    "layout(location = 5) in vec4 aModel2;\n"                                                    \
    "layout(location = 6) in vec4 aModel3;\n"                                                    \
    "layout(location = 7) in vec4 aTint;\n"                                                      \
    "uniform mat4 uViewProj;\n" UT_LIGHT_UNIFORMS UT_FOG OUT                                     \
    "void main() {\n"                                                                            \
    "    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);\n"                               \
    "    vec4 world = model * vec4(aPosition, 1.0);\n"                                           \
    "    vec3 n = normalize(mat3(model) * aNormal);\n"                                           \
    "    vec3 color = (aColor * aTint).rgb;\n"                                                   \
    "    vec3 lit = color * (uAmbient + uSunColor * max(dot(n, -uSunDir), 0.0));\n"              \
    "    float fog = fogKeep(world.xyz);\n" SET                                                  \
    "    gl_Position = uViewProj * world;\n"                                                     \
    "}\n"

// OUT is pasted ahead of main() and SET inside it, after n, color, lit and fog exist, so a SET
// snippet may use those names. uSunDir is the way the light travels, hence the minus: a face
// turned straight at the sun gets ambient plus full sun, one turned away ambient alone. Fog is
// mixed in last so that it covers the light as well. Alpha is written as 1, so a tint's alpha has
// no effect.
const Program kMesh{
    "mesh",
    // Per vertex: position, face normal, colour. Per instance: the model matrix by columns, and a tint.
    UT_MESH_VERTEX("out vec3 vShade;\n", "    vShade = mix(uFogColor, lit, fog);\n"),
    "in vec3 vShade;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    fragColor = vec4(vShade, 1.0);\n"
    "}\n"};

// The same with the flashlight on.
const Program kMeshSpot{
    "mesh_spot",
    UT_MESH_VERTEX("out vec3 vLit;\n"
                   "out float vFog;\n"
                   "out vec3 vWorld;\n"
                   "out vec3 vNormal;\n"
                   "out vec3 vColor;\n",
                   "    vLit = lit;\n"
                   "    vFog = fog;\n"
                   "    vWorld = world.xyz;\n"
                   "    vNormal = n;\n"
                   "    vColor = color;\n"),
    "in vec3 vLit;\n"
    "in float vFog;\n"
    "in vec3 vWorld;\n"
    "in vec3 vNormal;\n"
    "in vec3 vColor;\n"
    "out vec4 fragColor;\n" UT_LIGHT_UNIFORMS UT_SPOT_LIGHT
    "void main() {\n"
    "    vec3 c = vLit + vColor * spotLight(vWorld, vNormal, 0.15);\n"
    "    fragColor = vec4(mix(uFogColor, c, vFog), 1.0);\n"
    "}\n"};

// A fan of triangles over the part of the screen the sky covers (its corners in normalized device
// coordinates; vertex 3t + k is corner 0 for k = 0, else corner t + k); each pixel finds its view ray on
// the far plane.
#define UT_SKY_VERTEX                                                                            \
    "uniform mat4 uInvViewProj;\n"                                                               \
    "uniform vec2 uCorners[5];\n"                                                                \
    "out vec3 vFar;\n"                                                                           \
    "void main() {\n"                                                                            \
    "    int t = gl_VertexID / 3;\n"                                                             \
    "    int k = gl_VertexID - t * 3;\n"                                                         \
    "    vec2 p = uCorners[k == 0 ? 0 : t + k];\n"                                               \
    "    vec4 far = uInvViewProj * vec4(p, 1.0, 1.0);\n"                                         \
    "    vFar = far.xyz / far.w;\n"                                                              \
    "    gl_Position = vec4(p, 1.0, 1.0);\n"                                                     \
    "}\n"

#define UT_SKY_FRAGMENT(STARS)                                                                   \
    "in vec3 vFar;\n"                                                                            \
    "uniform vec3 uCameraPos;\n"                                                                 \
    "uniform vec3 uZenith;\n"                                                                    \
    "uniform vec3 uHorizon;\n"                                                                   \
    "uniform vec3 uSunDir;\n"                                                                    \
    "uniform vec3 uSunColor;\n"                                                                  \
    "out vec4 fragColor;\n"                                                                      \
    "float hash(vec2 p) {\n"                                                                     \
    "    return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453);\n"                          \
    "}\n"                                                                                        \
    "void main() {\n"                                                                            \
    "    vec3 dir = normalize(vFar - uCameraPos);\n"                                             \
    "    float up = clamp(dir.y, 0.0, 1.0);\n"                                                   \
    "    vec3 c = mix(uHorizon, uZenith, pow(up, 0.55));\n"                                      \
    "    float toSun = max(dot(dir, -uSunDir), 0.0);\n"                                          \
    /* toSun^600 and toSun^12 by squaring (cheaper than a logarithm and two powers on a software */ \
    /* rasteriser): the sum sunGlow() works out on the CPU */                                   \
    "    float t4 = toSun * toSun; t4 *= t4;\n"                                                 \
    "    float t8 = t4 * t4, t16 = t8 * t8, t64 = t16 * t16; t64 *= t64;\n"                     \
    "    float t512 = t64 * t64; t512 *= t512; t512 *= t512;\n"                                 \
    "    c += uSunColor * (t512 * t64 * t16 * t8 * 2.0 + t8 * t4 * 0.12);\n" STARS              \
    "    fragColor = vec4(c, 1.0);\n"                                                            \
    "}\n"

// Needs no vertex attributes: a fan of n corners is drawn as 3 * (n - 2) vertices, at most 9,
// where vertex 8 gives t = 2, k = 2 and so corner 4. Depth comes out as exactly 1, so a depth test
// of "less" against a buffer cleared to 1 would reject the sky.
const Program kSky{"sky", UT_SKY_VERTEX, UT_SKY_FRAGMENT("")};

// By night, stars: a sparse few cells of a fine grid over the sky get a point at their centre.
const Program kNightSky{
    "night_sky", UT_SKY_VERTEX,
    UT_SKY_FRAGMENT("    if (dir.y > 0.04) {\n"
                    "        vec2 sky = vec2(atan(dir.z, dir.x), asin(clamp(dir.y, -1.0, 1.0))) * 420.0;\n"
                    "        vec2 cell = floor(sky);\n"
                    "        float h = hash(cell);\n"
                    "        if (h > 0.9975) {\n"
                    "            float d = length(fract(sky) - 0.5);\n"
                    "            c += vec3(0.85, 0.88, 1.0) * (smoothstep(0.5, 0.1, d) * (0.5 + 0.5 * hash(cell + 7.0)));\n"
                    "        }\n"
                    "    }\n")};

// Draw six vertices per instance as triangles: 0, 1, 2 and 3, 4, 5 share the diagonal from lower
// left to upper right. uCamRight and uCamUp turn the square to the camera and must be unit length
// for w to be its full width, as the corners lie half a unit from the centre each way. Particles
// take fog but neither sun nor flashlight. Fog changes the colour and leaves alpha alone, so the
// result needs ordinary source-alpha blending.
const Program kParticles{
    "particles",
    // Per instance: centre and size, colour. The corner comes from the vertex number.
    "layout(location = 0) in vec4 aCenterSize;\n"
    "layout(location = 1) in vec4 aColor;\n"
    "uniform mat4 uViewProj;\n"
    "uniform vec3 uCamRight;\n"
    "uniform vec3 uCamUp;\n"
    "out vec2 vCorner;\n"
    "out vec4 vColor;\n"
    "out vec3 vWorld;\n"
    "void main() {\n"
    "    int i = gl_VertexID;\n"
    "    vec2 corner = vec2((i == 1 || i == 2 || i == 4) ? 0.5 : -0.5, (i == 2 || i == 4 || i == 5) ? 0.5 : -0.5);\n"
    "    vec3 world = aCenterSize.xyz + (uCamRight * corner.x + uCamUp * corner.y) * aCenterSize.w;\n"
    "    vCorner = corner;\n"
    "    vColor = aColor;\n"
    "    vWorld = world;\n"
    "    gl_Position = uViewProj * vec4(world, 1.0);\n"
    "}\n",
    "in vec2 vCorner;\n"
    "in vec4 vColor;\n"
    "in vec3 vWorld;\n"
    "out vec4 fragColor;\n" UT_LIGHT_UNIFORMS UT_FOG
    "void main() {\n"
    "    float edge = smoothstep(0.5, 0.38, length(vCorner));\n"
    "    if (edge <= 0.0) discard;\n"
    "    fragColor = vec4(mix(uFogColor, vColor.rgb, fogKeep(vWorld)), vColor.a * edge);\n"
    "}\n"};

// Positions are pixels from the bottom left: on an 800 by 600 screen (400, 300) lands at the
// centre. Mode 0 is a plain shape, 1 takes coverage from the texture's red channel, 2 multiplies
// the full texture by the colour; the tests sit at halves because mode arrives as an interpolated
// float. aLocal is the offset from the rectangle's centre. With half size (50, 20) and radius 8,
// the edge point (50, 0) gives d = 0 and alpha 0.5, half a pixel further in gives 1, and the
// corner (50, 20) gives d of about 3.3 and alpha 0. Radius 0 keeps hard edges.
const Program kUi{
    "ui",
    "layout(location = 0) in vec2 aPosition;\n"
    "layout(location = 1) in vec2 aUv;\n"
    "layout(location = 2) in vec4 aColor;\n"
    "layout(location = 3) in vec2 aLocal;\n"
    "layout(location = 4) in vec2 aHalfSize;\n"
    "layout(location = 5) in vec2 aRadiusMode;\n"
    "uniform vec2 uScreen;\n"
    "out vec2 vUv;\n"
    "out vec4 vColor;\n"
    "out vec2 vLocal;\n"
    "out vec2 vHalfSize;\n"
    "out vec2 vRadiusMode;\n"
    "void main() {\n"
    "    vUv = aUv;\n"
    "    vColor = aColor;\n"
    "    vLocal = aLocal;\n"
    "    vHalfSize = aHalfSize;\n"
    "    vRadiusMode = aRadiusMode;\n"
    "    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);\n"
    "}\n",
    "in vec2 vUv;\n"
    "in vec4 vColor;\n"
    "in vec2 vLocal;\n"
    "in vec2 vHalfSize;\n"
    "in vec2 vRadiusMode;\n"
    "uniform sampler2D uTexture;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    float mode = vRadiusMode.y;\n"
    // One fetch serves both textured modes (a software rasteriser would run both branches' fetches).
    "    vec4 t = texture(uTexture, vUv);\n"
    "    if (mode < 0.5) {\n"
    // A rounded rectangle by its signed distance, a pixel of soft edge.
    "        float r = vRadiusMode.x;\n"
    "        float a = 1.0;\n"
    "        if (r > 0.0) {\n"
    "            vec2 q = abs(vLocal) - (vHalfSize - vec2(r));\n"
    "            float d = length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - r;\n"
    "            a = clamp(0.5 - d, 0.0, 1.0);\n"
    "        }\n"
    "        fragColor = vec4(vColor.rgb, vColor.a * a);\n"
    "    } else if (mode < 1.5) {\n"
    "        fragColor = vec4(vColor.rgb, vColor.a * t.r);\n"
    "    } else {\n"
    "        fragColor = t * vColor;\n"
    "    }\n"
    "}\n"};

#undef UT_LIGHT_UNIFORMS
#undef UT_SPOT_LIGHT
#undef UT_FOG
#undef UT_MESH_VERTEX
#undef UT_SKY_VERTEX
#undef UT_SKY_FRAGMENT

}  // namespace

// Joins header and body into one complete stage. `fragment` matters for ES alone; the desktop
// header is the same for both stages.
std::string source(const char* body, Dialect dialect, bool fragment) {
    // GLSL wants #version ahead of everything but blanks and comments, so it starts the string,
    // and its newline must stay to end the directive.
    std::string s = dialect == Dialect::Es300 ? "#version 300 es\n" : "#version 330 core\n";
    // ES fragment shaders have no default float precision and fail to compile without one; their
    // ints default to mediump, so both are raised. Vertex stages already have highp ints.
    if (dialect == Dialect::Es300) s += fragment ? "precision highp float;\nprecision highp int;\n" : "precision highp float;\n";
    // Line numbers in a compiler's log count the header too: the body's first line is 2 on
    // desktop, 3 in an ES vertex stage and 4 in an ES fragment stage.
    return s + body;
}

const Program& mesh() { return kMesh; }
// Reads the same vertex and instance attributes as mesh(), so the same buffers serve both. The
// flashlight is added before the fog is mixed in, and the normal needs no renormalizing per pixel
// because a face's corners share it.
const Program& meshSpot() { return kMeshSpot; }
const Program& sky() { return kSky; }
// Shares its vertex stage and uniforms with sky(), so either can be drawn with the same setup.
// About one grid cell in 400 passes the 0.9975 test, and a second hash sets that star's brightness
// between half and full.
const Program& nightSky() { return kNightSky; }
const Program& particles() { return kParticles; }
// The one program here that samples a texture.
const Program& ui() { return kUi; }
// A new program must be added here as well as given its accessor, or loops over this list will
// miss it. The pointers refer to the same constants the accessors return, and the caller must not
// delete them.
std::vector<const Program*> all() { return {&kMesh, &kMeshSpot, &kSky, &kNightSky, &kParticles, &kUi}; }

}  // namespace engine::shaders
