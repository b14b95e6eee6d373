#pragma once
// A simple particle emitter: rain streaks that follow the camera, splashes where drops hit the
// ground, exhaust puffs. Particles live in world space, fall with gravity, change colour over
// their life and die at the end of it or below the ground height (optionally bursting a splash in
// another system there). Simulated in Update with the game clock, so it freezes with time scale 0.
#include <random>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "render/RenderFrame.h"

namespace engine {

enum class ParticleShape { Box, Sphere, Cone };

class ParticleSystem final : public Behaviour {
 public:
  float rate = 50.f;  // particles per second
  int maxParticles = 1000;
  float lifetime = 2.f;      // seconds
  float startSpeed = 5.f;    // m/s along the emission direction
  float startSize = 0.1f;    // metres
  float sizeOverLife = 1.f;  // size multiplier at the end of a life
  render::Color startColor = render::colors::kWhite;
  render::Color endColor{1.f, 1.f, 1.f, 0.f};
  glm::vec3 gravity{0.f, -9.81f, 0.f};
  float gravityModifier = 0.f;
  ParticleShape shape = ParticleShape::Cone;
  glm::vec3 boxSize{1.f};     // metres (Box)
  float radius = 0.1f;        // metres (Sphere, Cone base)
  float coneAngle = 15.f;     // degrees (Cone)
  bool followCamera = false;  // centre the emitter on the main camera (rain)
  glm::vec3 cameraOffset{0.f, 8.f, 0.f};
  bool looping = true;
  bool playOnAwake = true;
  float groundHeight = -1e9f;  // metres: particles below it die
  Ref<ParticleSystem> splash;  // bursts here when a particle hits the ground
  int splashCount = 3;
  render::ParticleRenderMode renderMode = render::ParticleRenderMode::Billboard;
  float lengthScale = 1.f;
  float velocityScale = 0.05f;
  render::MaterialPtr material;

  void Play() { m_playing = true; }
  void Stop(bool clear = false) {
    m_playing = false;
    if (clear) Clear();
  }
  bool IsPlaying() const { return m_playing; }
  void Clear() { m_live.clear(); }
  void Emit(int count);
  // A burst at a point (splashes): speed spread upward in a hemisphere.
  void EmitAt(glm::vec3 position, int count);
  void Simulate(float dt);
  void Seed(unsigned seed) { m_rng.seed(seed); }

  int ParticleCount() const { return static_cast<int>(m_live.size()); }
  // A white dot with a soft edge in its alpha: smoke, dust and splash sprites.
  static render::TexturePtr SoftDotTexture(int size);
  // This frame's particles for the renderer.
  const std::vector<render::Particle>& Particles();

  void Awake() override;
  void Update() override;
  ~ParticleSystem() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  struct Live {
    render::Particle p;
    float age = 0.f;
    float life = 1.f;
  };
  void Spawn(glm::vec3 position, glm::vec3 velocity);
  glm::vec3 EmitterOrigin() const;
  std::vector<Live> m_live;
  std::vector<render::Particle> m_out;
  float m_accumulator = 0.f;
  bool m_playing = false;
  std::mt19937 m_rng{12345u};
};

}  // namespace engine
