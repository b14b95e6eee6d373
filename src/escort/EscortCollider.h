#pragma once
// EscortCollider: the trigger volume of an escort marker (start point, checkpoint, end point) or a
// fuel station. Only the police car counts (the drive's manager's chosen car; the convoy's
// vehicles carry the same "Player" tag and are ignored). On entering, tested in this order:
//   start point  EscortManager::StartEscort, then the marker (the trigger's parent) is hidden
//   checkpoint   EscortManager::MoveToNextMarker, then the marker is hidden
//   end point    EscortManager::EndEscort, then the marker is hidden
//   fuel station the HUD's gas panel opens, once until the car has left the volume again
// The content builder puts one under each marker and on each gas station's forecourt.
#include <glm/vec3.hpp>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

namespace engine {
class GameObject;
}

namespace escort {

class EscortManager;

class EscortCollider : public engine::Behaviour {
 public:
  bool isEscortStartPoint = false;
  bool isEscortCheckPoint = false;
  bool isEscortEndPoint = false;
  bool isEscortFuelGasPoint = false;
  bool isCurrentlyOnGasPoint = false;  // the police car is on the fuel station now
  // The marker this trigger belongs to (shown while it is the active one); the trigger's parent
  // when unset. The trigger itself stays while the marker is hidden and acts only while it shows.
  engine::Ref<engine::GameObject> marker;
  // m, half the size of a box (centred on the object, turned with it) that is tested against the
  // police car's position every physics step instead of through a physics collider: markers
  // come and go all along a drive, and a collider added or removed under a moving column
  // reorders the physics world's bodies and so its solving, which a nine-car column feels.
  // Zero: the volume is the object's own trigger collider (OnTriggerEnter/Stay/Exit).
  glm::vec3 volumeHalfExtents{0.f};

  // Whether a collider belongs to the police car (its object or a part below it).
  static bool IsPoliceCar(const engine::Collider& other);

  void OnTriggerEnter(engine::Collider& other) override;
  // A marker shown while the police car is already inside it (the start marker under the car
  // at the mission start) acts on the next step.
  void OnTriggerStay(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;
  void FixedUpdate() override;
  // Whether a world point lies in the box of volumeHalfExtents.
  bool Contains(glm::vec3 point) const;

 private:
  void ActOnMarker(EscortManager* mission);
  void TryMarker();
  void PoliceCarEntered();
  void PoliceCarLeft();
  engine::GameObject* Marker() const;
  void HideMarker();

  // The marker has done its part since it was last shown (the car's several colliders may all
  // enter in one step; the marker acts for the first).
  bool m_markerDone = false;
  bool m_markerShown = false;  // as last seen
  bool m_inside = false;       // the police car in volumeHalfExtents at the last step
};

}  // namespace escort
