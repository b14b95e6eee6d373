/*
 * Turns a frame description into sorted draw lists, one set per camera, plus at most one shadow
 * map. Plan first computes what the cameras share: item and particle bounds, usable lights and
 * projector boxes. PlanCamera then culls, picks detail levels, assigns lights and projectors and
 * sorts, and PlanShadow collects casters for one camera already planned. Results and scratch lists
 * live in members that the next Plan call overwrites. The plan holds pointers and indices into the
 * frame, so the frame must stay alive and unchanged while the plan is in use.
 */
#include "render/FramePlan.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace render {

namespace {

// Layers of 32 and up are never visible; the range test also keeps the shift defined.
bool LayerVisible(std::uint32_t mask, std::uint32_t layer) { return layer < 32 && (mask & (1u << layer)) != 0; }

Bounds LineBounds(const LineItem& line) {
  Bounds b;
  for (const auto& p : line.points) b.Encapsulate(p);
  // Pads by half the wider end on every axis, so widths of 0.2 and 0.4 add 0.2 all round.
  float w = std::max(line.startWidth, line.endWidth) * 0.5f;
  if (!b.IsEmpty()) {
    b.min -= glm::vec3(w);
    b.max += glm::vec3(w);
  }
  return b;
}

}  // namespace

// Returns null when the item is too far away to draw. The first level whose scaled limit reaches
// the distance wins, so levels must be ordered near to far. With a bias of 2, a limit of 20 holds
// up to 40.
const Mesh* FramePlanner::PickLod(const DrawItem& item, float distance, float lodBias) const {
  if (item.lodCount <= 0) {
    if (item.cullDistance > 0.f && distance > item.cullDistance * lodBias) return nullptr;
    return item.mesh;
  }
  int count = std::min(item.lodCount, static_cast<int>(item.lods.size()));
  for (int i = 0; i < count; ++i)
    if (distance <= item.lods[i].maxDistance * lodBias) return item.lods[i].mesh;
  return nullptr;
}

// The returned reference is to m_plan, so a caller that needs two plans at once must copy the
// first.
const RenderPlan& FramePlanner::Plan(const RenderFrame& frame) {
  RenderPlan& plan = m_plan;
  plan.stats = {};
  plan.projectors.clear();
  plan.directional = {-1, -1};

  // World bounds once per frame, shared by all cameras and the shadow pass.
  m_itemBounds.resize(frame.items.size());
  for (std::size_t i = 0; i < frame.items.size(); ++i) {
    const DrawItem& it = frame.items[i];
    // Bounds come from level 0 whichever level is drawn later, since the level depends on the
    // camera. Bounds supplied with the item take precedence, and an item with neither stays empty
    // and is culled.
    const Mesh* m = it.lodCount > 0 ? it.lods[0].mesh : it.mesh;
    if (!it.worldBounds.IsEmpty())
      m_itemBounds[i] = it.worldBounds;
    else
      m_itemBounds[i] = m ? m->Bounds().Transformed(it.world) : Bounds{};
  }
  m_particleBounds.resize(frame.particles.size());
  for (std::size_t i = 0; i < frame.particles.size(); ++i) {
    const ParticleItem& p = frame.particles[i];
    Bounds b = p.bounds;
    if (b.IsEmpty()) {
      for (const auto& q : p.particles) {
        b.Encapsulate(q.position - glm::vec3(q.size));
        b.Encapsulate(q.position + glm::vec3(q.size));
      }
    }
    m_particleBounds[i] = b;
  }

  // Directional lights: the first two; point and spot lights are picked per draw.
  m_localLights.clear();
  int dirCount = 0;
  for (std::size_t i = 0; i < frame.lights.size(); ++i) {
    const LightItem& l = frame.lights[i];
    if (l.intensity <= 0.f) continue;
    if (l.type == LightType::Directional) {
      // Slots hold indices into frame.lights, with -1 for unused; further directional lights are
      // dropped.
      if (dirCount < kMaxDirectionalLights) plan.directional[dirCount++] = static_cast<int>(i);
    } else if (l.range > 0.f && i < 0xffff) {
      m_localLights.push_back(static_cast<std::uint16_t>(i));
    }
  }

  for (const ProjectorItem& p : frame.projectors) {
    if (!p.material) continue;
    PlannedProjector pp;
    pp.item = &p;
    pp.viewProjection =
        ProjectionMatrix(p.orthographic, p.fieldOfView, p.orthographicSize, p.aspect, p.nearClip, p.farClip) * p.view;
    // The box around the projector's frustum corners.
    glm::mat4 inv = glm::inverse(pp.viewProjection);
    for (int c = 0; c < 8; ++c) {
      // The bits of c choose the corner: c = 5 gives (1, -1, 1). Dividing by w after the inverse
      // brings it back to world space.
      glm::vec4 ndc((c & 1) ? 1.f : -1.f, (c & 2) ? 1.f : -1.f, (c & 4) ? 1.f : -1.f, 1.f);
      glm::vec4 w = inv * ndc;
      if (std::abs(w.w) > 1e-12f) pp.bounds.Encapsulate(glm::vec3(w) / w.w);
    }
    plan.projectors.push_back(pp);
  }

  // Cameras: ascending depth, render targets first at equal depth.
  std::vector<const CameraView*> order;
  for (const auto& c : frame.cameras) order.push_back(&c);
  // A camera with a target goes before every camera without one, whatever their depths. Depth
  // orders the cameras within each group, and equal ones keep their frame order.
  std::stable_sort(order.begin(), order.end(), [](const CameraView* a, const CameraView* b) {
    if ((a->target != nullptr) != (b->target != nullptr)) return a->target != nullptr;
    return a->depth < b->depth;
  });
  plan.cameras.resize(order.size());
  // Reset here because PlanShadow can return early, and last frame's map must not remain enabled.
  plan.shadow.enabled = false;
  plan.shadow.casters.clear();
  plan.shadow.light = -1;
  bool shadowDone = false;
  for (std::size_t c = 0; c < order.size(); ++c) {
    PlanCamera(frame, *order[c], plan.cameras[c]);
    // Just the first screen camera that wants shadows gets the map. PlanCamera must run first, as
    // PlanShadow reads its view and position.
    if (!shadowDone && order[c]->renderShadows && order[c]->target == nullptr) {
      PlanShadow(frame, plan.cameras[c]);
      shadowDone = true;
    }
  }
  plan.stats.cameras = static_cast<std::uint32_t>(plan.cameras.size());

  if (frame.ui) {
    for (const auto& cmd : frame.ui->commands) {
      if (cmd.indexCount == 0) continue;
      ++plan.stats.uiDrawCalls;
      plan.stats.uiTriangles += cmd.indexCount / 3;
    }
  }
  return plan;
}

