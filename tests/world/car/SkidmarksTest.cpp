/*
 * Checks how tyre marks are decided, shaped and stored. The first tests call the static rules and
 * texture builders directly; the later ones build a car without physics and feed hand-made
 * contacts to one wheel through GerarRastroDasRodas. That call takes whether the wheel's strip is
 * open and returns the new state, so a test must pass the result of one contact into the next or
 * the strip breaks. The vertex pairs end up in a ring of chunk meshes per wheel, which the tests
 * read back.
 */
#include "world/car/Skidmarks.h"

#include <cmath>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include "engine/World.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

namespace world {
namespace {

// A mark is made when the strength reaches 1 / sensitivity. At sensitivity 2 the limit is 0.5, so
// a sideways slip of 0.4 leaves nothing and 0.8 marks. A locked wheel, a spinning wheel or
// always-marking ground gives a flat 10, which is over the limit at the sensitivities used here.
TEST(VehicleTireEffect, SlipStrengthRules) {
  BaseSkidTrack mud;
  mud.alwaysSkidMark = true;
  BaseSkidTrack grass;  // special colour, but marks only with slip
  struct Case {
    const char* name;
    // In the braces below the order is sideways slip, forward slip, wheel rpm, car speed in km/h
    // and ground. The ground is a pointer, so `mud` and `grass` have to outlive the table.
    SkidContact contact;
    float sensitivity;
    float strength;
    bool marks;
  } cases[] = {
      {"sideways 0.4 is too little", {0.4f, 0.f, 300.f, 50.f, nullptr}, 2.f, 0.4f, false},
      {"sideways 0.8 marks", {0.8f, 0.f, 300.f, 50.f, nullptr}, 2.f, 0.8f, true},
      {"sliding left counts like right", {-0.8f, 0.f, 300.f, 50.f, nullptr}, 2.f, 0.8f, true},
      {"locked wheel above 37.5 km/h", {0.f, 0.f, 1.f, 40.f, nullptr}, 2.f, 10.f, true},
      {"locked wheel below 37.5 km/h", {0.f, 0.f, 1.f, 37.f, nullptr}, 2.f, 0.f, false},
      {"slow wheel at 1.5 rpm is not locked", {0.f, 0.f, 1.5f, 60.f, nullptr}, 2.f, 0.f, false},
      {"spin below 40 km/h", {0.f, 0.7f, 500.f, 30.f, nullptr}, 2.f, 10.f, true},
      {"spin at 40 km/h", {0.f, 0.7f, 500.f, 40.f, nullptr}, 2.f, 0.f, false},
      {"forward slip 0.6 is no spin", {0.f, 0.6f, 500.f, 30.f, nullptr}, 2.f, 0.f, false},
      {"braking slip counts too", {0.f, -0.9f, 100.f, 20.f, nullptr}, 2.f, 10.f, true},
      {"marking ground", {0.f, 0.f, 300.f, 30.f, &mud}, 2.f, 10.f, true},
      {"special ground without always-mark", {0.2f, 0.f, 300.f, 50.f, &grass}, 2.f, 0.2f, false},
      {"sensitivity 1: sideways 0.8 too little", {0.8f, 0.f, 300.f, 50.f, nullptr}, 1.f, 0.8f, false},
      {"sensitivity 4: spin needs 0.3", {0.f, 0.35f, 300.f, 50.f, nullptr}, 4.f, 10.f, true},
      {"sensitivity 0 is clamped, not a division by 0", {0.f, 0.f, 300.f, 0.f, nullptr}, 0.f, 0.f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const float strength = VehicleTireEffect::SlipStrength(c.contact, c.sensitivity);
    EXPECT_FLOAT_EQ(strength, c.strength);
    // The limit is taken from the clamped sensitivity, not the raw one. A raw 0 would make it
    // infinite; clamped, 1 / s stays finite and a strength of 0 still falls below it.
    const float s = VehicleTireEffect::Sensitivity(c.sensitivity);
    EXPECT_TRUE(std::isfinite(1.f / s));
    EXPECT_EQ(strength >= 1.f / s, c.marks);
  }
  // The strength becomes the opacity, held between 0.01 and the second argument: 10 with a limit
  // of 0.8 gives 0.8, and 0.001 is raised to 0.01.
  EXPECT_FLOAT_EQ(VehicleTireEffect::MarkAlpha(0.8f, 1.f), 0.8f);
  EXPECT_FLOAT_EQ(VehicleTireEffect::MarkAlpha(10.f, 0.8f), 0.8f);
  EXPECT_FLOAT_EQ(VehicleTireEffect::MarkAlpha(0.001f, 1.f), 0.01f);
  EXPECT_GT(VehicleTireEffect::Sensitivity(-3.f), 0.f);
}

TEST(VehicleTireEffect, HalfWidthTurnsWithTheSlide) {
  const glm::vec3 s{1, 0, 0}, f{0, 0, 1};
  // The arguments are the wheel's side axis, its forward axis, the direction of travel and the
  // tyre width. Rolling straight gives half of 0.3 along the side axis; sliding fully sideways
  // turns the vector onto the forward axis and shrinks it to 0.03.
  const glm::vec3 rolling = VehicleTireEffect::HalfWidth(s, f, f, 0.3f);
  EXPECT_NEAR(rolling.x, 0.15f, 1e-6f);
  EXPECT_NEAR(rolling.z, 0.f, 1e-6f);
  const glm::vec3 sliding = VehicleTireEffect::HalfWidth(s, f, s, 0.3f);
  EXPECT_NEAR(sliding.x, 0.f, 1e-6f);
  EXPECT_NEAR(sliding.z, -0.03f, 1e-6f);
  // Standing still gives a zero direction, never NaN.
  const glm::vec3 still = VehicleTireEffect::VelocityDirection(glm::vec3(1e-5f, 0.f, 0.f));
  EXPECT_EQ(still, glm::vec3(0.f));
  const glm::vec3 a = VehicleTireEffect::HalfWidth(s, f, still, 0.3f);
  EXPECT_FALSE(std::isnan(a.x) || std::isnan(a.y) || std::isnan(a.z));
}

TEST(VehicleTireEffect, TexturesHaveEdgesAndGrooves) {
  auto tex = VehicleTireEffect::CriarTexturaRastros();
  auto nrm = VehicleTireEffect::CriarNormalMapRastros();
  ASSERT_EQ(tex->Width(), 32);
  ASSERT_EQ(tex->Height(), 32);
  EXPECT_FALSE(tex->mipmaps);
  // The pattern changes from row to row but not along a row, so three columns must agree. Alpha 38
  // at the outer rows is about 0.15 of full, and 153 is 0.6.
  for (int x : {0, 17, 31}) {
    EXPECT_EQ(tex->GetPixel(x, 0).a, 38);
    EXPECT_EQ(tex->GetPixel(x, 31).a, 38);
    EXPECT_EQ(tex->GetPixel(x, 6).a, 153);
    EXPECT_EQ(tex->GetPixel(x, 16).a, 153);
    EXPECT_EQ(tex->GetPixel(x, 10), (render::Color32{255, 255, 255, 255}));
    EXPECT_EQ(nrm->GetPixel(x, 1), (render::Color32{0, 0, 0, 128}));
    EXPECT_EQ(nrm->GetPixel(x, 25), (render::Color32{0, 0, 0, 255}));
    EXPECT_EQ(nrm->GetPixel(x, 3), (render::Color32{255, 255, 255, 255}));
  }
}

// A car body with the effect and no physics: the tests feed contacts to one wheel.
struct Car {
  // Declared first and therefore destroyed last, so the two references below go before the world
  // that owns their objects.
  engine::World world;
  engine::Ref<engine::GameObject> car;
  engine::Ref<VehicleTireEffect> fx;
  explicit Car(std::string shader = kSkidTrackShader, int maxPairs = 512) {
    engine::GameObject& go = world.CreateObject("Car");
    auto& e = go.AddComponent<VehicleTireEffect>();
    e.vehicleTrack.skidShader = std::move(shader);
    e.vehicleTrack.maxPairsPerWheel = maxPairs;
    // Two extra wheels on top of the standard four, so the effect handles six.
    e.vechicleWheel.extraWheels.resize(2);
    BaseSkidTrack mud;
    mud.groundTag = "Mud";
    mud.alwaysSkidMark = true;
    e.vehicleTrack.otherGrounds = {mud};
    car = &go;
    fx = &e;
    // The settings above must be in place before this first frame, because Start builds the mark
    // objects from them.
    world.Frame(1.f / 60.f);  // Start
  }
  int MarkObjects() const {
    int n = 0;
    // Only objects without a parent count, which leaves one per wheel although the chunk objects
    // share the name. The list may hold null entries, and objects already marked for destruction
    // are left out.
    for (engine::GameObject* go : world.Objects())
      if (go && !go->IsPendingDestroy() && go->Name() == kSkidMarkObjectName && !go->GetTransform().Parent()) ++n;
    return n;
  }
};

// A speed of 50 km/h and 300 rpm keep the locked-wheel rule out, so the sideways slip alone
// decides: the default 0.8 marks and 0.2 does not. Only z varies, so successive contacts lie on a
// straight line.
VehicleTireEffect::Contact Skid(float z, float slip = 0.8f) {
  VehicleTireEffect::Contact c;
  c.point = {0.f, 0.f, z};
  c.slip.sidewaysSlip = slip;
  c.slip.carSpeed = 50.f;
  c.slip.rpm = 300.f;
  return c;
}

TEST(VehicleTireEffect, WithoutAShaderNothingIsMade) {
  for (const char* shader : {"", "No/Such Shader"}) {
    Car c(shader);
    EXPECT_FALSE(c.fx->IsTrackActive());
    EXPECT_EQ(c.MarkObjects(), 0);
  }
  // The same car with the default shader does become active, so the zero counts above come from
  // the shader name and not from the setup.
  Car c;
  EXPECT_TRUE(c.fx->IsTrackActive());
  EXPECT_EQ(c.fx->WheelCount(), 6);  // four wheels and the two extras
  EXPECT_EQ(c.MarkObjects(), 6);
}

TEST(VehicleTireEffect, AStripGrowsJoinsAndClosesWithUVs) {
  Car c;
  VehicleTireEffect& fx = *c.fx;
  // The first contact has nothing to join, so it leaves one pair of vertices and no triangles.
  bool open = fx.GerarRastroDasRodas(Skid(0.f), 0, false, 0.f);
  ASSERT_TRUE(open);
  const render::Mesh& m = *fx.RingAt(0)->Chunk(0);
  ASSERT_EQ(m.VertexCount(), 2u);
  EXPECT_EQ(m.TriangleCount(), 0u);
  EXPECT_EQ(m.UVs()[0], glm::vec2(0.f, 1.f));
  EXPECT_EQ(m.UVs()[1], glm::vec2(0.f, 0.f));
  EXPECT_NEAR(m.Vertices()[0].y, 0.02f, 1e-6f);  // lifted along the normal
  EXPECT_NEAR(m.Colors()[0].a, 0.8f, 1e-6f);
  EXPECT_NEAR(m.Colors()[0].r, 0.15f, 1e-6f);
  // Too close: nothing added, the strip stays open.
  open = fx.GerarRastroDasRodas(Skid(0.1f), 0, open, 0.f);
  EXPECT_TRUE(open);
  EXPECT_EQ(m.VertexCount(), 2u);
  // Far enough: a joined pair.
  open = fx.GerarRastroDasRodas(Skid(0.5f), 0, open, 0.f);
  ASSERT_EQ(m.VertexCount(), 4u);
  EXPECT_EQ(m.TriangleCount(), 2u);
  // The old pair is 0 and 1, the new one 2 and 3. The two triangles share the edge between 1 and 2
  // and fill the quad between the pairs.
  const std::vector<uint32_t> expect{2, 0, 1, 1, 3, 2};
  EXPECT_EQ(m.GetTriangles(0), expect);
  // u starts at 0 with the strip and has moved on to 0.0025 at this pair, 0.5 m further along; v
  // stays at 1 on the pair's first vertex.
  EXPECT_NEAR(m.UVs()[3].x, 0.01f * 0.25f, 1e-6f);
  EXPECT_NEAR(m.UVs()[2].y, 1.f, 1e-6f);
  // Too little slip closes it; the next mark starts a new strip.
  open = fx.GerarRastroDasRodas(Skid(1.f, 0.2f), 0, open, 0.f);
  EXPECT_FALSE(open);
  open = fx.GerarRastroDasRodas(Skid(1.5f), 0, open, 0.f);
  // The new strip adds vertices 4 and 5 but no triangles, so the gap stays open, and u starts from
  // 0 again.
  ASSERT_EQ(m.VertexCount(), 6u);
  EXPECT_EQ(m.TriangleCount(), 2u);
  EXPECT_EQ(m.UVs()[5], glm::vec2(0.f, 0.f));
  // A marking ground leaves its own colour at its own opacity.
  VehicleTireEffect::Contact mud = Skid(3.f, 0.f);
  // Points into the otherGrounds vector, which must not be resized while the contact is in use.
  // The sideways slip is 0, so only the ground's always-mark flag can cause this mark.
  mud.slip.ground = &fx.vehicleTrack.otherGrounds[0];
  EXPECT_TRUE(fx.GerarRastroDasRodas(mud, 1, false, 0.f));
  const render::Mesh& m1 = *fx.RingAt(1)->Chunk(0);
  EXPECT_NEAR(m1.Colors()[0].r, 0.5f, 1e-6f);
  EXPECT_NEAR(m1.Colors()[0].a, 0.8f, 1e-6f);
}

TEST(VehicleTireEffect, ARollingMarkAddsAPairPerFifthOfAMetre) {
  // At 60 km/h a frame moves 0.28 m; at 10 km/h 0.046 m, so one pair every five frames or so.
  Car c;
  VehicleTireEffect& fx = *c.fx;
  bool open = false;
  // 10 km/h is 2.78 m/s, or 0.046 m per frame.
  const float step = 10.f / 3.6f / 60.f;
  for (int i = 0; i < 600; ++i) open = fx.GerarRastroDasRodas(Skid(i * step), 0, open, 0.f);
  const float metres = 600 * step;
  // 600 frames cover 27.8 m, or 139 pairs at 0.2 m. A pair can only be added on a whole frame, so
  // the real spacing is five frames or 0.23 m and about 120 pairs come out; the 25 % tolerance
  // covers this.
  EXPECT_NEAR(static_cast<float>(fx.RingAt(0)->PairsAdded()), metres / 0.2f, metres / 0.2f * 0.25f);
}

TEST(VehicleTireEffect, ALongSkidKeepsBoundedMemoryAndAnUnbrokenStrip) {
  Car c("Decal/Tire Track", 512);
  VehicleTireEffect& fx = *c.fx;
  const SkidMarkRing& ring = *fx.RingAt(2);
  bool open = false;
  size_t maxVerts = 0;
  for (int i = 0; i < 20000; ++i) {
    // Steps of 0.3 m are over the minimum spacing, so each of the 20000 contacts adds a pair, far
    // more than the 512 the ring is asked to keep.
    open = fx.GerarRastroDasRodas(Skid(i * 0.3f), 2, open, 0.f);
    maxVerts = std::max(maxVerts, ring.VertexCount());
  }
  EXPECT_EQ(ring.PairsAdded(), 20000u);
  EXPECT_LE(maxVerts, static_cast<size_t>(2 * SkidMarkRing::kChunkPairs * ring.ChunkCount()));
  // Reusing the oldest chunk drops its pairs together, so the ring may hold up to one chunk less
  // than the 512 asked for, but no less than that.
  EXPECT_GE(ring.VertexCount(), static_cast<size_t>(2 * (512 - SkidMarkRing::kChunkPairs)));
  // The newest marks are kept, the oldest gone: the far end of the skid is in the meshes.
  float maxZ = -1.f, minZ = 1e9f;
  for (int k = 0; k < ring.ChunkCount(); ++k)
    for (const glm::vec3& v : ring.Chunk(k)->Vertices()) {
      maxZ = std::max(maxZ, v.z);
      minZ = std::min(minZ, v.z);
    }
  EXPECT_NEAR(maxZ, 19999 * 0.3f, 1e-2f);
  // The last mark lies at 5999.7 m. 512 pairs at 0.3 m reach back 153.6 m, so nothing older than
  // about 5845 m may remain.
  EXPECT_GT(minZ, 19999 * 0.3f - 512 * 0.3f - 1.f);
  // Every chunk after a wrap starts on a copy of the last pair of the chunk before: no gaps.
  const render::Mesh& cur = *ring.Chunk(ring.CurrentChunk());
  // Adding the count before subtracting one keeps the index from going negative when the current
  // chunk is 0.
  const render::Mesh& prev = *ring.Chunk((ring.CurrentChunk() + ring.ChunkCount() - 1) % ring.ChunkCount());
  const size_t n = prev.VertexCount();
  ASSERT_GE(n, 2u);
  EXPECT_EQ(cur.Vertices()[0], prev.Vertices()[n - 2]);
  EXPECT_EQ(cur.Vertices()[1], prev.Vertices()[n - 1]);
  EXPECT_GE(cur.TriangleCount(), 2u);
  // 32-bit indices past 65535 never occur per chunk; all indices are in range.
  for (int k = 0; k < ring.ChunkCount(); ++k) {
    const render::Mesh& m = *ring.Chunk(k);
    for (uint32_t i : m.Indices()) EXPECT_LT(i, m.VertexCount());
  }
}

TEST(VehicleTireEffect, MarksGoWithTheirCar) {
  Car c;
  ASSERT_EQ(c.MarkObjects(), 6);
  // The mark objects have no parent, so destroying the car does not take them along as children;
  // the effect has to remove them itself.
  c.world.Destroy(*c.car);
  c.world.Frame(1.f / 60.f);
  EXPECT_EQ(c.MarkObjects(), 0);
}

TEST(VehicleTireEffect, MarkObjectsDrawTheTrackMaterialWithoutShadows) {
  Car c;
  const render::MaterialPtr& mat = c.fx->TrackMaterial();
  ASSERT_TRUE(mat);
  EXPECT_EQ(mat->ShaderName(), kSkidTrackShader);
  EXPECT_TRUE(mat->GetTexture("_NormalMap"));
  EXPECT_FLOAT_EQ(mat->GetFloat("_NormFactor"), 0.7f);
  int renderers = 0;
  for (engine::GameObject* go : c.world.Objects())
    if (go && go->Name() == kSkidMarkObjectName)
      if (auto* r = go->GetComponent<engine::MeshRenderer>()) {
        ++renderers;
        EXPECT_EQ(r->SharedMaterial(), mat);
        EXPECT_EQ(r->shadowCasting, engine::ShadowCasting::Off);
        ASSERT_TRUE(go->GetComponent<engine::MeshFilter>()->SharedMesh());
        EXPECT_TRUE(go->GetComponent<engine::MeshFilter>()->SharedMesh()->IsDynamic());
      }
  // Here the objects below the per-wheel roots count too, so there must be one renderer per chunk
  // on each of the six wheels, sharing a single material.
  EXPECT_EQ(renderers, 6 * c.fx->RingAt(0)->ChunkCount());
}

}  // namespace
}  // namespace world
