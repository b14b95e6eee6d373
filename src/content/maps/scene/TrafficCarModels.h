#pragma once
// The traffic cars' looks: a low-poly model per vehicle type (city car, MPV, light-blue taxi,
// angkot, pickup, lorry, bus, motorbike), registered as the templates "TrafficCar <type>" the
// spawner instantiates, on top of the traffic package's car structure, with the collision box
// on the "TrafficCar" collider object and a kinematic body on the root.

#include "engine/World.h"

namespace content::maps {

void RegisterTrafficCarTemplates(engine::World& world);

}  // namespace content::maps
