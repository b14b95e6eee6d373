#pragma once
// StateDump: named sections that higher layers add to the automation state dump.
//   StateDump::Register("profile", [] { return nlohmann::json{{"coins", coins}}; });
//   nlohmann::json state = StateDump::Collect();   // {"profile": {...}, ...}
// Sections are collected in name order; a section that throws is reported as {"error": what}.
// An extension adds the keys of its object to a section another owner registers (the section
// is made of the extensions alone while that owner is absent):
//   StateDump::Extend("player", "equipment", [] { return nlohmann::json{{"engineOn", on}}; });
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace engine {

class StateDump {
 public:
  using Section = std::function<nlohmann::json()>;
  static void Register(std::string section, Section collect);  // replaces a section of that name
  static void Unregister(const std::string& section);
  // Extensions of a section, by their own name; an empty function removes one.
  static void Extend(const std::string& section, const std::string& name, Section collect);
  static nlohmann::json Collect();
};

}  // namespace engine
