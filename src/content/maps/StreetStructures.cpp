#include "content/maps/StreetStructures.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace content::maps {
namespace {

using Colour = glm::vec4;

Colour Rgb(int hex) {
  auto ch = [&](int shift) {
    float v = static_cast<float>((hex >> shift) & 0xff) / 255.f;
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);  // sRGB to linear
  };
  return {ch(16), ch(8), ch(0), 1.f};
}

const glm::vec3 kUp(0.f, 1.f, 0.f);

float YawOf(const glm::vec3& dir) { return std::atan2(dir.x, dir.z); }

// A quad turned to face `facing`, whatever order its corners came in.
void Face(MeshData& m, const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2, const glm::vec3& p3,
          const glm::vec3& facing, const Colour& colour) {
  if (glm::dot(glm::cross(p1 - p0, p3 - p0), facing) < 0.f)
    m.AddQuad(p0, p3, p2, p1, colour);
  else
    m.AddQuad(p0, p1, p2, p3, colour);
}

// A box standing on `base`, its local z along `along`; `bottom` adds the face seen from below
// (decks and pier caps are looked up at).
void Slab(MeshData& m, const glm::vec3& base, const glm::vec3& along, glm::vec3 size, const Colour& colour, bool top,
          bool bottom) {
  m.AddBox(base, size, YawOf(along), colour, 0.f, top);
  if (!bottom) return;
  const glm::vec3 side(along.z, 0.f, -along.x);  // the box's local x
  const glm::vec3 x = side * (size.x * 0.5f), z = along * (size.z * 0.5f);
  Face(m, base - x - z, base + x - z, base + x + z, base - x + z, -kUp, colour);
}

ColliderBox Solid(const glm::vec3& bottomCentre, const glm::vec3& along, glm::vec3 size) {
  return {bottomCentre + glm::vec3(0.f, size.y * 0.5f, 0.f), size * 0.5f, YawOf(along)};
}

const Colour kDeck = Rgb(0xb4b0a6);
const Colour kUnderside = Rgb(0x8c887f);
const Colour kPier = Rgb(0xaaa69c);
const Colour kEdge = Rgb(0x9c988f);
const Colour kWall = Rgb(0xc2b9a8);

}  // namespace

float FootbridgeStairRun(const LayoutCrossing& c) {
  const float rise = c.clearance + 0.28f;  // road lift 0.03 + deck 0.45 - pavement 0.2
  return rise * 1.5f;                      // about a 34 degree flight
}

