#pragma once
// Adds a section for its car to the automation state dump while enabled (engine::StateDump):
// "player": { "position": [x, y, z] metres, "heading": degrees, "speedKmh": signed, "gear": n, "rpm": r }.
// With the inputs the car last received beside them: "steerInput", "throttleInput", "brakeInput", "handbrakeInput".
// Put it on the player's car; the section name is configurable for other cars.
#include <string>

#include "engine/Component.h"

namespace vehicle {

inline constexpr const char* kPlayerStateSection = "player";

class VehicleStateSection final : public engine::Component {
 public:
  std::string section = kPlayerStateSection;

  void OnEnable() override;
  void OnDisable() override;

 private:
  std::string m_registered;
};

}  // namespace vehicle
