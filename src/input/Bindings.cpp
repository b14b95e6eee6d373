/*
 * Turns the text of a bindings table into the maps of a Bindings value. Parse walks the document
 * through nested field readers: the top level picks the section, r.Entries passes on each named
 * entry, and ReadButton or ReadAxis writes its fields straight into the struct it is given.
 * Defaults runs the same path over the table built into the binary and keeps the result for the
 * life of the program.
 */
#include "input/Bindings.h"

#include <nlohmann/json.hpp>

#include "engine/JsonFields.h"
#include "input/DefaultBindings.h"
#include "platform/Log.h"

namespace input {

namespace {

using nlohmann::json;

void ReadButton(const engine::JsonFields& r, const json& v, const std::string& at, ButtonBinding& b) {
  r.Object(v, at, {{"keys", r.NameList(b.keys)}, {"gamepad", r.NameList(b.gamepadButtons)}});
}

// The deadZone range stops at 0.95, which leaves at least a twentieth of the travel for
// ApplyDeadZone to rescale.
void ReadAxis(const engine::JsonFields& r, const json& v, const std::string& at, AxisBinding& a) {
  r.Object(v, at,
           {{"positive", r.NameList(a.positiveKeys)},
            {"negative", r.NameList(a.negativeKeys)},
            {"positiveGamepad", r.NameList(a.positiveGamepadButtons)},
            {"negativeGamepad", r.NameList(a.negativeGamepadButtons)},
            {"gamepadAxis",
             [&](const json& x, const std::string& field) {
               // Checked first so that the error names the field; get<std::string> on another type
               // would throw the library's own message.
               if (!x.is_string()) r.Fail(field, "must be an axis name");
               a.gamepadAxis = x.get<std::string>();
             }},
            {"invert", r.Flag(a.invert)},
            {"deadZone", r.Num(a.deadZone, 0.f, 0.95f)},
            {"scale", r.Num(a.scale, -100.f, 100.f)},
            {"sensitivity", r.Num(a.sensitivity, 0.f, 1000.f)},
            {"gravity", r.Num(a.gravity, 0.f, 1000.f)}});
}

}  // namespace

bool Bindings::Parse(const std::string& text, const std::string& source, Bindings& out, std::string& error) {
  // Filled apart from out, so a table that fails halfway leaves the caller's bindings as they
  // were.
  Bindings result;
  const engine::JsonFields r(source);
  error = engine::ReadJson(text, source, [&](const json& doc) {
    r.Object(doc, "",
             {{"buttons",
               [&](const json& v, const std::string& at) {
                 r.Entries(v, at, [&](const std::string& name, const json& b, const std::string& entry) {
                   // operator[] starts a new entry from the struct's default values.
                   ReadButton(r, b, entry, result.buttons[name]);
                 });
               }},
              {"axes",
               [&](const json& v, const std::string& at) {
                 r.Entries(v, at, [&](const std::string& name, const json& a, const std::string& entry) {
                   ReadAxis(r, a, entry, result.axes[name]);
                 });
               }},
              {"comment", [](const json&, const std::string&) {}}});
  });
  if (!error.empty()) return false;
  out = std::move(result);
  return true;
}

const Bindings& Bindings::Defaults() {
  static const Bindings defaults = [] {
    Bindings b;
    std::string error;
    if (!Parse(std::string(kDefaultBindingsJson), "built-in bindings.json", b, error)) {
      // A failed Parse has not touched b, so the game carries on with an empty table.
      platform::LogError("input: {}", error);
    }
    return b;
  }();
  return defaults;
}

}  // namespace input
