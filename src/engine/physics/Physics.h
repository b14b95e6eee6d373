#pragma once
// Scene queries and global physics settings on the current World's PhysicsSystem.
//   Physics::Raycast(origin, direction, hit, maxDistance, layerMask)  nearest solid hit
//   Physics::RaycastAll(...), Physics::SphereCast(...)
//   Physics::IgnoreLayerCollision(a, b, ignore), Physics::Gravity()/SetGravity
//   Physics::DrawnPose(transform)  where it is drawn this frame (moving bodies between two steps)
// Layer 2 is "Ignore Raycast": the default mask leaves it out.
#include <cstdint>
#include <limits>
#include <vector>

#include <glm/vec3.hpp>

#include "physics/Types.h"

namespace engine {

class Collider;
class Rigidbody;
class Transform;

inline constexpr int kIgnoreRaycastLayer = 2;
inline constexpr std::uint32_t kDefaultRaycastLayers = ~(1u << kIgnoreRaycastLayer);

struct RaycastHit {
  glm::vec3 point{0.f};   // world, m
  glm::vec3 normal{0.f};  // world, unit
  float distance = 0.f;   // m
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  // the collider's rigidbody, if any
  Transform* transform = nullptr;  // the collider's object
};

class Physics {
 public:
  static bool Raycast(glm::vec3 origin, glm::vec3 direction, RaycastHit& hit,
                      float maxDistance = std::numeric_limits<float>::infinity(),
                      std::uint32_t layerMask = kDefaultRaycastLayers,
                      physics::QueryTriggers triggers = physics::QueryTriggers::Ignore);
  static bool Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance = std::numeric_limits<float>::infinity(),
                      std::uint32_t layerMask = kDefaultRaycastLayers);
  static std::vector<RaycastHit> RaycastAll(glm::vec3 origin, glm::vec3 direction,
                                            float maxDistance = std::numeric_limits<float>::infinity(),
                                            std::uint32_t layerMask = kDefaultRaycastLayers,
                                            physics::QueryTriggers triggers = physics::QueryTriggers::Ignore);
  // `ignore`: a rigidbody whose colliders the sphere passes through (the camera's own car).
  static bool SphereCast(glm::vec3 origin, float radius, glm::vec3 direction, RaycastHit& hit,
                         float maxDistance = std::numeric_limits<float>::infinity(),
                         std::uint32_t layerMask = kDefaultRaycastLayers, const Rigidbody* ignore = nullptr);

  // Where `t` is drawn this frame: with the interpolated pose of the moving body it is on (see
  // PhysicsSystem::DrawnPose), else its own pose. For cameras and anything else that must move
  // with what is drawn; game logic reads the transform.
  static physics::Pose DrawnPose(const Transform& t);

  static void IgnoreLayerCollision(int a, int b, bool ignore = true);
  static bool GetIgnoreLayerCollision(int a, int b);
  static glm::vec3 Gravity();
  static void SetGravity(glm::vec3 gravity);
};

}  // namespace engine
