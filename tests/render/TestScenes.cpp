/*
 * Fills RenderFrames by hand, without a scene graph, and compares the pictures that come out of
 * them. The builders put meshes, materials, textures and point lists into a SceneStorage, then
 * hand the frame raw pointers and spans into it, so the storage has to outlive the frame and stay
 * unchanged while the frame is in use. Small helpers create materials, procedural textures and
 * cameras for both scenes. ImageDifference shrinks two images with Downscale before comparing
 * them, so that single-pixel differences in rasterisation weigh little.
 */
#include "TestScenes.h"

#include <cmath>
#include <random>

#include <glm/gtc/matrix_transform.hpp>

#include "render/Primitives.h"
#include "render/StaticBatcher.h"

namespace render::testing {

namespace {

// The storage keeps a reference because the frame takes some materials as raw pointers, such as
// the skybox and the projector's material.
MaterialPtr Mat(SceneStorage& s, const char* shader, Color color) {
  auto m = std::make_shared<Material>(shader);
  m->SetColor("_Color", color);
  s.materials.push_back(m);
  return m;
}

// Moves the list into the storage and returns a view of its elements there. A view of the argument
// itself would dangle as soon as the call ended.
std::span<const MaterialPtr> List(SceneStorage& s, std::vector<MaterialPtr> mats) {
  s.materialLists.push_back(std::move(mats));
  return s.materialLists.back();
}

TexturePtr Checker(int size, Color32 a, Color32 b) {
  auto t = std::make_shared<Texture>(size, size, "Checker");
  // Squares are 8 pixels wide and alternate by the parity of their column plus row: pixel (0,0)
  // gives 0 and takes b, while (8,0) gives 1 and takes a.
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) t->SetPixel(x, y, ((x / 8 + y / 8) % 2) ? a : b);
  return t;
}

TexturePtr Blob(int size) {
  auto t = std::make_shared<Texture>(size, size, "Blob");
  // Without clamping, the blob would repeat across whatever lies outside the projected square.
  t->wrap = TextureWrap::Clamp;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Maps pixel centres to the range -1 to 1. With size 64, x = 0 gives about -0.98 and x = 32
      // about 0.02, so the blob is symmetric about the middle.
      float dx = (x + 0.5f) / size * 2 - 1, dy = (y + 0.5f) / size * 2 - 1;
      // Falls from 1 at the centre to 0 at radius 1. The corners lie beyond that radius, and the
      // clamp keeps them at 0 instead of negative.
      float a = std::clamp(1.f - std::sqrt(dx * dx + dy * dy), 0.f, 1.f);
      // The factor 1.6 saturates wherever a is 0.625 or more, giving a flat core at alpha 200 with
      // a soft rim. At a = 0.25 the alpha is about 80.
      t->SetPixel(x, y, {0, 0, 0, static_cast<std::uint8_t>(std::min(1.f, a * 1.6f) * 200)});
    }
  return t;
}

CameraView StreetCamera(glm::vec3 eye, glm::vec3 at) {
  CameraView c;
  c.view = glm::lookAt(eye, at, glm::vec3(0, 1, 0));
  c.fieldOfView = 60.f;
  c.nearClip = 0.3f;
  c.farClip = 600.f;
  return c;
}

// The segments a storage vector may not reallocate under spans: reserve generously.
void Reserve(SceneStorage& s) {
  s.materialLists.reserve(4096);
  s.points.reserve(64);
  s.particles.reserve(64);
}

}  // namespace

