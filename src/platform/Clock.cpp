#include "platform/Clock.h"

#include <chrono>
#include <thread>

#if PATROLI_PLATFORM_WEB
#include "platform/web/Page.h"
#endif

namespace platform {

double MonotonicSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void SleepSeconds(double seconds) {
#if PATROLI_PLATFORM_WEB
  // The page only shows a frame and delivers input while the game has given control back.
  web::Yield(seconds);
  return;
#endif
  if (seconds <= 0.0) return;
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace platform
