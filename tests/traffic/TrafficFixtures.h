#pragma once
// Small lane networks built in code for the traffic tests.

#include "traffic/LaneNetwork.h"

#include <cmath>

namespace traffic::test {

// A straight lane from (0,0,0) along +z of the given length, made of 10 m segments.
inline Lane StraightLane(glm::vec3 start, glm::vec3 dir, float length, float speed = 14.f) {
  Lane lane;
  int steps = std::max(1, static_cast<int>(length / 10.f));
  for (int i = 0; i <= steps; ++i) lane.points.push_back(start + dir * (length * static_cast<float>(i) / static_cast<float>(steps)));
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

}  // namespace traffic::test
