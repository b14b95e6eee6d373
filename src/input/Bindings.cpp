#include "input/Bindings.h"

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "input/DefaultBindings.h"
#include "platform/Log.h"

namespace input {

namespace {

using nlohmann::json;

struct Reader {
  const std::string& source;
  std::string& error;

  bool Fail(const std::string& where, const std::string& what) {
    error = fmt::format("{}: {}: {}", source, where, what);
    return false;
  }

  bool Strings(const json& v, const std::string& where, std::vector<std::string>& out) {
    if (!v.is_array()) return Fail(where, "must be a list of names");
    for (const auto& s : v) {
      if (!s.is_string() || s.get<std::string>().empty()) return Fail(where, "must be a list of names");
      out.push_back(s.get<std::string>());
    }
    return true;
  }

  bool Number(const json& v, const std::string& where, float& out, float lo, float hi) {
    if (!v.is_number()) return Fail(where, "must be a number");
    const double d = v.get<double>();
    if (d < lo || d > hi) return Fail(where, fmt::format("must be between {} and {}", lo, hi));
    out = static_cast<float>(d);
    return true;
  }

  bool Button(const json& v, const std::string& where, ButtonBinding& b) {
    if (!v.is_object()) return Fail(where, "must be an object");
    for (const auto& [key, value] : v.items()) {
      const std::string at = where + "." + key;
      if (key == "keys") {
        if (!Strings(value, at, b.keys)) return false;
      } else if (key == "gamepad") {
        if (!Strings(value, at, b.gamepadButtons)) return false;
      } else {
        return Fail(at, "unknown field");
      }
    }
    return true;
  }

  bool Axis(const json& v, const std::string& where, AxisBinding& a) {
    if (!v.is_object()) return Fail(where, "must be an object");
    for (const auto& [key, value] : v.items()) {
      const std::string at = where + "." + key;
      bool ok = true;
      if (key == "positive") {
        ok = Strings(value, at, a.positiveKeys);
      } else if (key == "negative") {
        ok = Strings(value, at, a.negativeKeys);
      } else if (key == "positiveGamepad") {
        ok = Strings(value, at, a.positiveGamepadButtons);
      } else if (key == "negativeGamepad") {
        ok = Strings(value, at, a.negativeGamepadButtons);
      } else if (key == "gamepadAxis") {
        if (!value.is_string()) return Fail(at, "must be an axis name");
        a.gamepadAxis = value.get<std::string>();
      } else if (key == "invert") {
        if (!value.is_boolean()) return Fail(at, "must be true or false");
        a.invert = value.get<bool>();
      } else if (key == "deadZone") {
        ok = Number(value, at, a.deadZone, 0.f, 0.95f);
      } else if (key == "scale") {
        ok = Number(value, at, a.scale, -100.f, 100.f);
      } else if (key == "sensitivity") {
        ok = Number(value, at, a.sensitivity, 0.f, 1000.f);
      } else if (key == "gravity") {
        ok = Number(value, at, a.gravity, 0.f, 1000.f);
      } else {
        return Fail(at, "unknown field");
      }
      if (!ok) return false;
    }
    return true;
  }
};

}  // namespace

bool Bindings::Parse(const std::string& text, const std::string& source, Bindings& out, std::string& error) {
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) {
    error = source + ": not valid JSON";
    return false;
  }
  Reader r{source, error};
  if (!doc.is_object()) return r.Fail("top level", "must be an object");
  Bindings result;
  for (const auto& [key, value] : doc.items()) {
    if (key == "buttons") {
      if (!value.is_object()) return r.Fail("buttons", "must be an object");
      for (const auto& [name, b] : value.items()) {
        if (!r.Button(b, "buttons." + name, result.buttons[name])) return false;
      }
    } else if (key == "axes") {
      if (!value.is_object()) return r.Fail("axes", "must be an object");
      for (const auto& [name, a] : value.items()) {
        if (!r.Axis(a, "axes." + name, result.axes[name])) return false;
      }
    } else if (key != "comment") {
      return r.Fail(key, "unknown field");
    }
  }
  out = std::move(result);
  return true;
}

const Bindings& Bindings::Defaults() {
  static const Bindings defaults = [] {
    Bindings b;
    std::string error;
    if (!Parse(std::string(kDefaultBindingsJson), "built-in bindings.json", b, error)) {
      platform::LogError("input: {}", error);
    }
    return b;
  }();
  return defaults;
}

}  // namespace input
