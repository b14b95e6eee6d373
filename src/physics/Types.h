#pragma once
// Value types shared by the physics server's interface: handles, poses, layers, events.
// Nothing here includes Bullet; the server keeps its Bullet objects behind PhysicsWorld's pimpl.
#include <cstdint>
#include <functional>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace physics {

// Generational handle: index into the server's slot table plus the generation of that slot.
// A handle whose slot was freed (and maybe reused) no longer resolves. Generation 0 is "none".
template <class Tag>
struct Handle {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;

  explicit operator bool() const { return generation != 0; }
  friend bool operator==(Handle a, Handle b) = default;
  std::uint64_t Key() const { return (std::uint64_t(generation) << 32) | index; }
};

struct BodyTag {};
struct ColliderTag {};
struct WheelTag {};
using BodyId = Handle<BodyTag>;
using ColliderId = Handle<ColliderTag>;
using WheelId = Handle<WheelTag>;

// A rigid placement. Positions in metres.
struct Pose {
  glm::vec3 position{0.f};
  glm::quat rotation{1.f, 0.f, 0.f, 0.f};
};

enum class BodyType : std::uint8_t {
  Static,     // never moves; colliders without a rigid body live on one of these
  Kinematic,  // moved by the game; pushes dynamic bodies, is not pushed
  Dynamic,    // simulated
};

enum class ForceMode : std::uint8_t {
  Force,           // N, integrated over the step
  Acceleration,    // m/s^2, mass ignored
  Impulse,         // N s, applied at once
  VelocityChange,  // m/s, mass ignored, applied at once
};

// Collision layers 0..31; a query takes a mask of layers (bit i = layer i).
inline constexpr int kLayerCount = 32;
inline constexpr std::uint32_t kAllLayers = 0xffffffffu;

enum class QueryTriggers : std::uint8_t { Ignore, Collide };

enum class EventPhase : std::uint8_t { Enter, Stay, Exit };

// One trigger pair: at least one of the two colliders is a trigger. The engine delivers the event
// to the object of each side with the other side's collider.
struct TriggerEvent {
  EventPhase phase = EventPhase::Enter;
  ColliderId a;
  ColliderId b;
};

// One touching pair of solid colliders, reported when either body asked for contact reports.
struct ContactEvent {
  EventPhase phase = EventPhase::Enter;
  ColliderId a;
  ColliderId b;
  BodyId bodyA;
  BodyId bodyB;
  glm::vec3 point{0.f};             // world, m: the deepest contact point
  glm::vec3 normal{0.f};            // world, unit: from b towards a
  float impulse = 0.f;              // N s: total normal impulse of the pair in this step
  glm::vec3 relativeVelocity{0.f};  // m/s: velocity of a relative to b at the point
};

struct RaycastHit {
  glm::vec3 point{0.f};   // world, m
  glm::vec3 normal{0.f};  // world, unit
  float distance = 0.f;   // m along the ray
  ColliderId collider;
  BodyId body;
  std::uint64_t userData = 0;  // the collider's user data
};

}  // namespace physics
