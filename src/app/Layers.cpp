#include "app/Layers.h"

#include <optional>

#include <fmt/core.h>

#include "engine/StateDump.h"
#include "engine/System.h"
#include "engine/World.h"
#include "vehicle/PlayerTag.h"

#if PATROLI_HAVE_INPUT
#include "input/Input.h"
#endif
#if PATROLI_HAVE_GUI
#include "gui/GuiSystem.h"
#endif
#if PATROLI_HAVE_TRAFFIC
#include "traffic/components/TrafficSpawner.h"
#endif
#if PATROLI_HAVE_PROFILE
#include "profile/ProfileManagers.h"
#endif
#if PATROLI_HAVE_WORLD
#include "world/sky/DayNightCycles.h"
#endif
#if PATROLI_HAVE_ENGINE_PHYSICS
#include <glm/gtc/quaternion.hpp>

#include "engine/GameObject.h"
#include "engine/physics/Rigidbody.h"
#endif

namespace app {
namespace {

constexpr const char* kProfileSection = "profile";
constexpr const char* kHudSection = "hud";

#if PATROLI_HAVE_INPUT
// Takes the input kit's snapshot at the start of the frame, after the GUI has handed its
// events to the on-screen controls, so what they report counts in this very frame.
class InputSnapshotSystem final : public engine::ISystem {
 public:
  void BeginFrame() override { input::Input::BeginFrame(frameTime); }
  float frameTime = 1.f / 60.f;  // s
};
#endif

#if PATROLI_HAVE_ENGINE_PHYSICS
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
  const glm::quat rotation = headingDegrees ? glm::angleAxis(glm::radians(*headingDegrees), glm::vec3(0.f, 1.f, 0.f))
                                            : t.Rotation();
  t.SetPositionAndRotation(position, rotation);
  if (auto* body = player->GetComponent<engine::Rigidbody>(); body && !body->IsKinematic()) {
    body->SetVelocity(glm::vec3(0.f));
    body->SetAngularVelocity(glm::vec3(0.f));
  }
  return platform::Status::Ok();
}
#endif

}  // namespace

struct Layers::Impl {
  Impl(engine::World& w, ScriptHooks& h) : world(w), hooks(h) {}
  engine::World& world;
  ScriptHooks& hooks;
#if PATROLI_HAVE_GUI
  std::unique_ptr<gui::GuiSystem> gui;
#endif
#if PATROLI_HAVE_INPUT
  InputSnapshotSystem input;
#endif
};

Layers::Layers(engine::World& world, ScriptHooks& hooks, int screenWidth, int screenHeight)
    : m(std::make_unique<Impl>(world, hooks)) {
#if !PATROLI_HAVE_GUI
  (void)screenWidth;
  (void)screenHeight;
#else
  // Registered before the input snapshot: see InputSnapshotSystem.
  m->gui = std::make_unique<gui::GuiSystem>();
  m->gui->LoadDefaultAssets(gui::GuiSystem::BuildTreeUiFolder());
  m->gui->SetScreenSize({static_cast<float>(screenWidth), static_cast<float>(screenHeight)});
  world.AddSystem(m->gui.get());
  hooks.tap = [](const std::string& objectName) -> platform::Status {
    std::string reason;
    if (!gui::TapButton(objectName, &reason)) return platform::Error{reason};
    return platform::Status::Ok();
  };
  engine::StateDump::Register(kHudSection, [] { return gui::HudStateJson(); });
#endif
#if PATROLI_HAVE_INPUT
  input::Input::Reset();
  world.AddSystem(&m->input);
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
#endif
#if PATROLI_HAVE_ENGINE_PHYSICS
  hooks.teleport = [&world](float x, float y, float z, std::optional<float> headingDegrees) {
    return Teleport(world, {x, y, z}, headingDegrees);
  };
#endif
#if PATROLI_HAVE_WORLD
  hooks.sky = [](float timeOfDay, bool rain) -> platform::Status {
    world::DayNightCycles* sky = world::DayNightCycles::Instance();
    if (!sky) return platform::Error{"no sky clock (DayNightCycles) is running: start a drive first"};
    sky->SetTimeImmediate(timeOfDay);
    if (rain) sky->StartRainNow();
    return platform::Status::Ok();
  };
#endif
#if PATROLI_HAVE_PROFILE
  engine::StateDump::Register(kProfileSection, [] { return profile::ProfileStateSection(); });
#endif
#if PATROLI_HAVE_TRAFFIC
  // Present from the first frame, so scripts can wait for traffic to appear.
  traffic::RegisterTrafficStateDump();
#endif
}

Layers::~Layers() {
  m->hooks = ScriptHooks{};
  engine::StateDump::Unregister(kProfileSection);
  engine::StateDump::Unregister(kHudSection);
  engine::StateDump::Unregister("traffic");
#if PATROLI_HAVE_INPUT
  m->world.RemoveSystem(&m->input);
#endif
#if PATROLI_HAVE_GUI
  m->world.RemoveSystem(m->gui.get());
#endif
}

void Layers::HandleEvent(const platform::Event& event) {
#if PATROLI_HAVE_GUI
  m->gui->HandleEvent(event);
  if (const auto* window = std::get_if<platform::WindowEvent>(&event);
      window && window->kind == platform::WindowEvent::Kind::Resized) {
    m->gui->SetScreenSize({static_cast<float>(window->width), static_cast<float>(window->height)});
  }
#endif
#if PATROLI_HAVE_INPUT
  input::Input::HandleEvent(event);
#endif
  (void)event;
}

void Layers::SetFrameTime(float unscaledDeltaTime) {
#if PATROLI_HAVE_INPUT
  m->input.frameTime = unscaledDeltaTime;
#endif
  (void)unscaledDeltaTime;
}

const render::UIBatch* Layers::UIBatch() const {
#if PATROLI_HAVE_GUI
  return &m->gui->Batch();
#else
  return nullptr;
#endif
}

bool Layers::WantsTextInput() const {
#if PATROLI_HAVE_GUI
  return m->gui->WantsTextInput();
#else
  return false;
#endif
}

}  // namespace app
