#pragma once
// Static batching of a part of a scene: every active renderer below a root (the root included)
// that shares a material with others is baked, in world coordinates, into a few combined meshes
// per material and area, drawn by new "Combined Mesh" children of the root. The original
// renderers stay (their objects can still be found and read) but no longer draw. For still
// objects only: moving a batched object afterwards does not move its triangles.
#include "engine/GameObject.h"

namespace engine {

class StaticBatchingUtility {
 public:
  // Returns the number of combined meshes made.
  static int Combine(GameObject& root, float cellSize = 64.f);
};

}  // namespace engine
