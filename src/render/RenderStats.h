#pragma once
// Per-frame counters the device reports, for the benchmark and the on-screen frame-rate readout.
#include <cstdint>

namespace render {

struct RenderStats {
  std::uint32_t drawCalls = 0;        // every 3D draw, shadow pass included
  std::uint64_t triangles = 0;        // every 3D triangle drawn, shadow pass included
  std::uint32_t shadowDrawCalls = 0;  // of which the shadow pass
  std::uint64_t shadowTriangles = 0;
  std::uint32_t visibleItems = 0;  // draw items that passed culling, over all cameras
  std::uint32_t culledItems = 0;   // draw items rejected by layer, frustum, distance or LOD
  std::uint32_t uiDrawCalls = 0;
  std::uint32_t uiTriangles = 0;
  std::uint32_t cameras = 0;
  std::uint32_t lightsPerDrawMax = 0;  // the most point/spot lights one draw used
  std::uint32_t flaresVisible = 0;
  std::uint32_t particles = 0;
  std::uint32_t textureUploads = 0;  // GL only: textures (re)uploaded this frame
  std::uint32_t meshUploads = 0;     // GL only: meshes (re)uploaded this frame
};

}  // namespace render
