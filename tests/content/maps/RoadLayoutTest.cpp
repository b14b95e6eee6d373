#include "content/maps/RoadLayout.h"

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace content::maps {
namespace {

// Distance from p to the nearest segment of a polyline.
float DistanceToPolyline(const glm::vec3& p, const std::vector<glm::vec3>& line) {
  float best = std::numeric_limits<float>::max();
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    glm::vec3 ab = line[i + 1] - line[i];
    float t = std::clamp(glm::dot(p - line[i], ab) / std::max(glm::dot(ab, ab), 1e-8f), 0.f, 1.f);
    best = std::min(best, glm::distance(p, line[i] + ab * t));
  }
  return best;
}

TEST(SimplifyPolyline, StraightRunBecomesOneSegmentAndCurvesStayWithinTolerance) {
  struct Case {
    const char* name;
    std::vector<glm::vec3> points;
    size_t maxKept;  // at most this many points survive
    size_t minKept;  // at least this many (a bend needs its points)
  };
  std::vector<glm::vec3> straight, arc, grade, bend;
  for (int i = 0; i <= 60; ++i) straight.push_back({0.f, 0.f, 6.f * static_cast<float>(i)});
  for (int i = 0; i <= 300; ++i) {
    float a = static_cast<float>(i) * 0.01f;  // 3 radians of a 60 m radius, 0.6 m apart
    arc.push_back({60.f * std::cos(a), 0.f, 60.f * std::sin(a)});
  }
  // Flat, then climbing: the change of grade must survive although the plan view is straight.
  for (int i = 0; i <= 40; ++i)
    grade.push_back({0.f, i < 20 ? 0.f : 0.5f * static_cast<float>(i - 20), 6.f * static_cast<float>(i)});
  // Straight, a corner, straight: the corner point is kept.
  for (int i = 0; i <= 10; ++i) bend.push_back({0.f, 0.f, 6.f * static_cast<float>(i)});
  for (int i = 1; i <= 10; ++i) bend.push_back({6.f * static_cast<float>(i), 0.f, 60.f});
  const Case cases[] = {
      {"straight", straight, 2, 2},
      {"arc", arc, 100, 30},
      {"grade", grade, 3, 3},
      {"bend", bend, 3, 3},
      {"two points", {{0, 0, 0}, {5, 0, 5}}, 2, 2},
  };
  const float tolerance = 0.02f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<glm::vec3> out = SimplifyPolyline(c.points, tolerance);
    EXPECT_LE(out.size(), c.maxKept);
    EXPECT_GE(out.size(), c.minKept);
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out.front(), c.points.front());
    EXPECT_EQ(out.back(), c.points.back());
    for (const glm::vec3& p : c.points) EXPECT_LE(DistanceToPolyline(p, out), tolerance + 1e-4f);
  }
}

}  // namespace
}  // namespace content::maps
