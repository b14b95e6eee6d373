/*
 * Turns a description of a car's cross-sections into shell, wheel, light bar and lamp geometry,
 * and provides the parts, meshes and materials that put it in the scene. The shell is drawn in two
 * passes that must meet: body panels between neighbouring stations, then a cabin whose foot is
 * read from the same stations through interpolation. The geometry functions only append to a mesh
 * builder; handing that builder to the drawing helper makes the mesh and its renderer. Stations
 * must run front to rear, from the largest z to the smallest, since the lookups and the end caps
 * rely on that order.
 */
#include "content/cars/CarBody.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include <glm/gtc/constants.hpp>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

namespace content::cars::body {

using engine::GameObject;
using glm::vec3;

// Beyond either end the end station comes back unchanged, so its z can differ from the one asked
// for. The list must not be empty.
Station LowerAt(const Shape& s, float z) {
  const auto& st = s.lower;
  if (z >= st.front().z) return st.front();
  if (z <= st.back().z) return st.back();
  for (size_t i = 0; i + 1 < st.size(); ++i)
    if (z <= st[i].z && z >= st[i + 1].z) {
      // t runs from 0 at the front station to 1 at the rear one: between z 2.0 and 1.0, z 1.5
      // gives 0.5. Two stations at the same z don't divide by zero, because the end check or the
      // pair before them has already answered for that z.
      float t = (st[i].z - z) / (st[i].z - st[i + 1].z);
      auto lerp = [t](float a, float b) { return a + (b - a) * t; };
      return {z, lerp(st[i].yBot, st[i + 1].yBot), lerp(st[i].yBelt, st[i + 1].yBelt), lerp(st[i].wBot, st[i + 1].wBot),
              lerp(st[i].wBelt, st[i + 1].wBelt)};
    }
  return st.back();
}

float NoseZ(const Shape& s, float y) {
  const Station& a = s.lower[0];
  const Station& b = s.lower[1];
  if (y <= a.yBelt) return a.z;
  float t = std::clamp((y - a.yBelt) / std::max(0.01f, b.yBelt - a.yBelt), 0.f, 1.f);
  return a.z + (b.z - a.z) * t;
}
// Mirrors NoseZ from the other end: a is the last station and b the one in front of it, so greater
// heights move the result forward.
float TailZ(const Shape& s, float y) {
  const Station& a = s.lower[s.lower.size() - 1];
  const Station& b = s.lower[s.lower.size() - 2];
  if (y <= a.yBelt) return a.z;
  float t = std::clamp((y - a.yBelt) / std::max(0.01f, b.yBelt - a.yBelt), 0.f, 1.f);
  return a.z + (b.z - a.z) * t;
}

render::MaterialPtr Mat(const char* shader, Color color, const char* name, float gloss) {
  auto m = std::make_shared<render::Material>(shader, name);
  m->SetColor("_Color", color);
  // Not every shader has a gloss value, so it is set only where the property exists.
  if (m->HasProperty("_Glossiness")) m->SetFloat("_Glossiness", gloss);
  return m;
}

render::MaterialPtr Emissive(Color color, Color emission, const char* name) {
  auto m = Mat("Standard", color, name, 0.8f);
  m->SetColor("_EmissionColor", emission);
  return m;
}

// Fills in the beam, the one material without an initialiser in the struct, because its texture
// has to be painted first.
Materials::Materials() {
  // The head lamps' light on the road: a soft spot, brighter at its centre.
  auto cookie = std::make_shared<render::Texture>(64, 64, "Head Lamp Beam");
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      float dx = (static_cast<float>(x) - 31.5f) / 31.5f, dy = (static_cast<float>(y) - 31.5f) / 31.5f;
      // Falls from 1 at the centre to 0 at the rim, and the clamp keeps the corners black.
      // Squaring it tightens the bright core: halfway out v is 0.5 and the byte is 64, not 128.
      float v = std::clamp(1.f - std::sqrt(dx * dx + dy * dy), 0.f, 1.f);
      auto b = static_cast<std::uint8_t>(std::lround(255.f * v * v));
      cookie->SetPixel(x, y, {b, b, b, 255});
    }
  // The outermost texels are black, so clamping leaves everything outside the spot unlit instead
  // of repeating it.
  cookie->wrap = render::TextureWrap::Clamp;
  beam = std::make_shared<render::Material>("Projector/Light", "Head Lamp Beam");
  beam->SetTexture("_ShadowTex", cookie);
  beam->SetFloat("_Intensity", 1.f);
}

