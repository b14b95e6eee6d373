/*
 * Turns the police car's arrival in a volume into calls on the mission or the opening of the gas
 * panel. The physics trigger callbacks and the box test in FixedUpdate are two sources of the same
 * events: both end in PoliceCarEntered, TryMarker and PoliceCarLeft. The m_markerShown and
 * m_markerDone flags let a marker act once per showing, however often TryMarker runs.
 */
#include "escort/EscortCollider.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "drive/GameManager.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/physics/Collider.h"
#include "escort/EscortManager.h"
#include "escort/IEscortHud.h"

namespace escort {

bool EscortCollider::IsPoliceCar(const engine::Collider& other) {
  const drive::GameManager* gm = drive::GameManager::Instance();
  const engine::GameObject* car = gm ? gm->carPlayerTrans.Get() : nullptr;
  if (!car) return false;
  // Climbs the parents, so a collider on a part below the car's object counts as the car.
  for (const engine::Transform* t = &other.GetGameObject().GetTransform(); t; t = t->Parent())
    if (&t->GetGameObject() == car) return true;
  return false;
}

engine::GameObject* EscortCollider::Marker() const {
  if (engine::GameObject* m = marker.Get()) return m;
  engine::Transform* parent = GetGameObject().GetTransform().Parent();
  return parent ? &parent->GetGameObject() : nullptr;
}

void EscortCollider::HideMarker() {
  if (engine::GameObject* m = Marker()) m->SetActive(false);
}

void EscortCollider::TryMarker() {
  if (!isEscortStartPoint && !isEscortCheckPoint && !isEscortEndPoint) return;
  const engine::GameObject* m = Marker();
  // A marker that is active itself but sits under a hidden chain counts as hidden.
  const bool shown = m && m->ActiveInHierarchy();
  // Shown again (or for the first time): it may act once more.
  if (shown && !m_markerShown) m_markerDone = false;
  m_markerShown = shown;
  if (!shown || m_markerDone) return;
  m_markerDone = true;
  ActOnMarker(EscortManager::instance);
}

void EscortCollider::PoliceCarEntered() {
  TryMarker();
  if (isEscortFuelGasPoint && !isCurrentlyOnGasPoint) {
    isCurrentlyOnGasPoint = true;
    if (IEscortHud* hud = IEscortHud::Instance(); hud && !hud->GasPanelShown()) hud->ShowHideGasPanel();
  }
}

void EscortCollider::PoliceCarLeft() { isCurrentlyOnGasPoint = false; }

void EscortCollider::OnTriggerEnter(engine::Collider& other) {
  if (IsPoliceCar(other)) PoliceCarEntered();
}

void EscortCollider::OnTriggerStay(engine::Collider& other) {
  if (IsPoliceCar(other)) TryMarker();
}

void EscortCollider::OnTriggerExit(engine::Collider& other) {
  if (IsPoliceCar(other)) PoliceCarLeft();
}

bool EscortCollider::Contains(glm::vec3 point) const {
  const engine::Transform& t = GetGameObject().GetTransform();
  // The inverse rotation brings the offset into the box's own axes. With half extents (10, 3, 2)
  // and a box turned 90 degrees about y, a point 8 m away along world z has a local x of 8 in size
  // and is inside.
  const glm::vec3 local = glm::inverse(t.Rotation()) * (point - t.Position());
  return std::fabs(local.x) <= volumeHalfExtents.x && std::fabs(local.y) <= volumeHalfExtents.y &&
         std::fabs(local.z) <= volumeHalfExtents.z;
}

void EscortCollider::FixedUpdate() {
  if (volumeHalfExtents == glm::vec3(0.f)) return;
  const drive::GameManager* gm = drive::GameManager::Instance();
  const engine::GameObject* car = gm ? gm->carPlayerTrans.Get() : nullptr;
  // A deactivated car counts as outside, so PoliceCarLeft runs on the next step.
  const bool inside = car && car->ActiveInHierarchy() && Contains(car->GetTransform().Position());
  if (inside && !m_inside) {
    PoliceCarEntered();
  } else if (inside) {
    TryMarker();
  } else if (m_inside) {
    PoliceCarLeft();
  }
  m_inside = inside;
}

void EscortCollider::ActOnMarker(EscortManager* mission) {
  if (isEscortStartPoint) {
    if (mission) mission->StartEscort();
    HideMarker();
  }
  // Hiding comes after the mission call and happens without a mission too.
  if (isEscortCheckPoint) {
    if (mission) mission->MoveToNextMarker();
    HideMarker();
  }
  if (isEscortEndPoint) {
    if (mission) mission->EndEscort();
    HideMarker();
  }
}

}  // namespace escort
