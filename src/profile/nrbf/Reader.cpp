// The MS-NRBF reader. One pass over the stream, recursive only for records written inline inside
// values (bounded by Limits::maxDepth); every count is checked against the bytes that remain
// and against the fixed limits before anything is allocated for it.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include <fmt/core.h>

#include "profile/nrbf/Message.h"

namespace nrbf {

namespace {

// Builds the number from shifts, so the result does not depend on the host's byte order: 2C 01 00
// 00 gives 0x2C + (0x01 << 8) = 300. `n` may be at most 8, since a shift by 64 bits or more is
// undefined.
std::uint64_t LoadLE(const std::uint8_t* p, std::size_t n) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < n; ++i) v |= std::uint64_t{p[i]} << (8 * i);
  return v;
}

// A fixed-size primitive from its stream bytes (PrimitiveSize(type) of them).
Value DecodeFixed(PrimitiveType type, const std::uint8_t* p) {
  Value v;
  v.kind = ValueKind::Primitive;
  v.type = type;
  const std::size_t n = PrimitiveSize(type);
  v.bits = LoadLE(p, n);
  // LoadLE fills the upper bytes with zeros, which would make a negative Int32 look like a large
  // positive number in 64 bits. Narrowing and widening again copies the sign: FF FF FF FF becomes
  // -1 in both AsInt32 and AsInt64. Types outside these cases keep their bits as loaded.
  switch (type) {
    case PrimitiveType::SByte:
      v.bits = static_cast<std::uint64_t>(std::int64_t{static_cast<std::int8_t>(v.bits)});
      break;
    case PrimitiveType::Int16:
      v.bits = static_cast<std::uint64_t>(std::int64_t{static_cast<std::int16_t>(v.bits)});
      break;
    case PrimitiveType::Int32:
      v.bits = static_cast<std::uint64_t>(std::int64_t{static_cast<std::int32_t>(v.bits)});
      break;
    default: break;
  }
  return v;
}

// These shapes carry one lower bound per dimension in the stream, right after the lengths.
bool IsArrayShapeWithOffsets(ArrayShape s) {
  return s == ArrayShape::SingleOffset || s == ArrayShape::JaggedOffset || s == ArrayShape::RectangularOffset;
}

// A reference met during the pass, kept until Finish because its target may stand later in the
// stream. `slot` is an index into Message::values, which stays valid while that vector grows;
// `offset` is where the reference record starts, for the error text.
struct PendingRef {
  std::uint32_t slot;
  std::int32_t id;
  std::uint32_t offset;
};

// Holds the cursor over the input and fills the Message as it goes. The reading methods return
// false once m_error is set, and callers pass that straight up, so parsing stops at the first
// error. The input, the limits and the message are borrowed and must outlive the parser, and one
// parser serves one Run.
class Parser {
 public:
  Parser(std::span<const std::uint8_t> in, const Limits& limits, Message& msg)
      : m_in(in), m_limits(limits), m_msg(msg) {}

  bool Run();
  const ParseError& Error() const { return m_error; }

 private:
  // m_pos advances only after a check that the bytes exist, so it cannot pass the end and this
  // subtraction cannot wrap.
  std::size_t Remaining() const { return m_in.size() - m_pos; }

  bool Fail(std::size_t offset, std::string reason) {
    m_error.offset = offset;
    m_error.reason = std::move(reason);
    return false;
  }
  bool Need(std::size_t n, std::string_view what) {
    if (Remaining() >= n) return true;
    return Fail(m_pos, fmt::format("truncated: {} needs {} bytes, {} left", what, n, Remaining()));
  }
  bool U8(std::uint8_t& out, std::string_view what) {
    if (!Need(1, what)) return false;
    out = m_in[m_pos++];
    return true;
  }
  bool I32(std::int32_t& out, std::string_view what) {
    if (!Need(4, what)) return false;
    out = static_cast<std::int32_t>(static_cast<std::uint32_t>(LoadLE(&m_in[m_pos], 4)));
    m_pos += 4;
    return true;
  }
  // A count that must be >= 0; `what` names it in the error.
  bool Count(std::int32_t& out, std::string_view what) {
    const std::size_t at = m_pos;
    if (!I32(out, what)) return false;
    if (out < 0) return Fail(at, fmt::format("{} is negative ({})", what, out));
    return true;
  }
  bool ReadString(std::string& out, std::string_view what);
  // Gives one object a contiguous block, so its item i stays at first + i even when nested objects
  // add their own blocks behind it. `n` is tested alone before the sum to keep the addition small.
  // New slots start as Null, which null runs rely on. The resize may move the vector, so callers
  // keep indices, not pointers or references.
  bool ReserveSlots(std::uint32_t n, std::uint32_t& first, std::size_t at) {
    const std::size_t used = m_msg.values.size();
    if (n > m_limits.maxValues || used + n > m_limits.maxValues)
      return Fail(at, fmt::format("message holds more than {} members and elements", m_limits.maxValues));
    first = static_cast<std::uint32_t>(used);
    m_msg.values.resize(used + n);
    return true;
  }

