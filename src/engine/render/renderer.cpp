/*
 * Draws a DrawList with OpenGL: opaque meshes, then the sky where nothing covered it, then
 * particles and the UI. init() has to succeed first, with a GL context current; until then draw()
 * only resets the statistics. GPU copies of meshes, pictures and render textures are made when a
 * draw first needs them. Meshes and render textures are refreshed when their revision changes, and
 * stale copies are swept every 120 drawn frames. RenderTarget offers an offscreen framebuffer, and
 * readPixels() with writePng() turns a rendered image into a file.
 */
#include "engine/render/renderer.h"

#include "engine/render/picture_library.h"
#include "engine/render/render_texture.h"

#include <epoxy/gl.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <filesystem>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/render/draw_order.h"
#include "engine/render/font.h"
#include "engine/render/shaders.h"
#include "engine/render/sky.h"

namespace engine {

namespace {

// Returns 0 on failure with `error` filled in, and deletes the shader object itself, so the caller
// has nothing to free.
GLuint compileStage(GLenum stage, const std::string& src, const char* name, std::string& error) {
    GLuint s = glCreateShader(stage);
    const char* text = src.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        std::string first = log;
        // Only the first line of the driver's log is kept, which makes the error a single line.
        if (auto nl = first.find('\n'); nl != std::string::npos) first.resize(nl);
        error = std::string("shader ") + name + (stage == GL_VERTEX_SHADER ? " (vertex)" : " (fragment)") +
                " does not compile: " + first;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint linkProgram(const shaders::Program& p, shaders::Dialect dialect, std::string& error) {
    GLuint vs = compileStage(GL_VERTEX_SHADER, shaders::source(p.vertex, dialect, false), p.name, error);
    if (!vs) return 0;
    GLuint fs = compileStage(GL_FRAGMENT_SHADER, shaders::source(p.fragment, dialect, true), p.name, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint prog = glCreateProgram();
    glAttachShader(prog, vs);
    glAttachShader(prog, fs);
    glLinkProgram(prog);
    // GL merely flags attached shaders for deletion, so they live as long as the program and go
    // with it, also when linking failed.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(prog, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(prog, sizeof log, nullptr, log);
        error = std::string("shader ") + p.name + " does not link: " + log;
        glDeleteProgram(prog);
        return 0;
    }
    return prog;
}

// Looks up each uniform of one program once. The cache is never emptied, so `program` must be set
// before the first lookup. A name the shader does not use is cached as -1, which the glUniform
// calls ignore; that lets setLighting() serve programs using different uniforms.
struct Uniforms {
    GLuint program = 0;
    std::unordered_map<std::string, GLint> cache;
    GLint operator[](const char* name) {
        auto it = cache.find(name);
        if (it != cache.end()) return it->second;
        GLint loc = glGetUniformLocation(program, name);
        cache.emplace(name, loc);
        return loc;
    }
};

void setVec3(GLint loc, const Vec3& v) { glUniform3f(loc, v.x, v.y, v.z); }

// `revision` names the geometry the buffer holds, and a zero `vao` means nothing has been created
// yet.
struct GpuMesh {
    GLuint vao = 0, vbo = 0;
    GLsizei vertexCount = 0;
    uint32_t revision = 0;
};

// `placeholder` marks an entry that borrows the shared placeholder texture; the destructor must
// not delete that texture through the entry.
struct Picture {
    GLuint texture = 0;
    bool placeholder = false;
};

// The GPU copy of a RenderTexture, uploaded again when the texture's revision moves on.
struct GpuTexture {
    GLuint texture = 0;
    int width = 0, height = 0;
    uint64_t revision = 0;
    uint64_t lastUsedFrame = 0;
};

}  // namespace

struct Renderer::Impl {
    std::string contentDir;
    Uniforms mesh, meshSpot, sky, nightSky, particles, ui;
    // A core profile refuses to draw without a vertex array bound, even when the draw reads no
    // attributes, as the sky does.
    GLuint emptyVao = 0;
    GLuint instanceVbo = 0;
    GLsizeiptr instanceCapacity = 0;
    GLuint particleVao = 0, particleVbo = 0;
    GLsizeiptr particleCapacity = 0;
    GLuint uiVao = 0, uiVbo = 0;
    GLsizeiptr uiCapacity = 0;
    GLuint atlasTexture = 0;
    uint64_t atlasRevision = 0;
    GLuint placeholderTexture = 0;
    std::unordered_map<MeshId, GpuMesh> meshes;
    std::unordered_map<std::string, Picture> pictures;
    std::unordered_map<uint64_t, GpuTexture> renderTextures;
    uint64_t frames = 0;
    bool flushInPieces = false;  // the context is a software rasteriser
    static constexpr size_t kFlushTriangles = 4000;
    // Per-frame scratch of drawMeshes, kept to reuse its storage.
    MeshDrawPlan plan;
    std::vector<size_t> firstInstance;  // per plan draw, into `instances`
    std::vector<InstanceData> instances;

