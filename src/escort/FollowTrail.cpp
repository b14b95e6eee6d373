/*
 * Keeps a moving window of recorded positions and turns it into a steering point and a speed
 * limit. Each Update records at the back, trims at the front, and only then measures the bends and
 * picks the point, so both results start from where the follower is now. The bend limit is stored,
 * and stays as it was until the next Update or Clear.
 */
#include "escort/FollowTrail.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>

#include "escort/LanePath.h"

namespace escort {
namespace {

constexpr float kNoLimit = 1e9f;
constexpr std::size_t kNearestSearch = 64;  // points looked through for the one nearest the follower

glm::vec3 Flat(glm::vec3 v) {
  v.y = 0.f;
  const float l = glm::length(v);
  return l > 1e-4f ? v / l : glm::vec3(0.f);
}

}  // namespace

void FollowTrail::Clear() {
  m_points.clear();
  m_bendLimitKmh = kNoLimit;
}

glm::vec3 FollowTrail::Update(const glm::vec3& self, const glm::vec3& target, float ahead) {
  // From here on the trail holds at least one point, which the reads of m_points[0] below rely on.
  if (m_points.empty() || glm::distance(m_points.back(), target) > kBreak) m_points.assign(1, target);
  if (glm::distance(m_points.back(), target) >= kSpacing) m_points.push_back(target);
  if (m_points.size() > kLength) m_points.pop_front();
  // What the follower has reached: everything before the point nearest to it.
  std::size_t nearest = 0;
  float best = glm::distance(self, m_points[0]);
  for (std::size_t i = 1; i < m_points.size() && i < kNearestSearch; ++i) {
    const float d = glm::distance(self, m_points[i]);
    if (d < best) best = d, nearest = i;
  }
  m_points.erase(m_points.begin(), m_points.begin() + static_cast<std::ptrdiff_t>(nearest));
  m_bendLimitKmh = BendLimitFrom(self);
  for (const glm::vec3& p : m_points)
    if (glm::distance(self, p) >= ahead) return p;
  return target;
}

float FollowTrail::BendLimitFrom(const glm::vec3& self) const {
  float limit = kNoLimit;
  // The loop reads up to index i + 10, so with fewer than 11 points there is no bend to measure.
  if (m_points.size() < kArc + 3) return limit;
  // Trail distance from the first point to each point.
  std::vector<float> along(m_points.size(), 0.f);
  for (std::size_t k = 1; k < m_points.size(); ++k)
    along[k] = along[k - 1] + glm::distance(m_points[k - 1], m_points[k]);
  const float toStart = glm::distance(self, m_points[0]);
  for (std::size_t i = 0; i + kArc + 2 < m_points.size() && toStart + along[i] < kLookAhead; ++i) {
    const glm::vec3 from = Flat(m_points[i + 2] - m_points[i]);
    const glm::vec3 to = Flat(m_points[i + kArc + 2] - m_points[i + kArc]);
    const float turn = std::acos(std::clamp(glm::dot(from, to), -1.f, 1.f));
    const float arc = along[i + kArc + 1] - along[i];
    // The tightest bend wins; a straight stretch yields infinity, which leaves the 1e9 start value
    // in place. The factor 3.6 turns m/s into km/h.
    limit = std::min(limit, BendSpeedFor(turn, arc, toStart + along[i], kLateralAccel, kBraking) * 3.6f);
  }
  return limit;
}

}  // namespace escort
