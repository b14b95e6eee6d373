#pragma once
// ISystem: phase hooks for the servers' wrappers and the app (input, physics, render, audio).
// Registered with World::AddSystem; called in registration order at fixed points of a frame
// (see World::Frame for the whole order).
namespace engine {

class ISystem {
 public:
  virtual ~ISystem() = default;
  virtual void BeginFrame() {}             // events and input
  virtual void FixedStep(float /*dt*/) {}  // physics step and trigger delivery, before FixedUpdate
  virtual void AfterUpdate() {}            // after LateUpdate: cameras, audio listener
  // Around Render only: what is drawn may differ from what the game simulates (moving bodies are
  // drawn between their last two physics poses); BeforeRender puts the drawn state in place and
  // AfterRender puts the simulated one back, before any game code runs again.
  virtual void BeforeRender() {}
  virtual void Render() {}
  virtual void AfterRender() {}
  virtual void EndFrame() {}               // after deferred destroys: present, frame limiter
};

}  // namespace engine
