// The generator's buildings: each district's plots filled by its kind (towers, shop houses,
// houses, colonial houses, mosques, rest areas), with the stalls and parked motorbikes by the kerb.
#include "content/maps/EnvironmentGeometry_local.h"

namespace content::maps::detail {

// Samples the ground at the corners of a square around the plot and sets the base 0.3 m below the
// lowest, so the downhill side of a building does not float. Corners at 10, 11, 12 and 13 m give y
// = 9.7 and a spread of 3, which is accepted. y is written even when the plot is refused, so
// callers must test the result before using it.
bool Generator::PlotHeight(float x, float z, float radius, float& y) {
  float h0 = Ground(x - radius, z - radius), h1 = Ground(x + radius, z - radius);
  float h2 = Ground(x + radius, z + radius), h3 = Ground(x - radius, z + radius);
  float lo = std::min({h0, h1, h2, h3}), hi = std::max({h0, h1, h2, h3});
  y = lo - 0.3f;
  return hi - lo < 6.f;  // too steep to build on
}

// Walls drawn near and far alike.
void Generator::Walls(const glm::vec3& base, const glm::vec3& size, float yaw, const Colour& colour) {
  // The same box goes into both meshes, so the walls do not change when the tile switches to its
  // far mesh.
  Mesh(Layer::Building, "Building", base, "Buildings").AddBox(base, size, yaw, colour, 3.f);
  m_chunks.FarAt(Layer::Building, "Building", base, "Buildings").AddBox(base, size, yaw, colour, 3.f);
}

void Generator::House(const glm::vec3& base, float yaw, float w, float d, float h, engine::Random& rng, bool tiered) {
  Colour wall = rng.Pick(m_pal.walls);
  Walls(base, {w, h + 0.6f, d}, yaw, wall);
  MeshData& roof = Mesh(Layer::Roof, "Roof", base, "Roofs");
  Colour rc = rng.Pick(m_pal.roofs);
  glm::vec3 top = base + glm::vec3(0, h + 0.6f, 0);
  // The roof overhangs the walls by 0.6 m on each side and rises by 0.35 of the shorter side: a 10
  // by 8 m house gets a 2.8 m roof. The far mesh repeats it because it shapes the outline.
  roof.AddPyramid(top, {w + 1.2f, d + 1.2f}, std::min(w, d) * 0.35f, yaw, rc);
  FarRoofs(base).AddPyramid(top, {w + 1.2f, d + 1.2f}, std::min(w, d) * 0.35f, yaw, rc);
  if (tiered) {
    // A second, smaller tier as on the old colonial buildings.
    float t = std::min(w, d) * 0.35f;
    // The box starts at 0.55 of the lower roof's height, where that roof is still wider than the
    // box, so its foot is buried and no gap shows. It ends at 1.05, exactly where the upper
    // pyramid begins. Neither goes into the far mesh.
    roof.AddBox(top + glm::vec3(0, t * 0.55f, 0), {w * 0.35f, t * 0.5f, d * 0.35f}, yaw, m_pal.colonialTier, 0.f,
                false);
    roof.AddPyramid(top + glm::vec3(0, t * 1.05f, 0), {w * 0.42f, d * 0.42f}, t * 0.6f, yaw, rc);
  }
  m_out.boxes.push_back({base + glm::vec3(0, h * 0.5f, 0), {w * 0.5f, h * 0.5f + 0.3f, d * 0.5f}, yaw});
  ++m_out.buildingCount;
}

// Stacks a podium, a shaft and, about half the time, a crown. The shaft is h less the 8 m podium,
// so h must be above 8; District() passes 35 to 150.
void Generator::Tower(const glm::vec3& base, float yaw, float w, float d, float h, engine::Random& rng) {
  Colour c = rng.Pick(m_pal.towers);
  MeshData& walls = Mesh(Layer::Building, "Building", base, "Buildings");
  float podium = 8.f;
  walls.AddBox(base, {w + 6.f, podium, d + 6.f}, yaw, rng.Pick(m_pal.walls), 3.f);
  walls.AddBox(base + glm::vec3(0, podium, 0), {w, h - podium, d}, yaw, c, 3.5f);
  const bool crown = rng.Uniform() < 0.5f;
  if (crown) walls.AddBox(base + glm::vec3(0, h, 0), {w * 0.6f, h * 0.12f, d * 0.6f}, yaw, c, 3.5f);
  // Far away the podium and the crown are lost in the haze: one box to the full height.
  m_chunks.FarAt(Layer::Building, "Building", base, "Buildings")
      .AddBox(base, {w, crown ? h * 1.06f : h, d}, yaw, c, 3.5f);
  Mesh(Layer::Roof, "Roof", base, "Roofs")
      .AddBox(base + glm::vec3(0, h + 0.01f, 0), {w * 0.3f, 2.5f, d * 0.3f}, yaw, m_pal.roofPlant, 0.f);
  // Nothing is added to the returned mesh. The call is there so the roof has a far version without
  // the plant box, as a chunk with no far mesh is drawn at every distance.
  FarRoofs(base);
  // One box with the podium's footprint over the full height: a 20 m wide shaft gets a collider 26
  // m wide, 3 m proud of it on each side above the podium. The crown is not covered.
  m_out.boxes.push_back({base + glm::vec3(0, h * 0.5f, 0), {w * 0.5f + 3.f, h * 0.5f, d * 0.5f + 3.f}, yaw});
  ++m_out.buildingCount;
}

void Generator::Ruko(const glm::vec3& base, float yaw, float w, float d, float h, engine::Random& rng,
                     const glm::vec3& front) {
  Colour wall = rng.Pick(m_pal.walls);
  Walls(base, {w, h, d}, yaw, wall);
  MeshData& roof = Mesh(Layer::Roof, "Roof", base, "Roofs");
  // Parapet strip on top and a shop awning over the pavement (both too small to see far off).
  roof.AddBox(base + glm::vec3(0, h, 0), {w, 0.8f, d}, yaw, wall * glm::vec4(0.9f, 0.9f, 0.9f, 1.f), 0.f, false);
  glm::vec3 awning = base + front * (d * 0.5f + 1.1f) + glm::vec3(0, 3.2f, 0);
  roof.AddBox(awning, {w * 0.95f, 0.15f, 2.2f}, yaw, rng.Pick(m_pal.awnings), 0.f);
  // As for towers, the far roof mesh is requested but gets neither parapet nor awning.
  FarRoofs(base);
  m_out.boxes.push_back({base + glm::vec3(0, h * 0.5f, 0), {w * 0.5f, h * 0.5f, d * 0.5f}, yaw});
  ++m_out.buildingCount;
}

// Size and colours are fixed and no random number is drawn, so a mosque leaves the district's
// sequence where it was.
void Generator::Mosque(const glm::vec3& base, float yaw, engine::Random& rng) {
  (void)rng;
  Walls(base, {12.f, 5.f, 12.f}, yaw, m_pal.mosqueWall);
  MeshData& roof = Mesh(Layer::Roof, "Roof", base, "Roofs");
  roof.AddBlob(base + glm::vec3(0, 5.f, 0), {4.5f, 4.f, 4.5f}, m_pal.mosqueDome);
  FarRoofs(base).AddBlob(base + glm::vec3(0, 5.f, 0), {4.5f, 4.f, 4.5f}, m_pal.mosqueDome);
  roof.AddCone(base + glm::vec3(0, 8.8f, 0), 0.3f, 1.5f, 4, m_pal.gold);
  // This is the hall's own x axis after the turn by yaw. At 8 m from the centre the minaret stands
  // 2 m outside the wall, which is 6 m out, and the collider below covers the hall only.
  glm::vec3 minaret = base + glm::vec3(std::cos(yaw), 0, -std::sin(yaw)) * 8.f;
  roof.AddPrism(minaret, 0.9f, 14.f, 6, m_pal.mosqueWall);
  FarRoofs(base).AddPrism(minaret, 0.9f, 14.f, 6, m_pal.mosqueWall);
  roof.AddCone(minaret + glm::vec3(0, 14.f, 0), 1.1f, 2.5f, 6, m_pal.mosqueDome);
  m_out.boxes.push_back({base + glm::vec3(0, 2.5f, 0), {6.f, 2.5f, 6.f}, yaw});
  ++m_out.buildingCount;
}

void Generator::Stall(const glm::vec3& base, float yaw, engine::Random& rng) {
  MeshData& m = Mesh(Layer::SideObject, "Props", base, "Props");
  m.AddBox(base, {2.2f, 1.0f, 1.2f}, yaw, m_pal.stallCounter);
  m.AddBox(base + glm::vec3(0, 2.1f, 0), {2.8f, 0.12f, 2.0f}, yaw, rng.Pick(m_pal.awnings), 0.f);
  // The poles stand 1.2 m out, just clear of the counter's 1.1 m half width, and are 2.1 m tall to
  // meet the underside of the awning.
  for (float s : {-1.f, 1.f})
    m.AddPrism(base + glm::vec3(std::cos(yaw), 0, -std::sin(yaw)) * (1.2f * s), 0.05f, 2.1f, 3, m_pal.stallPole, false);
}

void Generator::Motorbikes(const glm::vec3& start, const glm::vec3& along, int count, engine::Random& rng) {
  MeshData& m = Mesh(Layer::SideObject, "Props", start, "Props");
  // Turned square to `along`, so the 1.8 m long bikes stand side by side; at 0.9 m spacing four of
  // them take up 2.7 m between the first and the last.
  float yaw = YawOf(RightOf(along));
  for (int i = 0; i < count; ++i) {
    glm::vec3 p = start + along * (static_cast<float>(i) * 0.9f);
    m.AddBox(p + glm::vec3(0, 0.3f, 0), {0.35f, 0.55f, 1.8f}, yaw, rng.Pick(m_pal.motorbikes), 0.f);
    m.AddBox(p + glm::vec3(0, 0.85f, -0.1f), {0.3f, 0.15f, 0.8f}, yaw, m_pal.motorbikeSeat, 0.f);
  }
}

// Walks a grid over the district, shifts each plot at random, then puts it through the density
// roll, road clearance, exclusion zones and slope tests that its kind calls for before building on
// it.
void Generator::District(const MapDistrict& d) {
  // Each district has its own sequence, so editing one leaves the draws of the others alone.
  // Within a district the plots share it, and a refused plot draws fewer numbers than a built one,
  // so moving a road or adding a draw can change the plots that follow.
  engine::Random rng(static_cast<uint32_t>(d.seed));
  struct Kind {
    float cell, margin;
  };
  // Used by any kind not listed below. `cell` is the grid spacing and `margin` the strip kept free
  // beside the carriageway, both in metres.
  Kind k{20.f, 6.f};
  if (d.kind == DistrictKind::Highrise)
    k = {46.f, 10.f};
  else if (d.kind == DistrictKind::Ruko)
    k = {12.5f, 4.2f};
  else if (d.kind == DistrictKind::Houses)
    k = {19.f, 5.f};
  else if (d.kind == DistrictKind::Colonial)
    k = {40.f, 8.f};
  else if (d.kind == DistrictKind::Village)
    k = {24.f, 5.f};
  else if (d.kind == DistrictKind::Forest)
    k = {15.f, 4.f};
  else if (d.kind == DistrictKind::Park)
    k = {16.f, 3.f};
  else if (d.kind == DistrictKind::Tea)
    k = {4.f, 3.f};
  else if (d.kind == DistrictKind::Rest)
    k = {30.f, 8.f};
  // Plots start half a cell in and stop once a centre reaches the far edge: 100 m with 46 m cells
  // gives centres at 23 and 69.
  for (float z = d.min.y + k.cell * 0.5f; z < d.max.y; z += k.cell) {
    for (float x = d.min.x + k.cell * 0.5f; x < d.max.x; x += k.cell) {
      // The shift is at most a fifth of a cell each way, so neighbours in a row stay at least 0.6
      // of a cell apart, 12 m for a 20 m cell.
      float jx = x + rng.Range(-0.2f, 0.2f) * k.cell, jz = z + rng.Range(-0.2f, 0.2f) * k.cell;
      float roll = rng.Uniform();
      float roadY = 0.f;
      glm::vec3 roadDir(0, 0, 1);
      float clear = m_field.RoadClearance(jx, jz, &roadY, &roadDir);
      // Tea is handled ahead of the density test, so every grid point reaches TeaRow().
      if (d.kind == DistrictKind::Tea) {
        TeaRow(jx, jz, clear, roadDir, d, rng);
        continue;
      }
      if (roll > d.density) continue;
      if (d.kind == DistrictKind::Forest || d.kind == DistrictKind::Park) {
        // Woods are drawn near the roads only, where anyone can see them.
        if (clear < k.margin || clear > 260.f || Excluded(jx, jz, 4.f)) continue;
        int model = m_map.palette == "jakarta" ? (rng.Uniform() < 0.45f ? 1 : 2) : (rng.Uniform() < 0.7f ? 3 : 2);
        // This replaces 15% of the picks above, so the final shares with the jakarta palette are
        // about 38% model 1, 47% model 2 and 15% model 4.
        if (rng.Uniform() < 0.15f) model = 4;
        Tree(model, {jx, Ground(jx, jz) - 0.2f, jz}, rng.Range(0.8f, 1.3f), rng);
        continue;
      }
      float yaw = YawOf(roadDir);
      // Face the nearest road: the front points from the plot toward it.
      glm::vec3 front = RightOf(roadDir);
      if (d.kind == DistrictKind::Highrise) {
        float w = rng.Range(20.f, 32.f), dd = rng.Range(20.f, 30.f);
        // The 3 m matches the podium's overhang. A 30 by 24 m tower has a radius of 18 and so
        // needs 28 m of clearance from the road.
        float radius = std::max(w, dd) * 0.5f + 3.f;
        float y = 0.f;
        // PlotHeight() comes last because it sets y; a plot that gets past this line has a valid
        // base height.
        if (clear < k.margin + radius || Excluded(jx, jz, radius) || !PlotHeight(jx, jz, radius, y)) continue;
        Tower({jx, y, jz}, yaw, w, dd, rng.Range(35.f, 150.f), rng);
      } else if (d.kind == DistrictKind::Ruko) {
        float w = rng.Range(9.f, 11.5f), dd = 11.f;
        float y = 0.f;
        if (clear < k.margin + dd * 0.5f || Excluded(jx, jz, 6.f) || !PlotHeight(jx, jz, 6.f, y)) continue;
        if (clear > 26.f) {  // behind the shop rows: kampung houses
          // Reuses the roll that passed the density test, which keeps 70% of the surviving plots:
          // at density 0.8 they have rolls up to 0.8, and those below 0.56 get a house.
          if (roll < d.density * 0.7f)
            House({jx, y, jz}, yaw, rng.Range(7.f, 10.f), rng.Range(7.f, 10.f), rng.Range(3.5f, 6.f), rng, false);
          continue;
        }
        // RightOf() depends on which way the road was laid, so it may point away from it. If the
        // clearance is 12 m here and 15 m after the step, the direction is flipped.
        glm::vec3 toRoad = front;
        // Which side is the road on? Step toward it and see whether the clearance drops.
        if (m_field.RoadClearance(jx + front.x * 3.f, jz + front.z * 3.f) > clear) toRoad = -front;
        Ruko({jx, y, jz}, yaw, w, dd, rng.Range(7.5f, 12.f), rng, toRoad);
        if (rng.Uniform() < 0.18f) {
          // `clear` is measured from the carriageway edge, so this point lies 1.8 m short of it:
          // with 12 m of clearance it is 10.2 m from the plot. Shops stand at least 9.7 m off, so
          // the distance stays positive.
          glm::vec3 kerb = glm::vec3(jx, roadY + 0.2f, jz) + toRoad * (clear - 1.8f);
          if (rng.Uniform() < 0.5f)
            Stall(kerb, yaw, rng);
          else
            Motorbikes(kerb - roadDir * 2.f, roadDir, 3 + rng.Below(4), rng);
        }
      } else if (d.kind == DistrictKind::Houses || d.kind == DistrictKind::Village) {
        float w = rng.Range(7.5f, 11.f), dd = rng.Range(7.5f, 11.f);
        float y = 0.f;
        if (clear < k.margin + 6.f || Excluded(jx, jz, 7.f) || !PlotHeight(jx, jz, 6.f, y)) continue;
        // The kind is tested first, so plots of plain houses draw no number here.
        if (d.kind == DistrictKind::Village && rng.Uniform() < 0.04f) {
          Mosque({jx, y, jz}, yaw, rng);
        } else {
          House({jx, y, jz}, yaw, w, dd, rng.Range(3.5f, 6.5f), rng, false);
        }
        if (rng.Uniform() < 0.35f) {
          float tx = jx + rng.Range(-8.f, 8.f), tz = jz + rng.Range(-8.f, 8.f);
          // The tree can land up to 8 m from the plot on either axis, so its own distance to the
          // road has to be checked again.
          if (m_field.RoadClearance(tx, tz) > 3.f)
            Tree(rng.Uniform() < 0.5f ? 1 : 4, {tx, Ground(tx, tz), tz}, rng.Range(0.8f, 1.2f), rng);
        }
      } else if (d.kind == DistrictKind::Colonial) {
        float w = rng.Range(18.f, 28.f), dd = rng.Range(16.f, 24.f);
        float radius = std::max(w, dd) * 0.5f + 2.f;
        float y = 0.f;
        if (clear < k.margin + radius || Excluded(jx, jz, radius) || !PlotHeight(jx, jz, radius, y)) continue;
        House({jx, y, jz}, yaw, w, dd, rng.Range(8.f, 14.f), rng, true);
      } else if (d.kind == DistrictKind::Rest) {
        float y = 0.f;
        if (clear < 6.f || !PlotHeight(jx, jz, 10.f, y)) continue;
        if (rng.Uniform() < 0.3f)
          Mosque({jx, y, jz}, yaw, rng);
        else
          Ruko({jx, y, jz}, yaw, 18.f, 12.f, 4.5f, rng, front);
      }
    }
  }
}

}  // namespace content::maps::detail
