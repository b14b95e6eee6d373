#pragma once
// The kinds of scene change SceneManagement performs.
namespace flow {

enum class LoadMode : int {
  SCENEONLY = 0,  // replace everything by one scene
  SCENEENVI = 1,  // replace everything by one scene, then add an environment scene
  ENVIUNVI = 2,   // add an environment scene, then remove another one; the current scene stays
};

}  // namespace flow
