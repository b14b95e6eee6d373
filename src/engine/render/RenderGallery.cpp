/*
 * Builds a showcase scene in code under one root object: sky and fog, sun and moon, solid props, a
 * car with exhaust, lamp posts, rain, a guide line and a minimap. Mat and Solid do the repeated
 * work of making materials and mesh objects. Besides filling the world it overwrites the current
 * RenderSettings. The returned struct hands back the root, main camera, car and minimap texture.
 * Some steps depend on earlier ones: crates exist before they are combined, and the splash system
 * before the rain that refers to it.
 */
#include "engine/render/RenderGallery.h"

#include <cmath>

#include "engine/World.h"
#include "engine/render/BlobShadow.h"
#include "engine/render/Camera.h"
#include "engine/render/LensFlare.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/StaticBatching.h"
#include "render/Primitives.h"

namespace engine {

namespace {

// Each call makes a new material, so objects share one only when the same pointer is passed to
// several Solid calls, as with the crates and poles.
render::MaterialPtr Mat(const char* shader, render::Color color, const char* name) {
  auto m = std::make_shared<render::Material>(shader, name);
  m->SetColor("_Color", color);
  return m;
}

// The position is local to the parent. Mesh and material pointers are taken by value, so moving
// them here leaves the caller's copies usable for the next object.
GameObject& Solid(World& world, Transform& parent, const char* name, render::MeshPtr mesh, render::MaterialPtr material,
                  glm::vec3 position) {
  GameObject& go = world.CreateObject(name, &parent);
  go.GetTransform().SetLocalPosition(position);
  go.AddComponent<MeshFilter>().SetSharedMesh(std::move(mesh));
  go.AddComponent<MeshRenderer>().SetSharedMaterials({std::move(material)});
  return go;
}

render::TexturePtr Paving() {
  auto t = std::make_shared<render::Texture>(64, 64, "Paving");
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // Every 16th row and column is a dark joint, giving 4 by 4 slabs. Slab pixels vary from 190
      // to 206: x = 17, y = 1 gives 190 + 132 % 17 = 203. Blue is 6 lower, which cannot wrap below
      // zero because v is at least 120.
      bool joint = (x % 16) == 0 || (y % 16) == 0;
      auto v = static_cast<std::uint8_t>(joint ? 120 : 190 + ((x * 7 + y * 13) % 17));
      t->SetPixel(x, y, {v, v, static_cast<std::uint8_t>(v - 6), 255});
    }
  return t;
}

}  // namespace