  bool ReadLibrary(std::size_t at);
  bool ReadObjectRecord(std::uint8_t type, std::size_t at, std::uint32_t depth, std::uint32_t& index);
  bool ReadClassRecord(std::uint8_t type, std::size_t at, std::uint32_t depth, std::uint32_t& index);
  bool ReadTypeInfo(BinaryType bt, MemberType& out, std::string_view what);
  bool ReadArrayRecord(std::uint8_t type, std::size_t at, std::uint32_t depth, std::uint32_t& index);
  bool ReadPrimitiveElements(std::uint32_t index, std::uint32_t count, PrimitiveType type, std::size_t at);
  bool ReadRecordElements(std::uint32_t index, std::uint32_t count, std::uint32_t depth);
  bool ReadValue(std::uint32_t slot, std::uint32_t depth, std::uint32_t maxRun, std::uint32_t& run);
  bool ReadPrimitive(PrimitiveType type, Value& out, std::string_view what);
  bool CheckLibrary(std::int32_t libraryId, std::string_view className, std::size_t at);
  // Callers add an object before reading what it contains, so object indices follow the order in
  // which records start in the stream. It returns an index because a nested object may make the
  // vector reallocate.
  std::uint32_t AddObject(ObjectKind kind, std::uint8_t record, std::int32_t id, std::size_t at) {
    Object o;
    o.kind = kind;
    o.record = static_cast<RecordType>(record);
    o.id = id;
    o.recordOffset = static_cast<std::uint32_t>(at);
    m_msg.objects.push_back(o);
    return static_cast<std::uint32_t>(m_msg.objects.size() - 1);
  }
  bool Finish();

  std::span<const std::uint8_t> m_in;
  std::size_t m_pos = 0;
  const Limits& m_limits;
  Message& m_msg;
  ParseError m_error;
  std::unordered_map<std::int32_t, std::uint32_t> m_metadata;  // class record id -> class index
  std::unordered_map<std::int32_t, std::uint32_t> m_libraryIndex;
  std::vector<PendingRef> m_refs;
};

// The length prefix holds seven bits per byte, lowest first, and a set high bit means another byte
// follows: AC 02 is 0x2C + (2 << 7) = 300. Five bytes can carry 35 bits, hence the 64-bit length.
bool Parser::ReadString(std::string& out, std::string_view what) {
  const std::size_t at = m_pos;
  std::uint64_t length = 0;
  for (int i = 0;; ++i) {
    std::uint8_t b = 0;
    if (!U8(b, what)) return false;
    length |= std::uint64_t{b & 0x7Fu} << (7 * i);
    if ((b & 0x80u) == 0) break;
    if (i == 4) return Fail(at, fmt::format("length prefix of {} is longer than 5 bytes", what));
  }
  // Compared before the text is assigned, so a claimed length that the input cannot back costs no
  // allocation.
  if (length > Remaining())
    return Fail(at, fmt::format("{} is {} bytes long but only {} bytes are left", what, length, Remaining()));
  out.assign(reinterpret_cast<const char*>(&m_in[m_pos]), static_cast<std::size_t>(length));
  m_pos += static_cast<std::size_t>(length);
  return true;
}

bool Parser::ReadPrimitive(PrimitiveType type, Value& out, std::string_view what) {
  const std::size_t at = m_pos;
  // A size above zero means the width is fixed by the type. Char and Decimal vary in width and are
  // handled below.
  if (const std::size_t n = PrimitiveSize(type); n > 0) {
    if (!Need(n, what)) return false;
    out = DecodeFixed(type, &m_in[m_pos]);
    m_pos += n;
    return true;
  }
  out = Value{};
  out.kind = ValueKind::Primitive;
  out.type = type;
  // A Char is stored as UTF-8, and the lead byte tells how many continuation bytes follow, each
  // adding six bits. E2 82 AC starts with 0x02, becomes 0x82 after the second byte and 0x20AC
  // after the third.
  if (type == PrimitiveType::Char) {
    std::uint8_t lead = 0;
    if (!U8(lead, what)) return false;
    std::size_t extra = 0;
    std::uint32_t cp = lead;
    if (lead < 0x80) {
      extra = 0;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, cp = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, cp = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, cp = lead & 0x07u;
    } else {
      return Fail(at, fmt::format("{} is not a UTF-8 character (lead byte 0x{:02X})", what, lead));
    }
    for (std::size_t i = 0; i < extra; ++i) {
      std::uint8_t b = 0;
      if (!U8(b, what)) return false;
      if ((b & 0xC0) != 0x80) return Fail(at, fmt::format("{} is not a UTF-8 character", what));
      cp = (cp << 6) | (b & 0x3Fu);
    }
    out.bits = cp;
    return true;
  }
  // A Decimal travels as text. The text goes into the shared string table and the value keeps its
  // index there, so `bits` stays 0 and DecimalText is the way to read it.
  if (type == PrimitiveType::Decimal) {
    std::string text;
    if (!ReadString(text, what)) return false;
    out.index = static_cast<std::uint32_t>(m_msg.strings.size());
    m_msg.strings.push_back(std::move(text));
    return true;
  }
  return Fail(at, fmt::format("{} has primitive type {}, which cannot hold a value", what, PrimitiveTypeName(type)));
}

