#pragma once
// TriggerTolPlang: a toll gate, on the trigger volume that spans the paying lanes of one direction
// of a toll plaza; it swings the plaza's barrier arms ("Plang") of those lanes.
//   A traffic car that drives in is held (its TrafficCarModel's force stop) while the arms rise,
//   then let go; the arms come down when that car leaves.
//   The player's car that drives in opens the HUD's toll panel with this gate; the arms stay down
//   until the HUD's payment (coins or a rewarded video) calls OpenPlangAnim(true). During an
//   escort the arms then stay up until the police car and every convoy vehicle still present
//   have passed through; a vehicle lost on the way no longer counts.
// One car is handled at a time: the gate remembers its collider and only that car's leaving ends
// its turn (a car that disappears ends it too). A player who backs out or drives off unpaid is let
// go with the arms down and is asked again on the next entry; a player who waited behind a traffic
// car's turn is asked as soon as the gate is free.
//
// It lives in the HUD's layer because its one partner is the HUD: it opens and closes the toll
// panel (UIManager::ShowHideTolPanel) and the HUD pays through it as its ITollGate. The escort
// mission (EscortManager) tells it whether a convoy follows. The autopilot asks it, by lane,
// whether a booth's barrier is down (ClosesLane).
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json_fwd.hpp>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "ui/ITollGate.h"

namespace engine {
class Collider;
}  // namespace engine
namespace traffic {
class LaneNetwork;
class TrafficCarModel;
}  // namespace traffic

namespace ui {

class TriggerTolPlang : public engine::Behaviour, public ITollGate {
 public:
  static constexpr float kHoldTime = 1.f;          // s a traffic car stands before the arms rise, and after
  static constexpr float kSwingTime = 0.8f;        // s the arms take to rise or fall
  static constexpr float kOpenDegrees = 80.f;      // how far the arms rise about their hinge
  static constexpr int kTrafficColliderDepth = 3;  // levels from a traffic car's root to its collider
  static constexpr const char* kStateSection = "tollGates";

  // ---- configured by the scene builder
  std::vector<engine::Ref<engine::GameObject>> plangArms;  // hinged at their origins, lying along local -x
  std::vector<int> payingLanes;                            // the booths' lanes in `network`
  const traffic::LaneNetwork* network = nullptr;           // the environment's lane network

  // ITollGate: raises or lowers the arms. The HUD's payment calls it with true.
  void OpenPlangAnim(bool isOpen) override;
  // Holds (true) or lets go of the traffic car being handled.
  void StopAI(bool isMove);

  bool IsTolling() const { return m_handling != Handling::None; }
  bool IsOpen() const { return m_isOpen; }
  // The car being handled (its root object), or null.
  engine::GameObject* Holding() const;
  // Convoy vehicles that still have to pass before the arms come down (after a payment).
  int ConvoyToPass() const { return static_cast<int>(m_convoyToPass.size()); }
  // The arms' angle now (degrees above closed), as the player sees it.
  float ArmDegrees() const;

  // Whether this gate's lowered barrier closes the booth on `lane` of its network.
  bool ClosesLane(int lane) const;
  // The live gates on the lanes of `lanes` (a search of the loaded objects: keep the answer).
  static std::vector<TriggerTolPlang*> GatesOn(const traffic::LaneNetwork& lanes);
  // The state dump's section: each gate's name, the car it holds (or null) and whether it is open.
  static nlohmann::json DumpAll();

  void Start() override;
  void Update() override;
  void OnDisable() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerStay(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;

 private:
  enum class Handling { None, Traffic, Player };

  void BeginTraffic(engine::Collider& other, engine::GameObject& root, traffic::TrafficCarModel& model);
  void BeginPlayer(engine::Collider& other);
  // Ends the turn of the car being handled: lets go of a held traffic car, hides the toll panel
  // if it is this gate's, lowers the arms.
  void EndHandling();
  bool PassedThrough(const engine::Collider& other) const;  // left on the far side
  void PruneConvoy();
  engine::Routine ITollTraffic();

  Handling m_handling = Handling::None;
  engine::Ref<engine::Collider> m_collider;   // the handled car's collider
  engine::Ref<engine::GameObject> m_carRoot;  // and its root object
  engine::Ref<traffic::TrafficCarModel> m_trafficCar;
  bool m_paid = false;          // the arms were opened for the player being handled
  bool m_playerPassed = false;  // the police car has passed; the convoy is going through
  std::vector<engine::Ref<engine::GameObject>> m_convoyToPass;
  engine::RoutineHandle m_routine{};
  bool m_isOpen = false;
  std::vector<glm::quat> m_closedRotations;  // each arm's world rotation when down
};

}  // namespace ui
