/*
 * Answers the car's questions about its drive by asking the live manager on every call, caching
 * nothing. Reads and writes of a flag choose their side by the same test, so they agree for as
 * long as the manager's presence does not change.
 */
#include "world/car/CarDrive.h"

#include "drive/GameManager.h"
#include "vehicle/VehicleCamera.h"
#include "world/sky/DayNightCycles.h"

namespace world {

bool CarDrive::IsCarStarting() {
  if (const drive::GameManager* gm = drive::GameManager::Instance()) return gm->IsCarStarting();
  return s_carStarting;
}

void CarDrive::SetCarStarting(bool on) {
  if (drive::GameManager* gm = drive::GameManager::Instance()) {
    gm->SetIsCarStarting(on);
  } else {
    s_carStarting = on;
  }
}

bool CarDrive::IsSirineOn() {
  if (const drive::GameManager* gm = drive::GameManager::Instance()) return gm->IsSirineOn();
  return s_sirineOn;
}

void CarDrive::SetSirineOn(bool on) {
  if (drive::GameManager* gm = drive::GameManager::Instance()) {
    gm->SetIsSirineOn(on);
  } else {
    s_sirineOn = on;
  }
}

bool CarDrive::IsDriverSeatView() {
  const drive::GameManager* gm = drive::GameManager::Instance();
  // The cast gives null for an unset camera as well as for one of another type, and both count as
  // not being in the driver's view.
  const auto* camera = gm ? dynamic_cast<const vehicle::VehicleCamera*>(gm->vehicleCamera.Get()) : nullptr;
  return camera && camera->IsDriverView();
}

float CarDrive::MoonIntensity() {
  const DayNightCycles* sky = DayNightCycles::Instance();
  return sky ? sky->MoonIntensity() : 1.f;
}

}  // namespace world
