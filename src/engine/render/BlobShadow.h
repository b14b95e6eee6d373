#pragma once
// A soft dark patch projected straight down under a target (the car in the garage), following it.
// Makes its own projector, material ("Projector/Multiply") and round texture.
#include "engine/Component.h"
#include "engine/Ref.h"
#include "render/Material.h"

namespace engine {

class Projector;

class BlobShadow final : public Behaviour {
 public:
  Ref<GameObject> target;  // nullptr = the object it sits on
  float height = 4.f;      // metres above the target
  float width = 2.2f;      // metres, across the target
  float length = 4.6f;     // metres, along the target's forward
  float strength = 0.8f;   // 0..1
  bool followRotation = true;

  Projector* GetProjector() const;
  static render::TexturePtr MakeBlobTexture(int size);

  void Awake() override;
  void LateUpdate() override;

 private:
  GameObject* m_projectorObject = nullptr;
  render::MaterialPtr m_material;
};

}  // namespace engine
