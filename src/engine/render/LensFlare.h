#pragma once
// Glare of a lamp or the sun, drawn over the picture where its source is visible; hidden (with a
// short fade) when something stands in front of it. Brightness scales its size and strength.
#include <atomic>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/render/Registry.h"
#include "render/RenderFrame.h"

namespace engine {

class LensFlare final : public Behaviour {
 public:
  float brightness = 1.f;
  render::Color color = render::colors::kWhite;
  float size = 0.06f;        // fraction of the view height at brightness 1
  float fadeSpeed = 8.f;     // 1/s
  bool directional = false;  // the sun: drawn in the direction opposite its forward
  bool ghosts = false;

  render::FlareItem Item() const {
    const Transform& t = GetGameObject().GetTransform();
    render::FlareItem f;
    f.id = m_id;
    f.directional = directional;
    f.position = directional ? -t.Forward() : t.Position();
    f.color = color;
    f.brightness = brightness;
    f.size = size;
    f.fadeSpeed = fadeSpeed;
    f.ghosts = ghosts;
    f.layer = static_cast<std::uint32_t>(GetGameObject().Layer());
    return f;
  }

  LensFlare() : m_id(NextId()) {}
  ~LensFlare() override { Registry<LensFlare>::Remove(this); }
  void OnEnable() override { Registry<LensFlare>::Add(this); }
  void OnDisable() override { Registry<LensFlare>::Remove(this); }

 private:
  static std::uint64_t NextId() {
    static std::atomic<std::uint64_t> next{1};
    return next++;
  }
  std::uint64_t m_id;
};

}  // namespace engine
