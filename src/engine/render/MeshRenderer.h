#pragma once
// Draws the MeshFilter's mesh with one material per sub-mesh. Materials are shared by default
// (SharedMaterials); Materials()/GetMaterial(i) give this renderer its own copies first, so
// tinting one car does not tint the others. Optional levels of detail (up to three meshes by
// distance, nothing past the last) and a distance beyond which the object is not drawn.
#include <array>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "render/Material.h"
#include "render/Mesh.h"
#include "render/RenderFrame.h"

namespace engine {

enum class ShadowCasting { Off, On };

class MeshRenderer final : public Behaviour {
 public:
  const std::vector<render::MaterialPtr>& SharedMaterials() const { return m_materials; }
  void SetSharedMaterials(std::vector<render::MaterialPtr> materials);
  render::MaterialPtr SharedMaterial() const { return m_materials.empty() ? nullptr : m_materials[0]; }
  void SetSharedMaterial(render::MaterialPtr material, int index = 0);
  // This renderer's own copies (made on first call).
  const std::vector<render::MaterialPtr>& Materials();
  render::MaterialPtr GetMaterial(int index = 0);
  // Switches the shader of one slot's material by name (its own copy); false when unknown.
  bool SetShader(int index, std::string_view shaderName);

  ShadowCasting shadowCasting = ShadowCasting::On;
  bool receiveShadows = true;
  float cullDistance = 0.f;  // metres; 0 = the camera's far clip

  // Levels of detail: level i is drawn up to maxDistance metres; beyond the last, nothing.
  struct Lod {
    render::MeshPtr mesh;
    float maxDistance = 0.f;
  };
  void SetLods(std::vector<Lod> lods);
  const std::vector<Lod>& Lods() const { return m_lods; }

  // Set by static batching: the batch draws this renderer's triangles instead.
  bool IsStaticBatched() const { return m_staticBatched; }
  void MarkStaticBatched() { m_staticBatched = true; }
  // Draws a static batch's combined mesh.
  bool IsCombinedHolder() const { return m_combinedHolder; }
  void MarkCombinedHolder() { m_combinedHolder = true; }

  // World box of what it draws, from the mesh and the transform; empty without a mesh.
  render::Bounds WorldBounds() const;

  ~MeshRenderer() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  std::vector<render::MaterialPtr> m_materials;
  bool m_ownMaterials = false;
  std::vector<Lod> m_lods;
  bool m_staticBatched = false;
  bool m_combinedHolder = false;
};

}  // namespace engine
