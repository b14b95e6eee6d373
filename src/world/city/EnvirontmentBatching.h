#pragma once
// The persistent roadside scenery shared by every drive (poles, signs, trees, buildings). After
// the first scene load it picks random tree models, batches everything once behind the loading
// panel (one step per frame), and from then on only shows itself while a drive scene ("Escort
// Mode" or "Free Mode") is the active scene.

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/render/MeshFilter.h"

#include <cstdint>
#include <vector>

namespace world {

class EnvirontmentBatching : public engine::Behaviour {
 public:
  static EnvirontmentBatching* Instance();

  bool isAlreadyBatching = false;
  bool isBatchingBuilding = true;
  bool isBatchingPoles = true;
  bool isBatchingTrees = true;
  bool isBatchingSigns = true;
  engine::Ref<engine::GameObject> poleTrans;
  engine::Ref<engine::GameObject> signTrans;
  engine::Ref<engine::GameObject> treeTrans;
  engine::Ref<engine::GameObject> buildingTrans;
  engine::Ref<engine::GameObject> loadingPanel;
  std::vector<engine::Ref<engine::MeshFilter>> treeMeshLists;  // at least 6 tree models

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void OnDestroy() override;

  // What happens when a scene has finished loading (called by Update when it sees one).
  void OnSceneLoaded();

 private:
  engine::Routine IBatching();
  void ChooseTrees();
  uint64_t SceneStamp() const;

  bool m_listening = false;
  bool m_batchingRunning = false;
  uint64_t m_sceneStamp = 0;
};

}  // namespace world
