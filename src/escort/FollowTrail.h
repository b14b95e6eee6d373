#pragma once
// FollowTrail: where the car in front of a convoy vehicle has driven, as a line of points about a
// metre apart, oldest first. The follower steers at a point on it a few metres ahead of itself,
// so it takes a corner where the car ahead took it instead of cutting straight across toward that
// car, and it reads the bends of the trail ahead to come into them no faster than they allow.
// Plain data, no engine objects.
#include <cstddef>
#include <deque>

#include <glm/vec3.hpp>

namespace escort {

class FollowTrail {
 public:
  static constexpr float kSpacing = 1.f;        // m between recorded points
  static constexpr std::size_t kLength = 400;   // points kept at most
  static constexpr float kBreak = 20.f;         // m: a longer jump (a teleport) starts afresh
  static constexpr float kAhead = 6.f;          // m from the follower to the point it steers at
  static constexpr std::size_t kArc = 8;        // points over which a bend's turn is measured
  static constexpr float kLookAhead = 60.f;     // m of trail read for bends
  static constexpr float kLateralAccel = 3.f;   // m/s^2 allowed in its bends
  static constexpr float kBraking = 3.5f;       // m/s^2 planned to slow for them

  void Clear();
  // Records the car in front at `target`, drops what the follower at `self` has reached, and
  // returns the point to steer at: `ahead` metres on along the trail, or the car itself when it
  // is nearer than that.
  glm::vec3 Update(const glm::vec3& self, const glm::vec3& target, float ahead = kAhead);
  // The highest speed (km/h) at which the follower, where the last Update had it, can still slow
  // for and take every bend of the trail ahead; unlimited (1e9) on a straight or a short trail.
  float BendLimitKmh() const { return m_bendLimitKmh; }
  std::size_t Size() const { return m_points.size(); }

 private:
  float BendLimitFrom(const glm::vec3& self) const;

  std::deque<glm::vec3> m_points;
  float m_bendLimitKmh = 1e9f;
};

}  // namespace escort
