/*
 * Turns a scene into one frame's DrawList: camera and light values, mesh instances batched by
 * mesh, particles, and a vertex stream for the UI. buildDrawList first fills in lighting and the
 * camera matrices, because collectBatches culls against them, and then runs the UI pass, which
 * needs no camera. UI elements pass through UiBuilder in hierarchy order, and neighbours with the
 * same texture share a draw. A DrawList passed in again keeps its mesh slots and batch storage
 * between frames, while everything else is rebuilt or reset.
 */
#include "engine/render/draw_list.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "engine/core/members.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/font.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rounded_image.h"
#include "engine/ui/text.h"

namespace engine {

namespace {

// There is no day horizon here: by day buildDrawList takes it from the settings' fog colour.
const Vec3 kDayZenith{0.26f, 0.46f, 0.82f};
const Vec3 kNightZenith{0.008f, 0.01f, 0.03f};
const Vec3 kNightHorizon{0.03f, 0.04f, 0.065f};

// A quad of rect `r`; with `clip`, only its part inside the clip rect, the picture and the rounded shape
// cut with it rather than squeezed.
void pushQuad(std::vector<UiVertex>& v, const Rect& r, Vec2 uvMin, Vec2 uvMax, const Vec4& color, float radius,
              float mode, const Rect* clip = nullptr) {
    // Measured from the whole rect, not the clipped one, so rounded corners stay where the full
    // shape has them and a clip cuts straight through.
    const Vec2 half{r.width * 0.5f, r.height * 0.5f};
    Rect drawn = r;
    if (clip) {
        drawn = intersect(r, *clip);
        // Nothing is appended for a quad wholly outside the clip, so callers must count the
        // vertices rather than assume six.
        if (drawn.width <= 0.0f || drawn.height <= 0.0f) return;
    }
    auto vert = [&](float x, float y) {
        // Screen y is up and texture rows run down, so the top edge takes uvMin.y.
        const float fx = r.width > 0.0f ? (x - r.x) / r.width : 0.0f;
        // Fractions are taken across the full rect, which is what crops the picture. With r.y 0,
        // height 100 and v running from 0 to 1, a vertex clipped to y 75 gets fy 0.75 and v 0.25.
        const float fy = r.height > 0.0f ? (y - r.y) / r.height : 0.0f;
        UiVertex out;
        out.position = {x, y};
        out.uv = {uvMin.x + (uvMax.x - uvMin.x) * fx, uvMax.y + (uvMin.y - uvMax.y) * fy};
        out.color = color;
        out.local = Vec2(x, y) - r.center();
        out.halfSize = half;
        out.radius = radius;
        out.mode = mode;
        return out;
    };
    const UiVertex bl = vert(drawn.x, drawn.y);
    const UiVertex br = vert(drawn.xMax(), drawn.y);
    const UiVertex tr = vert(drawn.xMax(), drawn.yMax());
    const UiVertex tl = vert(drawn.x, drawn.yMax());
    // Two triangles sharing the bl-tr diagonal, six plain vertices with no index buffer.
    v.insert(v.end(), {bl, br, tr, bl, tr, tl});
}

// Appends one graphic at a time to the list. Each method tests whether there is anything to show,
// calls begin to pick the draw, pushes quads, and then calls record, which credits the new
// vertices to that draw.
class UiBuilder {
public:
    UiBuilder(DrawList& out, Vec2 screen, Fonts& fonts) : out_(out), screen_(screen), fonts_(fonts) {}

