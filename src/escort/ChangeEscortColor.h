#pragma once
// ChangeEscortColor: one icon of the HUD's convoy panel, watching one convoy vehicle. Its check
// (StartCheckDistance, then every checkTime seconds) measures how far the vehicle is from the
// police car and colours the icon: green within distanceMax, yellow within twice it, orange
// within three times it; beyond that the vehicle is lost: the icon turns red, the vehicle is
// switched off and the check ends. The icon's radial fill shrinks with each step too, so the
// state reads without the colour. EscortManager sets the limit and starts the check when the
// mission starts, and stops it when the mission ends.
#include <array>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "render/Color.h"

namespace gui {
class Image;
}

namespace escort {

class ChangeEscortColor : public engine::Behaviour {
 public:
  enum class State { Near, Behind, FarBehind, Lost };
  // How full the icon's radial fill is in each state (1 = whole disc).
  static constexpr std::array<float, 4> kFill{1.f, 0.75f, 0.5f, 0.25f};

  engine::Ref<engine::GameObject> escortTrans;  // the watched convoy vehicle
  float distanceMax = 0.f;                      // m, set when the mission starts
  float checkTime = 0.5f;                       // s between checks (0 or less: every frame)
  std::array<render::Color, 4> colors{};        // green, yellow, orange, red (set by StartCheckDistance)
  // The police car of the last check (looked up through the drive's manager at every check, so a
  // car chosen after the mission started is the one measured; tests without one may set it).
  engine::Ref<engine::GameObject> playerTrans;
  engine::Ref<gui::Image> escortImage;  // the icon on the same object
  float currDistance = 0.f;             // m, at the last check
  float doubleDistanceMax = 0.f;        // m
  float tripleDistanceMax = 0.f;        // m

  // The state for a distance d (m) from the police car against a limit (m).
  static State StateFor(float d, float limit);
  State CurrentState() const { return m_state; }
  bool IsChecking() const { return m_checking; }

  // Sets the colours and limits and (re)starts the check; a running check is replaced.
  void StartCheckDistance();
  // Ends the check; the icon keeps its last colour.
  void StopCheckDistance();
  // One check now (what each pass of the routine does). False once the vehicle is lost.
  bool CheckOnce();

  void OnDestroy() override;

 private:
  engine::Routine ICheckDistance();
  void Show(State state);

  engine::RoutineHandle m_check;
  bool m_checking = false;
  State m_state = State::Near;
};

}  // namespace escort
