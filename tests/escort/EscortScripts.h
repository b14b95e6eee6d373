#pragma once
// The openings the escort binary tests share. EscortDriveFromMenu: from the main menu through the mode panel into an
// escort drive of one type and convoy size on a route and track, traffic off unless asked for,
// until the convoy stands placed at the start.
#include <string>

#include <fmt/core.h>

namespace testing_support {

inline std::string EscortDriveFromMenu(int type, int level, int route = 0, int track = 0, int traffic = 0) {
  return fmt::format(
      "until /activeScene == \"Main Menu\" 60\n"
      "pref Traffic {4}\n"
      "pref EscortCarType {0}\n"
      "pref EscortCarLevel{0} {1}\n"
      "pref EscortCarRoute{0} {2}\n"
      "pref EscortCarTrack{0} {3}\n"
      "tap \"Play\"\n"
      "tap \"Escort Mode\"\n"
      "tap \"Escort Drive\"\n"
      "frames 1\n"
      "until /activeScene == \"Escort Mode\" 60\n"
      "until /loading/visible == false 300\n"
      "until /convoy/placed == true 10\n",
      type, level, route, track, traffic);
}

// From the main menu through the mode panel into a free drive, until Jakarta is in and the
// loading screen gone.
inline std::string FreeDriveFromMenu() {
  return "until /activeScene == \"Main Menu\" 60\n"
         "tap \"Play\"\n"
         "tap \"Free Mode\"\n"
         "tap \"Free Drive\"\n"
         "frames 1\n"
         "until /activeScene == \"Escort Mode\" 60\n"
         "until /loading/visible == false 300\n"
         "until /scenes/1 == \"Environtment 1\" 1\n";
}

}  // namespace testing_support
