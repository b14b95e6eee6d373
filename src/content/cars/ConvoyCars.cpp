#include "content/cars/ConvoyCars.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "content/cars/PoliceCars.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "escort/BrakeLight.h"
#include "escort/CarAIControl.h"
#include "escort/CarController.h"
#include "platform/Log.h"
#include "vehicle/PlayerTag.h"
#include "world/props/SeinLight.h"

namespace content::cars {
namespace {

using engine::GameObject;
using glm::vec3;
using namespace body;

// km/h a follower may go above the reference speed at its farthest spacing. The speed limit grows
// from the reference speed with the gap, so below the cruising speed the column settles on a gap
// inside its spacing band instead of snapping between the band's lower edge and full speed. The
// low value keeps that gap near the top of the band at speed: each car steers at the one in front,
// and the longer that line of sight, the less a sideways swing grows down the column.
constexpr float kConvoyTopSpeed = 20.f;
constexpr float kConvoyWander = 0.f;      // m, sideways wander of the steering point: none in a column
constexpr float kConvoyBlinkTime = 0.5f;  // s lit and s dark of the column's hazard blink
constexpr float kConvoyMaxSteer = 40.f;   // degrees at full lock

// The vehicle tunings the convoy vehicles take their mass, collision box and wheels from.
std::string_view TuningName(ConvoyVehicle kind) {
  switch (kind) {
    case ConvoyVehicle::StateSedan: return "Sedan";
    case ConvoyVehicle::OfficialSuv: return "SUV";
    case ConvoyVehicle::TourBus: return "Bus";
    case ConvoyVehicle::EscortSedan: return kPoliceCars[0].name;
    case ConvoyVehicle::EscortSuv: return kPoliceCars[2].name;
    case ConvoyVehicle::LeadCar: return kPoliceCars[1].name;
  }
  return "Sedan";
}

// The police car whose shell and livery an escort wears, or -1 for the convoy's own cars.
int PoliceShell(ConvoyVehicle kind) {
  switch (kind) {
    case ConvoyVehicle::EscortSedan: return 0;
    case ConvoyVehicle::LeadCar: return 1;
    case ConvoyVehicle::EscortSuv: return 2;
    default: return -1;
  }
}

// ---- the convoy's own shells (same station scheme as the police cars)

Shape StateSedanShape() {
  Shape s;
  // Long, heavy three-box saloon with a tall glasshouse and a long boot.
  s.lower = {{2.62f, 0.34f, 0.74f, 0.84f, 0.80f},  {2.48f, 0.27f, 0.86f, 0.92f, 0.91f},
             {1.90f, 0.25f, 0.93f, 0.94f, 0.93f},  {0.90f, 0.25f, 0.97f, 0.95f, 0.94f},
             {-1.20f, 0.25f, 1.00f, 0.95f, 0.94f}, {-2.10f, 0.27f, 1.02f, 0.93f, 0.91f},
             {-2.50f, 0.33f, 0.98f, 0.88f, 0.84f}, {-2.62f, 0.42f, 0.90f, 0.82f, 0.76f}};
  s.zA = 0.98f, s.zB = 0.12f, s.zC = -1.22f, s.zD = -1.86f;
  s.yRoof = 1.52f, s.wRoof = 0.74f;
  s.pillars = {-0.55f};
  s.tyreWidth = 0.23f;
  s.lightBarZ = 0.f;
  s.suv = false;
  s.spoiler = false;
  s.skin.layout = {-2.7f, 2.7f, 0.25f, 1.05f, 0.95f};
  return s;
}

Shape OfficialSuvShape() {
  Shape s;
  // Big square SUV: high bonnet, long flat roof, upright tailgate.
  s.lower = {{2.46f, 0.50f, 0.98f, 0.90f, 0.88f},   {2.33f, 0.40f, 1.10f, 0.95f, 0.95f},
             {1.70f, 0.39f, 1.17f, 0.97f, 0.965f},  {1.00f, 0.39f, 1.20f, 0.97f, 0.965f},
             {-2.00f, 0.39f, 1.23f, 0.97f, 0.965f}, {-2.33f, 0.43f, 1.23f, 0.95f, 0.94f},
             {-2.46f, 0.50f, 1.18f, 0.92f, 0.90f}};
  s.zA = 1.06f, s.zB = 0.30f, s.zC = -2.18f, s.zD = -2.36f;
  s.yRoof = 1.96f, s.wRoof = 0.85f;
  s.pillars = {-0.62f, -1.55f};
  s.tyreWidth = 0.26f;
  s.lightBarZ = 0.f;
  s.suv = true;
  s.spoiler = false;
  s.skin.layout = {-2.5f, 2.5f, 0.39f, 1.25f, 0.98f};
  return s;
}

const Shape& ConvoyShape(ConvoyVehicle kind) {
  static const Shape sedan = StateSedanShape();
  static const Shape suv = OfficialSuvShape();
  const int police = PoliceShell(kind);
  if (police >= 0) return PoliceCarShape(police);
  return kind == ConvoyVehicle::OfficialSuv ? suv : sedan;
}

// Two small poles on the front wings, each with the red-over-white national flag.
void StateFlags(MeshBuilder& m, const Shape& s) {
  const float z = s.lower[1].z - 0.25f;
  const Station wing = LowerAt(s, z);
  const render::Color red{0.85f, 0.06f, 0.08f, 1.f}, white{0.96f, 0.96f, 0.96f, 1.f};
  for (float sx : {-1.f, 1.f}) {
    const vec3 foot(sx * (wing.wBelt - 0.1f), wing.yBelt, z);
    const vec3 top = foot + vec3(0.f, 0.42f, 0.f);
    m.Bar(foot, top, 0.008f, 4, kChrome, 1);
    // The flag streams back from the pole's top: 0.3 m long, 0.2 m tall, red half above.
    m.Box(top + vec3(0.f, -0.05f, -0.15f), {0.006f, 0.1f, 0.3f}, red, 1);
    m.Box(top + vec3(0.f, -0.15f, -0.15f), {0.006f, 0.1f, 0.3f}, white, 1);
  }
}

// A roof light bar: dark base, red lens on the left and blue on the right, each with a lit twin
// (StrobeLOn, StrobeROn) hidden until the strobes run.
void LightBar(engine::World& world, GameObject& body, const Shape& s, const Materials& mats) {
  const float half = s.suv ? 0.62f : 0.55f;
  GameObject& bar = Part(world, "LightBar", body, vec3(0.f, s.yRoof + 0.02f, s.lightBarZ));
  auto lens = [half](float sx, float grow) {
    MeshBuilder m;
    m.Box({sx * (0.09f + (half - 0.09f) * 0.5f), 0.08f, 0.f}, {half - 0.11f + grow, 0.07f + grow, 0.26f + grow},
          render::colors::kWhite, 0, 0.02f);
    return m;
  };
  MeshBuilder base;
  LightBarBase(base, half);
  Draw(bar, base, {mats.plain}, false);
  for (float sx : {-1.f, 1.f}) {
    const bool left = sx < 0;
    Draw(Part(world, left ? "StrobeLOff" : "StrobeROff", bar), lens(sx, 0.f), {left ? mats.redOff : mats.blueOff},
         false);
    GameObject& on = Part(world, left ? "StrobeLOn" : "StrobeROn", bar);
    Draw(on, lens(sx, 0.008f), {left ? mats.redOn : mats.blueOn}, false);
    on.SetActive(false);
  }
}

render::MaterialPtr Paint(ConvoyVehicle kind) {
  const int police = PoliceShell(kind);
  auto paint = std::make_shared<render::Material>("Standard", "Convoy Paint");
  paint->SetColor("_SpecColor", {0.5f, 0.5f, 0.5f, 1.f});
  if (police >= 0) {
    paint->SetFloat("_Glossiness", 0.7f);
    paint->SetMainTexture(SkinTexture(std::string(kPoliceCars[static_cast<size_t>(police)].textureName) + "0"));
  } else if (kind == ConvoyVehicle::StateSedan) {
    paint->SetColor("_Color", {0.035f, 0.035f, 0.04f, 1.f});  // deep gloss black
    paint->SetFloat("_Glossiness", 0.9f);
  } else if (kind == ConvoyVehicle::OfficialSuv) {
    paint->SetColor("_Color", {0.11f, 0.12f, 0.13f, 1.f});  // dark charcoal
    paint->SetFloat("_Glossiness", 0.8f);
  } else {
    paint->SetFloat("_Glossiness", 0.5f);
  }
  return paint;
}

// ---- the tour bus: a tall box with a window band, a livery stripe and a roof unit

constexpr float kBusHalfW = 1.25f, kBusFloor = 0.45f, kBusTop = 3.45f, kBusHalfL = 6.f;
constexpr float kBusWellTop = 1.2f;  // m, the wheel openings' top, above the wheels' tops

// The wheel openings along the bus, front first, as (front z, back z); the rear tandem's two
// axles share one.
std::vector<std::pair<float, float>> BusWells(const vehicle::VehicleTuning* tuning) {
  std::vector<std::pair<float, float>> wells;
  if (!tuning) return wells;
  for (const vehicle::AxleTuning& axle : tuning->axles) {
    const float reach = axle.wheel.radius + 0.12f;
    const std::pair<float, float> well(axle.position + reach, axle.position - reach);
    if (!wells.empty() && well.first >= wells.back().second)
      wells.back().second = std::min(wells.back().second, well.second);
    else
      wells.push_back(well);
  }
  return wells;
}

void SideQuad(MeshBuilder& m, float sx, float z0, float z1, float y0, float y1, render::Color c, int sub, float lift) {
  const float x = sx * (kBusHalfW + lift);
  m.Quad(vec3(x, y0, z0), vec3(x, y0, z1), vec3(x, y1, z1), vec3(x, y1, z0),
         vec3(0.f, (y0 + y1) * 0.5f, (z0 + z1) * 0.5f), c, sub);
}

void EndQuad(MeshBuilder& m, float sz, float halfW, float y0, float y1, render::Color c, int sub, float lift) {
  const float z = sz * (kBusHalfL + lift);
  m.Quad(vec3(-halfW, y0, z), vec3(halfW, y0, z), vec3(halfW, y1, z), vec3(-halfW, y1, z),
         vec3(0.f, (y0 + y1) * 0.5f, 0.f), c, sub);
}

MeshBuilder BusBody(const vehicle::VehicleTuning* tuning) {
  MeshBuilder m;
  const render::Color cream{0.97f, 0.95f, 0.88f, 1.f}, orange{0.98f, 0.47f, 0.08f, 1.f}, teal{0.f, 0.55f, 0.62f, 1.f};
  const render::Color skirt{0.22f, 0.23f, 0.25f, 1.f};
  // A tall box over the wheel tops; below them only the pieces between the wheel openings and a
  // dark core, so the wheels show under the flanks.
  m.Box({0.f, (kBusWellTop + kBusTop) * 0.5f, 0.f}, {kBusHalfW * 2.f, kBusTop - kBusWellTop, kBusHalfL * 2.f}, cream, 0,
        0.16f);
  const std::vector<std::pair<float, float>> wells = BusWells(tuning);
  float front = kBusHalfL;
  for (std::size_t i = 0; i <= wells.size(); ++i) {
    const float back = i < wells.size() ? wells[i].first : -kBusHalfL;
    if (front - back > 0.01f) {
      m.Box({0.f, (kBusFloor + kBusWellTop) * 0.5f, (front + back) * 0.5f},
            {kBusHalfW * 2.f, kBusWellTop - kBusFloor, front - back}, cream, 0);
      for (float sx : {-1.f, 1.f})
        SideQuad(m, sx, back + 0.02f, front - 0.02f, kBusFloor + 0.02f, 0.78f, skirt, 0, 0.008f);
    }
    if (i == wells.size()) break;
    const auto [top, bottom] = std::pair(wells[i].first, wells[i].second);
    m.Box({0.f, (kBusFloor + kBusWellTop) * 0.5f, (top + bottom) * 0.5f}, {1.f, kBusWellTop - kBusFloor, top - bottom},
          kTrimBlack, 1);
    m.Quad(vec3(-kBusHalfW, kBusWellTop - 0.002f, bottom), vec3(kBusHalfW, kBusWellTop - 0.002f, bottom),
           vec3(kBusHalfW, kBusWellTop - 0.002f, top), vec3(-kBusHalfW, kBusWellTop - 0.002f, top),
           vec3(0.f, kBusWellTop + 1.f, (top + bottom) * 0.5f), kTrimBlack, 1);
    front = bottom;
  }
  // Glass: the big windscreen, the rear window, and the side windows between narrow pillars.
  EndQuad(m, 1.f, 1.12f, 1.55f, 3.2f, kGlass, 1, 0.006f);
  EndQuad(m, -1.f, 0.95f, 2.35f, 3.15f, kGlass, 1, 0.006f);
  const int panes = 7;
  const float z0 = -5.5f, z1 = 4.1f, pillar = 0.12f;
  const float pane = (z1 - z0) / static_cast<float>(panes);
  for (float sx : {-1.f, 1.f}) {
    for (int i = 0; i < panes; ++i) {
      const float a = z0 + pane * static_cast<float>(i) + pillar * 0.5f;
      SideQuad(m, sx, a, a + pane - pillar, 2.0f, 3.1f, kGlass, 1, 0.006f);
    }
    // The entrance door on the kerb (left) side; the driver's window on the right.
    if (sx < 0)
      SideQuad(m, sx, 4.3f, 5.35f, 0.62f, 3.1f, kGlass, 1, 0.006f);
    else
      SideQuad(m, sx, 4.35f, 5.7f, 1.75f, 3.1f, kGlass, 1, 0.006f);
    // Livery: an orange band over a thin teal one along the flanks, and a dark skirt.
    const float zDoor = sx < 0 ? 4.2f : 5.85f;
    SideQuad(m, sx, -5.85f, zDoor, 1.4f, 1.78f, orange, 0, 0.008f);
    SideQuad(m, sx, -5.85f, zDoor, 1.22f, 1.36f, teal, 0, 0.008f);
  }
  EndQuad(m, 1.f, 1.15f, 1.22f, 1.42f, orange, 0, 0.008f);
  EndQuad(m, -1.f, 1.15f, 1.4f, 1.78f, orange, 0, 0.008f);
  // The destination sign above the windscreen, bumpers, air conditioning on the roof, mirrors.
  EndQuad(m, 1.f, 0.9f, 3.24f, 3.38f, {0.05f, 0.05f, 0.06f, 1.f}, 1, 0.006f);
  for (float sz : {-1.f, 1.f})
    m.Box({0.f, 0.66f, sz * (kBusHalfL + 0.05f)}, {kBusHalfW * 2.f - 0.05f, 0.36f, 0.14f}, skirt, 0, 0.04f);
  m.Box({0.f, kBusTop + 0.12f, -0.6f}, {1.7f, 0.24f, 3.2f}, {0.86f, 0.87f, 0.88f, 1.f}, 0, 0.08f);
  for (float sx : {-1.f, 1.f}) {
    const vec3 root(sx * (kBusHalfW - 0.05f), 3.1f, kBusHalfL - 0.1f);
    const vec3 head = root + vec3(sx * 0.22f, -0.3f, 0.38f);
    m.Bar(root, head, 0.025f, 4, kTrimBlack, 1);
    m.Box(head + vec3(0.f, -0.2f, 0.f), {0.08f, 0.34f, 0.14f}, kTrimBlack, 1, 0.02f);
  }
  return m;
}

LampLayout BusLamps() {
  LampLayout l;
  l.noseZ = kBusHalfL, l.headY = 0.98f, l.headX = 0.92f, l.headW = 0.2f, l.headH = 0.08f;
  l.tailZ = -kBusHalfL, l.tailY = 1.15f, l.tailX = 1.02f, l.tailW = 0.1f, l.tailH = 0.22f;
  return l;
}

// The body collider counted as one of the column at the toll gates, and the two trigger volumes
// the followers start by (see the header).
void ConvoyColliders(engine::World& world, GameObject& vehicle, const vehicle::BodyTuning& body) {
  GameObject* colliders = RigPart(vehicle, kRigColliders);
  if (!colliders) return;
  GameObject& hull = colliders->GetTransform().GetChild(0)->GetGameObject();
  hull.GetTransform().GetChild(0)->GetGameObject().SetTag(std::string(vehicle::kPlayerTag));
  const float nose = body.boxCenter.z + body.size.z * 0.5f;
  const float tail = body.boxCenter.z - body.size.z * 0.5f;
  GameObject& marker = Part(world, kRearMarker, hull);
  marker.SetTag(std::string(kConvoyRearTag));
  auto& box = marker.AddComponent<engine::BoxCollider>();
  box.SetIsTrigger(true);
  box.SetSize({body.size.x, 1.2f, kRearMarkerDepth});
  box.SetCenter({0.f, 0.9f, tail - kRearMarkerDepth * 0.5f});
  GameObject& trigger = Part(world, kFollowTrigger, *colliders);
  auto& reach = trigger.AddComponent<engine::BoxCollider>();
  reach.SetIsTrigger(true);
  reach.SetSize({body.size.x + 1.f, 2.f, kFollowTriggerReach});
  reach.SetCenter({0.f, 1.f, nose + kFollowTriggerReach * 0.5f});
}

}  // namespace

ConvoyVehicle ConvoySlotVehicle(int escortType, int slot) {
  if (slot <= kConvoyLeadSlot) return ConvoyVehicle::LeadCar;
  if (slot >= kConvoyDignitarySlot) {
    switch (std::clamp(escortType, 0, kEscortTypeCount - 1)) {
      case 0: return ConvoyVehicle::StateSedan;
      case 1: return ConvoyVehicle::OfficialSuv;
      default: return ConvoyVehicle::TourBus;
    }
  }
  return slot % 2 == 1 ? ConvoyVehicle::EscortSedan : ConvoyVehicle::EscortSuv;
}

std::string_view ConvoySlotName(int slot) {
  static constexpr std::string_view kNames[kConvoySlotCount] = {"Lead",    "Escort1", "Escort2", "Escort3",  "Escort4",
                                                                "Escort5", "Escort6", "Escort7", "Dignitary"};
  return kNames[std::clamp(slot, 0, kConvoySlotCount - 1)];
}

ConvoyFollow ConvoyFollowSettings(int escortType, int slot) {
  ConvoyFollow f;
  f.followAI = slot != kConvoyLeadSlot;
  f.startTag = f.followAI ? kConvoyRearTag : vehicle::kPlayerTag;
  // The bus needs a longer gap to stop behind the car in front.
  const bool bus = ConvoySlotVehicle(escortType, slot) == ConvoyVehicle::TourBus;
  f.minDistance = bus ? 12.f : 8.f;
  f.maxDistance = bus ? 24.f : 16.f;
  return f;
}

GameObject& BuildConvoyVehicle(engine::World& world, ConvoyVehicle kind, engine::Transform* parent,
                               std::string_view name) {
  const vehicle::VehicleTuning* tuning = vehicle::BuiltInTuning(TuningName(kind));
  if (!tuning) platform::LogError("convoy vehicle '{}': no tuning '{}' built in", name, TuningName(kind));
  const Materials& mats = SharedMaterials();
  RigSpec spec;
  if (tuning) {
    spec.body = tuning->body;
    spec.axles = tuning->axles;
  } else {
    spec.axles.resize(2);
    spec.axles[0].position = 1.4f;
    spec.axles[1].position = -1.4f;
  }
  auto glass = std::make_shared<render::Material>(*mats.glossy);

  if (kind == ConvoyVehicle::TourBus) {
    spec.tyreWidth = 0.3f;
    spec.wheelSegments = 14;
    spec.lamps = BusLamps();
    GameObject& bus = BuildVehicleRig(world, name, parent, spec, BusBody(tuning), {Paint(kind), glass});
    ConvoyColliders(world, bus, spec.body);
    return bus;
  }

  const Shape& shape = ConvoyShape(kind);
  spec.tyreWidth = shape.tyreWidth;
  spec.lamps = ShellLamps(shape);
  MeshBuilder m(shape.skin.layout);
  BuildShell(m, shape);
  ShellTrim(m, shape, kind == ConvoyVehicle::StateSedan ? kChrome : kGrille);
  if (kind == ConvoyVehicle::StateSedan) StateFlags(m, shape);
  GameObject& car = BuildVehicleRig(world, name, parent, spec, m, {Paint(kind), glass});
  if (PoliceShell(kind) >= 0) LightBar(world, *RigPart(car, kRigBody), shape, mats);
  ConvoyColliders(world, car, spec.body);
  return car;
}

GameObject& BuildConvoy(engine::World& world, int escortType, engine::Transform* parent) {
  escortType = std::clamp(escortType, 0, kEscortTypeCount - 1);
  GameObject& group = world.CreateObject(std::string(kEscortTypeNames[escortType]), parent);
  float nose = 0.f;  // m, where the next vehicle's nose goes along the column
  for (int slot = 0; slot < kConvoySlotCount; ++slot) {
    const ConvoyVehicle kind = ConvoySlotVehicle(escortType, slot);
    GameObject& v = BuildConvoyVehicle(world, kind, &group.GetTransform(), ConvoySlotName(slot));
    const vehicle::VehicleTuning* tuning = vehicle::BuiltInTuning(TuningName(kind));
    const vehicle::BodyTuning body = tuning ? tuning->body : vehicle::BodyTuning{};
    const float front = body.boxCenter.z + body.size.z * 0.5f;
    v.GetTransform().SetLocalPosition({0.f, 0.f, nose - front});
    nose -= body.size.z + kConvoySpawnGap;
    AttachConvoyDriver(v, ConvoyFollowSettings(escortType, slot));
  }
  return group;
}

void AttachConvoyDriver(GameObject& vehicle, const ConvoyFollow& follow) {
  // The controller first: the driver finds it when it wakes.
  auto& controller = vehicle.AddComponent<escort::CarController>();
  controller.topSpeed = kConvoyTopSpeed;
  // Full lock well beyond a random car's: a follower must answer the car in front's line quickly,
  // or its own lag swings wider with each car down the column.
  controller.maxSteerAngle = kConvoyMaxSteer;
  if (const auto* body = vehicle.GetComponent<engine::Rigidbody>())
    controller.centreOfMassOffset = body->CenterOfMass();
  GameObject* colliders = RigPart(vehicle, kRigWheelColliders);
  GameObject* wheels = RigPart(vehicle, kRigWheels);
  for (int i = 0; i < escort::CarController::kWheelCount; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (colliders && i < colliders->GetTransform().ChildCount()) {
      GameObject& w = colliders->GetTransform().GetChild(i)->GetGameObject();
      if (auto* wheel = w.GetComponent<engine::WheelCollider>())
        controller.wheelColliders[k] = engine::Ref<engine::WheelCollider>(*wheel);
    }
    if (wheels && i < wheels->GetTransform().ChildCount())
      controller.wheelMeshes[k] = engine::Ref<GameObject>(wheels->GetTransform().GetChild(i)->GetGameObject());
  }
  auto& driver = vehicle.AddComponent<escort::CarAIControl>();
  driver.isAIdriving = false;  // until the car it follows reaches it, or the mission starts it
  driver.isFollowAI = follow.followAI;
  driver.playerTag = std::string(follow.startTag);
  driver.minDistance = follow.minDistance;
  driver.maxDistance = follow.maxDistance;
  // A convoy vehicle moves only as the player's car leads it: with no player's car at the head of
  // its column (a convoy standing on its own) it stays put rather than drive off by itself.
  driver.freeDriveSpeed = 0.f;
  driver.freeDriveTorque = 0.f;
  // A column keeps to its lane: its steering point does not wander as a random car's does.
  driver.lateralAvoidDistance = kConvoyWander;
  if (GameObject* brakes = RigPart(vehicle, kRigBrakeLights)) brakes->AddComponent<escort::BrakeLight>();
  // The column's hazard blink while it drives; an escorting police car's light bar alternates with it.
  if (GameObject* signals = RigPart(vehicle, kRigSignalLights)) {
    auto& blink = signals->AddComponent<world::SeinLight>();
    blink.seinMaxTime = kConvoyBlinkTime;
    GameObject* body = RigPart(vehicle, kRigBody);
    engine::Transform* left = body ? body->GetTransform().Find("LightBar/StrobeLOn") : nullptr;
    engine::Transform* right = body ? body->GetTransform().Find("LightBar/StrobeROn") : nullptr;
    if (left && right) {
      blink.useStrobo = true;
      blink.stroboObjs = {&left->GetGameObject(), &right->GetGameObject()};
    }
  }
}

}  // namespace content::cars