// The frame is reset on entry, but meshes, materials and lists are appended to the storage, so
// building again into the same storage keeps the earlier objects alive as well.
void BuildShowcase(RenderFrame& frame, SceneStorage& s, int width, int height, bool shadows) {
  Reserve(s);
  frame = {};
  frame.width = width;
  frame.height = height;
  frame.time = 1.f;
  frame.deltaTime = 1.f / 60.f;

  CameraView main = StreetCamera({0, 4.5f, 14}, {0, 1.5f, 0});
  main.clear = CameraClear::Skybox;
  frame.cameras.push_back(main);

  // Created before the second camera and the UI are set up, since both refer to this one texture:
  // the camera as its target, the UI as its picture.
  s.minimap = Texture::CreateRenderTarget(192, 192, "Minimap");
  CameraView top;
  // The camera looks straight down, so +Y cannot serve as the up vector: it would be parallel to
  // the view direction and leave the basis undefined. With -Z as up, the far side of the yard is
  // at the top of the map.
  top.view = glm::lookAt(glm::vec3(0, 40, 0), glm::vec3(0, 0, 0), glm::vec3(0, 0, -1));
  top.orthographic = true;
  top.orthographicSize = 18.f;
  top.nearClip = 1.f;
  top.farClip = 100.f;
  top.target = s.minimap;
  top.clear = CameraClear::SolidColor;
  top.background = {0.1f, 0.12f, 0.15f, 1.f};
  top.renderShadows = false;
  top.renderFlares = false;
  frame.cameras.push_back(top);

  auto sky = Mat(s, "Skybox/Blend", colors::kWhite);
  sky->SetColor("_TopColor", {0.25f, 0.3f, 0.6f, 1.f});
  sky->SetColor("_HorizonColor", {1.f, 0.6f, 0.4f, 1.f});
  sky->SetColor("_BottomColor", {0.3f, 0.25f, 0.25f, 1.f});
  sky->SetColor("_Tint", {1.f, 0.95f, 0.9f, 1.f});
  sky->SetFloat("_Exposure", 1.f);
  frame.environment.skybox = sky.get();
  frame.environment.ambientLight = {0.3f, 0.26f, 0.3f, 1.f};
  frame.environment.fog = FogMode::Linear;
  frame.environment.fogColor = {0.85f, 0.55f, 0.45f, 1.f};
  frame.environment.fogStart = 30.f;
  frame.environment.fogEnd = 160.f;
  // Shadows are switched here for the whole frame. The sun keeps its own shadow flag whatever the
  // parameter says.
  frame.quality.shadows = shadows;
  frame.quality.shadowDistance = 50.f;

  LightItem sun;
  sun.type = LightType::Directional;
  sun.direction = glm::normalize(glm::vec3(-0.6f, -0.45f, -0.5f));
  sun.color = {1.f, 0.7f, 0.45f, 1.f};
  sun.intensity = 1.1f;
  sun.shadows = true;
  frame.lights.push_back(sun);
  // Copied from the sun, so it stays directional. Its shadow flag has to be cleared explicitly,
  // which leaves the sun as the one light here that asks for shadows.
  LightItem moon = sun;
  moon.direction = glm::normalize(glm::vec3(0.3f, -1.f, 0.4f));
  moon.color = {0.4f, 0.5f, 0.8f, 1.f};
  moon.intensity = 0.15f;
  moon.shadows = false;
  frame.lights.push_back(moon);

  // Stores the mesh first, because the item holds only a raw pointer to it. The returned reference
  // points into frame.items and may dangle after the next push, so callers change the item in the
  // same statement.
  auto add = [&](MeshPtr mesh, glm::mat4 world, std::vector<MaterialPtr> mats) -> DrawItem& {
    s.meshes.push_back(mesh);
    DrawItem it;
    it.world = world;
    it.mesh = mesh.get();
    it.materials = List(s, std::move(mats));
    frame.items.push_back(it);
    return frame.items.back();
  };
  auto T = [](glm::vec3 p) { return glm::translate(glm::mat4(1.f), p); };

  auto ground = Mat(s, "Standard", {0.62f, 0.62f, 0.6f, 1.f});
  auto checker = Checker(64, {200, 200, 200, 255}, {150, 150, 155, 255});
  s.textures.push_back(checker);
  ground->SetTexture("_MainTex", checker);
  ground->SetFloat("_Glossiness", 0.2f);
  add(primitives::Plane(60, 60, 30, 30), glm::mat4(1.f), {ground});

  const Color boxColors[] = {{0.85f, 0.3f, 0.25f, 1},
                             {0.3f, 0.6f, 0.85f, 1},
                             {0.95f, 0.85f, 0.4f, 1},
                             {0.4f, 0.75f, 0.4f, 1},
                             {0.9f, 0.9f, 0.9f, 1}};
  for (int i = 0; i < 5; ++i) {
    auto m = Mat(s, "Standard", boxColors[i]);
    // Heights run 1, 2, 3, 1, 2. The cube is centred on its origin, so raising it by half its
    // height rests it on the ground.
    float h = 1.f + static_cast<float>(i % 3);
    add(primitives::Cube({2.f, h, 2.f}), T({-8.f + i * 4.f, h * 0.5f, -4.f}), {m});
  }
  auto chrome = Mat(s, "Mobile/Color Specular", {0.8f, 0.82f, 0.9f, 1.f});
  add(primitives::Sphere(1.3f, 16, 32), T({3.5f, 1.3f, 3.f}), {chrome});
  // The "car": a box with a blob shadow projected under it.
  auto carMat = Mat(s, "Standard", {0.95f, 0.95f, 0.97f, 1.f});
  // The box spans 0.3 to 1.5 in height and hovers above the ground. With its own shadow off, the
  // projected blob is the only shadow under it.
  add(primitives::Cube({1.8f, 1.2f, 4.f}), T({-3.f, 0.9f, 3.f}), {carMat}).castShadows = false;
  auto blobMat = Mat(s, "Projector/Multiply", {0.f, 0.f, 0.f, 1.f});
  auto blob = Blob(64);
  s.textures.push_back(blob);
  blobMat->SetTexture("_ShadowTex", blob);
  blobMat->SetFloat("_Intensity", 1.f);
  ProjectorItem proj;
  // Directly above the car and looking down, so again -Z is up. From a height of 5, the far
  // distance of 6 reaches past the ground at 0.
  proj.view = glm::lookAt(glm::vec3(-3.f, 5.f, 3.f), glm::vec3(-3.f, 0.f, 3.f), glm::vec3(0, 0, -1));
  proj.orthographic = true;
  proj.orthographicSize = 2.6f;
  // The up vector runs along z, so an aspect below 1 makes the footprint narrower in x, matching a
  // car 1.8 wide and 4 long.
  proj.aspect = 0.6f;
  proj.farClip = 6.f;
  proj.material = blobMat.get();
  frame.projectors.push_back(proj);

  auto glass = Mat(s, "Transparent/Diffuse", {0.5f, 0.8f, 1.f, 0.35f});
  add(primitives::Cube({2.f, 2.f, 2.f}), T({7.f, 1.f, 4.f}), {glass});

  // Lamp posts: pole, emissive lamp, point light, flare.
  auto pole = Mat(s, "Standard", {0.25f, 0.25f, 0.28f, 1.f});
  auto lamp = Mat(s, "Standard", {1.f, 0.9f, 0.6f, 1.f});
  lamp->SetColor("_EmissionColor", {1.f, 0.75f, 0.35f, 1.f});
  for (int i = 0; i < 4; ++i) {
    // The posts stand at x = -9, -3, 3 and 9. Each pole is 4 high and centred at 2, and the point
    // light at height 4 sits inside the lamp sphere, whose centre is at 4.2 with radius 0.35.
    glm::vec3 base(-9.f + i * 6.f, 0.f, 6.f);
    add(primitives::Cylinder(0.12f, 4.f, 8), T(base + glm::vec3(0, 2, 0)), {pole});
    add(primitives::Sphere(0.35f, 6, 12), T(base + glm::vec3(0, 4.2f, 0)), {lamp}).castShadows = false;
    LightItem l;
    l.type = LightType::Point;
    l.position = base + glm::vec3(0, 4.f, 0);
    l.color = {1.f, 0.7f, 0.35f, 1.f};
    l.intensity = 1.2f;
    l.range = 8.f;
    frame.lights.push_back(l);
    FlareItem f;
    // Each flare needs an id of its own; these run from 100 to 103.
    f.id = 100 + static_cast<std::uint64_t>(i);
    f.position = base + glm::vec3(0, 4.2f, 0);
    f.color = {1.f, 0.8f, 0.5f, 1.f};
    f.brightness = 0.9f;
    f.size = 0.05f;
    f.fadeSpeed = 0.f;  // no fade: the test frame is a single frame
    f.ghosts = i == 0;
    frame.flares.push_back(f);
  }

  // The points go into the storage before the line takes a span of them, because the frame does
  // not own them.
  s.points.push_back({{-10, 3, 8}, {-4, 4, 0}, {4, 5, -6}, {10, 6, -14}});
  LineItem line;
  line.points = s.points.back();
  line.startWidth = 0.4f;
  line.endWidth = 0.15f;
  line.startColor = {1.f, 0.9f, 0.2f, 0.9f};
  line.endColor = {1.f, 0.3f, 0.2f, 0.6f};
  frame.lines.push_back(line);

  // The fixed seed makes repeated runs of the same build produce the same drops, so the pictures
  // can be compared.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1.f, 1.f);
  s.particles.emplace_back();
  for (int i = 0; i < 400; ++i) {
    Particle p;
    p.position = glm::vec3(u(rng) * 12.f, 5.f + u(rng) * 5.f, 6.f + u(rng) * 8.f);
    p.velocity = {0.5f, -12.f, 0.f};
    p.size = 0.03f;
    p.color = {0.75f, 0.8f, 0.9f, 0.5f};
    s.particles.back().push_back(p);
  }
  ParticleItem rain;
  // Taken only after the loop has ended, since adding particles can reallocate the vector and
  // invalidate an earlier span.
  rain.particles = s.particles.back();
  rain.mode = ParticleRenderMode::Stretched;
  rain.lengthScale = 1.f;
  rain.velocityScale = 0.05f;
  frame.particles.push_back(rain);

  // The UI shows the minimap in the top-right corner.
  UIBatch& ui = s.ui;
  ui.Clear();
  // The offset of 210 leaves a margin of 18 pixels beside the 192-pixel map, equal to the margin
  // above it.
  float x0 = static_cast<float>(width) - 210.f, y0 = 18.f, x1 = x0 + 192.f, y1 = y0 + 192.f;
  Color32 white{255, 255, 255, 255};
  ui.vertices = {{x0, y0, 0, 0, white}, {x1, y0, 1, 0, white}, {x1, y1, 1, 1, white}, {x0, y1, 0, 1, white}};
  ui.indices = {0, 1, 2, 0, 2, 3};
  ui.commands.push_back({s.minimap, 0, 6, {}, false});
  frame.ui = &ui;
}

