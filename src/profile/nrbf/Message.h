#pragma once
// A parsed MS-NRBF message: every record of the stream turned into objects and values, with
// references already resolved to object indices. Knows nothing about the classes it holds; the
// game's save file maps it onto its own records.
//
// Storage is flat (one vector each for objects, values, strings, raw primitive bytes) so that a
// small message parses with a handful of allocations and a hostile one cannot make us allocate
// more than a few times its own size.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "profile/nrbf/Records.h"

namespace nrbf {

inline constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// Fixed bounds the reader enforces on top of "never past the end of the buffer".
struct Limits {
  std::size_t maxInputBytes = std::size_t{16} << 20;
  std::uint32_t maxDepth = 64;         // nesting of records written inline inside values
  std::uint32_t maxValues = 1u << 20;  // member and element slots across the whole message
  std::uint32_t maxRank = 32;          // dimensions of one array (the runtime's own maximum)
};

enum class ValueKind : std::uint8_t { Null, Primitive, Object };

// One member or array element. Primitives keep their raw bits; objects (strings, classes,
// arrays) are indices into Message::objects, whether they stood inline or were referenced.
struct Value {
  ValueKind kind = ValueKind::Null;
  PrimitiveType type = PrimitiveType::Null;  // Primitive only
  std::uint32_t index = 0;                   // Object: object index; Decimal: string index
  std::uint64_t bits = 0;                    // Primitive: value (signed ones sign-extended, floats as IEEE bits)

  bool IsNull() const { return kind == ValueKind::Null; }
  bool IsPrimitive(PrimitiveType t) const { return kind == ValueKind::Primitive && type == t; }
  bool IsObject() const { return kind == ValueKind::Object; }
  bool AsBoolean() const { return bits != 0; }
  std::int32_t AsInt32() const { return static_cast<std::int32_t>(bits); }
  std::int64_t AsInt64() const { return static_cast<std::int64_t>(bits); }
  std::uint64_t AsUInt64() const { return bits; }
  float AsSingle() const;
  double AsDouble() const;
};

enum class ObjectKind : std::uint8_t {
  Class,           // a class record (any of the five class record kinds)
  String,          // BinaryObjectString
  PrimitiveArray,  // ArraySinglePrimitive, or a BinaryArray of a primitive type
  Array,           // ArraySingleObject, ArraySingleString, or a BinaryArray of non-primitives
};

struct MemberType {
  BinaryType binaryType = BinaryType::Object;
  PrimitiveType primitive = PrimitiveType::Null;  // Primitive and PrimitiveArray
  std::string className;                          // Class and SystemClass
  std::int32_t libraryId = 0;                     // Class
};

// Member names and (when the record carried them) member types. Shared by every ClassWithId
// record that points back at the record that defined it.
struct ClassInfo {
  std::string name;
  std::int32_t libraryId = 0;  // 0 for system classes
  bool isSystem = false;
  bool hasTypes = false;
  std::vector<std::string> memberNames;
  std::vector<MemberType> memberTypes;  // empty unless hasTypes
};

// Shape of a BinaryArray record. Arrays from the ArraySingle* records have none: they are
// one-dimensional with a lower bound of 0.
struct ArrayInfo {
  ArrayShape shape = ArrayShape::Single;
  std::vector<std::int32_t> lengths;
  std::vector<std::int32_t> lowerBounds;  // empty unless an *Offset shape
  MemberType element;
};

struct Library {
  std::int32_t id = 0;
  std::string name;
};

struct Object {
  ObjectKind kind = ObjectKind::Class;
  RecordType record = RecordType::ClassWithMembersAndTypes;
  std::int32_t id = 0;
  std::uint32_t recordOffset = 0;   // where its record starts in the stream
  std::uint32_t info = 0;           // Class: class index; String: string index; PrimitiveArray: PrimitiveType
  std::uint32_t first = 0;          // first value slot, or first byte of a fixed-size primitive array
  std::uint32_t count = 0;          // members or elements
  std::uint32_t arrayInfo = kNone;  // BinaryArray only
};

class Message {
 public:
  std::int32_t rootId = 0;
  std::int32_t headerId = 0;
  std::int32_t majorVersion = 0;
  std::int32_t minorVersion = 0;
  std::size_t endOffset = 0;   // first byte after the MessageEnd record
  std::uint32_t root = kNone;  // index of the root object

  std::vector<Object> objects;
  std::vector<Value> values;
  std::vector<std::uint8_t> bytes;  // element bytes of fixed-size primitive arrays
  std::vector<std::string> strings;
  std::vector<ClassInfo> classes;
  std::vector<ArrayInfo> arrays;
  std::vector<Library> libraries;
  std::vector<std::pair<std::int32_t, std::uint32_t>> idIndex;  // sorted (id, object index)

  const Object* Root() const { return root == kNone ? nullptr : &objects[root]; }
  const Object* FindById(std::int32_t id) const;
  const Object& Deref(const Value& v) const { return objects[v.index]; }

  // Class objects.
  const ClassInfo& ClassOf(const Object& object) const { return classes[object.info]; }
  std::string_view ClassName(const Object& object) const { return classes[object.info].name; }
  // The member with this name, or nothing when the class has no such member.
  std::optional<Value> Member(const Object& object, std::string_view name) const;

  // Strings (also the text of a Decimal primitive).
  std::string_view Text(const Object& stringObject) const { return strings[stringObject.info]; }
  std::string_view DecimalText(const Value& v) const { return strings[v.index]; }

  // Arrays of either kind: element i in storage order (row-major for rectangular arrays).
  Value Element(const Object& array, std::uint32_t i) const;
  // The raw element bytes of an array of a fixed-size primitive type (empty for others).
  std::span<const std::uint8_t> ElementBytes(const Object& primitiveArray) const;
  PrimitiveType ElementPrimitive(const Object& primitiveArray) const {
    return static_cast<PrimitiveType>(primitiveArray.info);
  }
  // One dimension and a lower bound of 0, as a plain T[] of the runtime is.
  bool IsVector(const Object& array) const;
  std::string_view ElementClassName(const Object& array) const;  // Class element type, else empty
};

struct ParseError {
  std::size_t offset = 0;
  std::string reason;
};

struct ParseResult {
  std::optional<Message> message;
  ParseError error;
  bool Ok() const { return message.has_value(); }
};

// Parses one whole message. Stops at MessageEnd; anything after it is ignored.
ParseResult Parse(std::span<const std::uint8_t> data, const Limits& limits = {});

}  // namespace nrbf
