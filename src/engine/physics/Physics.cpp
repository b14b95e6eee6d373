/*
 * Static entry points that forward scene queries and global settings to the PhysicsSystem of the
 * current World. Queries first bring the server up to date with the components, then translate the
 * server's hits from ids to colliders, rigidbodies and transforms. Without a system, queries find
 * nothing and setters do nothing.
 */
#include "engine/physics/Physics.h"

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"

namespace engine {
namespace {

// Sync runs before each query, so an object moved or a collider enabled since the last step is
// already seen where it is now.
PhysicsSystem* Current() {
  PhysicsSystem* s = PhysicsSystem::Of(World::Instance());
  if (s) s->Sync();
  return s;
}

bool Convert(PhysicsSystem& s, const physics::RaycastHit& in, RaycastHit& out) {
  Collider* c = s.ColliderFor(in.collider);
  // An id with no living component counts as no hit, and out stays as it was.
  if (!c) return false;
  out.point = in.point;
  out.normal = in.normal;
  out.distance = in.distance;
  out.collider = c;
  out.rigidbody = c->AttachedRigidbody();
  out.transform = &c->GetTransform();
  return true;
}

}  // namespace

bool Physics::Raycast(glm::vec3 origin, glm::vec3 direction, RaycastHit& hit, float maxDistance,
                      std::uint32_t layerMask, physics::QueryTriggers triggers) {
  PhysicsSystem* s = Current();
  if (!s) return false;
  const auto found = s->Server().Raycast(origin, direction, maxDistance, layerMask, triggers);
  return found && Convert(*s, *found, hit);
}

bool Physics::Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance, std::uint32_t layerMask) {
  RaycastHit hit;
  // Passing hit selects the overload above, so this does not call itself.
  return Raycast(origin, direction, hit, maxDistance, layerMask);
}

std::vector<RaycastHit> Physics::RaycastAll(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                            std::uint32_t layerMask, physics::QueryTriggers triggers) {
  std::vector<RaycastHit> out;
  PhysicsSystem* s = Current();
  if (!s) return out;
  for (const physics::RaycastHit& h : s->Server().RaycastAll(origin, direction, maxDistance, layerMask, triggers)) {
    RaycastHit hit;
    // Hits that cannot be translated are left out, so the list may be shorter than the server's.
    if (Convert(*s, h, hit)) out.push_back(hit);
  }
  return out;
}

bool Physics::SphereCast(glm::vec3 origin, float radius, glm::vec3 direction, RaycastHit& hit, float maxDistance,
                         std::uint32_t layerMask, const Rigidbody* ignore) {
  PhysicsSystem* s = Current();
  if (!s) return false;
  // A null ignore gives an empty body id.
  const physics::BodyId skip = ignore ? ignore->BodyHandle() : physics::BodyId{};
  const auto found = s->Server().SphereCast(origin, radius, direction, maxDistance, layerMask, skip);
  return found && Convert(*s, *found, hit);
}

physics::Pose Physics::DrawnPose(const Transform& t) {
  // Uses the World of the transform itself, not the current one, and does not Sync.
  if (const PhysicsSystem* s = PhysicsSystem::Of(t.GetGameObject().GetWorld())) return s->DrawnPose(t);
  return {t.Position(), t.Rotation()};
}

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
  // The server stores whether two layers collide, the opposite of ignore, hence the negation here
  // and in the getter.
  if (PhysicsSystem* s = PhysicsSystem::Of(World::Instance())) s->Server().SetLayerCollision(a, b, !ignore);
}

bool Physics::GetIgnoreLayerCollision(int a, int b) {
  PhysicsSystem* s = PhysicsSystem::Of(World::Instance());
  return s && !s->Server().LayersCollide(a, b);
}

glm::vec3 Physics::Gravity() {
  PhysicsSystem* s = PhysicsSystem::Of(World::Instance());
  // Without a system this reports a default of 9.81 m/s² downwards.
  return s ? s->Server().Gravity() : glm::vec3(0.f, -9.81f, 0.f);
}

void Physics::SetGravity(glm::vec3 gravity) {
  if (PhysicsSystem* s = PhysicsSystem::Of(World::Instance())) s->Server().SetGravity(gravity);
}

}  // namespace engine