// Builds either one item per building, with optional levels of detail, or merged batches. The two
// paths share placement and materials, so their figures can be compared.
void BuildCity(RenderFrame& frame, SceneStorage& s, int width, int height, const CityOptions& o) {
  Reserve(s);
  frame = {};
  frame.width = width;
  frame.height = height;
  frame.deltaTime = 1.f / 60.f;
  CameraView cam = StreetCamera({2.f, 1.6f, 0.f}, {2.f, 1.8f, -60.f});
  cam.farClip = 700.f;
  frame.cameras.push_back(cam);

  auto sky = Mat(s, "Skybox/Blend", colors::kWhite);
  frame.environment.skybox = sky.get();
  frame.environment.fog = FogMode::Linear;
  frame.environment.fogStart = 100.f;
  frame.environment.fogEnd = 600.f;
  frame.quality.shadows = true;
  frame.quality.shadowDistance = 80.f;
  LightItem sun;
  sun.type = LightType::Directional;
  sun.direction = glm::normalize(glm::vec3(-0.4f, -0.8f, -0.3f));
  sun.shadows = true;
  frame.lights.push_back(sun);

  // Building meshes: a detailed one (~500 triangles: a box tower with window ledges), a simple
  // box (12) and a flat card (2).
  auto detailed = std::make_shared<Mesh>("Tower");
  {
    std::vector<CombineInstance> parts;
    auto ledge = primitives::Cube({1.f, 1.f, 1.f});
    s.meshes.push_back(ledge);
    // The unit cube becomes an 8 by 12 by 8 tower centred at height 6, so it stands on y = 0 and
    // can be stretched vertically without leaving the ground.
    parts.push_back({ledge.get(), glm::scale(glm::translate(glm::mat4(1.f), {0, 6, 0}), {8, 12, 8}), -1});
    for (int floor = 0; floor < 10; ++floor)
      for (int side = 0; side < 4; ++side) {
        // These calls multiply on the right, so a ledge is scaled first, then pushed out to 4.1,
        // then turned to its side. It spans 3.95 to 4.25 in depth and so overlaps the wall at 4
        // slightly, leaving no gap.
        glm::mat4 m = glm::rotate(glm::mat4(1.f), glm::radians(90.f * side), glm::vec3(0, 1, 0));
        m = glm::translate(m, {0.f, 1.f + floor * 1.1f, 4.1f});
        m = glm::scale(m, {7.5f, 0.15f, 0.3f});
        parts.push_back({ledge.get(), m, -1});
      }
    // One tower and 40 ledges of 12 triangles each make 492 triangles.
    CombineMeshes(*detailed, parts);
  }
  auto simple = primitives::Cube({8, 12, 8});
  auto card = primitives::Quad(8, 12);
  s.meshes.push_back(detailed);
  s.meshes.push_back(simple);
  s.meshes.push_back(card);

  const int palette = 6;
  std::vector<std::span<const MaterialPtr>> mats;
  for (int i = 0; i < palette; ++i) {
    float t = static_cast<float>(i) / palette;
    mats.push_back(List(s, {Mat(s, "Standard", {0.6f + 0.4f * t, 0.55f, 0.5f + 0.3f * (1 - t), 1.f})}));
  }
  auto road = Mat(s, "Standard", {0.3f, 0.3f, 0.32f, 1.f});
  auto roadMesh = primitives::Plane(2000, 2000, 1, 1);
  s.meshes.push_back(roadMesh);

  const int columns = 20;
  std::vector<BatchSource> sources;
  for (int i = 0; i < o.blocks; ++i) {
    int row = i / columns, col = i % columns;
    // Integer division puts column 10 at x = 9 and column 9 at x = -5. With buildings 8 wide, that
    // leaves a street from -1 to 5, and the camera stands in its middle at x = 2.
    float x = (static_cast<float>(col) - columns / 2) * 14.f + 9.f;
    float z = -static_cast<float>(row) * 14.f - 10.f;
    // Varies the height factor from 0.6 to 1.5 in a repeatable way. For example, i = 1 gives 37 %
    // 10 = 7, hence 1.3.
    float scaleY = 0.6f + static_cast<float>((i * 37) % 10) * 0.1f;
    glm::mat4 world = glm::scale(glm::translate(glm::mat4(1.f), {x, 0.f, z}), {1.f, scaleY, 1.f});
    DrawItem it;
    it.world = world;
    it.mesh = detailed.get();
    it.materials = mats[static_cast<std::size_t>(i % palette)];
    if (o.useLods) {
      it.lods = {LodLevel{detailed.get(), 60.f}, LodLevel{simple.get(), 200.f}, LodLevel{card.get(), 450.f}};
      it.lodCount = 3;
    }
    if (o.staticBatch) {
      // Batching always takes the full-detail mesh, and the item built above is dropped along with
      // its levels of detail, so useLods has no effect on this path.
      sources.push_back({detailed.get(), world, it.materials, 0, true, true});
    } else {
      frame.items.push_back(it);
    }
  }
  if (o.staticBatch) {
    StaticBatchOptions bo;
    bo.cellSize = 60.f;
    for (auto& b : StaticBatcher::Combine(sources, bo)) {
      s.meshes.push_back(b.mesh);
      DrawItem it;
      // The vertices are already in world coordinates, so the item's world matrix is left at its
      // default; applying a building's matrix would place it twice.
      it.mesh = b.mesh.get();
      it.materials = List(s, {b.material});
      // The same distance at which the last level of detail ends on the unbatched path.
      it.cullDistance = 450.f;
      frame.items.push_back(it);
    }
  }
  DrawItem ground;
  ground.mesh = roadMesh.get();
  ground.materials = List(s, {road});
  ground.castShadows = false;
  frame.items.push_back(ground);
  for (int i = 0; i < o.lights; ++i) {
    LightItem l;
    l.type = LightType::Point;
    // Lights come in pairs across the street, sharing a z through i / 2: 0 and 1 stand at z = 0, 2
    // and 3 at z = -14.
    l.position = {(i % 2) ? 6.f : -2.f, 5.f, -static_cast<float>(i / 2) * 14.f};
    l.color = {1.f, 0.75f, 0.4f, 1.f};
    l.range = 14.f;
    frame.lights.push_back(l);
  }
}

