#pragma once
// Every preference key the game uses, with its options and default, in one table. Keys that end
// in a decimal index ("EscortCarRoute" + i) are written here as their prefix with the valid index
// range. Read and write them through Prefs (Prefs.h), whose accessors keep every value inside its
// options, so no reader can index out of range with a hand-edited or foreign value.
#include <string_view>

namespace flow::prefkeys {

// One key (or family of indexed keys): the value range the game understands and the default when
// the key is absent or cannot be used.
struct PrefKey {
  std::string_view name;  // the key, or the prefix of an indexed key
  int minValue;           // smallest option
  int maxValue;           // largest option
  int defaultValue;       // when absent
  int indexCount = 0;     // indexed keys: name + "0" .. name + (indexCount - 1); 0 for plain keys
  // Out-of-range values: true = take the nearest option (ordered scales such as quality), false =
  // take the default (choices without an order, such as a car).
  bool clampToNearest = true;
};

// Settings (the settings screen).
inline constexpr PrefKey kQuality{"Quality", 0, 3, 2};
inline constexpr PrefKey kSteerMode{"SteerMode", 0, 2, 0, 0, false};
inline constexpr PrefKey kTraffic{"Traffic", 0, 3, 1};
inline constexpr PrefKey kShadow{"Shadow", 0, 1, 0};
inline constexpr PrefKey kBGM{"BGM", 0, 1, 1};
inline constexpr PrefKey kSFX{"SFX", 0, 1, 1};
// Shown as n/100; the slider offers 0..100, anything more or less is taken to the nearest end.
inline constexpr PrefKey kSensitivity{"Sensitivity", 0, 100, 100};
// Advertising: 1 shows interstitials and offers rewarded videos, 0 shows no ad at all (and the
// HUD hides its buttons that pay with a video). AdmobManager::SetAdsEnabled is the toggle.
inline constexpr PrefKey kAds{"Ads", 0, 1, 1};

// Menu choices.
inline constexpr PrefKey kGameMode{"GameMode", 0, 1, 0, 0, false};              // 0 free, 1 escort
inline constexpr PrefKey kEscortCarType{"EscortCarType", 0, 2, 0, 0, false};    // President, Governor, Tour Bus
inline constexpr PrefKey kFreeCarRoute{"FreeCarRoute", 0, 1, 0, 0, false};      // JAKARTA, BANDUNG
inline constexpr PrefKey kEscortCarRoute{"EscortCarRoute", 0, 1, 0, 3, false};  // + escort type
inline constexpr PrefKey kEscortCarTrack{"EscortCarTrack", 0, 1, 0, 3, false};  // + escort type
inline constexpr PrefKey kEscortCarLevel{"EscortCarLevel", 0, 7, 2, 3};         // + escort type
inline constexpr PrefKey kSelectedCar{"SelectedCar", 0, 2, 0, 0, false};
inline constexpr PrefKey kSelectedCarSkin{"SelectedCarSkin", 0, 4, 0, 3, false};  // + car; 4 = livery
inline constexpr PrefKey kPlayerPhoto{"PlayerPhoto", 0, 1, 0, 0, false};

// The whole table, for checks over every key (the state dump, tests, a repair pass).
inline constexpr PrefKey kAll[] = {
    kQuality,
    kSteerMode,
    kTraffic,
    kShadow,
    kBGM,
    kSFX,
    kSensitivity,
    kAds,
    kGameMode,
    kEscortCarType,
    kFreeCarRoute,
    kEscortCarRoute,
    kEscortCarTrack,
    kEscortCarLevel,
    kSelectedCar,
    kSelectedCarSkin,
    kPlayerPhoto,
};

}  // namespace flow::prefkeys
