#pragma once
// Names of the player car's child objects that the car's behaviours look up and that the car
// model builder (content/cars) and the in-car dashboard (ui) create under those names.
#include <string_view>

namespace world::carpart {

// The in-car dashboard canvas the HUD moves its gauges into for the driver's-seat view.
inline constexpr std::string_view kDashboardCanvas = "DashboardCanvas";
// The audio source of the reversing beep.
inline constexpr std::string_view kReverseSound = "Reverse";

}  // namespace world::carpart
