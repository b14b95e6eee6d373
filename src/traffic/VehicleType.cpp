#include "traffic/VehicleType.h"

namespace traffic {

std::vector<VehicleType> DefaultVehicleTypes() {
  // name, length, width, height, max speed, accel, decel, frequency, colour
  return {
      {"CityCar", 3.9f, 1.65f, 1.5f, 18.f, 2.2f, 3.8f, 4.f, {0.85f, 0.15f, 0.12f}},
      {"MPV", 4.5f, 1.75f, 1.75f, 17.f, 1.9f, 3.6f, 4.f, {0.92f, 0.92f, 0.9f}},
      {"Taxi", 4.4f, 1.7f, 1.5f, 17.f, 2.0f, 3.8f, 2.f, {0.45f, 0.72f, 0.92f}},
      {"Angkot", 4.3f, 1.7f, 1.95f, 13.f, 1.6f, 3.2f, 2.f, {0.15f, 0.55f, 0.85f}},
      {"Pickup", 4.8f, 1.75f, 1.8f, 15.f, 1.6f, 3.2f, 1.5f, {0.2f, 0.35f, 0.2f}},
      {"Truck", 7.5f, 2.4f, 3.2f, 12.f, 0.9f, 2.6f, 1.f, {0.95f, 0.75f, 0.1f}},
      {"Bus", 11.5f, 2.5f, 3.3f, 13.f, 0.9f, 2.6f, 0.8f, {0.1f, 0.45f, 0.75f}},
      {"Motorbike", 1.9f, 0.7f, 1.4f, 16.f, 2.8f, 4.5f, 3.f, {0.1f, 0.1f, 0.12f}},
  };
}

}  // namespace traffic
