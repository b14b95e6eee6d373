#pragma once
// VehicleStandardInput: the player's police car's controls. Every physics step it reads the
// HUD's steering axis (or the phone's tilt), pedals and handbrake by name and writes steering,
// throttle, brake and handbrake into the car's vehicle controller, with the game's rules on
// top: three steering modes from the settings, the "FR" forward/reverse toggle with its
// reversing beep, the brake pedal that drives backwards from a stand, an engine that must be
// started first (while it is off only the brake pedal and handbrake reach the car) and an empty
// tank that cuts throttle and steering, holds the car on its handbrake and shows the warning.
// It also lights the HUD's pedal pictures (ICarHud) and raises isAccelerating for the fuel burn.
// On the player car, beside the vehicle controller; VehicleVisualEffects reads it.
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Ref.h"

namespace engine {
class AudioSource;
}

namespace world {

class VehicleControls;

enum class ThrottleAndBrakeInput : int {
  SingleAxis = 0,    // one axis: positive half throttle, negative half brake
  SeparateAxes = 1,  // a gas and a brake pedal
};

class VehicleStandardInput : public engine::Behaviour {
 public:
  static constexpr int kSteerModeTilt = 2;
  static constexpr float kStandingSpeed = 0.1f;  // m/s
  static constexpr float kPedalThreshold = 0.1f;

  // Taken from the vehicle controller on the same car when created, unless already given.
  std::shared_ptr<VehicleControls> target;
  bool continuousForwardAndReverse = true;
  bool isAccelerating = false;  // a pedal is pressed (separate pedals only)
  ThrottleAndBrakeInput throttleAndBrakeInput = ThrottleAndBrakeInput::SingleAxis;
  std::string steerAxis = "Horizontal";
  std::string throttleAndBrakeAxis = "Vertical";
  std::string throttleAxis = "Gas";
  std::string brakeAxis = "Brake";
  std::string handbrakeAxis = "HandBrake";
  std::string resetVehicleKey = "Return";

  void Awake() override;
  void Update() override;
  void FixedUpdate() override;

  bool IsReverse() const { return m_isReverse; }
  int SteerMode() const { return m_steerMode; }
  // Overrides the stored steering mode (the drive reads it once, when the car is created).
  void SetSteerMode(int mode) { m_steerMode = mode; }
  float ForwardInput() const { return m_forwardInput; }
  float ReverseInput() const { return m_reverseInput; }
  bool IsResetPending() const { return m_doReset; }

 private:
  engine::Ref<engine::AudioSource> m_reverseSound;
  bool m_doReset = false;
  bool m_isReverse = false;
  int m_steerMode = 0;
  float m_steerInputX = 0.f;
  float m_forwardInput = 0.f;  // 0..1
  float m_reverseInput = 0.f;  // 0..1
};

// The pedal rule of the car, on its own so it can be checked case by case: the throttle and
// brake the vehicle controller gets from the two pedal values at signed speed `speed` (m/s).
struct PedalOutput {
  float throttle = 0.f;
  float brake = 0.f;
};
PedalOutput PedalsToControls(float forwardInput, float reverseInput, float speed, bool isReverse,
                             bool continuousForwardAndReverse);

}  // namespace world
