/*
 * Drives a World frame by frame with chosen lengths and checks the clock and the phase order that
 * follow from them. Systems and components write their hook names into shared logs, so the order
 * of calls can be compared as a list. The other tests count fixed steps of 0.02 s, read the scaled
 * and unscaled clocks, and ask the frame limiter for its waiting time.
 */
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/World.h"

using namespace engine;

namespace {

struct PhaseLog {
  std::vector<std::string> lines;
};

// Records the frame hooks a system receives. The log is held by reference, so it has to outlive
// the system.
class LoggingSystem : public ISystem {
 public:
  explicit LoggingSystem(PhaseLog& log) : m_log(log) {}
  void BeginFrame() override { m_log.lines.push_back("BeginFrame"); }
  void FixedStep(float dt) override {
    m_log.lines.push_back("FixedStep");
    stepSeconds += dt;
    ++steps;
  }
  void AfterUpdate() override { m_log.lines.push_back("AfterUpdate"); }
  void Render() override { m_log.lines.push_back("Render"); }
  void EndFrame() override { m_log.lines.push_back("EndFrame"); }
  int steps = 0;
  double stepSeconds = 0;

 private:
  PhaseLog& m_log;
};

class PhaseComponent : public Behaviour {
 public:
  // Has to be set before the first frame, because the hooks use it without a null check.
  PhaseLog* log = nullptr;
  float fixedDelta = 0;
  void FixedUpdate() override {
    log->lines.push_back("FixedUpdate");
    // Inside FixedUpdate, DeltaTime is expected to give the length of the fixed step.
    fixedDelta = Time::DeltaTime();
  }
  void Update() override { log->lines.push_back("Update"); }
  void LateUpdate() override { log->lines.push_back("LateUpdate"); }
};

TEST(Time, FrameRunsPhasesInOrder) {
  PhaseLog log;
  World world;
  LoggingSystem system(log);
  world.AddSystem(&system);
  PhaseComponent& c = world.CreateObject("C").AddComponent<PhaseComponent>();
  c.log = &log;
  // A frame as long as one fixed step runs exactly one step, so each phase appears once in the
  // log.
  world.Frame(0.02f);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"BeginFrame", "FixedStep", "FixedUpdate", "Update", "LateUpdate",
                                                 "AfterUpdate", "Render", "EndFrame"}));
  EXPECT_FLOAT_EQ(c.fixedDelta, 0.02f);
  // The world was given a bare pointer, and the system, declared after the world, is destroyed
  // before it. Removing it here leaves no dangling pointer behind.
  world.RemoveSystem(&system);
}

// The drawn state is in place for the Render phase only: every system's BeforeRender runs after
// all AfterUpdates and before any Render, every AfterRender after all Renders.
TEST(Time, DrawingHooksWrapTheRenderPhase) {
  struct DrawLog : ISystem {
    DrawLog(std::vector<std::string>& out, std::string name) : lines(out), who(std::move(name)) {}
    void AfterUpdate() override { lines.push_back(who + ":AfterUpdate"); }
    void BeforeRender() override { lines.push_back(who + ":BeforeRender"); }
    void Render() override { lines.push_back(who + ":Render"); }
    void AfterRender() override { lines.push_back(who + ":AfterRender"); }
    void EndFrame() override { lines.push_back(who + ":EndFrame"); }
    std::vector<std::string>& lines;
    std::string who;
  };
  std::vector<std::string> lines;
  World world;
  DrawLog a(lines, "a"), b(lines, "b");
  world.AddSystem(&a);
  world.AddSystem(&b);
  world.Frame(0.02f);
  // Both systems finish one hook before the next hook starts, and within a hook they run in the
  // order they were added.
  EXPECT_EQ(lines,
            (std::vector<std::string>{"a:AfterUpdate", "b:AfterUpdate", "a:BeforeRender", "b:BeforeRender", "a:Render",
                                      "b:Render", "a:AfterRender", "b:AfterRender", "a:EndFrame", "b:EndFrame"}));
  world.RemoveSystem(&a);
  world.RemoveSystem(&b);
}

