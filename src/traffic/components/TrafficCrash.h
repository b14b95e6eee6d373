#pragma once
// What happens to a traffic car the player hits hard: it stops being a lane-follower and
// becomes a physical body that tumbles away; a while later the spawner takes it back into the
// pool. Lives on the traffic car's root, next to its kinematic Rigidbody.

#include "engine/Component.h"
#include "engine/physics/Collision.h"

namespace traffic {

class TrafficCrash : public engine::Behaviour, public engine::ICollisionHandler {
 public:
  float hardHitSpeed = 6.f;  // m/s of closing speed that counts as a crash
  float recycleAfter = 8.f;  // seconds a wreck stays before it goes back to the pool

  bool IsCrashed() const { return m_crashed; }
  void Crash(const glm::vec3& push);  // push: m/s given to the body

  void OnCollisionEnter(const engine::Collision& collision) override;
  void Update() override;
  void OnDisable() override;

 private:
  bool m_crashed = false;
  float m_timer = 0.f;
};

}  // namespace traffic
