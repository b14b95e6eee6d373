#pragma once
// The test track: a developer scene for tuning the cars and checking the vehicle package. Flat
// ground with a long straight, a ramp, a slalom of cones and a round skid pad; one police car
// driven from the keyboard, a gamepad or on-screen pedals, wheel and buttons; the five-view
// camera; a plain-text readout of speed, gear and revs. `patroli --track` opens it.
//   vehicle::RegisterTestTrackScene(world, options);  world.LoadSceneAsync(vehicle::kTestTrackScene);
// The scene's car carries VehicleStateSection, so the state dump gains "player".
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "audio/Clip.h"

namespace engine {
class World;
}

namespace vehicle {

inline constexpr std::string_view kTestTrackScene = "Test Track";
inline constexpr std::string_view kTrackHudTextName = "TrackReadout";

struct TestTrackOptions {
  std::string car = "MZ6";  // a built-in tuning name
  // Where the car's sounds come from ("EngineLoop", "Skid", "Wind", "Thump"); without it the
  // car is silent. The app passes the generated sound library.
  std::function<std::shared_ptr<const audio::Clip>(std::string_view name)> clips;
  bool onScreenControls = true;  // pedals, wheel, handbrake and camera buttons
};

void RegisterTestTrackScene(engine::World& world, TestTrackOptions options = {});

// The readout line the HUD shows, e.g. "Speed 87 km/h   Gear 3   RPM 4210".
std::string TrackReadout(float speedKmh, int gear, float rpm);

}  // namespace vehicle
