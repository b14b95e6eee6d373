/*
 * Computes planar texture coordinates from a mesh's own x and z in two passes: the first finds the
 * bounds, the second scales each vertex against them.
 */
#include "world/city/PlanarUVMap.h"

#include "engine/GameObject.h"
#include "engine/render/MeshFilter.h"

#include <algorithm>
#include <limits>

namespace world {

void PlanarUVMap::Start() {
  auto* filter = GetGameObject().GetComponent<engine::MeshFilter>();
  if (!filter || !filter->SharedMesh()) return;
  render::MeshPtr mesh = filter->Mesh();
  const std::vector<glm::vec3>& vertices = mesh->Vertices();
  if (vertices.empty()) return;
  float minX = std::numeric_limits<float>::max(), maxX = std::numeric_limits<float>::lowest();
  float minZ = minX, maxZ = maxX;
  for (const glm::vec3& v : vertices) {
    minX = std::min(minX, v.x);
    maxX = std::max(maxX, v.x);
    minZ = std::min(minZ, v.z);
    maxZ = std::max(maxZ, v.z);
  }
  // A mesh with no extent along an axis gets 0 there instead of a division by zero.
  const float spanX = maxX - minX, spanZ = maxZ - minZ;
  std::vector<glm::vec2> uvs;
  uvs.reserve(vertices.size());
  for (const glm::vec3& v : vertices) {
    float u = spanX > 0.f ? 16.f * (v.x - minX) / spanX : 0.f;
    // Flipping turns the range 0..16 into 1..-15, so the look relies on a repeating texture. With
    // x running from -4 to 4, a vertex at x = 0 gets u = 8, flipped to -7.
    if (flipX) u = 1.f - u;
    float w = spanZ > 0.f ? (v.z - minZ) / spanZ : 0.f;
    uvs.emplace_back(u, w);
  }
  mesh->SetUVs(std::move(uvs));
}

}  // namespace world