void BuildFootbridge(const LayoutCrossing& c, StructureParts& out) {
  const glm::vec3 d = c.along, a = RightOf(c.along);
  const float pave = c.centre.y + 0.2f;
  const float under = c.centre.y + 0.03f + c.clearance, floor = under + 0.45f;
  const float e = c.halfWidth + 2.6f;  // stair centre lines, metres across from the road's centre
  const float half = c.width * 0.5f;
  const float span = 2.f * e + 1.8f;
  const glm::vec3 mid(c.centre.x, under, c.centre.z);
  MeshData& concrete = out.concrete;
  MeshData& metal = out.metal;

  // Deck, with its underside, and a roof on posts.
  Slab(concrete, mid, a, {c.width, 0.45f, span}, kDeck, true, true);
  const Colour post = Rgb(0x8f98a3), rail = Rgb(0xd5dade), roof = Rgb(0x2f64a8);
  const int posts = std::max(2, static_cast<int>(std::ceil((span - 0.4f) / 7.f)) + 1);
  for (float side : {-1.f, 1.f}) {
    for (int k = 0; k < posts; ++k) {
      float s = -span * 0.5f + 0.2f + (span - 0.4f) * static_cast<float>(k) / static_cast<float>(posts - 1);
      metal.AddBox(mid + d * (side * (half - 0.1f)) + a * s + glm::vec3(0, 0.45f, 0), {0.1f, 2.3f, 0.1f}, YawOf(a),
                   post, 0.f, false);
    }
    // Railing along each edge, open where that edge's stairs come up.
    const float gapLo = side * e - 0.9f, gapHi = side * e + 0.9f;
    const float pieces[2][2] = {{-span * 0.5f, gapLo}, {gapHi, span * 0.5f}};
    for (const auto& piece : pieces) {
      float len = piece[1] - piece[0];
      if (len < 0.1f) continue;
      glm::vec3 at = mid + d * (side * (half - 0.03f)) + a * ((piece[0] + piece[1]) * 0.5f) + glm::vec3(0, 0.45f, 0);
      metal.AddBox(at, {0.06f, 1.1f, len}, YawOf(a), rail);
    }
    // Banner on the face that each direction of traffic sees.
    out.signs.push_back({mid + d * (side * (half + 0.09f)) + glm::vec3(0, 0.8f, 0), YawOf(d * side),
                         std::min(span - 6.f, 14.f), 1.2f, c.text, Rgb(0x1f5fae), Rgb(0xffffff)});
  }
  Slab(metal, mid + glm::vec3(0, 2.75f, 0), a, {c.width + 0.6f, 0.12f, span + 0.4f}, roof, true, true);

  // A column on the median and one under each end of the deck.
  auto column = [&](const glm::vec3& foot, float size) {
    concrete.AddBox(foot, {size, under - foot.y, size}, YawOf(a), kPier, 0.f, false);
    out.boxes.push_back(Solid(foot, a, {size, under - foot.y, size}));
  };
  if (c.median >= 1.5f) column({c.centre.x, c.centre.y + 0.2f, c.centre.z}, 0.7f);

  // Stairs on both pavements, running along the kerb, the two ends turned opposite ways.
  const float rise = floor - pave, run = FootbridgeStairRun(c);
  const int steps = std::max(8, static_cast<int>(std::ceil(rise / 0.19f)));
  const float h = rise / static_cast<float>(steps), t = run / static_cast<float>(steps);
  const Colour step = Rgb(0xc4bfb4), wall = Rgb(0xb8b3a8);
  for (float side : {-1.f, 1.f}) {
    const glm::vec3 dir = d * side;
    const glm::vec3 base = c.centre + a * (side * e);
    column({base.x, pave, base.z}, 0.5f);
    auto P = [&](float u, float lat, float y) { return glm::vec3(base.x, y, base.z) + dir * u + a * lat; };
    const float u0 = half, u1 = half + run;
    for (int k = 0; k < steps; ++k) {
      float u = u1 - static_cast<float>(k) * t;
      float y0 = pave + static_cast<float>(k) * h, y1 = y0 + h;
      Face(concrete, P(u, -0.9f, y0), P(u, 0.9f, y0), P(u, 0.9f, y1), P(u, -0.9f, y1), dir, step);
      Face(concrete, P(u, -0.9f, y1), P(u, 0.9f, y1), P(u - t, 0.9f, y1), P(u - t, -0.9f, y1), kUp, step);
    }
    for (float lat : {-0.9f, 0.9f}) {
      const glm::vec3 outward = a * (lat > 0.f ? 1.f : -1.f);
      // Solid side walls from the pavement to the handrail, and the wall's inner face above the steps.
      Face(concrete, P(u1, lat, pave), P(u0, lat, pave), P(u0, lat, floor + h + 1.f), P(u1, lat, pave + h + 1.f),
           outward, wall);
      float in = lat - (lat > 0.f ? 0.03f : -0.03f);
      Face(concrete, P(u1, in, pave + h), P(u0, in, floor + h), P(u0, in, floor + h + 1.f), P(u1, in, pave + h + 1.f),
           -outward, wall);
    }
    Face(concrete, P(u0, -0.9f, pave), P(u0, 0.9f, pave), P(u0, 0.9f, floor), P(u0, -0.9f, floor), -dir, wall);
    // Colliders: the flight in three blocks, each as high as its handrail.
    for (int j = 0; j < 3; ++j) {
      float uc = u1 - (static_cast<float>(j) + 0.5f) * run / 3.f;
      float height = (static_cast<float>(j) + 1.f) * rise / 3.f + h + 1.f;
      out.boxes.push_back(Solid(P(uc, 0.f, pave), dir, {1.8f, height, run / 3.f}));
    }
  }
}

