/*
 * Runs a toll gate as a small state machine: free, handling a traffic car, or handling the player.
 * Trigger events start a turn when the gate is free and normally end it when the handled collider
 * leaves, while Update ends turns whose car has disappeared. A traffic turn is driven by a timed
 * routine, a player turn by the payment call to OpenPlangAnim. Every turn ends through
 * EndHandling, which clears the shared state and lowers the arms.
 */
#include "ui/TriggerTolPlang.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "engine/Transform.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "escort/EscortManager.h"
#include "traffic/components/TrafficCarParts.h"
#include "traffic/components/TrafficSpawner.h"
#include "ui/UIManager.h"
#include "vehicle/PlayerTag.h"

namespace ui {
namespace {

bool IsPresent(const engine::GameObject* go) { return go && go->ActiveInHierarchy(); }

bool IsUnder(const engine::Transform& t, const engine::GameObject& ancestor) {
  // The walk starts at the transform itself, so a collider on the vehicle's root counts too.
  for (const engine::Transform* p = &t; p; p = p->Parent())
    if (&p->GetGameObject() == &ancestor) return true;
  return false;
}

// The escort's running mission, or null outside an escort.
const escort::EscortManager* RunningEscort() {
  const escort::EscortManager* m = escort::EscortManager::instance;
  return m && m->isEscortStarted ? m : nullptr;
}

// The convoy vehicle (its root) a collider belongs to, or null for any other car.
engine::GameObject* ConvoyVehicleOf(const engine::Collider& collider) {
  const escort::EscortManager* m = escort::EscortManager::instance;
  if (!m) return nullptr;
  for (const auto& ref : m->Convoy())
    if (engine::GameObject* v = ref.Get(); v && IsUnder(collider.GetTransform(), *v)) return v;
  return nullptr;
}

// The object that carries a car's body: the collider's rigidbody, else its own object.
engine::GameObject& CarRootOf(engine::Collider& collider) {
  if (auto* body = collider.GetGameObject().GetComponentInParent<engine::Rigidbody>()) return body->GetGameObject();
  return collider.GetGameObject();
}

}  // namespace

// The arms must be down when this runs, since their current rotations become the closed pose. A
// missing arm still gets an entry, which keeps both lists aligned by index.
void TriggerTolPlang::Start() {
  m_closedRotations.clear();
  for (const auto& arm : plangArms)
    m_closedRotations.push_back(arm.Get() ? arm->GetTransform().Rotation() : glm::quat(1.f, 0.f, 0.f, 0.f));
}

void TriggerTolPlang::OpenPlangAnim(bool isOpen) {
  // Recorded before the early return, so a payment counts even if the arms are already up.
  if (isOpen && m_handling == Handling::Player) m_paid = true;
  if (isOpen == m_isOpen) return;
  m_isOpen = isOpen;
  // The arm lies along local -x, so a turn of -80 degrees about z carries its tip from (-1, 0) to
  // about (-0.17, 0.98), which is upwards. Multiplying on the right below applies the turn about
  // the arm's own axis, whichever way the plaza faces.
  const glm::quat lift = glm::angleAxis(glm::radians(-kOpenDegrees), glm::vec3(0.f, 0.f, 1.f));
  for (size_t i = 0; i < plangArms.size() && i < m_closedRotations.size(); ++i) {
    engine::GameObject* arm = plangArms[i].Get();
    if (!arm) continue;
    // A swing still in progress would otherwise compete with the new one for the same rotation.
    engine::Tween::CancelAll(*arm);
    const glm::quat to = isOpen ? m_closedRotations[i] * lift : m_closedRotations[i];
    engine::Tween::Rotate(*arm, to, kSwingTime).SetEase(isOpen ? engine::Ease::OutCubic : engine::Ease::InOutSine);
  }
}

void TriggerTolPlang::StopAI(bool isMove) {
  if (traffic::TrafficCarModel* car = m_trafficCar.Get()) car->SetForceStop(isMove);
}

engine::GameObject* TriggerTolPlang::Holding() const {
  return m_handling == Handling::None ? nullptr : m_carRoot.Get();
}

float TriggerTolPlang::ArmDegrees() const {
  for (size_t i = 0; i < plangArms.size() && i < m_closedRotations.size(); ++i) {
    if (const engine::GameObject* arm = plangArms[i].Get()) {
      const glm::quat rel = glm::inverse(m_closedRotations[i]) * arm->GetTransform().Rotation();
      // A rotation's w is the cosine of half its angle: 80 degrees gives 0.766, and back again.
      // The absolute value is needed because q and -q are the same rotation, and the clamp keeps
      // rounding from pushing acos out of its domain. The first arm that still exists answers for
      // all.
      return glm::degrees(2.f * std::acos(std::clamp(std::abs(rel.w), 0.f, 1.f)));
    }
  }
  return 0.f;
}

void TriggerTolPlang::OnTriggerEnter(engine::Collider& other) {
  const engine::GameObject& go = other.GetGameObject();
  if (go.CompareTag(traffic::kTrafficCarTag) && m_handling == Handling::None) {
    // The traffic car's root is kTrafficColliderDepth levels above its collider.
    engine::Transform* root = &other.GetTransform();
    for (int i = 0; i < kTrafficColliderDepth && root; ++i) root = root->Parent();
    traffic::TrafficCarModel* model = root ? root->GetGameObject().GetComponent<traffic::TrafficCarModel>() : nullptr;
    if (model) BeginTraffic(other, root->GetGameObject(), *model);
  }
  if (go.CompareTag(vehicle::kPlayerTag) && m_handling == Handling::None && !ConvoyVehicleOf(other)) BeginPlayer(other);
}

void TriggerTolPlang::OnTriggerStay(engine::Collider& other) {
  // The player who came in during a traffic car's turn is asked once the gate is free.
  if (m_handling == Handling::None && other.GetGameObject().CompareTag(vehicle::kPlayerTag) && !ConvoyVehicleOf(other))
    BeginPlayer(other);
}

void TriggerTolPlang::OnTriggerExit(engine::Collider& other) {
  const engine::GameObject& go = other.GetGameObject();
  if (go.CompareTag(traffic::kTrafficCarTag) && m_handling == Handling::Traffic && m_collider.Get() == &other) {
    EndHandling();
    return;
  }
  if (!go.CompareTag(vehicle::kPlayerTag) || m_handling != Handling::Player) return;
  if (m_collider.Get() == &other) {
    // Vehicles lost since the turn began must go first, or the arms would wait for them.
    PruneConvoy();
    // Paid and through with a convoy behind: the arms wait for it; otherwise the turn is over.
    if (m_paid && PassedThrough(other) && !m_convoyToPass.empty()) {
      m_playerPassed = true;
      if (UIManager* hud = UIManager::Instance(); hud && hud->TollGate() == this) hud->ShowHideTolPanel(false, nullptr);
    } else {
      EndHandling();
    }
    return;
  }
  // From here on the collider is not the one being handled. A convoy vehicle is ticked off only if
  // it carries the player's tag, leaves after the payment and leaves on the far side; one that
  // backs out still has to pass.
  if (!m_paid || !PassedThrough(other)) return;
  if (engine::GameObject* vehicle = ConvoyVehicleOf(other)) {
    std::erase_if(m_convoyToPass, [vehicle](const auto& ref) { return ref.Get() == vehicle; });
    // Vehicles may get through ahead of the player, so an empty list ends the turn only once the
    // player has passed.
    if (m_playerPassed && m_convoyToPass.empty()) EndHandling();
  }
}

void TriggerTolPlang::Update() {
  if (m_handling == Handling::None) return;
  engine::Collider* collider = m_collider.Get();
  const bool carHere = collider && collider->IsActiveAndEnabled() && IsPresent(m_carRoot.Get());
  if (m_handling == Handling::Traffic) {
    // A held car taken off the road (recycled, wrecked) frees the gate.
    if (!carHere) EndHandling();
    return;
  }
  // The player's car has left by now, so its presence no longer matters; the turn lasts as long as
  // some convoy vehicle is both present and still to pass.
  if (m_playerPassed) {
    PruneConvoy();
    if (m_convoyToPass.empty()) EndHandling();
  } else if (!carHere) {
    EndHandling();
  }
}

void TriggerTolPlang::OnDisable() {
  if (m_handling != Handling::None) EndHandling();
}

void TriggerTolPlang::BeginTraffic(engine::Collider& other, engine::GameObject& root, traffic::TrafficCarModel& model) {
  m_handling = Handling::Traffic;
  m_collider = &other;
  m_carRoot = &root;
  m_trafficCar = &model;
  OpenPlangAnim(false);
  // The routine holds the car through m_trafficCar, so the fields above are set before it starts.
  m_routine = StartRoutine(ITollTraffic());
}

void TriggerTolPlang::BeginPlayer(engine::Collider& other) {
  m_handling = Handling::Player;
  m_collider = &other;
  m_carRoot = &CarRootOf(other);
  m_paid = false;
  m_playerPassed = false;
  m_convoyToPass.clear();
  // Outside a running escort the list stays empty, and the arms come down as soon as the player
  // leaves.
  if (RunningEscort())
    for (const auto& ref : escort::EscortManager::instance->Convoy())
      if (IsPresent(ref.Get())) m_convoyToPass.push_back(ref);
  if (UIManager* hud = UIManager::Instance()) hud->ShowHideTolPanel(true, this);
  OpenPlangAnim(false);
}

// The order matters: the routine is stopped first so it cannot raise the arms later, and the car
// is let go before its ref is cleared, or it would stay held. The panel is hidden only if it
// belongs to this gate, since another gate may have it open.
void TriggerTolPlang::EndHandling() {
  if (m_routine) StopRoutine(m_routine);
  m_routine = {};
  StopAI(false);
  if (UIManager* hud = UIManager::Instance(); hud && hud->TollGate() == this) hud->ShowHideTolPanel(false, nullptr);
  m_handling = Handling::None;
  m_collider.Reset();
  m_carRoot.Reset();
  m_trafficCar.Reset();
  m_paid = false;
  m_playerPassed = false;
  m_convoyToPass.clear();
  OpenPlangAnim(false);
}

bool TriggerTolPlang::PassedThrough(const engine::Collider& other) const {
  const engine::Transform& gate = GetTransform();
  // Measured along the gate's forward axis from its origin: a car leaving 3 m beyond gives 3 and
  // has passed, one backing out 3 m before it gives -3 and has not.
  return glm::dot(other.GetTransform().Position() - gate.Position(), gate.Forward()) > 0.f;
}

void TriggerTolPlang::PruneConvoy() {
  std::erase_if(m_convoyToPass, [](const auto& ref) { return !IsPresent(ref.Get()); });
}

// The car stops at 0 s, the arms start up at 1 s and finish at 1.8 s, and the car is let go at 2
// s. The turn itself goes on until the car leaves the trigger.
engine::Routine TriggerTolPlang::ITollTraffic() {
  StopAI(true);
  co_await engine::WaitSeconds{kHoldTime};
  OpenPlangAnim(true);
  co_await engine::WaitSeconds{kHoldTime};
  StopAI(false);
  // Forgets the finished routine so that EndHandling does not try to stop it.
  m_routine = {};
}

bool TriggerTolPlang::ClosesLane(int lane) const {
  // The open flag changes when a swing starts, not when it ends, so a lane counts as open while
  // the arms are still rising and as closed once they begin to fall.
  return !m_isOpen && std::find(payingLanes.begin(), payingLanes.end(), lane) != payingLanes.end();
}

std::vector<TriggerTolPlang*> TriggerTolPlang::GatesOn(const traffic::LaneNetwork& lanes) {
  std::vector<TriggerTolPlang*> gates = engine::World::Instance().FindObjectsOfType<TriggerTolPlang>();
  // Networks are compared by address, so the caller must pass the same object the gates were
  // configured with, not a copy.
  std::erase_if(gates, [&lanes](const TriggerTolPlang* gate) { return gate->network != &lanes; });
  return gates;
}

nlohmann::json TriggerTolPlang::DumpAll() {
  nlohmann::json gates = nlohmann::json::array();
  for (const TriggerTolPlang* gate : engine::World::Instance().FindObjectsOfType<TriggerTolPlang>()) {
    const engine::GameObject* held = gate->Holding();
    gates.push_back({{"name", gate->Name()},
                     {"holding", held ? nlohmann::json(held->Name()) : nlohmann::json(nullptr)},
                     {"open", gate->IsOpen()}});
  }
  return gates;
}

}  // namespace ui
