#pragma once
// Small scene builders shared by the physics tests.
#include <memory>

#include "physics/PhysicsWorld.h"

namespace physics::testing {

// A flat square of triangles on y = height, cells x cells, size metres wide, centred on the origin.
inline std::shared_ptr<TriangleMeshData> FlatGrid(int cells, float size, float height = 0.f) {
  auto mesh = std::make_shared<TriangleMeshData>();
  const float step = size / float(cells);
  const float half = size * 0.5f;
  for (int z = 0; z <= cells; ++z)
    for (int x = 0; x <= cells; ++x) mesh->vertices.push_back({-half + x * step, height, -half + z * step});
  const auto at = [&](int x, int z) { return std::uint32_t(z * (cells + 1) + x); };
  for (int z = 0; z < cells; ++z)
    for (int x = 0; x < cells; ++x) {
      // Wound so the face normal points up.
      mesh->indices.insert(mesh->indices.end(), {at(x, z), at(x, z + 1), at(x + 1, z)});
      mesh->indices.insert(mesh->indices.end(), {at(x + 1, z), at(x, z + 1), at(x + 1, z + 1)});
    }
  return mesh;
}

inline BodyId StaticMesh(PhysicsWorld& world, std::shared_ptr<TriangleMeshData> mesh) {
  BodyDesc desc;
  desc.type = BodyType::Static;
  const BodyId body = world.CreateBody(desc);
  ColliderDesc col;
  col.shape = TriangleMeshShape{std::move(mesh)};
  world.AddCollider(body, col);
  return body;
}

inline BodyId StaticBox(PhysicsWorld& world, glm::vec3 centre, glm::vec3 half, bool trigger = false,
                        std::uint8_t layer = 0, std::uint64_t userData = 0) {
  BodyDesc desc;
  desc.type = BodyType::Static;
  desc.pose.position = centre;
  const BodyId body = world.CreateBody(desc);
  ColliderDesc col;
  col.shape = BoxShape{half};
  col.isTrigger = trigger;
  col.layer = layer;
  col.userData = userData;
  world.AddCollider(body, col);
  return body;
}

}  // namespace physics::testing
