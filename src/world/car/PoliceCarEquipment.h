#pragma once
// Puts the player's controls and the equipment on a police car model: wiper sweeps on its
// "WiperL" and "WiperR" arms, rear views on its three mirror glasses, VehicleStandardInput with the HUD's separate
// pedals (not on the garage car) and VehicleVisualEffects, bound to the model's named parts. Called by the scene that
// places the car models (the drive scene's car container, the garage).
namespace engine {
class GameObject;
}

namespace world {

class VehicleStandardInput;
class VehicleVisualEffects;

struct PoliceCarEquipment {
  VehicleStandardInput* input = nullptr;  // null on the garage car
  VehicleVisualEffects* effects = nullptr;
};

PoliceCarEquipment EquipPoliceCar(engine::GameObject& car, bool isForMainMenu = false);

}  // namespace world
