#include "app/Layers.h"

#if PATROLI_HAVE_INPUT
#include "input/Input.h"
#endif

namespace app {

Layers::Layers(ScriptHooks& hooks) : m_hooks(hooks) {
#if PATROLI_HAVE_INPUT
  input::Input::Reset();
  m_hooks.button = [](const std::string& control, bool down) {
    input::Input::SetButtonFromScript(control, down);
    return platform::Status::Ok();
  };
  m_hooks.axis = [](const std::string& axis, float value) {
    input::Input::SetAxisFromScript(axis, value);
    return platform::Status::Ok();
  };
#endif
}

Layers::~Layers() { m_hooks = ScriptHooks{}; }

void Layers::HandleEvent(const platform::Event& event) {
#if PATROLI_HAVE_INPUT
  input::Input::HandleEvent(event);
#else
  (void)event;
#endif
}

void Layers::BeginFrame(float unscaledDeltaTime) {
#if PATROLI_HAVE_INPUT
  input::Input::BeginFrame(unscaledDeltaTime);
#else
  (void)unscaledDeltaTime;
#endif
}

}  // namespace app