// Relies on the bounds, local lights and projectors Plan has prepared. The lists are cleared
// because the output entry may be reused from an earlier frame. Statistics add up over cameras, so
// an item seen by two counts twice.
void FramePlanner::PlanCamera(const RenderFrame& frame, const CameraView& cam, PlannedCamera& out) {
  RenderStats& stats = m_plan.stats;
  out.camera = &cam;
  out.opaque.clear();
  out.transparent.clear();
  out.lines.clear();
  out.particles.clear();
  out.flares.clear();
  out.toScreen = cam.target == nullptr;
  if (out.toScreen) {
    // Render scale applies to screen cameras only: 1920 x 1080 at 0.75 becomes 1440 x 810.
    float scale = std::clamp(frame.quality.renderScale, 0.1f, 1.f);
    out.targetWidth = std::max(1, static_cast<int>(std::lround(frame.width * scale)));
    out.targetHeight = std::max(1, static_cast<int>(std::lround(frame.height * scale)));
  } else {
    out.targetWidth = cam.target->Width();
    out.targetHeight = cam.target->Height();
  }
  out.viewportX = static_cast<int>(std::lround(cam.viewport.x * out.targetWidth));
  out.viewportY = static_cast<int>(std::lround(cam.viewport.y * out.targetHeight));
  // At least one pixel each way, which also keeps the aspect division below away from zero.
  out.viewportWidth = std::max(1, static_cast<int>(std::lround(cam.viewport.width * out.targetWidth)));
  out.viewportHeight = std::max(1, static_cast<int>(std::lround(cam.viewport.height * out.targetHeight)));
  float aspect = static_cast<float>(out.viewportWidth) / static_cast<float>(out.viewportHeight);
  out.view = cam.view;
  out.projection =
      ProjectionMatrix(cam.orthographic, cam.fieldOfView, cam.orthographicSize, aspect, cam.nearClip, cam.farClip);
  out.viewProjection = out.projection * out.view;
  glm::mat4 camWorld = glm::inverse(cam.view);
  out.position = glm::vec3(camWorld[3]);
  // The camera looks down its negative z axis, so forward is the third column negated.
  glm::vec3 forward = -glm::normalize(glm::vec3(camWorld[2]));
  out.drawSky = cam.clear == CameraClear::Skybox && frame.environment.skybox != nullptr;

  Frustum frustum(out.viewProjection);
  const float lodBias = frame.quality.lodBias > 0.f ? frame.quality.lodBias : 1.f;
  // A flat-lit map view takes no lights or projectors at all.
  const bool flat = cam.flatLight.a > 0.f;
  const int maxLights = flat ? 0 : std::clamp(frame.quality.maxLightsPerDraw, 0, static_cast<int>(kMaxLightsPerDraw));

  for (std::size_t i = 0; i < frame.items.size(); ++i) {
    const DrawItem& it = frame.items[i];
    const Bounds& b = m_itemBounds[i];
    if (!LayerVisible(cam.cullingMask, it.layer) || b.IsEmpty() || !frustum.Intersects(b)) {
      ++stats.culledItems;
      continue;
    }
    // Measured to the nearest point of the box, so it is 0 when the camera is inside.
    float distance = std::sqrt(b.SqrDistance(out.position));
    const Mesh* mesh = PickLod(it, distance, lodBias);
    if (!mesh || mesh->TriangleCount() == 0) {
      ++stats.culledItems;
      continue;
    }
    ++stats.visibleItems;

    // Nearest point/spot lights whose range reaches the item.
    std::uint8_t lightCount = 0;
    std::array<std::uint16_t, kMaxLightsPerDraw> lights{};
    if (maxLights > 0 && !m_localLights.empty()) {
      m_lightScratch.clear();
      for (std::uint16_t li : m_localLights) {
        const LightItem& l = frame.lights[li];
        if (!LayerVisible(l.cullingMask, it.layer)) continue;
        float d2 = b.SqrDistance(l.position);
        float r2 = l.range * l.range;
        if (d2 >= r2) continue;
        // Ties inside the box go to the light nearer the camera: that is where detail shows.
        float camD2 = glm::dot(l.position - out.position, l.position - out.position);
        // The score is the squared distance relative to squared range, lowest first. Range 10 at
        // distance 5 scores 0.25; a camera 100 units from the light adds only 0.00001.
        m_lightScratch.push_back({d2 / r2 + camD2 * 1e-9f, li});
      }
      std::size_t keep = std::min<std::size_t>(m_lightScratch.size(), maxLights);
      // Only the kept entries need ordering, so the rest are left unsorted.
      std::partial_sort(m_lightScratch.begin(), m_lightScratch.begin() + keep, m_lightScratch.end());
      for (std::size_t k = 0; k < keep; ++k) lights[k] = m_lightScratch[k].second;
      lightCount = static_cast<std::uint8_t>(keep);
      stats.lightsPerDrawMax = std::max<std::uint32_t>(stats.lightsPerDrawMax, lightCount);
    }
    std::uint8_t projectorCount = 0;
    std::array<std::uint8_t, kMaxProjectorsPerDraw> projectors{};
    // Projectors are taken in frame order until the slots are full, without ranking. The limit of
    // 255 keeps the index within a byte.
    for (std::size_t p = 0; !flat && p < m_plan.projectors.size() && p < 255; ++p) {
      const PlannedProjector& pp = m_plan.projectors[p];
      if (projectorCount >= kMaxProjectorsPerDraw) break;
      if (it.layer < 32 && (pp.item->ignoreLayers & (1u << it.layer))) continue;
      // Group 0 means no group and never matches.
      if (it.group != 0 && it.group == pp.item->ignoreGroup) continue;
      if (!pp.bounds.Intersects(b)) continue;
      projectors[projectorCount++] = static_cast<std::uint8_t>(p);
    }

    // Distance along the view direction to the box centre, shared by all submeshes of the item.
    float depth = glm::dot(b.Center() - out.position, forward);
    int subCount = mesh->SubMeshCount();
    for (int s = 0; s < subCount; ++s) {
      // Submesh s uses material s; without one it is not drawn.
      if (s >= static_cast<int>(it.materials.size()) || !it.materials[s]) continue;
      if (mesh->SubMeshes()[s].indexCount == 0) continue;
      PlannedDraw d;
      d.mesh = mesh;
      d.material = it.materials[s].get();
      d.world = &it.world;
      d.subMesh = s;
      d.item = static_cast<std::uint32_t>(i);
      d.depth = depth;
      d.receiveShadows = it.receiveShadows;
      d.lightCount = lightCount;
      d.lights = lights;
      d.projectorCount = projectorCount;
      d.projectors = projectors;
      if (d.material->Shader().IsTransparent())
        out.transparent.push_back(d);
      else
        out.opaque.push_back(d);
      ++stats.drawCalls;
      stats.triangles += mesh->SubMeshes()[s].indexCount / 3;
    }
  }

  // Opaque: by queue and program, then front to back so the depth test rejects hidden pixels
  // before they are shaded (software rasterisers pay per pixel); materials switch cheaply.
  std::sort(out.opaque.begin(), out.opaque.end(), [](const PlannedDraw& a, const PlannedDraw& b) {
    int qa = a.material->RenderQueue(), qb = b.material->RenderQueue();
    if (qa != qb) return qa < qb;
    const Shader* sa = &a.material->Shader();
    const Shader* sb = &b.material->Shader();
    // Comparing addresses gives no meaningful order, but it puts draws with the same program side
    // by side.
    if (sa != sb) return sa < sb;
    if (a.depth != b.depth) return a.depth < b.depth;
    if (a.material != b.material) return a.material->Id() < b.material->Id();
    return a.mesh < b.mesh;
  });
  std::sort(out.transparent.begin(), out.transparent.end(), [](const PlannedDraw& a, const PlannedDraw& b) {
    int qa = a.material->RenderQueue(), qb = b.material->RenderQueue();
    if (qa != qb) return qa < qb;
    // Within a queue the farthest goes first, so nearer surfaces blend over those behind them.
    return a.depth > b.depth;
  });

  if (out.drawSky) {
    ++stats.drawCalls;
    stats.triangles += 12;
  }

  for (std::size_t i = 0; i < frame.lines.size(); ++i) {
    const LineItem& l = frame.lines[i];
    if (l.points.size() < 2 || !LayerVisible(cam.cullingMask, l.layer)) continue;
    if (!frustum.Intersects(LineBounds(l))) continue;
    out.lines.push_back(static_cast<std::uint32_t>(i));
    ++stats.drawCalls;
    // A loop adds the closing segment: 4 points make 3 segments open or 4 closed, at two triangles
    // each.
    std::size_t segments = l.points.size() - 1 + (l.loop ? 1 : 0);
    stats.triangles += segments * 2;
  }
  for (std::size_t i = 0; i < frame.particles.size(); ++i) {
    const ParticleItem& p = frame.particles[i];
    if (p.particles.empty() || !LayerVisible(cam.cullingMask, p.layer)) continue;
    if (!frustum.Intersects(m_particleBounds[i])) continue;
    out.particles.push_back(static_cast<std::uint32_t>(i));
    ++stats.drawCalls;
    stats.triangles += p.particles.size() * 2;
    stats.particles += static_cast<std::uint32_t>(p.particles.size());
  }
  if (cam.renderFlares) {
    for (std::size_t i = 0; i < frame.flares.size(); ++i) {
      const FlareItem& f = frame.flares[i];
      if (!LayerVisible(cam.cullingMask, f.layer)) continue;
      glm::vec3 world = f.position;
      if (f.directional) {
        if (glm::length(f.position) < 1e-6f) continue;
        // For a directional flare the position is a direction. Placing it at 0.9 of the far
        // distance keeps it inside the far plane.
        world = out.position + glm::normalize(f.position) * (cam.farClip * 0.9f);
      }
      glm::vec4 clip = out.viewProjection * glm::vec4(world, 1.f);
      // A point behind a perspective camera has negative w, and dividing by it would mirror the
      // point onto the screen.
      if (clip.w <= 1e-6f) continue;
      glm::vec3 ndc = glm::vec3(clip) / clip.w;
      if (std::abs(ndc.x) > 1.f || std::abs(ndc.y) > 1.f || ndc.z > 1.f) continue;
      // The occlusion probe sits a little in front of the source.
      glm::vec3 probe = world;
      if (!f.directional) {
        glm::vec3 toViewer = out.position - world;
        float d = glm::length(toViewer);
        // Capped at half the distance so the probe cannot pass the viewer: an offset of 2 at
        // distance 3 moves it 1.5.
        if (d > 1e-4f) probe += toViewer / d * std::min(f.occlusionOffset, d * 0.5f);
      }
      out.flares.push_back({static_cast<std::uint32_t>(i), ndc, probe});
      ++stats.flaresVisible;
    }
  }
}

