#pragma once
// The one reader of our JSON data files (vehicle tuning, key bindings, road maps, traffic
// types): typed, range-checked fields, and every problem as one line "file: element: problem".
// A problem throws JsonFieldError from inside the reading; ReadJson parses the text, runs the
// loader's reading and hands back that line, so no loader lets an exception out.
//
// A value is named in one of two ways, as the files' messages always have been:
//  - by its path: the element is where the value sits and the problem says what is wrong
//      Number(v, "engine.idleRpm", 100, 5000)   -> "car.json: engine.idleRpm: must be between 100 and 5000"
//      Object(v, "engine", {{"idleRpm", Num(idle, 100, 5000)}})   (a table of the fields an object may have)
//  - as a field of a named element: the problem names the field and quotes a bad number
//      Number(road, "roads[4] 'thamrin'", "speed", 50, 5, 130)
//        -> "map.json: roads[4] 'thamrin': field 'speed' is 200 but must be between 5 and 130"
#include <functional>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

namespace engine {

// Thrown by JsonFields; what() is the whole line, file first.
class JsonFieldError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class JsonFields {
 public:
  using Json = nlohmann::json;
  // Reads one value found at path `at`.
  using Field = std::function<void(const Json& value, const std::string& at)>;
  using FieldTable = std::map<std::string, Field, std::less<>>;
  // Reads one entry of an object whose keys are names chosen by the file ("buttons": {"Sirine": ...}).
  using Entry = std::function<void(const std::string& key, const Json& value, const std::string& at)>;

  explicit JsonFields(std::string source) : m_source(std::move(source)) {}
  const std::string& Source() const { return m_source; }

  // An empty element reads "top level".
  [[noreturn]] void Fail(std::string_view element, std::string_view problem) const;

  // Paths: "engine" + "idleRpm" -> "engine.idleRpm", "" + "name" -> "name"; "axles" + 2 -> "axles[2]".
  static std::string Child(std::string_view at, std::string_view key);
  static std::string Item(std::string_view at, std::size_t index);

  // ---- Values by path.
  float Number(const Json& v, const std::string& at, float lo, float hi) const;
  bool Bool(const Json& v, const std::string& at) const;
  std::string Name(const Json& v, const std::string& at) const;                // a non-empty string
  std::vector<std::string> Names(const Json& v, const std::string& at) const;  // a list of them
  glm::vec3 Vec3(const Json& v, const std::string& at, float lo, float hi) const;
  // Runs the table's reader on each field; any field the table lacks is "at.key: unknown field",
  // so a misspelt field never silently keeps its default.
  void Object(const Json& v, const std::string& at, const FieldTable& fields) const;
  void Entries(const Json& v, const std::string& at, const Entry& read) const;
  // Table readers that store into `out`.
  Field Num(float& out, float lo, float hi) const;
  Field Flag(bool& out) const;
  Field Vec(glm::vec3& out, float lo, float hi) const;
  Field NameList(std::vector<std::string>& out) const;

  // True when v is a whole number from lo to hi, compared before anything narrows it to an int,
  // so 4294967297 is out of range rather than wrapped round to 1. For loaders that read whole
  // numbers out of lists and word their own message.
  static bool IsWholeNumberIn(const Json& v, int lo, int hi);

  // ---- Fields of a named element; a missing optional field gives `fallback`.
  void OnlyFields(const Json& obj, const std::string& element, std::initializer_list<std::string_view> allowed) const;
  const Json& Required(const Json& obj, const std::string& element, std::string_view key) const;
  float Number(const Json& obj, const std::string& element, std::string_view key, float fallback, float lo, float hi,
               bool required = false) const;
  int Integer(const Json& obj, const std::string& element, std::string_view key, int fallback, int lo, int hi,
              bool required = false) const;
  bool Bool(const Json& obj, const std::string& element, std::string_view key, bool fallback) const;
  std::string String(const Json& obj, const std::string& element, std::string_view key, const std::string& fallback,
                     bool required = false) const;

 private:
  // Where a value sits: with `field` set, the value is that field of `element`.
  struct Place {
    std::string_view element;
    std::string_view field;
  };
  [[noreturn]] void Fail(Place place, std::string_view problem) const;
  float CheckNumber(const Json& v, Place place, float lo, float hi) const;
  bool CheckBool(const Json& v, Place place) const;
  const Json* Find(const Json& obj, const std::string& element, std::string_view key, bool required) const;

  std::string m_source;
};

// Parses `text` and runs `read` on the document. Returns the first problem as one line naming
// `source` ("source: not valid JSON: ...", or a JsonFieldError's line), empty on success.
std::string ReadJson(std::string_view text, std::string_view source,
                     const std::function<void(const nlohmann::json&)>& read);

}  // namespace engine