bool Parser::ReadLibrary(std::size_t at) {
  Library lib;
  if (!I32(lib.id, "library id") || !ReadString(lib.name, "library name")) return false;
  // The emplace both detects a repeated id and records the position the library is about to take,
  // so it has to come before the push_back.
  if (!m_libraryIndex.emplace(lib.id, static_cast<std::uint32_t>(m_msg.libraries.size())).second)
    return Fail(at, fmt::format("library id {} is declared twice", lib.id));
  m_msg.libraries.push_back(std::move(lib));
  return true;
}

// Works in stream order: a library counts as known once its record has been read, so one declared
// further on does not satisfy an earlier class.
bool Parser::CheckLibrary(std::int32_t libraryId, std::string_view className, std::size_t at) {
  if (m_libraryIndex.count(libraryId)) return true;
  return Fail(at,
              fmt::format("class '{}' refers to library id {}, which is not declared before it", className, libraryId));
}

// The caller has already consumed the type byte and passes its position as `at`. Run enters at
// depth 0 and ReadValue adds one per nesting level, so the check here bounds the recursion and
// with it the use of the call stack. `index` is meaningful only when true is returned.
bool Parser::ReadObjectRecord(std::uint8_t type, std::size_t at, std::uint32_t depth, std::uint32_t& index) {
  if (depth > m_limits.maxDepth) return Fail(at, fmt::format("records nested more than {} deep", m_limits.maxDepth));
  switch (static_cast<RecordType>(type)) {
    case RecordType::ClassWithId:
    case RecordType::SystemClassWithMembers:
    case RecordType::ClassWithMembers:
    case RecordType::SystemClassWithMembersAndTypes:
    case RecordType::ClassWithMembersAndTypes: return ReadClassRecord(type, at, depth, index);
    case RecordType::BinaryObjectString: {
      std::int32_t id = 0;
      std::string text;
      if (!I32(id, "string id") || !ReadString(text, "string")) return false;
      index = AddObject(ObjectKind::String, type, id, at);
      m_msg.objects[index].info = static_cast<std::uint32_t>(m_msg.strings.size());
      m_msg.strings.push_back(std::move(text));
      return true;
    }
    case RecordType::BinaryArray:
    case RecordType::ArraySinglePrimitive:
    case RecordType::ArraySingleObject:
    case RecordType::ArraySingleString: return ReadArrayRecord(type, at, depth, index);
    default: break;
  }
  return Fail(at, fmt::format("unexpected {} record ({})", RecordTypeName(type), type));
}

// Reads the extra information that follows a binary type code: a primitive code, a class name, a
// class name with a library id, or nothing. Null and String are refused as primitive codes because
// ReadPrimitive has no value to read for them.
bool Parser::ReadTypeInfo(BinaryType bt, MemberType& out, std::string_view what) {
  const std::size_t at = m_pos;
  out.binaryType = bt;
  switch (bt) {
    case BinaryType::Primitive:
    case BinaryType::PrimitiveArray: {
      std::uint8_t code = 0;
      if (!U8(code, what)) return false;
      if (!IsValidPrimitiveType(code) || code == static_cast<std::uint8_t>(PrimitiveType::Null) ||
          code == static_cast<std::uint8_t>(PrimitiveType::String))
        return Fail(at, fmt::format("{} has invalid primitive type {}", what, code));
      out.primitive = static_cast<PrimitiveType>(code);
      return true;
    }
    case BinaryType::SystemClass: return ReadString(out.className, what);
    case BinaryType::Class:
      if (!ReadString(out.className, what) || !I32(out.libraryId, what)) return false;
      return CheckLibrary(out.libraryId, out.className, at);
    case BinaryType::String:
    case BinaryType::Object:
    case BinaryType::ObjectArray:
    case BinaryType::StringArray: return true;
  }
  return Fail(at, fmt::format("{} has invalid binary type {}", what, static_cast<int>(bt)));
}

