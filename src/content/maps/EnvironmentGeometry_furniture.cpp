// The generator's placed furniture: petrol stations, billboards, footbridges and flyovers, and
// the road triggers that swap environments.
#include "content/maps/EnvironmentGeometry_local.h"
#include "content/maps/StreetStructures.h"

namespace content::maps::detail {

// Builds each station around its position in a frame turned by the heading, f forward and r to the
// right, with all heights measured from the ground under the centre.
void Generator::GasStations() {
  for (const MapGasStation& g : m_map.gasStations) {
    float yaw = g.heading * kPi / 180.f;
    glm::vec3 p = g.position;
    p.y = Ground(p.x, p.z);
    glm::vec3 f(std::sin(yaw), 0, std::cos(yaw));
    glm::vec3 r = RightOf(f);
    // The road layer and the pavement material are what make Colliders() treat the forecourt as
    // ground to drive on; under another layer it would be drawn but not solid.
    MeshData& slab = Mesh(Layer::Road, "Pavement", p);
    glm::vec3 h(0, 0.12f, 0);
    AddUpQuad(slab, p - r * 22.f - f * 16.f + h, p + r * 22.f - f * 16.f + h, p + r * 22.f + f * 16.f + h,
              p - r * 22.f + f * 16.f + h, m_pal.forecourt);
    MeshData& m = Mesh(Layer::SideObject, "GasStation", p);
    // Canopy on four columns, red fascia; two pump islands; a kiosk behind.
    for (float sx : {-9.f, 9.f})
      for (float sz : {-5.f, 5.f}) m.AddPrism(p + r * sx + f * sz, 0.35f, 5.5f, 4, m_pal.stationColumn, false);
    m.AddBox(p + glm::vec3(0, 5.5f, 0), {24.f, 1.2f, 14.f}, yaw, m_pal.stationWhite);
    // Stands 0.2 m proud of the white canopy on every side, so it shows as a red band instead of
    // being hidden inside it.
    m.AddBox(p + glm::vec3(0, 5.6f, 0), {24.4f, 0.5f, 14.4f}, yaw, m_pal.stationRed);
    for (float sx : {-5.f, 5.f}) {
      m.AddBox(p + r * sx, {1.6f, 0.25f, 7.f}, yaw, m_pal.pumpIsland);
      for (float sz : {-2.f, 2.f})
        m.AddBox(p + r * sx + f * sz + glm::vec3(0, 0.25f, 0), {0.8f, 1.7f, 0.6f}, yaw, m_pal.stationBlue);
      // Covers the island's 1.6 by 7 m footprint up to 2 m, so one box stops cars at both pumps.
      m_out.boxes.push_back({p + r * sx + glm::vec3(0, 1.f, 0), {0.8f, 1.f, 3.5f}, yaw});
    }
    m.AddBox(p - f * 12.f, {14.f, 3.6f, 6.f}, yaw, m_pal.kiosk);
    m.AddBox(p - f * 12.f + glm::vec3(0, 3.6f, 0), {14.6f, 0.4f, 6.6f}, yaw, m_pal.stationBlue);
    m_out.boxes.push_back({p - f * 12.f + glm::vec3(0, 1.8f, 0), {7.f, 1.8f, 3.f}, yaw});
    // Pylon sign by the road.
    m.AddBox(p + f * 14.f + r * 18.f, {1.2f, 7.f, 0.5f}, yaw, m_pal.stationRed);
    m.AddBox(p + f * 14.f + r * 18.f + glm::vec3(0, 7.f, 0), {2.6f, 1.4f, 0.6f}, yaw, m_pal.stationWhite);
    // The pylon's head is 0.6 m deep and centred at 14 m, so its face is at 14.3; the text sits 1
    // cm in front to avoid flickering against it.
    m_out.signs.push_back({p + f * 14.31f + r * 18.f + glm::vec3(0, 7.7f, 0), yaw, 2.5f, 1.3f, "SPBU",
                           m_pal.stationWhite, m_pal.stationRed});
    TriggerVolume t;
    t.name = g.id;
    t.tag = "Untagged";
    t.kind = "GasStation";
    t.centre = p + glm::vec3(0, 1.5f, 0);
    // Half sizes: the zone is 20 by 10 m under the canopy and, with its centre at 1.5 m, reaches
    // from the ground up to 3 m.
    t.halfExtents = {10.f, 1.5f, 5.f};
    t.yaw = yaw;
    m_out.triggers.push_back(t);
  }
}

void Generator::Billboards() {
  // The sequence depends on the environment and runs on from board to board, so inserting a
  // billboard can change the colours of those after it.
  engine::Random rng(static_cast<uint32_t>(m_map.environment) * 97u);
  for (const MapBillboard& b : m_map.billboards) {
    float yaw = b.heading * kPi / 180.f;
    glm::vec3 p = b.position;
    p.y = Ground(p.x, p.z);
    MeshData& frame = Mesh(Layer::SideObject, "Metal", p);
    frame.AddPrism(p + glm::vec3(std::cos(yaw), 0, -std::sin(yaw)) * 3.f, 0.25f, 8.f, 4, m_pal.billboardPole, false);
    frame.AddPrism(p - glm::vec3(std::cos(yaw), 0, -std::sin(yaw)) * 3.f, 0.25f, 8.f, 4, m_pal.billboardPole, false);
    MeshData& board = Mesh(Layer::Billboard, "Billboard", p, "Billboard");
    // Drawn for boards without text as well, which keeps later colours the same when a text is
    // added or removed. The sign takes this colour too, so its background blends into the board.
    Colour back = rng.Pick(m_pal.awnings);
    board.AddBox(p + glm::vec3(0, 8.f, 0), {12.f, 5.f, 0.4f}, yaw, back, 0.f);
    m_out.boxes.push_back({p + glm::vec3(0, 4.f, 0), {0.4f, 4.f, 0.4f}, yaw});
    if (!b.text.empty()) {
      glm::vec3 n(std::sin(yaw), 0, std::cos(yaw));
      // The board spans 8 to 13 m, so 10.5 is its middle; 0.22 is its 0.2 m half depth plus 2 cm,
      // which keeps the text in front of the face.
      m_out.signs.push_back({p + glm::vec3(0, 10.5f, 0) + n * 0.22f, yaw, 11.f, 4.f, b.text, back, m_pal.signText});
    }
  }
}

// Footbridges and flyovers: batched into the tile's concrete and metal meshes like the rest.
void Generator::Structures() {
  for (const LayoutCrossing& c : m_layout.crossings) {
    StructureParts parts;
    if (c.flyover)
      BuildFlyover(
          c, [this](float x, float z) { return Ground(x, z); }, parts);
    else
      BuildFootbridge(c, parts);
    // The parts are already in world space, hence the identity matrix. On the side object layer
    // Colliders() passes over this concrete, so what is solid comes from the boxes added below.
    Mesh(Layer::SideObject, "Concrete", c.centre).Append(parts.concrete, glm::mat4(1.f));
    Mesh(Layer::SideObject, "Metal", c.centre).Append(parts.metal, glm::mat4(1.f));
    m_out.boxes.insert(m_out.boxes.end(), parts.boxes.begin(), parts.boxes.end());
    m_out.signs.insert(m_out.signs.end(), parts.signs.begin(), parts.signs.end());
  }
}

void Generator::Triggers() {
  for (const MapRoadTrigger& t : m_map.roadTriggers) {
    TriggerVolume v;
    v.name = fmt::format("TriggerLoadScene {}", t.loadIndex);
    v.tag = "Untagged";
    v.kind = "RoadTrigger";
    // The map gives the middle of the volume's floor, so the centre is raised by half the height:
    // a 6 m tall trigger placed at y = 10 is centred at 13 and spans 10 to 16.
    v.centre = t.position + glm::vec3(0, t.size.y * 0.5f, 0);
    v.halfExtents = t.size * 0.5f;
    v.yaw = t.heading * kPi / 180.f;
    v.loadIndex = t.loadIndex;
    v.unloadIndex = t.unloadIndex;
    m_out.triggers.push_back(v);
  }
}

}  // namespace content::maps::detail