RenderGallery BuildRenderGallery(World& world) {
  RenderGallery g;
  GameObject& root = world.CreateObject("Render Gallery");
  g.root = &root;
  Transform& rt = root.GetTransform();

  RenderSettings& rs = RenderSettings::Current();
  rs.skybox = Mat("Skybox/Blend", render::colors::kWhite, "Dusk Sky");
  rs.skybox->SetColor("_TopColor", {0.25f, 0.3f, 0.62f, 1.f});
  rs.skybox->SetColor("_HorizonColor", {1.f, 0.62f, 0.42f, 1.f});
  rs.skybox->SetColor("_TopColor2", {0.05f, 0.06f, 0.2f, 1.f});
  rs.skybox->SetColor("_HorizonColor2", {0.55f, 0.3f, 0.4f, 1.f});
  rs.skybox->SetFloat("_Blend", 0.25f);
  rs.skybox->SetColor("_Tint", {1.f, 0.95f, 0.92f, 1.f});
  rs.skybox->SetFloat("_Exposure", 1.f);
  rs.ambientMode = AmbientMode::Color;
  rs.ambientLight = {0.3f, 0.27f, 0.32f, 1.f};
  rs.fog = true;
  rs.fogMode = render::FogMode::Linear;
  rs.fogColor = {0.85f, 0.56f, 0.46f, 1.f};
  // Linear fog starts at 30 m and is complete at 170 m, so it is half strength at 100 m and hides
  // the scene well before the main camera's far plane.
  rs.fogStartDistance = 30.f;
  rs.fogEndDistance = 170.f;
  rs.shadowDistance = 50.f;

  GameObject& cam = world.CreateObject("Main Camera", &rt);
  cam.SetTag("MainCamera");
  cam.GetTransform().SetPosition({0.f, 4.5f, -14.f});
  // The position must be set first, since the aim is worked out from where the camera stands.
  cam.GetTransform().LookAt({0.f, 1.5f, 0.f});
  Camera& camera = cam.AddComponent<Camera>();
  camera.farClipPlane = 600.f;
  g.mainCamera = &cam;

  GameObject& sun = world.CreateObject("Sun", &rt);
  // Adding the offset to the sun's own position makes it a pure direction, whatever the parent's
  // placement. The moon below is given a plain point instead, so its direction depends on where it
  // stands.
  sun.GetTransform().LookAt(sun.GetTransform().Position() + glm::vec3(-0.6f, -0.45f, 0.5f));
  Light& sunLight = sun.AddComponent<Light>();
  sunLight.type = render::LightType::Directional;
  sunLight.color = {1.f, 0.7f, 0.45f, 1.f};
  sunLight.intensity = 1.1f;
  // Lights start with shadows off, and neither the moon nor the lamps turn them on, so the sun is
  // the gallery's one shadow caster.
  sunLight.shadows = LightShadows::Hard;
  LensFlare& sunFlare = sun.AddComponent<LensFlare>();
  sunFlare.directional = true;
  sunFlare.color = {1.f, 0.8f, 0.6f, 1.f};
  sunFlare.size = 0.12f;
  sunFlare.ghosts = true;
  GameObject& moon = world.CreateObject("Moon", &rt);
  moon.GetTransform().LookAt(glm::vec3(0.3f, -1.f, -0.4f));
  Light& moonLight = moon.AddComponent<Light>();
  moonLight.type = render::LightType::Directional;
  moonLight.color = {0.4f, 0.5f, 0.8f, 1.f};
  moonLight.intensity = 0.15f;

  auto ground = Mat("Standard", {0.62f, 0.62f, 0.6f, 1.f}, "Paving");
  ground->SetTexture("_MainTex", Paving());
  ground->SetFloat("_Glossiness", 0.2f);
  Solid(world, rt, "Ground", render::primitives::Plane(80, 80, 40, 40), ground, {0, 0, 0});

  // Crates sharing two materials, batched into a few draws.
  GameObject& crates = world.CreateObject("Crates", &rt);
  auto crateA = Mat("Standard", {0.85f, 0.35f, 0.25f, 1.f}, "Crate Red");
  auto crateB = Mat("Standard", {0.3f, 0.6f, 0.85f, 1.f}, "Crate Blue");
  auto crateMesh = render::primitives::Cube({1.2f, 1.2f, 1.2f});
  // Two rows of six, 1.5 m apart, which leaves 0.3 m between the 1.2 m cubes. Crate 7 lands at x =
  // -9.5, z = 5.5. Height 0.6 is half a cube, so they rest on the ground. Crates 0, 3, 6 and 9 are
  // blue and the other eight red.
  for (int i = 0; i < 12; ++i) {
    float x = -11.f + static_cast<float>(i % 6) * 1.5f;
    float z = 4.f + static_cast<float>(i / 6) * 1.5f;
    Solid(world, crates.GetTransform(), "Crate", crateMesh, (i % 3) ? crateA : crateB, {x, 0.6f, z});
  }
  // Runs after the loop so that the crates are already children of the object being combined.
  StaticBatchingUtility::Combine(crates);

  const render::Color towerColors[] = {{0.95f, 0.85f, 0.4f, 1}, {0.4f, 0.75f, 0.4f, 1}, {0.9f, 0.9f, 0.9f, 1}};
  for (int i = 0; i < 3; ++i) {
    // Heights are 1.5, 2.5 and 3.5 m at x = 2, 5.5 and 9. Placing each centre at h / 2 keeps the
    // base on the ground, so a change of height needs no other edit.
    float h = 1.5f + static_cast<float>(i);
    Solid(world, rt, "Block", render::primitives::Cube({2.f, h, 2.f}), Mat("Standard", towerColors[i], "Block"),
          {2.f + i * 3.5f, h * 0.5f, 5.f});
  }
  auto chrome = Mat("Mobile/Color Specular", {0.8f, 0.82f, 0.9f, 1.f}, "Chrome");
  // The centre height equals the radius, so the ball touches the ground; change both together.
  GameObject& ball = Solid(world, rt, "Ball", render::primitives::Sphere(1.3f, 16, 32), chrome, {-3.5f, 1.3f, -2.f});
  // Farther away the ball is drawn coarser, and not at all past 150 m.
  ball.GetComponent<MeshRenderer>()->SetLods({{render::primitives::Sphere(1.3f, 16, 32), 30.f},
                                              {render::primitives::Sphere(1.3f, 8, 12), 80.f},
                                              {render::primitives::Sphere(1.3f, 4, 6), 150.f}});
  auto glass = Mat("Transparent/Diffuse", {0.5f, 0.8f, 1.f, 0.35f}, "Glass");
  Solid(world, rt, "Glass", render::primitives::Cube({2.f, 2.f, 2.f}), glass, {-7.f, 1.f, -3.f});

  // The car with its blob shadow.
  GameObject& car = Solid(world, rt, "Car", render::primitives::Cube({1.8f, 1.1f, 4.f}),
                          Mat("Standard", {0.95f, 0.95f, 0.97f, 1.f}, "Car Body"), {3.f, 0.85f, -3.f});
  // The blob shadow stands in for the mapped one, and leaving this on would darken the ground
  // twice. The blob's target stays null, which makes it follow the car itself.
  car.GetComponent<MeshRenderer>()->shadowCasting = ShadowCasting::Off;
  car.AddComponent<BlobShadow>();
  g.car = &car;
  // Exhaust puffs from the back of the car, drifting up and fading.
  GameObject& exhaust = world.CreateObject("Exhaust", &car.GetTransform());
  // The body is 4 m long, so its back face is at z = -2 and the puffs start 5 cm behind it. The
  // half turn about y then points the emitter away from the car.
  exhaust.GetTransform().SetLocalPosition({0.5f, -0.35f, -2.05f});
  exhaust.GetTransform().SetLocalEulerAngles({-10.f, 180.f, 0.f});
  ParticleSystem& puffs = exhaust.AddComponent<ParticleSystem>();
  puffs.shape = ParticleShape::Cone;
  puffs.coneAngle = 12.f;
  puffs.radius = 0.05f;
  puffs.rate = 30.f;
  puffs.lifetime = 1.4f;
  puffs.startSpeed = 1.2f;
  puffs.startSize = 0.12f;
  puffs.sizeOverLife = 4.f;
  // This gravity points up, unlike the default, and adds 0.84 m/s of rise over the 1.4 s life. The
  // modifier must be set as well, since it starts at 0 and would cancel it.
  puffs.gravity = {0.f, 0.6f, 0.f};
  puffs.gravityModifier = 1.f;
  puffs.startColor = {0.55f, 0.55f, 0.58f, 0.45f};
  puffs.endColor = {0.7f, 0.7f, 0.72f, 0.f};
  puffs.material = std::make_shared<render::Material>("Particles/Alpha Blended", "Exhaust");
  puffs.material->SetTexture("_MainTex", ParticleSystem::SoftDotTexture(32));
  puffs.material->SetColor("_TintColor", {1.f, 1.f, 1.f, 1.f});

  // Lamp posts: pole, emissive lamp, point light, flare.
  auto pole = Mat("Standard", {0.25f, 0.25f, 0.28f, 1.f}, "Pole");
  auto lamp = Mat("Standard", {1.f, 0.9f, 0.6f, 1.f}, "Lamp");
  lamp->SetColor("_EmissionColor", {1.f, 0.75f, 0.35f, 1.f});
  auto poleMesh = render::primitives::Cylinder(0.12f, 4.f, 8);
  auto lampMesh = render::primitives::Sphere(0.35f, 6, 12);
  for (int i = 0; i < 4; ++i) {
    // Posts stand at x = 9, 3, -3 and -9. The 4 m pole is centred at height 2, and the lamp's 0.35
    // m sphere at 4.2 reaches down to 3.85, so it overlaps the pole's top with no gap.
    glm::vec3 base(9.f - static_cast<float>(i) * 6.f, 0.f, -6.f);
    Solid(world, rt, "Pole", poleMesh, pole, base + glm::vec3(0, 2, 0));
    GameObject& l = Solid(world, rt, "CityLight", lampMesh, lamp, base + glm::vec3(0, 4.2f, 0));
    l.GetComponent<MeshRenderer>()->shadowCasting = ShadowCasting::Off;
    Light& light = l.AddComponent<Light>();
    light.type = render::LightType::Point;
    light.color = {1.f, 0.7f, 0.35f, 1.f};
    light.intensity = 1.2f;
    light.range = 8.f;
    LensFlare& f = l.AddComponent<LensFlare>();
    f.color = {1.f, 0.8f, 0.5f, 1.f};
    f.brightness = 0.9f;
    f.size = 0.05f;
  }

  // Rain around the camera, splashing on the ground.
  GameObject& splashes = world.CreateObject("Splashes", &rt);
  ParticleSystem& splash = splashes.AddComponent<ParticleSystem>();
  // With rate 0 this system emits nothing by itself and waits for bursts from the rain. Its ground
  // height stays at the very low default, so splash drops die of age and not on landing.
  splash.rate = 0.f;
  splash.lifetime = 0.35f;
  splash.startSpeed = 1.5f;
  splash.startSize = 0.05f;
  splash.gravityModifier = 1.f;
  splash.startColor = {0.8f, 0.85f, 0.95f, 0.6f};
  splash.endColor = {0.8f, 0.85f, 0.95f, 0.f};
  splash.maxParticles = 600;
  GameObject& rain = world.CreateObject("Rain", &rt);
  rain.GetTransform().LookAt(glm::vec3(0.05f, -1.f, 0.f));
  ParticleSystem& drops = rain.AddComponent<ParticleSystem>();
  drops.shape = ParticleShape::Box;
  drops.boxSize = {24.f, 2.f, 24.f};
  drops.followCamera = true;
  drops.cameraOffset = {0.f, 9.f, 8.f};
  drops.rate = 500.f;
  // Long enough to reach the ground: drops start up to 14.5 m high with the camera at its initial
  // 4.5 m, and cover about 16.7 m in 1.2 s. A shorter life or a higher camera can end them in the
  // air, without a splash.
  drops.lifetime = 1.2f;
  drops.startSpeed = 11.f;
  drops.startSize = 0.025f;
  drops.gravityModifier = 0.5f;
  drops.startColor = {0.75f, 0.8f, 0.9f, 0.5f};
  drops.endColor = {0.75f, 0.8f, 0.9f, 0.4f};
  drops.renderMode = render::ParticleRenderMode::Stretched;
  drops.velocityScale = 0.04f;
  drops.groundHeight = 0.f;
  drops.splash = &splash;
  drops.splashCount = 2;
  // About 600 drops are alive at most (500 per second for 1.2 s), under this cap. Their splashes
  // come to roughly 1000 per second living 0.35 s, about 350, under the splash system's 600. Raise
  // the caps along with the rates, or new particles are dropped.
  drops.maxParticles = 1500;

  // The guide line, 3 m up from the marker to the car.
  GameObject& guide = world.CreateObject("Guide Line", &rt);
  LineRenderer& line = guide.AddComponent<LineRenderer>();
  line.SetPositions({{-10, 3, -8}, {-4, 4, 0}, {4, 5, 6}, {10, 6, 14}});
  line.startWidth = 0.4f;
  line.endWidth = 0.15f;
  line.startColor = {1.f, 0.9f, 0.2f, 0.9f};
  line.endColor = {1.f, 0.3f, 0.2f, 0.6f};

  // The minimap: straight down, heading-up, into a texture.
  g.minimap = render::Texture::CreateRenderTarget(256, 256, "Minimap");
  GameObject& mini = world.CreateObject("Minimap Camera", &rt);
  mini.GetTransform().SetPosition({0.f, 40.f, 0.f});
  mini.GetTransform().SetEulerAngles({90.f, 0.f, 0.f});
  Camera& mc = mini.AddComponent<Camera>();
  mc.orthographic = true;
  mc.orthographicSize = 18.f;
  mc.nearClipPlane = 1.f;
  // From 40 m up, the ground lies well inside the 1 to 100 m clip range.
  mc.farClipPlane = 100.f;
  // Having a target texture also keeps this camera out of the fallback in Camera::Main and makes
  // View turn its shadows off, though renderShadows is still true.
  mc.targetTexture = g.minimap;
  mc.clearFlags = render::CameraClear::SolidColor;
  mc.backgroundColor = {0.1f, 0.12f, 0.15f, 1.f};
  mc.renderFlares = false;
  mc.depth = -1;
  return g;
}

}  // namespace engine
