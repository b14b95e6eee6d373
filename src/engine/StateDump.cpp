/*
 * Gathers JSON from registered collectors into one object. Collect runs the sections first and
 * then merges the extensions' keys into their results, so an extension wins where both write the
 * same key. A std::exception from one collector becomes an error entry and the others still run.
 */
#include "engine/StateDump.h"

#include <exception>
#include <map>

namespace engine {
namespace {
// A static inside the function is built on first use, so static initialisers in other files can
// already register.
std::map<std::string, StateDump::Section>& Sections() {
  static std::map<std::string, StateDump::Section> sections;
  return sections;
}
// section -> extension name -> collector
std::map<std::string, std::map<std::string, StateDump::Section>>& Extensions() {
  static std::map<std::string, std::map<std::string, StateDump::Section>> extensions;
  return extensions;
}
}  // namespace

void StateDump::Extend(const std::string& section, const std::string& name, Section collect) {
  if (collect) {
    Extensions()[section][name] = std::move(collect);
    return;
  }
  auto it = Extensions().find(section);
  if (it == Extensions().end()) return;
  it->second.erase(name);
  // An emptied section is dropped, or Collect would still output an empty object for it.
  if (it->second.empty()) Extensions().erase(it);
}

void StateDump::Register(std::string section, Section collect) {
  if (!collect) {
    Unregister(section);
    return;
  }
  Sections()[std::move(section)] = std::move(collect);
}

void StateDump::Unregister(const std::string& section) { Sections().erase(section); }

nlohmann::json StateDump::Collect() {
  nlohmann::json out = nlohmann::json::object();
  // Copy first: a section may register or unregister others while it runs.
  auto sections = Sections();
  for (auto& [name, collect] : sections) {
    try {
      out[name] = collect();
    } catch (const std::exception& e) {
      out[name] = nlohmann::json{{"error", e.what()}};
    }
  }
  auto extensions = Extensions();
  for (auto& [section, parts] : extensions) {
    nlohmann::json& target = out[section];
    // The entry is null when no owner registered the section; anything but an object is replaced
    // so that keys can be added. {"coins": 3} extended by {"engineOn": true} ends up with both
    // keys.
    if (!target.is_object()) target = nlohmann::json::object();
    for (auto& [part, collect] : parts) {
      try {
        nlohmann::json extra = collect();
        if (extra.is_object())
          for (auto& [key, value] : extra.items()) target[key] = value;
      } catch (const std::exception& e) {
        target[part] = nlohmann::json{{"error", e.what()}};
      }
    }
  }
  return out;
}

}  // namespace engine
