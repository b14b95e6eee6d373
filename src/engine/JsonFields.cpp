/*
 * Reads JSON values into game fields with strict checks, and turns the first problem into one
 * message naming the source and the place. ReadJson parses the text and runs the caller's reader,
 * which uses either a table of Field setters through Object or the keyed getters built on Find.
 * Failed checks end in Fail, which throws JsonFieldError, and ReadJson catches that and returns
 * its text. Paths grow through Child and Item as reading goes deeper.
 */
#include "engine/JsonFields.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include <fmt/format.h>

namespace engine {

// Does not return, so callers use the value after a failed check's line without an else. An empty
// element is reported as "top level".
void JsonFields::Fail(std::string_view element, std::string_view problem) const {
  throw JsonFieldError(fmt::format("{}: {}: {}", m_source, element.empty() ? "top level" : element, problem));
}

// An empty field marks a path-style place, where the element alone already says where the value
// is.
void JsonFields::Fail(Place place, std::string_view problem) const {
  if (place.field.empty()) Fail(place.element, problem);
  Fail(place.element, fmt::format("field '{}' {}", place.field, problem));
}

// At the top level there is no leading dot: "" and "roads" give "roads", then "roads" and "width"
// give "roads.width".
std::string JsonFields::Child(std::string_view at, std::string_view key) {
  return at.empty() ? std::string(key) : fmt::format("{}.{}", at, key);
}

std::string JsonFields::Item(std::string_view at, std::size_t index) { return fmt::format("{}[{}]", at, index); }

// Compared as the float the game keeps, so a limit written in the file (0.95) is inside the range;
// a number beyond any float (1e300) is out of range before it is narrowed, since narrowing it is
// undefined.
float JsonFields::CheckNumber(const Json& v, Place place, float lo, float hi) const {
  // Type first: the conversion to double below would throw the library's own error, without the
  // place.
  if (!v.is_number()) Fail(place, "must be a number");
  const double d = v.get<double>();
  const bool fits = d >= -std::numeric_limits<float>::max() && d <= std::numeric_limits<float>::max();
  const float f = fits ? static_cast<float>(d) : 0.f;
  if (!fits || !(f >= lo && f <= hi)) {
    // A field of an element quotes the bad value; a path message sits beside it in the file.
    if (place.field.empty()) Fail(place, fmt::format("must be between {} and {}", lo, hi));
    // The raw JSON is quoted here because f is only a placeholder 0 when the number does not fit a
    // float.
    if (!fits) Fail(place, fmt::format("is {} but must be between {} and {}", v.dump(), lo, hi));
    Fail(place, fmt::format("is {} but must be between {} and {}", f, lo, hi));
  }
  return f;
}

bool JsonFields::IsWholeNumberIn(const Json& v, int lo, int hi) {
  if (v.is_number_unsigned()) {  // may be above any int64
    const std::uint64_t n = v.get<std::uint64_t>();
    // The hi >= 0 test comes before the cast, since a negative hi would become a huge unsigned
    // limit and let everything through. With lo -5 and hi 10, the value 3 passes: 3 <= 10, and lo
    // <= 0 needs no further test.
    return hi >= 0 && n <= static_cast<std::uint64_t>(hi) && (lo <= 0 || n >= static_cast<std::uint64_t>(lo));
  }
  // A number written as 3.0 is stored as floating point, so it is refused even though its value is
  // whole.
  if (!v.is_number_integer()) return false;
  const std::int64_t n = v.get<std::int64_t>();
  return n >= lo && n <= hi;
}

bool JsonFields::CheckBool(const Json& v, Place place) const {
  if (!v.is_boolean()) Fail(place, "must be true or false");
  return v.get<bool>();
}

float JsonFields::Number(const Json& v, const std::string& at, float lo, float hi) const {
  return CheckNumber(v, {at, {}}, lo, hi);
}

bool JsonFields::Bool(const Json& v, const std::string& at) const { return CheckBool(v, {at, {}}); }

std::string JsonFields::Name(const Json& v, const std::string& at) const {
  // The type test must come first, because get_ref throws on a value that is not a string.
  if (!v.is_string() || v.get_ref<const std::string&>().empty()) Fail(at, "must be a non-empty string");
  return v.get<std::string>();
}

std::vector<std::string> JsonFields::Names(const Json& v, const std::string& at) const {
  if (!v.is_array()) Fail(at, "must be a list of names");
  std::vector<std::string> names;
  for (const Json& s : v) {
    // One bad entry fails the whole list, while an empty list is accepted.
    if (!s.is_string() || s.get_ref<const std::string&>().empty()) Fail(at, "must be a list of names");
    names.push_back(s.get<std::string>());
  }
  return names;
}

glm::vec3 JsonFields::Vec3(const Json& v, const std::string& at, float lo, float hi) const {
  if (!v.is_array() || v.size() != 3) Fail(at, "must be a list of three numbers");
  glm::vec3 out;
  // Each number is checked under its own index, so a bad second one at "pos" is reported as
  // "pos[1]".
  for (int i = 0; i < 3; ++i)
    out[i] = Number(v[static_cast<std::size_t>(i)], Item(at, static_cast<std::size_t>(i)), lo, hi);
  return out;
}

// Driven by the keys in the file: each one must be in the table, but a table entry missing from
// the file is not an error and its setter does not run. Setters that ran before a failure keep
// their effect.
void JsonFields::Object(const Json& v, const std::string& at, const FieldTable& fields) const {
  if (!v.is_object()) Fail(at, "must be an object");
  for (const auto& [key, value] : v.items()) {
    const std::string path = Child(at, key);
    auto it = fields.find(key);
    if (it == fields.end()) Fail(path, "unknown field");
    it->second(value, path);
  }
}

// For objects whose keys are data rather than fixed field names, so no key is refused here; the
// callback gets the key, the value and the full path.
void JsonFields::Entries(const Json& v, const std::string& at, const Entry& read) const {
  if (!v.is_object()) Fail(at, "must be an object");
  for (const auto& [key, value] : v.items()) read(key, value, Child(at, key));
}

// The returned setter keeps a reference to out and the this pointer, so both must outlive the
// table it is put in. The limits are copied.
JsonFields::Field JsonFields::Num(float& out, float lo, float hi) const {
  return [this, &out, lo, hi](const Json& v, const std::string& at) { out = Number(v, at, lo, hi); };
}

JsonFields::Field JsonFields::Flag(bool& out) const {
  return [this, &out](const Json& v, const std::string& at) { out = Bool(v, at); };
}

JsonFields::Field JsonFields::Vec(glm::vec3& out, float lo, float hi) const {
  return [this, &out, lo, hi](const Json& v, const std::string& at) { out = Vec3(v, at, lo, hi); };
}

JsonFields::Field JsonFields::NameList(std::vector<std::string>& out) const {
  return [this, &out](const Json& v, const std::string& at) {
    // Names checks the whole list before anything is appended, so a bad list leaves out untouched.
    // Entries already in out are kept.
    std::vector<std::string> names = Names(v, at);
    out.insert(out.end(), names.begin(), names.end());
  };
}

void JsonFields::OnlyFields(const Json& obj, const std::string& element,
                            std::initializer_list<std::string_view> allowed) const {
  if (!obj.is_object()) Fail(element, "must be an object");
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    if (std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end())
      Fail(element, fmt::format("unknown field '{}'", it.key()));
  }
}

