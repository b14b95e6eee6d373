/*
 * Turns the player's input into the four values the vehicle controller takes. Update handles key
 * presses once per frame, while FixedUpdate samples the axes, runs the pedals through
 * PedalsToControls and writes the result, with other values when the engine is off or the tank
 * empty. Both return early without a valid target, which Awake looks up unless one was given
 * beforehand.
 */
#include "world/car/VehicleStandardInput.h"

#include <algorithm>

#include "engine/Extension.h"
#include "engine/GameObject.h"
#include "engine/audio/AudioSource.h"
#include "flow/Prefs.h"
#include "input/ControlNames.h"
#include "input/Input.h"
#include "profile/DataManager.h"
#include "world/car/CarDrive.h"
#include "world/car/CarPartNames.h"
#include "world/car/HudControlNames.h"
#include "world/car/ICarHud.h"
#include "world/car/VehicleControls.h"

namespace world {

PedalOutput PedalsToControls(float forwardInput, float reverseInput, float speed, bool isReverse,
                             bool continuousForwardAndReverse) {
  using K = VehicleStandardInput;
  // Here the gear toggle alone sets the direction: gas 0.8 in reverse gives throttle -0.8, and the
  // brake pedal stays a brake at any speed.
  if (!continuousForwardAndReverse) return {isReverse ? -forwardInput : forwardInput, reverseInput};
  if (speed > K::kStandingSpeed) return {forwardInput, reverseInput};
  // At a stand or rolling backwards the brake pedal is tested first and wins: 0.6 on both pedals
  // gives throttle -0.6 and no brake.
  if (reverseInput > K::kPedalThreshold) return {-reverseInput, 0.f};
  if (forwardInput > K::kPedalThreshold) {
    if (speed < -K::kStandingSpeed) return {0.f, forwardInput};  // rolling backwards: gas brakes
    return {forwardInput, 0.f};
  }
  return {0.f, 0.f};
}

void VehicleStandardInput::Awake() {
  if (!target) target = ControlsOf(GetGameObject());
  m_steerMode = flow::Prefs::Get(flow::prefkeys::kSteerMode);
  m_reverseSound =
      engine::Extension::FindComponentInChildren<engine::AudioSource>(GetGameObject(), carpart::kReverseSound);
}

void VehicleStandardInput::Update() {
  if (!target || !target->IsValid()) return;
  // Latched because a press lasts one frame and a frame can pass without a physics step;
  // FixedUpdate clears it after the reset.
  if (input::Input::GetKeyDown(resetVehicleKey)) m_doReset = true;
  if (input::Input::GetButtonDown(input::controls::kForwardReverse)) {
    m_isReverse = !m_isReverse;
    if (ICarHud* hud = ICarHud::Instance()) hud->ActiveUIButton(hudcontrol::kGear, m_isReverse);
  }
}

void VehicleStandardInput::FixedUpdate() {
  if (!target || !target->IsValid()) return;
  ICarHud* hud = ICarHud::Instance();

  if (m_steerMode == 0 || m_steerMode == 1) {
    m_steerInputX = input::Input::GetAxis(steerAxis);
  } else if (m_steerMode == kSteerModeTilt) {
    m_steerInputX = input::Input::Acceleration().x;
  }
  const float steer = std::clamp(m_steerInputX, -1.f, 1.f);
  const float handbrake = std::clamp(input::Input::GetAxis(handbrakeAxis), 0.f, 1.f);

  if (throttleAndBrakeInput == ThrottleAndBrakeInput::SeparateAxes) {
    m_forwardInput = std::clamp(input::Input::GetAxis(throttleAxis), 0.f, 1.f);
    m_reverseInput = std::clamp(input::Input::GetAxis(brakeAxis), 0.f, 1.f);
    if (hud) {
      hud->ActiveUIButton(hudcontrol::kBrake, m_reverseInput > 0.f);
      hud->ActiveUIButton(hudcontrol::kGas, m_forwardInput > 0.f);
    }
    if (engine::AudioSource* beep = m_reverseSound.Get()) {
      if (m_forwardInput > 0.f && m_isReverse) {
        if (!beep->IsPlaying()) beep->Play();
      } else if (beep->IsPlaying()) {
        beep->Stop();
      }
    }
    isAccelerating = m_forwardInput > 0.f || m_reverseInput > 0.f;
  } else {
    const float v = input::Input::GetAxis(throttleAndBrakeAxis);
    // An axis value of -0.7 gives forward 0 and reverse 0.7, so one of the two is zero.
    m_forwardInput = std::clamp(v, 0.f, 1.f);
    m_reverseInput = std::clamp(-v, 0.f, 1.f);
  }

  const PedalOutput pedals =
      PedalsToControls(m_forwardInput, m_reverseInput, target->Speed(), m_isReverse, continuousForwardAndReverse);

  // Without a running engine (switched off, or starved by an empty tank) the car gets no drive
  // and no power steering, so a pedal held while the engine stops cannot keep it going; the
  // brake pedal and the handbrake work all the same. The empty tank also holds the handbrake.
  const profile::DataManager* data = profile::DataManager::Instance();
  if (!CarDrive::IsCarStarting()) {
    // Takes the raw pedal, not pedals.brake, which in continuous mode is 0 from a stand because
    // the pedal has become reverse throttle.
    target->SetInputs(0.f, 0.f, m_reverseInput, handbrake);
  } else if (data && data->CheckIfFuelEmpty()) {
    target->SetInputs(0.f, 0.f, m_reverseInput, 1.f);
    if (hud) hud->ShowHideWarningPanel(true);
  } else {
    target->SetInputs(steer, pedals.throttle, pedals.brake, handbrake);
  }

  if (m_doReset) {
    target->ResetVehicle();
    m_doReset = false;
  }
}

}  // namespace world
