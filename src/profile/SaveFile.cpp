/*
 * Translates a PlayerData to and from the .NET binary serialization format (NRBF). ProfileWriter
 * emits the root class record first and then works through a queue of the arrays and skin records
 * it referenced. In the other direction nrbf::Parse builds a Message, and ProfileReader looks the
 * members up by name and checks their types. Both sides share the class names, while the member
 * tables describe the layout for writing only.
 */
#include "profile/SaveFile.h"

#include <algorithm>

#include <fmt/core.h>

#include "profile/nrbf/Message.h"
#include "profile/nrbf/Writer.h"

namespace profile {

namespace {

// Takes its number from the same sequence as the object ids: the root is 1, the library 2, and
// further objects start at 3.
constexpr std::int32_t kLibraryId = 2;
constexpr std::string_view kPlayerDataClass = "PlayerData";
constexpr std::string_view kSkinDataClass = "SkinData";

using nrbf::BinaryType;
using nrbf::MemberSpec;
using nrbf::PrimitiveType;

// The order here must match the order in which Write emits the values, because the values in the
// record carry no names. A new member needs an entry here, a value at the same position in Write
// and a lookup in ProfileReader::Read.
const MemberSpec kPlayerDataMembers[] = {
    {"version", BinaryType::String},
    {"name", BinaryType::String},
    {"coin", BinaryType::Primitive, PrimitiveType::Int32},
    {"point", BinaryType::Primitive, PrimitiveType::Int32},
    {"rank", BinaryType::Primitive, PrimitiveType::Int32},
    {"unlocked", BinaryType::PrimitiveArray, PrimitiveType::Boolean},
    {"skinData", BinaryType::Class, PrimitiveType::Null, "SkinData[]", kLibraryId},
    {"fuel", BinaryType::Primitive, PrimitiveType::Single},
};
const MemberSpec kSkinDataMembers[] = {
    {"unlocked", BinaryType::PrimitiveArray, PrimitiveType::Boolean},
};
// Describes the element type of the skin array; array elements have no member name, so it is
// empty.
const MemberSpec kSkinDataElement = {"", BinaryType::Class, PrimitiveType::Null, "SkinData", kLibraryId};

// What the formatter writes after the objects it has met: objects are written in the order they
// were first referenced, each getting its id when first met.
struct Pending {
  // Tells WritePending which type to cast `object` back to, so it must match the type of the
  // pointer given to Reference.
  enum class Kind { BoolArray, SkinArray, Skin } kind;
  std::int32_t id;
  // Points into the PlayerData being written, which must stay alive and unchanged until the queue
  // is done.
  const void* object;
};

// Meant for a single Write: the queue and the skin metadata id are not reset afterwards.
class ProfileWriter {
 public:
  explicit ProfileWriter(std::vector<std::uint8_t>& out) : m_w(out) {}

  // Objects come out breadth first. With both strings and both arrays present and two skins,
  // version is 3, name 4, the car flags 5 and the skin array 6; the skins then get 7 and 8, and
  // their flag arrays 9 and 10.
  void Write(const PlayerData& p) {
    m_w.Header(1);
    m_w.Library(kLibraryId, kLibraryName);
    m_nextId = 3;
    m_w.ClassWithMembersAndTypes(1, kPlayerDataClass, kPlayerDataMembers, kLibraryId);
    StringMember(p.version);
    StringMember(p.name);
    m_w.Int32(p.coin);
    m_w.Int32(p.point);
    m_w.Int32(p.rank);
    Reference(p.unlocked ? &*p.unlocked : nullptr, Pending::Kind::BoolArray);
    Reference(p.skinData ? &*p.skinData : nullptr, Pending::Kind::SkinArray);
    m_w.Single(p.fuel);
    // Indexed on purpose: WritePending appends to m_queue while this loop runs, which would
    // invalidate iterators. The size is read again on each pass, so the appended objects are
    // written as well.
    for (std::size_t i = 0; i < m_queue.size(); ++i) WritePending(m_queue[i]);
    m_w.MessageEnd();
  }