void BuildFlyover(const LayoutCrossing& c, const GroundFn& ground, StructureParts& out) {
  const glm::vec3 d = c.along, a = RightOf(c.along);
  const float depth = kFlyoverDeckDepth;
  const float top = c.centre.y + 0.03f + c.clearance + depth;
  const float flat = c.FlatHalfLength(), end = c.length * 0.5f, half = c.width * 0.5f;
  MeshData& m = out.concrete;
  auto groundAt = [&](float s) {
    glm::vec3 p = c.centre + a * s;
    return ground(p.x, p.z);
  };
  auto P = [&](float s, float w, float y) {
    glm::vec3 p = c.centre + a * s + d * w;
    p.y = y;
    return p;
  };
  const Colour surface = Rgb(0x56565b);
  // One piece of deck between s0 and s1 (metres along the flyover) with top heights y0, y1.
  // Solid pieces are walled down to the ground; elevated ones show their underside.
  auto piece = [&](float s0, float y0, float s1, float y1, bool solid) {
    const glm::vec3 along = a * (s1 > s0 ? 1.f : -1.f);
    Face(m, P(s0, -half + 0.3f, y0), P(s0, half - 0.3f, y0), P(s1, half - 0.3f, y1), P(s1, -half + 0.3f, y1), kUp,
         surface);
    float g0 = solid ? groundAt(s0) - 0.3f : y0 - depth, g1 = solid ? groundAt(s1) - 0.3f : y1 - depth;
    for (float side : {-1.f, 1.f}) {
      const glm::vec3 outward = d * side;
      const float w = side * half, wi = side * (half - 0.3f);
      // The outer face in two tones: the deck's edge (or the ramp's wall) and the parapet above.
      Face(m, P(s0, w, g0), P(s1, w, g1), P(s1, w, y1), P(s0, w, y0), outward, solid ? kWall : kEdge);
      Face(m, P(s0, w, y0), P(s1, w, y1), P(s1, w, y1 + 1.f), P(s0, w, y0 + 1.f), outward, kDeck);
      Face(m, P(s0, wi, y0), P(s1, wi, y1), P(s1, wi, y1 + 1.f), P(s0, wi, y0 + 1.f), -outward, kDeck);
      Face(m, P(s0, wi, y0 + 1.f), P(s1, wi, y1 + 1.f), P(s1, w, y1 + 1.f), P(s0, w, y0 + 1.f), kUp, kDeck);
    }
    if (!solid) {
      Face(m, P(s0, -half, y0 - depth), P(s0, half, y0 - depth), P(s1, half, y1 - depth), P(s1, -half, y1 - depth),
           -kUp, kUnderside);
    } else {
      float lo = std::min(g0, g1), hi = std::max(y0, y1) + 1.f;
      glm::vec3 foot = P((s0 + s1) * 0.5f, 0.f, lo);
      out.boxes.push_back(Solid(foot, along, {c.width, hi - lo, std::abs(s1 - s0)}));
    }
  };
  auto pier = [&](float s, float deckTop) {
    const float under = deckTop - depth;
    glm::vec3 foot = P(s, 0.f, std::min(groundAt(s), c.centre.y) - 0.2f);
    const float capY = under - 0.8f;
    m.AddBox(foot, {1.6f, capY - foot.y, 1.2f}, YawOf(a), kPier, 0.f, false);
    Slab(m, P(s, 0.f, capY), a, {c.width - 1.2f, 0.8f, 1.4f}, kPier, false, true);
    out.boxes.push_back(Solid(foot, a, {1.6f, capY - foot.y, 1.2f}));
  };

  piece(-flat, top, flat, top, false);
  // Its name in white on green along both faces, where the traffic below reads it.
  for (float side : {-1.f, 1.f})
    out.signs.push_back({P(0.f, side * (half + 0.05f), top - 0.15f), YawOf(d * side), std::min(2.f * flat - 4.f, 16.f),
                         0.9f, c.text, Rgb(0x1f7a3f), Rgb(0xffffff)});
  if (c.median >= 1.5f) pier(0.f, top);
  const float besideRoad = c.halfWidth + c.verge + 1.2f;
  for (float side : {-1.f, 1.f}) {
    const float gEnd = groundAt(side * end);
    const float endY = gEnd + kFlyoverEndHeight;
    auto height = [&](float s) { return top + (endY - top) * std::clamp((s - flat) / (end - flat), 0.f, 1.f); };
    // Walled embankment from where the underside comes within 3 m of the ground to the end.
    float t = std::clamp((top - (gEnd + 3.f + depth)) / std::max(top - endY, 0.1f), 0.f, 1.f);
    const float solidFrom = flat + t * (end - flat);
    piece(side * flat, top, side * solidFrom, height(solidFrom), false);
    const int parts = std::max(1, static_cast<int>(std::ceil((end - solidFrom) / 12.f)));
    for (int k = 0; k < parts; ++k) {
      float s0 = solidFrom + (end - solidFrom) * static_cast<float>(k) / static_cast<float>(parts);
      float s1 = solidFrom + (end - solidFrom) * static_cast<float>(k + 1) / static_cast<float>(parts);
      piece(side * s0, height(s0), side * s1, height(s1), true);
    }
    // The end wall, striped so it reads as a closed road.
    const glm::vec3 outward = a * side;
    Face(m, P(side * end, -half, gEnd - 0.3f), P(side * end, half, gEnd - 0.3f), P(side * end, half, endY + 1.f),
         P(side * end, -half, endY + 1.f), outward, kDeck);
    for (int k = 0; k < 4; ++k) {
      float w0 = -half + 0.4f + static_cast<float>(k) * (c.width - 0.8f) / 4.f, w1 = w0 + (c.width - 0.8f) / 8.f;
      Face(out.metal, P(side * (end + 0.02f), w0, endY - 0.4f), P(side * (end + 0.02f), w1, endY - 0.4f),
           P(side * (end + 0.02f), w1, endY + 0.6f), P(side * (end + 0.02f), w0, endY + 0.6f), outward, Rgb(0xe8c020));
    }
    if (besideRoad < flat) pier(side * besideRoad, top);
    for (float s = flat + 10.f; s < solidFrom - 4.f; s += 22.f) pier(side * s, height(s));
  }
}

}  // namespace content::maps
