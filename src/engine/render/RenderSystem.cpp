/*
 * Turns the live components of one World into a render::RenderFrame and hands it to the device.
 * BuildFrame walks the Registry list of each component type, drops what Drawn rejects and copies
 * the rest into m_frame. Projectors are walked twice, before and after the mesh renderers, so that
 * both sides carry matching group numbers. The result stays valid until the next build overwrites
 * it.
 */
#include "engine/render/RenderSystem.h"

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/render/Camera.h"
#include "engine/render/LensFlare.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Projector.h"
#include "engine/render/Registry.h"
#include "engine/render/RenderSettings.h"

namespace engine {

// The raw pointer is taken from the member, which is declared and so initialised first; the
// argument is empty once moved from.
RenderSystem::RenderSystem(World& world, std::unique_ptr<render::RenderDevice> device)
    : m_world(world), m_ownedDevice(std::move(device)), m_device(m_ownedDevice.get()) {}

// m_ownedDevice stays null, so this system does not destroy the device, which must outlive it.
RenderSystem::RenderSystem(World& world, render::RenderDevice& device) : m_world(world), m_device(&device) {}

RenderSystem::~RenderSystem() = default;

namespace {

// The registries are not kept per world, so the owner's world is compared first. The component's
// own enabled flag is not looked at here.
template <class T>
bool Drawn(const T* c, const World& world) {
  const GameObject& go = c->GetGameObject();
  return &go.GetWorld() == &world && go.ActiveInHierarchy() && !go.IsTemplate() && world.IsLoadedObject(go);
}

// Layers outside 0 to 31 fall back to 0: -1 and 40 both give 0, while 31 stays 31.
std::uint32_t LayerOf(const GameObject& go) {
  int l = go.Layer();
  return l >= 0 && l < 32 ? static_cast<std::uint32_t>(l) : 0u;
}

}  // namespace

const render::RenderFrame& RenderSystem::BuildFrame() {
  render::RenderFrame& f = m_frame;
  // m_frame is reused between calls, so entries left in these lists would be submitted again.
  f.cameras.clear();
  f.items.clear();
  f.lights.clear();
  f.projectors.clear();
  f.lines.clear();
  f.particles.clear();
  f.flares.clear();
  f.width = m_width;
  f.height = m_height;
  f.time = static_cast<float>(Time::TimeSinceStart());
  f.deltaTime = Time::UnscaledDeltaTime();
  const RenderSettings& settings = RenderSettings::Current();
  f.environment = settings.Environment();
  f.quality = settings.Quality();
  f.ui = m_ui ? m_ui() : nullptr;

  // With renderInterval 3, a texture camera is submitted on frames 0, 3 and 6 and skipped between
  // them.
  const std::uint64_t frameNumber = Time::FrameCount();
  for (Camera* c : Registry<Camera>::List()) {
    if (!Drawn(c, m_world)) continue;
    // A camera drawing into a texture may skip frames; one drawing to the screen never does.
    if (c->renderInterval > 1 && c->targetTexture && frameNumber % static_cast<std::uint64_t>(c->renderInterval) != 0)
      continue;
    f.cameras.push_back(c->View());
  }
  // A scene with no camera (menus, loading) still clears the screen under its interface.
  bool anyScreenCamera = false;
  for (const auto& view : f.cameras) anyScreenCamera = anyScreenCamera || !view.target;
  if (!anyScreenCamera) {
    render::CameraView clearOnly;
    clearOnly.clear = render::CameraClear::SolidColor;
    clearOnly.cullingMask = 0;
    clearOnly.renderShadows = false;
    clearOnly.renderFlares = false;
    f.cameras.push_back(clearOnly);
  }
  // Projectors that skip a model (a blob shadow's own car): its renderers form a group.
  m_ignoreGroups.clear();
  // Numbers start at 1 because 0 marks a projector that ignores nothing. If A ignores a car, B
  // nothing and C a van, they get 1, 0 and 2. The second walk must count the same projectors in
  // the same order, or a shadow would skip the wrong model.
  std::uint64_t nextGroup = 1;
  for (Projector* p : Registry<Projector>::List()) {
    GameObject* ignored = p->ignoreHierarchy.Get();
    if (!ignored || !Drawn(p, m_world)) continue;
    for (MeshRenderer* r : ignored->GetComponentsInChildren<MeshRenderer>()) m_ignoreGroups[r] = nextGroup;
    ++nextGroup;
  }
  for (MeshRenderer* r : Registry<MeshRenderer>::List()) {
    // Batched renderers are drawn through their combined mesh; submitting them too would draw them
    // twice.
    if (!Drawn(r, m_world) || r->IsStaticBatched()) continue;
    const GameObject& go = r->GetGameObject();
    const MeshFilter* filter = go.GetComponent<MeshFilter>();
    if (!filter || !filter->SharedMesh()) continue;
    render::DrawItem it;
    it.world = go.GetTransform().LocalToWorldMatrix();
    // A raw pointer: the frame does not keep the mesh alive, so it must be drawn before the mesh
    // is released.
    it.mesh = filter->SharedMesh().get();
    it.materials = r->SharedMaterials();
    it.layer = LayerOf(go);
    it.castShadows = r->shadowCasting == ShadowCasting::On;
    it.receiveShadows = r->receiveShadows;
    it.cullDistance = r->cullDistance;
    if (!m_ignoreGroups.empty()) {
      auto g = m_ignoreGroups.find(r);
      if (g != m_ignoreGroups.end()) it.group = g->second;
    }
    const auto& lods = r->Lods();
    if (!lods.empty()) {
      // Bounds of level 0 decide visibility for every level.
      it.worldBounds = filter->SharedMesh()->Bounds().Transformed(it.world);
      // Levels beyond the item's slots are dropped, and lodCount is cut to the same limit.
      for (std::size_t i = 0; i < lods.size() && i < it.lods.size(); ++i)
        it.lods[i] = {lods[i].mesh.get(), lods[i].maxDistance};
      it.lodCount = static_cast<int>(std::min<std::size_t>(lods.size(), it.lods.size()));
    }
    f.items.push_back(it);
  }
  for (Light* l : Registry<Light>::List())
    if (Drawn(l, m_world)) f.lights.push_back(l->Item());
  nextGroup = 1;
  for (Projector* p : Registry<Projector>::List()) {
    if (!Drawn(p, m_world)) continue;
    // Counted before the material test, since the first walk also numbers projectors without a
    // material.
    std::uint64_t group = p->ignoreHierarchy.Get() ? nextGroup++ : 0;  // as numbered above
    if (!p->material) continue;
    render::ProjectorItem item = p->Item();
    item.ignoreGroup = group;
    f.projectors.push_back(item);
  }
  for (LineRenderer* l : Registry<LineRenderer>::List()) {
    if (!Drawn(l, m_world) || l->PositionCount() < 2) continue;
    render::LineItem li;
    li.points = l->WorldPoints();
    li.startWidth = l->startWidth;
    li.endWidth = l->endWidth;
    li.startColor = l->startColor;
    li.endColor = l->endColor;
    li.material = l->material.get();
    li.loop = l->loop;
    li.layer = LayerOf(l->GetGameObject());
    f.lines.push_back(li);
  }
  for (ParticleSystem* p : Registry<ParticleSystem>::List()) {
    if (!Drawn(p, m_world) || p->ParticleCount() == 0) continue;
    render::ParticleItem pi;
    pi.particles = p->Particles();
    pi.material = p->material.get();
    pi.mode = p->renderMode;
    pi.lengthScale = p->lengthScale;
    pi.velocityScale = p->velocityScale;
    pi.layer = LayerOf(p->GetGameObject());
    f.particles.push_back(pi);
  }
  for (LensFlare* l : Registry<LensFlare>::List())
    if (Drawn(l, m_world) && l->brightness > 0.f) f.flares.push_back(l->Item());
  return f;
}

void RenderSystem::Render() {
  // This refers to m_frame, so a hook calling BuildFrame would refill the frame about to be drawn.
  const render::RenderFrame& frame = BuildFrame();
  if (m_beforeDraw) m_beforeDraw();
  m_device->Render(frame);
}

}  // namespace engine
