/*
 * Runs the world until "Main Menu" is active, no load is under way and time runs at normal speed.
 */
#include "app_flow/FlowWorld.h"

#include "engine/Time.h"
#include "profile/SceneManagement.h"

namespace flow_test {

bool FlowWorld::WaitForMenu() {
  return RunUntil([this] {
    // Looked up again on each check; while it is null, the wait goes on.
    auto* scenes = profile::SceneManagement::Instance();
    return ActiveScene() == "Main Menu" && scenes && !scenes->IsLoading() && engine::Time::TimeScale() == 1.f;
  });
}

}  // namespace flow_test
