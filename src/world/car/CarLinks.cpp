/*
 * Resolves each car flag and the driver's-seat question in a fixed order: a filled slot first,
 * then the live GameManager, then a local fallback. The choice is made anew on every call, so
 * slots can be filled or emptied at any time.
 */
#include "world/car/CarLinks.h"

#include "drive/GameManager.h"
#include "vehicle/VehicleCamera.h"

namespace world {

CarLinks& CarLinks::Get() {
  static CarLinks links;
  return links;
}

// Assigns over the shared object, so references from Get stay valid but see empty slots and
// cleared flags.
void CarLinks::Clear() { Get() = CarLinks{}; }

bool CarLinks::IsCarStarting() const {
  if (isCarStarting) return isCarStarting();
  if (const drive::GameManager* gm = drive::GameManager::Instance()) return gm->IsCarStarting();
  return carStarting;
}

void CarLinks::SetCarStarting(bool on) {
  if (setCarStarting) {
    setCarStarting(on);
  } else if (drive::GameManager* gm = drive::GameManager::Instance()) {
    gm->SetIsCarStarting(on);
  } else {
    carStarting = on;
  }
}

bool CarLinks::IsSirineOn() const {
  if (isSirineOn) return isSirineOn();
  if (const drive::GameManager* gm = drive::GameManager::Instance()) return gm->IsSirineOn();
  return sirineOn;
}

void CarLinks::SetSirineOn(bool on) {
  if (setSirineOn) {
    setSirineOn(on);
  } else if (drive::GameManager* gm = drive::GameManager::Instance()) {
    gm->SetIsSirineOn(on);
  } else {
    sirineOn = on;
  }
}

bool CarLinks::IsDriverSeatView() const {
  if (isDriverSeatView) return isDriverSeatView();
  const drive::GameManager* gm = drive::GameManager::Instance();
  const auto* camera = gm ? dynamic_cast<const vehicle::VehicleCamera*>(gm->vehicleCamera.Get()) : nullptr;
  return camera && camera->IsDriverView();
}

}  // namespace world
