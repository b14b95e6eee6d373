// The render components on the null device: what reaches the frame, culling, batching, particles.
#include <gtest/gtest.h>

#include "engine/World.h"
#include "engine/render/BlobShadow.h"
#include "engine/render/Camera.h"
#include "engine/render/LensFlare.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Projector.h"
#include "engine/render/RenderGallery.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/StaticBatching.h"
#include "render/NullDevice.h"
#include "render/Primitives.h"

namespace engine {
namespace {

// A world with a render system on a null device and one main camera. Declaration order matters:
// members are destroyed in reverse, so the system goes before the world it was built on.
struct Fixture {
  World world;
  // Borrowed pointer for reading statistics and plans. The device itself is handed to the system,
  // so this is valid only while the system lives.
  render::NullDevice* device = nullptr;
  std::unique_ptr<RenderSystem> system;
  render::MaterialPtr material = std::make_shared<render::Material>("Standard");
  render::MeshPtr cube = render::primitives::Cube();

  Fixture() {
    auto dev = std::make_unique<render::NullDevice>();
    device = dev.get();
    system = std::make_unique<RenderSystem>(world, std::move(dev));
    world.AddSystem(system.get());
    // The settings are shared by the whole process, so each fixture starts from defaults and does
    // not inherit fog or shadow changes from an earlier test.
    RenderSettings::Current() = {};
    GameObject& cam = world.CreateObject("Main Camera");
    cam.SetTag("MainCamera");
    cam.AddComponent<Camera>();  // at the origin looking along +z
  }
  // The world holds only a raw pointer to the system, so it has to be unregistered here, before
  // the unique_ptr member deletes it.
  ~Fixture() { world.RemoveSystem(system.get()); }

