/*
 * Builds small render frames by hand, passes them to NullDevice and checks the draw plan and the
 * counters it leaves behind, so no window is opened. Each test starts from a Scene, which supplies
 * one camera, a shared cube and three material lists, and then adds items, lights, projectors,
 * flares or UI to its frame. Item numbers in the expectations are positions in frame.items, so the
 * order in which a test adds items is part of what it checks. Plan and stats are read after
 * Render, and a second Render on the same device replaces the results of the first.
 */
#include "render/FramePlan.h"

#include <algorithm>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "render/NullDevice.h"
#include "render/Primitives.h"

namespace render {
namespace {

// A camera at the origin looking down -z with a 90 degree view.
CameraView FrontCamera() {
  CameraView c;
  c.view = glm::lookAt(glm::vec3(0, 0, 0), glm::vec3(0, 0, -1), glm::vec3(0, 1, 0));
  c.fieldOfView = 90.f;
  c.nearClip = 0.1f;
  c.farClip = 500.f;
  return c;
}

// Owns the cube that its frame's items refer to by raw pointer, so a Scene has to outlive every
// Render of that frame.
struct Scene {
  MeshPtr cube = primitives::Cube();  // 12 triangles
  std::vector<MaterialPtr> opaque{std::make_shared<Material>("Standard")};
  // Draws with this shader land in a camera's transparent list, while those of the cutout shader
  // below stay in the opaque list, behind the plain opaque ones.
  std::vector<MaterialPtr> glass{std::make_shared<Material>("Transparent/Diffuse")};
  std::vector<MaterialPtr> cutout{std::make_shared<Material>("Transparent/Cutout")};
  RenderFrame frame;

