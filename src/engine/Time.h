#pragma once
// Game time. The World owns one Clock and advances it once per frame from the unscaled frame time
// it is given; Time's static accessors read the current World's clock.
//   Time::DeltaTime()          scaled seconds of this frame (FixedDeltaTime() inside a fixed step)
//   Time::UnscaledDeltaTime()  real seconds of this frame
//   Time::TimeScale()/SetTimeScale(s)  0 freezes game time, fixed steps and WaitSeconds
//   Time::TimeSinceStart()     scaled seconds since start; UnscaledTime() real seconds
//   Time::FixedDeltaTime()     0.02 s by default; FixedTime() game time of the fixed steps
//   Time::FrameCount(), TargetFrameRate()/SetTargetFrameRate(fps)
// FrameLimiter turns the target frame rate into a wait the app performs with its own clock.
#include <cstdint>

namespace engine {

// The clock state of one World. Plain data so tests and the loop can read it directly.
struct Clock {
  double time = 0;              // s, scaled, frame start
  double unscaledTime = 0;      // s
  double fixedTime = 0;         // s, scaled, advanced by fixed steps
  double accumulator = 0;       // s of scaled time not yet consumed by fixed steps
  float deltaTime = 0;          // s
  float unscaledDeltaTime = 0;  // s
  float timeScale = 1;
  float fixedDeltaTime = 0.02f;    // s
  float maximumDeltaTime = 0.25f;  // s; a longer frame counts as this long in game time
  int maxCatchUpSteps = 5;         // fixed steps at most per frame; the rest of a backlog is dropped
  uint64_t frameCount = 0;
  int targetFrameRate = -1;  // frames per second; <= 0 means unlimited
  bool inFixedStep = false;
  int fixedStepsThisFrame = 0;

  // How far game time has run past the last fixed step, as a fraction 0..1 of a step: what is
  // drawn sits that far between the poses before and after the last step.
  float FixedStepAlpha() const;
};

class Time {
 public:
  static float DeltaTime();
  static float UnscaledDeltaTime();
  static float FixedDeltaTime();
  static void SetFixedDeltaTime(float seconds);
  static float TimeScale();
  static void SetTimeScale(float scale);  // negative values count as 0
  static double TimeSinceStart();
  static double UnscaledTime();
  static double FixedTime();
  static uint64_t FrameCount();
  static int TargetFrameRate();
  static void SetTargetFrameRate(int framesPerSecond);
  static float MaximumDeltaTime();
  static void SetMaximumDeltaTime(float seconds);
  static bool InFixedTimeStep();
  // Fraction of a fixed step left in the accumulator, for interpolating drawn poses.
  static float FixedStepAlpha();
};

// Frame limiter for the app's loop: call FrameStarted(now) at the top of a frame and sleep for
// SecondsToWait(now) at its end. Times are seconds on any monotonic clock.
class FrameLimiter {
 public:
  void FrameStarted(double now) { m_frameStart = now; }
  double SecondsToWait(double now, int targetFrameRate) const;

 private:
  double m_frameStart = 0;
};

}  // namespace engine
