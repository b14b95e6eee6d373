/*
 * Checks the easing curves as plain functions, then the tweens that use them to move, turn and
 * scale objects as the world's frames advance. A tween is started by a static call, adjusted by
 * chained setters and advanced by World::Frame, which also leads to its completion callback. The
 * expected values come from elapsed time over duration, passed through the curve and blended
 * between start and target. A tween ends by finishing, by being cancelled or with its object, and
 * the world's tween count shows that none is left.
 */
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Tween.h"
#include "engine/World.h"

using namespace engine;

namespace {

void ExpectNear(glm::vec3 a, glm::vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

struct EaseCase {
  Ease ease;
  float half;  // value at t = 0.5
};

// The curve's name, for the test names; in the order of the enum, which the table below covers whole.
const char* EaseName(Ease ease) {
  static constexpr const char* kNames[] = {"Linear",       "InQuad",     "OutQuad",   "InOutQuad",  "InCubic",
                                           "OutCubic",     "InOutCubic", "InSine",    "OutSine",    "InOutSine",
                                           "InBack",       "OutBack",    "InOutBack", "InElastic",  "OutElastic",
                                           "InOutElastic", "InBounce",   "OutBounce", "InOutBounce"};
  // This guards the number of names, not their order. A curve inserted into the enum needs its
  // name at the same position here.
  static_assert(std::size(kNames) == static_cast<std::size_t>(Ease::InOutBounce) + 1);
  return kNames[static_cast<std::size_t>(ease)];
}

class EaseCurve : public ::testing::TestWithParam<EaseCase> {};

TEST_P(EaseCurve, EndpointsAndMidpoint) {
  Ease e = GetParam().ease;
  EXPECT_NEAR(EaseValue(e, 0.f), 0.f, 1e-5f);
  EXPECT_NEAR(EaseValue(e, 1.f), 1.f, 1e-5f);
  // Times outside 0 to 1 are held at the ends, so a frame that runs past the end of a tween still
  // lands on the target.
  EXPECT_NEAR(EaseValue(e, -1.f), 0.f, 1e-5f);  // clamped
  EXPECT_NEAR(EaseValue(e, 2.f), 1.f, 1e-5f);
  EXPECT_NEAR(EaseValue(e, 0.5f), GetParam().half, 1e-3f);
}

// The midpoints follow from the formulas: InQuad gives 0.5 * 0.5 = 0.25, and InBack gives 0.25 *
// (2.70158 * 0.5 - 1.70158) = -0.0876975. An Out curve is the mirrored In curve, so its midpoint
// is one minus that value, and the InOut curves meet at 0.5.
INSTANTIATE_TEST_SUITE_P(Engine, EaseCurve,
                         ::testing::Values(EaseCase{Ease::Linear, 0.5f}, EaseCase{Ease::InQuad, 0.25f},
                                           EaseCase{Ease::OutQuad, 0.75f}, EaseCase{Ease::InOutQuad, 0.5f},
                                           EaseCase{Ease::InCubic, 0.125f}, EaseCase{Ease::OutCubic, 0.875f},
                                           EaseCase{Ease::InOutCubic, 0.5f}, EaseCase{Ease::InSine, 0.29289f},
                                           EaseCase{Ease::OutSine, 0.70711f}, EaseCase{Ease::InOutSine, 0.5f},
                                           EaseCase{Ease::InBack, -0.0876975f}, EaseCase{Ease::OutBack, 1.0876975f},
                                           EaseCase{Ease::InOutBack, 0.5f}, EaseCase{Ease::InElastic, -0.015625f},
                                           EaseCase{Ease::OutElastic, 1.015625f}, EaseCase{Ease::InOutElastic, 0.5f},
                                           EaseCase{Ease::InBounce, 0.234375f}, EaseCase{Ease::OutBounce, 0.765625f},
                                           EaseCase{Ease::InOutBounce, 0.5f}),
                         [](const ::testing::TestParamInfo<EaseCase>& info) {
                           return std::string(EaseName(info.param.ease));
                         });

TEST(Ease, BackOvershootsWithPennersConstant) {
  // Out-back peaks above 1 before settling; its maximum for s = 1.70158 is about 1.1.
  float peak = 0;
  // The peak lies between the ends, so the curve is sampled in steps of a thousandth rather than
  // checked at a single point.
  for (int i = 0; i <= 1000; ++i) peak = std::max(peak, EaseValue(Ease::OutBack, i / 1000.f));
  EXPECT_NEAR(peak, 1.1f, 0.01f);
}

// One world with one object to animate. The world must be declared before the reference, which is
// initialised from it.
struct Rig {
  World world;
  GameObject& go = world.CreateObject("Button");
};

TEST(Tween, ScalesWithEaseAndChainsOnComplete) {
  Rig r;
  std::vector<std::string> events;
  Tween::Scale(r.go, glm::vec3(0.8f), 0.25f).SetEase(Ease::OutBack).OnComplete([&] {
    events.push_back("shrunk");
    // Starting a tween on the same object from inside a completion callback has to work, so the
    // tween list must cope with growing while it is being advanced.
    Tween::Scale(r.go, glm::vec3(1.f), 0.5f).SetEase(Ease::OutCubic).OnComplete([&] { events.push_back("back"); });
  });
  // 0.125 is exact in binary floating point, so repeated frames add up to the durations without
  // rounding, and tweens end on the expected frame.
  r.world.Frame(0.125f);
  // Half way with out-back: 1 + (0.8 - 1) * 1.0877.
  EXPECT_NEAR(r.go.GetTransform().LocalScale().x, 1.f - 0.2f * 1.0876975f, 1e-4f);
  r.world.Frame(0.125f);
  ExpectNear(r.go.GetTransform().LocalScale(), glm::vec3(0.8f));
  EXPECT_EQ(events, (std::vector<std::string>{"shrunk"}));
  // Four frames of 0.125 s cover the second tween's 0.5 s.
  for (int i = 0; i < 4; ++i) r.world.Frame(0.125f);
  ExpectNear(r.go.GetTransform().LocalScale(), glm::vec3(1.f));
  EXPECT_EQ(events, (std::vector<std::string>{"shrunk", "back"}));
  EXPECT_EQ(r.world.Tweens().Count(), 0u);
}

TEST(Tween, ScaledByDefaultUnscaledOnRequest) {
  Rig r;
  GameObject& other = r.world.CreateObject("Other");
  Tween::MoveLocal(r.go, {4, 0, 0}, 1.f);
  Tween::MoveLocal(other, {4, 0, 0}, 1.f).SetUnscaled();
  Time::SetTimeScale(0);
  r.world.Frame(0.25f);
  ExpectNear(r.go.GetTransform().LocalPosition(), {0, 0, 0});
  // A quarter of the one-second tween has passed in real time, so x is a quarter of 4. The scaled
  // tween stood still because the time scale was zero.
  ExpectNear(other.GetTransform().LocalPosition(), {1, 0, 0});
  Time::SetTimeScale(1);
  r.world.Frame(0.25f);
  ExpectNear(r.go.GetTransform().LocalPosition(), {1, 0, 0});
}

TEST(Tween, DelayStartsFromTheValueAtThatMoment) {
  Rig r;
  Tween::Move(r.go, {10, 0, 0}, 0.5f).SetDelay(0.25f);
  r.world.Frame(0.125f);
  r.go.GetTransform().SetPosition({2, 0, 0});  // moved during the delay
  r.world.Frame(0.125f);
  ExpectNear(r.go.GetTransform().Position(), {2, 0, 0});
  r.world.Frame(0.25f);
  // The start value is read when the delay ends, at x = 2. Half of the duration later x is 2 + (10
  // - 2) / 2 = 6; a start captured at creation would have given 5.
  ExpectNear(r.go.GetTransform().Position(), {6, 0, 0});
}

TEST(Tween, PingPongLoopsAndFinishesAtTheStart) {
  Rig r;
  bool done = false;
  // Each direction counts as one loop, so two loops go up and come back once, taking 2 * 0.5 = 1 s
  // in all. The callback belongs to the whole run and not to each pass.
  Tween::MoveLocalY(r.go, 2.f, 0.5f).SetLoops(2, LoopType::PingPong).OnComplete([&] { done = true; });
  r.world.Frame(0.5f * 0.5f);
  EXPECT_NEAR(r.go.GetTransform().LocalPosition().y, 1.f, 1e-4f);
  r.world.Frame(0.25f);
  EXPECT_NEAR(r.go.GetTransform().LocalPosition().y, 2.f, 1e-4f);
  r.world.Frame(0.125f);
  EXPECT_NEAR(r.go.GetTransform().LocalPosition().y, 1.5f, 1e-4f);  // on its way back
  r.world.Frame(0.125f);
  r.world.Frame(0.125f);
  EXPECT_FALSE(done);
  r.world.Frame(0.125f);
  EXPECT_NEAR(r.go.GetTransform().LocalPosition().y, 0.f, 1e-4f);
  EXPECT_TRUE(done);
}

TEST(Tween, EndlessIncrementalSpinKeepsTurning) {
  Rig r;
  // A loop count of -1 repeats without end, and each incremental pass starts where the last one
  // stopped instead of jumping back.
  TweenId spin = Tween::RotateAround(r.go, {0, 1, 0}, 90.f, 0.25f).SetLoops(-1, LoopType::Incremental);
  for (int i = 0; i < 6; ++i) r.world.Frame(0.125f);  // three passes: 270 degrees
  // 270 degrees about Y take forward from +Z to -X.
  ExpectNear(r.go.GetTransform().Forward(), {-1, 0, 0});
  EXPECT_TRUE(Tween::IsActive(spin));
  Tween::Cancel(spin);
  EXPECT_FALSE(Tween::IsActive(spin));
  r.world.Frame(0.125f);
  // Cancelling leaves the object in the pose it had reached and does not restore the start.
  ExpectNear(r.go.GetTransform().Forward(), {-1, 0, 0});
}

TEST(Tween, RotatesToATarget) {
  Rig r;
  Tween::Rotate(r.go, QuatFromEuler({0, 90, 0}), 0.5f);
  r.world.Frame(0.25f);
  EXPECT_NEAR(r.go.GetTransform().EulerAngles().y, 45.f, 1e-2f);
  r.world.Frame(0.25f);
  ExpectNear(r.go.GetTransform().Forward(), {1, 0, 0});
}

TEST(Tween, CancelledWithItsObjectAndWithoutCallback) {
  Rig r;
  bool called = false;
  GameObject& doomed = r.world.CreateObject("Doomed");
  Tween::Move(doomed, {1, 1, 1}, 1.f).OnComplete([&] { called = true; });
  TweenId t2 = Tween::Scale(r.go, glm::vec3(2.f), 1.f).OnComplete([&] { called = true; });
  r.world.Frame(0.125f);
  Destroy(doomed);
  r.world.Frame(0.125f);
  Tween::CancelAll(r.go);
  EXPECT_FALSE(Tween::IsActive(t2));
  // Ten more frames are 1.25 s, longer than either tween's duration, so one that had survived
  // would have called back by now.
  for (int i = 0; i < 10; ++i) r.world.Frame(0.125f);
  EXPECT_FALSE(called);
  EXPECT_EQ(r.world.Tweens().Count(), 0u);
}

TEST(Tween, ValueTweenAndZeroDuration) {
  Rig r;
  float v = -1;
  // The tween has no owner object, so only the callback receives its value. After 0.5 s InQuad
  // gives 0.25, hence 10 + 0.25 * 10 = 12.5.
  Tween::Value(nullptr, 10.f, 20.f, 1.f, [&](float x) { v = x; }).SetEase(Ease::InQuad);
  r.world.Frame(0.125f);
  r.world.Frame(0.125f);
  r.world.Frame(0.125f);
  r.world.Frame(0.125f);
  EXPECT_NEAR(v, 12.5f, 1e-4f);
  bool done = false;
  // With no duration the endless loop count is ignored: the target is set and the callback runs on
  // the next frame. Otherwise such a tween could repeat forever without time passing.
  Tween::Scale(r.go, glm::vec3(3.f), 0.f).SetLoops(-1).OnComplete([&] { done = true; });
  r.world.Frame(0.01f);
  EXPECT_TRUE(done);
  ExpectNear(r.go.GetTransform().LocalScale(), glm::vec3(3.f));
}

TEST(Tween, ScaleWorldAccountsForTheParent) {
  Rig r;
  GameObject& child = r.world.CreateObject("Child", &r.go.GetTransform());
  r.go.GetTransform().SetLocalScale(glm::vec3(2.f));
  Tween::ScaleWorld(child, glm::vec3(4.f), 0.25f);
  r.world.Frame(0.25f);
  ExpectNear(child.GetTransform().LossyScale(), glm::vec3(4.f));
  // The world target of 4 is divided by the parent's scale of 2 to get the local scale.
  ExpectNear(child.GetTransform().LocalScale(), glm::vec3(2.f));
}

}  // namespace
