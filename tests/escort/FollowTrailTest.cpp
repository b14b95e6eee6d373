#include "escort/FollowTrail.h"

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

namespace escort {
namespace {

// The car in front drives north 30 m and turns east at a right angle.
struct RightAngle {
  FollowTrail trail;
  glm::vec3 leader{0.f};

  void DriveLeader(const glm::vec3& to, const glm::vec3& self) {
    const glm::vec3 step = (to - leader) / 20.f;
    for (int i = 0; i < 20; ++i) {
      leader += step;
      trail.Update(self, leader);
    }
  }
};

TEST(FollowTrail, SteersAlongWhereTheCarInFrontDroveNotAcrossTheCorner) {
  RightAngle r;
  const glm::vec3 follower{0.f, 0.f, 20.f};  // 10 m short of the corner
  r.DriveLeader({0.f, 0.f, 30.f}, follower);
  r.DriveLeader({7.f, 0.f, 30.f}, follower);
  // The car ahead is 7 m round the corner, 35 degrees to the right in a straight line: the
  // follower steers at the trail short of the corner, straight on north, not across at the car.
  const glm::vec3 aim = r.trail.Update(follower, r.leader);
  EXPECT_NEAR(aim.x, 0.f, 0.01f);
  EXPECT_NEAR(aim.z, 26.f, 1.01f);
  EXPECT_GE(glm::distance(aim, follower), FollowTrail::kAhead);
}

TEST(FollowTrail, DropsWhatTheFollowerHasPassedAndStartsAfreshAfterAJump) {
  FollowTrail trail;
  for (int z = 0; z <= 30; ++z) trail.Update({0.f, 0.f, -10.f}, {0.f, 0.f, static_cast<float>(z)});
  EXPECT_EQ(trail.Size(), 31u);
  trail.Update({0.f, 0.f, 20.f}, {0.f, 0.f, 30.f});
  EXPECT_EQ(trail.Size(), 11u);  // 20 .. 30 ahead of it
  // The car in front is put down 500 m away: the old trail means nothing.
  const glm::vec3 far{500.f, 0.f, 0.f};
  EXPECT_EQ(trail.Update({0.f, 0.f, 20.f}, far), far);
  EXPECT_EQ(trail.Size(), 1u);
}

TEST(FollowTrail, ABendAheadLimitsTheSpeedTheNearerTheMore) {
  struct Row {
    float behind;  // m the follower is short of the corner
  };
  // A straight trail does not limit.
  FollowTrail straight;
  for (int z = 0; z <= 40; ++z) straight.Update({0.f, 0.f, -5.f}, {0.f, 0.f, static_cast<float>(z)});
  EXPECT_GE(straight.BendLimitKmh(), 1e8f);

  float last = 1e9f;
  for (const Row& row : {Row{40.f}, Row{20.f}, Row{5.f}}) {
    FollowTrail trail;
    const glm::vec3 self{0.f, 0.f, 30.f - row.behind};
    for (int z = 0; z <= 30; ++z) trail.Update(self, {0.f, 0.f, static_cast<float>(z)});
    for (int x = 1; x <= 20; ++x) trail.Update(self, {static_cast<float>(x), 0.f, 30.f});
    const float limit = trail.BendLimitKmh();
    EXPECT_LT(limit, last) << row.behind << " m before the corner";
    last = limit;
  }
  // At the corner itself: a right angle over about 8 m of trail, taken at 3 m/s^2 sideways.
  EXPECT_LT(last, 30.f);
  EXPECT_GT(last, 10.f);
}

}  // namespace
}  // namespace escort
