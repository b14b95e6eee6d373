/*
 * Turns typed calls into MS-NRBF bytes appended to the caller's vector. Record methods push a
 * one-byte tag and then their fields through the raw value writers, so Int32 and String fix the
 * layout of ids, counts and names. Class and array records stop where their values begin, and the
 * caller must follow with as many values as were declared. No id, count or order is checked here,
 * and bytes already written are not revisited.
 */
#include "profile/nrbf/Writer.h"

#include <cstring>

namespace nrbf {

void Writer::Int32(std::int32_t v) {
  // Shifting the unsigned copy gives little-endian bytes whatever the host's byte order: -2
  // becomes FE FF FF FF.
  const auto u = static_cast<std::uint32_t>(v);
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
                             static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
  m_out.insert(m_out.end(), b, b + 4);
}

void Writer::Int64(std::int64_t v) {
  const auto u = static_cast<std::uint64_t>(v);
  for (int i = 0; i < 8; ++i) m_out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

void Writer::Single(float v) {
  std::uint32_t u = 0;
  // Copies the bit pattern instead of converting the value, so 1.0f (0x3F800000) goes out as 00 00
  // 80 3F.
  std::memcpy(&u, &v, sizeof u);
  Int32(static_cast<std::int32_t>(u));
}

void Writer::Double(double v) {
  std::int64_t u = 0;
  std::memcpy(&u, &v, sizeof u);
  Int64(u);
}

void Writer::String(std::string_view text) {
  auto length = static_cast<std::uint32_t>(text.size());
  // Seven bits per byte, lowest first, with the top bit set while more follow. A length of 300
  // gives AC 02: 300 & 0x7F is 0x2C, plus 0x80, then 300 >> 7 is 2. An empty text is a single 00.
  while (length >= 0x80) {
    m_out.push_back(static_cast<std::uint8_t>(length | 0x80));
    length >>= 7;
  }
  m_out.push_back(static_cast<std::uint8_t>(length));
  m_out.insert(m_out.end(), text.begin(), text.end());
}

void Writer::Header(std::int32_t rootId, std::int32_t headerId, std::int32_t major, std::int32_t minor) {
  Record(RecordType::SerializedStreamHeader);
  Int32(rootId);
  Int32(headerId);
  Int32(major);
  Int32(minor);
}

void Writer::Library(std::int32_t id, std::string_view name) {
  Record(RecordType::BinaryLibrary);
  Int32(id);
  String(name);
}

// Writes the extra data that a type byte calls for, which may be nothing. Only the spec fields
// that belong to the type are read.
void Writer::TypeInfo(const MemberSpec& spec) {
  switch (spec.type) {
    case BinaryType::Primitive:
    case BinaryType::PrimitiveArray: Byte(static_cast<std::uint8_t>(spec.primitive)); break;
    case BinaryType::SystemClass: String(spec.className); break;
    case BinaryType::Class:
      String(spec.className);
      Int32(spec.libraryId);
      break;
    case BinaryType::String:
    case BinaryType::Object:
    case BinaryType::ObjectArray:
    case BinaryType::StringArray: break;
  }
}

void Writer::TypedMembers(std::span<const MemberSpec> members) {
  Int32(static_cast<std::int32_t>(members.size()));
  // The format stores members by column: all names, then all type bytes, then all extra data.
  // Merging the loops would interleave them and break readers. An Int32 primitive followed by a
  // String member yields two type bytes but just one extra byte.
  for (const auto& m : members) String(m.name);
  for (const auto& m : members) Byte(static_cast<std::uint8_t>(m.type));
  for (const auto& m : members) TypeInfo(m);
}

void Writer::ClassWithMembersAndTypes(std::int32_t id, std::string_view name, std::span<const MemberSpec> members,
                                      std::int32_t libraryId) {
  Record(RecordType::ClassWithMembersAndTypes);
  Int32(id);
  String(name);
  TypedMembers(members);
  // The library id comes after the member data, not beside the class name.
  Int32(libraryId);
}

void Writer::SystemClassWithMembersAndTypes(std::int32_t id, std::string_view name,
                                            std::span<const MemberSpec> members) {
  Record(RecordType::SystemClassWithMembersAndTypes);
  Int32(id);
  String(name);
  TypedMembers(members);
}

void Writer::ClassWithMembers(std::int32_t id, std::string_view name, std::span<const std::string_view> members,
                              std::int32_t libraryId) {
  Record(RecordType::ClassWithMembers);
  Int32(id);
  String(name);
  Int32(static_cast<std::int32_t>(members.size()));
  for (const auto m : members) String(m);
  Int32(libraryId);
}

void Writer::SystemClassWithMembers(std::int32_t id, std::string_view name, std::span<const std::string_view> members) {
  Record(RecordType::SystemClassWithMembers);
  Int32(id);
  String(name);
  Int32(static_cast<std::int32_t>(members.size()));
  for (const auto m : members) String(m);
}

void Writer::ClassWithId(std::int32_t id, std::int32_t metadataId) {
  Record(RecordType::ClassWithId);
  Int32(id);
  // Names an earlier class record by its object id, so member names and types are not repeated.
  Int32(metadataId);
}

void Writer::ObjectString(std::int32_t id, std::string_view text) {
  Record(RecordType::BinaryObjectString);
  Int32(id);
  String(text);
}

void Writer::MemberReference(std::int32_t id) {
  Record(RecordType::MemberReference);
  Int32(id);
}

void Writer::ObjectNull() { Record(RecordType::ObjectNull); }

void Writer::ObjectNullMultiple256(std::uint8_t count) {
  Record(RecordType::ObjectNullMultiple256);
  Byte(count);
}

void Writer::ObjectNullMultiple(std::int32_t count) {
  Record(RecordType::ObjectNullMultiple);
  Int32(count);
}

void Writer::NullRun(std::uint32_t count) {
  if (count == 0) return;
  if (count == 1) {
    ObjectNull();
  } else if (count < 256) {
    ObjectNullMultiple256(static_cast<std::uint8_t>(count));
  } else {
    ObjectNullMultiple(static_cast<std::int32_t>(count));
  }
}

void Writer::MemberPrimitiveTyped(PrimitiveType type) {
  Record(RecordType::MemberPrimitiveTyped);
  Byte(static_cast<std::uint8_t>(type));
}

void Writer::ArraySinglePrimitive(std::int32_t id, std::int32_t length, PrimitiveType type) {
  Record(RecordType::ArraySinglePrimitive);
  Int32(id);
  Int32(length);
  Byte(static_cast<std::uint8_t>(type));
}

void Writer::ArraySingleObject(std::int32_t id, std::int32_t length) {
  Record(RecordType::ArraySingleObject);
  Int32(id);
  Int32(length);
}

void Writer::ArraySingleString(std::int32_t id, std::int32_t length) {
  Record(RecordType::ArraySingleString);
  Int32(id);
  Int32(length);
}

void Writer::BinaryArray(std::int32_t id, std::int32_t length, const MemberSpec& element) {
  const std::int32_t lengths[1] = {length};
  BinaryArray(id, ArrayShape::Single, lengths, {}, element);
}

void Writer::BinaryArray(std::int32_t id, ArrayShape shape, std::span<const std::int32_t> lengths,
                         std::span<const std::int32_t> lowerBounds, const MemberSpec& element) {
  Record(RecordType::BinaryArray);
  Int32(id);
  Byte(static_cast<std::uint8_t>(shape));
  // This rank is the sole count in the record, so an offset shape needs exactly one lower bound
  // per length.
  Int32(static_cast<std::int32_t>(lengths.size()));
  for (const auto len : lengths) Int32(len);
  if (shape == ArrayShape::SingleOffset || shape == ArrayShape::JaggedOffset || shape == ArrayShape::RectangularOffset)
    for (const auto lb : lowerBounds) Int32(lb);
  Byte(static_cast<std::uint8_t>(element.type));
  // The element's name is not written; its type byte and extra data are enough.
  TypeInfo(element);
}

void Writer::MessageEnd() { Record(RecordType::MessageEnd); }

}  // namespace nrbf
