#pragma once
// A police car for the equipment tests: every named child of the car model, sounds with short
// clips on a null audio server (so playing and stopping is real), a vehicle stand-in that records
// what the input writes, a fake HUD (the car's ICarHud) recording its calls, a profile holder and
// an in-memory preference store. The sky clock (the moon the lamps glow with) and the drive's
// camera (the driver's-seat view) are real ones, added when a test asks for them; until then the
// car drives on its own. Frames are stepped by hand with the input snapshot taken first.
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <fmt/core.h>
#include "audio/AudioServer.h"
#include "audio/Clip.h"

#include "drive/GameManager.h"
#include "engine/Extension.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/World.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/render/LensFlare.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Projector.h"
#include "flow/Prefs.h"
#include "input/Input.h"
#include "platform/Preferences.h"
#include "profile/DataManager.h"
#include "vehicle/VehicleCamera.h"
#include "world/car/CarDrive.h"
#include "world/car/CarPartNames.h"
#include "world/car/HudControlNames.h"
#include "world/car/ICarHud.h"
#include "world/car/VehicleControls.h"
#include "world/car/VehicleStandardInput.h"
#include "world/car/VehicleVisualEffects.h"
#include "world/car/WiperAnimator.h"
#include "world/sky/DayNightCycles.h"

namespace equip_test {

struct Inputs {
  float steer = 0.f, throttle = 0.f, brake = 0.f, handbrake = 0.f;
};

class RecordingVehicle final : public world::VehicleControls {
 public:
  bool valid = true;
  float speed = 0.f;       // m/s
  float steerAngle = 0.f;  // degrees
  float maxSteer = 35.f;   // degrees
  Inputs last;
  int writes = 0;
  int resets = 0;
  engine::Transform* view = nullptr;

  bool IsValid() const override { return valid; }
  float Speed() const override { return speed; }
  float SteerAngle() const override { return steerAngle; }
  float MaxSteerAngle() const override { return maxSteer; }
  float BrakeInput() const override { return last.brake; }
  void SetInputs(float steer, float throttle, float brake, float handbrake) override {
    last = {steer, throttle, brake, handbrake};
    ++writes;
  }
  void ResetVehicle() override { ++resets; }
  engine::Transform* DriverView() const override { return view; }
};

class CountingWiper final : public world::WiperAnimator {
 public:
  int plays = 0;
  void PlayStopWiper() override { ++plays; }
};

class FakeHud final : public world::ICarHud {
 public:
  std::vector<std::pair<std::string, bool>> calls;
  int warnings = 0;
  int resetPanels = 0;
  int fuelmeters = 0;
  std::vector<bool> starterButton;
  bool hiding = false;

  FakeHud() { world::ICarHud::Register(*this); }
  ~FakeHud() { world::ICarHud::Unregister(*this); }
  FakeHud(const FakeHud&) = delete;
  FakeHud& operator=(const FakeHud&) = delete;

  void ActiveUIButton(std::string_view n, bool a) override { calls.emplace_back(std::string(n), a); }
  void ShowHideWarningPanel(bool show) override { warnings += show ? 1 : 0; }
  void ShowHideResetPanel() override { ++resetPanels; }
  void UpdateFuelmeter() override { ++fuelmeters; }
  void ShowHideStarterButton(bool show) override { starterButton.push_back(show); }
  bool IsUIHiding() const override { return hiding; }
  // Calls with that name, in order.
  std::vector<bool> Calls(std::string_view name) const {
    std::vector<bool> out;
    for (const auto& [n, a] : calls)
      if (n == name) out.push_back(a);
    return out;
  }
};

inline std::shared_ptr<const audio::Clip> ShortClip(float seconds) {
  std::vector<float> pcm(static_cast<size_t>(seconds * 8000.f), 0.1f);
  return std::make_shared<const audio::Clip>(audio::Clip::FromFloat(pcm, 1, 8000));
}

class CarRig {
 public:
  explicit CarRig(bool withEffects = true, bool withModelParts = true) {
    world::CarDrive::ResetStandIns();
    input::Input::Reset();
    flow::Prefs::UseStore(&prefs);
    audio::ServerOptions options;
    options.backend = audio::BackendKind::Null;
    options.readEnvironment = false;
    options.log = [](std::string_view) {};
    server = audio::AudioServer::Create(std::move(options));
    audioSystem = std::make_unique<engine::AudioSystem>(world, *server);
    data = &world.CreateObject("DataManager").AddComponent<profile::DataManager>();
    data->SetFuel(20.f);
    car = &world.CreateObject("Police Car");
    car->SetActive(false);
    if (withModelParts) BuildModel();
    vehicle = std::make_shared<RecordingVehicle>();
    if (withModelParts) vehicle->view = &Child("DriverView").GetTransform();
    controls = &car->AddComponent<world::VehicleStandardInput>();
    controls->target = vehicle;
    controls->throttleAndBrakeInput = world::ThrottleAndBrakeInput::SeparateAxes;
    if (withEffects) {
      effects = &car->AddComponent<world::VehicleVisualEffects>();
      effects->vehicleControls = vehicle;
    }
  }
  ~CarRig() {
    car.Reset();
    input::Input::Reset();
    world::CarDrive::ResetStandIns();
    flow::Prefs::UseStore(nullptr);
  }
  CarRig(const CarRig&) = delete;
  CarRig& operator=(const CarRig&) = delete;

  // Wakes the car (after the test has set preferences or fields).
  void Wake() { car->SetActive(true); }

