/*
 * Keeps a renderer's material slots, detail levels and world box. Slots may point at materials
 * other renderers use; the first call to Materials replaces them with copies, and GetMaterial and
 * SetShader go through it, so even reading by GetMaterial can trigger the copying.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/GameObject.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Registry.h"

namespace engine {

void MeshRenderer::SetSharedMaterials(std::vector<render::MaterialPtr> materials) {
  m_materials = std::move(materials);
  m_ownMaterials = false;
}

void MeshRenderer::SetSharedMaterial(render::MaterialPtr material, int index) {
  if (index < 0) return;
  // Growing leaves null slots in between: writing slot 2 of an empty list makes 0 and 1 null.
  if (static_cast<std::size_t>(index) >= m_materials.size()) m_materials.resize(index + 1);
  m_materials[index] = std::move(material);
}

const std::vector<render::MaterialPtr>& MeshRenderer::Materials() {
  if (!m_ownMaterials) {
    // Copies are made per slot, so two slots that shared one material end up with separate ones.
    // Null slots stay null.
    for (auto& m : m_materials)
      if (m) m = std::make_shared<render::Material>(*m);
    m_ownMaterials = true;
  }
  return m_materials;
}

render::MaterialPtr MeshRenderer::GetMaterial(int index) {
  const auto& mats = Materials();
  if (index < 0 || static_cast<std::size_t>(index) >= mats.size()) return nullptr;
  return mats[index];
}

bool MeshRenderer::SetShader(int index, std::string_view shaderName) {
  render::MaterialPtr m = GetMaterial(index);
  return m && m->SetShader(shaderName);
}

void MeshRenderer::SetLods(std::vector<Lod> lods) {
  if (lods.size() > 3) lods.resize(3);
  m_lods = std::move(lods);
}

render::Bounds MeshRenderer::WorldBounds() const {
  const MeshFilter* f = GetGameObject().GetComponent<MeshFilter>();
  if (!f || !f->SharedMesh()) return {};
  return f->SharedMesh()->Bounds().Transformed(GetGameObject().GetTransform().LocalToWorldMatrix());
}

MeshRenderer::~MeshRenderer() { Registry<MeshRenderer>::Remove(this); }
void MeshRenderer::OnEnable() { Registry<MeshRenderer>::Add(this); }
void MeshRenderer::OnDisable() { Registry<MeshRenderer>::Remove(this); }

}  // namespace engine
