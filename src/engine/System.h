#pragma once
// ISystem: phase hooks for the servers' wrappers and the app (GUI, input, physics, audio, render).
// Registered with World::AddSystem; called in registration order at fixed points of a frame.
// The game's frame, with the order of its systems and why, is written in app/Game.cpp.
namespace engine {

class ISystem {
 public:
  virtual ~ISystem() = default;
  virtual void BeginFrame() {}             // before the clock advances: the frame's events and input
  virtual void FixedStep(float /*dt*/) {}  // physics step and trigger delivery, before FixedUpdate
  virtual void AfterUpdate() {}            // after LateUpdate: UI layout, audio listener
  // Around Render only: what is drawn may differ from what the game simulates (moving bodies are
  // drawn between their last two physics poses); BeforeRender puts the drawn state in place and
  // AfterRender puts the simulated one back, before any game code runs again.
  virtual void BeforeRender() {}
  virtual void Render() {}  // after every AfterUpdate and BeforeRender
  virtual void AfterRender() {}
  // Last, after deferred destroys. Presenting the frame and limiting the frame rate are not
  // systems' work: the app does both after World::Frame returns.
  virtual void EndFrame() {}
};

}  // namespace engine
