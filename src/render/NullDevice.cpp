/*
 * Runs the shared planner, keeps a pointer to its plan and copies the statistics out.
 */
#include "render/NullDevice.h"

namespace render {

void NullDevice::Render(const RenderFrame& frame) {
  m_plan = &m_planner.Plan(frame);
  m_stats = m_plan->stats;
  ++m_frames;
}

std::unique_ptr<RenderDevice> CreateNullDevice() { return std::make_unique<NullDevice>(); }

}  // namespace render