  Scene() {
    frame.width = 1280;
    frame.height = 720;
    frame.cameras.push_back(FrontCamera());
  }
  // Returns a reference into frame.items so that a test can set one more field in the same
  // statement. Use it before the next Add, because push_back may move the stored items.
  DrawItem& Add(glm::vec3 at, const std::vector<MaterialPtr>& mats) {
    DrawItem it;
    it.world = glm::translate(glm::mat4(1.f), at);
    it.mesh = cube.get();
    it.materials = mats;
    frame.items.push_back(it);
    return frame.items.back();
  }
};

TEST(FramePlan, FrustumCullingKeepsOnlyWhatTheCameraSees) {
  Scene s;
  s.Add({0, 0, -10}, s.opaque);   // ahead
  s.Add({0, 0, 10}, s.opaque);    // behind
  // At depth 10 a 90 degree angle reaches 10 units off the axis, or 17.8 sideways if the angle is
  // the vertical one of a 1280x720 view. An x of 30 is outside and the 9 below is inside either
  // way.
  s.Add({30, 0, -10}, s.opaque);  // far to the right, outside 90 degrees
  s.Add({9, 0, -10}, s.opaque);   // near the right edge, inside
  s.Add({0, 0, -600}, s.opaque);  // past the far clip
  NullDevice dev;
  dev.Render(s.frame);
  const RenderStats& st = dev.Stats();
  EXPECT_EQ(st.visibleItems, 2u);
  EXPECT_EQ(st.culledItems, 3u);
  EXPECT_EQ(st.drawCalls, 2u);
  EXPECT_EQ(st.triangles, 24u);
  // The plan orders opaque draws by its own rules, so the numbers are sorted to compare which
  // items survived and not their order.
  std::vector<std::uint32_t> drawn;
  for (const auto& d : dev.LastPlan().cameras[0].opaque) drawn.push_back(d.item);
  std::sort(drawn.begin(), drawn.end());
  EXPECT_EQ(drawn, (std::vector<std::uint32_t>{0, 3}));
}

TEST(FramePlan, LayersOutsideTheCullingMaskAreSkipped) {
  Scene s;
  s.Add({0, 0, -10}, s.opaque).layer = 5;
  s.Add({1, 0, -10}, s.opaque).layer = 0;
  // Clears bit 5 only. An item is drawn when the bit of its layer number is set, so layer 5 drops
  // out and layer 0 stays.
  s.frame.cameras[0].cullingMask = ~(1u << 5);
  NullDevice dev;
  dev.Render(s.frame);
  EXPECT_EQ(dev.Stats().visibleItems, 1u);
  EXPECT_EQ(dev.LastPlan().cameras[0].opaque[0].item, 1u);
}

TEST(FramePlan, LevelOfDetailAndDistanceCulling) {
  Scene s;
  auto lod1 = primitives::Plane(1, 1);  // 2 triangles
  // The cases below compare mesh pointers, so the levels need to be distinct objects; their shapes
  // do not matter.
  auto lod2 = primitives::Plane(1, 1, 1, 1);
  struct Case {
    float distance;
    const Mesh* expected;
  };
  // Each level serves distances up to its own number: 5 is within 20, 30 lies between 20 and 50,
  // 80 between 50 and 100, and 150 is past the last level, which culls the item.
  const Case cases[] = {{5.f, s.cube.get()}, {30.f, lod1.get()}, {80.f, lod2.get()}, {150.f, nullptr}};
  for (const auto& c : cases) {
    s.frame.items.clear();
    DrawItem& it = s.Add({0, 0, -c.distance}, s.opaque);
    it.lods = {LodLevel{s.cube.get(), 20.f}, LodLevel{lod1.get(), 50.f}, LodLevel{lod2.get(), 100.f}};
    it.lodCount = 3;
    NullDevice dev;
    dev.Render(s.frame);
    const auto& opaque = dev.LastPlan().cameras[0].opaque;
    if (!c.expected) {
      EXPECT_TRUE(opaque.empty()) << c.distance;
      EXPECT_EQ(dev.Stats().culledItems, 1u);
    } else {
      ASSERT_EQ(opaque.size(), 1u) << c.distance;
      EXPECT_EQ(opaque[0].mesh, c.expected) << c.distance;
    }
  }
  // Plain distance culling without levels, and the LOD bias stretching it.
  s.frame.items.clear();
  s.Add({0, 0, -60}, s.opaque).cullDistance = 50.f;
  NullDevice dev;
  dev.Render(s.frame);
  EXPECT_EQ(dev.Stats().visibleItems, 0u);
  // A bias of 2 stretches the limit of 50 to 100, which now covers the cube at 60.
  s.frame.quality.lodBias = 2.f;
  dev.Render(s.frame);
  EXPECT_EQ(dev.Stats().visibleItems, 1u);
}

TEST(FramePlan, EachDrawGetsItsNearestLightsUpToTheLimit) {
  Scene s;
  s.Add({0, 0, -10}, s.opaque);
  // The lamps stand 1 to 12 units beside the cube, all within their range of 20, so a lower index
  // means a nearer lamp and only the limit decides which are dropped.
  for (int i = 0; i < 12; ++i) {
    LightItem l;
    l.type = LightType::Point;
    l.position = glm::vec3(0, 0, -10) + glm::vec3(static_cast<float>(i + 1), 0, 0);
    l.range = 20.f;
    s.frame.lights.push_back(l);
  }
  LightItem far;  // out of range of the cube
  far.position = {0, 0, -100};
  far.range = 5.f;
  s.frame.lights.push_back(far);
  LightItem sun;
  sun.type = LightType::Directional;
  s.frame.lights.push_back(sun);
  NullDevice dev;
  dev.Render(s.frame);
  const auto& d = dev.LastPlan().cameras[0].opaque.at(0);
  ASSERT_EQ(d.lightCount, kMaxLightsPerDraw);
  // The lights are indices into frame.lights, and only the first lightCount entries are in use.
  // They are sorted because the test asks which lamps were chosen, not in what order.
  std::vector<int> got(d.lights.begin(), d.lights.begin() + d.lightCount);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  // Twelve lamps take indices 0 to 11 and the far one 12, so the sun is 13. It is listed once for
  // the whole plan and takes no place among the draw's lights.
  EXPECT_EQ(dev.LastPlan().directional[0], 13);
  s.frame.quality.maxLightsPerDraw = 3;
  dev.Render(s.frame);
  EXPECT_EQ(dev.LastPlan().cameras[0].opaque.at(0).lightCount, 3);
}

TEST(FramePlan, TransparentDrawsBackToFrontOpaqueFrontToBack) {
  Scene s;
  // Same shader, but a separate Material. Its item lies in depth between two items of the first
  // material, so a sort that grouped by material would move it to one end and fail.
  std::vector<MaterialPtr> other{std::make_shared<Material>("Standard")};
  s.Add({0, 0, -5}, s.glass);
  s.Add({0, 0, -20}, s.glass);
  s.Add({0, 0, -12}, s.glass);
  s.Add({1, 0, -5}, s.opaque);
  s.Add({2, 0, -6}, other);
  s.Add({3, 0, -7}, s.opaque);
  NullDevice dev;
  dev.Render(s.frame);
  const auto& cam = dev.LastPlan().cameras[0];
  ASSERT_EQ(cam.transparent.size(), 3u);
  // Blending needs the farthest surface first: distances 20, 12 and 5 belong to items 1, 2 and 0.
  EXPECT_EQ(cam.transparent[0].item, 1u);
  EXPECT_EQ(cam.transparent[1].item, 2u);
  EXPECT_EQ(cam.transparent[2].item, 0u);
  ASSERT_EQ(cam.opaque.size(), 3u);
  // Opaque draws of one program go front to back, whatever their materials.
  EXPECT_EQ(cam.opaque[0].item, 3u);
  EXPECT_EQ(cam.opaque[1].item, 4u);
  EXPECT_EQ(cam.opaque[2].item, 5u);
  // A later queue draws after, however near.
  s.frame.items[3].materials = s.cutout;
  dev.Render(s.frame);
  // Item 3 headed the list in the first render, so finding it last shows that the queue outranks
  // distance.
  EXPECT_EQ(dev.LastPlan().cameras[0].opaque.back().item, 3u);
}

TEST(FramePlan, SubMeshesWithoutMaterialAreNotDrawn) {
  Scene s;
  auto two = std::make_shared<Mesh>();
  two->SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
  const std::uint32_t a[] = {0, 1, 2};
  const std::uint32_t b[] = {1, 3, 2};
  two->SetTriangles(a, 0);
  two->SetTriangles(b, 1);
  // Built by hand because Add gives every item the cube, which would not show a sub-mesh left
  // without a material.
  DrawItem it;
  it.world = glm::translate(glm::mat4(1.f), glm::vec3(0, 0, -5));
  it.mesh = two.get();
  it.materials = s.opaque;  // one material for two sub-meshes
  s.frame.items.push_back(it);
  NullDevice dev;
  dev.Render(s.frame);
  EXPECT_EQ(dev.Stats().drawCalls, 1u);
  EXPECT_EQ(dev.Stats().triangles, 1u);
}

TEST(FramePlan, ShadowPassDrawsCastersAroundTheCameraOnly) {
  Scene s;
  s.Add({0, 0, -10}, s.opaque);
  s.Add({0, 0, 5}, s.opaque);     // just behind the camera, still casts into view
  s.Add({0, 0, -400}, s.opaque);  // visible, but far outside the shadow distance
  s.Add({2, 0, -10}, s.opaque).castShadows = false;
  s.Add({-2, 0, -10}, s.glass);  // transparent: no shadow
  LightItem sun;
  sun.type = LightType::Directional;
  sun.direction = glm::normalize(glm::vec3(0.3f, -1.f, 0.2f));
  sun.shadows = true;
  s.frame.lights.push_back(sun);
  s.frame.quality.shadowDistance = 60.f;
  NullDevice dev;
  dev.Render(s.frame);
  const auto& sh = dev.LastPlan().shadow;
  ASSERT_TRUE(sh.enabled);
  // Items 0 and 1 remain: item 2 is beyond the shadow distance of 60, item 3 has casting switched
  // off and item 4 is transparent. Two cubes of 12 triangles give the 24 below.
  EXPECT_EQ(sh.casters.size(), 2u);
  EXPECT_EQ(dev.Stats().shadowDrawCalls, 2u);
  EXPECT_EQ(dev.Stats().shadowTriangles, 24u);
  // Items 0, 2, 3 and 4 are in view. Item 1 is behind the camera and counts only as a caster, so
  // drawCalls includes the shadow pass.
  EXPECT_EQ(dev.Stats().drawCalls, 4u + 2u);  // four visible + two casters
  // Switched off at run time: no pass, no cost.
  s.frame.quality.shadows = false;
  dev.Render(s.frame);
  EXPECT_FALSE(dev.LastPlan().shadow.enabled);
  EXPECT_EQ(dev.Stats().shadowDrawCalls, 0u);
}

TEST(FramePlan, RenderTargetCamerasDrawFirstAndRenderScaleShrinksTheScreenView) {
  Scene s;
  CameraView minimap = FrontCamera();
  minimap.target = Texture::CreateRenderTarget(256, 256);
  // This camera is added last and given a depth of its own, yet has to come first in the plan,
  // because a target must be filled before a view that shows it is drawn.
  minimap.depth = 5;
  s.frame.cameras.push_back(minimap);
  s.frame.quality.renderScale = 0.5f;
  NullDevice dev;
  dev.Render(s.frame);
  const auto& cams = dev.LastPlan().cameras;
  ASSERT_EQ(cams.size(), 2u);
  EXPECT_FALSE(cams[0].toScreen);
  EXPECT_EQ(cams[0].viewportWidth, 256);
  EXPECT_TRUE(cams[1].toScreen);
  // The scale of 0.5 turns 1280x720 into 640x360 for the screen view, while the target above keeps
  // its own 256 pixels.
  EXPECT_EQ(cams[1].viewportWidth, 640);
  EXPECT_EQ(cams[1].viewportHeight, 360);
}

TEST(FramePlan, ProjectorsReachOnlyWhatLiesInTheirFrustum) {
  Scene s;
  s.Add({0, 0, -10}, s.opaque);
  s.Add({5, 0, -10}, s.opaque);
  Material blob("Projector/Multiply");
  ProjectorItem p;
  // Above the first cube, looking down.
  p.view = glm::lookAt(glm::vec3(0, 5, -10), glm::vec3(0, 0, -10), glm::vec3(0, 0, -1));
  p.orthographic = true;
  // A size of 1 around x = 0 stays well short of the second cube, centred at x = 5. Seen from y =
  // 5, the far clip of 10 reaches down to y = -5, past the first cube.
  p.orthographicSize = 1.f;
  p.farClip = 10.f;
  p.material = &blob;
  s.frame.projectors.push_back(p);
  NullDevice dev;
  dev.Render(s.frame);
  for (const auto& d : dev.LastPlan().cameras[0].opaque) EXPECT_EQ(d.projectorCount, d.item == 0 ? 1 : 0) << d.item;
}

// A map view drawn in flat light takes none of the lamps or projectors the main view gets.
TEST(FramePlan, AFlatLitCameraTakesNoLightsOrProjectors) {
  Scene s;
  s.Add({0, 0, -10}, s.opaque);
  LightItem lamp;
  lamp.type = LightType::Point;
  lamp.position = {1, 0, -10};
  lamp.range = 20.f;
  s.frame.lights.push_back(lamp);
  Material blob("Projector/Multiply");
  ProjectorItem p;
  // The view is straight down, so -z serves as up: lookAt cannot build its axes from an up vector
  // parallel to the view direction.
  p.view = glm::lookAt(glm::vec3(0, 5, -10), glm::vec3(0, 0, -10), glm::vec3(0, 0, -1));
  p.orthographic = true;
  p.orthographicSize = 2.f;
  p.farClip = 10.f;
  p.material = &blob;
  s.frame.projectors.push_back(p);
  CameraView map = FrontCamera();
  map.flatLight = {1.f, 1.f, 1.f, 1.f};
  map.target = Texture::CreateRenderTarget(64, 64, "Map");
  s.frame.cameras.push_back(map);
  NullDevice dev;
  dev.Render(s.frame);
  const auto& cams = dev.LastPlan().cameras;
  ASSERT_EQ(cams.size(), 2u);
  for (const auto& cam : cams) {
    ASSERT_EQ(cam.opaque.size(), 1u);
    // An alpha above zero marks the flat-lit camera. Asking the planned camera itself keeps the
    // check independent of which one is planned first.
    const bool flat = cam.camera->flatLight.a > 0.f;
    EXPECT_EQ(cam.opaque[0].lightCount, flat ? 0 : 1) << (flat ? "map" : "main");
    EXPECT_EQ(cam.opaque[0].projectorCount, flat ? 0 : 1) << (flat ? "map" : "main");
  }
}

TEST(FramePlan, FlaresOutsideTheViewAreDropped) {
  Scene s;
  FlareItem ahead, behind, sun;
  ahead.position = {0, 0, -10};
  behind.position = {0, 0, 10};
  sun.directional = true;
  // About 11 degrees above the view axis, well inside the view, so this flare and the one ahead
  // make the two that stay.
  sun.position = {0, 0.2f, -1};
  s.frame.flares = {ahead, behind, sun};
  NullDevice dev;
  dev.Render(s.frame);
  EXPECT_EQ(dev.Stats().flaresVisible, 2u);
}

TEST(FramePlan, UiCommandsAreCounted) {
  Scene s;
  UIBatch ui;
  ui.vertices.resize(8);
  ui.indices = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
  ui.commands.push_back({nullptr, 0, 6, {}, false});
  ui.commands.push_back({nullptr, 6, 6, {}, false});
  // A command with no indices adds no draw call. The other two use 6 indices each, which makes 12
  // / 3 = 4 triangles.
  ui.commands.push_back({nullptr, 12, 0, {}, false});
  s.frame.ui = &ui;
  NullDevice dev;
  dev.Render(s.frame);
  EXPECT_EQ(dev.Stats().uiDrawCalls, 2u);
  EXPECT_EQ(dev.Stats().uiTriangles, 4u);
}

}  // namespace
}  // namespace render
