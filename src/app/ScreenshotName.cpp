#include "app/ScreenshotName.h"

#include <chrono>

#include <fmt/core.h>

namespace app {

std::string ScreenshotFileName(const std::tm& localTime, const std::function<bool(const std::string&)>& taken) {
  const std::string stem =
      fmt::format("patroli-{:04}{:02}{:02}-{:02}{:02}{:02}", localTime.tm_year + 1900, localTime.tm_mon + 1,
                  localTime.tm_mday, localTime.tm_hour, localTime.tm_min, localTime.tm_sec);
  std::string name = stem + ".png";
  // A second holds only so many key presses; the bound keeps a predicate that always says
  // "taken" from looping for ever.
  for (int n = 2; taken && taken(name) && n < 10000; ++n) name = fmt::format("{}-{}.png", stem, n);
  return name;
}

std::tm LocalTimeNow() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

}  // namespace app
