/*
 * Fits a car with its wiper, input and effects components and returns pointers to the latter two.
 * It adds only what is missing, so a car that already carries some of them keeps those with their
 * settings.
 */
#include "world/PoliceCarEquipment.h"

#include <string_view>

#include "engine/Extension.h"
#include "engine/GameObject.h"
#include "world/VehicleStandardInput.h"
#include "world/VehicleVisualEffects.h"
#include "world/WiperSweep.h"

namespace world {

PoliceCarEquipment EquipPoliceCar(engine::GameObject& car, bool isForMainMenu) {
  for (std::string_view name : {std::string_view("WiperL"), std::string_view("WiperR")}) {
    engine::GameObject* arm = engine::Extension::FindGameObjectInChildren<engine::GameObject>(car, name);
    // A car without this arm is skipped, and an arm that already has a WiperAnimator keeps it.
    if (arm && !arm->GetComponent<WiperAnimator>()) arm->AddComponent<WiperSweep>();
  }
  PoliceCarEquipment out;
  // A menu car is not given an input component, so callers must not count on input there.
  if (!isForMainMenu) {
    out.input = car.GetComponent<VehicleStandardInput>();
    if (!out.input) {
      out.input = &car.AddComponent<VehicleStandardInput>();
      // Set only on a component made here; an existing one keeps its own mode.
      out.input->throttleAndBrakeInput = ThrottleAndBrakeInput::SeparateAxes;
    }
  }
  out.effects = car.GetComponent<VehicleVisualEffects>();
  if (!out.effects) {
    out.effects = &car.AddComponent<VehicleVisualEffects>();
    // Likewise, an existing effects component keeps its flag even when the argument differs.
    out.effects->isForMainMenu = isForMainMenu;
  }
  return out;
}

}  // namespace world