// Built on the first call and kept for the whole run. The pointers are shared, so changing one of
// these materials changes it on every car that uses it.
const Materials& SharedMaterials() {
  static const Materials materials;
  return materials;
}

engine::Transform* FindPart(GameObject& root, std::string_view name) {
  engine::Transform* found = nullptr;
  root.VisitHierarchy(true, [&](const GameObject& go) {
    if (go.Name() == name) found = &const_cast<GameObject&>(go).GetTransform();
    // Turns false once a part is found, to end the visit at the first match.
    return found == nullptr;
  });
  return found;
}

GameObject& Part(engine::World& world, std::string_view name, GameObject& parent, vec3 position) {
  GameObject& go = world.CreateObject(std::string(name), &parent.GetTransform());
  go.GetTransform().SetLocalPosition(position);
  return go;
}

// The number of materials sets the number of sub-meshes, so it must cover each sub-mesh index used
// in the builder. A shell from BuildShell uses 0 and 1 and needs two, paint first.
void Draw(GameObject& go, const MeshBuilder& mesh, std::vector<render::MaterialPtr> materials, bool castShadows) {
  go.AddComponent<engine::MeshFilter>().SetSharedMesh(
      mesh.Build(go.Name().c_str(), static_cast<int>(materials.size())));
  auto& r = go.AddComponent<engine::MeshRenderer>();
  r.SetSharedMaterials(std::move(materials));
  if (!castShadows) r.shadowCasting = engine::ShadowCasting::Off;
}

// ---- the body shell: lower body from the stations, cabin on top

