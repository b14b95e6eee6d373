#include "content/maps/scene/TrafficSignalHead.h"

#include "content/maps/MeshData.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "render/Material.h"
#include "traffic/components/TrafficSpawner.h"

namespace content::maps {
namespace {

render::MeshPtr LampMesh() {
  static render::MeshPtr mesh = [] {
    MeshData d;
    d.AddBox({0, -0.16f, 0}, {0.3f, 0.32f, 0.12f}, 0.f, glm::vec4(1.f));
    auto m = std::make_shared<render::Mesh>("SignalLamp");
    m->SetVertices(d.positions);
    m->SetNormals(d.normals);
    m->SetUVs(d.uvs);
    m->SetColors(d.colors);
    m->SetTriangles(d.indices);
    return m;
  }();
  return mesh;
}

render::MaterialPtr LampMaterial(glm::vec4 colour, const char* name) {
  auto m = std::make_shared<render::Material>("Unlit/Color", name);
  m->SetMainColor(colour);
  return m;
}

}  // namespace

void TrafficSignalHead::BuildLamps() {
  engine::World& world = engine::World::Instance();
  static render::MaterialPtr red = LampMaterial({1.f, 0.1f, 0.05f, 1.f}, "SignalRed");
  static render::MaterialPtr green = LampMaterial({0.1f, 1.f, 0.35f, 1.f}, "SignalGreen");
  // The head's local +z is the way its traffic arrives and the head sits 0.2 m in front of its
  // housing: the lamps go on the face its drivers look at, just proud of the housing.
  auto lamp = [&](const char* name, float y, const render::MaterialPtr& mat) {
    engine::GameObject& go = world.CreateObject(name, &GetTransform());
    go.GetTransform().SetLocalPosition({0.f, y, -0.07f});
    go.AddComponent<engine::MeshFilter>().SetSharedMesh(LampMesh());
    go.AddComponent<engine::MeshRenderer>().SetSharedMaterial(mat);
    return &go;
  };
  m_red = lamp("Red", 0.4f, red);
  m_green_lamp = lamp("Green", -0.4f, green);
}

namespace {

// One spawner drives the lights of the loaded environment. A city has hundreds of signal heads,
// so the spawner is looked up once per frame for all of them, not once per head.
traffic::TrafficSpawner* CurrentSpawner() {
  static engine::Ref<traffic::TrafficSpawner> cached;
  static std::uint64_t searchedFrame = ~std::uint64_t{0};
  traffic::TrafficSpawner* spawner = cached.Get();
  const std::uint64_t frame = engine::Time::FrameCount();
  if (!spawner && searchedFrame != frame) {
    searchedFrame = frame;
    spawner = engine::World::Instance().FindObjectOfType<traffic::TrafficSpawner>();
    cached = spawner;
  }
  return spawner;
}

}  // namespace

void TrafficSignalHead::Update() {
  bool green = false;
  if (auto* spawner = CurrentSpawner()) {
    if (const traffic::TrafficSim* sim = spawner->Sim()) {
      const auto& signals = sim->Signals();
      if (signalJunction >= 0 && signalJunction < static_cast<int>(signals.size()))
        green = signals[static_cast<size_t>(signalJunction)].OpenApproach() == approach;
    }
  }
  if (green == m_green && !m_first) return;
  m_first = false;
  m_green = green;
  if (auto* r = m_red.Get()) r->SetActive(!green);
  if (auto* g = m_green_lamp.Get()) g->SetActive(green);
}

}  // namespace content::maps
