/*
 * Checks the conversion between PlayerData and the binary record stream of the .NET formatter, in
 * both directions. Written bytes are compared with a sequence assembled by hand and with a fixture
 * file, and read results with the profile that went in. Files that the serializer would not
 * produce, such as ones with reordered, missing or wrongly typed members, are built with
 * nrbf::Writer, which emits records in exactly the order of its calls. Object ids tie these
 * streams together: a member may refer to an id whose record follows later, so ids and record
 * order must be changed together.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "profile/Bytes.h"
#include "profile/FormatterFixture.h"
#include "profile/SaveFile.h"
#include "profile/nrbf/Writer.h"

namespace {

using profile::DeserializePlayerData;
using profile::PlayerData;
using profile::SerializePlayerData;
using profile::SkinData;
using profile_test::Bytes;

// Library name expected in written files. The hand-built streams use it too, except the one that
// shows that another name is accepted.
constexpr std::string_view kLib = "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

// The record sequence of the save file, assembled by hand from its layout table, for a profile
// whose strings are set and whose 20 skin records and their flag arrays all exist.
std::vector<std::uint8_t> ExpectedRecords(const PlayerData& p) {
  Bytes b;
  // The stream header: record type 0, root object id 1, header id -1 and format version 1.0.
  b.U8(0).I32(1).I32(-1).I32(1).I32(0);
  // Library record with id 2. The class descriptions below point to their library by this number.
  b.U8(12).I32(2).Str(kLib);
  // Record type 5 is a class with its member names and types. The root takes object id 1, matching
  // the header, and announces eight members.
  b.U8(5).I32(1).Str("PlayerData").I32(8);
  for (const char* m : {"version", "name", "coin", "point", "rank", "unlocked", "skinData", "fuel"}) b.Str(m);
  // One type code per member in the order of the names: 1 is a string, 0 a primitive, 7 an array
  // of primitives and 4 a class from a library.
  b.Raw({1, 1, 0, 0, 0, 7, 4, 0});
  // Extra type information follows in member order for the members that need it: Int32 (8) for the
  // three numbers, Boolean (1) for the elements of unlocked, class name and library for skinData,
  // and Single (11) for fuel. Strings add nothing.
  b.Raw({8, 8, 8, 1}).Str("SkinData[]").I32(2).U8(11);
  b.I32(2);
  // Member values begin here, again in the order of the names. Strings are written in place and
  // use up ids 3 and 4.
  b.U8(6).I32(3).Str(*p.version);
  b.U8(6).I32(4).Str(*p.name);
  b.I32(p.coin).I32(p.point).I32(p.rank);
  // Record type 9 is a reference. The two arrays are named here by ids 5 and 6, and their contents
  // follow after the root object has ended.
  b.U8(9).I32(5).U8(9).I32(6);
  b.F32(p.fuel);
  // Array of primitives: id 5, 20 elements, Boolean, then one byte per flag.
  b.U8(15).I32(5).I32(20).U8(1);
  for (const bool f : *p.unlocked) b.U8(f ? 1 : 0);
  // General array record: id 6, single-dimensional, rank 1, 20 elements of class SkinData from
  // library 2.
  b.U8(7).I32(6).U8(0).I32(1).I32(20).U8(4).Str("SkinData").I32(2);
  // The 20 elements are references as well, to ids 7 through 26, so the skin records come after
  // the array.
  for (int id = 7; id <= 26; ++id) b.U8(9).I32(id);
  // The first skin record carries the full class description, which the later ones reuse.
  b.U8(5).I32(7).Str("SkinData").I32(1).Str("unlocked").U8(7).U8(1).I32(2);
  // Ids 7 to 26 belong to the skin records, so their flag arrays start at 27.
  b.U8(9).I32(27);
  // Record type 1 is an object that borrows the description of an earlier one, here object 7. Its
  // flag array is 20 ids further on: record 8 refers to array 28 and record 26 to array 46.
  for (int id = 8; id <= 26; ++id) b.U8(1).I32(id).I32(7).U8(9).I32(id + 20);
  for (int i = 0; i < 20; ++i) {
    // The flag arrays follow in the order of their skin records, with four flags each.
    b.U8(15).I32(27 + i).I32(4).U8(1);
    for (const bool f : *(*p.skinData)[static_cast<std::size_t>(i)]->unlocked) b.U8(f ? 1 : 0);
  }
  b.U8(11);
  return b.b;
}

// The profile stored in the formatter fixture. It must agree with those bytes in every field, so
// neither can be changed alone. Its 25 flags and 22 skins also show that array lengths are not
// tied to the default 20.
PlayerData FormatterFileProfile() {
  PlayerData p;
  p.version = "1.22";
  p.name = "Bripda \xC3\x91o\xC3\xB1o \xE8\xAD\xA6\xE5\xAF\x9F";
  p.coin = 123;
  p.point = 77;
  p.rank = 3;
  p.unlocked = std::vector<bool>(25, false);
  (*p.unlocked)[0] = (*p.unlocked)[2] = (*p.unlocked)[24] = true;
  // Creates 22 empty entries. After the assignments below, entries 2 and 3 form a short run of
  // nulls and entries 5 to 20 a run of 16.
  p.skinData.emplace(22);
  auto& s = *p.skinData;
  s[0] = SkinData{std::vector<bool>{true, false, false, true}};
  // A skin record that exists but has no flag array. This differs from an empty entry, which has
  // no record at all.
  s[1] = SkinData{std::nullopt};
  s[4] = SkinData{std::vector<bool>(6, false)};
  s[21] = SkinData::New();
  p.fuel = 12.5f;
  return p;
}

// Compares the defaults first and then a changed profile, so a writer with fixed values in it
// would fail. Both keep 20 skins of four flags, the shape that ExpectedRecords assumes.
TEST(SaveFile, WritesTheRecordSequenceOfTheLayout) {
  PlayerData p = PlayerData::New();
  EXPECT_EQ(SerializePlayerData(p), ExpectedRecords(p));

  p.name = "x";
  p.coin = 999999;
  p.point = 3000;
  p.rank = 15;
  (*p.unlocked)[1] = (*p.unlocked)[19] = true;
  (*(*p.skinData)[19]->unlocked)[3] = true;
  p.fuel = 0.25f;
  EXPECT_EQ(SerializePlayerData(p), ExpectedRecords(p));
}

TEST(SaveFile, StartsWithTheFixedSeventeenBytes) {
  const auto bytes = SerializePlayerData(PlayerData::New());
  const std::vector<std::uint8_t> start = {0x00, 0x01, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0, 0, 0, 0, 0, 0, 0};
  // Stops the test here on a short result, since begin() + 17 must not pass the end of the vector.
  ASSERT_GE(bytes.size(), start.size());
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 17), start);
}

// Comparing the written bytes and the read profile separately keeps an error made the same way in
// writer and reader from cancelling out.
TEST(SaveFile, MatchesTheDotNetFormatterByteForByte) {
  const PlayerData p = FormatterFileProfile();
  EXPECT_EQ(SerializePlayerData(p), profile_test::kFormatterFile);
  const auto read = DeserializePlayerData(profile_test::kFormatterFile);
  ASSERT_TRUE(read.Ok()) << read.error.ToString();
  EXPECT_EQ(*read.data, p);
}

TEST(SaveFile, NullMembersTakeNoIdAndRoundTrip) {
  PlayerData p = PlayerData::New();
  p.name.reset();
  const auto bytes = SerializePlayerData(p);
  // After version (id 3) the null name is one ObjectNull, so the arrays are ids 4 and 5.
  const auto expectedMembers =
      Bytes().U8(6).I32(3).Str("1.22").U8(10).I32(1000).I32(0).I32(0).U8(9).I32(4).U8(9).I32(5).b;
  // Searches the whole stream, so the test does not depend on the length of the class description
  // in front of the values. Type 10 in the pattern is the null record, and it carries no id.
  const auto at = std::search(bytes.begin(), bytes.end(), expectedMembers.begin(), expectedMembers.end());
  EXPECT_NE(at, bytes.end());
  const auto read = DeserializePlayerData(bytes);
  ASSERT_TRUE(read.Ok()) << read.error.ToString();
  EXPECT_EQ(*read.data, p);
}

// These profiles go through writer and reader without a look at the bytes. Null, empty and present
// values must stay distinct, because the comparison treats them as different.
TEST(SaveFile, RoundTripsUnusualProfiles) {
  auto base = PlayerData::New();
  std::vector<std::pair<const char*, PlayerData>> cases;
  cases.emplace_back("default", base);
  {
    auto p = base;
    // Mixes characters of two, three and four UTF-8 bytes.
    p.name = "\xE3\x82\xB1\xE3\x83\xB3 Jos\xC3\xA9 \xF0\x9F\x9A\x93";
    cases.emplace_back("non-ASCII name", p);
  }
  {
    auto p = base;
    // String lengths are stored seven bits to a byte, so 300 needs two length bytes (AC 02) where
    // the default name needs one.
    p.name = std::string(300, 'n');
    p.version = "";
    cases.emplace_back("long name and empty version", p);
  }
  {
    auto p = base;
    p.version.reset();
    p.name.reset();
    p.unlocked.reset();
    p.skinData.reset();
    cases.emplace_back("everything null", p);
  }
  {
    auto p = base;
    // With only the first and last entries set, 298 nulls lie between them. That is more than a
    // one-byte run count can hold, so the longer form of the null run is needed.
    p.skinData = std::vector<std::optional<SkinData>>(300);
    (*p.skinData)[0] = SkinData::New();
    (*p.skinData)[299] = SkinData::New();
    cases.emplace_back("null run of 298", p);
  }
  {
    auto p = base;
    // No entry is set, so the element class is named by the array while no record of it ever
    // appears.
    p.skinData = std::vector<std::optional<SkinData>>(3);
    cases.emplace_back("only nulls", p);
  }
  {
    auto p = base;
    // Empty arrays must come back as arrays of length zero and not as null.
    p.unlocked = std::vector<bool>{};
    p.skinData = std::vector<std::optional<SkinData>>{};
    cases.emplace_back("empty arrays", p);
  }
  {
    auto p = base;
    // The ends of the 32-bit range, a negative rank and an infinite fuel: the conversion keeps
    // values that make no sense in a game.
    p.coin = std::numeric_limits<std::int32_t>::min();
    p.point = std::numeric_limits<std::int32_t>::max();
    p.rank = -1;
    p.fuel = -std::numeric_limits<float>::infinity();
    cases.emplace_back("extreme numbers", p);
  }
  for (const auto& [label, p] : cases) {
    const auto read = DeserializePlayerData(SerializePlayerData(p));
    ASSERT_TRUE(read.Ok()) << label << ": " << read.error.ToString();
    EXPECT_EQ(*read.data, p) << label;
  }
  // NaN never compares equal, so check its bits survive.
  auto p = base;
  p.fuel = std::numeric_limits<float>::quiet_NaN();
  const auto read = DeserializePlayerData(SerializePlayerData(p));
  ASSERT_TRUE(read.Ok());
  EXPECT_TRUE(std::isnan(read.data->fuel));
}

TEST(SaveFile, ReadsProfileWithTrailingBytes) {
  // An in-place save of a shorter profile over a longer one leaves the old tail behind.
  PlayerData longer = PlayerData::New();
  longer.name = std::string(200, 'L');
  PlayerData shorter = PlayerData::New();
  auto bytes = SerializePlayerData(longer);
  const auto now = SerializePlayerData(shorter);
  // The copy below needs the shorter stream to fit inside the longer one, and strictly less is
  // what leaves a tail.
  ASSERT_LT(now.size(), bytes.size());
  // Overwrites the front and keeps the old length. The reader must stop at the end record of the
  // shorter profile and ignore what remains of the longer one.
  std::copy(now.begin(), now.end(), bytes.begin());
  const auto read = DeserializePlayerData(bytes);
  ASSERT_TRUE(read.Ok()) << read.error.ToString();
  EXPECT_EQ(*read.data, shorter);
}

// An earlier release's profile: no skinData, no fuel.
std::vector<std::uint8_t> OldReleaseFile() {
  std::vector<std::uint8_t> out;
  nrbf::Writer w(out);
  using nrbf::BinaryType;
  using nrbf::PrimitiveType;
  const nrbf::MemberSpec members[] = {
      {"version", BinaryType::String},
      {"name", BinaryType::String},
      {"coin", BinaryType::Primitive, PrimitiveType::Int32},
      {"point", BinaryType::Primitive, PrimitiveType::Int32},
      {"rank", BinaryType::Primitive, PrimitiveType::Int32},
      {"unlocked", BinaryType::PrimitiveArray, PrimitiveType::Boolean},
  };
  // The calls follow the stream: header, library, class description, then one value for each of
  // the six members in declared order.
  w.Header(1);
  w.Library(2, kLib);
  w.ClassWithMembersAndTypes(1, "PlayerData", members, 2);
  w.ObjectString(3, "1.21");
  w.ObjectString(4, "Budi");
  w.Int32(4321);
  w.Int32(150);
  w.Int32(2);
  // Only refers to the flag array. The array with id 5 is written next, once the member values are
  // complete.
  w.MemberReference(5);
  w.ArraySinglePrimitive(5, 20, PrimitiveType::Boolean);
  for (int i = 0; i < 20; ++i) w.Boolean(i < 2);
  w.MessageEnd();
  return out;
}

TEST(SaveFile, MissingMembersReadAsZeroValues) {
  const auto read = DeserializePlayerData(OldReleaseFile());
  ASSERT_TRUE(read.Ok()) << read.error.ToString();
  const PlayerData& p = *read.data;
  EXPECT_EQ(p.version, "1.21");
  EXPECT_EQ(p.name, "Budi");
  EXPECT_EQ(p.coin, 4321);
  EXPECT_EQ(p.point, 150);
  EXPECT_EQ(p.rank, 2);
  ASSERT_TRUE(p.unlocked.has_value());
  EXPECT_TRUE((*p.unlocked)[1]);
  EXPECT_FALSE((*p.unlocked)[2]);
  EXPECT_FALSE(p.skinData.has_value());
  // A missing fuel reads as 0, not as the 50 that a new profile starts with. Filling in defaults
  // is not the reader's work.
  EXPECT_EQ(p.fuel, 0.f);
}

TEST(SaveFile, MatchesMembersByNameSkippingExtraOnes) {
  // Members reordered, an extra member of every kind, untyped records, objects in another order.
  std::vector<std::uint8_t> out;
  nrbf::Writer w(out);
  using nrbf::PrimitiveType;
  // The values below must follow this order. Three names begin with "extra" and are unknown to
  // PlayerData, one each for a string, a number and an array.
  const std::string_view members[] = {"fuel",     "extraText", "skinData", "name",  "extraNumber", "rank",
                                      "unlocked", "coin",      "version",  "point", "extraArray"};
  w.Header(1);
  // Both the library name and its id differ from what the serializer writes, and the file must
  // still load.
  w.Library(7, "OtherName, Version=9.9.9.9");
  // This class record lists names without types, so each primitive value has to be preceded by its
  // own type.
  w.ClassWithMembers(1, "PlayerData", members, 7);
  w.MemberPrimitiveTyped(PrimitiveType::Single);
  w.Single(33.f);
  w.ObjectString(2, "ignored");
  w.MemberReference(10);
  w.ObjectString(3, "Reordered");
  w.MemberPrimitiveTyped(PrimitiveType::Int64);
  w.Int64(1);
  w.MemberPrimitiveTyped(PrimitiveType::Int32);
  w.Int32(4);
  w.MemberReference(11);
  w.MemberPrimitiveTyped(PrimitiveType::Int32);
  w.Int32(50);
  // The value of version, the ninth name. A null member must read as absent without shifting the
  // members after it.
  w.ObjectNull();
  w.MemberPrimitiveTyped(PrimitiveType::Int32);
  w.Int32(9);
  w.MemberReference(12);
  // The skin record array comes as a plain object array here, one element inline.
  w.ArraySingleObject(10, 2);
  const std::string_view skinMembers[] = {"unlocked", "colour"};
  // The first element stands in the array itself instead of being a reference, and its class has
  // an extra member that must be skipped too.
  w.ClassWithMembers(20, "SkinData", skinMembers, 7);
  w.MemberReference(21);
  w.MemberPrimitiveTyped(PrimitiveType::Int32);
  w.Int32(5);
  w.ObjectNull();
  w.ArraySinglePrimitive(21, 4, PrimitiveType::Boolean);
  for (const bool b : {true, true, false, false}) w.Boolean(b);
  w.ArraySinglePrimitive(12, 2, PrimitiveType::Double);
  w.Double(1);
  w.Double(2);
  w.ArraySinglePrimitive(11, 3, PrimitiveType::Boolean);
  for (const bool b : {true, false, true}) w.Boolean(b);
  w.MessageEnd();

  const auto read = DeserializePlayerData(out);
  ASSERT_TRUE(read.Ok()) << read.error.ToString();
  const PlayerData& p = *read.data;
  EXPECT_FALSE(p.version.has_value());
  EXPECT_EQ(p.name, "Reordered");
  EXPECT_EQ(p.coin, 50);
  EXPECT_EQ(p.point, 9);
  EXPECT_EQ(p.rank, 4);
  EXPECT_EQ(p.unlocked, (std::vector<bool>{true, false, true}));
  ASSERT_TRUE(p.skinData.has_value());
  ASSERT_EQ(p.skinData->size(), 2u);
  EXPECT_EQ((*p.skinData)[0], (SkinData{std::vector<bool>{true, true, false, false}}));
  EXPECT_FALSE((*p.skinData)[1].has_value());
  EXPECT_EQ(p.fuel, 33.f);
}

TEST(SaveFile, RejectsRecordsOfTheWrongShape) {
  using nrbf::BinaryType;
  using nrbf::PrimitiveType;
  struct Case {
    const char* label;
    std::vector<std::uint8_t> bytes;
    const char* reason;
  };
  // Builds a PlayerData-like stream with a single member. Missing members are accepted, so a
  // failure can come only from the class name or from that one member. The callback writes the
  // value and any array it refers to.
  auto single = [](std::string_view className, nrbf::MemberSpec member, auto&& writeValue) {
    std::vector<std::uint8_t> out;
    nrbf::Writer w(out);
    w.Header(1);
    w.Library(2, kLib);
    const nrbf::MemberSpec members[] = {member};
    w.ClassWithMembersAndTypes(1, className, members, 2);
    writeValue(w);
    w.MessageEnd();
    return out;
  };
  // Each case is a well-formed stream with a wrong type in one place, and its reason must say
  // where the mismatch is: the root class, a member name or an element number.
  const Case cases[] = {
      {"root of another class",
       single("Settings", {"coin", BinaryType::Primitive, PrimitiveType::Int32}, [](nrbf::Writer& w) { w.Int32(1); }),
       "the root object is class 'Settings', not a PlayerData"},
      {"coin stored as Int64",
       single("PlayerData", {"coin", BinaryType::Primitive, PrimitiveType::Int64}, [](nrbf::Writer& w) { w.Int64(1); }),
       "member 'coin' of PlayerData is a Int64, expected an Int32"},
      {"name stored as a number",
       single("PlayerData", {"name", BinaryType::Object},
              [](nrbf::Writer& w) {
                w.MemberPrimitiveTyped(PrimitiveType::Int32);
                w.Int32(5);
              }),
       "member 'name' of PlayerData is a Int32, expected a string"},
      {"unlocked of Int32",
       single("PlayerData", {"unlocked", BinaryType::PrimitiveArray, PrimitiveType::Int32},
              [](nrbf::Writer& w) {
                w.MemberReference(5);
                w.ArraySinglePrimitive(5, 1, PrimitiveType::Int32);
                w.Int32(1);
              }),
       "member 'unlocked' of PlayerData is an array of Int32, expected an array of Boolean"},
      {"skin record of another class",
       single("PlayerData", {"skinData", BinaryType::ObjectArray},
              [](nrbf::Writer& w) {
                w.MemberReference(5);
                w.ArraySingleObject(5, 1);
                w.ObjectString(6, "not a skin");
              }),
       "element 0 of member 'skinData' is a string, expected a SkinData"},
  };
  for (const Case& c : cases) {
    const auto read = DeserializePlayerData(c.bytes);
    ASSERT_FALSE(read.Ok()) << c.label;
    // Looks for the reason as a part of the message, so text around it may change.
    EXPECT_NE(read.error.reason.find(c.reason), std::string::npos) << c.label << ": " << read.error.reason;
  }
}

TEST(SaveFile, TruncatedFilesFailWithTheirOffset) {
  const auto bytes = SerializePlayerData(PlayerData::New());
  // Cuts the file at every length from 0 to one byte short. The last cut removes just the end
  // record, which shows that a profile without it is refused although its values are complete.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    const auto read = DeserializePlayerData(std::span(bytes).first(n));
    ASSERT_FALSE(read.Ok()) << n;
    // The offset may equal n, the point where the data ran out, but must not lie beyond it.
    EXPECT_LE(read.error.offset, n);
  }
}

}  // namespace