    void image(const GameObject& obj, const Image& img) {
        Vec4 color = img.color();
        // The button is looked up on the image's own object. The disabled look wins over the
        // pressed one, and both are applied before the alpha test below.
        if (const Button* b = obj.getComponent<Button>()) {
            if (!b->interactable() || !b->isEnabled())
                color = disabledLook(color);
            else if (b->pressed())
                color = pressedLook(color);
        }
        if (color.w <= 0.0f) return;
        const Rect r = img.drawRect(screen_);
        if (r.width <= 0.0f || r.height <= 0.0f) return;
        float radius = 0.0f;
        if (const auto* rounded = dynamic_cast<const RoundedImage*>(&img)) radius = rounded->cornerRadiusPixels(screen_);
        Rect area;
        const bool masked = maskedArea(obj, screen_, area);
        if (masked && intersect(r, area).width * intersect(r, area).height <= 0.0f) return;
        // -1 means none. At most one of the two is set, and a live texture takes precedence over a
        // named picture.
        int picture = -1, texture = -1;
        if (img.texture())
            texture = textureIndex(img.texture());
        else if (img.hasPicture())
            picture = pictureIndex(img.pictureName());
        begin(picture, texture);
        const auto first = static_cast<uint32_t>(out_.uiVertices.size());
        const bool textured = picture >= 0 || texture >= 0;
        pushQuad(out_.uiVertices, r, {0.0f, 0.0f}, {1.0f, 1.0f}, color, radius, textured ? kUiPicture : kUiShape,
                 masked ? &area : nullptr);
        // The recorded rect is the part left visible by the mask, while the quad was built from
        // the full rect and clipped.
        record(obj, UiElement::Kind::Image, masked ? intersect(r, area) : r, color, first);
    }

    void text(const GameObject& obj, const Text& txt) {
        if (txt.color().w <= 0.0f || txt.text().empty()) return;
        const auto* rt = obj.getComponent<RectTransform>();
        if (!rt) return;
        const Rect r = rt->screenRect(screen_);
        // Stricter than the image test: text is dropped here only when both sides are empty, so a
        // rect flat in one direction can still hold glyphs.
        if (r.width <= 0.0f && r.height <= 0.0f) return;
        // Glyphs are laid out at their final pixel size instead of being stretched: font size 20
        // at scale factor 1.5 gives 30. The floor of 1 keeps tiny scales from asking for size 0.
        const int pixelSize =
            std::max(1, static_cast<int>(std::lround(static_cast<float>(txt.fontSize()) * rt->scaleFactor(screen_))));
        glyphs_.clear();
        if (!fonts_.layout(txt.runs(), pixelSize, r, txt.alignment(), glyphs_)) return;
        if (glyphs_.empty()) return;
        Rect area;
        const bool masked = maskedArea(obj, screen_, area);
        if (masked && intersect(r, area).width * intersect(r, area).height <= 0.0f) return;
        begin(-1, -1);
        const auto first = static_cast<uint32_t>(out_.uiVertices.size());
        // Each glyph carries its own colour from the layout, since runs may differ; the text's
        // base colour goes only into the element record.
        for (const GlyphQuad& g : glyphs_)
            pushQuad(out_.uiVertices, g.rect, g.uvMin, g.uvMax, g.color, 0.0f, kUiGlyph, masked ? &area : nullptr);
        if (out_.uiVertices.size() == first) return;
        record(obj, UiElement::Kind::Text, masked ? intersect(r, area) : r, txt.color(), first);
    }

private:
    // Gives a name its position in this build's picture list, adding it on first use. The search
    // is linear, and the index means nothing once the list is cleared.
    int pictureIndex(const std::string& name) {
        for (size_t i = 0; i < out_.pictures.size(); ++i)
            if (out_.pictures[i] == name) return static_cast<int>(i);
        out_.pictures.push_back(name);
        return static_cast<int>(out_.pictures.size() - 1);
    }
    // Same scheme as pictureIndex, but textures match by shared pointer identity, and the list's
    // copy keeps the texture alive until it is cleared.
    int textureIndex(const std::shared_ptr<RenderTexture>& texture) {
        for (size_t i = 0; i < out_.textures.size(); ++i)
            if (out_.textures[i] == texture) return static_cast<int>(i);
        out_.textures.push_back(texture);
        return static_cast<int>(out_.textures.size() - 1);
    }
    // Starts a new draw when the texture changes; plain shapes ride along with the glyphs.
    void begin(int picture, int texture) {
        const auto at = static_cast<uint32_t>(out_.uiVertices.size());
        // Only the last draw is considered, so the paint order holds: picture 0, a plain shape,
        // then picture 0 again makes three draws. Joining the first and third would move one of
        // them past the shape.
        if (!out_.uiDraws.empty() && out_.uiDraws.back().picture == picture && out_.uiDraws.back().texture == texture)
            return;
        out_.uiDraws.push_back({at, 0, picture, texture});
    }
    // Needs a preceding begin, because it adds to the last draw. first must be the vertex count
    // taken before the element's quads were pushed.
    void record(const GameObject& obj, UiElement::Kind kind, const Rect& r, const Vec4& color, uint32_t first) {
        const auto count = static_cast<uint32_t>(out_.uiVertices.size()) - first;
        out_.uiDraws.back().vertexCount += count;
        out_.uiElements.push_back({&obj, kind, r, color, first, count});
    }

