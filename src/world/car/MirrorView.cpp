/*
 * Sets up a mirror's rear view in one pass: Awake measures the glass mesh, remaps its uvs, and
 * creates one render texture that a child camera draws into and the glass material shows. The
 * public settings are read only there, so they must be set before Awake runs.
 */
#include "world/car/MirrorView.h"

#include <algorithm>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "platform/Log.h"
#include "render/Material.h"
#include "render/Mesh.h"

namespace world {

engine::Camera* MirrorView::ViewCamera() const { return m_camera.Get(); }

void MirrorView::Awake() {
  engine::GameObject& glass = GetGameObject();
  auto* filter = glass.GetComponent<engine::MeshFilter>();
  auto* renderer = glass.GetComponent<engine::MeshRenderer>();
  const render::MeshPtr& shape = filter ? filter->SharedMesh() : nullptr;
  // Leaving here keeps m_camera and m_texture empty, so ViewCamera returns null for such a mirror.
  if (!shape || !renderer || shape->Vertices().empty()) {
    platform::LogWarn("car mirror \"{}\": no glass mesh to show the view on", glass.Name());
    return;
  }
  render::Bounds bounds;
  for (const glm::vec3& p : shape->Vertices()) bounds.Encapsulate(p);

  // The glass gets its own copy of the mesh, with uvs spread over it left-right swapped.
  auto mesh = std::make_shared<render::Mesh>(*shape);
  // The lower limit keeps the uv division below from dividing by zero on a glass that is flat in x
  // or y.
  const glm::vec3 size = glm::max(bounds.Size(), glm::vec3(1e-4f));
  std::vector<glm::vec2> uvs;
  uvs.reserve(mesh->Vertices().size());
  // U runs against x: on a glass from x = -0.1 to 0.1, the vertex at 0.1 gets u = 0 and the one at
  // -0.1 gets u = 1.
  for (const glm::vec3& p : mesh->Vertices())
    uvs.emplace_back((bounds.max.x - p.x) / size.x, (p.y - bounds.min.y) / size.y);
  mesh->SetUVs(std::move(uvs));
  filter->SetSharedMesh(mesh);

  m_texture = render::Texture::CreateRenderTarget(textureWidth, textureHeight, glass.Name() + " View");
  auto material = std::make_shared<render::Material>("Unlit/Texture", glass.Name() + " View");
  material->SetMainTexture(m_texture);
  renderer->SetSharedMaterial(material);

  engine::GameObject& eye = glass.GetWorld().CreateObject("MirrorCamera", &glass.GetTransform());
  eye.GetTransform().SetLocalPosition(bounds.Center() + cameraOffset);
  eye.GetTransform().SetLocalRotation(glm::angleAxis(glm::radians(180.f), glm::vec3(0.f, 1.f, 0.f)));
  auto& camera = eye.AddComponent<engine::Camera>();
  camera.fieldOfView = fieldOfView;
  camera.nearClipPlane = 0.1f;
  camera.farClipPlane = farClipPlane;
  camera.targetTexture = m_texture;
  camera.renderFlares = false;
  camera.renderShadows = false;
  camera.depth = -10;  // before the main view, which shows the result
  m_camera = &camera;
}

}  // namespace world