const JsonFields::Json* JsonFields::Find(const Json& obj, const std::string& element, std::string_view key,
                                         bool required) const {
  // A field that is present but null is still found, so the typed getters reject it instead of
  // using their fallback.
  auto it = obj.find(key);
  if (it != obj.end()) return &*it;
  if (required) Fail(element, fmt::format("missing field '{}'", key));
  return nullptr;
}

const JsonFields::Json& JsonFields::Required(const Json& obj, const std::string& element, std::string_view key) const {
  // The dereference is sound because Find with required set throws rather than returning null.
  return *Find(obj, element, key, true);
}

float JsonFields::Number(const Json& obj, const std::string& element, std::string_view key, float fallback, float lo,
                         float hi, bool required) const {
  const Json* v = Find(obj, element, key, required);
  // The fallback is returned as given, without a range check.
  return v ? CheckNumber(*v, {element, key}, lo, hi) : fallback;
}

int JsonFields::Integer(const Json& obj, const std::string& element, std::string_view key, int fallback, int lo, int hi,
                        bool required) const {
  const Json* v = Find(obj, element, key, required);
  if (!v) return fallback;
  // Kept apart from the range test so that 2.5 is reported as not whole rather than out of range.
  if (!v->is_number_integer()) Fail(Place{element, key}, "must be a whole number");
  if (!IsWholeNumberIn(*v, lo, hi))
    Fail(Place{element, key}, fmt::format("is {} but must be between {} and {}", v->dump(), lo, hi));
  // The range check has already limited the value to int bounds, so nothing is lost here.
  return v->get<int>();
}

bool JsonFields::Bool(const Json& obj, const std::string& element, std::string_view key, bool fallback) const {
  const Json* v = Find(obj, element, key, false);
  return v ? CheckBool(*v, {element, key}) : fallback;
}

std::string JsonFields::String(const Json& obj, const std::string& element, std::string_view key,
                               const std::string& fallback, bool required) const {
  const Json* v = Find(obj, element, key, required);
  if (!v) return fallback;
  // Unlike Name, this accepts an empty string.
  if (!v->is_string()) Fail(Place{element, key}, "must be text");
  return v->get<std::string>();
}

// Returns an empty string on success and the error message otherwise. Whatever read stored before
// failing stays stored, so callers should discard partial results. Exceptions of other types pass
// through to the caller.
std::string ReadJson(std::string_view text, std::string_view source,
                     const std::function<void(const nlohmann::json&)>& read) {
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::parse_error& e) {
    return fmt::format("{}: not valid JSON: {}", source, e.what());
  }
  try {
    read(doc);
  } catch (const JsonFieldError& e) {
    // Fail has already put the source in front, unlike the library errors below.
    return e.what();
  } catch (const nlohmann::json::exception& e) {
    return fmt::format("{}: {}", source, e.what());
  }
  return {};
}

}  // namespace engine
