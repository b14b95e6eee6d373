#include "content/maps/scene/TrafficCarModels.h"

#include "content/maps/MeshData.h"
#include "content/maps/scene/MapMaterials.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/LensFlare.h"
#include "escort/TSSirineTrigger.h"
#include "traffic/VehicleType.h"
#include "traffic/components/TrafficSpawner.h"
#include "world/props/FixedLensFlare.h"

#include <map>
#include <memory>
#include <string>

namespace content::maps {
namespace {

constexpr float kGlareAtOneMetre = 40.f;  // brightness x metres: written from 20 m (2) out to 50 m (0.8)
constexpr float kGlareHalfAngle = 50.f;   // degrees off the car's axis the glare is seen within

glm::vec4 Linear(float r, float g, float b) { return {r * r, g * g, b * b, 1.f}; }

// One mesh per type, shared by every car of it; the far level is a plain box.
struct Model {
  render::MeshPtr near, far;
  render::MeshPtr lights;  // head and tail lamps, tagged "CarLight" (on at night)
};

render::MeshPtr ToMesh(const MeshData& d, const std::string& name) {
  auto m = std::make_shared<render::Mesh>(name);
  m->SetVertices(d.positions);
  m->SetNormals(d.normals);
  m->SetUVs(d.uvs);
  m->SetColors(d.colors);
  m->SetTriangles(d.indices);
  return m;
}

Model Build(const traffic::VehicleType& t) {
  MeshData body, box, lamps;
  const float L = t.length, W = t.width, H = t.height;
  const glm::vec4 paint(t.bodyColour, 1.f);
  const glm::vec4 glass = Linear(0.18f, 0.24f, 0.3f);
  const glm::vec4 tyre = Linear(0.08f, 0.08f, 0.09f);
  const bool bike = t.body == traffic::VehicleBody::Bike;
  const bool boxy = t.body == traffic::VehicleBody::Van;
  const bool lorry = t.body == traffic::VehicleBody::Lorry;
  const bool truck = lorry || t.body == traffic::VehicleBody::Pickup;
  if (bike) {
    body.AddBox({0, 0.35f, 0}, {0.3f, 0.5f, L * 0.8f}, 0.f, paint);
    body.AddBox({0, 0.85f, -0.2f}, {0.35f, 0.6f, 0.5f}, 0.f, Linear(0.25f, 0.25f, 0.3f));  // rider
    body.AddBlob({0, 1.55f, -0.15f}, {0.16f, 0.18f, 0.16f}, Linear(0.9f, 0.9f, 0.9f));     // helmet
    for (float z : {-L * 0.38f, L * 0.38f}) body.AddBox({0, 0.f, z}, {0.12f, 0.6f, 0.6f}, 0.f, tyre);
    lamps.AddBox({0, 0.7f, L * 0.45f}, {0.15f, 0.12f, 0.05f}, 0.f, glm::vec4(1.f, 0.95f, 0.8f, 1.f));
  } else {
    const float clearance = 0.3f;
    float lower = H * (boxy ? 0.45f : 0.5f);
    body.AddBox({0, clearance, 0}, {W, lower - clearance, L}, 0.f, paint);
    if (truck) {
      float cab = L * (lorry ? 0.28f : 0.35f);
      body.AddBox({0, lower, L * 0.5f - cab * 0.5f}, {W * 0.95f, H - lower, cab}, 0.f, paint);
      body.AddBox({0, lower + 0.1f, L * 0.5f - cab * 0.5f + 0.02f}, {W * 0.9f, (H - lower) * 0.6f, cab * 0.95f}, 0.f,
                  glass);
      if (lorry)  // cargo box
        body.AddBox({0, lower, -cab * 0.5f}, {W, H - lower + 0.2f, L - cab - 0.3f}, 0.f, Linear(0.85f, 0.85f, 0.8f));
    } else {
      float cabinLen = boxy ? L * 0.92f : L * 0.55f;
      float cabinZ = boxy ? 0.f : -L * 0.05f;
      body.AddBox({0, lower, cabinZ}, {W * 0.92f, H - lower, cabinLen}, 0.f, paint);
      // Windows: a dark band around the cabin.
      body.AddBox({0, lower + (H - lower) * 0.25f, cabinZ}, {W * 0.93f, (H - lower) * 0.55f, cabinLen * 1.01f}, 0.f,
                  glass);
      if (t.roofSign) body.AddBox({0, H, cabinZ}, {0.5f, 0.2f, 0.25f}, 0.f, Linear(0.95f, 0.9f, 0.5f));
      if (t.sideStripe)
        body.AddBox({0, lower - 0.25f, 0}, {W * 1.01f, 0.18f, L * 0.9f}, 0.f, Linear(0.95f, 0.85f, 0.2f));
    }
    const float r = t.wheelRadius;
    for (float sx : {-1.f, 1.f})
      for (float z : {-L * 0.33f, L * 0.33f})
        body.AddBox({sx * (W * 0.5f - 0.12f), 0.f, z}, {0.26f, r * 2.f, r * 2.f}, 0.f, tyre);
    for (float sx : {-1.f, 1.f}) {
      lamps.AddBox({sx * W * 0.35f, lower - 0.2f, L * 0.5f}, {0.3f, 0.15f, 0.05f}, 0.f,
                   glm::vec4(1.f, 0.95f, 0.8f, 1.f));
      lamps.AddBox({sx * W * 0.38f, lower - 0.2f, -L * 0.5f}, {0.25f, 0.15f, 0.05f}, 0.f,
                   glm::vec4(0.9f, 0.1f, 0.08f, 1.f));
    }
  }
  box.AddBox({0, 0.2f, 0}, {W, H - 0.2f, L}, 0.f, paint);
  return {ToMesh(body, t.name), ToMesh(box, t.name + " far"), ToMesh(lamps, t.name + " lamps")};
}

}  // namespace

void RegisterTrafficCarTemplates(engine::World& world) {
  static std::map<std::string, Model> models;
  const std::vector<traffic::VehicleType> types = traffic::DefaultVehicleTypes();
  for (size_t i = 0; i < types.size(); ++i) {
    const traffic::VehicleType t = types[i];
    if (!models.count(t.name)) models[t.name] = Build(t);
    const Model& model = models[t.name];
    const int type = static_cast<int>(i);
    world.RegisterTemplate(traffic::kTrafficCarTemplatePrefix + t.name, [t, type, model](engine::GameObject& root) {
      engine::GameObject& collider = traffic::BuildTrafficCarBase(root, type);
      if (auto* body = root.GetComponent<engine::Rigidbody>()) body->SetMass(t.length * 300.f);  // kg
      auto& box = collider.AddComponent<engine::BoxCollider>();
      box.SetSize({t.width, t.height, t.length});
      box.SetCenter({0, t.height * 0.5f, 0});
      // Giving way to the siren: about 29 degrees out over half a second, 6 m on at 8 m/s, which
      // puts the car some 2.3 m to the side, out of the police car's way.
      auto& giveWay = root.AddComponent<escort::TSSirineTrigger>();
      giveWay.fwdDistance = 4.f;
      giveWay.turnDistance = 2.2f;
      giveWay.turnTime = 0.5f;
      giveWay.destTime = 0.8f;
      // The model hangs under "Body", the first child, like the game's other cars.
      engine::Transform* bodyObject = root.GetTransform().GetChild(0);
      engine::World& w = engine::World::Instance();
      engine::GameObject& look = w.CreateObject("Model", bodyObject);
      look.AddComponent<engine::MeshFilter>().SetSharedMesh(model.near);
      auto& renderer = look.AddComponent<engine::MeshRenderer>();
      renderer.SetSharedMaterial(MapMaterial("Vehicle"));
      renderer.SetLods({{model.near, 120.f}, {model.far, 450.f}});
      engine::GameObject& lamps = w.CreateObject("Lamps", bodyObject);
      lamps.SetTag("CarLight");
      lamps.AddComponent<engine::MeshFilter>().SetSharedMesh(model.lights);
      lamps.AddComponent<engine::MeshRenderer>().SetSharedMaterial(MapMaterial("Glow"));
      lamps.GetComponent<engine::MeshRenderer>()->cullDistance = 250.f;
      // The head lamps' glare at night, for a viewer ahead of the car: full at 20 m, fading to 0.8
      // at 50 m, gone from beside and behind. Each glare faces back along the car, so a viewer
      // straight ahead looks along its axis.
      const bool bike = t.body == traffic::VehicleBody::Bike;
      const float lampY = bike ? 0.7f : t.height * (t.body == traffic::VehicleBody::Van ? 0.45f : 0.5f) - 0.2f;
      const float sides[2] = {-1.f, 1.f};
      for (int i = bike ? 1 : 0; i < 2; ++i) {
        const float sx = bike ? 0.f : sides[i];
        const float y = lampY;
        engine::GameObject& glare = w.CreateObject(sx < 0.f ? "HeadGlareL" : "HeadGlareR", &lamps.GetTransform());
        glare.GetTransform().SetLocalPosition({sx * t.width * 0.35f, y, t.length * 0.5f + 0.05f});
        glare.GetTransform().SetLocalEulerAngles({0.f, 180.f, 0.f});
        auto& flare = glare.AddComponent<engine::LensFlare>();
        flare.color = {1.f, 0.95f, 0.8f, 1.f};
        flare.size = 0.035f;
        auto& dim = glare.AddComponent<world::FixedLensFlare>();
        dim.BrightnessMultiplier = kGlareAtOneMetre;
        dim.MinHeadlightAngle = -kGlareHalfAngle;
        dim.MaxHeadlightAngle = kGlareHalfAngle;
      }
      lamps.SetActive(false);
    });
  }
}

}  // namespace content::maps