    // Needs the GL context still current. The delete calls ignore zero names, so an Impl dropped
    // halfway through init() is released the same way.
    ~Impl() {
        for (auto& [id, m] : meshes) release(m);
        for (auto& [name, p] : pictures)
            if (!p.placeholder) glDeleteTextures(1, &p.texture);
        for (auto& [id, t] : renderTextures) glDeleteTextures(1, &t.texture);
        GLuint buffers[] = {instanceVbo, particleVbo, uiVbo};
        glDeleteBuffers(3, buffers);
        GLuint vaos[] = {emptyVao, particleVao, uiVao};
        glDeleteVertexArrays(3, vaos);
        GLuint textures[] = {atlasTexture, placeholderTexture};
        glDeleteTextures(2, textures);
        for (GLuint p : {mesh.program, meshSpot.program, sky.program, nightSky.program, particles.program, ui.program})
            glDeleteProgram(p);
    }

    static void release(GpuMesh& m) {
        glDeleteBuffers(1, &m.vbo);
        glDeleteVertexArrays(1, &m.vao);
        m = {};
    }

    // Grows a streaming buffer as needed and replaces its contents.
    static void stream(GLenum target, GLuint buffer, GLsizeiptr& capacity, const void* data, GLsizeiptr bytes) {
        glBindBuffer(target, buffer);
        if (bytes > capacity) {
            // At least doubling keeps steady growth from reallocating every frame: from 1000
            // bytes, a need of 1200 gives 2000 and a need of 5000 gives 5000.
            capacity = std::max<GLsizeiptr>(bytes, capacity * 2);
            glBufferData(target, capacity, nullptr, GL_STREAM_DRAW);
        } else {
            // Orphan the old storage so the driver need not wait for the previous frame.
            glBufferData(target, capacity, nullptr, GL_STREAM_DRAW);
        }
        glBufferSubData(target, 0, bytes, data);
    }