// Reads the layout first and the member values second. A ClassWithId record borrows the layout of
// an earlier class record through its metadata id; the other four kinds bring their own, in the
// order names, type codes, extra type information, library id, with the parts a kind lacks left
// out.
bool Parser::ReadClassRecord(std::uint8_t type, std::size_t at, std::uint32_t depth, std::uint32_t& index) {
  const auto record = static_cast<RecordType>(type);
  std::int32_t id = 0;
  std::uint32_t classIndex = 0;
  if (record == RecordType::ClassWithId) {
    std::int32_t metadataId = 0;
    if (!I32(id, "object id") || !I32(metadataId, "metadata id")) return false;
    // Looks up the id of the object whose record defined the class, not an id of the class itself.
    // If object 2 carried the member names, a later object 5 of the same class holds just 5, 2 and
    // its values.
    const auto it = m_metadata.find(metadataId);
    if (it == m_metadata.end())
      return Fail(
          at, fmt::format("ClassWithId refers to metadata id {}, which no class record before it defines", metadataId));
    classIndex = it->second;
  } else {
    ClassInfo info;
    info.isSystem =
        record == RecordType::SystemClassWithMembers || record == RecordType::SystemClassWithMembersAndTypes;
    info.hasTypes =
        record == RecordType::ClassWithMembersAndTypes || record == RecordType::SystemClassWithMembersAndTypes;
    std::int32_t memberCount = 0;
    if (!I32(id, "object id") || !ReadString(info.name, "class name") || !Count(memberCount, "member count"))
      return false;
    // Every member name takes at least its length byte, and every member a value slot.
    if (static_cast<std::size_t>(memberCount) > Remaining() ||
        static_cast<std::uint32_t>(memberCount) > m_limits.maxValues)
      return Fail(at, fmt::format("class '{}' declares {} members but only {} bytes are left", info.name, memberCount,
                                  Remaining()));
    info.memberNames.resize(static_cast<std::size_t>(memberCount));
    for (auto& name : info.memberNames)
      if (!ReadString(name, "member name")) return false;
    if (info.hasTypes) {
      if (!Need(static_cast<std::size_t>(memberCount), "member types")) return false;
      info.memberTypes.resize(static_cast<std::size_t>(memberCount));
      // The type codes stand together, ahead of the extra information, so this loop must finish
      // before the next begins. For an Int32 member and a String member the stream has two codes,
      // then one byte naming Int32, and nothing more for the String.
      for (auto& mt : info.memberTypes) {
        const std::uint8_t code = m_in[m_pos];
        if (code > static_cast<std::uint8_t>(BinaryType::PrimitiveArray))
          return Fail(m_pos, fmt::format("class '{}' has a member of invalid binary type {}", info.name, code));
        mt.binaryType = static_cast<BinaryType>(code);
        ++m_pos;
      }
      for (std::size_t i = 0; i < info.memberTypes.size(); ++i) {
        if (!ReadTypeInfo(info.memberTypes[i].binaryType, info.memberTypes[i], "member type")) {
          // ReadTypeInfo does not know which member it is reading for, so the names are put in
          // front of its reason here while the offset stays as it was.
          m_error.reason = fmt::format("member '{}' of class '{}': {}", info.memberNames[i], info.name, m_error.reason);
          return false;
        }
      }
    }
    // System classes have no library id in the stream; reading one for them would shift everything
    // that follows by four bytes.
    if (!info.isSystem) {
      const std::size_t libAt = m_pos;
      if (!I32(info.libraryId, "library id") || !CheckLibrary(info.libraryId, info.name, libAt)) return false;
    }
    // Registered before the member values are read, because a nested object of the same class may
    // refer back to this record, as a list node does whose next node is written inline. The
    // emplace keeps an existing entry, and an id used twice is left for Finish to reject.
    classIndex = static_cast<std::uint32_t>(m_msg.classes.size());
    m_msg.classes.push_back(std::move(info));
    m_metadata.emplace(id, classIndex);
  }

  const auto count = static_cast<std::uint32_t>(m_msg.classes[classIndex].memberNames.size());
  std::uint32_t first = 0;
  // The slots for the members are taken before any value is read, so nested objects place theirs
  // after this block and Member can find a value by its position.
  if (!ReserveSlots(count, first, at)) return false;
  index = AddObject(ObjectKind::Class, type, id, at);
  m_msg.objects[index].info = classIndex;
  m_msg.objects[index].first = first;
  m_msg.objects[index].count = count;

  for (std::uint32_t i = 0; i < count; ++i) {
    // Nested records may grow the class table, so look the member up afresh each time.
    const ClassInfo& info = m_msg.classes[classIndex];
    // A member typed as primitive stands as bare bytes with no record type in front. Other
    // members, and members of a class record without types, arrive as records of their own.
    if (info.hasTypes && info.memberTypes[i].binaryType == BinaryType::Primitive) {
      Value v;
      if (!ReadPrimitive(info.memberTypes[i].primitive, v, "member value")) return false;
      m_msg.values[first + i] = v;
    } else {
      // A maxRun of 0 makes ReadValue refuse multi-null records, which have a meaning only among
      // array elements.
      std::uint32_t run = 0;
      if (!ReadValue(first + i, depth, 0, run)) return false;
    }
  }
  return true;
}

