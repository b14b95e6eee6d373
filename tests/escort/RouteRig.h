#pragma once
// A route laid in a test world: node objects at given places and a WaypointRoute over them, woken
// once its nodes are set, as a scene builder does it. Log lines are collected while it lives.
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "escort/WaypointRoute.h"
#include "platform/Log.h"

namespace escort::test {

struct LogLines {
  std::vector<std::string> lines;
  int sink = 0;
  LogLines() {
    sink = platform::Log::Instance().AddSink([this](platform::LogLevel, std::string_view m) { lines.emplace_back(m); });
  }
  ~LogLines() { platform::Log::Instance().RemoveSink(sink); }
  int Count(std::string_view part) const {
    int n = 0;
    for (const auto& l : lines) n += l.find(part) != std::string::npos ? 1 : 0;
    return n;
  }
};

inline WaypointRoute& MakeRoute(engine::World& world, const std::string& name, const std::vector<glm::vec3>& points,
                                RouteType type, bool smooth) {
  engine::GameObject& go = world.CreateObject(name);
  go.SetActive(false);
  WaypointRoute& route = go.AddComponent<WaypointRoute>();
  route.routeType = type;
  route.smoothRoute = smooth;
  for (size_t i = 0; i < points.size(); ++i) {
    engine::GameObject& node = world.CreateObject("Node " + std::to_string(i), &go.GetTransform());
    node.GetTransform().SetPosition(points[i]);
    route.nodes.emplace_back(node);
  }
  go.SetActive(true);  // wakes the route, which caches its nodes
  return route;
}

}  // namespace escort::test
