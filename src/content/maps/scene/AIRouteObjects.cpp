#include "content/maps/scene/AIRouteObjects.h"

#include <cmath>

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>

#include "escort/WaypointRoute.h"

namespace content::maps {

std::vector<escort::WaypointRoute*> BuildAIRouteObjects(engine::World& world, const MapData& map,
                                                        engine::GameObject& root) {
  std::vector<escort::WaypointRoute*> routes;
  engine::GameObject& holder = world.CreateObject(kAIRoutesObject, &root.GetTransform());
  for (const MapAIRoute& r : map.aiRoutes) {
    engine::GameObject& go = world.CreateObject(r.name, &holder.GetTransform());
    auto& route = go.AddComponent<escort::WaypointRoute>();
    route.routeType = r.closed ? escort::RouteType::ClosedCircuit : escort::RouteType::OpenRoute;
    route.smoothRoute = r.smooth;
    const size_t n = r.nodes.size();
    for (size_t i = 0; i < n; ++i) {
      engine::GameObject& node = world.CreateObject(fmt::format("Node {}", i), &go.GetTransform());
      // A car put on a node faces along the route: towards the next node (the last node of an
      // open route keeps the way it came).
      const glm::vec3 p = r.nodes[i];
      const glm::vec3 along = i + 1 < n || r.closed ? r.nodes[(i + 1) % n] - p : p - r.nodes[i - 1];
      const float yaw = std::atan2(along.x, along.z);  // radians around y, 0 = +z
      node.GetTransform().SetPositionAndRotation(p, glm::angleAxis(yaw, glm::vec3(0, 1, 0)));
      route.nodes.emplace_back(node);
    }
    routes.push_back(&route);
  }
  return routes;
}

}  // namespace content::maps
