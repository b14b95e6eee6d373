#pragma once
// The tag of the player's car: its body collider carries it, so traffic knows who hit it, road
// triggers know who drove through, and scripts know what to move. Set by whoever builds the car
// (the drive's car models, the test track).
#include <string_view>

namespace vehicle {

inline constexpr std::string_view kPlayerTag = "Player";

}  // namespace vehicle