// Handles two compact forms, which give just a length, and the general BinaryArray, which spells
// out shape, rank, lengths, optional lower bounds and element type. Both routes end in
// ReadPrimitiveElements or ReadRecordElements, chosen by whether the elements are bare primitives.
bool Parser::ReadArrayRecord(std::uint8_t type, std::size_t at, std::uint32_t depth, std::uint32_t& index) {
  const auto record = static_cast<RecordType>(type);
  std::int32_t id = 0;
  if (!I32(id, "array id")) return false;

  if (record == RecordType::ArraySinglePrimitive) {
    std::int32_t length = 0;
    std::uint8_t code = 0;
    if (!Count(length, "array length") || !U8(code, "array element type")) return false;
    if (!IsValidPrimitiveType(code) || code == static_cast<std::uint8_t>(PrimitiveType::Null) ||
        code == static_cast<std::uint8_t>(PrimitiveType::String))
      return Fail(m_pos - 1, fmt::format("array has invalid primitive element type {}", code));
    index = AddObject(ObjectKind::PrimitiveArray, type, id, at);
    return ReadPrimitiveElements(index, static_cast<std::uint32_t>(length), static_cast<PrimitiveType>(code), at);
  }
  if (record == RecordType::ArraySingleObject || record == RecordType::ArraySingleString) {
    std::int32_t length = 0;
    if (!Count(length, "array length")) return false;
    index = AddObject(ObjectKind::Array, type, id, at);
    return ReadRecordElements(index, static_cast<std::uint32_t>(length), depth);
  }

  // BinaryArray
  ArrayInfo info;
  std::uint8_t shapeCode = 0;
  std::int32_t rank = 0;
  if (!U8(shapeCode, "array shape")) return false;
  if (shapeCode > static_cast<std::uint8_t>(ArrayShape::RectangularOffset))
    return Fail(m_pos - 1, fmt::format("invalid array shape {}", shapeCode));
  info.shape = static_cast<ArrayShape>(shapeCode);
  const std::size_t rankAt = m_pos;
  if (!I32(rank, "array rank")) return false;
  const bool rectangular = info.shape == ArrayShape::Rectangular || info.shape == ArrayShape::RectangularOffset;
  // Single and jagged shapes have one dimension by definition; a jagged array's inner arrays are
  // separate objects. Only the rectangular shapes may have a higher rank.
  if (rank < 1 || static_cast<std::uint32_t>(rank) > m_limits.maxRank || (!rectangular && rank != 1))
    return Fail(rankAt, fmt::format("invalid array rank {}", rank));
  info.lengths.resize(static_cast<std::size_t>(rank));
  for (auto& len : info.lengths)
    if (!Count(len, "array length")) return false;
  // Lower bounds may be negative, so they are read with I32, while the lengths go through Count.
  if (IsArrayShapeWithOffsets(info.shape)) {
    info.lowerBounds.resize(static_cast<std::size_t>(rank));
    for (auto& lb : info.lowerBounds)
      if (!I32(lb, "array lower bound")) return false;
  }
  std::uint8_t btCode = 0;
  if (!U8(btCode, "array element type")) return false;
  if (btCode > static_cast<std::uint8_t>(BinaryType::PrimitiveArray))
    return Fail(m_pos - 1, fmt::format("array has invalid element binary type {}", btCode));
  if (!ReadTypeInfo(static_cast<BinaryType>(btCode), info.element, "array element type")) return false;

  // Element count, capped before it can overflow.
  const bool primitive = info.element.binaryType == BinaryType::Primitive;
  // A primitive element takes at least one byte, so the bytes left bound the count. Other elements
  // can be covered by a short null-run record that stands for many of them, so there the limit on
  // slots is the bound instead.
  const std::uint64_t cap = primitive ? Remaining() : m_limits.maxValues;
  std::uint64_t total = 1;
  bool empty = false;
  // Zero lengths are looked for first: an array of 2147483647 by 0 holds nothing, yet its first
  // length alone would exceed the cap below.
  for (const auto len : info.lengths) empty = empty || len == 0;
  if (empty) {
    total = 0;
  } else {
    for (const auto len : info.lengths) {
      // The running total is at most `cap` before each step and a length is below 2^31, so with
      // the default limits the product fits in 64 bits. With the default slot limit of 1048576, a
      // 1000 by 2000 object array reaches 2000000 and is refused.
      total *= static_cast<std::uint64_t>(len);
      if (total > cap)
        return Fail(at, fmt::format("array of more than {} elements does not fit the {} bytes left", cap, Remaining()));
    }
  }

  index = AddObject(primitive ? ObjectKind::PrimitiveArray : ObjectKind::Array, type, id, at);
  // Copied out because `info` is moved into the array table before the element type is needed.
  const PrimitiveType elementPrimitive = info.element.primitive;
  m_msg.objects[index].arrayInfo = static_cast<std::uint32_t>(m_msg.arrays.size());
  m_msg.arrays.push_back(std::move(info));
  if (primitive) return ReadPrimitiveElements(index, static_cast<std::uint32_t>(total), elementPrimitive, at);
  return ReadRecordElements(index, static_cast<std::uint32_t>(total), depth);
}

