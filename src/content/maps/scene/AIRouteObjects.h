#pragma once
// The random AI cars' routes of an environment as scene objects: under the environment root an
// "AIRoutes" object, one child per map route ("AIRoutes/<name>") carrying a WaypointRoute over
// its node children ("Node 0", "Node 1" ...), each node facing the next one along the route.
// The route caches its nodes when the environment wakes.
#include <vector>

#include "content/maps/MapData.h"
#include "engine/GameObject.h"
#include "engine/World.h"

namespace escort {
class WaypointRoute;
}

namespace content::maps {

inline constexpr const char* kAIRoutesObject = "AIRoutes";

// Builds the routes under `root`; returns them in map order.
std::vector<escort::WaypointRoute*> BuildAIRouteObjects(engine::World& world, const MapData& map,
                                                        engine::GameObject& root);

}  // namespace content::maps
