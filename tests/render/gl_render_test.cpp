// The GL half: frames drawn by the real renderer (Mesa under Xvfb in CI) and their pixels checked.
#include <gtest/gtest.h>

#include <algorithm>

#include "content/ui_builder.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_texture.h"
#include "engine/video/video_player.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "render_support.h"

namespace {

using engine::GameObject;
using engine::Vec3;
using engine::Vec4;
using render_test::Pixels;

class GlRender : public render_test::GlTest {};

TEST_F(GlRender, GameFrameHasSkyAboveGroundAndNightIsDarker) {
    constexpr int W = 320, H = 180;
    auto frameOf = [&](int level) {
        render_test::GameRun game;
        game.play(level);
        return render_test::drawOffscreen(renderer, game.scene(), W, H);
    };
    const Pixels day = frameOf(1);
    const Pixels night = frameOf(4);  // level 4 rides at night

    // Top strip (away from the tree tops at the sides): the day sky, blue above grey-blue haze.
    const Vec4 sky = day.mean(W / 5, H - 12, W - W / 5, H);
    EXPECT_GT(sky.z, sky.x + 0.1f) << "sky " << sky.x << " " << sky.y << " " << sky.z;
    EXPECT_GT(Pixels::luminance(sky), 0.4f);
    // Below the horizon: earth (grass, the track, the horse), never blue; grass beside the track.
    const Vec4 ground = day.mean(0, 0, W, 30);
    EXPECT_LT(ground.z, ground.y - 0.05f) << "ground " << ground.x << " " << ground.y << " " << ground.z;
    const Vec4 grass = day.mean(0, 0, 24, 30);
    EXPECT_GT(grass.y, grass.x) << "grass " << grass.x << " " << grass.y << " " << grass.z;
    EXPECT_GT(grass.y, grass.z);
    EXPECT_GT(sky.z, ground.z);

    const float dayLight = Pixels::luminance(day.mean(0, 0, W, H));
    const float nightLight = Pixels::luminance(night.mean(0, 0, W, H));
    EXPECT_LT(nightLight, dayLight * 0.4f) << "day " << dayLight << " night " << nightLight;
    EXPECT_LT(Pixels::luminance(night.mean(W / 5, H - 12, W - W / 5, H)), 0.1f) << "night sky is dark";
}

TEST_F(GlRender, LabelTextIsDrawnInsideItsRectOnly) {
    constexpr int W = 640, H = 360;
    testing_support::TestApp t;
    engine::Scene& s = t.scene();
    GameObject& window = content::makeWindow(s, "Window");
    content::makePanel(s, window, "Backdrop", {0.0f, 0.0f, 0.0f, 1.0f});
    engine::Text& label = content::makeLabel(s, window, "Label", "WAVE 3", {{0.5f, 0.5f}, {60, 40}, {300, 90}}, 60);
    const engine::Rect rect = label.gameObject().getComponent<engine::RectTransform>()->screenRect({W, H});
    const Pixels p = render_test::drawOffscreen(renderer, s, W, H);

    int inside = 0, outside = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (Pixels::luminance(p.at(x, y)) < 0.5f) continue;
            const bool in = x >= rect.x - 1 && x <= rect.xMax() + 1 && y >= rect.y - 1 && y <= rect.yMax() + 1;
            (in ? inside : outside) += 1;
        }
    EXPECT_GT(inside, 150) << "the glyphs are drawn";
    EXPECT_EQ(outside, 0);
}

TEST_F(GlRender, ButtonLooksDarkerWhenPressedAndGreyWhenNotPressable) {
    constexpr int W = 320, H = 180;
    testing_support::TestApp t;
    engine::Scene& s = t.scene();
    GameObject& window = content::makeWindow(s, "Window");
    engine::Button& b = content::makeButton(s, window, "Button", "", {{0.5f, 0.5f}, {0, 0}, {400, 200}}, [] {});
    auto centre = [&] { return render_test::drawOffscreen(renderer, s, W, H).mean(W / 2 - 5, H / 2 - 5, W / 2 + 5, H / 2 + 5); };
    auto saturation = [](const Vec4& c) { return std::max({c.x, c.y, c.z}) - std::min({c.x, c.y, c.z}); };

    const Vec4 normal = centre();
    b.setPressed(true);
    const Vec4 pressed = centre();
    b.setPressed(false);
    b.setInteractable(false);
    const Vec4 greyed = centre();

    EXPECT_GT(saturation(normal), 0.4f) << "an orange button";
    EXPECT_LT(Pixels::luminance(pressed), Pixels::luminance(normal) * 0.8f);
    EXPECT_GT(saturation(pressed), 0.2f) << "pressed keeps its colour";
    EXPECT_LT(saturation(greyed), 0.1f);
    // Rounded ends: the corner of the rect is not painted.
    b.setInteractable(true);
    const engine::Rect r = b.gameObject().getComponent<engine::RectTransform>()->screenRect({W, H});
    const Pixels p = render_test::drawOffscreen(renderer, s, W, H);
    EXPECT_LT(Pixels::luminance(p.at(static_cast<int>(r.x) + 1, static_cast<int>(r.y) + 1)), 0.05f);
}

