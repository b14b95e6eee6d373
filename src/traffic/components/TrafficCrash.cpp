#include "traffic/components/TrafficCrash.h"

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "traffic/components/TrafficCarParts.h"
#include "vehicle/PlayerTag.h"

#include <glm/geometric.hpp>

namespace traffic {

void TrafficCrash::OnCollisionEnter(const engine::Collision& collision) {
  if (m_crashed || !collision.gameObject) return;
  // The player's car (or a convoy car) carries the tag on its collider object or its root.
  engine::GameObject* other = collision.gameObject;
  bool byPlayer = other->CompareTag(vehicle::kPlayerTag) ||
                  other->GetTransform().Root().GetGameObject().CompareTag(vehicle::kPlayerTag) ||
                  (collision.collider && collision.collider->GetGameObject().CompareTag(vehicle::kPlayerTag));
  if (!byPlayer || glm::length(collision.relativeVelocity) < hardHitSpeed) return;
  Crash(-collision.relativeVelocity * 0.5f);
}

void TrafficCrash::Crash(const glm::vec3& push) {
  if (m_crashed) return;
  engine::GameObject& go = GetGameObject();
  auto* body = go.GetComponent<engine::Rigidbody>();
  auto* nav = go.GetComponent<TrafficNavigation>();
  auto* model = go.GetComponent<TrafficCarModel>();
  m_crashed = true;
  m_timer = 0.f;
  if (nav) nav->SetEnabled(false);  // the spawner leaves the car to the physics now
  if (body) {
    glm::vec3 forward = GetTransform().Forward();
    body->SetIsKinematic(false);
    body->SetVelocity(forward * (model ? model->Speed() : 0.f) + push);
  }
}

void TrafficCrash::Update() {
  if (!m_crashed) return;
  m_timer += engine::Time::DeltaTime();
  if (m_timer < recycleAfter) return;
  if (auto* model = GetGameObject().GetComponent<TrafficCarModel>()) model->RequestRecycle();
}

void TrafficCrash::OnDisable() {
  // Back in the pool: a lane-follower again the next time it is used.
  if (!m_crashed) return;
  m_crashed = false;
  m_timer = 0.f;
  engine::GameObject& go = GetGameObject();
  if (auto* body = go.GetComponent<engine::Rigidbody>()) {
    body->SetVelocity(glm::vec3(0.f));
    body->SetIsKinematic(true);
  }
  if (auto* nav = go.GetComponent<TrafficNavigation>()) nav->SetEnabled(true);
}

}  // namespace traffic
