#pragma once
// Kinds of traffic vehicles: size, performance and how often the spawner picks them. The
// game's kinds are data, assets/traffic/vehicle_types.json in the asset folder, read at load;
// a kind's index in that list is the type number the simulation, the spawner's frequencies and
// the car templates ("TrafficCar <name>") share.

#include <glm/vec3.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace traffic {

// The shape of the model the content layer builds for a type.
enum class VehicleBody {
  Car,     // bonnet, cabin and boot
  Van,     // one tall box: MPVs, angkot, buses
  Pickup,  // cab and an open bed
  Lorry,   // cab and a cargo box
  Bike,    // a motorbike with its rider
};

struct VehicleType {
  std::string name;           // model name, e.g. "CityCar"
  float length = 4.2f;        // metres
  float width = 1.7f;         // metres
  float height = 1.5f;        // metres
  float maxSpeed = 16.7f;     // m/s the driver aims for on a free road
  float acceleration = 2.0f;  // m/s^2 comfortable
  float deceleration = 3.5f;  // m/s^2 comfortable braking
  float frequency = 1.f;      // relative spawn weight
  glm::vec3 bodyColour{1.f};  // linear RGB, 0..1
  VehicleBody body = VehicleBody::Car;
  float wheelRadius = 0.33f;  // metres
  bool roofSign = false;      // a taxi's lit sign on the roof
  bool sideStripe = false;    // an angkot's coloured band along its sides
};

struct VehicleTypesResult {
  std::vector<VehicleType> types;  // in the file's order, empty on error
  std::string error;               // "file: element: problem", empty on success
};

// Parses a vehicle types file's text; `source` names it in messages.
VehicleTypesResult ParseVehicleTypes(std::string_view text, std::string_view source);
VehicleTypesResult LoadVehicleTypesFile(const std::string& path);
// assets/traffic/vehicle_types.json in the asset folder (engine::AssetDirectory).
std::string VehicleTypesFilePath();

// The traffic of Indonesian roads (small city cars, MPVs, light-blue taxis, angkot minibuses,
// pickups, lorries, buses and motorbikes), read from VehicleTypesFilePath() on first use. A file
// that cannot be read is reported (engine::Warn, one line) and gives no types, so there is no traffic; the next call
// tries the file again.
const std::vector<VehicleType>& DefaultVehicleTypes();

}  // namespace traffic
