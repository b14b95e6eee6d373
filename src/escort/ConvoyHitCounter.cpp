#include "escort/ConvoyHitCounter.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "platform/Log.h"

namespace escort {

void ConvoyHitCounter::Touch(const engine::Collision& collision) {
  // A vehicle is something with a rigidbody; the road and the buildings have none.
  if (!collision.rigidbody || collision.impulse < kHitImpulse) return;
  const engine::GameObject* other = &collision.rigidbody->GetGameObject();
  if (std::find(m_counted.begin(), m_counted.end(), other) != m_counted.end()) return;
  m_counted.push_back(other);
  ++m_hits;
  // A convoy vehicle striking something is rare and worth finding again in a long drive's log.
  const glm::vec3 at = GetGameObject().GetTransform().Position();
  platform::LogInfo("convoy: {} struck {} at ({:.0f}, {:.0f}) t={:.1f} s (impulse {:.0f} N s)", GetGameObject().Name(),
                    other->Name(), at.x, at.z, engine::Time::TimeSinceStart(), collision.impulse);
}

void ConvoyHitCounter::OnCollisionEnter(const engine::Collision& collision) { Touch(collision); }
void ConvoyHitCounter::OnCollisionStay(const engine::Collision& collision) { Touch(collision); }

void ConvoyHitCounter::OnCollisionExit(const engine::Collision& collision) {
  if (!collision.rigidbody) return;
  const engine::GameObject* other = &collision.rigidbody->GetGameObject();
  m_counted.erase(std::remove(m_counted.begin(), m_counted.end(), other), m_counted.end());
}

}  // namespace escort
