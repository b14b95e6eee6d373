#pragma once
// Tire tracks. VehicleTireEffect sits on a car and leaves marks on the road where a wheel skids,
// locks, spins or rolls over a kind of ground that always marks. It draws its own track texture
// and normal map at start and keeps, per wheel, a strip of vertex pairs built from the wheel's
// ground contact, each pair tinted and faded by the slip.
//
// Memory is bounded: each wheel keeps a ring of a few fixed-size chunk meshes (SkidMarkRing);
// when the last chunk is full the oldest is emptied and reused, so the oldest marks go first. A new
// pair is written into the current chunk only, so a frame's cost does not grow with the marks
// already made. The mark objects are created in the car's scene and destroyed with the car.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "render/Color.h"
#include "render/Material.h"
#include "render/Mesh.h"
#include "render/Texture.h"

namespace engine {
class Rigidbody;
class WheelCollider;
}  // namespace engine

namespace world {

inline constexpr const char* kSkidMarkObjectName = "SKDMark";
inline constexpr const char* kSkidTrackShader = "Decal/Tire Track";

// One special ground, found by the tag of what the wheel stands on.
struct BaseSkidTrack {
  bool alwaysSkidMark = false;  // a rolling wheel marks it even without slip
  std::string groundTag = "chao";
  render::Color skidColor{0.5f, 0.2f, 0.f, 0.f};  // RGB used; alpha ignored
  float skidOpacity = 0.8f;
};

struct VehicleSkidTrack {
  float skidWidth = 0.3f;      // m
  float skidSensivity = 2.f;   // divides every slip threshold; clamped above 0
  float skidOpacity = 1.f;     // 0..1
  float skidDistance = 0.02f;  // m above the contact, along its normal
  render::Color skidColor{0.15f, 0.15f, 0.15f, 0.f};
  std::string skidShader;  // empty: no marks at all
  float shaderNormalMap = 0.7f;
  float shaderSmoothness = 0.f;
  float shaderMetallic = 0.f;
  std::vector<BaseSkidTrack> otherGrounds;
  int maxPairsPerWheel = 512;  // marks kept per wheel; older ones are dropped
};

// A strip of mark vertex pairs for one wheel, stored in a ring of chunk meshes.
class SkidMarkRing {
 public:
  static constexpr int kChunkPairs = 128;

  explicit SkidMarkRing(int maxPairs = 512);

  struct Pair {
    glm::vec3 plus{0.f};
    glm::vec3 minus{0.f};
    glm::vec3 normal{0.f, 1.f, 0.f};
    render::Color color{1.f};
  };
  // Adds a pair. joined: it continues the open strip (two triangles to the previous pair, U moved
  // on by uAdvance); otherwise it starts a new strip at U = 0. Returns the chunk written.
  int Add(const Pair& pair, bool joined, float uAdvance);

  int ChunkCount() const { return static_cast<int>(m_chunks.size()); }
  const render::MeshPtr& Chunk(int i) const { return m_chunks[static_cast<size_t>(i)].mesh; }
  int CurrentChunk() const { return m_current; }
  size_t VertexCount() const;    // over all chunks
  size_t TriangleCount() const;  // over all chunks
  size_t PairsAdded() const { return m_pairsAdded; }

 private:
  struct ChunkData {
    render::MeshPtr mesh;
    std::vector<glm::vec3> positions, normals;
    std::vector<render::Color> colors;
    std::vector<glm::vec2> uvs;
    std::vector<std::uint32_t> indices;
  };
  void Upload(ChunkData& c);
  void Reset(ChunkData& c);
  std::vector<ChunkData> m_chunks;
  int m_current = 0;
  size_t m_pairsAdded = 0;
};

struct BaseWheel {
  engine::Ref<engine::WheelCollider> wheelCollider;  // a wheel without one is skipped
  float wheelDistance = 0.f;                         // m, sideways offset of the mark from the contact
  engine::Ref<engine::GameObject> skidMeshMark;      // the wheel's "SKDMark" object, made at start
  bool generateSkid = false;                         // the strip is open
};

struct VehicleWheel {
  BaseWheel wheelFL, wheelFR, wheelRL, wheelRR;
  std::vector<BaseWheel> extraWheels;
};

// What one wheel's contact says about marking this frame.
struct SkidContact {
  float sidewaysSlip = 0.f;
  float forwardSlip = 0.f;
  float rpm = 0.f;
  float carSpeed = 0.f;                   // km/h
  const BaseSkidTrack* ground = nullptr;  // the first special ground matching the tag, if any
};

class VehicleTireEffect : public engine::Behaviour {
 public:
  VehicleSkidTrack vehicleTrack;
  VehicleWheel vechicleWheel;

  // ---- rules, shared with tests
  static float Sensitivity(float s);  // the sensitivity in force (never 0 or below)
  // Slip strength C of a contact.
  static float SlipStrength(const SkidContact& contact, float sensitivity);
  // Alpha of a mark of strength C on the given ground.
  static float MarkAlpha(float strength, float opacity);
  // Half-width vector A from the sideways and forward directions and the unit velocity.
  static glm::vec3 HalfWidth(glm::vec3 sideways, glm::vec3 forward, glm::vec3 velocityDir, float width);
  static glm::vec3 VelocityDirection(glm::vec3 velocity);  // zero below a small speed
  static render::TexturePtr CriarTexturaRastros();
  static render::TexturePtr CriarNormalMapRastros();

  bool IsTrackActive() const { return _isTrackActive; }
  float CarSpeed() const { return _carSpeed; }
  // Slot order: 0 front right, 1 front left, 2 rear right, 3 rear left, 4 + k extra wheel k.
  int WheelCount() const { return static_cast<int>(m_slots.size()); }
  BaseWheel* WheelAt(int slot);
  const SkidMarkRing* RingAt(int slot) const;
  const render::MaterialPtr& TrackMaterial() const { return m_material; }

  // One wheel's step: adds a mark if the contact calls for one. Returns whether the strip stays
  // open. Public so tests and tools can drive a wheel from a made-up contact.
  struct Contact {
    glm::vec3 point{0.f}, normal{0.f, 1.f, 0.f}, forward{0.f, 0.f, 1.f}, sideways{1.f, 0.f, 0.f};
    SkidContact slip;
  };
  bool GerarRastroDasRodas(const Contact& contact, int slot, bool open, float lateralOffset);

  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  void SetarValoresRastros();
  engine::GameObject* GerarRendRef(int slot);
  void ChecarChaoParaRastros();
  const BaseSkidTrack* GroundFor(const std::string& tag) const;

  float _carSpeed = 0.f;  // km/h
  bool _isTrackActive = false;
  engine::Ref<engine::Rigidbody> _rigidbody;
  std::vector<glm::vec3> _lasts;  // last minus-edge vertex per wheel slot
  std::vector<BaseWheel*> m_slots;
  std::vector<SkidMarkRing> m_rings;
  std::vector<std::vector<engine::Ref<engine::GameObject>>> m_chunkObjects;
  render::MaterialPtr m_material;
  glm::vec3 m_velocity{0.f};
};

}  // namespace world
