/*
 * Checks the bytes a Writer produces for null runs, strings, class records and arrays. The writer
 * appends to a vector that the caller owns, so a test creates the vector, issues calls and then
 * compares the contents. Expected bytes are spelled out by hand or built with the Bytes helper.
 * The last test instead writes a whole message, from Header to MessageEnd, and reads it back
 * through Parse.
 */
#include <gtest/gtest.h>

#include <string>

#include "profile/Bytes.h"
#include "profile/nrbf/Message.h"
#include "profile/nrbf/Writer.h"

namespace {

using namespace nrbf;
using profile_test::Bytes;

// The run length picks the form: nothing for 0, a lone byte for 1, a marker and one count byte up
// to 255, a marker and a little-endian 32-bit count from 256. For 70000, which is 0x11170, the
// count bytes are 70 11 01 00.
TEST(NrbfWriter, GroupsNullRunsAsTheFormatterDoes) {
  struct Case {
    std::uint32_t count;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {
      {0, {}},
      {1, {0x0A}},
      {2, {0x0D, 0x02}},
      {255, {0x0D, 0xFF}},
      {256, {0x0E, 0x00, 0x01, 0x00, 0x00}},
      {70000, {0x0E, 0x70, 0x11, 0x01, 0x00}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> out;
    Writer(out).NullRun(c.count);
    EXPECT_EQ(out, c.bytes) << c.count << " nulls";
  }
}

TEST(NrbfWriter, PrefixesStringsWithSevenBitLength) {
  struct Case {
    std::size_t length;
    std::vector<std::uint8_t> prefix;
  };
  // Lengths sit on both sides of the points where the prefix grows. 300 is 2 * 128 + 44, so the
  // first byte is 44 with the continuation bit set (0xAC) and the second is 2.
  const Case cases[] = {
      {0, {0x00}}, {1, {0x01}}, {127, {0x7F}}, {128, {0x80, 0x01}}, {300, {0xAC, 0x02}}, {16384, {0x80, 0x80, 0x01}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> out;
    const std::string text(c.length, 'x');
    Writer(out).String(text);
    ASSERT_EQ(out.size(), c.prefix.size() + c.length);
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(c.prefix.size())),
              c.prefix)
        << c.length;
  }
}

TEST(NrbfWriter, LaysOutClassAndArrayRecords) {
  std::vector<std::uint8_t> out;
  Writer w(out);
  // All type bytes come first, as 0, 4, 3, 6, and then the extra data in member order: 11 for
  // Single, "T" with library 2, "S" alone, and nothing for the string array.
  const MemberSpec members[] = {
      {"a", BinaryType::Primitive, PrimitiveType::Single},
      {"b", BinaryType::Class, PrimitiveType::Null, "T", 2},
      {"c", BinaryType::SystemClass, PrimitiveType::Null, "S"},
      {"d", BinaryType::StringArray},
  };
  w.ClassWithMembersAndTypes(1, "K", members, 2);
  w.BinaryArray(3, 2, {"", BinaryType::PrimitiveArray, PrimitiveType::Boolean});
  w.ArraySinglePrimitive(4, 2, PrimitiveType::Int32);
  const auto expected = Bytes()
                            .U8(5)
                            .I32(1)
                            .Str("K")
                            .I32(4)
                            .Str("a")
                            .Str("b")
                            .Str("c")
                            .Str("d")
                            .Raw({0, 4, 3, 6})
                            .U8(11)
                            .Str("T")
                            .I32(2)
                            .Str("S")
                            .I32(2)
                            .U8(7)
                            .I32(3)
                            .U8(0)
                            .I32(1)
                            .I32(2)
                            .U8(7)
                            .U8(1)
                            .U8(15)
                            .I32(4)
                            .I32(2)
                            .U8(8)
                            .b;
  EXPECT_EQ(out, expected);
}

TEST(NrbfWriter, OffsetArraysCarryLowerBoundsAndReadBack) {
  std::vector<std::uint8_t> out;
  Writer w(out);
  w.Header(1);
  const std::int32_t lengths[] = {3};
  const std::int32_t bounds[] = {5};
  w.BinaryArray(1, ArrayShape::SingleOffset, lengths, bounds, {"", BinaryType::Primitive, PrimitiveType::Byte});
  w.Byte(7);
  w.Byte(8);
  w.Byte(9);
  w.MessageEnd();
  const ParseResult r = Parse(out);
  ASSERT_TRUE(r.Ok()) << r.error.reason;
  const Object& a = *r.message->Root();
  EXPECT_EQ(r.message->arrays[a.arrayInfo].lowerBounds, std::vector<std::int32_t>{5});
  EXPECT_FALSE(r.message->IsVector(a));
  // Element takes a zero-based position, not an index shifted by the lower bound of 5, so 2 finds
  // the third byte written.
  EXPECT_EQ(r.message->Element(a, 2).bits, 9u);
}

}  // namespace