// Fixed-size elements are copied as raw bytes and decoded later by Element; Char and Decimal
// elements are decoded now into value slots. The object's `first` is therefore a byte offset in
// the one case and a slot index in the other, and readers must test PrimitiveSize to tell which.
bool Parser::ReadPrimitiveElements(std::uint32_t index, std::uint32_t count, PrimitiveType type, std::size_t at) {
  m_msg.objects[index].info = static_cast<std::uint32_t>(type);
  m_msg.objects[index].count = count;
  const std::size_t size = PrimitiveSize(type);
  if (size > 0) {
    // Dividing the bytes left avoids a product that could wrap. With 10 bytes left and four-byte
    // elements, 10 / 4 allows 2, so a count of 3 fails.
    if (count > Remaining() / size)
      return Fail(at, fmt::format("array of {} {} elements needs {} bytes but only {} are left", count,
                                  PrimitiveTypeName(type), std::uint64_t{count} * size, Remaining()));
    const std::size_t n = std::size_t{count} * size;
    m_msg.objects[index].first = static_cast<std::uint32_t>(m_msg.bytes.size());
    m_msg.bytes.insert(m_msg.bytes.end(), m_in.begin() + static_cast<std::ptrdiff_t>(m_pos),
                       m_in.begin() + static_cast<std::ptrdiff_t>(m_pos + n));
    m_pos += n;
    return true;
  }
  // Char and Decimal: at least one byte each.
  if (count > Remaining())
    return Fail(at, fmt::format("array of {} {} elements does not fit the {} bytes left", count,
                                PrimitiveTypeName(type), Remaining()));
  std::uint32_t first = 0;
  if (!ReserveSlots(count, first, at)) return false;
  m_msg.objects[index].first = first;
  // The byte check above is a lower bound, as a Decimal or a non-ASCII Char takes more than one
  // byte, so ReadPrimitive still checks each element.
  for (std::uint32_t i = 0; i < count; ++i) {
    Value v;
    if (!ReadPrimitive(type, v, "array element")) return false;
    m_msg.values[first + i] = v;
  }
  return true;
}

bool Parser::ReadRecordElements(std::uint32_t index, std::uint32_t count, std::uint32_t depth) {
  std::uint32_t first = 0;
  if (!ReserveSlots(count, first, m_msg.objects[index].recordOffset)) return false;
  m_msg.objects[index].first = first;
  m_msg.objects[index].count = count;
  // The step depends on what was read: a null run of 5 starting at element 2 continues at 7, other
  // values move on by one. ReadValue gets the number of elements left, which keeps a run inside
  // this array.
  for (std::uint32_t i = 0; i < count;) {
    std::uint32_t run = 0;
    if (!ReadValue(first + i, depth, count - i, run)) return false;
    i += run == 0 ? 1 : run;  // the slots of a null run are already null
  }
  return true;
}

// One value record. `maxRun` > 0 inside arrays, where null runs are allowed; `run` is set to
// the number of null elements a null record stands for (0 for any other value).
bool Parser::ReadValue(std::uint32_t slot, std::uint32_t depth, std::uint32_t maxRun, std::uint32_t& run) {
  run = 0;
  // Library records may stand in front of a value. They are taken in and the loop reads on; the
  // other cases return.
  for (;;) {
    const std::size_t at = m_pos;
    std::uint8_t type = 0;
    if (!U8(type, "a value record")) return false;
    switch (static_cast<RecordType>(type)) {
      case RecordType::BinaryLibrary:
        if (!ReadLibrary(at)) return false;
        continue;
      case RecordType::ObjectNull:
        m_msg.values[slot] = Value{};
        run = maxRun > 0 ? 1 : 0;
        return true;
      case RecordType::ObjectNullMultiple256:
      case RecordType::ObjectNullMultiple: {
        if (maxRun == 0) return Fail(at, fmt::format("{} record outside an array", RecordTypeName(type)));
        std::int32_t count = 0;
        if (type == static_cast<std::uint8_t>(RecordType::ObjectNullMultiple256)) {
          std::uint8_t small = 0;
          if (!U8(small, "null count")) return false;
          count = small;
        } else if (!I32(count, "null count")) {
          return false;
        }
        // At least 1 keeps the element loop moving, and at most maxRun keeps it from stepping past
        // the array's own slots.
        if (count < 1 || static_cast<std::uint32_t>(count) > maxRun)
          return Fail(at, fmt::format("run of {} nulls does not fit the {} elements left in the array", count, maxRun));
        run = static_cast<std::uint32_t>(count);
        return true;
      }
      case RecordType::MemberReference: {
        std::int32_t id = 0;
        if (!I32(id, "reference id")) return false;
        // The id is not looked up yet, since the object may come later. The slot is marked as an
        // object with index kNone, and Finish puts in the real index.
        m_refs.push_back({slot, id, static_cast<std::uint32_t>(at)});
        Value v;
        v.kind = ValueKind::Object;
        v.index = kNone;
        m_msg.values[slot] = v;
        return true;
      }
      // A primitive in a slot whose declared type does not say so, such as an Int32 in an object
      // array, brings its own type code.
      case RecordType::MemberPrimitiveTyped: {
        std::uint8_t code = 0;
        if (!U8(code, "primitive type")) return false;
        if (!IsValidPrimitiveType(code) || code == static_cast<std::uint8_t>(PrimitiveType::Null) ||
            code == static_cast<std::uint8_t>(PrimitiveType::String))
          return Fail(at, fmt::format("MemberPrimitiveTyped has invalid primitive type {}", code));
        Value v;
        if (!ReadPrimitive(static_cast<PrimitiveType>(code), v, "primitive value")) return false;
        m_msg.values[slot] = v;
        return true;
      }
      case RecordType::BinaryObjectString:
      case RecordType::ClassWithId:
      case RecordType::SystemClassWithMembers:
      case RecordType::ClassWithMembers:
      case RecordType::SystemClassWithMembersAndTypes:
      case RecordType::ClassWithMembersAndTypes:
      case RecordType::BinaryArray:
      case RecordType::ArraySinglePrimitive:
      case RecordType::ArraySingleObject:
      case RecordType::ArraySingleString: {
        std::uint32_t index = 0;
        if (!ReadObjectRecord(type, at, depth + 1, index)) return false;
        Value v;
        v.kind = ValueKind::Object;
        v.index = index;
        // Written through the slot index after the nested read, as that read may have moved the
        // values vector.
        m_msg.values[slot] = v;
        return true;
      }
      default: break;
    }
    return Fail(at, fmt::format("unexpected {} record ({}) where a value was expected", RecordTypeName(type), type));
  }
}

