#include "world/city/EnvirontmentManager.h"

#include "drive/GameManager.h"
#include "engine/Extension.h"
#include "engine/World.h"
#include "engine/render/StaticBatching.h"
#include "flow/SceneManagement.h"
#include "world/sky/DayNightCycles.h"

namespace world {
namespace {
engine::Ref<EnvirontmentManager> g_instance;
}

EnvirontmentManager* EnvirontmentManager::Instance() { return g_instance.Get(); }

void EnvirontmentManager::Awake() {
  g_instance = this;
  HandOverTraffic();
  // Roads and buildings never move: bake them into a few meshes per material and area.
  if (isBatchingBuilding && buildingTrans) engine::StaticBatchingUtility::Combine(*buildingTrans, 250.f);
  if (isBatchingRoad && roadTrans) engine::StaticBatchingUtility::Combine(*roadTrans, 250.f);
  StartRoutine(ILightUp());
}

void EnvirontmentManager::OnDestroy() {
  if (g_instance.Get() == this) g_instance.Reset();
}

void EnvirontmentManager::HandOverTraffic() {
  if (drive::GameManager* gm = drive::GameManager::Instance()) {
    gm->SetTrafficVolume(tsMainManager.Get());
  } else if (flow::SceneManagement* scenes = flow::SceneManagement::Instance()) {
    // No drive (an environment loaded on its own): its being ready still ends the loading screen.
    scenes->ShowLoadingScreen(false);
  }
}

bool EnvirontmentManager::IsWindowMaterial(const render::MaterialPtr& material) const {
  return material && (material == buildingMats[0] || material == buildingMats[1]);
}

bool EnvirontmentManager::HasWindows(const engine::MeshRenderer& renderer) const {
  // The static batching leaves untagged "Combined Mesh" holders below the buildings, one per
  // material: roofs and plain walls among them must keep their own look at night. A renderer
  // without a material yet takes the building look.
  const std::vector<render::MaterialPtr>& slots = renderer.SharedMaterials();
  if (slots.empty() || !slots[0]) return true;
  for (const render::MaterialPtr& m : slots)
    if (IsWindowMaterial(m)) return true;
  return false;
}

void EnvirontmentManager::Collect() {
  buildingRends.clear();
  billboardRends.clear();
  cityLights.clear();
  carLights.clear();
  if (buildingTrans)
    for (engine::MeshRenderer* r :
         engine::Extension::FindComponentsInChildren<engine::MeshRenderer>(*buildingTrans, kUntaggedTag, true))
      if (HasWindows(*r)) buildingRends.emplace_back(r);
  if (billboardTrans)
    for (engine::MeshRenderer* r :
         engine::Extension::FindComponentsInChildren<engine::MeshRenderer>(*billboardTrans, kUntaggedTag, true))
      billboardRends.emplace_back(r);
  if (sideObjectTrans)
    for (engine::GameObject* go :
         engine::Extension::FindComponentsInChildren<engine::GameObject>(*sideObjectTrans, kCityLightTag, true))
      cityLights.emplace_back(go);
  for (engine::GameObject* go : engine::Extension::FindObjectsInScene<engine::GameObject>("t", kCarLightTag))
    carLights.emplace_back(go);
}

engine::Routine EnvirontmentManager::ILightUp() {
  Collect();
  co_await engine::NextFrame{};
  const DayNightCycles* sky = DayNightCycles::Instance();
  LightUpCities(sky && sky->IsNightTime());
}

void EnvirontmentManager::LightUpCities(bool isOn) {
  const render::MaterialPtr& building = buildingMats[isOn ? 1 : 0];
  const render::MaterialPtr& billboard = buildingMats[isOn ? 3 : 2];
  for (auto& r : buildingRends) {
    engine::MeshRenderer* renderer = r.Get();
    if (!renderer || !building) continue;
    // Only the window slots change; a merged mesh keeps one slot per material of its parts.
    const std::vector<render::MaterialPtr>& slots = renderer->SharedMaterials();
    if (slots.empty() || !slots[0]) renderer->SetSharedMaterial(building, 0);
    for (size_t i = 0; i < slots.size(); ++i)
      if (IsWindowMaterial(slots[i])) renderer->SetSharedMaterial(building, static_cast<int>(i));
  }
  for (auto& r : billboardRends)
    if (engine::MeshRenderer* renderer = r.Get(); renderer && billboard) renderer->SetSharedMaterial(billboard, 0);
  // Lights removed since they were collected are skipped.
  for (auto& light : cityLights)
    if (engine::GameObject* go = light.Get()) go->SetActive(isOn);
  for (auto& light : carLights)
    if (engine::GameObject* go = light.Get()) go->SetActive(isOn);
}

}  // namespace world
