/*
 * Builds key names and forces every value read into its key's options. Both Get overloads and
 * GetOr go through ReadChecked, which takes the stored or the absent value and passes it to
 * Sanitize. Indexed reads and writes share ClampIndex, so a bad index reaches the same entry
 * either way. Reading never writes back: a bad stored value stays in the store until the next Set.
 */
#include "flow/Prefs.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <utility>

#include <fmt/core.h>

#include "platform/Log.h"
#include "platform/Preferences.h"

namespace flow {
namespace {

platform::Preferences* g_store = nullptr;

// One warning per key and bad value for the whole run, however often a reader asks.
bool FirstReport(const std::string& what, int value) {
  static std::mutex mutex;
  static std::set<std::pair<std::string, int>> reported;
  std::lock_guard lock(mutex);
  // emplace reports true only for a pair not seen before; the set is shared by all callers, hence
  // the lock.
  return reported.emplace(what, value).second;
}

int ClampIndex(const prefkeys::PrefKey& key, int index) {
  if (key.indexCount <= 0) return 0;
  // With three entries, index 5 becomes 2 and -1 becomes 0.
  int clamped = std::clamp(index, 0, key.indexCount - 1);
  if (clamped != index && FirstReport(fmt::format("{}#index", key.name), index))
    platform::LogWarn("preferences: {} has no entry {} (0..{}); using {}", key.name, index, key.indexCount - 1,
                      clamped);
  return clamped;
}

}  // namespace

platform::Preferences& Prefs::Store() { return g_store ? *g_store : platform::Preferences::Instance(); }
// The pointer is kept, not owned, so the store must outlive its use here; null goes back to the
// platform's store.
void Prefs::UseStore(platform::Preferences* store) { g_store = store; }

std::string Prefs::KeyName(const PrefKey& key, int index) {
  if (key.indexCount <= 0) return std::string(key.name);
  return fmt::format("{}{}", key.name, index);
}

int Prefs::Sanitize(const PrefKey& key, int value, bool* changed) {
  int result = value;
  // For example, 7 becomes 3 for Quality (0..3, nearest) but 0 for SteerMode (0..2, default).
  if (value < key.minValue || value > key.maxValue)
    result = key.clampToNearest ? std::clamp(value, key.minValue, key.maxValue) : key.defaultValue;
  if (changed) *changed = result != value;
  return result;
}

int Prefs::ReadChecked(const PrefKey& key, const std::string& name, int absentValue) {
  platform::Preferences& store = Store();
  // The absent value is checked as well, because GetOr takes it from its caller.
  if (!store.HasKey(name)) return Sanitize(key, absentValue);
  int stored = store.GetInt(name);
  bool changed = false;
  int value = Sanitize(key, stored, &changed);
  if (changed && FirstReport(name, stored))
    platform::LogWarn("preferences: {}={} is not one of its options ({}..{}); using {}", name, stored, key.minValue,
                      key.maxValue, value);
  return value;
}

int Prefs::Get(const PrefKey& key) { return ReadChecked(key, KeyName(key, 0), key.defaultValue); }

int Prefs::Get(const PrefKey& key, int index) {
  return ReadChecked(key, KeyName(key, ClampIndex(key, index)), key.defaultValue);
}

int Prefs::GetOr(const PrefKey& key, int absentValue) { return ReadChecked(key, KeyName(key, 0), absentValue); }

bool Prefs::Has(const PrefKey& key, int index) { return Store().HasKey(KeyName(key, ClampIndex(key, index))); }

void Prefs::Set(const PrefKey& key, int value) { Store().SetInt(KeyName(key, 0), value); }

void Prefs::Set(const PrefKey& key, int index, int value) {
  Store().SetInt(KeyName(key, ClampIndex(key, index)), value);
}

}  // namespace flow