 private:
  // Strings are written in place within the member values and use up an id; a null string uses
  // none.
  void StringMember(const std::optional<std::string>& s) {
    if (s) {
      m_w.ObjectString(m_nextId++, *s);
    } else {
      m_w.ObjectNull();
    }
  }
  // Writes only the reference and queues the object itself. The id is assigned here, so ids follow
  // the order of first reference. A null writes a null record and neither takes an id nor joins
  // the queue.
  void Reference(const void* object, Pending::Kind kind) {
    if (!object) {
      m_w.ObjectNull();
      return;
    }
    const std::int32_t id = m_nextId++;
    m_w.MemberReference(id);
    m_queue.push_back({kind, id, object});
  }
  // `item` refers into m_queue, and Reference may reallocate that vector. Read everything needed
  // from `item` before the first call to Reference.
  void WritePending(const Pending& item) {
    switch (item.kind) {
      case Pending::Kind::BoolArray: {
        const auto& flags = *static_cast<const std::vector<bool>*>(item.object);
        m_w.ArraySinglePrimitive(item.id, static_cast<std::int32_t>(flags.size()), PrimitiveType::Boolean);
        for (const bool b : flags) m_w.Boolean(b);
        break;
      }
      case Pending::Kind::SkinArray: {
        const auto& skins = *static_cast<const std::vector<std::optional<SkinData>>*>(item.object);
        m_w.BinaryArray(item.id, static_cast<std::int32_t>(skins.size()), kSkinDataElement);
        // Successive nulls are gathered into one run, written before the next skin or at the end.
        // For {null, null, skin, null} that gives a run of 2, a reference and a run of 1.
        std::uint32_t nulls = 0;
        for (const auto& skin : skins) {
          if (!skin) {
            ++nulls;
            continue;
          }
          m_w.NullRun(nulls);
          nulls = 0;
          Reference(&*skin, Pending::Kind::Skin);
        }
        // Flushes the nulls at the end of the array, which no later skin would write.
        m_w.NullRun(nulls);
        break;
      }
      case Pending::Kind::Skin: {
        const auto& skin = *static_cast<const SkinData*>(item.object);
        // The first skin record carries the class layout, and later ones only name that record's
        // id. 0 can stand for "none yet" because object ids here start at 3.
        if (m_skinMetadataId == 0) {
          m_skinMetadataId = item.id;
          m_w.ClassWithMembersAndTypes(item.id, kSkinDataClass, kSkinDataMembers, kLibraryId);
        } else {
          m_w.ClassWithId(item.id, m_skinMetadataId);
        }
        Reference(skin.unlocked ? &*skin.unlocked : nullptr, Pending::Kind::BoolArray);
        break;
      }
    }
  }

  nrbf::Writer m_w;
  std::int32_t m_nextId = 1;
  std::int32_t m_skinMetadataId = 0;
  std::vector<Pending> m_queue;
};

// Maps a parsed message onto PlayerData.
class ProfileReader {
 public:
  explicit ProfileReader(const nrbf::Message& m) : m_m(m) {}

  // Stops at the first member that fails, with `error` set by it; the members read before that
  // stay in `p`, so the caller must discard it on false.
  bool Read(PlayerData& p) {
    const nrbf::Object* root = m_m.Root();
    if (root->kind != nrbf::ObjectKind::Class || m_m.ClassName(*root) != kPlayerDataClass)
      return Fail(*root, fmt::format("the root object is {}, not a {}", Describe(*root), kPlayerDataClass));
    return String(*root, "version", p.version) && String(*root, "name", p.name) && Int32(*root, "coin", p.coin) &&
           Int32(*root, "point", p.point) && Int32(*root, "rank", p.rank) && BoolArray(*root, "unlocked", p.unlocked) &&
           Skins(*root, p.skinData) && Single(*root, "fuel", p.fuel);
  }

  SaveFileError error;

 private:
  // The offset is that of the record containing the problem, such as the class record for a bad
  // member, not of the value itself.
  bool Fail(const nrbf::Object& at, std::string reason) {
    error.offset = at.recordOffset;
    error.reason = std::move(reason);
    return false;
  }
  std::string Describe(const nrbf::Object& o) const {
    switch (o.kind) {
      case nrbf::ObjectKind::Class: return fmt::format("class '{}'", m_m.ClassName(o));
      case nrbf::ObjectKind::String: return "a string";
      case nrbf::ObjectKind::PrimitiveArray:
        return fmt::format("an array of {}", nrbf::PrimitiveTypeName(m_m.ElementPrimitive(o)));
      case nrbf::ObjectKind::Array: return "an array of objects";
    }
    return "an object";
  }
  std::string Describe(const nrbf::Value& v) const {
    if (v.IsNull()) return "null";
    if (v.IsObject()) return Describe(m_m.Deref(v));
    return fmt::format("a {}", nrbf::PrimitiveTypeName(v.type));
  }
  bool WrongType(const nrbf::Object& owner, std::string_view member, const nrbf::Value& v, std::string_view expected) {
    return Fail(owner, fmt::format("member '{}' of {} is {}, expected {}", member, m_m.ClassName(owner), Describe(v),
                                   expected));
  }

