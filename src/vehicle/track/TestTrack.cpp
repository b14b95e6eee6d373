/*
 * Builds the whole test scene in code, with no scene asset: RegisterTestTrackScene hands the world
 * a builder, and BuildTrack runs when the scene is built. It lays out light, ground and obstacles
 * first, then the car, its camera and last the HUD, which needs references to both. The car's
 * controller must be set up before DressCar, because the boxes and wheels are sized from its
 * tuning. On-screen controls write to named axes and buttons and never call the car, while the
 * readout polls the controller and camera each frame.
 */
#include "vehicle/track/TestTrack.h"

#include <cmath>
#include <string>

#include <fmt/core.h>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/audio/AudioListener.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "gui/Widgets.h"
#include "input/ControlNames.h"
#include "input/OnScreenButton.h"
#include "input/SteeringWheel.h"
#include "input/TouchPad.h"
#include "render/Primitives.h"
#include "vehicle/PlayerTag.h"
#include "vehicle/VehicleCamera.h"
#include "vehicle/VehicleController.h"
#include "vehicle/VehicleSound.h"
#include "vehicle/VehicleStateSection.h"
#include "vehicle/track/TrackDriverInput.h"

namespace vehicle {
namespace {

using engine::GameObject;
using engine::World;

// The ground is centred on the origin, so its edges lie 400 m out in x and z.
constexpr float kGroundSize = 800.f;  // m
const render::Color kGrass{0.36f, 0.55f, 0.3f, 1.f};
const render::Color kAsphalt{0.23f, 0.24f, 0.26f, 1.f};
const render::Color kMarking{0.92f, 0.92f, 0.88f, 1.f};
const render::Color kCone{0.95f, 0.45f, 0.1f, 1.f};
const render::Color kRamp{0.62f, 0.6f, 0.55f, 1.f};
const render::Color kPoliceWhite{0.94f, 0.95f, 0.96f, 1.f};
const render::Color kPoliceBlue{0.1f, 0.18f, 0.45f, 1.f};
const render::Color kTyre{0.08f, 0.08f, 0.09f, 1.f};
const render::Color kGlass{0.15f, 0.2f, 0.28f, 1.f};

// One material is made on the first call and shared by everything Draw touches, so changing its
// colour would tint the whole track and the car.
render::MaterialPtr Plain() {
  static const render::MaterialPtr material = [] {
    auto m = std::make_shared<render::Material>("Standard", "TrackPlain");
    m->SetMainColor(render::colors::kWhite);  // the meshes carry their colours
    return m;
  }();
  return material;
}

void Draw(GameObject& go, render::MeshPtr mesh) {
  go.AddComponent<engine::MeshFilter>().SetSharedMesh(std::move(mesh));
  go.AddComponent<engine::MeshRenderer>().SetSharedMaterial(Plain());
}

// A box that is seen and, unless told otherwise, collides.
GameObject& Block(World& w, const std::string& name, glm::vec3 centre, glm::vec3 size, render::Color color,
                  glm::quat rotation = glm::quat(1.f, 0.f, 0.f, 0.f), bool solid = true) {
  // Drawn box and collider take the same size, so a solid block is hit exactly where it is seen.
  GameObject& go = w.CreateObject(name);
  go.GetTransform().SetPositionAndRotation(centre, rotation);
  Draw(go, render::primitives::Cube(size, color));
  if (solid) go.AddComponent<engine::BoxCollider>().SetSize(size);
  return go;
}

void BuildGround(World& w) {
  GameObject& ground = w.CreateObject("Ground");
  // The box is 1 m thick, so its centre at -0.5 puts the driving surface at y = 0. The grass child
  // is raised by 0.5 to lie on that surface.
  ground.GetTransform().SetPosition({0.f, -0.5f, 0.f});
  ground.AddComponent<engine::BoxCollider>().SetSize({kGroundSize, 1.f, kGroundSize});
  GameObject& grass = w.CreateObject("Grass", &ground.GetTransform());
  grass.GetTransform().SetLocalPosition({0.f, 0.5f, 0.f});
  Draw(grass, render::primitives::Plane(kGroundSize, kGroundSize, 8, 8, kGrass));

  // The straight: 400 m of asphalt with a centre line, the car starts at its south end.
  Block(w, "Straight", {0.f, 0.01f, 100.f}, {16.f, 0.02f, 400.f}, kAsphalt, {1, 0, 0, 0}, false);
  // Dashes run from z = -95 to 295 in 10 m steps, inside the asphalt's -100 to 300. The asphalt's
  // top is at 0.02 m and a dash fills 0.02 to 0.03 m, so it shows above it. Neither is solid: the
  // car rolls on the ground box and meets no edge.
  for (int i = 0; i < 40; ++i)
    Block(w, "Centre Line", {0.f, 0.025f, -95.f + 10.f * float(i)}, {0.2f, 0.01f, 4.f}, kMarking, {1, 0, 0, 0}, false);
}

void BuildRamp(World& w) {
  // A 12 degree ramp up to a 1.5 m deck, and down again, beside the straight.
  const float angle = glm::radians(12.f);
  const float length = 7.2f;
  const glm::vec3 size{6.f, 0.4f, length};
  // Half the climb of one slope: sin 12° * 3.6 m is about 0.75 m. The deck's centre at 2 * rise -
  // 0.2 plus half its 0.4 m thickness puts its top at about 1.5 m.
  const float rise = std::sin(angle) * length * 0.5f;
  // A negative turn about x lifts the +z end, so this slope climbs northwards; the down slope uses
  // the opposite sign.
  Block(w, "Ramp Up", {-30.f, rise - 0.1f, 40.f}, size, kRamp, glm::angleAxis(-angle, glm::vec3(1, 0, 0)));
  // With a 7.2 m slope the deck's centre is at z = 46.6 and it spans 43.6 to 49.6; the down slope
  // is centred at 53.2. Changing length moves both along.
  Block(w, "Ramp Deck", {-30.f, 2.f * rise - 0.2f, 40.f + length * 0.5f + 3.f}, {6.f, 0.4f, 6.f}, kRamp);
  Block(w, "Ramp Down", {-30.f, rise - 0.1f, 40.f + length + 6.f}, size, kRamp,
        glm::angleAxis(angle, glm::vec3(1, 0, 0)));
}

void BuildSlalom(World& w) {
  // Cones every 18 m on the straight's centre line; they can be knocked over.
  for (int i = 0; i < 8; ++i) {
    GameObject& cone = w.CreateObject("Cone");
    // 0.36 is half the 0.72 m capsule height, so a cone starts standing on the ground rather than
    // dropping or being pushed out of it. The row runs from z = 60 to 186.
    cone.GetTransform().SetPosition({0.f, 0.36f, 60.f + 18.f * float(i)});
    Draw(cone, render::primitives::Cylinder(0.18f, 0.7f, 10, kCone));
    cone.AddComponent<engine::CapsuleCollider>().SetRadius(0.2f);
    cone.GetComponent<engine::CapsuleCollider>()->SetHeight(0.72f);
    cone.AddComponent<engine::Rigidbody>().SetMass(4.f);
  }
}

void BuildSkidPad(World& w) {
  // A round pad 70 m across east of the straight, ringed with cones at 25 m.
  GameObject& pad = w.CreateObject("Skid Pad");
  // With a 35 m radius the pad covers x = 35 to 105, clear of the straight, which ends at x = 8.
  // It is only drawn; the ground box carries the car.
  pad.GetTransform().SetPosition({70.f, 0.01f, 60.f});
  Draw(pad, render::primitives::Cylinder(35.f, 0.02f, 48, kAsphalt));
  for (int i = 0; i < 24; ++i) {
    // Markers stand 15° apart, about 6.5 m along the ring: i = 6 gives 90° and lands at x = 70, z
    // = 85. They are not solid, so the car passes through them.
    const float a = 6.2831853f * float(i) / 24.f;
    Block(w, "Pad Marker", {70.f + 25.f * std::cos(a), 0.15f, 60.f + 25.f * std::sin(a)}, {0.3f, 0.3f, 0.3f}, kCone,
          {1, 0, 0, 0}, false);
  }
}

// A recognisable police car out of boxes: white body, blue stripe, dark glass, four wheels that
// follow the wheel colliders.
void DressCar(World& w, GameObject& car, VehicleController& controller) {
  // Needs a controller that has been through Setup. The boxes below are drawn only and get no
  // colliders here.
  const VehicleTuning& t = controller.Tuning();
  const glm::vec3 size = t.body.size;
  GameObject& body = w.CreateObject("Body", &car.GetTransform());
  // Measured in box heights from the box centre, the body spans -0.425 to 0.125. The cabin, 0.45
  // above the body's centre, spans 0.1 to 0.5: it sinks slightly into the body and its roof meets
  // the top of the collision box.
  body.GetTransform().SetLocalPosition(t.body.boxCenter - glm::vec3(0.f, size.y * 0.15f, 0.f));
  Draw(body, render::primitives::Cube({size.x, size.y * 0.55f, size.z}, kPoliceWhite));
  GameObject& stripe = w.CreateObject("Stripe", &body.GetTransform());
  // 2 cm wider than the body, so the stripe stands 1 cm proud of each side instead of sharing its
  // surface and flickering.
  Draw(stripe, render::primitives::Cube({size.x + 0.02f, size.y * 0.12f, size.z * 0.8f}, kPoliceBlue));
  GameObject& cabin = w.CreateObject("Cabin", &body.GetTransform());
  cabin.GetTransform().SetLocalPosition({0.f, size.y * 0.45f, -size.z * 0.06f});
  Draw(cabin, render::primitives::Cube({size.x * 0.86f, size.y * 0.4f, size.z * 0.48f}, kGlass));
  GameObject& bar = w.CreateObject("Light Bar", &cabin.GetTransform());
  bar.GetTransform().SetLocalPosition({0.f, size.y * 0.23f, 0.f});
  Draw(bar, render::primitives::Cube({size.x * 0.6f, 0.08f, 0.25f}, kPoliceBlue));

  for (int i = 0; i < controller.WheelCount(); ++i) {
    const float radius = controller.Wheel(i)->settings.radius;
    GameObject& wheel = w.CreateObject("Wheel Visual", &car.GetTransform());
    GameObject& tyre = w.CreateObject("Tyre", &wheel.GetTransform());
    // The turn sits on the tyre child and not on the wheel object the controller receives, so a
    // pose written to the wheel leaves the tyre's own turn intact.
    tyre.GetTransform().SetLocalRotation(glm::angleAxis(glm::radians(90.f), glm::vec3(0, 0, 1)));  // axle along x
    Draw(tyre, render::primitives::Cylinder(radius, 0.24f, 14, kTyre));
    controller.SetWheelVisual(i, &wheel.GetTransform());
  }
}

void BuildHud(VehicleController& car, VehicleCamera& camera, bool controls) {
  GameObject& canvas = gui::CreateCanvas("Track HUD", 10);
  gui::Text& readout = gui::CreateText(std::string(kTrackHudTextName), canvas, TrackReadout(0.f, 1, 0.f), 34.f,
                                       {0.5f, 0.f}, {0.f, 40.f}, {900.f, 50.f});
  readout.horizontal = gui::HorizontalAlign::Center;
  readout.outlineColor = render::Color32{0, 0, 0, 200};
  gui::Text& view = gui::CreateText("CameraModeText", canvas, "1/5", 28.f, {1.f, 0.f}, {-70.f, 40.f}, {120.f, 40.f});
  view.horizontal = gui::HorizontalAlign::Center;

  // Lives on the canvas and holds Refs that are checked every frame, so a line whose text or
  // source is gone is simply not updated.
  struct Readout final : engine::Component {
    engine::Ref<gui::Text> text, viewText;
    engine::Ref<VehicleController> car;
    engine::Ref<VehicleCamera> camera;
    void Update() override {
      VehicleController* c = car.Get();
      // Speed is in m/s and the readout wants km/h: 25 m/s becomes 90.
      if (gui::Text* t = text.Get(); t && c) t->SetText(TrackReadout(c->Speed() * 3.6f, c->Gear(), c->EngineRpm()));
      // ViewIndex counts from 0, so the first view reads "1/5".
      if (gui::Text* v = viewText.Get(); v && camera) v->SetText(fmt::format("{}/5", camera->ViewIndex() + 1));
    }
  };
  auto& r = canvas.AddComponent<Readout>();
  r.text = engine::Ref<gui::Text>(readout);
  r.viewText = engine::Ref<gui::Text>(view);
  r.car = engine::Ref<VehicleController>(car);
  r.camera = engine::Ref<VehicleCamera>(camera);

  // Both text lines exist by now, so they show without the controls; the orbit pad is left out
  // along with the pedals.
  if (!controls) return;
  namespace c = input::controls;
  // The pedals feed the same axis names TrackDriverInput reads, which is their only link to the
  // car. At 150 wide and 180 apart, neighbours keep a gap of 30.
  auto pedal = [&](const char* name, const char* sprite, std::string_view axis, glm::vec2 offset) {
    gui::Image& img = gui::CreateImage(name, canvas, sprite, {1.f, 1.f}, offset, {150.f, 210.f});
    auto& b = img.GetGameObject().AddComponent<input::OnScreenButton>();
    b.axisName = std::string(axis);
  };
  pedal("Gas", "gas_pedal", c::kGas, {-110.f, -150.f});
  pedal("Brake", "brake_pedal", c::kBrake, {-290.f, -150.f});
  pedal("HandBrake", "pedal_plate", c::kHandBrake, {-470.f, -120.f});
  gui::Image& cam = gui::CreateImage("Camera", canvas, "camera", {1.f, 0.f}, {-70.f, 110.f}, {100.f, 100.f});
  cam.GetGameObject().AddComponent<input::OnScreenButton>().buttonName = std::string(c::kCamera);
  gui::Image& wheel =
      gui::CreateImage("SteeringWheel", canvas, "steering_wheel", {0.f, 1.f}, {190.f, -190.f}, {300.f, 300.f});
  wheel.GetGameObject().AddComponent<input::SteeringWheel>().SetMaximumAngle(
      input::SteeringWheel::MaximumAngleForSensitivity(100.f));
  gui::Image& pad = gui::CreateImage("OrbitPad", canvas, {}, {0.5f, 0.5f}, {0.f, -40.f}, {700.f, 420.f});
  // Zero alpha hides the pad; it is there to take touches.
  pad.color = {255, 255, 255, 0};
  auto& touch = pad.GetGameObject().AddComponent<input::TouchPad>();
  // The name comes from the camera, so pad and camera agree on it without a second constant.
  touch.buttonName = camera.touchPadButton;
}

void BuildTrack(World& w, const TestTrackOptions& options) {
  GameObject& sun = w.CreateObject("Sun");
  // The right-hand factor applies first: a 50° pitch about x, then a 35° turn about the vertical.
  sun.GetTransform().SetRotation(glm::angleAxis(glm::radians(35.f), glm::vec3(0, 1, 0)) *
                                 glm::angleAxis(glm::radians(50.f), glm::vec3(1, 0, 0)));
  auto& light = sun.AddComponent<engine::Light>();
  light.type = render::LightType::Directional;
  light.intensity = 1.1f;
  light.shadows = engine::LightShadows::Hard;

  BuildGround(w);
  BuildRamp(w);
  BuildSlalom(w);
  BuildSkidPad(w);

  const VehicleTuning* tuning = BuiltInTuning(options.car);
  // An unknown car name falls back to "MZ6". The result is dereferenced unchecked below, so that
  // tuning must stay built in.
  if (!tuning) tuning = BuiltInTuning("MZ6");
  GameObject& car = w.CreateObject("Player");
  car.SetTag(std::string(kPlayerTag));
  // 20 m in from the south end of the asphalt and slightly above the ground.
  car.GetTransform().SetPosition({0.f, 0.1f, -80.f});
  auto& controller = car.AddComponent<VehicleController>();
  controller.Setup(*tuning);
  car.AddComponent<TrackDriverInput>();
  car.AddComponent<VehicleStateSection>();
  auto& sound = car.AddComponent<VehicleSound>();
  // The order of the four clips matters, as they are passed by position.
  if (options.clips)
    sound.SetClips({options.clips("EngineLoop"), options.clips("Skid"), options.clips("Wind"), options.clips("Thump")});
  DressCar(w, car, controller);

  GameObject& rig = w.CreateObject("Main Camera");
  rig.SetTag("MainCamera");
  auto& cam = rig.AddComponent<engine::Camera>();
  cam.fieldOfView = 60.f;
  cam.nearClipPlane = 0.1f;
  cam.farClipPlane = 1500.f;
  rig.AddComponent<engine::AudioListener>();
  auto& vehicleCamera = rig.AddComponent<VehicleCamera>();
  vehicleCamera.Follow(&car);

  BuildHud(controller, vehicleCamera, options.onScreenControls);
}

}  // namespace

std::string TrackReadout(float speedKmh, int gear, float rpm) {
  const std::string g = gear < 0 ? "R" : std::to_string(gear);
  // Speeds under 0.5 km/h either way print as 0; otherwise -0.3 would come out as "-0". Reversing
  // still shows its sign, as in "Speed -5 km/h   Gear R".
  return fmt::format("Speed {:.0f} km/h   Gear {}   RPM {:.0f}", std::fabs(speedKmh) < 0.5f ? 0.f : speedKmh, g, rpm);
}

void RegisterTestTrackScene(World& world, TestTrackOptions options) {
  // The options are copied into the builder, but the world is held by reference and must outlive
  // it.
  world.RegisterSceneBuilder(std::string(kTestTrackScene), [&world, options] { BuildTrack(world, options); });
}

}  // namespace vehicle
