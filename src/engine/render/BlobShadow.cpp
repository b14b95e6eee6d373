#include "engine/render/BlobShadow.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/render/Projector.h"

namespace engine {

render::TexturePtr BlobShadow::MakeBlobTexture(int size) {
  auto t = std::make_shared<render::Texture>(size, size, "BlobShadow");
  t->wrap = render::TextureWrap::Clamp;
  t->mipmaps = false;
  t->filter = render::TextureFilter::Bilinear;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float dx = (x + 0.5f) / size * 2.f - 1.f, dy = (y + 0.5f) / size * 2.f - 1.f;
      float r = std::sqrt(dx * dx + dy * dy);
      // Flat core, smooth rim, nothing at the border so the edge of the projection never shows.
      float a = std::clamp((1.f - r) / 0.45f, 0.f, 1.f);
      a = a * a * (3.f - 2.f * a);
      t->SetPixel(x, y, {0, 0, 0, static_cast<std::uint8_t>(std::lround(a * 255.f))});
    }
  return t;
}

Projector* BlobShadow::GetProjector() const {
  return m_projectorObject ? m_projectorObject->GetComponent<Projector>() : nullptr;
}

void BlobShadow::Awake() {
  m_material = std::make_shared<render::Material>("Projector/Multiply", "Blob Shadow");
  m_material->SetTexture("_ShadowTex", MakeBlobTexture(64));
  m_material->SetColor("_Color", {0.f, 0.f, 0.f, 1.f});
  GameObject& go = GetGameObject().GetWorld().CreateObject("Blob Shadow Projector", &GetGameObject().GetTransform());
  Projector& p = go.AddComponent<Projector>();
  p.orthographic = true;
  p.material = m_material;
  p.nearClipPlane = 0.1f;
  m_projectorObject = &go;
  LateUpdate();
}

void BlobShadow::LateUpdate() {
  Projector* p = GetProjector();
  if (!p) return;
  GameObject* t = target.Get();
  // The shadow falls on the ground, not on the car that casts it.
  p->ignoreHierarchy = t ? t : &GetGameObject();
  const Transform& tt = t ? t->GetTransform() : GetGameObject().GetTransform();
  glm::vec3 pos = tt.Position() + glm::vec3(0.f, height, 0.f);
  glm::vec3 fwd = tt.Forward();
  fwd.y = 0.f;
  if (!followRotation || glm::length(fwd) < 1e-4f) fwd = glm::vec3(0.f, 0.f, 1.f);
  Transform& pt = m_projectorObject->GetTransform();
  pt.SetPosition(pos);
  // Looking straight down; the projector's up is the target's forward, so length runs along it.
  pt.LookAt(pos - glm::vec3(0.f, 1.f, 0.f), glm::normalize(fwd));
  p->orthographicSize = length * 0.5f;
  p->aspectRatio = width / std::max(length, 1e-3f);
  p->farClipPlane = height + 2.f;
  m_material->SetFloat("_Intensity", std::clamp(strength, 0.f, 1.f));
}

}  // namespace engine
