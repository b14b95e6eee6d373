/*
 * Runs frames until the main menu is active, no load is under way and the clock runs at normal
 * speed.
 */
#include "flow/FlowWorld.h"

#include "engine/Time.h"
#include "flow/SceneManagement.h"

namespace flow_test {

bool FlowWorld::WaitForMenu() {
  return RunUntil([this] {
    auto* scenes = flow::SceneManagement::Instance();
    return ActiveScene() == flow::kMainMenuScene && scenes && !scenes->IsLoading() && engine::Time::TimeScale() == 1.f;
  });
}

}  // namespace flow_test
