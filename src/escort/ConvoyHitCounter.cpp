#include "escort/ConvoyHitCounter.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/physics/Rigidbody.h"

namespace escort {

void ConvoyHitCounter::Touch(const engine::Collision& collision) {
  // A vehicle is something with a rigidbody; the road and the buildings have none.
  if (!collision.rigidbody || collision.impulse < kHitImpulse) return;
  const engine::GameObject* other = &collision.rigidbody->GetGameObject();
  if (std::find(m_counted.begin(), m_counted.end(), other) != m_counted.end()) return;
  m_counted.push_back(other);
  ++m_hits;
}

void ConvoyHitCounter::OnCollisionEnter(const engine::Collision& collision) { Touch(collision); }
void ConvoyHitCounter::OnCollisionStay(const engine::Collision& collision) { Touch(collision); }

void ConvoyHitCounter::OnCollisionExit(const engine::Collision& collision) {
  if (!collision.rigidbody) return;
  const engine::GameObject* other = &collision.rigidbody->GetGameObject();
  m_counted.erase(std::remove(m_counted.begin(), m_counted.end(), other), m_counted.end());
}

}  // namespace escort
