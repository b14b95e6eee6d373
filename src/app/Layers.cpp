#include "app/Layers.h"

#include "engine/StateDump.h"

#if PATROLI_HAVE_INPUT
#include "input/Input.h"
#endif
#if PATROLI_HAVE_PROFILE
#include "profile/ProfileManagers.h"
#endif

namespace app {

namespace {
constexpr const char* kProfileSection = "profile";
}

Layers::Layers(ScriptHooks& hooks) : m_hooks(hooks) {
#if PATROLI_HAVE_PROFILE
  engine::StateDump::Register(kProfileSection, [] { return profile::ProfileStateSection(); });
#endif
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

Layers::~Layers() {
  m_hooks = ScriptHooks{};
  engine::StateDump::Unregister(kProfileSection);
}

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