    // Returns the mesh's GPU copy, uploading it if it is new or its revision differs, or null when
    // there is nothing to draw. The get() call runs a pending builder, so a mesh added as a
    // function is built here at the latest.
    GpuMesh* meshFor(const MeshRegistry& registry, MeshId id, uint32_t revision) {
        const MeshData* data = registry.get(id);
        if (!data || data->vertices.empty()) return nullptr;
        // Reached only for meshes with vertices, so unknown and empty ids never leave an entry in
        // the map.
        GpuMesh& m = meshes[id];
        if (m.vao && m.revision == revision) return &m;
        if (!m.vao) {
            glGenVertexArrays(1, &m.vao);
            glGenBuffers(1, &m.vbo);
            // The vertex array remembers which buffer attributes 0 to 2 read from. Later uploads
            // go into the same buffer, so this setup is done once per mesh.
            glBindVertexArray(m.vao);
            glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                                  reinterpret_cast<const void*>(offsetof(Vertex, position)));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                                  reinterpret_cast<const void*>(offsetof(Vertex, normal)));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                                  reinterpret_cast<const void*>(offsetof(Vertex, color)));
            // Attributes 3 to 6 are the columns of the model matrix and 7 is the tint, advancing
            // once per instance. Their pointers are missing here because drawMeshes() sets them
            // for each draw.
            for (GLuint a = 3; a <= 7; ++a) {
                glEnableVertexAttribArray(a);
                glVertexAttribDivisor(a, 1);
            }
        }
        // Bound again because, for an existing mesh, another buffer is bound by now.
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data->vertices.size() * sizeof(Vertex)),
                     data->vertices.data(), GL_STATIC_DRAW);
        m.vertexCount = static_cast<GLsizei>(data->vertices.size());
        m.revision = revision;
        return &m;
    }

    // Meshes that left the registry (a level's terrain) free their GPU copies too.
    void sweepMeshes(const MeshRegistry& registry) {
        for (auto it = meshes.begin(); it != meshes.end();) {
            // This get() builds nothing: an id enters the map only after meshFor() has fetched its
            // geometry.
            if (!registry.get(it->first)) {
                release(it->second);
                it = meshes.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Finds a picture in the library first, then as a PNG in the content folder. The outcome is
    // cached by name, failures included, so a missing picture is logged once rather than every
    // frame.
    GLuint pictureTexture(PictureLibrary* library, const std::string& name) {
        auto it = pictures.find(name);
        if (it != pictures.end()) return it->second.texture;
        Picture p;
        const std::string path = contentDir + "/pictures/" + name + ".png";
        int w = 0, h = 0, n = 0;
        const PictureLibrary::Picture* made = library ? library->find(name) : nullptr;
        // Only a plain name is looked up on disk, so a name can never reach outside the pictures folder.
        const bool plainName = !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
            return std::isalnum(c) || c == '_' || c == '-';
        });
        // With an error code the file check does not throw; a failure counts as no file.
        std::error_code ec;
        // The final 4 makes stb_image expand any PNG to RGBA, so `n`, the file's own channel
        // count, is not used.
        unsigned char* loaded = !made && plainName && std::filesystem::is_regular_file(path, ec)
                                    ? stbi_load(path.c_str(), &w, &h, &n, 4)
                                    : nullptr;
        const unsigned char* pixels = made ? made->rgba.data() : loaded;
        if (made) {
            w = made->width;
            h = made->height;
        }
        if (pixels) {
            glGenTextures(1, &p.texture);
            glBindTexture(GL_TEXTURE_2D, p.texture);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            // Only pixels loaded by stb_image are freed here; those of a made picture belong to
            // the library.
            if (loaded) stbi_image_free(loaded);
        } else {
            // Shown as a dark panel, so a missing picture never blinds the player with a white screen.
            log::error("picture \"" + name + "\" not found at " + path + "; drawing a placeholder");
            p.texture = placeholderTexture;
            p.placeholder = true;
        }
        pictures.emplace(name, p);
        return p.texture;
    }

    // Keyed by id rather than address, so a new texture allocated where an old one stood cannot
    // pick up the old copy.
    GLuint renderTextureFor(const RenderTexture& source) {
        GpuTexture& t = renderTextures[source.id()];
        // Stamped before the early return; otherwise a texture that is shown but never changes
        // would be swept.
        t.lastUsedFrame = frames;
        if (t.texture && t.revision == source.revision()) return t.texture;
        if (!t.texture) {
            glGenTextures(1, &t.texture);
            glBindTexture(GL_TEXTURE_2D, t.texture);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        glBindTexture(GL_TEXTURE_2D, t.texture);
        // Pixels are 4 bytes each, so rows of any width meet this alignment.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // A new entry is 0 x 0 while a source is at least 1 x 1, so the first upload allocates the
        // storage and later ones overwrite it in place.
        if (t.width != source.width() || t.height != source.height()) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, source.width(), source.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         source.pixels().data());
            t.width = source.width();
            t.height = source.height();
        } else {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t.width, t.height, GL_RGBA, GL_UNSIGNED_BYTE, source.pixels().data());
        }
        t.revision = source.revision();
        return t.texture;
    }

    // GPU copies of render textures no frame has shown for a while go.
    void sweepRenderTextures() {
        for (auto it = renderTextures.begin(); it != renderTextures.end();) {
            // Checked only every 120 frames, so the real delay is longer: a copy last used at
            // frame 130 survives the sweep at 240, being 110 old, and goes at 360.
            if (frames - it->second.lastUsedFrame > 120) {
                glDeleteTextures(1, &it->second.texture);
                it = renderTextures.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Uploads the whole atlas, but only when its revision has changed since the last upload.
    void uploadAtlas(const GlyphAtlas& atlas) {
        if (atlasTexture && atlasRevision == atlas.revision()) return;
        if (!atlasTexture) {
            glGenTextures(1, &atlasTexture);
            glBindTexture(GL_TEXTURE_2D, atlasTexture);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        glBindTexture(GL_TEXTURE_2D, atlasTexture);
        // The atlas has one byte per pixel, so its rows can have any length. Under the default
        // alignment of 4, a row of 510 bytes would be read as 512 and the glyphs would slant.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.width(), atlas.height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                     atlas.pixels().data());
        atlasRevision = atlas.revision();
    }

    // Expects u.program to be in use, since glUniform calls act on the current program. Lights and
    // fog that are off are sent as black and zero density, so no separate switches are sent.
    void setLighting(Uniforms& u, const DrawList& list) {
        const Lighting& L = list.lighting;
        setVec3(u["uAmbient"], L.ambient);
        setVec3(u["uSunDir"], L.sunDirection);
        setVec3(u["uSunColor"], L.sun ? L.sunColor : Vec3(0.0f));
        setVec3(u["uSpotPos"], L.spotPosition);
        setVec3(u["uSpotDir"], L.spotDirection);
        setVec3(u["uSpotColor"], L.spot ? L.spotColor : Vec3(0.0f));
        // The floor keeps the range above zero, whatever the light holds.
        setVec3(u["uSpotParams"], Vec3(L.spotCosInner, L.spotCosOuter, std::max(L.spotRange, 0.01f)));
        setVec3(u["uFogColor"], L.fogColor);
        glUniform1f(u["uFogDensity"], L.fog ? L.fogDensity : 0.0f);
        setVec3(u["uCameraPos"], list.cameraPosition);
    }

    // Draws the part of the screen given by the cover's corners. The caller makes sure there are
    // at least three and has set the depth state.
    void drawSky(const DrawList& list, const SkyCover& cover) {
        const Mat4 vp = list.projection * list.view;
        const Mat4 inv = glm::inverse(vp);
        Uniforms& sky = list.lighting.nightSky ? nightSky : this->sky;
        glUseProgram(sky.program);
        glUniformMatrix4fv(sky["uInvViewProj"], 1, GL_FALSE, &inv[0][0]);
        setVec3(sky["uCameraPos"], list.cameraPosition);
        setVec3(sky["uZenith"], list.lighting.skyZenith);
        setVec3(sky["uHorizon"], list.lighting.skyHorizon);
        setVec3(sky["uSunDir"], list.lighting.sunDirection);
        setVec3(sky["uSunColor"], list.lighting.sun ? list.lighting.sunColor : Vec3(0.0f));
        glUniform2fv(sky["uCorners"], cover.cornerCount, &cover.corners[0].x);
        glBindVertexArray(emptyVao);
        // Corners are sent as a uniform array and no vertex buffer is read. A polygon of n corners
        // makes n - 2 triangles, so 5 corners need 9 vertices.
        glDrawArrays(GL_TRIANGLES, 0, 3 * (cover.cornerCount - 2));
    }

    void drawMeshes(const DrawList& list, RenderStats& stats) {
        if (list.batches.empty() || !list.meshes) return;
        // Every draw's instances in one upload, in the plan's order; each draw points the instance
        // attributes at its part.
        planMeshDraws(list, plan);
        instances.clear();
        firstInstance.clear();
        for (const MeshDraw& d : plan.draws) {
            const MeshBatch& b = list.batches[d.batch];
            // Draws of 3 and 2 instances start at 0 and 3 in the shared upload.
            firstInstance.push_back(instances.size());
            for (size_t i = 0; i < d.count; ++i) instances.push_back(b.instances[plan.instanceOrder[d.firstIndex + i]]);
        }
        stream(GL_ARRAY_BUFFER, instanceVbo, instanceCapacity, instances.data(),
               static_cast<GLsizeiptr>(instances.size() * sizeof(InstanceData)));

        const Mat4 vp = list.projection * list.view;
        // Without the flashlight the cheaper program: every pixel of the scene runs it.
        const Lighting& L = list.lighting;
        // A spotlight that is on but black adds nothing, so it counts as off here.
        const bool spotLit = L.spot && (L.spotColor.x > 0.0f || L.spotColor.y > 0.0f || L.spotColor.z > 0.0f);
        Uniforms& mesh = spotLit ? meshSpot : this->mesh;
        glUseProgram(mesh.program);
        glUniformMatrix4fv(mesh["uViewProj"], 1, GL_FALSE, &vp[0][0]);
        setLighting(mesh, list);
        for (size_t k = 0; k < plan.draws.size(); ++k) {
            const MeshDraw& d = plan.draws[k];
            // Must come before the binds below, as a first upload leaves its own vertex array and
            // buffer bound.
            GpuMesh* m = meshFor(*list.meshes, d.mesh, d.revision);
            const size_t count = d.count;
            const size_t first = firstInstance[k];
            if (m && count > 0) {
                glBindVertexArray(m->vao);
                // glVertexAttribPointer records the buffer bound at the time of the call, so the
                // instance buffer has to be bound before the pointers are set.
                glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
                // GL 3.3 and GLES 3.0 have no base instance parameter for draws, so the attribute
                // pointers are moved to this draw's first instance instead.
                const size_t base = first * sizeof(InstanceData);
                // A 4 x 4 matrix takes four attribute locations, one vec4 column each.
                for (GLuint c = 0; c < 4; ++c)
                    glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                                          reinterpret_cast<const void*>(base + offsetof(InstanceData, model) + c * sizeof(Vec4)));
                glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                                      reinterpret_cast<const void*>(base + offsetof(InstanceData, tint)));
                glDrawArraysInstanced(GL_TRIANGLES, 0, m->vertexCount, static_cast<GLsizei>(count));
                ++stats.drawCalls;
                // Compared below to flush about every 4000 triangles: going from 3900 to 4100
                // moves the quotient from 0 to 1 and flushes, while 4100 to 4300 does not.
                const size_t before = stats.triangles;
                stats.triangles += static_cast<size_t>(m->vertexCount / 3) * count;
                stats.instances += count;
                // A software rasteriser renders what has been flushed on its own thread while this one
                // goes on setting up the rest; a tiling GPU would pay for every flush, so only there.
                if (flushInPieces && before / kFlushTriangles != stats.triangles / kFlushTriangles) glFlush();
            }
        }
    }

    void drawParticles(const DrawList& list, RenderStats& stats) {
        if (list.particles.empty()) return;
        std::vector<float> data;
        // Eight floats a particle, in the order of the two vec4 attributes set up in init():
        // position with size, then colour.
        data.reserve(list.particles.size() * 8);
        for (const Particle& p : list.particles)
            data.insert(data.end(), {p.position.x, p.position.y, p.position.z, p.size, p.color.x, p.color.y,
                                     p.color.z, p.color.w});
        glBindVertexArray(particleVao);
        stream(GL_ARRAY_BUFFER, particleVbo, particleCapacity, data.data(),
               static_cast<GLsizeiptr>(data.size() * sizeof(float)));
        const Mat4 vp = list.projection * list.view;
        // The view's rows are the camera axes in world space; mirrored Z does not touch right and up.
        const Vec3 right{list.view[0][0], list.view[1][0], list.view[2][0]};
        // GLM indexes the column first, so a fixed second index walks along a row.
        const Vec3 up{list.view[0][1], list.view[1][1], list.view[2][1]};
        glUseProgram(particles.program);
        glUniformMatrix4fv(particles["uViewProj"], 1, GL_FALSE, &vp[0][0]);
        setVec3(particles["uCamRight"], right);
        setVec3(particles["uCamUp"], up);
        setLighting(particles, list);
        glEnable(GL_BLEND);
        // Depth writes are off so that overlapping particles blend instead of cutting each other
        // out. The depth test stays on and hides particles behind the opaque scene.
        glDepthMask(GL_FALSE);
        // Six vertices make the two triangles of a square. Both attributes advance per particle,
        // so the corner can only come from the vertex number.
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(list.particles.size()));
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        ++stats.drawCalls;
        stats.triangles += list.particles.size() * 2;
    }

    // The UI stream from vertex `from` on.
    void drawUi(const DrawList& list, RenderStats& stats, uint32_t from) {
        if (list.uiDraws.empty()) return;
        if (list.atlas) uploadAtlas(*list.atlas);
        glBindVertexArray(uiVao);
        // The whole stream is uploaded even when `from` skips a part, so the vertex numbers in the
        // draws stay valid.
        stream(GL_ARRAY_BUFFER, uiVbo, uiCapacity, list.uiVertices.data(),
               static_cast<GLsizeiptr>(list.uiVertices.size() * sizeof(UiVertex)));
        glUseProgram(ui.program);
        glUniform2f(ui["uScreen"], list.screenSize.x, list.screenSize.y);
        glUniform1i(ui["uTexture"], 0);
        glActiveTexture(GL_TEXTURE0);
        glEnable(GL_BLEND);
        // UI draws cover each other purely in list order. The test is left off afterwards; draw()
        // turns it on again before the next scene.
        glDisable(GL_DEPTH_TEST);
        for (const UiDraw& d : list.uiDraws) {
            // A draw that straddles `from` loses its front part: vertices 12 to 30 with `from` at
            // 18 leave 12 vertices, or 4 triangles. One that ends before `from` is skipped.
            const uint32_t first = std::max(d.firstVertex, from), end = d.firstVertex + d.vertexCount;
            if (end <= first) continue;
            // A render texture takes precedence over a picture, and a draw with a valid index for
            // neither uses the glyph atlas.
            GLuint tex = atlasTexture;
            if (d.texture >= 0 && static_cast<size_t>(d.texture) < list.textures.size())
                tex = renderTextureFor(*list.textures[d.texture]);
            else if (d.picture >= 0 && static_cast<size_t>(d.picture) < list.pictures.size())
                tex = pictureTexture(list.pictureLibrary, list.pictures[d.picture]);
            glBindTexture(GL_TEXTURE_2D, tex);
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(first), static_cast<GLsizei>(end - first));
            ++stats.drawCalls;
            stats.triangles += (end - first) / 3;
        }
        glDisable(GL_BLEND);
    }
};

