/*
 * Turns each collider's local sizes and its object's world scale into a shape description in
 * metres. Every setter ends in ShapeChanged, so a new size reaches the server when the collider is
 * next attached.
 */
#include "engine/physics/Colliders.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {
glm::vec3 Abs(glm::vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
float MaxOf(glm::vec3 v) { return std::max({v.x, v.y, v.z}); }
}  // namespace

void BoxCollider::SetSize(glm::vec3 size) {
  m_size = Abs(size);
  ShapeChanged();
}

physics::ShapeDesc BoxCollider::BuildShape(glm::vec3 scale) const {
  // BoxShape gets half extents: size (2, 1, 4) at scale (1, -3, 1) gives (1, 1.5, 2). Abs keeps a
  // mirrored object from producing negative extents.
  return physics::BoxShape{0.5f * m_size * Abs(scale)};
}

void SphereCollider::SetRadius(float radius) {
  m_radius = std::fabs(radius);
  ShapeChanged();
}

physics::ShapeDesc SphereCollider::BuildShape(glm::vec3 scale) const {
  // A sphere cannot be stretched, so the largest axis counts: radius 0.5 at scale (1, 2, 3)
  // becomes 1.5.
  return physics::SphereShape{m_radius * MaxOf(Abs(scale))};
}

void CapsuleCollider::SetRadius(float radius) {
  m_radius = std::fabs(radius);
  ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
  m_height = std::fabs(height);
  ShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
  m_direction = std::clamp(axis, 0, 2);
  ShapeChanged();
}

physics::ShapeDesc CapsuleCollider::BuildShape(glm::vec3 scale) const {
  const glm::vec3 s = Abs(scale);
  // Height follows the scale along the capsule's axis, the radius the larger of the other two.
  // With direction 1, radius 0.5, height 2 and scale (1, 3, 2) the result is radius 1, height 6.
  const float along = m_direction == 0 ? s.x : m_direction == 1 ? s.y : s.z;
  const float across = m_direction == 0   ? std::max(s.y, s.z)
                       : m_direction == 1 ? std::max(s.x, s.z)
                                          : std::max(s.x, s.y);
  return physics::CapsuleShape{m_radius * across, m_height * along, m_direction};
}

void MeshCollider::SetMesh(std::shared_ptr<const physics::TriangleMeshData> mesh) {
  m_mesh = std::move(mesh);
  ShapeChanged();
}

void MeshCollider::SetConvex(bool convex) {
  m_convex = convex;
  ShapeChanged();
}

physics::ShapeDesc MeshCollider::BuildShape(glm::vec3 scale) const {
  if (m_convex) {
    physics::ConvexHullShape hull;
    if (m_mesh) {
      hull.points.reserve(m_mesh->vertices.size());
      // The hull has the scale baked into its points, sign included; the triangle mesh below
      // shares its data and carries the scale beside it.
      for (const glm::vec3& v : m_mesh->vertices) hull.points.push_back(v * scale);
    }
    return hull;
  }
  return physics::TriangleMeshShape{m_mesh, scale};
}

}  // namespace engine
