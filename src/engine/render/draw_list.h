#pragma once
// What one frame draws, worked out on the CPU from the scene alone: the camera, the lights, the mesh
// batches, the particles and the UI geometry. The GL side only uploads and submits it, so all of this is
// testable and measurable without a GPU.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/mesh.h"
#include "engine/render/particles.h"
#include "engine/ui/rect.h"

namespace engine {

class GameObject;
class GlyphAtlas;
class PictureLibrary;
class RenderTexture;
class Scene;

struct InstanceData {
    Mat4 model{1.0f};
    Vec4 tint{1.0f};
};

// Every renderer of one mesh: one instanced draw.
struct MeshBatch {
    MeshId mesh = kNoMesh;
    uint32_t revision = 0;
    std::vector<InstanceData> instances;
    std::vector<const GameObject*> owners;  // parallel to instances
};

struct Lighting {
    Vec3 ambient{0.78f};
    bool sun = false;
    Vec3 sunDirection{0.0f, -1.0f, 0.0f};  // the way the light travels
    Vec3 sunColor{0.0f};
    bool spot = false;
    Vec3 spotPosition{0.0f};
    Vec3 spotDirection{0.0f, 0.0f, 1.0f};
    float spotCosInner = 0.95f;
    float spotCosOuter = 0.85f;
    float spotRange = 40.0f;
    Vec3 spotColor{0.0f};
    bool fog = false;
    Vec3 fogColor{0.6f};
    float fogDensity = 0.0f;
    bool nightSky = false;
    Vec3 skyZenith{0.3f, 0.5f, 0.85f};
    Vec3 skyHorizon{0.6f, 0.68f, 0.72f};
};

// The UI is one vertex stream in screen pixels; every vertex carries what its quad needs: a rounded-rect
// shape for panels and buttons, or an atlas coverage lookup for glyphs.
struct UiVertex {
    Vec2 position{0.0f};  // screen pixels, origin bottom-left
    Vec2 uv{0.0f};        // glyph atlas, or the picture
    Vec4 color{1.0f};
    Vec2 local{0.0f};     // from the quad's centre, pixels
    Vec2 halfSize{0.0f};  // of the quad, pixels
    float radius = 0.0f;  // corner radius, pixels
    float mode = 0.0f;    // kUiShape, kUiGlyph or kUiPicture
};
inline constexpr float kUiShape = 0.0f;
inline constexpr float kUiGlyph = 1.0f;
inline constexpr float kUiPicture = 2.0f;

// A stretch of the UI stream drawn with one texture bound.
struct UiDraw {
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    int picture = -1;  // index into DrawList::pictures, or -1 for the glyph atlas
    int texture = -1;  // index into DrawList::textures; wins over picture
};

// One drawn UI element, kept so that tests and tools can ask what went where.
struct UiElement {
    enum class Kind { Image, Text };
    const GameObject* object = nullptr;
    Kind kind = Kind::Image;
    Rect rect;
    Vec4 color{1.0f};  // as drawn: pressed and disabled looks applied
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
};

struct DrawList {
    // Where the ids and names below point: the app's meshes, glyph atlas and pictures.
    const MeshRegistry* meshes = nullptr;
    const GlyphAtlas* atlas = nullptr;
    PictureLibrary* pictureLibrary = nullptr;

    Vec2 screenSize{0.0f};
    bool hasCamera = false;
    Mat4 view{1.0f};
    Mat4 projection{1.0f};
    Vec3 cameraPosition{0.0f};
    float nearClip = 0.1f;
    float farClip = 400.0f;
    Lighting lighting;

    std::vector<MeshBatch> batches;  // only what the camera can see
    size_t culled = 0;               // instances left out as out of view or lost in the fog
    std::vector<Particle> particles;

    std::vector<UiVertex> uiVertices;
    std::vector<UiDraw> uiDraws;
    std::vector<UiElement> uiElements;
    std::vector<std::string> pictures;  // picture names the UI uses, by UiDraw::picture
    std::vector<std::shared_ptr<const RenderTexture>> textures;  // render textures the UI shows, by UiDraw::texture

    // Working storage of the build, kept so that the next build of the same list reuses it.
    std::vector<MeshBatch> spareBatches;
    struct MeshSlot {
        int batch = -1;  // in `batches` during a build; -1 not met yet, -2 no such mesh
        Bounds bounds;
    };
    std::vector<MeshSlot> meshSlots;  // by mesh id
    std::vector<MeshId> meshesSeen;

    void clear();
    // Draw calls this list takes: the sky, one per batch, one for the particles, one per UI stretch.
    int drawCalls() const;
    size_t instanceCount() const;
    const MeshBatch* batchOf(MeshId mesh) const;
    // The UI elements drawn for this object (its image and its text), in draw order.
    std::vector<const UiElement*> elementsOf(const GameObject& object) const;
};

// How a button's background looks in its states.
Vec4 pressedLook(const Vec4& color);
Vec4 disabledLook(const Vec4& color);

// The frame as the scene stands: the first enabled Camera tagged "MainCamera" (its field of view and clip
// planes), the first enabled DirectionalLight and SpotLight, the scene's RenderSettings, every enabled
// MeshRenderer in view batched by mesh, the particles, and every enabled Image and Text in hierarchy order.
// the particles, and every shown Canvas's images and texts in hierarchy order.
DrawList buildDrawList(Scene& scene, Vec2 screenSize);
// The same into an existing list, reusing its storage.
void buildDrawList(Scene& scene, Vec2 screenSize, DrawList& out);

// The camera's matrices for a world transform: the world is left-handed (Z forward), GL's view space looks
// down -Z, so the view mirrors Z.
Mat4 viewMatrixFor(const Vec3& position, const Quat& rotation);
Mat4 projectionFor(float fieldOfViewDegrees, float aspect, float nearClip, float farClip);

}  // namespace engine
