#pragma once
// Checks a map's hand-laid AI routes against the lane network of its road layout, so a route
// that would send the random AI cars off the road, against the traffic or through the blocks
// beside it is refused when the map is built rather than seen in a drive. Traffic keeps left, so
// a node must lie on a lane running the route's way there (the left-hand lanes), at the lane's
// height; and every leg, sampled along the path the route really takes (curved through the
// nodes when smooth), must stay over the lanes or the junctions between them.
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "content/maps/MapData.h"
#include "traffic/LaneNetwork.h"

namespace content::maps {

inline constexpr float kAIRouteNodeOffLane = 1.5f;    // metres from the centre line of a lane its way
inline constexpr float kAIRouteNodeOffHeight = 1.5f;  // metres above or below that lane
inline constexpr float kAIRouteLegOffRoad = 3.f;      // metres from the nearest lane's centre line
inline constexpr float kAIRouteLegSample = 2.f;       // metres between the samples of a leg

// The first problem as "aiRoutes[i] 'name': what", empty when every route is sound.
std::string CheckAIRoutes(const MapData& map, const traffic::LaneNetwork& network);

// The path a route takes from node `leg` to the next, at t (0..1) along that leg: the same curve
// the game's waypoint route follows (an open route's first and last legs are straight).
glm::vec3 AIRoutePathPoint(const MapAIRoute& route, int leg, float t);

}  // namespace content::maps
