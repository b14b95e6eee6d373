/*
 * Appends numbers and length-prefixed strings to one byte vector, so a test can spell out the
 * exact bytes it expects. Appending calls return the same object and can be chained in field
 * order. A separate helper turns hex text into bytes.
 */
#pragma once
// Builds expected byte sequences by hand, independently of the writer under test.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace profile_test {

struct Bytes {
  std::vector<std::uint8_t> b;

  Bytes& U8(std::uint8_t v) {
    b.push_back(v);
    return *this;
  }
  Bytes& Raw(std::initializer_list<std::uint8_t> v) {
    b.insert(b.end(), v.begin(), v.end());
    return *this;
  }
  // Shifting fixes the order as low byte first on any host: 1000 gives E8 03 00 00.
  Bytes& I32(std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
    return *this;
  }
  // Copies the bit pattern, not the value: 1.0f is 0x3F800000 and gives 00 00 80 3F.
  Bytes& F32(float f) {
    std::uint32_t u = 0;
    std::memcpy(&u, &f, 4);
    return I32(static_cast<std::int32_t>(u));
  }
  Bytes& F64(double d) {
    std::uint64_t u = 0;
    std::memcpy(&u, &d, 8);
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
    return *this;
  }
  // 7-bit length prefix, then the bytes.
  Bytes& Str(std::string_view s) {
    // Low seven bits go first and a set top bit means more follow: 300 becomes AC 02.
    std::size_t n = s.size();
    while (n >= 0x80) {
      b.push_back(static_cast<std::uint8_t>((n & 0x7F) | 0x80));
      n >>= 7;
    }
    b.push_back(static_cast<std::uint8_t>(n));
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  Bytes& Append(std::span<const std::uint8_t> more) {
    b.insert(b.end(), more.begin(), more.end());
    return *this;
  }
  std::span<const std::uint8_t> Span() const { return b; }
};

inline std::vector<std::uint8_t> FromHex(std::string_view hex) {
  std::vector<std::uint8_t> out;
  int nibble = -1;
  for (const char c : hex) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    // Other characters are skipped, so dumps may contain spaces. A single digit left at the end is
    // dropped.
    if (v < 0) continue;
    if (nibble < 0) {
      nibble = v;
    } else {
      out.push_back(static_cast<std::uint8_t>(nibble * 16 + v));
      nibble = -1;
    }
  }
  return out;
}

}  // namespace profile_test