// Defaulted here rather than in the header because Impl is only complete at this point, which its
// deletion requires.
Renderer::Renderer() = default;
Renderer::~Renderer() = default;

bool Renderer::ready() const { return impl_ != nullptr; }

// Everything is built in a local Impl that moves to impl_ as the last step. A failure on the way
// releases what was made, leaves impl_ as it was and describes the cause in `error`.
bool Renderer::init(const std::string& contentDir, std::string& error) {
    auto impl = std::make_unique<Impl>();
    impl->contentDir = contentDir;
    // The same shader bodies everywhere; only the header names desktop GL or GLES.
    const shaders::Dialect dialect = epoxy_is_desktop_gl() ? shaders::Dialect::Desktop330 : shaders::Dialect::Es300;
    struct Slot {
        Uniforms* u;
        const shaders::Program* p;
    };
    for (Slot s : {Slot{&impl->mesh, &shaders::mesh()}, Slot{&impl->meshSpot, &shaders::meshSpot()},
                   Slot{&impl->sky, &shaders::sky()}, Slot{&impl->nightSky, &shaders::nightSky()},
                   Slot{&impl->particles, &shaders::particles()}, Slot{&impl->ui, &shaders::ui()}}) {
        s.u->program = linkProgram(*s.p, dialect, error);
        if (!s.u->program) return false;
    }
    glGenVertexArrays(1, &impl->emptyVao);
    glGenBuffers(1, &impl->instanceVbo);

    glGenVertexArrays(1, &impl->particleVao);
    glGenBuffers(1, &impl->particleVbo);
    glBindVertexArray(impl->particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, impl->particleVbo);
    // Two vec4 attributes per particle, 16 bytes apart in a stride of 32, which drawParticles()
    // must match when it packs its data. The divisor makes them advance per particle instead of
    // per vertex.
    for (GLuint a = 0; a < 2; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<const void*>(a * 4 * sizeof(float)));
        glVertexAttribDivisor(a, 1);
    }

    glGenVertexArrays(1, &impl->uiVao);
    glGenBuffers(1, &impl->uiVbo);
    glBindVertexArray(impl->uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, impl->uiVbo);
    struct Attr {
        GLint size;
        size_t offset;
    };
    // The order here fixes the attribute locations 0 to 5. The last entry reads two floats from
    // `radius` on, so it carries `mode` as well, which is why the assertion below demands that
    // they be neighbours.
    const Attr attrs[] = {{2, offsetof(UiVertex, position)}, {2, offsetof(UiVertex, uv)},
                          {4, offsetof(UiVertex, color)},    {2, offsetof(UiVertex, local)},
                          {2, offsetof(UiVertex, halfSize)}, {2, offsetof(UiVertex, radius)}};
    static_assert(offsetof(UiVertex, mode) == offsetof(UiVertex, radius) + sizeof(float), "radius and mode pair up");
    for (GLuint a = 0; a < 6; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribPointer(a, attrs[a].size, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                              reinterpret_cast<const void*>(attrs[a].offset));
    }
    // Unbound so that later attribute calls cannot alter the UI's vertex array by accident.
    glBindVertexArray(0);

    const unsigned char dark[4] = {40, 44, 40, 255};
    glGenTextures(1, &impl->placeholderTexture);
    glBindTexture(GL_TEXTURE_2D, impl->placeholderTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, dark);
    // The default minifying filter wants mipmaps; without this call the single-level texture would
    // be incomplete and not sample its colour.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    // GL keeps an error until it is read, so one check at the end covers all the setup calls
    // above.
    if (GLenum e = glGetError(); e != GL_NO_ERROR) {
        error = "OpenGL error " + std::to_string(e) + " while setting up the renderer";
        return false;
    }
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string rendererName = name ? name : "";
    // llvmpipe and softpipe are Mesa's software rasterisers; on them draw() and drawMeshes() flush
    // early so that work can overlap.
    impl->flushInPieces = rendererName.find("llvmpipe") != std::string::npos ||
                          rendererName.find("softpipe") != std::string::npos;
    impl_ = std::move(impl);
    return true;
}

