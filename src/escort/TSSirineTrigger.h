#pragma once
// TSSirineTrigger: a traffic car giving way to the police car's siren. It sits on the root of every
// traffic car; when the police car's "SirineTrigger" volume reaches the car while GameManager's
// IsSirineOn is set, the car takes itself from the traffic package (its car model, navigation and
// traffic AI switched off), turns a little away from the police car's line, drives off the lane for
// destTime seconds, stops, turns back to its old heading and waits there until the police car is
// farther away than the convoy it leads (EscortManager::GetCurrentDistance). Then it hands itself
// back: the spawner puts it on the nearest lane from where it stands and it drives on from rest.
// A car inside a "PayingTol" volume (a paying toll lane) does not pull over.
//
//   Idle -> PullingOver (turning out, driving off) -> Returning (stopped, turning back)
//        -> Waiting (straight at the road side) -> Idle once the convoy has passed
//
// The state dump's "pullOver" section counts the cars in each state and the pull-overs so far.
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Routine.h"

namespace engine {
class Rigidbody;
}  // namespace engine

namespace traffic {
class TrafficCarModel;
class TrafficNavigation;
class TrafficAI;
}  // namespace traffic

namespace escort {

inline constexpr const char* kSirineTriggerTag = "SirineTrigger";
inline constexpr const char* kPayingTolTag = "PayingTol";

class TSSirineTrigger : public engine::Behaviour {
 public:
  static constexpr const char* kStateSection = "pullOver";
  // A car facing the police car within about 45.6 degrees of its heading counts as facing it.
  static constexpr float kFacingDot = 0.7f;

  enum class Phase { Idle, PullingOver, Returning, Waiting };

  // ---- set on the car
  float fwdDistance = 4.f;   // m ahead of the car to the turn point
  float turnDistance = 2.f;  // m to the side of the car to the turn point
  float turnTime = 0.2f;     // s each smooth turn takes
  float destTime = 2.f;      // s of drive-off; the drive-off speed is destTime * 10 m/s
  // m the police car must be away before the car drives on when there is no escort mission (a car
  // on its own): the convoy length of the smallest escort.
  float clearanceWithoutEscort = 40.f;
  // Something solid closer than this ahead of the car's nose ends the drive-off where it is, so a
  // car giving way never drives into a car stopped before it, a wall or a lamp post.
  float blockedGap = 1.f;  // m

  // The siren the traffic gives way to: GameManager's flag, off without a drive.
  static bool IsSirineSounding();
  // The side step of a pull-over, as a unit vector in the world: away from the police car's line.
  // The car steps to its left or right by which side of the police car it is on (dead ahead counts
  // as the left) and whether it faces the police car.
  static glm::vec3 SideStep(glm::vec3 carPosition, glm::vec3 carForward, glm::vec3 carRight, glm::vec3 policePosition,
                            glm::vec3 policeRight);

  void PullCar();
  bool IsFacingObject() const;
  // Switches the traffic package's three parts of this car on or off.
  void EnableDisableScript(bool isTrue);
  // Idle with the traffic parts on, as a car is when it is enabled.
  void Reset();

  Phase CurrentPhase() const;
  bool IsMoving() const { return m_isMoving; }
  bool IsCooldown() const { return m_isCooldown; }
  bool IsInsideTol() const { return m_tolVolumes > 0; }
  bool IsTurning() const { return m_isTurning; }
  float TimeSinceStarted() const { return timeSinceStarted; }  // s
  int PullOverCount() const { return m_pullOvers; }            // started since the car was made
  int ReleaseCount() const { return m_releases; }              // handed back to the traffic

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerStay(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;

 private:
  void TryPullOver(engine::Collider& other);
  void StartTurn(glm::vec3 target, bool isStart);
  void StopAtRoadSide();
  void Release();
  void Abandon();
  bool IsBlockedAhead(float step) const;
  bool IsCrashed() const;
  void Place(glm::vec3 position, glm::quat rotation);
  engine::Routine ISmoothTurn(glm::vec3 target, float duration, bool isStart);
  engine::Routine IWait();

  bool m_isMoving = false;
  bool m_isCooldown = false;
  int m_tolVolumes = 0;  // "PayingTol" volumes the car is in
  glm::vec3 m_targetPos{0.f};
  glm::quat m_targetRot{1.f, 0.f, 0.f, 0.f};
  engine::Ref<engine::GameObject> m_playerTrans;
  engine::Ref<traffic::TrafficCarModel> m_model;
  engine::Ref<traffic::TrafficNavigation> m_navigation;
  engine::Ref<traffic::TrafficAI> m_ai;
  bool m_isMoveCalc = false;
  float timeSinceStarted = 0.f;  // s
  engine::Ref<engine::Rigidbody> m_body;
  engine::RoutineHandle m_turn;
  bool m_isTurning = false;  // a smooth turn is running
  engine::RoutineHandle m_wait;
  int m_pullOvers = 0;
  int m_releases = 0;
};

// Adds the "pullOver" section to the state dump: cars (live components), pullingOver, returning,
// waiting, and the pull-overs started and finished so far (pullOvers, released).
void RegisterPullOverStateDump();

}  // namespace escort
