#pragma once
// ConvoyHitCounter: counts the times a convoy vehicle strikes another vehicle (a convoy car, the
// player's car, an AI or traffic car: anything with a rigidbody other than the ground's static
// colliders). A touch counts once, when its contact impulse first passes kHitImpulse; resting
// contacts and scrapes below it do not. Read by the state dump.
#include <vector>

#include "engine/Component.h"
#include "engine/physics/Collision.h"

namespace engine {
class GameObject;
}

namespace escort {

class ConvoyHitCounter final : public engine::Component, public engine::ICollisionHandler {
 public:
  // N s in one step: about a 1500 kg car meeting another at 0.3 m/s.
  static constexpr float kHitImpulse = 500.f;

  int Hits() const { return m_hits; }

  void OnCollisionEnter(const engine::Collision& collision) override;
  void OnCollisionStay(const engine::Collision& collision) override;
  void OnCollisionExit(const engine::Collision& collision) override;

 private:
  void Touch(const engine::Collision& collision);

  int m_hits = 0;
  std::vector<const engine::GameObject*> m_counted;  // touches already counted, until they end
};

}  // namespace escort
