#pragma once
// Gives the object's mesh texture coordinates projected from above when it starts: U repeats
// 16 times across the mesh's x extent (mirrored with flipX), V once along z.

#include "engine/Component.h"

namespace world {

class PlanarUVMap : public engine::Behaviour {
 public:
  bool flipX = false;
  void Start() override;
};

}  // namespace world