    DrawList& out_;
    Vec2 screen_;
    Fonts& fonts_;
    // Scratch space reused from one text to the next, so it must be emptied before each layout.
    std::vector<GlyphQuad> glyphs_;
};

void collectUi(Scene& scene, DrawList& out) {
    UiBuilder ui(out, out.screenSize, scene.app().fonts());
    // Hierarchy order becomes vertex order, so later graphics land after, and thus over, earlier
    // ones.
    for (const Graphic* g : Members<Graphic>::of(scene).inHierarchyOrder()) {
        if (const auto* img = dynamic_cast<const Image*>(g))
            ui.image(g->gameObject(), *img);
        else if (const auto* txt = dynamic_cast<const Text*>(g))
            ui.text(g->gameObject(), *txt);
    }
}

// The first member in hierarchy order that `take` accepts.
template <class T, class F>
const T* firstOf(Scene& scene, F&& take) {
    for (const T* c : Members<T>::of(scene).inHierarchyOrder())
        if (take(*c)) return c;
    return nullptr;
}

// Leaves out the instances the camera cannot see: outside the view, or so deep in the fog that nothing of
// them shows. The GPU would clip them anyway, but only after shading every vertex.
class ViewCull {
public:
    explicit ViewCull(const DrawList& out) : cameraPosition_(out.cameraPosition) {
        const Mat4 m = out.projection * out.view;
        auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
        // A point is inside when -w <= x, y, z <= w in clip space, and each of those six tests is
        // a sum or difference of matrix rows. GLM stores columns first, hence the row helper.
        const Vec4 planes[6] = {row(3) + row(0), row(3) - row(0), row(3) + row(1),
                                row(3) - row(1), row(3) + row(2), row(3) - row(2)};
        // Dividing by the normal's length turns the plane test into a distance in world units,
        // which visible can compare with a radius.
        for (int i = 0; i < 6; ++i) planes_[i] = planes[i] / glm::length(Vec3(planes[i]));
        // Past this distance the fog leaves less than one step of 255 of the object's own colour.
        fogReach_ = out.lighting.fog && out.lighting.fogDensity > 0.0f ? 2.36f / out.lighting.fogDensity : 1e30f;
    }

