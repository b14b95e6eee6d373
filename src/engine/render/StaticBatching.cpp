/*
 * Bakes the still meshes under a root into combined ones in three steps: collect the eligible
 * renderers as batch sources, let render::StaticBatcher merge them, then create a holder object
 * for each batch. The originals are marked last, which makes RenderSystem::BuildFrame pass over
 * them.
 */
#include "engine/render/StaticBatching.h"

#include "engine/World.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "render/StaticBatcher.h"

namespace engine {

int StaticBatchingUtility::Combine(GameObject& root, float cellSize) {
  std::vector<MeshRenderer*> renderers;
  std::vector<render::BatchSource> sources;
  root.VisitHierarchy(false, [&](const GameObject& go) {
    for (MeshRenderer* r : go.GetComponents<MeshRenderer>()) {
      // Skipping batched renderers and holders lets Combine run again on the same root: only
      // renderers added since are baked.
      if (!r->Enabled() || r->IsStaticBatched() || r->IsCombinedHolder()) continue;
      const MeshFilter* f = go.GetComponent<MeshFilter>();
      // A dynamic mesh may change later, which its baked copy would not follow.
      if (!f || !f->SharedMesh() || f->SharedMesh()->IsDynamic()) continue;
      render::BatchSource s;
      s.mesh = f->SharedMesh().get();
      s.world = go.GetTransform().LocalToWorldMatrix();
      s.materials = r->SharedMaterials();
      s.layer = static_cast<std::uint32_t>(go.Layer() >= 0 && go.Layer() < 32 ? go.Layer() : 0);
      s.castShadows = r->shadowCasting == ShadowCasting::On;
      s.receiveShadows = r->receiveShadows;
      sources.push_back(s);
      renderers.push_back(r);
    }
    return true;
  });
  // Nothing eligible: no objects are created and no renderer is marked.
  if (sources.empty()) return 0;
  render::StaticBatchOptions options;
  options.cellSize = cellSize;
  auto batches = render::StaticBatcher::Combine(sources, options);
  World& world = root.GetWorld();
  for (auto& b : batches) {
    GameObject& go = world.CreateObject("Combined Mesh (root: " + root.Name() + ")");
    go.SetLayer(static_cast<int>(b.layer));
    // The vertices are already in world coordinates: keep the holder at the world origin.
    go.GetTransform().SetParent(&root.GetTransform(), true);
    go.AddComponent<MeshFilter>().SetSharedMesh(b.mesh);
    MeshRenderer& r = go.AddComponent<MeshRenderer>();
    r.SetSharedMaterials({b.material});
    r.shadowCasting = b.castShadows ? ShadowCasting::On : ShadowCasting::Off;
    r.receiveShadows = b.receiveShadows;
    r.MarkCombinedHolder();  // never batched again
  }
  // Without this mark each original would be drawn along with its baked copy.
  for (MeshRenderer* r : renderers) r->MarkStaticBatched();
  return static_cast<int>(batches.size());
}

}  // namespace engine