  bool String(const nrbf::Object& o, std::string_view member, std::optional<std::string>& out) {
    const auto v = m_m.Member(o, member);
    // A missing member and an explicit null both give an unset string; an empty string stays a set
    // one.
    if (!v || v->IsNull()) return out.reset(), true;
    if (!v->IsObject() || m_m.Deref(*v).kind != nrbf::ObjectKind::String) return WrongType(o, member, *v, "a string");
    out = std::string(m_m.Text(m_m.Deref(*v)));
    return true;
  }
  bool Int32(const nrbf::Object& o, std::string_view member, std::int32_t& out) {
    const auto v = m_m.Member(o, member);
    // Only a missing member becomes 0. A value of another type is an error, even another integer
    // type, as nothing is converted.
    if (!v) return out = 0, true;
    if (!v->IsPrimitive(PrimitiveType::Int32)) return WrongType(o, member, *v, "an Int32");
    out = v->AsInt32();
    return true;
  }
  bool Single(const nrbf::Object& o, std::string_view member, float& out) {
    const auto v = m_m.Member(o, member);
    if (!v) return out = 0, true;
    if (!v->IsPrimitive(PrimitiveType::Single)) return WrongType(o, member, *v, "a Single");
    out = v->AsSingle();
    return true;
  }
  bool BoolArray(const nrbf::Object& o, std::string_view member, std::optional<std::vector<bool>>& out) {
    const auto v = m_m.Member(o, member);
    if (!v || v->IsNull()) return out.reset(), true;
    if (!v->IsObject()) return WrongType(o, member, *v, "an array of Boolean");
    const nrbf::Object& array = m_m.Deref(*v);
    if (array.kind != nrbf::ObjectKind::PrimitiveArray || m_m.ElementPrimitive(array) != PrimitiveType::Boolean ||
        !m_m.IsVector(array))
      return WrongType(o, member, *v, "an array of Boolean");
    const auto raw = m_m.ElementBytes(array);
    // One byte per flag, nonzero meaning true: 01 00 00 becomes {true, false, false}. A
    // zero-length array gives a set but empty vector, which differs from null.
    auto& flags = out.emplace(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) flags[i] = raw[i] != 0;
    return true;
  }
  bool Skins(const nrbf::Object& o, std::optional<std::vector<std::optional<SkinData>>>& out) {
    constexpr std::string_view member = "skinData";
    const auto v = m_m.Member(o, member);
    if (!v || v->IsNull()) return out.reset(), true;
    if (!v->IsObject() || m_m.Deref(*v).kind != nrbf::ObjectKind::Array || !m_m.IsVector(m_m.Deref(*v)))
      return WrongType(o, member, *v, "an array of SkinData");
    const nrbf::Object& array = m_m.Deref(*v);
    // Starts with each entry null, so null elements can simply be skipped below and keep their
    // index.
    out.emplace(array.count);
    for (std::uint32_t i = 0; i < array.count; ++i) {
      const nrbf::Value e = m_m.Element(array, i);
      if (e.IsNull()) continue;
      const nrbf::Object* skin = e.IsObject() ? &m_m.Deref(e) : nullptr;
      if (!skin || skin->kind != nrbf::ObjectKind::Class || m_m.ClassName(*skin) != kSkinDataClass)
        return Fail(array, fmt::format("element {} of member 'skinData' is {}, expected a SkinData", i, Describe(e)));
      // The entry is set before its flags are read, so a skin whose flag array is null stays
      // distinct from a null skin.
      SkinData& s = (*out)[i].emplace();
      if (!BoolArray(*skin, "unlocked", s.unlocked)) return false;
    }
    return true;
  }

  const nrbf::Message& m_m;
};

}  // namespace

std::string SaveFileError::ToString() const { return fmt::format("offset {}: {}", offset, reason); }

void SerializePlayerData(const PlayerData& data, std::vector<std::uint8_t>& out) { ProfileWriter(out).Write(data); }

std::vector<std::uint8_t> SerializePlayerData(const PlayerData& data) {
  std::vector<std::uint8_t> out;
  // Only a starting capacity; the buffer grows when a profile needs more.
  out.reserve(1024);
  SerializePlayerData(data, out);
  return out;
}

DecodeResult DeserializePlayerData(std::span<const std::uint8_t> bytes) {
  DecodeResult result;
  // Only the start of a huge file is looked at: the message has to end within it, and what
  // follows the end record never matters.
  nrbf::Limits limits;
  limits.maxInputBytes = kMaxSaveFileBytes;
  // The minimum is required because first() must not be given a count above the span's size: a
  // 600-byte input is passed with 600, a larger one than the limit is cut there.
  nrbf::ParseResult parsed = nrbf::Parse(bytes.first(std::min(bytes.size(), kMaxSaveFileBytes)), limits);
  if (!parsed.Ok()) {
    result.error = {parsed.error.offset, parsed.error.reason};
    return result;
  }
  // The reader keeps a reference to the message, so `parsed` has to outlive it.
  ProfileReader reader(*parsed.message);
  PlayerData data;
  if (!reader.Read(data)) {
    result.error = reader.error;
    return result;
  }
  // Set only after a complete read, so a failed decode returns an error and no half-filled
  // profile.
  result.data = std::move(data);
  return result;
}

}  // namespace profile
