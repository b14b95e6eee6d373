#pragma once
// Small lane networks built in code for the traffic tests, and a camera's view of them.

#include "traffic/LaneNetwork.h"
#include "traffic/ViewVolume.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace traffic::test {

// A straight lane from (0,0,0) along +z of the given length, made of 10 m segments.
inline Lane StraightLane(glm::vec3 start, glm::vec3 dir, float length, float speed = 14.f) {
  Lane lane;
  int steps = std::max(1, static_cast<int>(length / 10.f));
  for (int i = 0; i <= steps; ++i)
    lane.points.push_back(start + dir * (length * static_cast<float>(i) / static_cast<float>(steps)));
  lane.speedLimit = speed;
  lane.label = "test";
  return lane;
}

// A closed loop: a square of four 200 m lanes joined corner to corner (one direction).
inline LaneNetwork SquareLoop(float side = 200.f) {
  LaneNetwork net;
  glm::vec3 corners[4] = {{0, 0, 0}, {0, 0, side}, {side, 0, side}, {side, 0, 0}};
  for (int i = 0; i < 4; ++i) {
    glm::vec3 a = corners[i], b = corners[(i + 1) % 4];
    glm::vec3 d = (b - a) / side;
    Lane lane = StraightLane(a, d, side);
    lane.label = "side " + std::to_string(i);
    net.AddLane(lane);
  }
  for (int i = 0; i < 4; ++i) net.Connect(i, (i + 1) % 4);
  return net;
}

// A straight two-way avenue 3 km long, two lanes each way on one road, turning round at both
// ends. Traffic keeps left: northbound (+z) lanes at negative x.
inline LaneNetwork Avenue() {
  LaneNetwork net;
  int north[2], south[2];
  for (int i = 0; i < 2; ++i) {
    const float x = 2.f + 3.5f * static_cast<float>(i);
    Lane n = StraightLane({-x, 0, -1500.f}, {0, 0, 1}, 3000.f);
    Lane s = StraightLane({x, 0, 1500.f}, {0, 0, -1}, 3000.f);
    n.road = s.road = 0;
    n.laneIndex = s.laneIndex = i;
    north[i] = net.AddLane(n);
    south[i] = net.AddLane(s);
  }
  net.At(north[0]).left = north[1];
  net.At(north[1]).right = north[0];
  net.At(south[0]).left = south[1];
  net.At(south[1]).right = south[0];
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      net.Connect(north[i], south[j]);
      net.Connect(south[i], north[j]);
    }
  return net;
}

// An avenue through a crossroads at z = 0 (junction 0), and a side street from the west whose
// cars turn north onto the avenue. Lanes: 0 north before, 1 south after it (road 0); 2 north
// after, 3 south before (road 1); 4 the side street (road 2); 5..7 the junction's connectors.
inline LaneNetwork Crossroads() {
  LaneNetwork net;
  auto lane = [](glm::vec3 a, glm::vec3 b, int road, int junction) {
    Lane l = StraightLane(a, glm::normalize(b - a), glm::distance(a, b));
    l.road = road;
    l.junction = junction;
    return l;
  };
  const int n1 = net.AddLane(lane({-2, 0, -1000}, {-2, 0, 0}, 0, -1));
  const int s1 = net.AddLane(lane({2, 0, 0}, {2, 0, -1000}, 0, -1));
  const int n2 = net.AddLane(lane({-2, 0, 20}, {-2, 0, 1000}, 1, -1));
  const int s2 = net.AddLane(lane({2, 0, 1000}, {2, 0, 20}, 1, -1));
  const int side = net.AddLane(lane({-1000, 0, 10}, {-10, 0, 10}, 2, -1));
  const int straightOn = net.AddLane(lane({-2, 0, 0}, {-2, 0, 20}, -1, 0));
  const int back = net.AddLane(lane({2, 0, 20}, {2, 0, 0}, -1, 0));
  const int turn = net.AddLane(lane({-10, 0, 10}, {-2, 0, 20}, -1, 0));
  net.Connect(n1, straightOn);
  net.Connect(straightOn, n2);
  net.Connect(s2, back);
  net.Connect(back, s1);
  net.Connect(side, turn);
  net.Connect(turn, n2);
  net.Connect(n2, s2);  // turning round at the far ends
  net.Connect(s1, n1);
  return net;
}

inline ViewVolume CameraLooking(glm::vec3 eye, glm::vec3 forward, float range = 600.f) {
  glm::mat4 proj = glm::perspective(glm::radians(60.f), 16.f / 9.f, 0.3f, range);
  glm::mat4 view = glm::lookAt(eye, eye + forward, glm::vec3(0, 1, 0));
  return ViewVolume::FromViewProjection(proj * view, eye, range);
}

}  // namespace traffic::test