void Renderer::drawScene(Scene& scene, Vec2 size) { draw(buildScene(scene, size)); }

// The list is a member reused from frame to frame, so the returned reference shows new contents
// after the next call.
const DrawList& Renderer::buildScene(Scene& scene, Vec2 size) {
    buildDrawList(scene, size, list_);
    return list_;
}

void Renderer::draw(const DrawList& list) {
    // Reset before the early returns, so a frame that is not drawn reports zeros instead of the
    // previous counts.
    stats_ = {};
    if (!impl_) return;
    Impl& g = *impl_;
    const auto w = static_cast<GLsizei>(list.screenSize.x), h = static_cast<GLsizei>(list.screenSize.y);
    if (w <= 0 || h <= 0) return;
    glViewport(0, 0, w, h);
    glDisable(GL_BLEND);
    // Alpha has its own factors so that the target's alpha adds up as coverage: 0.5 drawn over 0.5
    // gives 0.75, where the colour's factors would give 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // glClear leaves depth untouched while depth writes are masked, so they must be on before the
    // clear.
    glDepthMask(GL_TRUE);
    // With a camera the frame starts as the sky below the horizon, where the sky is not drawn.
    const SkyCover cover = list.hasCamera ? skyCover(list) : SkyCover{};
    glClearColor(cover.clearColor.x, cover.clearColor.y, cover.clearColor.z, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // A software rasteriser clears the tiles on its own thread while this one sets up the first meshes.
    if (g.flushInPieces) glFlush();

    // Under a quad that paints the whole screen opaque (a loading screen) nothing shows: neither the scene
    // nor the UI before it is drawn.
    const std::optional<uint32_t> covered = opaqueScreenCover(list);
    if (list.hasCamera && !covered) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        // The view mirrors Z, so faces turned to the camera come out clockwise on screen.
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CW);
        g.drawMeshes(list, stats_);
        // Culling is for the meshes alone; the sky, particles and UI are drawn without regard to
        // winding.
        glDisable(GL_CULL_FACE);

        // The sky after the opaque scene, on the far plane: only the pixels nothing covered pay for it.
        if (cover.cornerCount >= 3) {
            // The sky lies at exactly the cleared depth, which GL_LESS would reject.
            glDepthFunc(GL_LEQUAL);
            glDepthMask(GL_FALSE);
            g.drawSky(list, cover);
            glDepthMask(GL_TRUE);
            glDepthFunc(GL_LESS);
            ++stats_.drawCalls;
            stats_.triangles += static_cast<size_t>(cover.cornerCount - 2);
        }

        g.drawParticles(list, stats_);
    }
    // Without a covering quad the UI is drawn from vertex 0, that is, in full.
    g.drawUi(list, stats_, covered.value_or(0));
    glBindVertexArray(0);
    glUseProgram(0);
    // Handed over now, the frame is drawn while the game works out the next one.
    glFlush();

    // Frames skipped for lack of a size are not counted, so the sweeps follow drawn frames and not
    // time.
    if (++g.frames % 120 == 0) {
        if (list.meshes) g.sweepMeshes(*list.meshes);
        g.sweepRenderTextures();
    }
}

