/*
 * Builds the named byte messages that fuzzing starts from. Some are profiles passed through
 * SerializePlayerData, one is a stored formatter file, and two are written record by record with
 * nrbf::Writer to get layouts of their own. SeedInputs gathers them in a fixed order.
 */
#include "fuzz/Seeds.h"

#include "profile/FormatterFixture.h"
#include "profile/SaveFile.h"
#include "profile/nrbf/Writer.h"

namespace profile_fuzz {

namespace {

using nrbf::BinaryType;
using nrbf::PrimitiveType;

// A profile with only four members. Its values must follow the order of the member table.
std::vector<std::uint8_t> EarlierRelease() {
  std::vector<std::uint8_t> out;
  nrbf::Writer w(out);
  const nrbf::MemberSpec members[] = {
      {"version", BinaryType::String},
      {"name", BinaryType::String},
      {"coin", BinaryType::Primitive, PrimitiveType::Int32},
      {"unlocked", BinaryType::PrimitiveArray, PrimitiveType::Boolean},
  };
  w.Header(1);
  w.Library(2, profile::kLibraryName);
  w.ClassWithMembersAndTypes(1, "PlayerData", members, 2);
  w.ObjectString(3, "1.21");
  w.ObjectString(4, "Lama");
  w.Int32(-20);
  // The slot holds only a reference; the array with id 5 follows once the class's values are
  // complete.
  w.MemberReference(5);
  w.ArraySinglePrimitive(5, 3, PrimitiveType::Boolean);
  w.Boolean(true);
  w.Boolean(false);
  w.Boolean(true);
  w.MessageEnd();
  return out;
}

std::vector<std::uint8_t> EveryRecordKind() {
  std::vector<std::uint8_t> out;
  nrbf::Writer w(out);
  w.Header(1);
  w.Library(2, "L");
  const std::string_view names[] = {"skinData", "name", "fuel", "grid", "strings"};
  // This record carries no member types, so each value below is a record of its own, and the float
  // needs a type tag.
  w.ClassWithMembers(1, "PlayerData", names, 2);
  w.MemberReference(3);
  w.ObjectString(4, "N");
  w.MemberPrimitiveTyped(PrimitiveType::Single);
  w.Single(7.f);
  const std::int32_t dims[] = {2, 2};
  const std::int32_t bounds[] = {1, 1};
  w.BinaryArray(5, nrbf::ArrayShape::RectangularOffset, dims, bounds, {"", BinaryType::Primitive, PrimitiveType::Char});
  for (const char c : {'a', 'b', 'c', 'd'}) w.Byte(static_cast<std::uint8_t>(c));
  w.ArraySingleString(6, 300);
  w.ObjectString(7, "s");
  // One string, 298 nulls and one reference fill the 300 slots exactly.
  w.ObjectNullMultiple(298);
  w.MemberReference(4);
  w.ArraySingleObject(3, 4);
  const nrbf::MemberSpec skin[] = {{"unlocked", BinaryType::PrimitiveArray, PrimitiveType::Boolean}};
  w.SystemClassWithMembersAndTypes(8, "SkinData", skin);
  w.MemberReference(9);
  // Reuses the layout given with object 8, so it must come after it. The two SkinData objects and
  // two nulls fill the four slots.
  w.ClassWithId(10, 8);
  w.ObjectNull();
  w.ObjectNullMultiple256(2);
  w.ArraySinglePrimitive(9, 4, PrimitiveType::Boolean);
  for (int i = 0; i < 4; ++i) w.Boolean(i == 0);
  w.MessageEnd();
  return out;
}

}  // namespace

// The mutation driver picks seeds by index, so adding or moving one changes its runs. Names become
// file names in the written corpus and must be unique.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> SeedInputs() {
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seeds;
  using profile::PlayerData;
  using profile::SkinData;
  seeds.emplace_back("default", profile::SerializePlayerData(PlayerData::New()));
  {
    PlayerData p = PlayerData::New();
    p.name.reset();
    // Slots 2 to 298 stay null, a run of 297, more than a one-byte count can hold.
    p.skinData = std::vector<std::optional<SkinData>>(300);
    (*p.skinData)[1] = SkinData{std::nullopt};
    (*p.skinData)[299] = SkinData::New();
    p.unlocked->resize(25, true);
    seeds.emplace_back("nulls", profile::SerializePlayerData(p));
  }
  {
    PlayerData p = PlayerData::New();
    p.name = "\xE8\xAD\xA6\xE5\xAF\x9F " + std::string(200, 'x');
    p.coin = -5;
    p.rank = 40;
    seeds.emplace_back("broken-numbers", profile::SerializePlayerData(p));
  }
  seeds.emplace_back("formatter", profile_test::kFormatterFile);
  seeds.emplace_back("earlier-release", EarlierRelease());
  seeds.emplace_back("every-record-kind", EveryRecordKind());
  return seeds;
}

}  // namespace profile_fuzz
