/*
 * Reads and sets the current World's Clock, looked up anew on each call, and works out how long
 * the app should wait to hold its frame rate. The setters for step lengths ignore a value that is
 * not positive and finite and keep the old one, so FixedStepAlpha gets no zero divisor through
 * them.
 */
#include "engine/Time.h"

#include <algorithm>
#include <cmath>

#include "engine/World.h"

namespace engine {
namespace {
Clock& C() { return World::Instance().GetClock(); }
}  // namespace

float Time::DeltaTime() {
  const Clock& c = C();
  return c.inFixedStep ? c.fixedDeltaTime : c.deltaTime;
}
float Time::UnscaledDeltaTime() { return C().unscaledDeltaTime; }
float Time::FixedDeltaTime() { return C().fixedDeltaTime; }
void Time::SetFixedDeltaTime(float seconds) {
  if (seconds > 0 && std::isfinite(seconds)) C().fixedDeltaTime = seconds;
}
float Time::TimeScale() { return C().timeScale; }
// Unlike the step lengths, a bad scale is not ignored: NaN or infinity becomes 0, which freezes
// game time.
void Time::SetTimeScale(float scale) { C().timeScale = std::isfinite(scale) ? std::max(0.f, scale) : 0.f; }
double Time::TimeSinceStart() { return C().time; }
double Time::UnscaledTime() { return C().unscaledTime; }
double Time::FixedTime() { return C().fixedTime; }
uint64_t Time::FrameCount() { return C().frameCount; }
int Time::TargetFrameRate() { return C().targetFrameRate; }
void Time::SetTargetFrameRate(int framesPerSecond) { C().targetFrameRate = framesPerSecond; }
float Time::MaximumDeltaTime() { return C().maximumDeltaTime; }
void Time::SetMaximumDeltaTime(float seconds) {
  if (seconds > 0 && std::isfinite(seconds)) C().maximumDeltaTime = seconds;
}
bool Time::InFixedTimeStep() { return C().inFixedStep; }
// With 0.005 s left over and a 0.02 s step this is 0.25; a backlog longer than a step is capped at
// 1.
float Clock::FixedStepAlpha() const { return static_cast<float>(std::clamp(accumulator / fixedDeltaTime, 0.0, 1.0)); }

float Time::FixedStepAlpha() { return C().FixedStepAlpha(); }

double FrameLimiter::SecondsToWait(double now, int targetFrameRate) const {
  if (targetFrameRate <= 0) return 0;
  // At 50 frames per second a frame has 0.02 s, so 0.015 s already spent leaves 0.005 s to wait.
  double wait = 1.0 / targetFrameRate - (now - m_frameStart);
  return wait > 0 ? wait : 0;
}

}  // namespace engine
