#pragma once
// The layers above the engine that the app drives itself each frame (input snapshot) and that
// carry out script steps (controls, taps, screenshots). Each is wired in only when its library
// is part of the build; otherwise its script steps stay unavailable.
#include "app/ScriptHooks.h"
#include "platform/Events.h"

namespace app {

class Layers {
 public:
  // Fills the script hook slots of the layers in this build.
  explicit Layers(ScriptHooks& hooks);
  // Empties the slots again.
  ~Layers();
  Layers(const Layers&) = delete;
  Layers& operator=(const Layers&) = delete;

  // Window and device events for the input kit.
  void HandleEvent(const platform::Event& event);

  // Before the engine frame: takes the input snapshot the frame's updates read.
  void BeginFrame(float unscaledDeltaTime);

 private:
  ScriptHooks& m_hooks;
};

}  // namespace app
