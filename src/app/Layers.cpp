#include "app/Layers.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <fmt/core.h>
#include <glm/gtc/quaternion.hpp>

#include "drive/GameManager.h"
#include "engine/GameObject.h"
#include "engine/StateDump.h"
#include "engine/System.h"
#include "engine/World.h"
#include "engine/physics/Rigidbody.h"
#include "escort/Autopilot.h"
#include "gui/GuiSystem.h"
#include "input/Input.h"
#include "profile/ProfileManagers.h"
#include "traffic/components/TrafficSpawner.h"
#include "ui/AdmobManager.h"
#include "ui/DriveHud.h"
#include "ui/TriggerTolPlang.h"
#include "vehicle/PlayerTag.h"
#include "world/sky/DayNightCycles.h"

namespace app {
namespace {

constexpr const char* kProfileSection = "profile";
constexpr const char* kHudSection = "hud";
constexpr const char* kAutopilotSection = "autopilot";
constexpr const char* kAdsSection = "ads";

// Takes the input kit's snapshot at the start of the frame, after the GUI has handed its
// events to the on-screen controls, so what they report counts in this very frame.
class InputSnapshotSystem final : public engine::ISystem {
 public:
  void BeginFrame() override { input::Input::BeginFrame(frameTime); }
  float frameTime = 1.f / 60.f;  // s
};

// The object a teleport moves: the simulated body the "Player" tag belongs to. A car carries the
// tag on its body collider below the root, and the drive keeps parked cars that are tagged too,
// so a tagged object under a moving (not kinematic) body wins over one under a kinematic body.
engine::GameObject* PlayerToMove(engine::World& world) {
  engine::GameObject* fallback = nullptr;
  for (engine::GameObject* tagged : world.FindObjectsWithTag(vehicle::kPlayerTag)) {
    engine::GameObject* owner = tagged;
    for (engine::Transform* t = &tagged->GetTransform(); t; t = t->Parent()) {
      if (t->GetGameObject().GetComponent<engine::Rigidbody>()) {
        owner = &t->GetGameObject();
        break;
      }
    }
    const engine::Rigidbody* body = owner->GetComponent<engine::Rigidbody>();
    if (body && body->IsActiveAndEnabled() && !body->IsKinematic()) return owner;
    if (!fallback) fallback = owner;
  }
  return fallback;
}

platform::Status Teleport(engine::World& world, glm::vec3 position, std::optional<float> headingDegrees) {
  engine::GameObject* player = PlayerToMove(world);
  if (!player) return platform::Error{fmt::format("no active object tagged \"{}\"", vehicle::kPlayerTag)};
  engine::Transform& t = player->GetTransform();
  const glm::quat rotation =
      headingDegrees ? glm::angleAxis(glm::radians(*headingDegrees), glm::vec3(0.f, 1.f, 0.f)) : t.Rotation();
  t.SetPositionAndRotation(position, rotation);
  if (auto* body = player->GetComponent<engine::Rigidbody>(); body && !body->IsKinematic()) {
    body->SetVelocity(glm::vec3(0.f));
    body->SetAngularVelocity(glm::vec3(0.f));
  }
  return platform::Status::Ok();
}

// The GUI: its system (events to the UI components, layout, the UI batch), the tap step and the
// HUD's texts in the state dump.
void RegisterGui(engine::World& world, ScriptHooks& hooks, gui::GuiSystem& gui, int screenWidth, int screenHeight) {
  gui.LoadDefaultAssets(gui::GuiSystem::BuildTreeUiFolder());
  gui.SetScreenSize({static_cast<float>(screenWidth), static_cast<float>(screenHeight)});
  world.AddSystem(&gui);
  hooks.tap = [](const std::string& objectName) -> platform::Status {
    std::string reason;
    if (!gui::TapButton(objectName, &reason)) return platform::Error{reason};
    return platform::Status::Ok();
  };
  engine::StateDump::Register(kHudSection, [] { return gui::HudStateJson(); });
}

// The input kit: the frame's snapshot and the named-control steps.
void RegisterInput(engine::World& world, ScriptHooks& hooks, InputSnapshotSystem& snapshot) {
  input::Input::Reset();
  world.AddSystem(&snapshot);
  hooks.button = [](const std::string& control, bool down) {
    input::Input::SetButtonFromScript(control, down);
    // Pedals and other analogue controls are axes of the same name: a held control reads as
    // fully pressed, as a finger on the on-screen pedal would.
    input::Input::SetAxisFromScript(control, down ? 1.f : 0.f);
    return platform::Status::Ok();
  };
  hooks.axis = [](const std::string& axis, float value) {
    input::Input::SetAxisFromScript(axis, value);
    return platform::Status::Ok();
  };
}

// The autopilot of the drive's car, if it has one.
escort::Autopilot* LiveAutopilot() {
  const drive::GameManager* gm = drive::GameManager::Instance();
  engine::GameObject* car = gm ? gm->carPlayerTrans.Get() : nullptr;
  return car ? car->GetComponent<escort::Autopilot>() : nullptr;
}

// The autopilot's toll barriers: the gates of the network its path is on, looked up once per
// network (an environment swap brings a new one) and asked by lane.
std::function<bool(int)> TollBarrierHook(escort::Autopilot& pilot) {
  struct Gates {
    const traffic::LaneNetwork* lanes = nullptr;
    std::vector<engine::Ref<ui::TriggerTolPlang>> gates;
  };
  auto known = std::make_shared<Gates>();
  return [ref = engine::Ref<escort::Autopilot>(&pilot), known](int lane) {
    const escort::Autopilot* p = ref.Get();
    const traffic::LaneNetwork* lanes = p ? p->Lanes() : nullptr;
    if (!lanes) return false;
    if (known->lanes != lanes) {
      known->lanes = lanes;
      known->gates.clear();
      for (ui::TriggerTolPlang* gate : ui::TriggerTolPlang::GatesOn(*lanes)) known->gates.emplace_back(gate);
    }
    for (const auto& gate : known->gates)
      if (gate.Get() && gate->ClosesLane(lane)) return true;
    return false;
  };
}

platform::Status SwitchAutopilot(bool on, bool pay) {
  const drive::GameManager* gm = drive::GameManager::Instance();
  engine::GameObject* car = gm ? gm->carPlayerTrans.Get() : nullptr;
  if (!car) return platform::Error{"no player's car: start a drive first"};
  escort::Autopilot* pilot = car->GetComponent<escort::Autopilot>();
  if (!on) {
    if (pilot) car->GetWorld().DestroyImmediate(*pilot);
    return platform::Status::Ok();
  }
  if (!pilot) pilot = &car->AddComponent<escort::Autopilot>();
  pilot->pay = on && pay;
  pilot->tollBarrierClosed = TollBarrierHook(*pilot);
  return platform::Status::Ok();
}

// The autopilot's paying: a toll or gas panel that opens gets its pay button tapped, as a
// player's finger would, once per opening (the button is tappable only while its panel shows).
class AutopilotPaySystem final : public engine::ISystem {
 public:
  explicit AutopilotPaySystem(engine::World& world) : m_world(world) {}
  void AfterUpdate() override {
    const escort::Autopilot* pilot = LiveAutopilot();
    const bool paying = pilot && pilot->pay;
    for (Button& b : m_buttons) {
      // Find sees active objects only: the button is there while its panel shows.
      const bool open = paying && m_world.Find(b.name) != nullptr;
      if (open && !b.wasOpen) gui::TapButton(b.name);
      b.wasOpen = open;
    }
  }

