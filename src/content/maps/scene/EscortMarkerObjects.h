#pragma once
// The escort markers and fuel stations of an environment as scene objects a player can find:
//   "Markers/EscortMarkers <route> <track>"  one chain per route and track of the map, its
//       children "Start i", "Checkpoint i", "End i" in driving order, each hidden (the mission
//       shows the active one) and holding an arch over the road with a tall beacon. Only the route's first
//       environment has a start point and only its last an end point; the chain parts between
//       are checkpoints. A checkpoint by a gas station doubles as a refuelling stop.
//   "Markers/EscortTriggers <route> <track>/Trigger i"  the markers' trigger volumes (an
//       EscortCollider box tested against the police car, pointing at its marker).
//   each gas station's forecourt trigger gets an EscortCollider (fuel station) and a beacon.
#include <string>

#include "content/maps/MapData.h"
#include "engine/GameObject.h"
#include "engine/World.h"

namespace content::maps {

// m, how near a gas station a checkpoint must be to refuel at.
inline constexpr float kFuelCheckpointReach = 260.f;
// m, half the width and depth of a marker's trigger (the police car's lane anywhere under the arch)
// and half its height (the road climbs and dips under it).
inline constexpr float kMarkerTriggerHalfWidth = 22.f;
inline constexpr float kMarkerTriggerHalfHeight = 8.f;

// What a marker is on its route: a start point only in the route's first environment, an end
// point only in its last.
enum class MarkerRole { Start, Checkpoint, End };
MarkerRole RoleOfMarker(int environment, int route, std::size_t index, std::size_t count);
std::string MarkerObjectName(MarkerRole role, std::size_t index);

void BuildEscortMarkers(engine::World& world, const MapData& map, engine::GameObject& markers);
// The gas station's forecourt trigger as a fuel stop, with a beacon above it.
void MakeFuelStation(engine::World& world, engine::GameObject& trigger);

}  // namespace content::maps
