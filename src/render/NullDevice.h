#pragma once
// A device that plans every frame exactly as the GL device does (culling, LOD, lights, batching,
// statistics) and draws nothing. Used by --headless and the unit tests; the last plan is readable.
#include "render/FramePlan.h"
#include "render/RenderDevice.h"

namespace render {

class NullDevice final : public RenderDevice {
 public:
  void Render(const RenderFrame& frame) override;
  const RenderStats& Stats() const override { return m_stats; }
  void OnContextLost() override { ++m_contextLosses; }
  std::string Name() const override { return "null"; }

  const RenderPlan& LastPlan() const { return *m_plan; }
  int ContextLosses() const { return m_contextLosses; }
  std::uint64_t FramesRendered() const { return m_frames; }

 private:
  FramePlanner m_planner;
  const RenderPlan* m_plan = nullptr;
  RenderStats m_stats;
  int m_contextLosses = 0;
  std::uint64_t m_frames = 0;
};

}  // namespace render
