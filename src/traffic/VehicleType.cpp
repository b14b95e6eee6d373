/*
 * Turns a JSON list of vehicle types into VehicleType records and keeps one shared list for the
 * whole process. Data flows from file to text to JSON document to a local list, which reaches the
 * caller only when the entire document was accepted. Failures travel as text in the result's error
 * field, so an empty error means success, and a successful result holds at least one type. The
 * shared list is filled on first use under a mutex.
 */
#include "traffic/VehicleType.h"

#include <algorithm>
#include <mutex>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/AssetDirectory.h"
#include "engine/Diagnostics.h"
#include "engine/JsonFields.h"
#include "platform/FileSystem.h"

namespace traffic {
namespace {

using engine::JsonFields;
using nlohmann::json;

VehicleBody ReadBody(const JsonFields& r, const json& v, const std::string& at) {
  // The match is exact, case included: "van" gives VehicleBody::Van, while "Van" or a number falls
  // through to the failure below.
  static const std::pair<const char*, VehicleBody> kBodies[] = {{"car", VehicleBody::Car},
                                                                {"van", VehicleBody::Van},
                                                                {"pickup", VehicleBody::Pickup},
                                                                {"lorry", VehicleBody::Lorry},
                                                                {"bike", VehicleBody::Bike}};
  if (v.is_string())
    for (const auto& [name, body] : kBodies)
      if (v.get_ref<const std::string&>() == name) return body;
  // Fail must not return, since there is no body to hand back after it.
  r.Fail(at, R"(must be "car", "van", "pickup", "lorry" or "bike")");
}

VehicleType ReadType(const JsonFields& r, const json& v, const std::string& at) {
  VehicleType t;
  r.Object(v, at,
           {{"name", [&](const json& x, const std::string& a) { t.name = r.Name(x, a); }},
            {"length", r.Num(t.length, 0.5f, 30.f)},
            {"width", r.Num(t.width, 0.3f, 5.f)},
            {"height", r.Num(t.height, 0.5f, 6.f)},
            {"maxSpeed", r.Num(t.maxSpeed, 1.f, 60.f)},
            {"acceleration", r.Num(t.acceleration, 0.1f, 10.f)},
            {"deceleration", r.Num(t.deceleration, 0.1f, 15.f)},
            {"frequency", r.Num(t.frequency, 0.f, 100.f)},
            {"colour", r.Vec(t.bodyColour, 0.f, 1.f)},
            {"body", [&](const json& x, const std::string& a) { t.body = ReadBody(r, x, a); }},
            {"wheelRadius", r.Num(t.wheelRadius, 0.1f, 1.5f)},
            {"roofSign", r.Flag(t.roofSign)},
            {"sideStripe", r.Flag(t.sideStripe)}});
  // The name is the one field checked for presence after the walk, because the duplicate test in
  // ReadTypes relies on it.
  if (t.name.empty()) r.Fail(JsonFields::Child(at, "name"), "is missing");
  return t;
}

void ReadTypes(const JsonFields& r, const json& doc, std::vector<VehicleType>& types) {
  // The "types" handler sets this, so a document without that key is told apart from one whose
  // list is empty, which fails inside the handler.
  bool haveTypes = false;
  r.Object(doc, "",
           {{"comment", [](const json&, const std::string&) {}},
            {"types", [&](const json& v, const std::string& at) {
               if (!v.is_array() || v.empty()) r.Fail(at, "must be a list of at least one vehicle type");
               for (std::size_t i = 0; i < v.size(); ++i) {
                 const std::string item = JsonFields::Item(at, i);
                 VehicleType t = ReadType(r, v[i], item);
                 // Templates are named after the type, so two of one name would share one.
                 if (std::any_of(types.begin(), types.end(), [&](const VehicleType& o) { return o.name == t.name; }))
                   r.Fail(JsonFields::Child(item, "name"), fmt::format("'{}' is already a type", t.name));
                 // Added only after the name check, so a type is compared with earlier ones and a
                 // repeat is reported at its later position.
                 types.push_back(std::move(t));
               }
               haveTypes = true;
             }}});
  if (!haveTypes) r.Fail("types", "is missing");
}

}  // namespace

VehicleTypesResult ParseVehicleTypes(std::string_view text, std::string_view source) {
  VehicleTypesResult out;
  std::vector<VehicleType> types;
  const JsonFields r{std::string(source)};
  out.error = engine::ReadJson(text, source, [&](const json& doc) { ReadTypes(r, doc, types); });
  // If the third entry is bad, the two already read stay in the local list and are dropped with
  // it.
  if (out.error.empty()) out.types = std::move(types);
  return out;
}

VehicleTypesResult LoadVehicleTypesFile(const std::string& path) {
  platform::Result<std::string> text = platform::ReadFile(path);
  if (!text) {
    VehicleTypesResult out;
    out.error = fmt::format("{}: cannot be read", path);
    return out;
  }
  return ParseVehicleTypes(text.Value(), path);
}

std::string VehicleTypesFilePath() { return engine::AssetDirectory() + "/traffic/vehicle_types.json"; }

const std::vector<VehicleType>& DefaultVehicleTypes() {
  static std::mutex mutex;
  static std::vector<VehicleType> types;
  std::lock_guard<std::mutex> lock(mutex);
  // Empty doubles as "not loaded yet", since a successful parse never gives an empty list. After a
  // failed load the caller gets an empty list, and the next call reads the file and warns again.
  if (types.empty()) {
    VehicleTypesResult loaded = LoadVehicleTypesFile(VehicleTypesFilePath());
    if (loaded.error.empty())
      types = std::move(loaded.types);
    else
      engine::Warn("{}", loaded.error);
  }
  return types;
}

}  // namespace traffic
