/*
 * Tests nrbf::Parse and the Message it returns. RichMessage builds one valid stream with
 * nrbf::Writer, which the tests read back, extend, cut short and corrupt. Malformed and
 * single-value messages are put together byte by byte with Bytes instead, because they need exact
 * control over each field. Failures are checked by offset and reason, and separate tests lower the
 * Limits to see that size and slot caps hold.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "profile/Bytes.h"
#include "profile/nrbf/Message.h"
#include "profile/nrbf/Writer.h"

namespace {

using namespace nrbf;
using profile_test::Bytes;

// Makes the stream header: one byte for the record type, then root id, header id -1 and format
// version 1.0 as four 32-bit integers. That is 1 + 4 * 4 = 17 bytes, the base for the offsets
// expected further down.
std::vector<std::uint8_t> Header(std::int32_t rootId = 1) { return Bytes().U8(0).I32(rootId).I32(-1).I32(1).I32(0).b; }

// A message that uses every record kind the reader accepts, with a reference to an object
// that stands later in the stream and null runs of every size.
std::vector<std::uint8_t> RichMessage() {
  std::vector<std::uint8_t> out;
  Writer w(out);
  w.Header(1);
  w.Library(2, "Lib, Version=1.0.0.0");
  // The ten values written after the class record must follow this order. The declared type also
  // decides the encoding: "count" is a bare integer, while "boxed" is declared as Object and so
  // needs a record that names its primitive type.
  const MemberSpec members[] = {
      {"count", BinaryType::Primitive, PrimitiveType::Int32},
      {"title", BinaryType::String},
      {"boxed", BinaryType::Object},
      {"when", BinaryType::SystemClass, PrimitiveType::Null, "System.Version"},
      {"child", BinaryType::Class, PrimitiveType::Null, "Child", 2},
      {"objects", BinaryType::ObjectArray},
      {"strings", BinaryType::StringArray},
      {"numbers", BinaryType::PrimitiveArray, PrimitiveType::Int32},
      {"grid", BinaryType::Object},
      {"children", BinaryType::Object},
  };
  w.ClassWithMembersAndTypes(1, "Root", members, 2);
  w.Int32(-7);
  w.ObjectString(3, "h\xC3\xA9llo");
  w.MemberPrimitiveTyped(PrimitiveType::Double);
  w.Double(2.5);
  // A system class written inline, without types: its values are records.
  const std::string_view versionMembers[] = {"_Major", "_Minor"};
  // Takes id 4 and fills the "when" slot in place. Its two values must come next, before the value
  // of "child", because the reader is still inside this object.
  w.SystemClassWithMembers(4, "System.Version", versionMembers);
  w.MemberPrimitiveTyped(PrimitiveType::Int32);
  w.Int32(4);
  w.MemberPrimitiveTyped(PrimitiveType::Int32);
  w.Int32(8);
  w.MemberReference(20);  // defined near the end
  w.MemberReference(5);
  w.MemberReference(6);
  w.MemberReference(7);
  w.MemberReference(8);
  w.MemberReference(9);

  // The four slots are a new string, a boxed boolean, a null and a reference back to the title
  // string.
  w.ArraySingleObject(5, 4);
  w.ObjectString(10, "first");
  w.MemberPrimitiveTyped(PrimitiveType::Boolean);
  w.Boolean(true);
  w.ObjectNull();
  w.MemberReference(3);  // the same string again
  w.ArraySingleString(6, 3);
  w.ObjectNullMultiple256(2);
  w.ObjectString(11, "last");
  w.ArraySinglePrimitive(7, 3, PrimitiveType::Int32);
  w.Int32(1);
  w.Int32(-2);
  w.Int32(2147483647);
  // Two rows of three give six elements. Each Int16 is two bytes, low byte first, so the loop
  // below writes the values 0 to 5.
  const std::int32_t dims[] = {2, 3};
  w.BinaryArray(8, ArrayShape::Rectangular, dims, {}, {"", BinaryType::Primitive, PrimitiveType::Int16});
  for (int i = 0; i < 6; ++i) {
    out.push_back(static_cast<std::uint8_t>(i));
    out.push_back(0);
  }
  // The 600 slots are filled by 1 null, 300 nulls, a reference at index 301, 255 nulls, a
  // reference at index 557 and 42 nulls. Changing one run shifts the indices that the parse test
  // checks. 255 is also the largest run a one-byte count can express.
  w.BinaryArray(9, 600, {"", BinaryType::Class, PrimitiveType::Null, "Child", 2});
  w.ObjectNull();
  w.ObjectNullMultiple(300);
  w.MemberReference(20);
  w.ObjectNullMultiple256(255);
  w.MemberReference(21);
  w.ObjectNullMultiple256(42);
  // Untyped class record, then one reusing its metadata.
  const std::string_view childMembers[] = {"value"};
  w.ClassWithMembers(20, "Child", childMembers, 2);
  w.MemberPrimitiveTyped(PrimitiveType::Int64);
  w.Int64(-5);
  // Object 21 names object 20 as the source of its class name and members, so it must follow
  // object 20. Only its value is written.
  w.ClassWithId(21, 20);
  w.MemberPrimitiveTyped(PrimitiveType::Int64);
  w.Int64(6);
  w.MessageEnd();
  return out;
}

TEST(NrbfReader, ParsesEveryRecordKindAndResolvesReferences) {
  const auto bytes = RichMessage();
  const ParseResult r = Parse(bytes);
  ASSERT_TRUE(r.Ok()) << r.error.offset << ": " << r.error.reason;
  const Message& m = *r.message;
  // The end offset lies just past the MessageEnd record, which here is the whole buffer.
  EXPECT_EQ(m.endOffset, bytes.size());
  ASSERT_EQ(m.libraries.size(), 1u);
  EXPECT_EQ(m.libraries[0].name, "Lib, Version=1.0.0.0");

  const Object& root = *m.Root();
  EXPECT_EQ(m.ClassName(root), "Root");
  EXPECT_EQ(m.Member(root, "count")->AsInt32(), -7);
  EXPECT_EQ(m.Text(m.Deref(*m.Member(root, "title"))), "h\xC3\xA9llo");
  EXPECT_TRUE(m.Member(root, "boxed")->IsPrimitive(PrimitiveType::Double));
  EXPECT_EQ(m.Member(root, "boxed")->AsDouble(), 2.5);
  // An unknown member name gives an empty optional, so callers can tell it from a member that is
  // null.
  EXPECT_FALSE(m.Member(root, "missing").has_value());

  const Object& version = m.Deref(*m.Member(root, "when"));
  EXPECT_TRUE(m.ClassOf(version).isSystem);
  EXPECT_EQ(m.Member(version, "_Minor")->AsInt32(), 8);

  const Object& child = m.Deref(*m.Member(root, "child"));
  // The reference was written before object 20 was defined, so this shows that forward references
  // are resolved.
  EXPECT_EQ(child.id, 20);
  EXPECT_EQ(m.Member(child, "value")->AsInt64(), -5);

  const Object& objects = m.Deref(*m.Member(root, "objects"));
  ASSERT_EQ(objects.count, 4u);
  EXPECT_EQ(m.Text(m.Deref(m.Element(objects, 0))), "first");
  EXPECT_TRUE(m.Element(objects, 1).AsBoolean());
  EXPECT_TRUE(m.Element(objects, 2).IsNull());
  // Both slots must lead to the same object index. A reader that copied the string for each
  // reference would pass a text comparison but fail here.
  EXPECT_EQ(m.Element(objects, 3).index, m.Member(root, "title")->index);

  const Object& strings = m.Deref(*m.Member(root, "strings"));
  ASSERT_EQ(strings.count, 3u);
  EXPECT_TRUE(m.Element(strings, 0).IsNull());
  EXPECT_TRUE(m.Element(strings, 1).IsNull());
  EXPECT_EQ(m.Text(m.Deref(m.Element(strings, 2))), "last");

  const Object& numbers = m.Deref(*m.Member(root, "numbers"));
  ASSERT_EQ(numbers.kind, ObjectKind::PrimitiveArray);
  EXPECT_EQ(m.Element(numbers, 1).AsInt32(), -2);
  EXPECT_EQ(m.Element(numbers, 2).AsInt32(), 2147483647);

  const Object& grid = m.Deref(*m.Member(root, "grid"));
  EXPECT_FALSE(m.IsVector(grid));
  EXPECT_EQ(m.arrays[grid.arrayInfo].lengths, (std::vector<std::int32_t>{2, 3}));
  // Elements are numbered row by row: index 5 is row 1, column 2, since 1 * 3 + 2 = 5.
  EXPECT_EQ(m.Element(grid, 5).AsInt64(), 5);

  const Object& children = m.Deref(*m.Member(root, "children"));
  ASSERT_EQ(children.count, 600u);
  EXPECT_EQ(m.ElementClassName(children), "Child");
  // Checks each slot, so a null run that is one too long or too short shows up as a shifted
  // reference.
  for (std::uint32_t i = 0; i < 600; ++i) {
    const Value e = m.Element(children, i);
    if (i == 301) {
      EXPECT_EQ(m.Deref(e).id, 20);
    } else if (i == 557) {
      EXPECT_EQ(m.Deref(e).id, 21);
      EXPECT_EQ(m.Member(m.Deref(e), "value")->AsInt64(), 6);
    } else {
      EXPECT_TRUE(e.IsNull()) << "element " << i;
    }
  }
}

// Adds 50 bytes of junk after a valid message. Parsing must still succeed, and the end offset must
// stay where the message ended, not at the end of the buffer.
TEST(NrbfReader, IgnoresEverythingAfterMessageEnd) {
  auto bytes = RichMessage();
  const std::size_t end = bytes.size();
  for (int i = 0; i < 50; ++i) bytes.push_back(static_cast<std::uint8_t>(0xA5 ^ i));
  const ParseResult r = Parse(bytes);
  ASSERT_TRUE(r.Ok()) << r.error.reason;
  EXPECT_EQ(r.message->endOffset, end);
}

// Pins down how Value::bits holds each type. Signed integers are sign-extended to 64 bits, so the
// Int16 bytes FE FF become -2, while the same bytes as UInt16 give 0xFFFE. Floats keep their raw
// bit pattern, and a Char is decoded from UTF-8, so C3 A9 gives 0xE9.
TEST(NrbfReader, DecodesEveryPrimitiveType) {
  struct Case {
    PrimitiveType type;
    std::vector<std::uint8_t> raw;
    std::uint64_t bits;
  };
  const Case cases[] = {
      {PrimitiveType::Boolean, {1}, 1},
      {PrimitiveType::Byte, {0xFE}, 0xFE},
      {PrimitiveType::SByte, {0xFE}, static_cast<std::uint64_t>(-2)},
      {PrimitiveType::Int16, {0xFE, 0xFF}, static_cast<std::uint64_t>(-2)},
      {PrimitiveType::UInt16, {0xFE, 0xFF}, 0xFFFE},
      {PrimitiveType::Int32, {0x00, 0x00, 0x00, 0x80}, static_cast<std::uint64_t>(std::int64_t{-2147483647 - 1})},
      {PrimitiveType::UInt32, {0x00, 0x00, 0x00, 0x80}, 0x80000000u},
      {PrimitiveType::Int64, {1, 2, 3, 4, 5, 6, 7, 0x88}, 0x8807060504030201u},
      {PrimitiveType::UInt64, {1, 2, 3, 4, 5, 6, 7, 0x88}, 0x8807060504030201u},
      {PrimitiveType::Single, {0x00, 0x00, 0x48, 0x42}, 0x42480000u},
      {PrimitiveType::Double, {0, 0, 0, 0, 0, 0, 0x04, 0x40}, 0x4004000000000000u},
      {PrimitiveType::TimeSpan, {0x10, 0, 0, 0, 0, 0, 0, 0}, 0x10},
      {PrimitiveType::DateTime, {0x10, 0, 0, 0, 0, 0, 0, 0x40}, 0x4000000000000010u},
      {PrimitiveType::Char, {'A'}, 'A'},
      {PrimitiveType::Char, {0xC3, 0xA9}, 0xE9},
      {PrimitiveType::Char, {0xE8, 0xAD, 0xA6}, 0x8B66},
  };
  for (const Case& c : cases) {
    Bytes b;
    b.Append(Header(1));
    b.U8(16).I32(1).I32(1);  // ArraySingleObject id 1, one element
    // Record type 8 holds a primitive together with its type code, which lets one array slot carry
    // any of the types in the table.
    b.U8(8).U8(static_cast<std::uint8_t>(c.type)).Append(c.raw);
    b.U8(11);
    const ParseResult r = Parse(b.Span());
    ASSERT_TRUE(r.Ok()) << PrimitiveTypeName(c.type) << ": " << r.error.reason;
    const Value v = r.message->Element(*r.message->Root(), 0);
    EXPECT_TRUE(v.IsPrimitive(c.type)) << PrimitiveTypeName(c.type);
    EXPECT_EQ(v.bits, c.bits) << PrimitiveTypeName(c.type);
  }
  // Decimal is carried as its text.
  Bytes b;
  // Type code 5 is followed by a length-prefixed string instead of fixed-size bytes, so it is
  // checked through DecimalText and not through bits.
  b.Append(Header(1)).U8(16).I32(1).I32(1).U8(8).U8(5).Str("-12.50").U8(11);
  const ParseResult r = Parse(b.Span());
  ASSERT_TRUE(r.Ok()) << r.error.reason;
  EXPECT_EQ(r.message->DecimalText(r.message->Element(*r.message->Root(), 0)), "-12.50");
}

// Each malformed message fails with the given reason at the given offset.
TEST(NrbfReader, RejectsMalformedMessagesWithOffsetAndReason) {
  const auto H = Header(1);
  const std::size_t h = H.size();  // 17
  // The offset is where the error must be reported, and the reason is only a part of the message
  // that must occur in it, so wording around it may change.
  struct Case {
    const char* label;
    std::vector<std::uint8_t> bytes;
    std::size_t offset;
    const char* reason;
  };
  // Offsets count from the end of the header. In "duplicate id" the first string record takes 1
  // type byte, 4 id bytes, 1 length byte and 1 character, so the second starts at h + 7. A bad
  // field is mostly reported at the field itself, but a declared size that cannot fit is reported
  // at the start of its record, as in "huge member count".
  const Case cases[] = {
      {"empty", {}, 0, "empty"},
      {"not a header", Bytes().Raw({0x0C, 0, 0, 0, 0}).b, 0, "not a serialization stream"},
      {"truncated header", Bytes().Raw({0, 1, 0, 0, 0, 0xFF}).b, 5, "truncated"},
      {"version 2.0", Bytes().U8(0).I32(1).I32(-1).I32(2).I32(0).U8(11).b, 9, "unsupported format version 2.0"},
      {"no end record", Bytes().Append(H).b, h, "without a MessageEnd"},
      {"unknown record", Bytes().Append(H).U8(0x42).b, h, "unexpected unknown record (66)"},
      {"method call", Bytes().Append(H).U8(21).b, h, "MethodCall"},
      {"value record at top level", Bytes().Append(H).U8(9).I32(1).b, h, "between objects"},
      {"string longer than the rest", Bytes().Append(H).U8(6).I32(1).Raw({0xFF, 0xFF, 0xFF, 0xFF, 0x07}).b, h + 5,
       "bytes long but only"},
      {"six-byte length prefix", Bytes().Append(H).U8(6).I32(1).Raw({0x80, 0x80, 0x80, 0x80, 0x80, 0x01}).b, h + 5,
       "longer than 5 bytes"},
      {"huge member count", Bytes().Append(H).U8(4).I32(1).Str("C").I32(0x7FFFFFFF).b, h,
       "declares 2147483647 members"},
      {"negative member count", Bytes().Append(H).U8(4).I32(1).Str("C").I32(-1).b, h + 7, "member count is negative"},
      {"negative array length", Bytes().Append(H).U8(15).I32(1).I32(-5).U8(8).b, h + 5, "array length is negative"},
      {"primitive array beyond the buffer", Bytes().Append(H).U8(15).I32(1).I32(1000000).U8(8).Raw({1, 2, 3}).b, h,
       "needs 4000000 bytes"},
      {"primitive array of strings", Bytes().Append(H).U8(15).I32(1).I32(1).U8(18).b, h + 9,
       "invalid primitive element type 18"},
      {"null run longer than the array", Bytes().Append(H).U8(16).I32(1).I32(3).U8(13).U8(4).U8(11).b, h + 9,
       "run of 4 nulls does not fit the 3 elements"},
      {"zero-length null run", Bytes().Append(H).U8(16).I32(1).I32(3).U8(14).I32(0).U8(11).b, h + 9, "run of 0 nulls"},
      {"null run outside an array", Bytes().Append(H).U8(2).I32(1).Str("C").I32(1).Str("m").U8(13).U8(2).U8(11).b,
       h + 13, "ObjectNullMultiple256 record outside an array"},
      {"dangling reference", Bytes().Append(H).U8(16).I32(1).I32(1).U8(9).I32(77).U8(11).b, h + 9,
       "reference to object id 77"},
      {"duplicate id", Bytes().Append(H).U8(6).I32(1).Str("a").U8(6).I32(1).Str("b").U8(11).b, h + 7,
       "object id 1 is defined twice (first at offset 17)"},
      {"root missing", Bytes().Append(Header(9)).U8(6).I32(1).Str("a").U8(11).b, 1, "root object id 9"},
      {"unknown metadata", Bytes().Append(H).U8(1).I32(1).I32(5).U8(11).b, h, "metadata id 5"},
      {"undeclared library", Bytes().Append(H).U8(3).I32(1).Str("C").I32(0).I32(4).U8(11).b, h + 11,
       "refers to library id 4"},
      {"library declared twice", Bytes().Append(H).U8(12).I32(2).Str("a").U8(12).I32(2).Str("b").U8(11).b, h + 7,
       "library id 2 is declared twice"},
      {"invalid binary type", Bytes().Append(H).U8(4).I32(1).Str("C").I32(1).Str("m").U8(9).b, h + 13,
       "invalid binary type 9"},
      {"invalid primitive in member types", Bytes().Append(H).U8(4).I32(1).Str("C").I32(1).Str("m").U8(0).U8(4).b,
       h + 14, "member 'm' of class 'C': member type has invalid primitive type 4"},
      {"invalid MemberPrimitiveTyped", Bytes().Append(H).U8(16).I32(1).I32(1).U8(8).U8(17).b, h + 9,
       "invalid primitive type 17"},
      {"bad UTF-8 char", Bytes().Append(H).U8(16).I32(1).I32(1).U8(8).U8(3).U8(0xFF).b, h + 11,
       "not a UTF-8 character"},
      {"rank 0", Bytes().Append(H).U8(7).I32(1).U8(2).I32(0).b, h + 6, "invalid array rank 0"},
      {"rank 33", Bytes().Append(H).U8(7).I32(1).U8(2).I32(33).b, h + 6, "invalid array rank 33"},
      {"single array of rank 2", Bytes().Append(H).U8(7).I32(1).U8(0).I32(2).b, h + 6, "invalid array rank 2"},
      {"invalid array shape", Bytes().Append(H).U8(7).I32(1).U8(6).b, h + 5, "invalid array shape 6"},
      {"rectangular array too large",
       Bytes().Append(H).U8(7).I32(1).U8(2).I32(3).I32(65536).I32(65536).I32(65536).U8(2).b, h, "does not fit"},
      {"truncated member value", Bytes().Append(H).U8(4).I32(1).Str("C").I32(1).Str("m").U8(0).U8(8).Raw({1, 2}).b,
       h + 15, "truncated"},
  };
  for (const Case& c : cases) {
    const ParseResult r = Parse(c.bytes);
    // A message that parses stops the whole table here, because there is no error to inspect. A
    // wrong offset or reason only marks the case as failed and the loop goes on.
    ASSERT_FALSE(r.Ok()) << c.label;
    EXPECT_EQ(r.error.offset, c.offset) << c.label << ": " << r.error.reason;
    EXPECT_NE(r.error.reason.find(c.reason), std::string::npos) << c.label << ": got \"" << r.error.reason << '"';
  }
}

TEST(NrbfReader, BoundsNestingDepth) {
  // Structs written inline inside structs, far deeper than any real object graph.
  Bytes b;
  b.Append(Header(1));
  constexpr int kLevels = 5000;
  // Each pass opens a class whose single member is the next class, so no level is finished before
  // the following one starts. The ids run from 1 to 5000 without repeats, which rules out a
  // duplicate id as the cause of the failure.
  for (int i = 0; i < kLevels; ++i) b.U8(2).I32(i + 1).Str("S").I32(1).Str("inner");
  // A null fills the innermost member and MessageEnd follows, so the stream is complete and depth
  // is what must reject it.
  b.U8(10).U8(11);
  const ParseResult r = Parse(b.Span());
  ASSERT_FALSE(r.Ok());
  EXPECT_NE(r.error.reason.find("nested more than 64 deep"), std::string::npos) << r.error.reason;

  // The depth limit is a caller's choice: a small message, one class with a null member, must
  // parse with the limit raised to 10000.
  Limits deep;
  deep.maxDepth = 10000;
  const ParseResult ok =
      Parse(Bytes().Append(Header(1)).U8(2).I32(1).Str("S").I32(1).Str("inner").U8(10).U8(11).Span(), deep);
  EXPECT_TRUE(ok.Ok()) << ok.error.reason;
}

// Covers limits that must hold even when the input is small: a few bytes can ask for a huge array,
// and the input size has a cap of its own.
TEST(NrbfReader, BoundsSlotsInputSizeAndNullRuns) {
  Limits small;
  // The array asks for 2,000,000 slots, far above 1000. Its null run has exactly the same length,
  // so the run itself fits and the slot limit is what must fail.
  small.maxValues = 1000;
  // A five-byte null run may stand for millions of elements; the slots are capped first.
  const auto bigArray = Bytes().Append(Header(1)).U8(16).I32(1).I32(2000000).U8(14).I32(2000000).U8(11).b;
  ParseResult r = Parse(bigArray, small);
  ASSERT_FALSE(r.Ok());
  EXPECT_NE(r.error.reason.find("more than 1000 members and elements"), std::string::npos) << r.error.reason;

  Limits tiny;
  // One byte less than the 17-byte header, so the size check must reject the input; the expected
  // reason names the limit, not a missing end record.
  tiny.maxInputBytes = 16;
  r = Parse(Header(1), tiny);
  ASSERT_FALSE(r.Ok());
  EXPECT_NE(r.error.reason.find("more than the limit of 16"), std::string::npos);
}

// Tries each proper prefix, from zero bytes up to all but the last one. Even the longest must
// fail, because the final byte is the MessageEnd record. The error offset may equal the prefix
// length, which means the data ran out there, but may not lie beyond it.
TEST(NrbfReader, EveryTruncationFailsCleanly) {
  const auto bytes = RichMessage();
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    const ParseResult r = Parse(std::span(bytes).first(n));
    ASSERT_FALSE(r.Ok()) << "prefix of " << n << " bytes";
    EXPECT_LE(r.error.offset, n) << "prefix of " << n << " bytes";
    EXPECT_FALSE(r.error.reason.empty());
  }
}

// Overwrites one byte at a time with each of seven values, starting from a fresh copy so that
// changes never add up. Some results still parse, for example when the new value equals the old
// byte or only alters a number, so success is allowed. A failure must report an offset inside the
// buffer or at its end.
TEST(NrbfReader, SurvivesEverySingleByteCorruption) {
  const auto original = RichMessage();
  // 0x0B is the MessageEnd record type and can end the stream early where a record is expected.
  // 0x80 and 0xFF have the top bit set, which in a string's length prefix means that another
  // length byte follows.
  static constexpr std::uint8_t kValues[] = {0x00, 0x01, 0x07, 0x0B, 0x7F, 0x80, 0xFF};
  int failures = 0;
  for (std::size_t i = 0; i < original.size(); ++i) {
    for (const std::uint8_t v : kValues) {
      auto bytes = original;
      bytes[i] = v;
      const ParseResult r = Parse(bytes);
      if (!r.Ok()) {
        ++failures;
        EXPECT_LE(r.error.offset, bytes.size());
      }
    }
  }
  EXPECT_GT(failures, 0);  // the corruptions are seen, not silently accepted everywhere
}

}  // namespace
