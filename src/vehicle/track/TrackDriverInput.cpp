/*
 * Turns the named input axes into the car's steering, throttle, brake and handbrake values once
 * per physics step. Key presses are caught in Update and carried to FixedUpdate through m_reset.
 * What a pedal does depends on the car's signed speed, with 0.1 m/s either side of zero counted as
 * standing.
 */
#include "vehicle/track/TrackDriverInput.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "input/ControlNames.h"
#include "input/Input.h"
#include "vehicle/VehicleController.h"

namespace vehicle {

void TrackDriverInput::Update() {
  // A press is reported for one frame only, and a frame may have no physics step, so it is
  // remembered until FixedUpdate uses it.
  if (input::Input::GetButtonDown(input::controls::kReset) ||
      input::Input::GetKeyDown(input::controls::kResetVehicleKey))
    m_reset = true;
}

void TrackDriverInput::FixedUpdate() {
  VehicleController* car = GetGameObject().GetComponent<VehicleController>();
  // Without a controller nothing is consumed, so a pending reset waits for one.
  if (!car) return;
  using input::Input;
  namespace c = input::controls;
  const float vertical = Input::GetAxis(c::kVertical);
  // The stronger of pedal and combined axis wins. Vertical at -0.6 with both pedals free gives gas
  // 0 and brake 0.6.
  const float gas = std::clamp(std::max(Input::GetAxis(c::kGas), vertical), 0.f, 1.f);
  const float brake = std::clamp(std::max(Input::GetAxis(c::kBrake), -vertical), 0.f, 1.f);
  const float speed = car->Speed();
  car->steerInput = std::clamp(Input::GetAxis(c::kHorizontal), -1.f, 1.f);
  car->handbrakeInput = std::clamp(Input::GetAxis(c::kHandBrake), 0.f, 1.f);
  if (speed > 0.1f) {
    car->throttleInput = gas;
    // Rolling forwards, both pedals keep their plain meaning and may act together.
    car->brakeInput = brake;
  } else if (brake > 0.1f) {
    // This case comes before gas, so with both pedals down a standing car goes backwards.
    car->throttleInput = -brake;  // standing: the brake pedal drives backwards
    car->brakeInput = 0.f;
  } else if (gas > 0.1f) {
    // Gas while rolling backwards brakes first: at -3 m/s, gas 0.8 gives throttle 0 and brake 0.8;
    // at -0.05 m/s it gives throttle 0.8 and no brake.
    car->throttleInput = speed < -0.1f ? 0.f : gas;
    car->brakeInput = speed < -0.1f ? gas : 0.f;
  } else {
    // Written explicitly so that the last step's values do not stay on the controller. Pedal
    // values up to 0.1 also end here.
    car->throttleInput = 0.f;
    car->brakeInput = 0.f;
  }
  if (m_reset) {
    car->ResetVehicle();
    m_reset = false;
  }
}

}  // namespace vehicle
