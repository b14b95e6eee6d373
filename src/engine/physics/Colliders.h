#pragma once
// The shape colliders: box, sphere, capsule and mesh (convex hull, or a static triangle mesh).
// Sizes are in the object's local units and scale with it.
#include <memory>

#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider final : public Collider {
 public:
  glm::vec3 Size() const { return m_size; }  // m, full edge lengths
  void SetSize(glm::vec3 size);
  physics::ShapeDesc BuildShape(glm::vec3 scale) const override;

 private:
  glm::vec3 m_size{1.f};
};

class SphereCollider final : public Collider {
 public:
  float Radius() const { return m_radius; }  // m
  void SetRadius(float radius);
  physics::ShapeDesc BuildShape(glm::vec3 scale) const override;

 private:
  float m_radius = 0.5f;
};

class CapsuleCollider final : public Collider {
 public:
  float Radius() const { return m_radius; }  // m
  void SetRadius(float radius);
  float Height() const { return m_height; }  // m, including the caps
  void SetHeight(float height);
  int Direction() const { return m_direction; }  // 0 = x, 1 = y, 2 = z
  void SetDirection(int axis);
  physics::ShapeDesc BuildShape(glm::vec3 scale) const override;

 private:
  float m_radius = 0.5f;
  float m_height = 2.f;
  int m_direction = 1;
};

// A mesh collider: convex (its hull, works on any body) or a triangle mesh (static or kinematic
// bodies only). The mesh data is shared; the server builds one acceleration structure per mesh.
class MeshCollider final : public Collider {
 public:
  const std::shared_ptr<const physics::TriangleMeshData>& Mesh() const { return m_mesh; }
  void SetMesh(std::shared_ptr<const physics::TriangleMeshData> mesh);
  bool Convex() const { return m_convex; }
  void SetConvex(bool convex);
  physics::ShapeDesc BuildShape(glm::vec3 scale) const override;

 private:
  std::shared_ptr<const physics::TriangleMeshData> m_mesh;
  bool m_convex = false;
};

}  // namespace engine