// Fits one orthographic map for the first planned directional light that casts shadows. Each early
// return leaves the shadow disabled, as Plan set it.
void FramePlanner::PlanShadow(const RenderFrame& frame, const PlannedCamera& main) {
  PlannedShadow& sh = m_plan.shadow;
  if (!frame.quality.shadows) return;
  int light = -1;
  for (int d : m_plan.directional)
    if (d >= 0 && frame.lights[d].shadows) {
      light = d;
      break;
    }
  if (light < 0) return;
  const LightItem& l = frame.lights[light];
  glm::vec3 dir = glm::length(l.direction) > 0.f ? glm::normalize(l.direction) : glm::vec3(0.f, -1.f, 0.f);
  const float distance = std::max(1.f, frame.quality.shadowDistance);
  const int size = std::clamp(frame.quality.shadowMapSize, 256, 4096);
  glm::mat4 camWorld = glm::inverse(main.view);
  glm::vec3 forward = -glm::normalize(glm::vec3(camWorld[2]));
  // One map fitted around the part of the view nearest the camera.
  float radius = distance * 0.6f;
  // With a distance of 100 the radius is 60 and the centre 45 ahead, covering from 15 behind the
  // camera to 105 in front.
  glm::vec3 center = main.position + forward * (distance * 0.45f);
  // lookAt breaks down when up is parallel to the direction, so a nearly vertical light uses z
  // instead.
  glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0.f, 0.f, 1.f) : glm::vec3(0.f, 1.f, 0.f);
  const float back = 200.f;  // casters up to this far toward the light still throw shadows
  // Looking from the origin makes this a pure rotation. The texel grid then stays fixed in the
  // world while the camera moves, which the snapping needs.
  glm::mat4 lightView = glm::lookAt(glm::vec3(0.f), dir, up);
  // Snap the centre to whole texels so the shadow edges do not crawl as the camera moves.
  glm::vec3 lc = glm::vec3(lightView * glm::vec4(center, 1.f));
  float texel = 2.f * radius / static_cast<float>(size);
  lc.x = std::floor(lc.x / texel) * texel;
  lc.y = std::floor(lc.y / texel) * texel;
  // Light space looks down negative z, so depth is -lc.z. The near plane is moved back by the
  // extra caster distance.
  glm::mat4 proj =
      glm::ortho(lc.x - radius, lc.x + radius, lc.y - radius, lc.y + radius, -lc.z - radius - back, -lc.z + radius);
  sh.viewProjection = proj * lightView;
  sh.light = light;
  sh.mapSize = size;
  sh.enabled = true;

  Frustum frustum(sh.viewProjection);
  const float lodBias = frame.quality.lodBias > 0.f ? frame.quality.lodBias : 1.f;
  RenderStats& stats = m_plan.stats;
  for (std::size_t i = 0; i < frame.items.size(); ++i) {
    const DrawItem& it = frame.items[i];
    if (!it.castShadows) continue;
    const Bounds& b = m_itemBounds[i];
    // Tested against the light's volume rather than the camera's frustum, so an item out of view
    // can still throw a shadow into it.
    if (b.IsEmpty() || !frustum.Intersects(b)) continue;
    float camDistance = std::sqrt(b.SqrDistance(main.position));
    // Far from the camera a caster lies outside the map's useful range anyway.
    if (camDistance > distance + radius) continue;
    // Uses the main camera's distance and the same bias as PlanCamera, so the shadow comes from
    // the same detail level as the visible mesh.
    const Mesh* mesh = PickLod(it, camDistance, lodBias);
    if (!mesh) continue;
    for (int s = 0; s < mesh->SubMeshCount(); ++s) {
      if (s >= static_cast<int>(it.materials.size()) || !it.materials[s]) continue;
      const Shader& shader = it.materials[s]->Shader();
      if (!shader.castsShadows || shader.IsTransparent()) continue;
      if (mesh->SubMeshes()[s].indexCount == 0) continue;
      sh.casters.push_back({mesh, it.materials[s].get(), &it.world, s});
      // Shadow draws count in the overall totals as well as in their own.
      ++stats.drawCalls;
      ++stats.shadowDrawCalls;
      stats.triangles += mesh->SubMeshes()[s].indexCount / 3;
      stats.shadowTriangles += mesh->SubMeshes()[s].indexCount / 3;
    }
  }
}

}  // namespace render
