/*
 * Emits, moves and retires world-space particles. Update hands the frame time to Simulate, which
 * first emits what the rate is due, then steps the live particles, new ones included, and removes
 * the dead. Emit and EmitAt both go through Spawn, which silently drops whatever exceeds
 * maxParticles. Particles copies the live set into a reused buffer, so its result changes with the
 * next call.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Registry.h"

namespace engine {

render::TexturePtr ParticleSystem::SoftDotTexture(int size) {
  auto t = std::make_shared<render::Texture>(size, size, "SoftDot");
  t->wrap = render::TextureWrap::Clamp;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float dx = (x + 0.5f) / size * 2.f - 1.f, dy = (y + 0.5f) / size * 2.f - 1.f;
      // Squaring softens the edge: halfway out a = 0.5, giving alpha 64. Corners lie farther than
      // 1 from the centre and clamp to 0.
      float a = std::clamp(1.f - std::sqrt(dx * dx + dy * dy), 0.f, 1.f);
      t->SetPixel(x, y, {255, 255, 255, static_cast<std::uint8_t>(std::lround(a * a * 255.f))});
    }
  return t;
}

void ParticleSystem::Awake() {
  if (playOnAwake) m_playing = true;
}

ParticleSystem::~ParticleSystem() { Registry<ParticleSystem>::Remove(this); }
void ParticleSystem::OnEnable() { Registry<ParticleSystem>::Add(this); }
void ParticleSystem::OnDisable() { Registry<ParticleSystem>::Remove(this); }

void ParticleSystem::Update() { Simulate(Time::DeltaTime()); }

glm::vec3 ParticleSystem::EmitterOrigin() const {
  if (followCamera)
    if (Camera* cam = Camera::Main()) return cam->GetGameObject().GetTransform().Position() + cameraOffset;
  return GetGameObject().GetTransform().Position();
}

void ParticleSystem::Spawn(glm::vec3 position, glm::vec3 velocity) {
  if (static_cast<int>(m_live.size()) >= maxParticles) return;
  Live l;
  l.p.position = position;
  l.p.velocity = velocity;
  l.p.size = startSize;
  l.p.color = startColor;
  // The floor keeps age / life defined in Simulate when lifetime is zero.
  l.life = std::max(lifetime, 1e-3f);
  m_live.push_back(l);
}

void ParticleSystem::Emit(int count) {
  std::uniform_real_distribution<float> u(-1.f, 1.f);
  const Transform& t = GetGameObject().GetTransform();
  glm::vec3 origin = EmitterOrigin();
  for (int i = 0; i < count; ++i) {
    glm::vec3 pos = origin, dir = t.Forward();
    switch (shape) {
      // The half turns -1..1 into the full box: a 24 m side spreads 12 m each way.
      case ParticleShape::Box: pos += glm::vec3(u(m_rng), u(m_rng), u(m_rng)) * boxSize * 0.5f; break;
      case ParticleShape::Sphere: {
        glm::vec3 d(u(m_rng), u(m_rng), u(m_rng));
        float len = glm::length(d);
        // A vector this short has no usable direction, so straight up stands in.
        dir = len > 1e-4f ? d / len : glm::vec3(0, 1, 0);
        pos += dir * radius * std::abs(u(m_rng));
        break;
      }
      case ParticleShape::Cone: {
        float a = glm::radians(coneAngle) * std::abs(u(m_rng));
        float phi = glm::pi<float>() * u(m_rng);
        glm::vec3 local(std::sin(a) * std::cos(phi), std::sin(a) * std::sin(phi), std::cos(a));
        dir = t.TransformDirection(local);
        // Only the sideways part of the direction moves the start point, so particles leaving at a
        // wider angle start farther from the axis.
        pos += t.TransformDirection(glm::vec3(local.x, local.y, 0.f)) * radius;
        break;
      }
    }
    // Box emitters (rain) shoot along the object's forward too.
    Spawn(pos, dir * startSpeed);
  }
}

void ParticleSystem::EmitAt(glm::vec3 position, int count) {
  std::uniform_real_distribution<float> u(-1.f, 1.f);
  for (int i = 0; i < count; ++i) {
    // y is at least 0.3, so the burst goes upward and the vector can always be normalised.
    glm::vec3 d(u(m_rng), std::abs(u(m_rng)) + 0.3f, u(m_rng));
    Spawn(position, glm::normalize(d) * startSpeed);
  }
}

void ParticleSystem::Simulate(float dt) {
  if (dt < 0.f) dt = 0.f;
  if (m_playing && rate > 0.f) {
    m_accumulator += rate * dt;
    // The fraction carries over to later frames: rate 50 at 0.016 s adds 0.8, so the first frame
    // emits none and the second, at 1.6, emits one and keeps 0.6.
    int n = static_cast<int>(m_accumulator);
    m_accumulator -= static_cast<float>(n);
    if (n > 0) Emit(n);
  }
  if (!looping && m_playing && m_live.empty() && m_accumulator == 0.f && rate <= 0.f) m_playing = false;
  const glm::vec3 g = gravity * gravityModifier;
  ParticleSystem* splashSystem = splash.Get();
  for (std::size_t i = 0; i < m_live.size();) {
    Live& l = m_live[i];
    l.age += dt;
    l.p.velocity += g * dt;
    l.p.position += l.p.velocity * dt;
    bool hit = l.p.position.y < groundHeight;
    if (l.age >= l.life || hit) {
      // Bursting into this same system is ruled out because Spawn could grow m_live and leave l
      // dangling.
      if (hit && splashSystem && splashSystem != this)
        splashSystem->EmitAt({l.p.position.x, groundHeight, l.p.position.z}, splashCount);
      // The last particle fills the gap and i stays put, so the moved one is still stepped this
      // frame. Order in m_live is not kept.
      l = m_live.back();
      m_live.pop_back();
      continue;
    }
    float f = l.age / l.life;
    l.p.color = glm::mix(startColor, endColor, f);
    l.p.size = startSize * glm::mix(1.f, sizeOverLife, f);
    ++i;
  }
}

const std::vector<render::Particle>& ParticleSystem::Particles() {
  m_out.resize(m_live.size());
  for (std::size_t i = 0; i < m_live.size(); ++i) m_out[i] = m_live[i].p;
  return m_out;
}

}  // namespace engine