// Reads whichever framebuffer is bound, bottom row first. A zero or negative size gives an empty
// result without calling GL.
std::vector<uint8_t> Renderer::readPixels(int width, int height) {
    std::vector<uint8_t> px(static_cast<size_t>(std::max(width, 0)) * std::max(height, 0) * 4);
    if (px.empty()) return px;
    // Rows are packed without padding, as the buffer is sized for.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

std::string Renderer::describeContext() {
    // glGetString can return null, for instance without a current context, and a null pointer must
    // not reach std::string.
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return std::string("OpenGL ") + (version ? version : "?") + " on " + (renderer ? renderer : "?");
}

bool Renderer::compileAsEs(std::string& error) {
    // Desktop GL accepts GLSL ES 3.0 sources from version 4.3 on, which epoxy reports as 43, or
    // earlier through this extension.
    if (!epoxy_has_gl_extension("GL_ARB_ES3_compatibility") && epoxy_gl_version() < 43) {
        error = "this context cannot compile GLSL ES 3.0";
        return false;
    }
    for (const shaders::Program* p : shaders::all()) {
        GLuint prog = linkProgram(*p, shaders::Dialect::Es300, error);
        if (!prog) return false;
        // Compiling and linking is the whole test, so each program is thrown away at once.
        glDeleteProgram(prog);
    }
    return true;
}

RenderTarget::RenderTarget(int width, int height) : width_(std::max(width, 1)), height_(std::max(height, 1)) {
    glGenFramebuffers(1, &fbo_);
    glGenTextures(1, &color_);
    glBindTexture(GL_TEXTURE_2D, color_);
    // Null data only reserves storage; the contents are undefined until something is drawn or
    // cleared.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Depth is only tested against and never sampled, so a renderbuffer is enough.
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width_, height_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Construction ends with the default framebuffer bound, whatever was bound before.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        log::error("render target " + std::to_string(width_) + "x" + std::to_string(height_) + " is not usable");
        glDeleteFramebuffers(1, &fbo_);
        // Zero records that there is no framebuffer, so the destructor skips it; the texture and
        // depth buffer are kept until then.
        fbo_ = 0;
    }
}

