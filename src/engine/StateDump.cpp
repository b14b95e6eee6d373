#include "engine/StateDump.h"

#include <exception>
#include <map>

namespace engine {
namespace {
std::map<std::string, StateDump::Section>& Sections() {
  static std::map<std::string, StateDump::Section> sections;
  return sections;
}
}  // namespace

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
  return out;
}

}  // namespace engine