  // A sky clock whose moon shines with `moon` from now on: held at noon with the clock stopped,
  // where the moon's strength is its noon strength.
  void SetMoonIntensity(float moon) {
    if (!sky) {
      sky = &world.CreateObject("Sky").AddComponent<world::DayNightCycles>();
      sky->daySpeed = 0;
    }
    sky->moonIntens = moon;
    sky->SetTimeImmediate(43200.f);
    sky->Update();
  }
  // A drive manager without cars, made on the first call; the drive's flags are its flags from
  // then on. It has the drive's vehicle camera.
  drive::GameManager& DriveManager() {
    if (!manager) {
      camera = &world.CreateObject("Camera Rig").AddComponent<vehicle::VehicleCamera>();
      engine::GameObject& holder = world.CreateObject("GameManager");
      holder.SetActive(false);
      manager = &holder.AddComponent<drive::GameManager>();
      manager->vehicleCamera = engine::Ref<engine::Component>(*camera);
      holder.SetActive(true);
    }
    return *manager;
  }
  // The drive's vehicle camera in the driver's seat (or in the chase view).
  void SetDriverSeatView(bool driverSeat) {
    DriveManager();
    camera->SetView(static_cast<int>(driverSeat ? vehicle::CameraView::Driver : vehicle::CameraView::Chase));
  }

  void Frame(float dt = 0.02f) {
    input::Input::BeginFrame(dt);
    world.Frame(dt);
  }
  void Frames(int n, float dt = 0.02f) {
    for (int i = 0; i < n; ++i) Frame(dt);
  }
  // A tap: the button held for one frame, then a frame with it let go.
  void Press(std::string_view button, float dt = 0.02f) {
    input::Input::SetButtonFromScript(button, true);
    Frame(dt);
    input::Input::SetButtonFromScript(button, false);
    Frame(dt);
  }
  void Hold(std::string_view button, bool held) { input::Input::SetButtonFromScript(button, held); }
  void Axis(std::string_view axis, float value) { input::Input::SetAxisFromScript(axis, value); }

  engine::GameObject& Child(std::string_view name) {
    engine::GameObject* go = engine::Extension::FindGameObjectInChildren<engine::GameObject>(*car, name);
    if (!go) throw std::runtime_error("no child " + std::string(name));
    return *go;
  }
  bool Shown(std::string_view name) { return Child(name).ActiveSelf(); }
  engine::AudioSource& Sound(std::string_view name) { return *Child(name).GetComponent<engine::AudioSource>(); }

  platform::Preferences prefs;
  std::unique_ptr<audio::AudioServer> server;
  engine::World world;
  std::unique_ptr<engine::AudioSystem> audioSystem;
  FakeHud hud;
  profile::DataManager* data = nullptr;
  world::DayNightCycles* sky = nullptr;
  vehicle::VehicleCamera* camera = nullptr;
  drive::GameManager* manager = nullptr;
  engine::Ref<engine::GameObject> car;
  std::shared_ptr<RecordingVehicle> vehicle;
  world::VehicleStandardInput* controls = nullptr;
  world::VehicleVisualEffects* effects = nullptr;
  std::vector<engine::LensFlare*> flares;
  std::vector<engine::Projector*> projectors;
  std::vector<CountingWiper*> wipers;

 private:
  engine::GameObject& Part(std::string name, engine::GameObject& parent) {
    return world.CreateObject(std::move(name), &parent.GetTransform());
  }
  void AddSound(std::string name, engine::GameObject& parent, float seconds, bool loop) {
    auto& s = Part(std::move(name), parent).AddComponent<engine::AudioSource>();
    s.SetClip(ShortClip(seconds));
    s.SetLoop(loop);
  }
  void BuildModel() {
    engine::GameObject& body = Part("Body", *car);
    body.AddComponent<engine::MeshRenderer>().SetSharedMaterial(std::make_shared<render::Material>("Standard", "body"));
    Part("Steer", body);
    Part("DriverView", *car);
    engine::GameObject& lamps = Part("Lamps", *car);
    // Head lamp flares first, then the light bar's two.
    for (int i = 0; i < 6; ++i)
      flares.push_back(&Part("Flare" + std::to_string(i), lamps).AddComponent<engine::LensFlare>());
    for (int i = 0; i < 2; ++i) {
      auto& p = Part("Beam" + std::to_string(i), lamps).AddComponent<engine::Projector>();
      p.material = std::make_shared<render::Material>("Projector/Light", "beam");
      projectors.push_back(&p);
    }
    for (const char* n : {"LightOff", "LightOn", "BrakeOff", "BrakeOn", "SeinLOff", "SeinROff", "SeinLOn", "SeinROn",
                          "SpionLOn", "SpionMOn", "SpionROn"})
      Part(n, *car);
    Part(std::string(world::carpart::kDashboardCanvas), *car);
    engine::GameObject& bar = Part("LightBar", *car);
    for (const char* side : {"L", "R"})
      for (int i = 1; i <= 3; ++i) {
        Part(fmt::format("Strobo{}{}Off", side, i), bar);
        Part(fmt::format("Strobo{}{}On", side, i), bar);
      }
    engine::GameObject& sounds = Part("Sounds", *car);
    AddSound("Sirine1", sounds, 1.5f, false);
    AddSound("Sirine2", sounds, 0.3f, true);
    AddSound("Sirine3", sounds, 4.f, true);
    AddSound("Claxon", sounds, 0.5f, true);
    AddSound("Sein", sounds, 0.375f, true);
    AddSound(std::string(world::carpart::kReverseSound), sounds, 1.f, true);
    for (int i = 0; i < 2; ++i)
      wipers.push_back(&Part("Wiper" + std::to_string(i), *car).AddComponent<CountingWiper>());
  }
};

}  // namespace equip_test
