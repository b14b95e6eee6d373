#pragma once
// Wall time for the main loop's frame limiter and measurements; game time lives in the engine.

namespace platform {

// Seconds on a monotonic clock from an arbitrary origin.
double MonotonicSeconds();

// Sleeps the calling thread; returns at once for zero or negative durations.
void SleepSeconds(double seconds);

}  // namespace platform