 private:
  struct Button {
    std::string name;
    bool wasOpen = false;
  };
  engine::World& m_world;
  Button m_buttons[2] = {{std::string(ui::hudobj::kTolPayButton)}, {std::string(ui::hudobj::kGasBuyButton)}};
};

}  // namespace

struct Layers::Impl {
  Impl(engine::World& w, ScriptHooks& h) : world(w), hooks(h) {}
  engine::World& world;
  ScriptHooks& hooks;
  std::unique_ptr<gui::GuiSystem> gui = std::make_unique<gui::GuiSystem>();
  InputSnapshotSystem input;
  AutopilotPaySystem pay{world};
};

// What each layer brings to the loop, the script and the state dump, in one place. The GUI
// comes first: its system must be registered before the input snapshot (see InputSnapshotSystem).
Layers::Layers(engine::World& world, ScriptHooks& hooks, int screenWidth, int screenHeight)
    : m(std::make_unique<Impl>(world, hooks)) {
  RegisterGui(world, hooks, *m->gui, screenWidth, screenHeight);
  RegisterInput(world, hooks, m->input);
  // Physics: moving the player's car.
  hooks.teleport = [&world](float x, float y, float z, std::optional<float> headingDegrees) {
    return Teleport(world, {x, y, z}, headingDegrees);
  };
  // World: the drive's sky clock.
  hooks.sky = [](float timeOfDay, bool rain) -> platform::Status {
    world::DayNightCycles* sky = world::DayNightCycles::Instance();
    if (!sky) return platform::Error{"no sky clock (DayNightCycles) is running: start a drive first"};
    sky->SetTimeImmediate(timeOfDay);
    if (rain) sky->StartRainNow();
    return platform::Status::Ok();
  };
  // Escort: the autopilot of the player's car and its section of the state dump.
  hooks.autopilot = [](bool on, bool pay) { return SwitchAutopilot(on, pay); };
  world.AddSystem(&m->pay);
  engine::StateDump::Register(kAutopilotSection, [] {
    const escort::Autopilot* pilot = LiveAutopilot();
    return pilot ? pilot->DumpState() : nlohmann::json{{"on", false}};
  });
  // Toll gates: each gate's state (to be folded under the escort's section).
  engine::StateDump::Register(ui::TriggerTolPlang::kStateSection, [] { return ui::TriggerTolPlang::DumpAll(); });
  // Profile: the loaded profile.
  engine::StateDump::Register(kProfileSection, [] { return profile::ProfileStateSection(); });
  // Advertising: what is loaded and on screen, and the network's last event.
  engine::StateDump::Register(kAdsSection, [] { return ui::AdmobManager::StateJson(); });
  // Traffic: present from the first frame, so scripts can wait for traffic to appear.
  traffic::RegisterTrafficStateDump();
}

Layers::~Layers() {
  m->hooks = ScriptHooks{};
  engine::StateDump::Unregister(kProfileSection);
  engine::StateDump::Unregister(kHudSection);
  engine::StateDump::Unregister(kAutopilotSection);
  engine::StateDump::Unregister(ui::TriggerTolPlang::kStateSection);
  engine::StateDump::Unregister(kAdsSection);
  engine::StateDump::Unregister("traffic");
  m->world.RemoveSystem(&m->pay);
  m->world.RemoveSystem(&m->input);
  m->world.RemoveSystem(m->gui.get());
}

void Layers::HandleEvent(const platform::Event& event) {
  m->gui->HandleEvent(event);
  if (const auto* window = std::get_if<platform::WindowEvent>(&event);
      window && window->kind == platform::WindowEvent::Kind::Resized) {
    m->gui->SetScreenSize({static_cast<float>(window->width), static_cast<float>(window->height)});
  }
  input::Input::HandleEvent(event);
}

void Layers::SetFrameTime(float unscaledDeltaTime) { m->input.frameTime = unscaledDeltaTime; }

const render::UIBatch* Layers::UIBatch() const { return &m->gui->Batch(); }

bool Layers::WantsTextInput() const { return m->gui->WantsTextInput(); }

}  // namespace app
