#pragma once
// Names the pictures F12 saves after the local date and time they were taken, so a later run
// never overwrites an earlier one: "patroli-20261225-142233.png", then "-2", "-3" ... when that
// second already has a picture. Game's F12 handler calls it.
#include <ctime>
#include <functional>
#include <string>

namespace app {

// The file name (no folder) for a picture taken at localTime; taken(name) says a name is in use.
std::string ScreenshotFileName(const std::tm& localTime, const std::function<bool(const std::string&)>& taken);

// The local wall-clock time now, for ScreenshotFileName.
std::tm LocalTimeNow();

}  // namespace app
