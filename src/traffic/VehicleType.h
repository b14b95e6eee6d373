#pragma once
// Kinds of traffic vehicles: size, performance and how often the spawner picks them.
// Tuning is fixed data; the spawner scales the frequencies.

#include <glm/vec3.hpp>

#include <string>
#include <vector>

namespace traffic {

struct VehicleType {
  std::string name;              // model name, e.g. "CityCar"
  float length = 4.2f;           // metres
  float width = 1.7f;            // metres
  float height = 1.5f;           // metres
  float maxSpeed = 16.7f;        // m/s the driver aims for on a free road
  float acceleration = 2.0f;     // m/s^2 comfortable
  float deceleration = 3.5f;     // m/s^2 comfortable braking
  float frequency = 1.f;         // relative spawn weight
  glm::vec3 bodyColour{1.f};     // linear RGB, 0..1
};

// The traffic of Indonesian roads: small city cars, MPVs, light-blue taxis, angkot
// minibuses, pickups, lorries, buses and motorbikes.
std::vector<VehicleType> DefaultVehicleTypes();

}  // namespace traffic
