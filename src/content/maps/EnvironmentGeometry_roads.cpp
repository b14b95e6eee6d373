// The generator's roads: carriageways and their markings, kerbs, pavements and shoulders,
// viaducts, guardrails, gantries with their distance signs, street lamps and their light pools.
#include "content/maps/EnvironmentGeometry_local.h"

namespace content::maps::detail {

// Sweeps a road's cross-section along its centre line to build its meshes. Road derives two signed
// offsets from the centre, left (negative, beside the forward lanes) and right (positive, beside
// the backward lanes), lays asphalt, paint and edges between them, then passes both offsets to the
// helpers for viaducts, lamps, guardrails and signs. Layers are stacked by small height steps, so
// their lifts depend on each other. Geometry goes into the shared chunks, while sign texts go to
// the output's own list. Bridge and Guardrails index the centre line unchecked and rely on Road
// having turned away lines of fewer than two points.
void Generator::Road(const LayoutRoad& road) {
  if (road.centre.size() < 2) return;
  // The middle point, by index and not by length, picks the tile for the whole surface, so a long
  // road stays in one chunk even where it crosses other tiles.
  const glm::vec3 mid = road.centre[road.centre.size() / 2];
  MeshData& asphalt = Mesh(Layer::Road, "Asphalt", mid);
  MeshData& marks = Mesh(Layer::Road, "Marking", mid);
  const float w = road.laneWidth;
  // With a 2 m median and two forward lanes of 3.5 m, left is -(1 + 7) = -8.
  const float left = -(road.median * 0.5f + static_cast<float>(road.lanesForward) * w);
  const float right = road.median * 0.5f + static_cast<float>(road.lanesBackward) * w;
  auto line = [&](float offset) { return OffsetPolyline(road.centre, offset); };
  // Kerbs, medians, pavements and continuous lines need no more points than the bends do; the
  // asphalt keeps its fine steps so lamps and head lamps lit per vertex still show on it.
  const std::vector<glm::vec3> coarse = SimplifyPolyline(road.centre, 0.02f);
  auto edge = [&](float offset) { return OffsetPolyline(coarse, offset); };
  const float lift = 0.03f;
  // From 1.2 m up the median is a raised island with asphalt on either side; a narrower one is
  // paved over and gets a painted centre line below. StreetLights uses the same limit to put poles
  // on the island, so the three tests must change together.
  if (road.median >= 1.2f) {
    Strip(asphalt, line(left), line(-road.median * 0.5f), lift, m_pal.asphalt);
    Strip(asphalt, line(road.median * 0.5f), line(right), lift, m_pal.asphalt);
    MeshData& med = Mesh(Layer::Road, "Kerb", mid);
    bool hard = road.kind == RoadKind::Toll || road.kind == RoadKind::Highway || road.kind == RoadKind::Ramp;
    Colour mc = hard ? m_pal.medianHard : m_pal.median;
    Strip(med, edge(-road.median * 0.5f), edge(road.median * 0.5f), 0.2f, mc);
    Wall(med, edge(-road.median * 0.5f), lift, 0.2f, m_pal.kerb, true);
    Wall(med, edge(road.median * 0.5f), lift, 0.2f, m_pal.kerb, false);
    if (hard) {  // concrete barrier on the median
      Strip(med, edge(-0.3f), edge(0.3f), 0.95f, m_pal.barrierTop);
      Wall(med, edge(-0.3f), 0.2f, 0.95f, m_pal.barrierSide, true);
      Wall(med, edge(0.3f), 0.2f, 0.95f, m_pal.barrierSide, false);
    }
  } else {
    Strip(asphalt, line(left), line(right), lift, m_pal.asphalt);
  }
  // Paint lies at 0.04 m against 0.03 m for the asphalt, so the two do not flicker through each
  // other.
  const float lm = lift + 0.01f;
  // Edge lines, lane lines, centre line.
  Strip(marks, edge(left + 0.25f), edge(left + 0.4f), lm, m_pal.marking);
  Strip(marks, edge(right - 0.4f), edge(right - 0.25f), lm, m_pal.marking);
  // Counting from 1 dashes just the boundaries between lanes: three lanes give lines at one and
  // two lane widths from the median, a single lane gives none.
  for (int k = 1; k < road.lanesForward; ++k)
    Dashes(marks, line(-(road.median * 0.5f + static_cast<float>(k) * w)), 0.14f, 3.f, 5.f, lm, m_pal.marking);
  for (int k = 1; k < road.lanesBackward; ++k)
    Dashes(marks, line(road.median * 0.5f + static_cast<float>(k) * w), 0.14f, 3.f, 5.f, lm, m_pal.marking);
  // A one-way road has no opposing traffic to separate, so it gets no centre line.
  if (road.median < 1.2f && road.lanesForward > 0 && road.lanesBackward > 0) {
    if (road.kind == RoadKind::Mountain)
      Dashes(marks, line(0.f), 0.14f, 6.f, 4.f, lm, m_pal.markingYellow);
    else
      Strip(marks, edge(-0.08f), edge(0.08f), lm, m_pal.markingYellow);
  }
  if (road.pavement) {
    MeshData& kerb = Mesh(Layer::Road, "Kerb", mid);
    MeshData& walk = Mesh(Layer::Road, "Pavement", mid);
    Strip(kerb, edge(left - 0.3f), edge(left), 0.2f, m_pal.kerb);
    Wall(kerb, edge(left), lift, 0.2f, m_pal.kerb, true);
    Strip(kerb, edge(right), edge(right + 0.3f), 0.2f, m_pal.kerb);
    Wall(kerb, edge(right), lift, 0.2f, m_pal.kerb, false);
    // The pavement ends 3.8 m beyond the asphalt and the shoulder below ends at 1.2 m.
    // TerrainField widens its road segments by the same two figures to keep the ground low under
    // them, so change both places together.
    Strip(walk, edge(left - 3.8f), edge(left - 0.3f), 0.2f, m_pal.pavement);
    Strip(walk, edge(right + 0.3f), edge(right + 3.8f), 0.2f, m_pal.pavement);
  } else if (road.kind != RoadKind::Ring) {
    // Gravel shoulder so the asphalt does not end in grass.
    MeshData& shoulder = Mesh(Layer::Road, "Pavement", mid);
    // Lies 1.5 cm lower than the asphalt, which therefore stays on top where they meet.
    Strip(shoulder, edge(left - 1.2f), edge(left), 0.015f, m_pal.shoulder);
    Strip(shoulder, edge(right), edge(right + 1.2f), 0.015f, m_pal.shoulder);
  }
  if (road.bridge > 0.f) Bridge(road, left, right);
  if (road.lights && road.kind != RoadKind::Ring) StreetLights(road, left, right);
  if (road.kind == RoadKind::Toll || road.kind == RoadKind::Highway) {
    Guardrails(road, left, right);
    if (road.Length() > 600.f) Gantries(road, left, right);
  }
}

// Green overhead direction signs over each carriageway, as on the toll roads.
void Generator::Gantries(const LayoutRoad& road, float left, float right) {
  const Colour& green = m_pal.gantryGreen;
  // The first gantry stands 350 m along and the next ones 1500 m apart: a 2000 m road gets them at
  // 350 and 1850 m.
  Along(road.centre, 1500.f, 350.f, [&](const glm::vec3& p, const glm::vec3& d) {
    glm::vec3 r = RightOf(d);
    MeshData& m = Mesh(Layer::SideObject, "Metal", p);
    for (int dir = 0; dir < 2; ++dir) {
      float a = dir == 0 ? left - 1.6f : road.median * 0.5f + 0.4f;
      float b = dir == 0 ? -road.median * 0.5f - 0.4f : right + 1.6f;
      if ((dir == 0 ? road.lanesForward : road.lanesBackward) == 0) continue;
      glm::vec3 pa = p + r * a, pb = p + r * b;
      m.AddPrism(pa, 0.25f, 7.4f, 4, m_pal.gantrySteel, false);
      m.AddPrism(pb, 0.25f, 7.4f, 4, m_pal.gantrySteel, false);
      glm::vec3 mid = (pa + pb) * 0.5f;
      float span = glm::distance(pa, pb);
      m.AddBox(mid + glm::vec3(0, 7.f, 0), {span, 0.3f, 0.3f}, YawOf(d) + kPi * 0.5f, m_pal.gantrySteel, 0.f);
      // Drivers going this way look along `travel`; the board faces them.
      glm::vec3 travel = dir == 0 ? d : -d;
      float yaw = YawOf(-travel);
      // Leaves half a metre free at each end of the span, up to a 9 m board: a span of 8.2 m gives
      // 7.2 m.
      float width = std::min(span - 1.f, 9.f);
      m.AddBox(mid + glm::vec3(0, 5.2f, 0), {width, 2.4f, 0.2f}, yaw, green, 0.f);
      bool towardBandung = travel.x > 0.f;
      const MapTollRoadEnds& ends = m_map.tollRoadEnds;
      // The distance is measured along the x axis alone, not along the road, and the text never
      // shows less than 1 km.
      float km = towardBandung ? (ends.bandungX - p.x) / 1000.f : (p.x - ends.jakartaX) / 1000.f;
      std::string text = fmt::format("{} {:.0f} km", towardBandung ? "Bandung" : "Jakarta", std::max(km, 1.f));
      // The board is 0.2 m thick, so moving the text 0.12 m towards oncoming drivers puts it 2 cm
      // in front of the face.
      m_out.signs.push_back(
          {mid + glm::vec3(0, 6.4f, 0) - travel * 0.12f, yaw, width - 0.3f, 2.2f, text, green, m_pal.signText});
    }
  });
}

void Generator::Bridge(const LayoutRoad& road, float left, float right) {
  const glm::vec3 mid = road.centre[road.centre.size() / 2];
  MeshData& m = Mesh(Layer::Road, "Concrete", mid);
  const std::vector<glm::vec3> coarse = SimplifyPolyline(road.centre, 0.02f);
  auto line = [&](float o) { return OffsetPolyline(coarse, o); };
  // Deck underside and parapets.
  std::vector<glm::vec3> l = line(left - 0.6f), r = line(right + 0.6f);
  Strip(m, l, r, -1.4f, m_pal.deckUnderside);
  Wall(m, l, -1.4f, 1.0f, m_pal.parapet, false);
  Wall(m, r, -1.4f, 1.0f, m_pal.parapet, true);
  // Piers start half a spacing in: a 100 m viaduct has them at 16, 48 and 80 m.
  Along(road.centre, 32.f, 16.f, [&](const glm::vec3& p, const glm::vec3& d) {
    // Natural is the land without roads; Height would already be shaped by this very viaduct. With
    // the road at 12 m and land at 3 m the pier is 12 - 1.4 - 3 = 7.6 m tall, and one under 1 m is
    // left out.
    float ground = m_field.Natural(p.x, p.z);
    float height = p.y - 1.4f - ground;
    if (height < 1.f) return;
    m.AddBox({p.x, ground, p.z}, {2.2f, height, right - left - 2.f}, YawOf(d), m_pal.pier);
  });
}

void Generator::Guardrails(const LayoutRoad& road, float left, float right) {
  const glm::vec3 mid = road.centre[road.centre.size() / 2];
  MeshData& m = Mesh(Layer::SideObject, "Metal", mid);
  const std::vector<glm::vec3> coarse = SimplifyPolyline(road.centre, 0.02f);
  for (float o : {left - 1.0f, right + 1.0f}) {
    std::vector<glm::vec3> l = OffsetPolyline(coarse, o);
    // Two walls in the same place with opposite facing make the rail visible from both sides. The
    // sign of the offset mirrors the colours between the left and right rail.
    Wall(m, l, 0.45f, 0.8f, m_pal.guardrailFace, o > 0.f);
    Wall(m, l, 0.45f, 0.8f, m_pal.guardrailBack, o < 0.f);
  }
}

void Generator::StreetLights(const LayoutRoad& road, float left, float right) {
  const bool highway = road.kind == RoadKind::Toll || road.kind == RoadKind::Highway || road.kind == RoadKind::Ramp;
  const float step = highway ? 50.f : 38.f;
  int k = 0;
  Along(road.centre, step, step * 0.5f, [&](const glm::vec3& p, const glm::vec3& d) {
    // Counted before the skip below, so a pole left out under a structure does not upset the
    // alternation of sides. The first pole gets k = 1 and stands on the right, the second on the
    // left.
    ++k;
    glm::vec3 r = RightOf(d);
    bool onMedian = highway && road.median >= 1.2f;
    // On a pavement the pole stands within its width; otherwise 1.6 m clears the 1.2 m shoulder.
    float offsets[2] = {left - (road.pavement ? 1.2f : 1.6f), right + (road.pavement ? 1.2f : 1.6f)};
    int count = onMedian ? 1 : 1;
    for (int i = 0; i < count; ++i) {
      float off = onMedian ? 0.f : offsets[k % 2];
      glm::vec3 base = p + r * off;
      base.y = p.y + (road.pavement ? 0.2f : 0.f);
      if (UnderStructure(base, 2.5f)) continue;
      MeshData& poles = Mesh(Layer::SideObject, "Metal", base);
      poles.AddPrism(base, 0.12f, 9.f, 4, m_pal.lampPole, false);
      MeshData& glow = Mesh(Layer::CityLight, "Glow", base, "CityLight");
      // Arms reach over the carriageway; median poles carry two.
      for (float side : {-1.f, 1.f}) {
        // A roadside pole keeps just the arm pointing to the road: at offset -9 side -1 is skipped
        // and side 1 gives +r, at offset 9 the reverse.
        if (!onMedian && side * off > 0.f) continue;
        glm::vec3 dir = r * (onMedian ? side : (off < 0.f ? 1.f : -1.f));
        glm::vec3 head = base + dir * 1.8f + glm::vec3(0, 9.f, 0);
        poles.AddBox(base + dir * 0.9f + glm::vec3(0, 8.9f, 0), {0.12f, 0.12f, 1.8f}, YawOf(dir), m_pal.lampPole, 0.f);
        poles.AddBox(head - glm::vec3(0, 0.25f, 0), {0.5f, 0.22f, 0.9f}, YawOf(dir), m_pal.lampHousing, 0.f);
        glow.AddBox(head - glm::vec3(0, 0.35f, 0), {0.42f, 0.1f, 0.8f}, YawOf(dir), m_pal.lampGlow, 0.f, false);
        // The pool of light it throws on the road: a soft additive patch, lit with the lamps.
        MeshData& pool = Mesh(Layer::CityLight, "LightPool", base, "CityLight");
        // Height comes from the road point and not from the pole's base, which may be on a raised
        // pavement; 0.07 m clears the paint at 0.04 m. The patch is 18 m along the road by 14 m
        // across, centred 3.3 m from the pole.
        glm::vec3 c = glm::vec3{head.x, p.y + 0.07f, head.z} + dir * 1.5f;
        glm::vec3 along = d * 9.f, across = dir * 7.f;
        AddUpQuad(pool, c - along - across, c + along - across, c + along + across, c - along + across, m_pal.lampPool);
      }
    }
  });
}

}  // namespace content::maps::detail