// Adds each source pixel to the one target cell it falls in, then divides by the number of pixels
// collected. Cells may differ in size: going from 5 to 2 columns, x = 0 to 2 fall in the first and
// 3 to 4 in the second. The input needs four bytes per pixel, and width and height must not be
// zero.
std::vector<std::uint8_t> Downscale(const std::vector<std::uint8_t>& rgba, int width, int height, int w, int h) {
  std::vector<double> acc(static_cast<std::size_t>(w) * h * 4, 0.0);
  std::vector<int> count(static_cast<std::size_t>(w) * h, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      int tx = x * w / width, ty = y * h / height;
      std::size_t t = static_cast<std::size_t>(ty) * w + tx;
      for (int c = 0; c < 4; ++c) acc[t * 4 + c] += rgba[(static_cast<std::size_t>(y) * width + x) * 4 + c];
      ++count[t];
    }
  std::vector<std::uint8_t> out(acc.size());
  // Adding 0.5 rounds to the nearest value. A cell that collected no pixel, which happens when the
  // target is larger than the source, becomes 0 instead of dividing by zero.
  for (std::size_t i = 0; i < count.size(); ++i)
    for (int c = 0; c < 4; ++c)
      out[i * 4 + c] = static_cast<std::uint8_t>(count[i] ? acc[i * 4 + c] / count[i] + 0.5 : 0);
  return out;
}

double ImageDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int width, int height,
                       int w, int h) {
  auto da = Downscale(a, width, height, w, h), db = Downscale(b, width, height, w, h);
  double sum = 0;
  std::size_t n = 0;
  for (std::size_t i = 0; i < da.size(); ++i) {
    // Alpha is left out of both the sum and the count. If red alone differs by 30 everywhere, the
    // result is 10.
    if (i % 4 == 3) continue;
    sum += std::abs(static_cast<int>(da[i]) - static_cast<int>(db[i]));
    ++n;
  }
  // An empty target size leaves nothing to average and counts as no difference.
  return n ? sum / static_cast<double>(n) : 0.0;
}

}  // namespace render::testing