// Checks the header, then reads top-level records until MessageEnd, where Finish ties up the
// references. Input that runs out before that record is an error, even if the objects read so far
// are whole.
bool Parser::Run() {
  if (m_in.size() > m_limits.maxInputBytes)
    return Fail(0, fmt::format("message is {} bytes, more than the limit of {}", m_in.size(), m_limits.maxInputBytes));
  if (m_in.empty()) return Fail(0, "empty: no serialization header");
  if (m_in[0] != static_cast<std::uint8_t>(RecordType::SerializedStreamHeader))
    return Fail(0, fmt::format("not a serialization stream: first record is {} ({}), expected the header (0)",
                               RecordTypeName(m_in[0]), m_in[0]));
  m_pos = 1;
  // Every record takes at least five bytes and every value slot at least one, so these
  // reserves are bounded by the input and save most regrowth on ordinary files.
  const std::size_t hint = std::min<std::size_t>(m_in.size(), 1u << 16);
  // A 300-byte file reserves 18 objects, 37 values and 75 bytes. The hint stops at 65536, so a
  // large file starts with 4096 objects and the vectors grow from there as needed.
  m_msg.objects.reserve(hint / 16);
  m_msg.values.reserve(std::min<std::size_t>(hint / 8, m_limits.maxValues));
  m_msg.bytes.reserve(hint / 4);
  m_refs.reserve(hint / 16);
  if (!I32(m_msg.rootId, "header root id") || !I32(m_msg.headerId, "header id")) return false;
  const std::size_t versionAt = m_pos;
  if (!I32(m_msg.majorVersion, "header major version") || !I32(m_msg.minorVersion, "header minor version"))
    return false;
  if (m_msg.majorVersion != 1 || m_msg.minorVersion != 0)
    return Fail(versionAt,
                fmt::format("unsupported format version {}.{} (expected 1.0)", m_msg.majorVersion, m_msg.minorVersion));
  for (;;) {
    const std::size_t at = m_pos;
    if (Remaining() == 0) return Fail(at, "message ends without a MessageEnd record");
    const std::uint8_t type = m_in[m_pos++];
    switch (static_cast<RecordType>(type)) {
      case RecordType::MessageEnd: m_msg.endOffset = m_pos; return Finish();
      case RecordType::BinaryLibrary:
        if (!ReadLibrary(at)) return false;
        break;
      case RecordType::BinaryObjectString:
      case RecordType::ClassWithId:
      case RecordType::SystemClassWithMembers:
      case RecordType::ClassWithMembers:
      case RecordType::SystemClassWithMembersAndTypes:
      case RecordType::ClassWithMembersAndTypes:
      case RecordType::BinaryArray:
      case RecordType::ArraySinglePrimitive:
      case RecordType::ArraySingleObject:
      case RecordType::ArraySingleString: {
        std::uint32_t index = 0;
        if (!ReadObjectRecord(type, at, 0, index)) return false;
        break;
      }
      default: return Fail(at, fmt::format("unexpected {} record ({}) between objects", RecordTypeName(type), type));
    }
  }
}

