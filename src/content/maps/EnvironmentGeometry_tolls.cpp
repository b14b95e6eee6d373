// The generator's toll plazas: canopy, booth islands, name boards, and per paying lane a barrier
// arm and a trigger, with one gate volume per direction.
#include "content/maps/EnvironmentGeometry_local.h"

namespace content::maps::detail {

void Generator::TollPlazas() {
  std::vector<std::pair<int, float>> done;
  for (size_t g = 0; g < m_map.tollGates.size(); ++g) {
    const MapTollGate& gate = m_map.tollGates[g];
    const LayoutRoad& road = m_layout.roads[static_cast<size_t>(gate.road)];
    // One canopy per road position, shared by both directions.
    float at = gate.at;
    bool already = false;
    for (auto& d : done) already |= d.first == gate.road && std::abs(d.second - at) < 0.05f;
    glm::vec3 p, dir;
    {
      traffic::LanePose pose{};
      float length = road.Length(), s = length * at, acc = 0.f;
      p = road.centre.front();
      dir = Flat(road.centre[1] - road.centre[0]);
      for (size_t i = 0; i + 1 < road.centre.size(); ++i) {
        float seg = glm::distance(road.centre[i], road.centre[i + 1]);
        if (acc + seg >= s) {
          float t = seg > 0.f ? (s - acc) / seg : 0.f;
          p = road.centre[i] + (road.centre[i + 1] - road.centre[i]) * t;
          dir = Flat(road.centre[i + 1] - road.centre[i]);
          break;
        }
        acc += seg;
      }
      (void)pose;
    }
    glm::vec3 r = RightOf(dir);
    const float w = road.laneWidth;
    const float left = -(road.median * 0.5f + static_cast<float>(road.lanesForward) * w);
    const float right = road.median * 0.5f + static_cast<float>(road.lanesBackward) * w;
    const float yaw = YawOf(dir);
    if (!already) {
      done.push_back({gate.road, at});
      MeshData& m = Mesh(Layer::SideObject, "Toll", p);
      float span = right - left + 6.f;
      glm::vec3 centre = p + r * ((left + right) * 0.5f);
      m.AddBox(centre + glm::vec3(0, 6.5f, 0), {span, 1.4f, 14.f}, yaw, m_pal.tollCanopy);
      m.AddBox(centre + glm::vec3(0, 7.9f, 0), {span * 0.6f, 1.8f, 2.f}, yaw, m_pal.tollGreen);
      std::string name = gate.id.substr(0, gate.id.find(" Arah "));
      for (float side : {1.f, -1.f}) {
        float signYaw = YawOf(dir * side);
        m_out.signs.push_back({centre + glm::vec3(0, 8.8f, 0) + dir * side * 1.02f, signYaw, span * 0.58f, 1.6f, name,
                               m_pal.tollGreen, m_pal.signText});
      }
      // Booth islands on the lanes' edges (never inside a lane), with a pillar up to the canopy.
      std::vector<float> edges;
      for (int k = 0; k <= road.lanesForward; ++k) edges.push_back(-(road.median * 0.5f + static_cast<float>(k) * w));
      for (int k = 0; k <= road.lanesBackward; ++k) edges.push_back(road.median * 0.5f + static_cast<float>(k) * w);
      for (float o : edges) {
        glm::vec3 isl = p + r * o;
        m.AddBox(isl, {1.4f, 0.35f, 12.f}, yaw, m_pal.tollIsland);
        m.AddBox(isl + glm::vec3(0, 0.35f, 0), {1.2f, 2.6f, 2.4f}, yaw, m_pal.tollBooth);
        m.AddPrism(isl + dir * 4.f, 0.3f, 6.5f, 4, m_pal.tollPillar, false);
        m_out.boxes.push_back({isl + glm::vec3(0, 1.5f, 0), {0.7f, 1.5f, 6.f}, yaw});
      }
      m_out.boxes.push_back({centre + glm::vec3(0, 7.2f, 0), {span * 0.5f, 0.7f, 7.f}, yaw});
    }
    // Paying lanes of this direction: a barrier arm and a trigger per lane, one gate volume.
    const std::vector<int>& lanes = gate.backward ? road.backwardLanes : road.forwardLanes;
    glm::vec3 facing = gate.backward ? -dir : dir;
    float gateYaw = YawOf(facing);
    glm::vec3 sideSum(0.f);
    for (size_t i = 0; i < lanes.size(); ++i) {
      float off = gate.backward ? (road.median * 0.5f + (static_cast<float>(i) + 0.5f) * w)
                                : -(road.median * 0.5f + (static_cast<float>(i) + 0.5f) * w);
      glm::vec3 c = p + r * off;
      sideSum += c;
      bool paying =
          std::find(gate.payingLanes.begin(), gate.payingLanes.end(), static_cast<int>(i)) != gate.payingLanes.end();
      if (!paying) continue;
      TriggerVolume t;
      t.name = fmt::format("{} lajur {}", gate.id, i + 1);
      t.tag = "PayingTol";
      t.kind = "PayingLane";
      t.centre = c + glm::vec3(0, 1.5f, 0);
      t.halfExtents = {w * 0.5f - 0.2f, 1.5f, 7.f};
      t.yaw = gateYaw;
      t.gate = static_cast<int>(g);
      m_out.triggers.push_back(t);
      Chunk arm;
      arm.layer = Layer::SideObject;
      arm.material = "Toll";
      arm.name = fmt::format("Plang {} {}", gate.id, i + 1);
      arm.tileX = static_cast<int>(std::floor(c.x / kTileSize));
      arm.tileZ = static_cast<int>(std::floor(c.z / kTileSize));
      // The arm is hinged at the lane's right edge and lies across the lane (local -x) at
      // 1 m; the gate swings it up around its local z axis (the lane's direction).
      arm.origin = c + RightOf(facing) * (w * 0.5f) + facing * 2.f + glm::vec3(0, 1.f, 0);
      arm.yaw = YawOf(facing);
      for (int k = 0; k < 6; ++k) {
        const Colour& stripe = k % 2 ? m_pal.tollArmRed : m_pal.tollArmWhite;
        arm.mesh.AddBox({-(static_cast<float>(k) * 0.55f + 0.275f), -0.06f, 0.f}, {0.55f, 0.12f, 0.12f}, 0.f, stripe);
      }
      arm.mesh.AddBox({0.f, -1.0f, 0.f}, {0.35f, 1.0f, 0.35f}, 0.f, m_pal.tollIsland);
      m_out.chunks.push_back(std::move(arm));
    }
    TriggerVolume gv;
    gv.name = gate.id;
    gv.tag = "Untagged";
    gv.kind = "TollGate";
    gv.centre = sideSum / static_cast<float>(std::max<size_t>(lanes.size(), 1)) + glm::vec3(0, 1.5f, 0);
    gv.halfExtents = {static_cast<float>(lanes.size()) * w * 0.5f, 1.5f, 4.f};
    gv.yaw = gateYaw;
    gv.gate = static_cast<int>(g);
    m_out.triggers.push_back(gv);
  }
}

}  // namespace content::maps::detail
