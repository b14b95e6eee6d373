// The generator's junctions: asphalt discs and bend joints, zebra crossings and signal poles,
// roundabouts with their islands and the monument.
#include "content/maps/EnvironmentGeometry_local.h"

namespace content::maps::detail {

namespace {

// The two corners of a road's end at a junction, on its left and right edge as the road arrives.
struct ArmEnd {
  glm::vec3 left, right;
  glm::vec3 arriving;  // unit, flat: the road's direction into the junction
};

ArmEnd EndOf(const LayoutRoad& road, bool atStart) {
  glm::vec3 p = atStart ? road.centre.front() : road.centre.back();
  glm::vec3 arriving = atStart ? Flat(road.centre[0] - road.centre[1])
                               : Flat(road.centre.back() - road.centre[road.centre.size() - 2]);
  glm::vec3 r = RightOf(arriving);
  // Read as arriving, the forward lanes of a road leaving the junction lie on its right.
  float forward = road.median * 0.5f + static_cast<float>(road.lanesForward) * road.laneWidth;
  float backward = road.median * 0.5f + static_cast<float>(road.lanesBackward) * road.laneWidth;
  float left = atStart ? backward : forward, right = atStart ? forward : backward;
  return {p - r * left, p + r * right, arriving};
}

// Where the lines through a (along da) and b (along db) cross, flat; nothing when near parallel.
bool CrossingOf(glm::vec3 a, glm::vec3 da, glm::vec3 b, glm::vec3 db, glm::vec3& out) {
  float den = da.x * db.z - da.z * db.x;
  if (std::abs(den) < 0.05f) return false;
  float t = ((b.x - a.x) * db.z - (b.z - a.z) * db.x) / den;
  out = a + da * t;
  out.y = (a.y + b.y) * 0.5f;
  return true;
}

// Asphalt over the polygon through `corners` taken in turn around `centre`, fanned from it and
// lifted by `lift`.
void PaveAround(MeshData& m, const glm::vec3& centre, std::vector<glm::vec3> corners, float lift, const Colour& col) {
  const glm::vec3 up(0.f, lift, 0.f);
  std::sort(corners.begin(), corners.end(), [&](const glm::vec3& a, const glm::vec3& b) {
    return std::atan2(a.z - centre.z, a.x - centre.x) < std::atan2(b.z - centre.z, b.x - centre.x);
  });
  for (size_t i = 0; i < corners.size(); ++i) {
    const glm::vec3 a = corners[i], b = corners[(i + 1) % corners.size()];
    AddUpTriangle(m, centre + up, a + up, b + up, col);
  }
}

}  // namespace

void Generator::Junctions() {
  for (const LayoutJunction& j : m_layout.junctions) {
    if (j.ringPoint || j.radius <= 0.f) continue;
    MeshData& m = Mesh(Layer::Road, "Asphalt", j.centre);
    const glm::vec3 up(0, 0.03f, 0);
    if (j.arms.size() == 2) {
      // A bend joint. At a sharp bend the two road ends overlap, so join them as the polygon
      // through their corners around the node, out to where the kerb lines on the outside of
      // the bend meet, where the outer lanes swing across.
      ArmEnd ends[2];
      for (int a = 0; a < 2; ++a) {
        const LayoutArm& arm = j.arms[static_cast<size_t>(a)];
        ends[a] = EndOf(m_layout.roads[static_cast<size_t>(arm.road)], arm.atStart);
      }
      std::vector<glm::vec3> corners = {ends[0].left, ends[0].right, ends[1].left, ends[1].right};
      // Driving in along arm 0 and out along arm 1: a turn to the right has its outside on the
      // left, where arm 0's left kerb runs on into arm 1's right one.
      const bool turnsRight = glm::dot(-ends[1].arriving, RightOf(ends[0].arriving)) > 0.f;
      glm::vec3 corner;
      const bool crossed = turnsRight
                               ? CrossingOf(ends[0].left, ends[0].arriving, ends[1].right, ends[1].arriving, corner)
                               : CrossingOf(ends[0].right, ends[0].arriving, ends[1].left, ends[1].arriving, corner);
      if (crossed && glm::distance(corner, j.centre) < 2.f * glm::distance(ends[0].left, ends[0].right))
        corners.push_back(corner);
      glm::vec3 centre = j.centre;
      centre.y = (ends[0].left.y + ends[1].left.y) * 0.5f;
      PaveAround(m, centre, corners, up.y, m_pal.asphalt);
      continue;
    }
    // At the height of the roads' ends (a turnaround at the top of a climb sits above where its
    // smoothed road arrives).
    glm::vec3 c = j.centre;
    if (!j.arms.empty()) {
      c.y = 0.f;
      for (const LayoutArm& arm : j.arms) {
        const LayoutRoad& road = m_layout.roads[static_cast<size_t>(arm.road)];
        c.y += (arm.atStart ? road.centre.front() : road.centre.back()).y / static_cast<float>(j.arms.size());
      }
    }
    c.y += 0.025f;
    const int sides = 20;
    for (int i = 0; i < sides; ++i) {
      float a0 = 2.f * kPi * static_cast<float>(i) / sides, a1 = 2.f * kPi * static_cast<float>(i + 1) / sides;
      m.AddTriangle(c, c + glm::vec3(std::cos(a1), 0, std::sin(a1)) * j.radius,
                    c + glm::vec3(std::cos(a0), 0, std::sin(a0)) * j.radius, m_pal.asphalt);
    }
    std::vector<glm::vec3> corners;
    for (const LayoutArm& arm : j.arms) {
      ArmEnd end = EndOf(m_layout.roads[static_cast<size_t>(arm.road)], arm.atStart);
      corners.push_back(end.left);
      corners.push_back(end.right);
    }
    PaveAround(m, c - glm::vec3(0, 0.025f, 0), corners, 0.025f, m_pal.asphalt);
    if (j.signals) SignalJunction(j);
  }
  for (const LayoutRoundabout& r : m_layout.roundabouts) Roundabout(r);
}

void Generator::SignalJunction(const LayoutJunction& j) {
  MeshData& marks = Mesh(Layer::Road, "Marking", j.centre);
  MeshData& poles = Mesh(Layer::SideObject, "Metal", j.centre);
  for (size_t a = 0; a < j.arms.size(); ++a) {
    const LayoutRoad& road = m_layout.roads[static_cast<size_t>(j.arms[a].road)];
    bool start = j.arms[a].atStart;
    glm::vec3 p = start ? road.centre.front() : road.centre.back();
    glm::vec3 out =
        start ? Flat(road.centre[1] - road.centre[0]) : Flat(road.centre[road.centre.size() - 2] - road.centre.back());
    glm::vec3 r = RightOf(out);
    float hw = road.HalfWidth();
    // Zebra crossing across the arm.
    for (float o = -hw + 0.5f; o < hw - 0.3f; o += 1.2f) {
      glm::vec3 a0 = p + r * o + out * 1.f + glm::vec3(0, 0.045f, 0);
      AddUpQuad(marks, a0, a0 + r * 0.6f, a0 + r * 0.6f + out * 3.f, a0 + out * 3.f, m_pal.marking);
    }
    // Signal pole on the left kerb of the arriving traffic (drivers keep left).
    int approach = a < j.approachOfArm.size() ? j.approachOfArm[a] : -1;
    if (approach < 0) continue;
    glm::vec3 arrive = -out;
    glm::vec3 base = p + RightOf(arrive) * (-(hw + 1.2f)) + out * 4.5f;
    poles.AddPrism(base, 0.12f, 5.5f, 4, m_pal.signalPole, false);
    poles.AddBox(base + glm::vec3(0, 4.2f, 0), {0.45f, 1.3f, 0.35f}, YawOf(arrive), m_pal.signalHousing, 0.f);
    m_out.signalHeads.push_back(
        {j.signalIndex, approach, base + glm::vec3(0, 4.85f, 0) - arrive * 0.2f, YawOf(arrive)});
  }
}

void Generator::Roundabout(const LayoutRoundabout& r) {
  MeshData& asphalt = Mesh(Layer::Road, "Asphalt", r.centre);
  MeshData& kerb = Mesh(Layer::Road, "Kerb", r.centre);
  const float outer = r.PavedRadius();
  const int sides = 48;
  for (int i = 0; i < sides; ++i) {
    float a0 = 2.f * kPi * static_cast<float>(i) / sides, a1 = 2.f * kPi * static_cast<float>(i + 1) / sides;
    glm::vec3 d0(std::cos(a0), 0, std::sin(a0)), d1(std::cos(a1), 0, std::sin(a1));
    glm::vec3 c = r.centre + glm::vec3(0, 0.025f, 0);
    AddUpQuad(asphalt, c + d0 * r.islandRadius, c + d0 * outer, c + d1 * outer, c + d1 * r.islandRadius, m_pal.asphalt);
    glm::vec3 top = r.centre + glm::vec3(0, 0.3f, 0);
    kerb.AddTriangle(top, top + d1 * r.islandRadius, top + d0 * r.islandRadius, m_pal.median);
    kerb.AddQuad(c + d1 * r.islandRadius, c + d0 * r.islandRadius, top + d0 * r.islandRadius, top + d1 * r.islandRadius,
                 m_pal.kerb);
  }
  if (!r.monument) return;
  // The national monument: a stepped plinth, a tapering white obelisk, a gilded flame.
  MeshData& m = Mesh(Layer::SideObject, "Monument", r.centre);
  glm::vec3 base = r.centre + glm::vec3(0, 0.3f, 0);
  m.AddBox(base, {20.f, 1.2f, 20.f}, 0.f, m_pal.monumentPlinth);
  m.AddBox(base + glm::vec3(0, 1.2f, 0), {14.f, 5.f, 14.f}, 0.f, m_pal.monumentBase);
  const float y0 = 6.2f, y1 = 62.f;
  const float r0 = 3.2f, r1 = 1.9f;
  glm::vec3 b = base + glm::vec3(0, y0, 0);
  for (int i = 0; i < 4; ++i) {
    float a0 = kPi * 0.5f * static_cast<float>(i) + kPi * 0.25f, a1 = a0 + kPi * 0.5f;
    glm::vec3 d0(std::cos(a0), 0, std::sin(a0)), d1(std::cos(a1), 0, std::sin(a1));
    m.AddQuad(b + d1 * r0 * 1.41f, b + d0 * r0 * 1.41f, b + d0 * r1 * 1.41f + glm::vec3(0, y1 - y0, 0),
              b + d1 * r1 * 1.41f + glm::vec3(0, y1 - y0, 0), m_pal.monumentShaft);
  }
  m.AddBox(base + glm::vec3(0, y1, 0), {6.5f, 2.f, 6.5f}, 0.f, m_pal.monumentTop);
  m.AddCone(base + glm::vec3(0, y1 + 2.f, 0), 1.6f, 6.5f, 6, m_pal.gold);
  m_out.boxes.push_back({base + glm::vec3(0, 3.f, 0), {10.f, 3.f, 10.f}, 0.f});
}

}  // namespace content::maps::detail
