/*
 * Converts the player profile to JSON and back, and lays the JSON out as text in a fixed key
 * order. Writing keeps absent members as null, and reading accepts null for them again. Reading is
 * strict: a wrong type, a number out of range or an unknown key stops it with a message, and the
 * caller's profile is replaced only when the whole object was accepted.
 */
#include "profile/ProfileJson.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include <fmt/core.h>

namespace profile {

namespace {

using nlohmann::json;

json FlagsToJson(const std::optional<std::vector<bool>>& flags) {
  if (!flags) return nullptr;
  json a = json::array();
  for (const bool b : *flags) a.push_back(b);
  return a;
}

// The shortest text that reads back as the same float, so 0.1f shows as 0.1, not as the
// double nearest to it.
json FloatToJson(float f) {
  // JSON has no NaN or infinity. Both become null, which reads back as NaN.
  if (!std::isfinite(f)) return nullptr;
  return std::strtod(fmt::format("{}", f).c_str(), nullptr);
}

bool FlagsFromJson(const json& j, std::string_view key, std::optional<std::vector<bool>>& out, std::string& error) {
  // The comma expressions here and below set the output or the error and then return the value
  // after the comma.
  if (j.is_null()) return out.reset(), true;
  if (!j.is_array()) return error = fmt::format("'{}' must be an array of booleans or null", key), false;
  std::vector<bool> flags;
  flags.reserve(j.size());
  for (const auto& e : j) {
    if (!e.is_boolean()) return error = fmt::format("'{}' must hold only true or false", key), false;
    flags.push_back(e.get<bool>());
  }
  // Assigned after the loop, so a bad element leaves the output as it was.
  out = std::move(flags);
  return true;
}

bool IntFromJson(const json& j, std::string_view key, std::int32_t& out, std::string& error) {
  // Unsigned values are compared as unsigned, since 18446744073709551615 read as a signed 64-bit
  // number would turn into -1 and pass. A number written as 3.0 is a float to the parser and is
  // refused.
  if (!j.is_number_integer() ||
      (j.is_number_unsigned() ? j.get<std::uint64_t>() > std::uint64_t{std::numeric_limits<std::int32_t>::max()}
                              : (j.get<std::int64_t>() < std::numeric_limits<std::int32_t>::min() ||
                                 j.get<std::int64_t>() > std::numeric_limits<std::int32_t>::max())))
    return error = fmt::format("'{}' must be a whole number that fits 32 bits", key), false;
  out = static_cast<std::int32_t>(j.get<std::int64_t>());
  return true;
}

bool StringFromJson(const json& j, std::string_view key, std::optional<std::string>& out, std::string& error) {
  if (j.is_null()) return out.reset(), true;
  if (!j.is_string()) return error = fmt::format("'{}' must be a string or null", key), false;
  out = j.get<std::string>();
  return true;
}

}  // namespace

json PlayerDataToJson(const PlayerData& p) {
  json j = json::object();
  j["version"] = p.version ? json(*p.version) : json(nullptr);
  j["name"] = p.name ? json(*p.name) : json(nullptr);
  j["coin"] = p.coin;
  j["point"] = p.point;
  j["rank"] = p.rank;
  j["unlocked"] = FlagsToJson(p.unlocked);
  if (p.skinData) {
    json skins = json::array();
    // A missing record and a record without flags are both written as null, and both read back as
    // a missing record.
    for (const auto& s : *p.skinData) skins.push_back(s ? FlagsToJson(s->unlocked) : json(nullptr));
    j["skinData"] = std::move(skins);
  } else {
    j["skinData"] = nullptr;
  }
  j["fuel"] = FloatToJson(p.fuel);
  return j;
}

std::string FormatPlayerDataJson(const json& j) {
  // A json object sorts its keys by name, so the file's order is given here. A key not in this
  // list is left out of the text, so a new member must be added here as well as in both
  // conversions.
  static constexpr const char* kOrder[] = {"version", "name", "coin", "point", "rank", "unlocked", "skinData", "fuel"};
  // Invalid UTF-8, for instance in the name, is replaced in the output; the default handler would
  // throw.
  auto text = [](const json& v) { return v.dump(-1, ' ', false, json::error_handler_t::replace); };
  std::string out = "{\n";
  bool first = true;
  for (const char* key : kOrder) {
    if (!j.contains(key)) continue;
    out += first ? "" : ",\n";
    first = false;
    const json& v = j.at(key);
    out += fmt::format("  \"{}\": ", key);
    // One car slot per line keeps the file readable. An empty array goes through the other branch
    // and prints as [].
    if (std::string_view(key) == "skinData" && v.is_array() && !v.empty()) {
      out += "[\n";
      for (std::size_t i = 0; i < v.size(); ++i) out += "    " + text(v[i]) + (i + 1 < v.size() ? ",\n" : "\n");
      out += "  ]";
    } else {
      out += text(v);
    }
  }
  return out + "\n}\n";
}

bool PlayerDataFromJson(const json& j, PlayerData& out, std::string& error) {
  if (!j.is_object()) return error = "the profile must be a JSON object", false;
  // Filled separately so that a failure leaves out untouched. Keys absent from the JSON keep the
  // zero values of a default PlayerData, not those of a new profile.
  PlayerData p;
  for (const auto& [key, value] : j.items()) {
    bool ok = true;
    if (key == "version") {
      ok = StringFromJson(value, key, p.version, error);
    } else if (key == "name") {
      ok = StringFromJson(value, key, p.name, error);
    } else if (key == "coin") {
      ok = IntFromJson(value, key, p.coin, error);
    } else if (key == "point") {
      ok = IntFromJson(value, key, p.point, error);
    } else if (key == "rank") {
      ok = IntFromJson(value, key, p.rank, error);
    } else if (key == "unlocked") {
      ok = FlagsFromJson(value, key, p.unlocked, error);
    } else if (key == "skinData") {
      if (value.is_null()) {
        p.skinData.reset();
      } else if (!value.is_array()) {
        error = "'skinData' must be an array or null";
        ok = false;
      } else {
        auto& skins = p.skinData.emplace();
        // Stops at the first bad record. The index goes into the message, as in 'skinData[3]'.
        for (std::size_t i = 0; ok && i < value.size(); ++i) {
          std::optional<std::vector<bool>> flags;
          ok = FlagsFromJson(value[i], fmt::format("skinData[{}]", i), flags, error);
          skins.push_back(flags ? std::optional<SkinData>(SkinData{std::move(flags)}) : std::nullopt);
        }
      }
    } else if (key == "fuel") {
      if (value.is_null()) {
        p.fuel = std::numeric_limits<float>::quiet_NaN();
      } else if (!value.is_number()) {
        error = "'fuel' must be a number (or null for not-a-number)";
        // Checked as a double before narrowing, because converting a value such as 1e39 to float
        // is undefined.
        ok = false;
      } else if (const double d = value.get<double>(); std::fabs(d) > std::numeric_limits<float>::max()) {
        error = "'fuel' is out of the range of a float";
        ok = false;
      } else {
        p.fuel = static_cast<float>(d);
      }
    } else {
      // A misspelt key is reported instead of being silently dropped.
      error = fmt::format("unknown key '{}'", key);
      ok = false;
    }
    if (!ok) return false;
  }
  out = std::move(p);
  return true;
}

}  // namespace profile
