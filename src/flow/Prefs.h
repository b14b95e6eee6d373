#pragma once
// Typed access to the integer preference store through the key table (PrefKeys.h). Every read
// keeps the value inside the key's options: an absent key gives its default; a value outside the
// options (hand-edited, or left by another version of the game) gives the nearest option or the
// default, as the key says, and is logged once per key and value. Writes store what they are
// given, so a setting's own rules decide what an unknown option does.
//   int quality = Prefs::Get(prefkeys::kQuality);
//   int level = Prefs::Get(prefkeys::kEscortCarLevel, escortType);
//   Prefs::Set(prefkeys::kBGM, 0);
#include <string>

#include "flow/PrefKeys.h"

namespace platform {
class Preferences;
}

namespace flow {

class Prefs {
 public:
  using PrefKey = prefkeys::PrefKey;

  // The full key text: the name, with the decimal index appended for indexed keys.
  static std::string KeyName(const PrefKey& key, int index = 0);

  static int Get(const PrefKey& key);
  // Indexed keys; an index outside the key's range is taken to the nearest one (and logged).
  static int Get(const PrefKey& key, int index);
  // The stored value or `absentValue` when the key is absent; still kept inside the options.
  static int GetOr(const PrefKey& key, int absentValue);
  static bool Has(const PrefKey& key, int index = 0);
  static void Set(const PrefKey& key, int value);
  static void Set(const PrefKey& key, int index, int value);

  // The rule itself, for any stored value: inside the options it is kept, outside it becomes the
  // nearest option or the default. `changed` tells whether it had to be replaced.
  static int Sanitize(const PrefKey& key, int value, bool* changed = nullptr);

  // The store these accessors use (the platform's store unless a test points them elsewhere).
  static platform::Preferences& Store();
  static void UseStore(platform::Preferences* store);

 private:
  static int ReadChecked(const PrefKey& key, const std::string& name, int absentValue);
};

}  // namespace flow