void BuildShell(MeshBuilder& m, const Shape& s) {
  // The stations with the cabin's ends added, so no panel runs half under the cabin.
  std::vector<Station> st = s.lower;
  st.push_back(LowerAt(s, s.zA));
  st.push_back(LowerAt(s, s.zD));
  std::sort(st.begin(), st.end(), [](const Station& a, const Station& b) { return a.z > b.z; });
  // A cabin end may fall on an existing station, or be clamped to one by LowerAt. Dropping the
  // repeat, which the sort has made adjacent, avoids panels of zero length.
  st.erase(std::unique(st.begin(), st.end(),
                       [](const Station& a, const Station& b) { return std::fabs(a.z - b.z) < 1e-4f; }),
           st.end());
  // Eight points from the left sill up over the waist and down to the right sill. The sides bulge
  // 12 mm past the waist a little above mid-height, and the top steps 0.14 m in and 0.04 m up to
  // the cabin's foot. Edge 3 is the wide top panel and edge 7, which closes the loop, the
  // underside.
  auto ring = [](const Station& k) {
    const float yMid = k.yBot + 0.55f * (k.yBelt - k.yBot);
    const float wMid = k.wBelt + 0.012f;
    return std::array<vec3, 8>{vec3(-k.wBot, k.yBot, k.z),
                               vec3(-wMid, yMid, k.z),
                               vec3(-k.wBelt, k.yBelt, k.z),
                               vec3(-(k.wBelt - 0.14f), k.yBelt + 0.04f, k.z),
                               vec3(k.wBelt - 0.14f, k.yBelt + 0.04f, k.z),
                               vec3(k.wBelt, k.yBelt, k.z),
                               vec3(wMid, yMid, k.z),
                               vec3(k.wBot, k.yBot, k.z)};
  };
  // Which band each of the ring's eight edges paints into.
  const UvMode edgeUv[8] = {UvMode::SideLeft, UvMode::SideLeft,  UvMode::Top,       UvMode::Top,
                            UvMode::Top,      UvMode::SideRight, UvMode::SideRight, UvMode::None};
  for (size_t i = 0; i + 1 < st.size(); ++i) {
    auto a = ring(st[i]), b = ring(st[i + 1]);
    // A point within this slice of the body, which tells the builder which way the panels must
    // face.
    const vec3 inside(0.f, (st[i].yBot + st[i].yBelt) * 0.5f, (st[i].z + st[i + 1].z) * 0.5f);
    // Under the cabin the waist's top panel would be a floor across the inside at window height.
    const bool underCabin = st[i].z <= s.zA + 1e-4f && st[i + 1].z >= s.zD - 1e-4f;
    for (int e = 0; e < 8; ++e) {
      // Only the middle panel goes; edges 2 and 4 stay as the narrow ledges beside the cabin.
      if (e == 3 && underCabin) continue;
      int f = (e + 1) % 8;
      Color c = e == 7 ? kTrimBlack : kPaint;
      int sub = e == 7 ? 1 : 0;
      m.Quad(a[e], a[f], b[f], b[e], inside, c, sub, edgeUv[e]);
    }
  }
  {
    // The end caps' inner points lie half a metre into the body, towards -z from the nose and +z
    // from the tail, so the caps face outwards.
    auto nose = ring(st.front()), tail = ring(st.back());
    m.Poly({nose.begin(), nose.end()}, nose[0] + vec3(0.01f, 0.2f, -0.5f) * vec3(0.f, 1.f, 1.f) + vec3(0, 0, 0), kPaint,
           0, UvMode::Front);
    m.Poly({tail.begin(), tail.end()}, tail[0] * vec3(0.f, 1.f, 1.f) + vec3(0.f, 0.2f, 0.5f), kPaint, 0, UvMode::Front);
  }

  // Cabin: windscreen, roof, rear screen and side windows with dark pillars.
  struct CabinStation {
    float z;
    bool raised;
  };
  // Built in order and not sorted, so the pillars must be listed front to rear between zB and zC.
  // Each adds two stations and comes out 0.14 m wide.
  std::vector<CabinStation> cs = {{s.zA, false}, {s.zB, true}};
  for (float p : s.pillars) {
    cs.push_back({p + 0.07f, true});
    cs.push_back({p - 0.07f, true});
  }
  cs.push_back({s.zC, true});
  cs.push_back({s.zD, false});
  auto cabinRing = [&](const CabinStation& c) {
    Station k = LowerAt(s, c.z);
    // These two offsets repeat the top step of the body ring above. Change them together, or a gap
    // opens between cabin and body.
    const float base = k.yBelt + 0.04f;
    const float wBase = k.wBelt - 0.14f;
    // Roof slightly crowned in the middle of its length.
    const float crown =
        c.raised ? 0.02f * std::cos((c.z - (s.zB + s.zC) * 0.5f) / (s.zB - s.zC) * glm::pi<float>()) : 0.f;
    // The crown is 2 cm midway along the roof and zero at zB and zC, so the roof still meets both
    // screens. At an unraised end the upper points fall onto the base points, which narrows the
    // side panels there to triangles.
    const float y = c.raised ? s.yRoof + crown : base;
    const float w = c.raised ? s.wRoof : wBase;
    return std::array<vec3, 4>{vec3(-wBase, base, c.z), vec3(-w, y, c.z), vec3(w, y, c.z), vec3(wBase, base, c.z)};
  };
  for (size_t i = 0; i + 1 < cs.size(); ++i) {
    auto a = cabinRing(cs[i]), b = cabinRing(cs[i + 1]);
    const vec3 inside(0.f, (a[0].y + s.yRoof) * 0.5f - 0.1f, (cs[i].z + cs[i + 1].z) * 0.5f);
    // Relies on two stations per pillar. With one pillar there are six stations: segment 2 is the
    // pillar, 1 and 3 are windows, and the tests on i leave out the sloping ends 0 and 4.
    const bool pillar = i >= 1 && i + 2 < cs.size() && (i % 2) == 0;  // the narrow pillar segments
    const bool roof = cs[i].raised && cs[i + 1].raised;
    // Sides: glass, or a pillar in body colour.
    // Pillars are painted like the roof (white on the standard skin), windows are glass.
    const int sideSub = pillar ? 0 : 1;
    const Color sideColor = pillar ? kPaint : kGlass;
    const UvMode sideUv = pillar ? UvMode::Top : UvMode::None;
    m.Quad(a[0], b[0], b[1], a[1], inside, sideColor, sideSub, sideUv);
    m.Quad(a[3], b[3], b[2], a[2], inside, sideColor, sideSub, sideUv);
    // Top: roof paint, or windscreen / rear screen glass.
    if (roof)
      m.Quad(a[1], b[1], b[2], a[2], inside, kPaint, 0, UvMode::Top);
    else
      m.Quad(a[1], b[1], b[2], a[2], inside, kGlass, 1);
  }
}

