#pragma once
// Appends MS-NRBF records to a byte buffer, byte for byte as the .NET formatter lays them out.
// It writes what it is told: choosing ids and the order of records is the caller's job.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "profile/nrbf/Records.h"

namespace nrbf {

// A member's declared type, as written in a ClassWithMembersAndTypes record.
struct MemberSpec {
  std::string_view name;
  BinaryType type = BinaryType::Object;
  PrimitiveType primitive = PrimitiveType::Null;  // Primitive, PrimitiveArray
  std::string_view className = {};                // Class, SystemClass
  std::int32_t libraryId = 0;                     // Class
};

class Writer {
 public:
  explicit Writer(std::vector<std::uint8_t>& out) : m_out(out) {}

  void Header(std::int32_t rootId, std::int32_t headerId = -1, std::int32_t major = 1, std::int32_t minor = 0);
  void Library(std::int32_t id, std::string_view name);
  void ClassWithMembersAndTypes(std::int32_t id, std::string_view name, std::span<const MemberSpec> members,
                                std::int32_t libraryId);
  void SystemClassWithMembersAndTypes(std::int32_t id, std::string_view name, std::span<const MemberSpec> members);
  // Untyped class records: every member value that follows is a record.
  void ClassWithMembers(std::int32_t id, std::string_view name, std::span<const std::string_view> members,
                        std::int32_t libraryId);
  void SystemClassWithMembers(std::int32_t id, std::string_view name, std::span<const std::string_view> members);
  void ClassWithId(std::int32_t id, std::int32_t metadataId);
  void ObjectString(std::int32_t id, std::string_view text);
  void MemberReference(std::int32_t id);
  void ObjectNull();
  void ObjectNullMultiple256(std::uint8_t count);
  void ObjectNullMultiple(std::int32_t count);
  // `count` consecutive null array elements, grouped the way the .NET formatter groups them:
  // one ObjectNull, a run of 2..255 as ObjectNullMultiple256, longer runs as ObjectNullMultiple.
  void NullRun(std::uint32_t count);
  void MemberPrimitiveTyped(PrimitiveType type);  // the value follows with Int32(), Single() ...
  // The element values follow raw (Boolean(), Int32() ...).
  void ArraySinglePrimitive(std::int32_t id, std::int32_t length, PrimitiveType type);
  void ArraySingleObject(std::int32_t id, std::int32_t length);
  void ArraySingleString(std::int32_t id, std::int32_t length);
  // One-dimensional BinaryArray of shape Single; elements follow as records (or raw primitives).
  void BinaryArray(std::int32_t id, std::int32_t length, const MemberSpec& element);
  // Any shape; `lowerBounds` is written only for the *Offset shapes.
  void BinaryArray(std::int32_t id, ArrayShape shape, std::span<const std::int32_t> lengths,
                   std::span<const std::int32_t> lowerBounds, const MemberSpec& element);
  void MessageEnd();

  // Raw values.
  void Byte(std::uint8_t v) { m_out.push_back(v); }
  void Boolean(bool v) { m_out.push_back(v ? 1 : 0); }
  void Int32(std::int32_t v);
  void Int64(std::int64_t v);
  void Single(float v);
  void Double(double v);
  void String(std::string_view text);  // 7-bit length prefix, then the UTF-8 bytes

 private:
  void Record(RecordType type) { m_out.push_back(static_cast<std::uint8_t>(type)); }
  void TypedMembers(std::span<const MemberSpec> members);
  void TypeInfo(const MemberSpec& spec);

  std::vector<std::uint8_t>& m_out;
};

}  // namespace nrbf