// What is left in the accumulator after a frame's steps, as a fraction of a step: at 60 frames
// per second and 50 steps a pattern of six frames.
TEST(Time, FixedStepAlphaIsTheRestOfAStep) {
  World world;
  std::vector<float> alphas;
  for (int i = 0; i < 12; ++i) {
    world.Frame(1.f / 60.f);
    alphas.push_back(Time::FixedStepAlpha());
    EXPECT_FLOAT_EQ(world.GetClock().FixedStepAlpha(), alphas.back());
  }
  // Each frame adds (1/60) / (1/50) = 5/6 of a step. After the first frame 5/6 is left. The second
  // makes 10/6, which runs one step and leaves 4/6, and so on until the sixth frame has used up
  // five whole steps.
  const float want[6] = {5.f / 6, 4.f / 6, 3.f / 6, 2.f / 6, 1.f / 6, 0.f};
  for (int i = 0; i < 12; ++i) {
    const float a = alphas[static_cast<std::size_t>(i)];
    // The sixth frame lands on a step boundary: a hair either side of it reads as 0 or 1.
    if (i % 6 == 5)
      EXPECT_TRUE(a < 1e-4f || a > 1.f - 1e-4f) << "frame " << i << ": " << a;
    else
      EXPECT_NEAR(a, want[i % 6], 1e-4f) << "frame " << i;
  }
  Time::SetTimeScale(0.f);
  world.Frame(1.f / 60.f);
  EXPECT_FLOAT_EQ(Time::FixedStepAlpha(), alphas.back()) << "held while the clock stands still";
  Time::SetTimeScale(1.f);
}

TEST(Time, FixedStepsFollowScaledTime) {
  PhaseLog log;
  World world;
  LoggingSystem system(log);
  world.AddSystem(&system);
  for (int i = 0; i < 60; ++i) world.Frame(1.f / 60.f);
  // 60 frames of 1/60 s make one second, which holds 50 steps of 0.02 s.
  EXPECT_EQ(system.steps, 50);
  EXPECT_NEAR(Time::TimeSinceStart(), 1.0, 1e-5);
  EXPECT_EQ(Time::FrameCount(), 60u);

  Time::SetTimeScale(0);
  for (int i = 0; i < 60; ++i) world.Frame(1.f / 60.f);
  EXPECT_EQ(system.steps, 50);  // frozen
  EXPECT_NEAR(Time::TimeSinceStart(), 1.0, 1e-5);
  EXPECT_NEAR(Time::UnscaledTime(), 2.0, 1e-5);
  EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.f);
  EXPECT_NEAR(Time::UnscaledDeltaTime(), 1.f / 60.f, 1e-7);

  Time::SetTimeScale(0.5f);
  for (int i = 0; i < 40; ++i) world.Frame(0.02f);
  // 40 frames of 0.02 s at half speed are 0.4 s of scaled time, so 20 steps join the earlier 50.
  EXPECT_EQ(system.steps, 70);
  Time::SetTimeScale(-3);
  // A negative scale is stored as zero.
  EXPECT_FLOAT_EQ(Time::TimeScale(), 0.f);
  world.RemoveSystem(&system);
}

TEST(Time, CatchUpIsCappedAndLongFramesAreClamped) {
  PhaseLog log;
  World world;
  LoggingSystem system(log);
  world.AddSystem(&system);
  world.Frame(5.f);  // a hitch: counts as maximumDeltaTime (0.25 s), at most 5 steps run
  // The clamped 0.25 s would still hold 12 whole steps of 0.02 s, so the step cap is a second
  // limit on top of the clamp.
  EXPECT_EQ(system.steps, world.GetClock().maxCatchUpSteps);
  EXPECT_NEAR(Time::DeltaTime(), 0.25f, 1e-6);
  EXPECT_LT(world.GetClock().accumulator, Time::FixedDeltaTime());  // the backlog is dropped
  world.Frame(0.f);
  EXPECT_EQ(system.steps, 5);
  world.Frame(-1.f);  // nonsense input does not run time backwards
  // Unscaled time took the full 5 s of the hitch, without the clamp, and neither the zero nor the
  // negative frame changed it.
  EXPECT_NEAR(Time::UnscaledTime(), 5.0, 1e-6);
  world.RemoveSystem(&system);
}

TEST(Time, FrameLimiterWaitsForTheRestOfTheFrame) {
  FrameLimiter limiter;
  limiter.FrameStarted(10.0);
  // A frame at 60 per second lasts about 16.67 ms and 5 ms have passed, so about 11.67 ms remain.
  // A frame that is already late gives zero and not a negative wait, and a rate of -1 means no
  // waiting.
  EXPECT_NEAR(limiter.SecondsToWait(10.005, 60), 1.0 / 60 - 0.005, 1e-9);
  EXPECT_EQ(limiter.SecondsToWait(10.5, 60), 0.0);
  EXPECT_EQ(limiter.SecondsToWait(10.0, -1), 0.0);
  World world;
  Time::SetTargetFrameRate(30);
  EXPECT_EQ(Time::TargetFrameRate(), 30);
}

}  // namespace