// The steps depend on each other: FindById searches the sorted idIndex, so the index is built
// first, then checked for repeated ids, and only then used to resolve the references and the root.
bool Parser::Finish() {
  auto& index = m_msg.idIndex;
  index.reserve(m_msg.objects.size());
  for (std::uint32_t i = 0; i < m_msg.objects.size(); ++i) index.emplace_back(m_msg.objects[i].id, i);
  // Pairs sort by id and then by object index, which puts equal ids side by side in stream order.
  // The loop below can thus compare neighbours and report the later record as the repeat, naming
  // the offset of the earlier one.
  std::sort(index.begin(), index.end());
  for (std::size_t i = 1; i < index.size(); ++i)
    if (index[i].first == index[i - 1].first)
      return Fail(m_msg.objects[index[i].second].recordOffset,
                  fmt::format("object id {} is defined twice (first at offset {})", index[i].first,
                              m_msg.objects[index[i - 1].second].recordOffset));
  for (const auto& ref : m_refs) {
    const Object* target = m_msg.FindById(ref.id);
    if (!target)
      return Fail(ref.offset, fmt::format("reference to object id {}, which the message does not define", ref.id));
    // No object is added after this point, so the distance from the start of the vector is a
    // lasting index.
    m_msg.values[ref.slot].index = static_cast<std::uint32_t>(target - m_msg.objects.data());
  }
  const Object* root = m_msg.FindById(m_msg.rootId);
  if (!root) return Fail(1, fmt::format("root object id {} is not in the message", m_msg.rootId));
  m_msg.root = static_cast<std::uint32_t>(root - m_msg.objects.data());
  return true;
}

}  // namespace

// memcpy reinterprets the bits without breaking the aliasing rules, where a cast would convert the
// number instead: 0x3F800000 gives 1.0.
float Value::AsSingle() const {
  const auto u = static_cast<std::uint32_t>(bits);
  float f = 0;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

double Value::AsDouble() const {
  double d = 0;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// Pairing the id with 0, the smallest object index, makes lower_bound land on that id's entry if
// there is one. It finds nothing until Finish has filled idIndex, and the pointer is good as long
// as `objects` is left unchanged.
const Object* Message::FindById(std::int32_t id) const {
  const auto it = std::lower_bound(idIndex.begin(), idIndex.end(), std::make_pair(id, std::uint32_t{0}));
  if (it == idIndex.end() || it->first != id) return nullptr;
  return &objects[it->second];
}

// Values lie in the same order as the names, so the position of the name gives the slot. A member
// that is present but null comes back as a Value of kind Null, distinct from nullopt. `object` has
// to be of kind Class, since `info` indexes another table for other kinds.
std::optional<Value> Message::Member(const Object& object, std::string_view name) const {
  const auto& names = classes[object.info].memberNames;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return values[object.first + i];
  return std::nullopt;
}

// Fixed-size elements are decoded from their bytes on each call: element 3 of an Int32 array
// starts at first + 12. Other arrays already have their values in slots. `i` must be below
// array.count.
Value Message::Element(const Object& array, std::uint32_t i) const {
  if (array.kind == ObjectKind::PrimitiveArray) {
    const auto type = static_cast<PrimitiveType>(array.info);
    if (const std::size_t size = PrimitiveSize(type); size > 0)
      return DecodeFixed(type, &bytes[array.first + i * size]);
  }
  return values[array.first + i];
}

// The span points into the message's own storage and holds raw little-endian stream bytes. Char
// and Decimal arrays give an empty span because their elements are kept in value slots.
std::span<const std::uint8_t> Message::ElementBytes(const Object& array) const {
  if (array.kind != ObjectKind::PrimitiveArray) return {};
  const std::size_t size = PrimitiveSize(static_cast<PrimitiveType>(array.info));
  if (size == 0) return {};
  return std::span<const std::uint8_t>(bytes).subspan(array.first, std::size_t{array.count} * size);
}

// An offset shape still counts when its one lower bound is 0, and so does a jagged array. A
// rectangular shape does not, even with a single dimension.
bool Message::IsVector(const Object& array) const {
  if (array.arrayInfo == kNone) return true;
  const ArrayInfo& info = arrays[array.arrayInfo];
  if (info.lengths.size() != 1) return false;
  if (info.shape == ArrayShape::Rectangular || info.shape == ArrayShape::RectangularOffset) return false;
  return info.lowerBounds.empty() || info.lowerBounds[0] == 0;
}

// System class elements also give an empty name here, as their binary type is SystemClass and not
// Class.
std::string_view Message::ElementClassName(const Object& array) const {
  if (array.arrayInfo == kNone) return {};
  const MemberType& e = arrays[array.arrayInfo].element;
  return e.binaryType == BinaryType::Class ? std::string_view{e.className} : std::string_view{};
}

// The parser fills a local message that is handed over only after Run succeeds, so a caller sees
// either a whole message with its references resolved or an error, not a half-filled one.
ParseResult Parse(std::span<const std::uint8_t> data, const Limits& limits) {
  ParseResult result;
  Message msg;
  Parser parser(data, limits, msg);
  if (parser.Run()) {
    result.message = std::move(msg);
  } else {
    result.error = parser.Error();
  }
  return result;
}

}  // namespace nrbf