RenderTarget::~RenderTarget() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    glDeleteTextures(1, &color_);
    glDeleteRenderbuffers(1, &depth_);
}

void RenderTarget::setActive() {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    // The viewport is not part of a framebuffer's state, so it has to be set along with each
    // switch.
    glViewport(0, 0, width_, height_);
}

void RenderTarget::setDefaultActive(int width, int height) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
}

void RenderTarget::clear(const Vec4& color) {
    // The target stays active after the clear, so drawing can follow directly.
    setActive();
    glClearColor(color.x, color.y, color.z, color.w);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void RenderTarget::bindTexture(int unit) const {
    // The unit stays selected afterwards, and later texture binds go to it.
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, color_);
}

std::vector<uint8_t> RenderTarget::readPixels() const {
    // The caller's framebuffer is remembered and bound again, so a read in the middle of a frame
    // does not redirect its drawing.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    auto px = Renderer::readPixels(width_, height_);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    return px;
}

bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba, std::string& error) {
    // The size check keeps the row copies inside the buffer; a larger buffer is accepted.
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) {
        error = "no picture to write";
        return false;
    }
    // GL reads bottom row first; PNG rows go top down. The window's alpha is meaningless: keep it opaque.
    std::vector<uint8_t> rows(rgba.size());
    const size_t stride = static_cast<size_t>(width) * 4;
    // In a picture 3 rows high, output row 0 takes input row 2, row 1 stays and row 2 takes row 0.
    for (int y = 0; y < height; ++y)
        std::copy_n(rgba.begin() + static_cast<ptrdiff_t>((height - 1 - y) * stride), stride,
                    rows.begin() + static_cast<ptrdiff_t>(y * stride));
    for (size_t i = 3; i < rows.size(); i += 4) rows[i] = 255;
    if (!stbi_write_png(path.c_str(), width, height, 4, rows.data(), static_cast<int>(stride))) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace engine
