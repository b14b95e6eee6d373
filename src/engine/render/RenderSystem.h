#pragma once
// Collects the enabled cameras, renderers, lights, projectors, lines, particles and lens flares of
// its world every frame, with the render settings and the GUI's batch, and hands them to the
// render device (GL, or null for --headless). Register with World::AddSystem; it draws in the
// Render phase. The app tells it the drawable size and, on a lost context, OnContextLost().
#include <functional>
#include <memory>
#include <unordered_map>

#include "engine/System.h"
#include "render/RenderDevice.h"

namespace engine {

class World;

class RenderSystem final : public ISystem {
 public:
  RenderSystem(World& world, std::unique_ptr<render::RenderDevice> device);
  // Draws with a device owned elsewhere (the app's window owns its GL device).
  RenderSystem(World& world, render::RenderDevice& device);
  ~RenderSystem() override;

  void SetScreenSize(int width, int height) {
    m_width = width;
    m_height = height;
  }
  int ScreenWidth() const { return m_width; }
  int ScreenHeight() const { return m_height; }
  // Called each frame for the GUI's triangles (may return nullptr).
  void SetUIProvider(std::function<const render::UIBatch*()> provider) { m_ui = std::move(provider); }
  // Called each frame between building the frame and drawing it (the app shows the previous
  // picture there when it presents late).
  void SetBeforeDraw(std::function<void()> hook) { m_beforeDraw = std::move(hook); }

  void Render() override;
  // Builds this frame's submission without drawing it (tests, tools).
  const render::RenderFrame& BuildFrame();

  const render::RenderStats& Stats() const { return m_device->Stats(); }
  render::RenderDevice& Device() { return *m_device; }
  void OnContextLost() { m_device->OnContextLost(); }

 private:
  World& m_world;
  std::unique_ptr<render::RenderDevice> m_ownedDevice;
  render::RenderDevice* m_device = nullptr;
  std::function<const render::UIBatch*()> m_ui;
  std::function<void()> m_beforeDraw;
  render::RenderFrame m_frame;
  std::unordered_map<const class MeshRenderer*, std::uint64_t> m_ignoreGroups;
  int m_width = 1280, m_height = 720;
};

}  // namespace engine
