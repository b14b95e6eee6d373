/*
 * Lays tire marks as strips of vertex pairs, one ring of chunk meshes per wheel. Start fixes the
 * wheel slots and, if the shader is known, builds the material, rings and mark objects. Update
 * then measures the car's velocity, and LateUpdate turns each wheel's ground contact into a slip
 * strength and, where that is high enough, a new pair in the wheel's ring. Each wheel's
 * generateSkid carries the open or closed state of its strip from one frame to the next, and
 * _lasts holds the point from which the spacing is measured.
 */
#include "world/car/Skidmarks.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "platform/Log.h"
#include "render/Shader.h"

namespace world {
namespace {

// Thresholds are divided by the sensitivity, so this floor keeps them finite: 1 / 0.01 is 100 at
// most.
constexpr float kMinSensitivity = 0.01f;
constexpr float kStillSpeed = 1e-3f;     // m/s; slower counts as standing
constexpr float kMarkSpacing2 = 0.04f;   // m^2: a new pair needs 0.2 m from the last one
constexpr float kMarkedStrength = 10.f;  // C of a locked or spinning wheel, or of a marking ground
// TrackTexture names its rows by number up to 31, so a change of this size needs new row numbers
// there.
constexpr int kTexSize = 32;

float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

// Every column gets the same rows, so the pattern does not vary along U and the grooves run
// lengthwise in the mark, while V crosses it from the minus edge to the plus edge.
render::TexturePtr TrackTexture(render::Color32 base, render::Color32 edge, render::Color32 groove, const char* name) {
  auto tex = std::make_shared<render::Texture>(kTexSize, kTexSize, name);
  tex->mipmaps = false;
  tex->Fill(base);
  for (int x = 0; x < kTexSize; ++x) {
    for (int y : {0, 1, 30, 31}) tex->SetPixel(x, y, edge);
    for (int y : {6, 7, 15, 16, 24, 25}) tex->SetPixel(x, y, groove);
  }
  return tex;
}

}  // namespace

// ---- SkidMarkRing

SkidMarkRing::SkidMarkRing(int maxPairs) {
  // Rounds up to whole chunks: 512 pairs give 4, and 100 give 1, raised to 2. With a single chunk,
  // filling it would wipe the wheel's whole track at once.
  const int chunks = std::max(2, (std::max(maxPairs, 1) + kChunkPairs - 1) / kChunkPairs);
  m_chunks.resize(static_cast<size_t>(chunks));
  for (auto& c : m_chunks) {
    c.mesh = std::make_shared<render::Mesh>(kSkidMarkObjectName);
    c.mesh->MarkDynamic();
    const size_t verts = 2 * kChunkPairs;
    c.positions.reserve(verts);
    c.normals.reserve(verts);
    c.colors.reserve(verts);
    c.uvs.reserve(verts);
    c.indices.reserve(6 * kChunkPairs);
  }
}

void SkidMarkRing::Reset(ChunkData& c) {
  c.positions.clear();
  c.normals.clear();
  c.colors.clear();
  c.uvs.clear();
  c.indices.clear();
}

// The mesh object stays the same and only its contents change, so the MeshFilter that was given
// this chunk needs no new assignment.
void SkidMarkRing::Upload(ChunkData& c) {
  c.mesh->SetVertices(c.positions);
  c.mesh->SetNormals(c.normals);
  c.mesh->SetColors(c.colors);
  c.mesh->SetUVs(c.uvs);
  c.mesh->SetTriangles(c.indices, 0, true);
}

int SkidMarkRing::Add(const Pair& pair, bool joined, float uAdvance) {
  ChunkData* c = &m_chunks[static_cast<size_t>(m_current)];
  if (c->positions.size() + 2 > static_cast<size_t>(2 * kChunkPairs)) {
    // The chunk is full: the next one (the oldest) is emptied and carries on the strip, starting
    // with a copy of the last pair so the mark has no gap.
    const ChunkData& full = *c;
    const size_t n = full.positions.size();
    const std::array<glm::vec3, 2> lastPos{full.positions[n - 2], full.positions[n - 1]};
    const std::array<glm::vec3, 2> lastNrm{full.normals[n - 2], full.normals[n - 1]};
    const std::array<render::Color, 2> lastCol{full.colors[n - 2], full.colors[n - 1]};
    const std::array<glm::vec2, 2> lastUv{full.uvs[n - 2], full.uvs[n - 1]};
    m_current = (m_current + 1) % ChunkCount();
    c = &m_chunks[static_cast<size_t>(m_current)];
    Reset(*c);
    // The copied pair gets no triangles of its own; the new pair below connects to it. An unjoined
    // pair starts the emptied chunk alone.
    if (joined)
      for (size_t i = 0; i < 2; ++i) {
        c->positions.push_back(lastPos[i]);
        c->normals.push_back(lastNrm[i]);
        c->colors.push_back(lastCol[i]);
        c->uvs.push_back(lastUv[i]);
      }
  }
  // Joining needs a previous pair in this chunk. Without one, n would be 2 below and the unsigned
  // n - 4 would wrap round.
  joined = joined && c->positions.size() >= 2;
  c->positions.push_back(pair.plus);
  c->positions.push_back(pair.minus);
  c->normals.push_back(pair.normal);
  c->normals.push_back(pair.normal);
  c->colors.push_back(pair.color);
  c->colors.push_back(pair.color);
  const auto n = static_cast<std::uint32_t>(c->positions.size());
  if (joined) {
    // Positions were pushed first, so uvs is still one pair behind and n - 4 and n - 3 are the
    // previous pair's plus and minus edges.
    c->uvs.push_back(c->uvs[n - 4] + glm::vec2(uAdvance, 0.f));  // n-2
    c->uvs.push_back(c->uvs[n - 3] + glm::vec2(uAdvance, 0.f));  // n-1
    // With n = 4 this gives triangles 2, 0, 1 and 1, 3, 2. Both wind the same way round, so the
    // quad faces one side.
    for (std::uint32_t i : {n - 2, n - 4, n - 3, n - 3, n - 1, n - 2}) c->indices.push_back(i);
  } else {
    c->uvs.emplace_back(0.f, 1.f);  // n-2
    c->uvs.emplace_back(0.f, 0.f);  // n-1
  }
  Upload(*c);
  ++m_pairsAdded;
  return m_current;
}

size_t SkidMarkRing::VertexCount() const {
  size_t n = 0;
  for (const auto& c : m_chunks) n += c.mesh->VertexCount();
  return n;
}

size_t SkidMarkRing::TriangleCount() const {
  size_t n = 0;
  for (const auto& c : m_chunks) n += c.mesh->TriangleCount();
  return n;
}

// ---- rules

float VehicleTireEffect::Sensitivity(float s) { return std::isfinite(s) ? std::max(s, kMinSensitivity) : 2.f; }

// The forced cases replace the sideways slip instead of adding to it. At sensitivity 2 a wheel
// counts as locked above 37.5 km/h when it turns slower than 1.5 rpm, and as spinning below 40
// km/h when its forward slip exceeds 0.6. The clamp keeps that second speed limit between 20 and
// 60 km/h.
float VehicleTireEffect::SlipStrength(const SkidContact& k, float sensitivity) {
  const float s = Sensitivity(sensitivity);
  float c = std::fabs(k.sidewaysSlip);
  if (k.carSpeed > 75.f / s && std::fabs(k.rpm) < 3.f / s) c = kMarkedStrength;
  if (k.carSpeed < std::clamp(s, 1.f, 3.f) * 20.f && std::fabs(k.forwardSlip) > 1.2f / s) c = kMarkedStrength;
  if (k.ground && k.ground->alwaysSkidMark) c = kMarkedStrength;
  return c;
}

// Strength saturates at 1 before opacity scales it: at opacity 0.8, strength 0.6 gives 0.48 and a
// forced 10 gives 0.8.
float VehicleTireEffect::MarkAlpha(float strength, float opacity) {
  return std::clamp(Clamp01(strength) * opacity, 0.01f, 1.f);
}

glm::vec3 VehicleTireEffect::VelocityDirection(glm::vec3 v) {
  const float len = glm::length(v);
  return len < kStillSpeed || !std::isfinite(len) ? glm::vec3(0.f) : v / len;
}

glm::vec3 VehicleTireEffect::HalfWidth(glm::vec3 sideways, glm::vec3 forward, glm::vec3 vdir, float width) {
  return sideways * (width * 0.5f) * glm::dot(vdir, forward) - forward * (width * 0.1f) * glm::dot(vdir, sideways);
}

render::TexturePtr VehicleTireEffect::CriarTexturaRastros() {
  return TrackTexture({255, 255, 255, 255}, {255, 255, 255, 38}, {255, 255, 255, 153}, "SkidTrack");
}

render::TexturePtr VehicleTireEffect::CriarNormalMapRastros() {
  return TrackTexture({255, 255, 255, 255}, {0, 0, 0, 128}, {0, 0, 0, 255}, "SkidTrackNormal");
}

// ---- component

BaseWheel* VehicleTireEffect::WheelAt(int slot) {
  return slot >= 0 && slot < WheelCount() ? m_slots[static_cast<size_t>(slot)] : nullptr;
}

const SkidMarkRing* VehicleTireEffect::RingAt(int slot) const {
  return slot >= 0 && slot < static_cast<int>(m_rings.size()) ? &m_rings[static_cast<size_t>(slot)] : nullptr;
}

// The first entry with the tag wins, so a later duplicate has no effect. The pointer refers into
// otherGrounds and is valid only while that vector is unchanged.
const BaseSkidTrack* VehicleTireEffect::GroundFor(const std::string& tag) const {
  for (const auto& g : vehicleTrack.otherGrounds)
    if (g.groundTag == tag) return &g;
  return nullptr;
}

void VehicleTireEffect::Start() {
  _rigidbody = GetGameObject().GetComponentInParent<engine::Rigidbody>();
  // Slots point straight into vechicleWheel. Resizing extraWheels after this can leave them
  // dangling, so extra wheels must be in place before Start.
  m_slots = {&vechicleWheel.wheelFR, &vechicleWheel.wheelFL, &vechicleWheel.wheelRR, &vechicleWheel.wheelRL};
  for (auto& w : vechicleWheel.extraWheels) m_slots.push_back(&w);
  _lasts.assign(m_slots.size(), glm::vec3(0.f));
  _isTrackActive = false;
  if (vehicleTrack.skidShader.empty()) return;
  if (!render::ShaderLibrary::Instance().Find(vehicleTrack.skidShader)) {
    platform::LogWarn("VehicleTireEffect on \"{}\": unknown skidShader \"{}\"; no tire tracks", Name(),
                      vehicleTrack.skidShader);
    return;
  }
  SetarValoresRastros();
  _isTrackActive = true;
}

void VehicleTireEffect::SetarValoresRastros() {
  m_material = std::make_shared<render::Material>(vehicleTrack.skidShader, "SkidTrack");
  m_material->SetMainTexture(CriarTexturaRastros());
  m_material->SetTexture("_NormalMap", CriarNormalMapRastros());
  m_material->SetFloat("_NormFactor", vehicleTrack.shaderNormalMap);
  m_material->SetFloat("_Glossiness", vehicleTrack.shaderSmoothness);
  m_material->SetFloat("_Metallic", vehicleTrack.shaderMetallic);
  // The vertex colours carry each mark's tint and alpha; the material colour stays white so the
  // tint is not applied twice by the lit shader.
  m_material->SetMainColor(render::colors::kWhite);
  m_rings.clear();
  m_chunkObjects.clear();
  for (size_t i = 0; i < m_slots.size(); ++i) {
    // The ring has to exist before GerarRendRef, which reads m_rings at this slot to create one
    // object per chunk.
    m_rings.emplace_back(vehicleTrack.maxPairsPerWheel);
    m_slots[i]->skidMeshMark = GerarRendRef(static_cast<int>(i));
  }
}

engine::GameObject* VehicleTireEffect::GerarRendRef(int slot) {
  engine::World& world = GetGameObject().GetWorld();
  // Created without a parent: under the car, marks already laid would travel with it. This is why
  // OnDestroy has to destroy them itself.
  engine::GameObject& mark = world.CreateObject(kSkidMarkObjectName);
  mark.SetHideFlags(engine::HideFlags::HideAndDontSave);
  std::vector<engine::Ref<engine::GameObject>> chunks;
  const SkidMarkRing& ring = m_rings[static_cast<size_t>(slot)];
  for (int i = 0; i < ring.ChunkCount(); ++i) {
    engine::GameObject& part = world.CreateObject(kSkidMarkObjectName, &mark.GetTransform());
    part.SetHideFlags(engine::HideFlags::HideAndDontSave);
    part.AddComponent<engine::MeshFilter>().SetSharedMesh(ring.Chunk(i));
    auto& r = part.AddComponent<engine::MeshRenderer>();
    r.SetSharedMaterial(m_material);
    r.shadowCasting = engine::ShadowCasting::Off;
    r.receiveShadows = false;
    chunks.emplace_back(&part);
  }
  m_chunkObjects.push_back(std::move(chunks));
  return &mark;
}

void VehicleTireEffect::OnDestroy() {
  // The marks go with their car.
  for (BaseWheel* w : m_slots)
    if (w && w->skidMeshMark) {
      w->skidMeshMark->GetWorld().Destroy(*w->skidMeshMark);
      w->skidMeshMark.Reset();
    }
}

void VehicleTireEffect::Update() {
  m_velocity = _rigidbody ? _rigidbody->Velocity() : glm::vec3(0.f);
  _carSpeed = glm::length(m_velocity) * 3.6f;
}

void VehicleTireEffect::LateUpdate() {
  if (_isTrackActive) ChecarChaoParaRastros();
}

void VehicleTireEffect::ChecarChaoParaRastros() {
  for (size_t i = 0; i < m_slots.size(); ++i) {
    BaseWheel& w = *m_slots[i];
    engine::WheelCollider* wc = w.wheelCollider.Get();
    if (!wc) continue;
    engine::WheelHit hit;
    if (!wc->GetGroundHit(hit)) {
      // Closing the strip in the air makes the wheel start a new one on landing, instead of
      // stretching a quad across the jump.
      w.generateSkid = false;
      continue;
    }
    Contact c;
    c.point = hit.point;
    c.normal = hit.normal;
    c.forward = hit.forwardDir;
    c.sideways = hit.sidewaysDir;
    c.slip.sidewaysSlip = hit.sidewaysSlip;
    c.slip.forwardSlip = hit.forwardSlip;
    c.slip.rpm = wc->Rpm();
    c.slip.carSpeed = _carSpeed;
    c.slip.ground = hit.collider ? GroundFor(hit.collider->GetGameObject().Tag()) : nullptr;
    w.generateSkid = GerarRastroDasRodas(c, static_cast<int>(i), w.generateSkid, w.wheelDistance);
  }
}

bool VehicleTireEffect::GerarRastroDasRodas(const Contact& k, int slot, bool open, float lateralOffset) {
  if (slot < 0 || slot >= static_cast<int>(m_rings.size())) return false;
  const float s = Sensitivity(vehicleTrack.skidSensivity);
  const glm::vec3 a = HalfWidth(k.sideways, k.forward, VelocityDirection(m_velocity), vehicleTrack.skidWidth);
  const float strength = SlipStrength(k.slip, s);
  // At sensitivity 2 the limit is 0.5. Returning false closes the strip, so the next mark starts a
  // new one.
  if (strength < 1.f / s) return false;
  const glm::vec3 base = k.point + k.normal * vehicleTrack.skidDistance + k.sideways * lateralOffset;
  SkidMarkRing::Pair pair;
  pair.plus = base + a;
  pair.minus = base - a;
  pair.normal = k.normal;
  // Spacing against the new minus-edge vertex: a rolling wheel adds a pair every 0.2 m, not
  // every frame.
  glm::vec3& last = _lasts[static_cast<size_t>(slot)];
  const glm::vec3 gap = last - pair.minus;
  const float d2 = glm::dot(gap, gap);
  // The strip stays open and last stays put, so distance builds up over frames. At 10 m/s and 60
  // frames a second a wheel moves 0.167 m per frame: the first frame gives d2 = 0.028 and is
  // skipped, the second gives 0.111 and adds a pair. A closed strip skips this test and marks at
  // once.
  if (open && d2 < kMarkSpacing2) return true;
  const BaseSkidTrack* g = k.slip.ground;
  const render::Color rgb = g ? g->skidColor : vehicleTrack.skidColor;
  const float opacity = g ? g->skidOpacity : vehicleTrack.skidOpacity;
  pair.color = {rgb.r, rgb.g, rgb.b, MarkAlpha(strength, opacity)};
  // For a closed strip last may be stale, but Add ignores the U advance when the pair is not
  // joined.
  m_rings[static_cast<size_t>(slot)].Add(pair, open, 0.01f * d2);
  last = pair.minus;
  return true;
}

}  // namespace world
