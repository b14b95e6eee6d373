#pragma once
// StateDump: named sections that higher layers add to the automation state dump.
//   StateDump::Register("profile", [] { return nlohmann::json{{"coins", coins}}; });
//   nlohmann::json state = StateDump::Collect();   // {"profile": {...}, ...}
// Sections are collected in name order; a section that throws is reported as {"error": what}.
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace engine {

class StateDump {
 public:
  using Section = std::function<nlohmann::json()>;
  static void Register(std::string section, Section collect);  // replaces a section of that name
  static void Unregister(const std::string& section);
  static nlohmann::json Collect();
};

}  // namespace engine
