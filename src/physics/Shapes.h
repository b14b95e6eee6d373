#pragma once
// Collider shape descriptions handed to the physics server. Dimensions are in metres and already
// include any scale of the object they sit on.
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include <glm/vec3.hpp>

namespace physics {

struct BoxShape {
  glm::vec3 halfExtents{0.5f};  // m
};

struct SphereShape {
  float radius = 0.5f;  // m
};

// Capsule along one local axis (0 = x, 1 = y, 2 = z); height is the total length including caps.
struct CapsuleShape {
  float radius = 0.5f;  // m
  float height = 2.f;   // m
  int axis = 1;
};

// Convex hull of a point cloud (a convex mesh collider).
struct ConvexHullShape {
  std::vector<glm::vec3> points;  // m, local
};

// Triangle soup for a concave collider; only static and kinematic bodies may use it. Shared so
// many colliders reuse one acceleration structure: the server builds it once per data object.
struct TriangleMeshData {
  std::vector<glm::vec3> vertices;     // m, local
  std::vector<std::uint32_t> indices;  // three per triangle
};

struct TriangleMeshShape {
  std::shared_ptr<const TriangleMeshData> mesh;
  glm::vec3 scale{1.f};
};

using ShapeDesc = std::variant<BoxShape, SphereShape, CapsuleShape, ConvexHullShape, TriangleMeshShape>;

}  // namespace physics