// A loading screen's opaque backdrop hides the scene, which is then not drawn at all; a see-through one
// lets it show.
TEST_F(GlRender, SceneUnderAnOpaqueFullScreenPanelIsNotDrawn) {
    constexpr int W = 320, H = 180;
    struct Case {
        float alpha;
        int drawCalls;  // the UI's one, plus the sky and the box when the scene is drawn
    };
    for (const Case c : {Case{1.0f, 1}, Case{0.6f, 3}}) {
        SCOPED_TRACE(c.alpha);
        testing_support::TestApp t;
        engine::Scene& s = t.scene();
        GameObject& cam = s.createObject("Main Camera");
        cam.setTag("MainCamera");
        cam.addComponent<engine::Camera>();
        engine::MeshData cube;
        engine::MeshBuilder(cube).box(Vec3(0.0f), Vec3(2.0f), Vec4(1.0f, 1.0f, 1.0f, 1.0f));
        GameObject& box = s.createObject("Box");
        box.transform().setPosition({0.0f, 0.0f, 6.0f});
        box.addComponent<engine::MeshRenderer>().mesh = t.app->meshes().add("gl_cover_cube", cube);
        GameObject& window = content::makeWindow(s, "Window");
        content::makePanel(s, window, "Backdrop", {0.1f, 0.2f, 0.3f, c.alpha});
        const Pixels p = render_test::drawOffscreen(renderer, s, W, H);
        EXPECT_EQ(renderer.lastStats().drawCalls, c.drawCalls);
        const Vec4 middle = p.at(W / 2, H / 2);
        if (c.alpha >= 1.0f) {
            for (const Vec4& px : {middle, p.at(2, 2), p.at(W - 2, H - 2)}) {
                EXPECT_NEAR(px.x, 0.1f, 0.5f / 255.0f + 1e-4f);
                EXPECT_NEAR(px.y, 0.2f, 0.5f / 255.0f + 1e-4f);
                EXPECT_NEAR(px.z, 0.3f, 0.5f / 255.0f + 1e-4f);
            }
        } else {
            EXPECT_GT(middle.x, 0.1f + 0.05f) << "the lit box shows through";
        }
    }
}

// Instances of two meshes in two batches: each box shows its own tint where it stands, lit from the front
// (wrong culling would show the unlit back faces, a wrong instance offset the wrong tint).
TEST_F(GlRender, InstancedBatchesDrawEachInstanceWithItsTint) {
    constexpr int W = 320, H = 180;
    testing_support::TestApp t;
    engine::Scene& s = t.scene();
    GameObject& cam = s.createObject("Main Camera");
    cam.setTag("MainCamera");
    cam.addComponent<engine::Camera>();
    auto& settings = engine::RenderSettings::of(s);
    settings.fog = false;
    settings.ambientColor = {0.25f, 0.25f, 0.25f, 0.0f};
    GameObject& sun = s.createObject("Directional Light");
    sun.transform().setEulerAngles({0.0f, 0.0f, 0.0f});  // shining along +Z
    sun.addComponent<engine::DirectionalLight>();

    engine::MeshData cube;
    engine::MeshBuilder(cube).box(Vec3(0.0f), Vec3(1.0f), Vec4(1.0f));
    const engine::MeshId a = t.app->meshes().add("gl_cube_a", cube);
    const engine::MeshId b = t.app->meshes().add("gl_cube_b", cube);
    struct Box {
        engine::MeshId mesh;
        float x;
        Vec4 tint;
    };
    const Box boxes[] = {{a, -2.0f, {1, 0, 0, 1}}, {a, 0.0f, {0, 1, 0, 1}}, {b, 2.0f, {0, 0, 1, 1}}};
    for (const Box& box : boxes) {
        GameObject& o = s.createObject("Box");
        o.transform().setPosition({box.x, 0.0f, 8.0f});
        auto& r = o.addComponent<engine::MeshRenderer>();
        r.mesh = box.mesh;
        r.tint = box.tint;
    }
    const Pixels p = render_test::drawOffscreen(renderer, s, W, H);
    EXPECT_EQ(renderer.lastStats().drawCalls, 3);  // the sky and two batches
    const engine::DrawList& list = renderer.lastDrawList();
    for (const Box& box : boxes) {
        SCOPED_TRACE(box.x);
        const Vec4 clip = list.projection * list.view * Vec4(box.x, 0.0f, 8.0f, 1.0f);
        const int px = static_cast<int>((clip.x / clip.w * 0.5f + 0.5f) * W);
        const int py = static_cast<int>((clip.y / clip.w * 0.5f + 0.5f) * H);
        const Vec4 c = p.at(px, py);
        const Vec3 tint{box.tint};
        // Lit face: ambient plus the sun head on, well above ambient alone.
        EXPECT_GT(glm::dot(Vec3(c), tint), 0.6f);
        EXPECT_LT(glm::dot(Vec3(c), Vec3(1.0f) - tint), 0.05f);
    }
    t.app->meshes().remove(a);
    t.app->meshes().remove(b);
}

