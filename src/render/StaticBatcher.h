#pragma once
// Mesh merging and static batching. CombineMeshes bakes several meshes with their matrices into
// one (world coordinates). StaticBatcher groups still renderers by material (and layer, shadow
// flags) and by spatial cell, and bakes each group into one mesh, so a city of small objects draws
// in a few calls while culling still works per cell. What is seen does not change: positions,
// normals, tangents, uvs and colours are carried over, mirrored objects keep their winding.
#include <cstdint>
#include <span>
#include <vector>

#include <glm/mat4x4.hpp>

#include "render/Material.h"
#include "render/Mesh.h"

namespace render {

struct CombineInstance {
  const Mesh* mesh = nullptr;
  glm::mat4 transform{1.f};
  int subMesh = -1;  // -1 = every sub-mesh
};

// Replaces target's contents. mergeSubMeshes: one sub-mesh for all; otherwise one per instance.
void CombineMeshes(Mesh& target, std::span<const CombineInstance> instances, bool mergeSubMeshes = true);

struct BatchSource {
  const Mesh* mesh = nullptr;
  glm::mat4 world{1.f};
  std::span<const MaterialPtr> materials;  // one per sub-mesh
  std::uint32_t layer = 0;
  bool castShadows = true;
  bool receiveShadows = true;
};

struct StaticBatch {
  MeshPtr mesh;  // world coordinates, one sub-mesh
  MaterialPtr material;
  std::uint32_t layer = 0;
  bool castShadows = true;
  bool receiveShadows = true;
  std::vector<std::uint32_t> sources;  // indices of the sources that went into it
};

struct StaticBatchOptions {
  float cellSize = 64.f;                 // metres; 0 = no spatial split
  std::uint32_t maxVertices = 1u << 18;  // per batch mesh
};

class StaticBatcher {
 public:
  // Sources whose mesh is missing, or sub-meshes without a material, are left out.
  static std::vector<StaticBatch> Combine(std::span<const BatchSource> sources, const StaticBatchOptions& options = {});
};

}  // namespace render
