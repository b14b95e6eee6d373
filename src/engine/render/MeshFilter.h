#pragma once
// Holds the mesh an object draws. The shared mesh may be used by many objects; Mesh() gives this
// object its own copy the first time it is asked for (so editing it changes only this object).
#include <memory>

#include "engine/Component.h"
#include "render/Mesh.h"

namespace engine {

class MeshFilter final : public Component {
 public:
  const render::MeshPtr& SharedMesh() const { return m_mesh; }
  void SetSharedMesh(render::MeshPtr mesh) {
    m_mesh = std::move(mesh);
    m_ownCopy = false;
  }
  render::MeshPtr Mesh() {
    if (m_mesh && !m_ownCopy) {
      m_mesh = std::make_shared<render::Mesh>(*m_mesh);
      m_ownCopy = true;
    }
    if (!m_mesh) {
      m_mesh = std::make_shared<render::Mesh>();
      m_ownCopy = true;
    }
    return m_mesh;
  }

 private:
  render::MeshPtr m_mesh;
  bool m_ownCopy = false;
};

}  // namespace engine