    // Tests a bounding sphere moved into the world. It errs towards drawing: the sphere uses the
    // largest axis scale, so radius 1 under scale (1, 3, 1) becomes 3, and one near a frustum
    // corner can pass while out of view.
    bool visible(const Mat4& model, const Bounds& local) const {
        const Vec3 c{model * Vec4(local.center, 1.0f)};
        // The longest axis: one root of the largest square length is the largest length, to the bit.
        const Vec3 x{model[0]}, y{model[1]}, z{model[2]};
        const float scale = std::sqrt(std::max({glm::dot(x, x), glm::dot(y, y), glm::dot(z, z)}));
        const float r = local.radius * scale;
        // Measured to the sphere's nearest point, so a large object whose centre is lost in fog
        // stays while its near side may show. At density 0.02 the reach is 118 units.
        bool seen = glm::length(c - cameraPosition_) - r <= fogReach_;
        for (const Vec4& p : planes_) seen = seen && glm::dot(Vec3(p), c) + p.w >= -r;
        return seen;
    }

private:
    Vec3 cameraPosition_;
    Vec4 planes_[6];
    float fogReach_;
};

// Every enabled renderer of a mesh that exists, batched by mesh in the order the meshes are first met, the
// ones out of view left out. Batch storage is kept from the last build, so a steady frame allocates nothing.
void collectBatches(Scene& scene, DrawList& out) {
    const MeshRegistry& meshes = *out.meshes;
    const ViewCull cull(out);
    std::vector<DrawList::MeshSlot>& slots = out.meshSlots;
    const std::vector<MeshRenderer*>& renderers = Members<MeshRenderer>::of(scene).all();
    const size_t n = renderers.size();
    for (size_t i = 0; i < n; ++i) {
        // The renderers, their objects and their transforms lie all over the heap: ask for them early.
        if (i + 8 < n) __builtin_prefetch(renderers[i + 8]);
        // This dereferences the renderer four places ahead, which the line above began fetching
        // four rounds earlier.
        if (i + 4 < n) renderers[i + 4]->gameObject().transform().prefetchWorld();
        const MeshRenderer* mr = renderers[i];
        const MeshId id = mr->mesh;
        // Slots are indexed directly by mesh id. Growing may move them, so the reference is taken
        // only afterwards.
        if (id >= slots.size()) slots.resize(id + 1);
        DrawList::MeshSlot& slot = slots[id];
        // A slot's batch is -1 until its mesh is met in this build, -2 when the registry has no
        // such mesh, and otherwise an index into out.batches. The registry is thus asked once per
        // mesh, not once per renderer.
        if (slot.batch == -1) {
            if (!meshes.get(id)) {
                slot.batch = -2;
                out.meshesSeen.push_back(id);
                continue;
            }
            slot.batch = static_cast<int>(out.batches.size());
            slot.bounds = meshes.bounds(id);
            out.meshesSeen.push_back(id);
            MeshBatch& b = out.batches.emplace_back();
            if (!out.spareBatches.empty()) {
                // A spare comes with empty vectors that keep their capacity. Its old mesh and
                // revision are overwritten just below.
                b = std::move(out.spareBatches.back());
                out.spareBatches.pop_back();
            }
            b.mesh = id;
            b.revision = meshes.revision(id);
        }
        if (slot.batch < 0) continue;
        const GameObject& obj = mr->gameObject();
        const Mat4& model = obj.transform().worldMatrix();
        if (!cull.visible(model, slot.bounds)) {
            ++out.culled;
            continue;
        }
        MeshBatch& batch = out.batches[static_cast<size_t>(slot.batch)];
        batch.instances.push_back({model, mr->tint});
        // owners runs parallel to instances: entry i names the object behind instance i, so both
        // must be pushed together.
        batch.owners.push_back(&obj);
    }
    // Slots outlive the build, so each one touched goes back to -1. Otherwise the next build would
    // trust an old batch index, and the compaction below changes those indices anyway.
    for (MeshId id : out.meshesSeen) slots[id].batch = -1;
    out.meshesSeen.clear();
    // Meshes whose every instance is out of view take no draw.
    size_t kept = 0;
    for (size_t i = 0; i < out.batches.size(); ++i) {
        if (out.batches[i].instances.empty()) continue;
        // Swapping, not overwriting, keeps the empty batch's storage for the spares. With A and C
        // empty, A B C D becomes B D C A: the used ones keep their order and the tail is set
        // aside.
        if (kept != i) std::swap(out.batches[kept], out.batches[i]);
        ++kept;
    }
    while (out.batches.size() > kept) {
        out.spareBatches.push_back(std::move(out.batches.back()));
        out.batches.pop_back();
    }
}

}  // namespace

Vec4 pressedLook(const Vec4& color) { return {color.x * 0.68f, color.y * 0.68f, color.z * 0.68f, color.w}; }

// Mixes 85% towards the colour's luminance, darkens the result and fades it. Opaque red (1, 0, 0,
// 1) becomes about (0.32, 0.20, 0.20, 0.70).
Vec4 disabledLook(const Vec4& color) {
    const float grey = color.x * 0.299f + color.y * 0.587f + color.z * 0.114f;
    const Vec3 rgb = glm::mix(Vec3(color.x, color.y, color.z), Vec3(grey), 0.85f) * 0.8f;
    return {rgb.x, rgb.y, rgb.z, color.w * 0.7f};
}

// The camera faces its local +z, while glm::perspective by default looks down -z, so z is mirrored
// after the inverse: a point 5 units ahead lands at z -5. Only position and rotation enter, so
// scale on the camera's object has no effect.
Mat4 viewMatrixFor(const Vec3& position, const Quat& rotation) {
    const Mat4 world = glm::translate(Mat4(1.0f), position) * glm::mat4_cast(rotation);
    return glm::scale(Mat4(1.0f), Vec3(1.0f, 1.0f, -1.0f)) * glm::inverse(world);
}

// The clamps keep the matrix finite for bad camera settings: near stays above zero and far stays
// beyond near. Near 0.5 with far 0.2 gives a far plane of 0.5005.
Mat4 projectionFor(float fieldOfViewDegrees, float aspect, float nearClip, float farClip) {
    const float fov = std::clamp(fieldOfViewDegrees, 1.0f, 179.0f);
    nearClip = std::max(nearClip, 1e-4f);
    farClip = std::max(farClip, nearClip * 1.001f);
    return glm::perspective(glm::radians(fov), std::max(aspect, 1e-4f), nearClip, farClip);
}

// Batches are emptied and moved to the spares, and meshSlots is left alone, so the next build
// reuses both. nearClip and farClip also keep their old values, so read them only when hasCamera
// is set.
void DrawList::clear() {
    screenSize = Vec2(0.0f);
    hasCamera = false;
    view = projection = Mat4(1.0f);
    cameraPosition = Vec3(0.0f);
    lighting = Lighting{};
    culled = 0;
    for (MeshBatch& b : batches) {
        b.instances.clear();
        b.owners.clear();
        spareBatches.push_back(std::move(b));
    }
    batches.clear();
    particles.clear();
    uiVertices.clear();
    uiDraws.clear();
    uiElements.clear();
    pictures.clear();
    textures.clear();
}

// A camera costs one call of its own, plus one per batch and one for all particles together. With
// 12 batches, some particles and 3 UI draws that makes 17.
int DrawList::drawCalls() const {
    int n = hasCamera ? 1 : 0;
    if (hasCamera) n += static_cast<int>(batches.size()) + (particles.empty() ? 0 : 1);
    return n + static_cast<int>(uiDraws.size());
}

size_t DrawList::instanceCount() const {
    size_t n = 0;
    for (const MeshBatch& b : batches) n += b.instances.size();
    return n;
}

// Null also when the mesh is in the scene but all its instances were culled, since empty batches
// are dropped.
const MeshBatch* DrawList::batchOf(MeshId mesh) const {
    for (const MeshBatch& b : batches)
        if (b.mesh == mesh) return &b;
    return nullptr;
}

// The pointers lead into uiElements, so they hold only until the list is cleared or rebuilt.
std::vector<const UiElement*> DrawList::elementsOf(const GameObject& object) const {
    std::vector<const UiElement*> out;
    for (const UiElement& e : uiElements)
        if (e.object == &object) out.push_back(&e);
    return out;
}

// Starts from an empty list each time and so reuses no storage; the overload taking a DrawList
// suits a frame loop.
DrawList buildDrawList(Scene& scene, Vec2 screenSize) {
    DrawList out;
    buildDrawList(scene, screenSize, out);
    return out;
}

void buildDrawList(Scene& scene, Vec2 screenSize, DrawList& out) {
    out.clear();
    App& app = scene.app();
    out.meshes = &app.meshes();
    out.atlas = &app.fonts().atlas();
    out.pictureLibrary = &app.pictures();
    out.screenSize = screenSize;
    // The pointers above are set even for an empty screen. Stopping here also protects the aspect
    // ratio below from a zero height.
    if (!hasArea(screenSize)) return;

    // The members, not the scene: the camera, the lights and, once the view is known, the mesh renderers.
    const Camera* camera = firstOf<Camera>(scene, [](const Camera& c) { return c.gameObject().compareTag("MainCamera"); });
    const GameObject* cameraObj = camera ? &camera->gameObject() : nullptr;
    const DirectionalLight* sun = firstOf<DirectionalLight>(scene, [](const DirectionalLight&) { return true; });
    const SpotLight* spot = firstOf<SpotLight>(scene, [](const SpotLight&) { return true; });
    const RenderSettings defaults;
    const RenderSettings* settings = scene.system<RenderSettings>();
    if (!settings) settings = &defaults;
    Lighting& L = out.lighting;
    L.ambient = Vec3(settings->ambientColor.x, settings->ambientColor.y, settings->ambientColor.z);
    L.nightSky = settings->nightSky;
    L.fog = settings->fog;
    // A negative density becomes 0, which ViewCull treats as no fog limit.
    L.fogDensity = std::max(0.0f, settings->fogDensity);
    if (L.nightSky) {
        L.skyZenith = kNightZenith;
        L.skyHorizon = kNightHorizon;
    } else {
        L.skyZenith = kDayZenith;
        L.skyHorizon = Vec3(settings->fogColor.x, settings->fogColor.y, settings->fogColor.z);
    }
    // Fog fades into the horizon, so distant hills meet the sky by day and vanish into the dark by night.
    L.fogColor = L.skyHorizon;
    if (sun) {
        L.sun = true;
        L.sunDirection = glm::normalize(sun->transform().forward());
        L.sunColor = sun->color;
    }
    if (spot) {
        const GameObject& spotObj = spot->gameObject();
        L.spot = true;
        L.spotPosition = spotObj.transform().position();
        // Carried on a body it hangs at the body's height; held at the eye it lights what is seen
        // (and the horse's neck from above, not from behind).
        if (cameraObj && spotObj.parent() && cameraObj->isDescendantOf(*spotObj.parent()))
            L.spotPosition.y = std::max(L.spotPosition.y, cameraObj->transform().position().y);
        L.spotDirection = glm::normalize(spotObj.transform().forward());
        // Stored as cosines, which shrink as the angle grows: 20 and 30 degrees give about 0.94
        // and 0.87, so the inner value is the larger.
        L.spotCosInner = std::cos(glm::radians(spot->innerAngle));
        L.spotCosOuter = std::cos(glm::radians(spot->outerAngle));
        L.spotRange = spot->range;
        L.spotColor = spot->color;
    }

    if (cameraObj) {
        out.hasCamera = true;
        const float fov = camera->fieldOfView;
        out.nearClip = camera->nearClip;
        out.farClip = camera->farClip;
        const Transform& t = cameraObj->transform();
        // Position, view, projection and the fog values above must all be in place before
        // collectBatches, whose ViewCull reads them once on construction.
        out.cameraPosition = t.position();
        out.view = viewMatrixFor(out.cameraPosition, t.rotation());
        out.projection = projectionFor(fov, screenSize.x / screenSize.y, out.nearClip, out.farClip);
        if (const auto* particles = scene.system<ParticleBuffer>()) out.particles = particles->particles;
        collectBatches(scene, out);  // with nothing to look through, the 3D part is not drawn at all
    }

    // Glyphs placed before the atlas had to be emptied are stale; lay the UI out again once.
    const uint64_t generation = app.fonts().atlas().generation();
    collectUi(scene, out);
    if (app.fonts().atlas().generation() != generation) {
        // Only the UI part is redone; batches and particles use no glyphs. The picture and texture
        // lists go too, because the draws index into them.
        out.uiVertices.clear();
        out.uiDraws.clear();
        out.uiElements.clear();
        out.pictures.clear();
        out.textures.clear();
        collectUi(scene, out);
    }
}

}  // namespace engine