  // Every box uses the same mesh and the same material object. Tests rely on this to compare mesh
  // pointers, to batch by material and to see whether a change to one renderer leaks into another.
  GameObject& Box(glm::vec3 at, const char* name = "Box") {
    GameObject& go = world.CreateObject(name);
    go.GetTransform().SetPosition(at);
    go.AddComponent<MeshFilter>().SetSharedMesh(cube);
    go.AddComponent<MeshRenderer>().SetSharedMaterials({material});
    return go;
  }
  // One step of 1/60 s, which is the time base for the particle counts further down.
  void Frame() { world.Frame(1.f / 60.f); }
};

TEST(RenderSystem, DrawsEnabledRenderersTheCameraLooksAt) {
  Fixture f;
  f.Box({0, 0, 10});
  f.Box({0, 0, -10});                                                  // behind the camera
  f.Box({2, 0, 10}).SetActive(false);                                  // inactive object
  f.Box({-2, 0, 10}).GetComponent<MeshRenderer>()->SetEnabled(false);  // disabled renderer
  f.Frame();
  // Of the four boxes only the first is drawn. The one behind the camera counts as culled, while
  // the inactive and the disabled ones are left out before culling and appear in neither count. A
  // cube has 6 faces of 2 triangles, hence 12.
  EXPECT_EQ(f.device->Stats().visibleItems, 1u);
  EXPECT_EQ(f.device->Stats().culledItems, 1u);
  EXPECT_EQ(f.device->Stats().drawCalls, 1u);
  EXPECT_EQ(f.device->Stats().triangles, 12u);
}

// A camera drawing into a texture can skip frames (the minimap); one drawing to the screen
// draws every frame whatever it asks.
TEST(RenderSystem, RenderIntervalSkipsFramesOnlyForTextureCameras) {
  Fixture f;
  f.Box({0, 0, 10});
  GameObject& mapObject = f.world.CreateObject("Map Camera");
  auto& map = mapObject.AddComponent<Camera>();
  map.targetTexture = render::Texture::CreateRenderTarget(32, 32, "Map");
  // Every second frame, so 8 frames should give 4 map pictures.
  map.renderInterval = 2;
  map.depth = -1;
  // The screen camera gets an interval too, to prove it is ignored: the count below must still be
  // 8.
  f.world.Find("Main Camera")->GetComponent<Camera>()->renderInterval = 3;
  int mapFrames = 0, screenFrames = 0;
  for (int i = 0; i < 8; ++i) {
    f.Frame();
    // The plan lists just the cameras drawn in that frame, so a skipped camera is simply absent
    // from it.
    for (const auto& cam : f.device->LastPlan().cameras) {
      if (cam.toScreen)
        ++screenFrames;
      else
        ++mapFrames;
    }
  }
  EXPECT_EQ(screenFrames, 8);
  EXPECT_EQ(mapFrames, 4);
}

TEST(RenderSystem, CameraKeepsPlusXOnTheRightOfThePicture) {
  Fixture f;
  Camera* cam = Camera::Main();
  ASSERT_NE(cam, nullptr);
  // The last two arguments are the picture size in pixels. The result holds pixel x and y, and in
  // z the distance in front of the camera, which is why the centre point gives x = 1280 / 2 = 640
  // and z = 10.
  glm::vec3 right = cam->WorldToScreenPoint({3, 0, 10}, 1280, 720);
  glm::vec3 centre = cam->WorldToScreenPoint({0, 0, 10}, 1280, 720);
  glm::vec3 up = cam->WorldToScreenPoint({0, 3, 10}, 1280, 720);
  EXPECT_NEAR(centre.x, 640.f, 1e-3f);
  EXPECT_GT(right.x, centre.x);
  EXPECT_LT(up.y, centre.y);  // screen y grows downward
  EXPECT_NEAR(centre.z, 10.f, 1e-4f);
  // Turning the camera right (positive yaw) brings +x objects to the centre.
  cam->GetTransform().SetEulerAngles({0, 90, 0});
  EXPECT_NEAR(cam->WorldToScreenPoint({10, 0, 0}, 1280, 720).x, 640.f, 1e-2f);
}

TEST(RenderSystem, OwnMaterialsDoNotTouchTheSharedOne) {
  Fixture f;
  GameObject& a = f.Box({0, 0, 10});
  GameObject& b = f.Box({1, 0, 10});
  MeshRenderer* ra = a.GetComponent<MeshRenderer>();
  // Asking for a renderer's own material replaces the shared one in that slot with a separate
  // copy. The colour therefore changes on this box alone, and the other box still reads white from
  // the shared material.
  ra->GetMaterial(0)->SetColor("_Color", {1, 0, 0, 1});
  EXPECT_EQ(b.GetComponent<MeshRenderer>()->SharedMaterial()->GetColor("_Color"), render::colors::kWhite);
  EXPECT_NE(ra->SharedMaterial(), f.material);
  ASSERT_TRUE(ra->SetShader(0, "Mobile/Color Specular"));
  EXPECT_EQ(ra->SharedMaterial()->ShaderName(), "Mobile/Color Specular");
  EXPECT_EQ(f.material->ShaderName(), "Standard");
  // SetShader reports failure through its result, first for a shader name it does not know and
  // then for slot 3 on a renderer that has a single slot.
  EXPECT_FALSE(ra->SetShader(0, "Nope"));
  EXPECT_FALSE(ra->SetShader(3, "Standard"));
}

TEST(StaticBatching, FewerDrawsSameTriangles) {
  Fixture f;
  GameObject& root = f.world.CreateObject("Buildings");
  auto other = std::make_shared<render::Material>("Standard");
  for (int i = 0; i < 12; ++i) {
    GameObject& b = f.Box({static_cast<float>(i % 4) * 2.f, 0, 10.f + static_cast<float>(i / 4) * 2.f});
    // Boxes 0, 3, 6 and 9 take the second material and the other eight keep the first, so batching
    // by material should leave two groups.
    if (i % 3 == 0) b.GetComponent<MeshRenderer>()->SetSharedMaterials({other});
    b.GetTransform().SetParent(&root.GetTransform());
  }
  f.Frame();
  EXPECT_EQ(f.device->Stats().drawCalls, 12u);
  EXPECT_EQ(f.device->Stats().triangles, 144u);
  // The result is the number of batches made, one per material. Draw calls drop from 12 to 2 while
  // the triangles stay at 12 * 12 = 144, which shows that the originals are no longer drawn beside
  // their batches.
  EXPECT_EQ(StaticBatchingUtility::Combine(root), 2);
  f.Frame();
  EXPECT_EQ(f.device->Stats().drawCalls, 2u);
  EXPECT_EQ(f.device->Stats().triangles, 144u);
  // Batching again finds nothing new.
  EXPECT_EQ(StaticBatchingUtility::Combine(root), 0);
  // The originals are still there to be found.
  EXPECT_EQ(root.GetTransform().ChildCount(), 14);
}

TEST(RenderSystem, LevelsOfDetailFollowTheDistance) {
  Fixture f;
  auto coarse = render::primitives::Plane(1, 1);
  GameObject& near = f.Box({0, 0, 10});
  GameObject& far = f.Box({0, 0, 60});
  // Each entry pairs a mesh with the farthest distance at which it is used. The box at 10 is
  // within 30 and stays a cube with 12 triangles; the one at 60 falls in the second band and
  // becomes a plane with 2.
  for (GameObject* go : {&near, &far}) go->GetComponent<MeshRenderer>()->SetLods({{f.cube, 30.f}, {coarse, 100.f}});
  f.Frame();
  EXPECT_EQ(f.device->Stats().triangles, 12u + 2u);
  // 200 is past the last limit of 100, so no mesh applies and the object is counted as culled, not
  // drawn with the coarsest one.
  far.GetTransform().SetPosition({0, 0, 200});
  f.Frame();
  EXPECT_EQ(f.device->Stats().triangles, 12u);
  EXPECT_EQ(f.device->Stats().culledItems, 1u);
}

TEST(RenderSystem, LightsLinesFlaresProjectorsAndSettingsReachTheFrame) {
  Fixture f;
  f.Box({0, 0, 10});
  GameObject& lamp = f.world.CreateObject("Lamp");
  lamp.GetTransform().SetPosition({0, 3, 10});
  // The range must reach both boxes for the light counts below. The first is 3 units away and the
  // car about 3.7, the root of 1 + 9 + 4, so 6 covers them.
  lamp.AddComponent<Light>().range = 6.f;
  LensFlare& flare = lamp.AddComponent<LensFlare>();
  GameObject& lineObj = f.world.CreateObject("Line");
  lineObj.GetTransform().SetPosition({0, 0, 5});
  LineRenderer& line = lineObj.AddComponent<LineRenderer>();
  // With this off, the points are relative to the object at z = 5, so the second point (0, 0, 5)
  // ends up at (0, 0, 10) in the frame.
  line.useWorldSpace = false;
  line.SetPositions({{0, 0, 0}, {0, 0, 5}});
  GameObject& car = f.Box({1, 0, 12}, "Car");
  car.AddComponent<BlobShadow>();
  // Changed after the objects are made but before the frame is built, since BuildFrame picks up
  // the current settings.
  RenderSettings::Current().shadows = false;
  RenderSettings::Current().fog = true;
  // BuildFrame gives the gathered scene itself, so contents can be checked before the device has
  // drawn anything. Draw lists and light counts per item exist only in the device's plan, which
  // needs the Frame call further down.
  const render::RenderFrame& frame = f.system->BuildFrame();
  ASSERT_EQ(frame.lights.size(), 1u);
  EXPECT_EQ(frame.lights[0].position, glm::vec3(0, 3, 10));
  ASSERT_EQ(frame.lines.size(), 1u);
  EXPECT_EQ(frame.lines[0].points[1], glm::vec3(0, 0, 10));  // local points moved to world
  EXPECT_EQ(frame.flares.size(), 1u);
  ASSERT_EQ(frame.projectors.size(), 1u);
  EXPECT_EQ(frame.projectors[0].material->ShaderName(), "Projector/Multiply");
  EXPECT_FALSE(frame.quality.shadows);
  EXPECT_EQ(frame.environment.fog, render::FogMode::Linear);
  f.Frame();
  // Only the box and the car are opaque items; the line, the flare and the projector add none to
  // this list.
  EXPECT_EQ(f.device->LastPlan().cameras[0].opaque.size(), 2u);
  for (const auto& d : f.device->LastPlan().cameras[0].opaque) EXPECT_EQ(d.lightCount, 1);
  flare.SetEnabled(false);
  EXPECT_TRUE(f.system->BuildFrame().flares.empty());
}

TEST(RenderSettings, AmbientFollowsTheSkyTint) {
  RenderSettings rs;
  EXPECT_EQ(rs.ambientMode, AmbientMode::Color);  // a colour set by the game stays in charge
  rs.ambientMode = AmbientMode::Skybox;
  rs.skybox = std::make_shared<render::Material>("Skybox/Blend");
  rs.skybox->SetColor("_TopColor", {0.2f, 0.4f, 0.8f, 1.f});
  rs.skybox->SetColor("_HorizonColor", {0.6f, 0.6f, 0.6f, 1.f});
  render::Color day = rs.Environment().ambientLight;
  // The light is half the mean of the top and horizon colours: for blue, (0.8 + 0.6) / 2 * 0.5 =
  // 0.35. Tint and exposure are not set yet and leave the value unchanged.
  EXPECT_NEAR(day.b, 0.35f, 1e-5f);
  rs.skybox->SetColor("_Tint", {0.2f, 0.2f, 0.3f, 1.f});  // night
  rs.skybox->SetFloat("_Exposure", 0.5f);                 // rain
  render::Color night = rs.Environment().ambientLight;
  // The mean red is (0.2 + 0.6) / 2 = 0.4. Halved, then multiplied by the tint 0.2 and the
  // exposure 0.5, it gives 0.02.
  EXPECT_NEAR(night.r, 0.4f * 0.5f * 0.2f * 0.5f, 1e-5f);
  EXPECT_LT(night.b, day.b);
  rs.ambientMode = AmbientMode::Color;
  EXPECT_EQ(rs.Environment().ambientLight, rs.ambientLight);
  rs.ambientMode = AmbientMode::Skybox;
  rs.skybox = nullptr;  // no sky: the colour
  EXPECT_EQ(rs.Environment().ambientLight, rs.ambientLight);
}

TEST(BlobShadow, FollowsItsTargetFromAbove) {
  Fixture f;
  GameObject& car = f.Box({5, 0, 8}, "Car");
  BlobShadow& blob = car.AddComponent<BlobShadow>();
  // The car moves and turns after the component was added, so the checks pass only if the
  // projector is placed again during the frame and not just once at creation.
  car.GetTransform().SetPosition({-4, 1, 20});
  car.GetTransform().SetEulerAngles({0, 90, 0});
  f.Frame();
  Projector* p = blob.GetProjector();
  ASSERT_NE(p, nullptr);
  const Transform& pt = p->GetTransform();
  EXPECT_NEAR(pt.Position().x, -4.f, 1e-4f);
  EXPECT_NEAR(pt.Position().z, 20.f, 1e-4f);
  EXPECT_NEAR(pt.Position().y, 1.f + blob.height, 1e-4f);
  // The projector looks straight down. Forward alone leaves its spin about the vertical open, so
  // the up vector is checked as well.
  EXPECT_NEAR(pt.Forward().y, -1.f, 1e-4f);
  // The projector's up runs along the car, which now faces +x.
  EXPECT_NEAR(pt.Up().x, 1.f, 1e-3f);
  // It darkens the ground under the car, not the car itself.
  GameObject& ground = f.world.CreateObject("Ground");
  ground.GetTransform().SetPosition({-4, -0.5f, 20});
  ground.AddComponent<MeshFilter>().SetSharedMesh(render::primitives::Plane(10, 10));
  ground.AddComponent<MeshRenderer>().SetSharedMaterials({f.material});
  f.Frame();
  const auto& opaque = f.device->LastPlan().cameras[0].opaque;
  ASSERT_EQ(opaque.size(), 2u);
  // The plan has no object names, so the car is recognised by its cube mesh. It must receive no
  // projector, while the ground receives one.
  for (const auto& d : opaque) EXPECT_EQ(d.projectorCount, d.mesh == f.cube.get() ? 0 : 1);
}

TEST(ParticleSystem, RainFallsSplashesAndFreezesWithTheClock) {
  Fixture f;
  GameObject& s = f.world.CreateObject("Splash");
  ParticleSystem& splash = s.AddComponent<ParticleSystem>();
  // No emission of its own: any splash particle seen later must have come from a raindrop landing.
  splash.rate = 0.f;
  splash.lifetime = 0.3f;
  GameObject& r = f.world.CreateObject("Rain");
  r.GetTransform().SetPosition({0, 5, 10});
  // Particles leave along the emitter's forward axis, so aiming it at the point below makes the
  // drops fall from y = 5.
  r.GetTransform().LookAt({0, 0, 10});
  ParticleSystem& rain = r.AddComponent<ParticleSystem>();
  rain.shape = ParticleShape::Box;
  rain.boxSize = {4, 0, 4};
  rain.rate = 120.f;
  // Far longer than the fall, so drops end by reaching the ground height and not by age.
  rain.lifetime = 10.f;
  rain.startSpeed = 10.f;
  rain.groundHeight = 0.f;
  rain.splash = &splash;
  rain.splashCount = 2;
  f.Frame();
  int first = rain.ParticleCount();
  EXPECT_EQ(first, 2);  // 120 per second over 1/60 s
  for (int i = 0; i < 60; ++i) f.Frame();
  // Drops fall 5 m in half a second and die on the ground, so about half a second of them lives.
  EXPECT_GT(rain.ParticleCount(), 40);
  EXPECT_LT(rain.ParticleCount(), 80);
  EXPECT_GT(splash.ParticleCount(), 0);
  // A drop that crosses the ground is removed within the same step, so none is ever left below it.
  for (const auto& p : rain.Particles()) EXPECT_GE(p.position.y, 0.f);
  f.Frame();
  EXPECT_GT(f.device->Stats().particles, 0u);
  // With the time scale at zero, frames still run but simulated time stands still. Both the count
  // and a position are compared, because a steady count alone could hide drops being replaced.
  Time::SetTimeScale(0.f);
  int frozen = rain.ParticleCount();
  glm::vec3 pos = rain.Particles().front().position;
  for (int i = 0; i < 10; ++i) f.Frame();
  EXPECT_EQ(rain.ParticleCount(), frozen);
  EXPECT_EQ(rain.Particles().front().position, pos);
  // The time scale is static and outlives the fixture, so it has to be restored or later tests
  // would run frozen.
  Time::SetTimeScale(1.f);
  // The true argument also discards the live particles; the count is zero at once, with no further
  // frame.
  rain.Stop(true);
  EXPECT_EQ(rain.ParticleCount(), 0);
}

TEST(RenderGallery, BuildsEveryFeature) {
  Fixture f;
  // The gallery brings its own cameras. Without removing the fixture's one, the count of exactly 2
  // below would not hold.
  f.world.DestroyImmediate(*f.world.Find("Main Camera"));
  RenderGallery g = BuildRenderGallery(f.world);
  ASSERT_TRUE(g.minimap);
  for (int i = 0; i < 3; ++i) f.Frame();
  const auto& frame = f.system->BuildFrame();
  EXPECT_EQ(frame.cameras.size(), 2u);
  EXPECT_GE(frame.lights.size(), 6u);
  EXPECT_EQ(frame.lines.size(), 1u);
  EXPECT_GE(frame.particles.size(), 1u);
  EXPECT_GE(frame.flares.size(), 5u);
  EXPECT_EQ(frame.projectors.size(), 1u);
  ASSERT_NE(frame.environment.skybox, nullptr);
  EXPECT_EQ(frame.environment.skybox->ShaderName(), "Skybox/Blend");
  // These statistics belong to the last Frame call. The BuildFrame above only gathers the scene
  // and draws nothing.
  const auto& st = f.device->Stats();
  EXPECT_GT(st.shadowDrawCalls, 0u);
  // An upper limit on the cost of the whole gallery, so geometry added there has to stay below
  // 100000 triangles.
  EXPECT_LT(st.triangles, 100000u);
  // Puts the process-wide settings back to defaults, so a skybox or other value set for the
  // gallery does not outlive this test.
  RenderSettings::Current() = {};
}

}  // namespace
}  // namespace engine
