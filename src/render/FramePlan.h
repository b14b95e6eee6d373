#pragma once
// Turns a RenderFrame into what a device draws: per camera the visible draws (culled by layer,
// frustum, distance and LOD, each with its nearest lights and projectors), sorted for few state
// changes (opaque by program and material, transparent back to front); the shadow caster list of
// the sun; and the statistics. Both devices run the same planner, so the null device's counts are
// exactly what the GL device draws.
#include <array>
#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>

#include "render/Frustum.h"
#include "render/RenderFrame.h"
#include "render/RenderStats.h"

namespace render {

inline constexpr int kMaxLightsPerDraw = 8;
inline constexpr int kMaxProjectorsPerDraw = 2;
inline constexpr int kMaxDirectionalLights = 2;

struct PlannedDraw {
  const Mesh* mesh = nullptr;
  const Material* material = nullptr;
  const glm::mat4* world = nullptr;
  int subMesh = 0;
  std::uint32_t item = 0;
  float depth = 0.f;  // distance along the view direction, metres
  bool receiveShadows = true;
  std::uint8_t lightCount = 0;
  std::uint8_t projectorCount = 0;
  std::array<std::uint16_t, kMaxLightsPerDraw> lights{};
  std::array<std::uint8_t, kMaxProjectorsPerDraw> projectors{};
};

struct PlannedFlare {
  std::uint32_t index = 0;  // into RenderFrame::flares
  glm::vec3 ndc{0.f};       // normalised device position of the flare's source
  glm::vec3 world{0.f};     // where the occlusion probe goes
};

struct PlannedCamera {
  const CameraView* camera = nullptr;
  glm::mat4 view{1.f}, projection{1.f}, viewProjection{1.f};
  glm::vec3 position{0.f};
  int targetWidth = 0, targetHeight = 0;  // pixels of what it draws into (scaled for the screen)
  int viewportX = 0, viewportY = 0, viewportWidth = 0, viewportHeight = 0;
  bool toScreen = true;
  bool drawSky = false;
  std::vector<PlannedDraw> opaque;
  std::vector<PlannedDraw> transparent;
  std::vector<std::uint32_t> lines;      // into RenderFrame::lines
  std::vector<std::uint32_t> particles;  // into RenderFrame::particles
  std::vector<PlannedFlare> flares;
};

struct PlannedShadowDraw {
  const Mesh* mesh = nullptr;
  const Material* material = nullptr;
  const glm::mat4* world = nullptr;
  int subMesh = 0;
};

struct PlannedShadow {
  bool enabled = false;
  int light = -1;  // into RenderFrame::lights
  glm::mat4 viewProjection{1.f};
  int mapSize = 0;
  std::vector<PlannedShadowDraw> casters;
};

struct PlannedProjector {
  const ProjectorItem* item = nullptr;
  glm::mat4 viewProjection{1.f};
  Bounds bounds;
};

struct RenderPlan {
  std::vector<PlannedCamera> cameras;  // in drawing order
  PlannedShadow shadow;
  std::array<int, kMaxDirectionalLights> directional{-1, -1};  // into RenderFrame::lights
  std::vector<PlannedProjector> projectors;
  RenderStats stats;
};

class FramePlanner {
 public:
  // Reuses its buffers between frames; the plan points into the frame.
  const RenderPlan& Plan(const RenderFrame& frame);

 private:
  void PlanCamera(const RenderFrame& frame, const CameraView& cam, PlannedCamera& out);
  void PlanShadow(const RenderFrame& frame, const PlannedCamera& main);
  const Mesh* PickLod(const DrawItem& item, float distance, float lodBias) const;

  RenderPlan m_plan;
  std::vector<Bounds> m_itemBounds;
  std::vector<Bounds> m_particleBounds;
  std::vector<std::pair<float, std::uint16_t>> m_lightScratch;
  std::vector<std::uint16_t> m_localLights;
};

}  // namespace render
