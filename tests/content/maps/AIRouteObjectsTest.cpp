/*
 * Checks how the AI routes of a map become WaypointRoute components in the world. The first test
 * builds two hand-written routes under a root object and compares them with values worked out by
 * hand. The second goes through scene loading, reads the same map files separately and matches the
 * routes in the loaded scene against them.
 */
#include "content/maps/scene/AIRouteObjects.h"

#include "content/maps/MapLoader.h"
#include "content/maps/scene/EnvironmentScenes.h"
#include "engine/World.h"
#include "escort/WaypointRoute.h"

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include <string>

namespace content::maps {
namespace {

TEST(AIRouteObjects, EachMapRouteBecomesAWaypointRouteOverItsNodes) {
  MapData map;
  // The two flags are closed and smooth, in that order.
  map.aiRoutes = {{"Loop", true, true, {{0, 0, 0}, {40, 0, 0}, {40, 0, 40}, {0, 0, 40}}},
                  {"Run", false, false, {{0, 1, 100}, {0, 1, 160}, {30, 1, 200}}}};
  engine::World world;
  engine::GameObject& root = world.CreateObject("Environtment 9");
  root.SetActive(false);
  std::vector<escort::WaypointRoute*> routes = BuildAIRouteObjects(world, map, root);
  root.SetActive(true);  // the routes cache their nodes as the environment wakes
  ASSERT_EQ(routes.size(), 2u);
  engine::Transform* loop = root.GetTransform().Find("AIRoutes/Loop");
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(loop->GetGameObject().GetComponent<escort::WaypointRoute>(), routes[0]);
  EXPECT_EQ(routes[0]->routeType, escort::RouteType::ClosedCircuit);
  EXPECT_TRUE(routes[0]->smoothRoute);
  EXPECT_EQ(routes[1]->routeType, escort::RouteType::OpenRoute);
  EXPECT_FALSE(routes[1]->smoothRoute);
  for (escort::WaypointRoute* route : routes) ASSERT_TRUE(route->IsUsable());
  // Four sides of 40 make 160, including the closing leg back to the first node. The open run
  // below has no such leg: 60, then 50 for the step of 30 by 40, make 110.
  EXPECT_FLOAT_EQ(routes[0]->Length(), 160.f);
  EXPECT_FLOAT_EQ(routes[1]->Length(), 110.f);
  ASSERT_NE(loop->Find("Node 3"), nullptr);
  EXPECT_EQ(loop->Find("Node 3")->Position(), glm::vec3(0, 0, 40));
  // Nodes face along the route: the loop's last node towards the first, the run's last the way
  // it came.
  const glm::vec3 back = loop->Find("Node 3")->Forward();
  EXPECT_NEAR(back.z, -1.f, 1e-5f);
  // The last leg goes from (0, 1, 160) to (30, 1, 200), a step of (30, 0, 40) with length 50,
  // hence (0.6, 0, 0.8).
  const glm::vec3 end = root.GetTransform().Find("AIRoutes/Run/Node 2")->Forward();
  EXPECT_NEAR(end.x, 0.6f, 1e-5f);
  EXPECT_NEAR(end.z, 0.8f, 1e-5f);
}

TEST(AIRouteObjects, TheEnvironmentScenesCarryTheirMapsRoutes) {
  engine::World world;
  RegisterEnvironmentScenes(world);
  for (int env = 1; env <= kEnvironmentCount; ++env) {
    MapLoadResult loaded = LoadMapFile(MapFilePath(env));
    ASSERT_TRUE(loaded) << loaded.error;
    // Single mode replaces the scene loaded before, which the total at the end of the loop depends
    // on: routes left from the previous environment would be counted too.
    engine::AsyncOperation& op = world.LoadSceneAsync(EnvironmentSceneName(env), engine::LoadSceneMode::Single);
    // The frame limit turns a load that never finishes into a failed assertion instead of a hang.
    for (int i = 0; i < 4000 && !op.isDone(); ++i) world.Frame(1.f / 60.f);
    ASSERT_TRUE(op.isDone());
    engine::GameObject* root = world.Find(EnvironmentSceneName(env));
    ASSERT_NE(root, nullptr);
    for (const MapAIRoute& r : loaded.map->aiRoutes) {
      engine::Transform* t = root->GetTransform().Find(std::string(kAIRoutesObject) + "/" + r.name);
      ASSERT_NE(t, nullptr) << r.name;
      auto* route = t->GetGameObject().GetComponent<escort::WaypointRoute>();
      ASSERT_NE(route, nullptr);
      EXPECT_TRUE(route->IsUsable()) << r.name;
      EXPECT_EQ(route->NumPoints(), static_cast<int>(r.nodes.size()));
      EXPECT_LT(glm::distance(route->GetRoutePosition(0), r.nodes.front()), 1e-3f) << r.name;
    }
    // With the lookups by name above, an equal total means the scene holds no routes beyond those
    // in the map file.
    EXPECT_EQ(world.FindObjectsOfType<escort::WaypointRoute>().size(), loaded.map->aiRoutes.size());
  }
}

}  // namespace
}  // namespace content::maps
