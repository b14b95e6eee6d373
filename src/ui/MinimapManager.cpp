/*
 * Keeps a list of flat icons, each paired with the object it follows, and once a frame moves the
 * minimap camera and the icons to where those objects are drawn. Each late update first brings the
 * escort's icons up to date, then places the camera over the target, then places or hides each
 * icon. Icons are children of this object, and both they and the followed objects are held through
 * refs, so either may vanish between frames.
 */
#include "ui/MinimapManager.h"

#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/World.h"
#include "engine/physics/Physics.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "escort/EscortManager.h"

namespace ui {
namespace {

engine::Ref<MinimapManager> g_instance;

// Icons lie in the xz plane, facing up, nose along +z.
render::MeshPtr IconMesh(MinimapManager::MarkerShape shape) {
  auto mesh = std::make_shared<render::Mesh>("MinimapIcon");
  std::vector<glm::vec3> v;
  std::vector<std::uint32_t> idx;
  if (shape == MinimapManager::MarkerShape::Arrow) {
    v = {{0.f, 0.f, 0.6f}, {-0.45f, 0.f, -0.45f}, {0.f, 0.f, -0.2f}, {0.45f, 0.f, -0.45f}};
    // The tail is notched at vertex 2, so the outline is concave; splitting it along the line from
    // nose to notch gives two triangles that stay inside it.
    idx = {0, 2, 1, 0, 3, 2};
  } else {
    const int n = 20;
    // The mesh is one unit across and is scaled by the marker's size: a ring of size 16 has an
    // outer radius of 8 m and an inner one of 5.6 m. With an inner radius of 0 the same strip
    // closes into a disc.
    const float inner = shape == MinimapManager::MarkerShape::Ring ? 0.35f : 0.f;
    for (int i = 0; i < n; ++i) {
      const float a = glm::two_pi<float>() * static_cast<float>(i) / n;
      v.emplace_back(0.5f * std::cos(a), 0.f, 0.5f * std::sin(a));
      v.emplace_back(inner * std::cos(a), 0.f, inner * std::sin(a));
    }
    for (int i = 0; i < n; ++i) {
      // Outer points have even indices, inner ones the odd index after. The modulo joins the last
      // segment to the first: i = 19 gives o0 = 38 and o1 = 0.
      const auto o0 = static_cast<std::uint32_t>(2 * i), o1 = static_cast<std::uint32_t>(2 * ((i + 1) % n));
      idx.insert(idx.end(), {o0, o1, o0 + 1, o1, o1 + 1, o0 + 1});
    }
  }
  mesh->SetVertices(v);
  mesh->SetNormals(std::vector<glm::vec3>(v.size(), glm::vec3(0.f, 1.f, 0.f)));
  mesh->SetTriangles(idx);
  return mesh;
}

}  // namespace

MinimapManager* MinimapManager::Instance() { return g_instance.Get(); }

void MinimapManager::Awake() { g_instance = this; }

void MinimapManager::OnDestroy() {
  // Another manager may have published itself since; its entry must stay.
  if (g_instance.Get() == this) g_instance.Reset();
  for (auto& m : m_markers)
    if (m.icon) m.icon->GetWorld().Destroy(*m.icon);
  m_markers.clear();
}

glm::quat MinimapManager::CameraRotation(float headingDegrees) {
  // Tilt first (look straight down), then turn about the world's vertical.
  return glm::angleAxis(glm::radians(headingDegrees), glm::vec3(0.f, 1.f, 0.f)) *
         glm::angleAxis(glm::half_pi<float>(), glm::vec3(1.f, 0.f, 0.f));
}

float MinimapManager::Heading(const glm::quat& carRotation) {
  // With x as the first argument of atan2, a nose along +z gives 0 degrees and one along +x gives
  // 90, the same sense as a turn about +y in CameraRotation.
  const glm::vec3 f = carRotation * glm::vec3(0.f, 0.f, 1.f);
  if (std::fabs(f.x) < 1e-6f && std::fabs(f.z) < 1e-6f) return 0.f;  // nose straight up or down
  return glm::degrees(std::atan2(f.x, f.z));
}

engine::GameObject& MinimapManager::AddMarker(engine::GameObject& follow, render::Color color, float size,
                                              MarkerShape shape) {
  engine::GameObject& icon = GetGameObject().GetWorld().CreateObject("MinimapMarker", &GetTransform());
  icon.SetLayer(kMarkerLayer);
  icon.GetTransform().SetLocalScale(glm::vec3(size, 1.f, size));
  icon.AddComponent<engine::MeshFilter>().SetSharedMesh(IconMesh(shape));
  auto& r = icon.AddComponent<engine::MeshRenderer>();
  auto mat = std::make_shared<render::Material>("Unlit/Color", "MinimapMarker");
  mat->SetMainColor(color);
  r.SetSharedMaterial(mat);
  r.shadowCasting = engine::ShadowCasting::Off;
  r.receiveShadows = false;
  m_markers.push_back({&follow, &icon, shape == MarkerShape::Arrow});
  return icon;
}

void MinimapManager::RemoveMarker(engine::GameObject& follow) {
  for (size_t i = 0; i < m_markers.size();) {
    if (m_markers[i].follow.Get() == &follow) {
      if (m_markers[i].icon) m_markers[i].icon->GetWorld().Destroy(*m_markers[i].icon);
      // The next marker slides into slot i, so the index advances only when nothing was erased.
      m_markers.erase(m_markers.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

void MinimapManager::SetTarget(engine::GameObject& car) {
  // Markers are found by the object they follow, so this must run before target changes. Setting
  // the same car again therefore replaces its arrow instead of adding a second.
  if (target) RemoveMarker(*target);
  target = car;
  AddMarker(car, {0.25f, 0.6f, 1.f, 1.f}, 9.f, MarkerShape::Arrow);
}

void MinimapManager::MarkEscort() {
  const escort::EscortManager* mission = escort::EscortManager::instance;
  if (!mission) return;
  for (const auto& ref : mission->Convoy()) {
    engine::GameObject* v = ref.Get();
    if (!v) continue;
    bool marked = false;
    // Vehicles stay in this list once marked, so a later frame does not give them another icon.
    for (const auto& m : m_markedConvoy) marked = marked || m.Get() == v;
    if (marked) continue;
    AddMarker(*v, kConvoyColor, kConvoySize, MarkerShape::Dot);
    m_markedConvoy.emplace_back(*v);
  }
  engine::GameObject* next = mission->ActiveMarker();
  // Also covers the case where neither exists. Past this point the ring has to move, so the old
  // one goes before the new one is made.
  if (next == m_markedNext.Get()) return;
  if (engine::GameObject* old = m_markedNext.Get()) RemoveMarker(*old);
  m_markedNext.Reset();
  if (!next) return;
  AddMarker(*next, kNextMarkerColor, kNextMarkerSize, MarkerShape::Ring);
  m_markedNext = *next;
}

void MinimapManager::LateUpdate() {
  // Runs first so that an icon made this frame is also placed this frame.
  MarkEscort();
  // The map follows where the cars are drawn this frame, between their physics steps: following
  // the last step's pose would move the map at the physics rate and shake it against the car on
  // screen whenever frames and steps drift apart.
  if (target) {
    const physics::Pose car = engine::Physics::DrawnPose(target->GetTransform());
    const glm::vec3 p = car.position;
    // With the car at 300 m and the default heights, the camera sits at 420 m when heights follow
    // the target and at 120 m otherwise.
    m_tempPlayerPos = {p.x, yMinimapCamera + (heightsAboveTarget ? p.y : 0.f), p.z};
    m_tempPlayerRot = CameraRotation(Heading(car.rotation));
    if (minimapCamera) {
      minimapCamera->GetTransform().SetLocalPosition(m_tempPlayerPos);
      minimapCamera->GetTransform().SetLocalRotation(m_tempPlayerRot);
    }
  }
  // Icons share the target's height rather than that of what they mark, so they lie in one plane
  // at a constant distance below the camera, whatever the slope between the cars.
  const float markerBase =
      heightsAboveTarget && target ? engine::Physics::DrawnPose(target->GetTransform()).position.y : 0.f;
  for (auto& m : m_markers) {
    engine::GameObject* icon = m.icon.Get();
    if (!icon) continue;
    engine::GameObject* f = m.follow.Get();
    const bool show = f && f->ActiveInHierarchy();
    if (icon->ActiveSelf() != show) icon->SetActive(show);
    if (!show) continue;
    const physics::Pose drawn = engine::Physics::DrawnPose(f->GetTransform());
    const glm::vec3 p = drawn.position;
    icon->GetTransform().SetPosition({p.x, markerBase + markerHeight, p.z});
    icon->GetTransform().SetRotation(
        m.turns ? glm::angleAxis(glm::radians(Heading(drawn.rotation)), glm::vec3(0.f, 1.f, 0.f))
                : glm::quat(1.f, 0.f, 0.f, 0.f));
  }
}

}  // namespace ui