void LightBarBase(MeshBuilder& m, float half) {
  m.Box({0.f, 0.025f, 0.f}, {half * 2.f + 0.06f, 0.05f, 0.3f}, {0.12f, 0.12f, 0.13f, 1.f}, 0, 0.01f);
  // Feet on the roof rails.
  for (float sx : {-1.f, 1.f}) m.Box({sx * (half - 0.05f), -0.01f, 0.f}, {0.06f, 0.03f, 0.24f}, kTrimBlack);
  m.Box({0.f, 0.075f, 0.f}, {0.16f, 0.05f, 0.26f}, {0.85f, 0.85f, 0.88f, 1.f}, 0, 0.01f);  // centre speaker
}

// ---- wheels

void BuildWheel(MeshBuilder& m, float radius, float width, bool left, int segments, bool spokes) {
  // The tyre sits a little outboard of its physics wheel so it shows in front of the arch.
  const vec3 c(left ? -0.03f : 0.03f, 0.f, 0.f);
  m.TubeX(c, radius, radius * 0.66f, width, segments, kRubber);
  // Black rim: a recessed disc with five spokes and a grey hub.
  const float face = (left ? -1.f : 1.f) * (width * 0.5f - 0.035f);
  m.CylinderX(c + vec3(face * 0.5f, 0.f, 0.f), radius * 0.66f, std::fabs(face), std::max(6, segments * 3 / 4), kRim,
              kRim);
  for (int k = 0; spokes && k < 5; ++k) {
    float a = glm::two_pi<float>() * static_cast<float>(k) / 5.f;
    vec3 dir(0.f, std::cos(a), std::sin(a));
    // The spokes stand 12 mm proud of the disc so they aren't buried in it, and end at 0.6 of the
    // radius, inside the rim's 0.66.
    m.Bar(c + vec3(face + (left ? -0.012f : 0.012f), 0.f, 0.f) + dir * 0.05f,
          c + vec3(face + (left ? -0.012f : 0.012f), 0.f, 0.f) + dir * radius * 0.6f, 0.025f, 4,
          {0.16f, 0.16f, 0.17f, 1});
  }
  m.CylinderX(c + vec3(face + (left ? -0.01f : 0.01f), 0.f, 0.f), radius * 0.2f, 0.03f, 8, kHub, kHub);
}

// The two half vectors span the lens from its centre, so its full size is twice each. Stepping
// back against `outward` gives the builder its inner point.
void LampQuad(MeshBuilder& m, vec3 centre, vec3 halfRight, vec3 halfUp, vec3 outward, Color c) {
  m.Quad(centre - halfRight - halfUp, centre + halfRight - halfUp, centre + halfRight + halfUp,
         centre - halfRight + halfUp, centre - outward, c);
}

}  // namespace content::cars::body
