/*
 * Builds the arches, beacons and trigger boxes that mark an escort route. For each marker chain
 * BuildEscortMarkers makes two sibling objects, one for the visible markers and one for their
 * triggers, and links each trigger to its marker by reference. RoleOfMarker decides what a marker
 * is from its index and its environment's place on the route, and that role sets the name, colour
 * and flags. Markers are left inactive at the end, while their triggers stay active.
 * MakeFuelStation adds the same kind of collider and a beacon to an existing trigger object.
 */
#include "content/maps/scene/EscortMarkerObjects.h"

#include <cmath>
#include <memory>

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "content/maps/MeshData.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "escort/EscortCollider.h"
#include "escort/EscortManager.h"

namespace content::maps {
namespace {

// An arch's look: bright, unlit, so it reads by night, in rain and through the haze.
constexpr float kArchSpan = 30.f;      // m between the pillars
// The beam is 1.6 m thick on top of this, so the arch ends at 10.6 m and its column at 80.6 m.
constexpr float kArchHeight = 9.f;     // m to the underside of the beam
constexpr float kBeaconHeight = 70.f;  // m, the column over the arch seen from far away
const render::Color kStartColour{0.15f, 0.95f, 0.3f, 1.f};
const render::Color kCheckpointColour{1.f, 0.78f, 0.05f, 1.f};
const render::Color kEndColour{0.95f, 0.15f, 0.25f, 1.f};
const render::Color kFuelColour{0.15f, 0.55f, 1.f, 1.f};

// Moves the vertex arrays out of data, which must not be used afterwards.
render::MeshPtr ToMesh(MeshData&& data, const std::string& name) {
  auto mesh = std::make_shared<render::Mesh>(name);
  mesh->SetVertices(std::move(data.positions));
  mesh->SetNormals(std::move(data.normals));
  mesh->SetUVs(std::move(data.uvs));
  mesh->SetColors(std::move(data.colors));
  mesh->SetTriangles(data.indices);
  return mesh;
}

// Hangs a mesh at the parent's origin, so it moves, turns and hides with the parent. Each call
// makes its own material, so recolouring one visual leaves the others alone.
void AddVisual(engine::World& world, engine::GameObject& parent, const std::string& name, MeshData&& mesh,
               render::Color colour) {
  engine::GameObject& go = world.CreateObject(name, &parent.GetTransform());
  go.AddComponent<engine::MeshFilter>().SetSharedMesh(ToMesh(std::move(mesh), name));
  auto material = std::make_shared<render::Material>("Unlit/Color", name);
  material->SetMainColor(colour);
  auto& renderer = go.AddComponent<engine::MeshRenderer>();
  renderer.SetSharedMaterial(material);
  renderer.cullDistance = 2000.f;
  renderer.shadowCasting = engine::ShadowCasting::Off;
  renderer.receiveShadows = false;
}

// Two pillars and a beam across the road (local x), and a thin column rising from the beam.
MeshData ArchMesh() {
  // Built around the ground point between the pillars, with y = 0 at their feet. The pillars stand
  // at x = -15 and 15 and are 1.2 m wide, so a beam of 30 + 1.2 m ends flush with their outer
  // faces.
  MeshData m;
  const glm::vec4 white(1.f);
  for (float side : {-1.f, 1.f})
    m.AddBox({side * kArchSpan * 0.5f, 0.f, 0.f}, {1.2f, kArchHeight + 1.6f, 1.2f}, 0.f, white);
  m.AddBox({0.f, kArchHeight, 0.f}, {kArchSpan + 1.2f, 1.6f, 1.2f}, 0.f, white);
  m.AddPrism({0.f, kArchHeight + 1.6f, 0.f}, 0.7f, kBeaconHeight, 6, white);
  return m;
}

// A column from the origin up to 70 m with a 4 m cube on top, reaching 74 m.
MeshData BeaconMesh() {
  MeshData m;
  m.AddPrism({0.f, 0.f, 0.f}, 0.9f, kBeaconHeight, 6, glm::vec4(1.f));
  m.AddBox({0.f, kBeaconHeight, 0.f}, {4.f, 4.f, 4.f}, 0.f, glm::vec4(1.f));
  return m;
}

// Measures on the ground plane only, so a height difference between road and station does not
// count. Exactly 260 m is still near, and a map without stations gives false.
bool NearGasStation(const MapData& map, glm::vec3 p) {
  for (const MapGasStation& g : map.gasStations)
    if (glm::distance(glm::vec2(g.position.x, g.position.z), glm::vec2(p.x, p.z)) <= kFuelCheckpointReach) return true;
  return false;
}

}  // namespace

// For a route through environments 1 then 2 with four markers in each, index 0 in 1 is the start,
// index 3 in 2 is the end and the other six are checkpoints. Start is tested first, so a lone
// marker on a route with one environment is a start. The route's environment list must not be
// empty, as front and back are taken from it.
MarkerRole RoleOfMarker(int environment, int route, std::size_t index, std::size_t count) {
  const auto order = escort::EscortManager::RouteEnvironments(route);
  if (index == 0 && environment == order.front()) return MarkerRole::Start;
  if (index + 1 == count && environment == order.back()) return MarkerRole::End;
  return MarkerRole::Checkpoint;
}

std::string MarkerObjectName(MarkerRole role, std::size_t index) {
  const char* word = role == MarkerRole::Start ? "Start" : (role == MarkerRole::End ? "End" : "Checkpoint");
  return fmt::format("{} {}", word, index);
}

// Makes one marker and one trigger per point, in map order, so "Trigger i" always belongs to the
// marker with index i. An empty chain still gets its two parent objects.
void BuildEscortMarkers(engine::World& world, const MapData& map, engine::GameObject& markers) {
  for (const MapMarkerChain& chain : map.markerChains) {
    engine::GameObject& c =
        world.CreateObject(escort::EscortManager::MarkerChainName(chain.route, chain.track), &markers.GetTransform());
    engine::GameObject& triggers =
        world.CreateObject(fmt::format("EscortTriggers {} {}", chain.route, chain.track), &markers.GetTransform());
    const std::size_t count = chain.markers.size();
    for (std::size_t i = 0; i < count; ++i) {
      const MarkerRole role = RoleOfMarker(map.environment, chain.route, i, count);
      const glm::vec3 p = chain.markers[i];
      // The arch faces along the route: toward the next marker, the last from the one before.
      glm::vec3 along =
          count < 2 ? glm::vec3(0.f, 0.f, 1.f) : (i + 1 < count ? chain.markers[i + 1] - p : p - chain.markers[i - 1]);
      // Flattened so that the length test below sees only horizontal distance. Two markers
      // straight above each other then count as having no direction and get yaw 0, facing +z; a
      // next marker due +x gives a quarter turn.
      along.y = 0.f;
      const float yaw = glm::length(along) > 1e-3f ? std::atan2(along.x, along.z) : 0.f;
      engine::GameObject& marker = world.CreateObject(MarkerObjectName(role, i), &c.GetTransform());
      marker.GetTransform().SetPositionAndRotation(p, glm::angleAxis(yaw, glm::vec3(0.f, 1.f, 0.f)));
      // Only checkpoints can refuel: a start or end beside a station keeps its own colour and gets
      // no fuel flag.
      const bool fuel = role == MarkerRole::Checkpoint && NearGasStation(map, p);
      const render::Color colour = role == MarkerRole::Start ? kStartColour
                                   : role == MarkerRole::End ? kEndColour
                                   : fuel                    ? kFuelColour
                                                             : kCheckpointColour;
      AddVisual(world, marker, "Arch", ArchMesh(), colour);

      // The trigger lives beside the chain, not under its marker: it stays while the marker is
      // hidden, and acts only while the marker shows.
      engine::GameObject& trigger = world.CreateObject(fmt::format("Trigger {}", i), &triggers.GetTransform());
      // The centre is raised by 8 - 3 = 5 m, so the box spans from 3 m below the marker to 13 m
      // above it. Its half width of 22 m reaches past the pillars at 15 m.
      trigger.GetTransform().SetPositionAndRotation(p + glm::vec3(0.f, kMarkerTriggerHalfHeight - 3.f, 0.f),
                                                    marker.GetTransform().Rotation());
      auto& escortCollider = trigger.AddComponent<escort::EscortCollider>();
      escortCollider.volumeHalfExtents = {kMarkerTriggerHalfWidth, kMarkerTriggerHalfHeight, kMarkerTriggerHalfWidth};
      // Exactly one of the start, checkpoint and end flags is true, as they come from a single
      // role; the fuel flag can only accompany the checkpoint one.
      escortCollider.isEscortStartPoint = role == MarkerRole::Start;
      escortCollider.isEscortCheckPoint = role == MarkerRole::Checkpoint;
      escortCollider.isEscortEndPoint = role == MarkerRole::End;
      escortCollider.isEscortFuelGasPoint = fuel;
      // The trigger is not a child of the marker, so this reference is what ties the two together.
      escortCollider.marker = marker;
      // Hidden until the mission makes it the active marker.
      marker.SetActive(false);
    }
  }
}

// Works on the object passed in, which supplies the place. The collider's box extents and marker
// reference are left at their defaults, unlike those of the route triggers, and the beacon stands
// at the trigger's origin.
void MakeFuelStation(engine::World& world, engine::GameObject& trigger) {
  trigger.AddComponent<escort::EscortCollider>().isEscortFuelGasPoint = true;
  AddVisual(world, trigger, "FuelBeacon", BeaconMesh(), kFuelColour);
}

}  // namespace content::maps
