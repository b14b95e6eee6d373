#pragma once
// The layers above the engine that the app wires into the loop: the GUI system (events, layout,
// the UI batch) and the input kit's per-frame snapshot, registered with the world in that order;
// the script steps the layers carry out (controls, taps, teleport, sky) and their state-dump
// sections (hud, profile, traffic).
#include <memory>

#include "app/ScriptHooks.h"
#include "platform/Events.h"

namespace engine {
class World;
}
namespace render {
struct UIBatch;
}

namespace app {

class Layers {
 public:
  // Registers the layers' engine systems with the world and fills the script hook slots.
  Layers(engine::World& world, ScriptHooks& hooks, int screenWidth, int screenHeight);
  // Removes the systems and empties the slots again.
  ~Layers();
  Layers(const Layers&) = delete;
  Layers& operator=(const Layers&) = delete;

  // Window and device events for the GUI and the input kit.
  void HandleEvent(const platform::Event& event);
  // The real length of the frame about to run (the input kit's key smoothing uses it).
  void SetFrameTime(float unscaledDeltaTime);
  // This frame's interface.
  const render::UIBatch* UIBatch() const;
  // Whether a text field has the focus (the window then starts text input).
  bool WantsTextInput() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m;
};

}  // namespace app
