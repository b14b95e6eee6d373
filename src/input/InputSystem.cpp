#include "input/InputSystem.h"

#include "engine/World.h"
#include "input/Input.h"

namespace input {

void InputSystem::BeginFrame() {
  // The clock still holds the previous frame's time here; key smoothing needs only a step size.
  const float dt = engine::World::Instance().GetClock().unscaledDeltaTime;
  Input::BeginFrame(dt > 0.f ? dt : 1.f / 60.f);
}

}  // namespace input