TEST_F(GlRender, RenderTargetsKeepTheirOwnPixels) {
    engine::RenderTarget red(16, 8), blue(8, 4);
    ASSERT_TRUE(red.valid());
    ASSERT_TRUE(blue.valid());
    red.clear({1.0f, 0.0f, 0.0f, 1.0f});
    blue.clear({0.0f, 0.0f, 1.0f, 1.0f});
    const Pixels r{16, 8, red.readPixels()}, b{8, 4, blue.readPixels()};
    EXPECT_EQ(r.mean(0, 0, 16, 8), Vec4(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(b.mean(0, 0, 8, 4), Vec4(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_NE(red.texture(), blue.texture());
}

// A picture is read from <content>/pictures/<name>.png; one that is not there is a dark placeholder and a
// single logged error, however often it is drawn.
TEST_F(GlRender, PicturesComeFromTheContentFolderOrAPlaceholder) {
    constexpr int W = 200, H = 100;
    const auto folder = testing_support::freshTempDir("pictures");
    std::filesystem::create_directories(folder / "pictures");
    std::vector<uint8_t> green(8 * 8 * 4);
    for (size_t i = 0; i < green.size(); i += 4) green[i + 1] = green[i + 3] = 255;
    std::string error;
    ASSERT_TRUE(engine::writePng((folder / "pictures" / "meadow.png").string(), 8, 8, green, error)) << error;
    engine::Renderer pictures;
    ASSERT_TRUE(pictures.init(folder.string(), error)) << error;

    testing_support::TestApp t;
    engine::Scene& s = t.scene();
    GameObject& window = content::makeWindow(s, "Window");
    engine::Image& left = content::makeImage(s, window, "Left", {{0.25f, 0.5f}, {0, 0}, {600, 700}}, Vec4(1.0f));
    engine::Image& right = content::makeImage(s, window, "Right", {{0.75f, 0.5f}, {0, 0}, {600, 700}}, Vec4(1.0f));
    left.setPictureName("meadow");
    right.setPictureName("no_such_picture");
    engine::LogCapture log;
    Pixels p;
    for (int frame = 0; frame < 3; ++frame) p = render_test::drawOffscreen(pictures, s, W, H);
    const Vec4 shown = p.at(W / 4, H / 2), missing = p.at(3 * W / 4, H / 2);
    EXPECT_GT(shown.y, 0.9f);
    EXPECT_LT(shown.x, 0.1f);
    EXPECT_LT(Pixels::luminance(missing), 0.3f) << "the placeholder is dark, not a white sheet";
    EXPECT_GT(Pixels::luminance(missing), 0.05f);
    int errors = 0;
    for (const engine::LogLine& l : log.lines()) errors += l.level == engine::LogLevel::Error;
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(log.containsPart("no_such_picture"));
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

// An image showing a render texture draws its current pixels: a video's frame, then a clear to black,
// each uploaded again as the texture changes.
TEST_F(GlRender, ImageShowsARenderTextureAsItChanges) {
    constexpr int W = 160, H = 90;
    testing_support::TestApp t;
    engine::Scene& s = t.scene();
    GameObject& window = content::makeWindow(s, "Window");
    engine::Image& screen = content::makeImage(s, window, "Screen", {{0.5f, 0.5f}, {0, 0}, {1280, 720}}, Vec4(1.0f));
    auto& video = s.createObject("Video").addComponent<engine::VideoPlayer>();
    screen.setTexture(video.targetTexture());
    video.setClip(std::string(UT_TEST_DATA_DIR) + "/data/video/gray_ramp_20f.webm");
    ASSERT_TRUE(video.prepare());
    video.setFrame(19);  // the brightest grey
    EXPECT_GT(render_test::drawOffscreen(renderer, s, W, H).at(W / 2, H / 2).x, 0.8f);
    video.setFrame(6);
    const float grey = render_test::drawOffscreen(renderer, s, W, H).at(W / 2, H / 2).x;
    EXPECT_NEAR(grey, 60.0f * 255.0f / 219.0f / 255.0f, 0.05f);
    engine::RenderTargets& targets = t.app->renderTargets();
    targets.setActive(video.targetTexture().get());
    targets.clear(true, true, {0.0f, 0.0f, 0.0f, 1.0f});
    targets.setActive(nullptr);
    EXPECT_LT(render_test::drawOffscreen(renderer, s, W, H).at(W / 2, H / 2).x, 0.02f);
}

TEST_F(GlRender, ShadersStayInsideGlslEs300) {
    std::string error;
    EXPECT_TRUE(engine::Renderer::compileAsEs(error)) << error;
}

}  // namespace
