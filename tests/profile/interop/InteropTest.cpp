// Checks the save file against a real .NET BinaryFormatter (Mono's), both ways: files we write
// deserialize there with the same values, files it writes read here with the same values, and
// the bytes are the same. Skipped when Mono is not installed, unless PATROLI_INTEROP=1 asks for
// it (./test --interop installs Mono first), in which case a missing Mono is a failure.
#include <gtest/gtest.h>

#include <fmt/core.h>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>

#include "platform/TempFolder.h"
#include "profile/SaveFile.h"

#ifndef PATROLI_PEER_SOURCE
#error "PATROLI_PEER_SOURCE must name Peer.cs"
#endif

namespace {

using profile::PlayerData;
using profile::SkinData;

// The status is -1 when the pipe could not be opened, otherwise what pclose returned; 0 means
// success.
struct Output {
  int status;
  std::string text;
};

Output RunCommand(const std::string& command) {
  Output out{-1, {}};
  // The redirect puts error output into the same text, so a failed assertion can show what the
  // compiler or the peer complained about.
  std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  std::array<char, 4096> buffer{};
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.text.append(buffer.data(), n);
  // Reached only after the output has been read to its end. pclose waits for the command, which
  // could block on a full pipe if nobody read it.
  out.status = ::pclose(pipe);
  return out;
}

// The && makes the status nonzero when either tool is missing.
bool HaveMono() { return RunCommand("command -v mcs && command -v mono").status == 0; }

// Hex keeps line breaks and non-ASCII bytes out of the compared text. A missing string gives
// "null" while an empty one gives nothing, so the two stay distinct.
std::string Hex(const std::optional<std::string>& s) {
  if (!s) return "null";
  std::string out;
  for (const unsigned char c : *s) out += fmt::format("{:02x}", c);
  return out;
}

// A missing list gives "null", an empty one "[]", and true, false, true gives "[101]".
std::string Flags(const std::optional<std::vector<bool>>& flags) {
  if (!flags) return "null";
  std::string out = "[";
  for (const bool f : *flags) out += f ? '1' : '0';
  return out + "]";
}

// The same text form the peer prints.
std::string Describe(const PlayerData& p) {
  std::string s;
  s += "version:" + Hex(p.version) + "\n";
  s += "name:" + Hex(p.name) + "\n";
  s += fmt::format("coin:{}\npoint:{}\nrank:{}\n", p.coin, p.point, p.rank);
  s += "unlocked:" + Flags(p.unlocked) + "\n";
  if (!p.skinData) {
    s += "skinData:null\n";
  } else {
    s += fmt::format("skinData:{}\n", p.skinData->size());
    for (std::size_t i = 0; i < p.skinData->size(); ++i) {
      const auto& skin = (*p.skinData)[i];
      // "none" is an empty slot, while "null" is a skin that exists without a flag list.
      s += fmt::format("skin{}:{}\n", i, skin ? Flags(skin->unlocked) : std::string("none"));
    }
  }
  std::uint32_t bits = 0;
  // Comparing the bits avoids differences in how two runtimes print floats: 12.5 becomes 41480000.
  std::memcpy(&bits, &p.fuel, 4);
  s += fmt::format("fuel:{:08x}\n", bits);
  return s;
}

// Keep in step with Peer.cs.
std::map<std::string, PlayerData> Cases() {
  std::map<std::string, PlayerData> cases;
  cases["default"] = PlayerData::New();

  PlayerData unicode = PlayerData::New();
  // Holds UTF-8 characters of two, three and four bytes; the last one takes two UTF-16 units in a
  // .NET string.
  unicode.name = "Bripda \xC3\x91o\xC3\xB1o \xE8\xAD\xA6\xE5\xAF\x9F \xF0\x9F\x9A\x93";
  unicode.coin = 123456;
  unicode.point = 77;
  unicode.rank = 3;
  (*unicode.unlocked)[2] = true;
  (*(*unicode.skinData)[1]->unlocked)[3] = true;
  unicode.fuel = 12.5f;
  cases["unicode"] = unicode;

  PlayerData nulls = PlayerData::New();
  nulls.name.reset();
  nulls.unlocked.reset();
  // Leaves null runs of two lengths: slots 2 and 3, then slots 5 to 260. The second is 256 long,
  // one more than a one-byte count can hold.
  nulls.skinData = std::vector<std::optional<SkinData>>(262);
  (*nulls.skinData)[0] = SkinData::New();
  (*nulls.skinData)[1] = SkinData{std::nullopt};
  (*nulls.skinData)[4] = SkinData::New();
  (*nulls.skinData)[261] = SkinData::New();
  nulls.fuel = -1.5f;
  cases["nulls"] = nulls;

  PlayerData empty = PlayerData::New();
  empty.version = "0";
  empty.name = "";
  empty.coin = -1;
  // Like the coin value of -1, this is outside the range a repaired profile has; reading and
  // writing must carry it through unchanged.
  empty.rank = 99;
  empty.unlocked = std::vector<bool>{};
  empty.skinData = std::vector<std::optional<SkinData>>{};
  empty.fuel = 0.f;
  cases["empty"] = empty;

  PlayerData longer = PlayerData::New();
  // 300 bytes need a length prefix of two bytes, since each prefix byte carries seven bits.
  longer.name = std::string(300, 'n');
  longer.unlocked = std::vector<bool>(30, false);
  (*longer.unlocked)[29] = true;
  (*longer.skinData)[19]->unlocked = std::vector<bool>{false, false, false, false, false, true};
  longer.point = 2147483647;
  cases["long"] = longer;

  PlayerData shared = PlayerData::New();
  shared.name = shared.version;
  cases["shared"] = shared;
  return cases;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Interop : public ::testing::Test {
 protected:
  // FAIL and GTEST_SKIP both return from SetUp, so nothing is compiled without Mono and the test
  // body does not run. gtest makes a new fixture for each test, so each one compiles its own peer.
  void SetUp() override {
    if (!HaveMono()) {
      const char* wanted = std::getenv("PATROLI_INTEROP");
      if (wanted && std::string(wanted) == "1") FAIL() << "PATROLI_INTEROP=1 but mcs/mono are not installed";
      GTEST_SKIP() << "Mono (mcs, mono) is not installed: skipping the .NET formatter interop test; "
                      "run ./test --interop to install Mono and run it";
    }
    // The file name matters: mcs names the assembly after its output file, and the formatter
    // stores the assembly name of each user type in the stream.
    m_peer = m_dir / "Assembly-CSharp.exe";
    const Output built = RunCommand(fmt::format("mcs -nologo -out:'{}' '{}'", m_peer, PATROLI_PEER_SOURCE));
    ASSERT_EQ(built.status, 0) << built.text;
  }

  testing_support::TempFolder m_dir;
  std::string m_peer;
};

TEST_F(Interop, OurFilesDeserializeInDotNetWithTheSameValues) {
  const auto cases = Cases();
  // One peer process reads all files. The map's sorted order fixes both the argument order and the
  // order of the expected text.
  std::string command = fmt::format("mono '{}' read", m_peer);
  std::string expected;
  for (const auto& [name, profile] : cases) {
    const std::string file = m_dir / (name + ".ours.zdx");
    const auto bytes = profile::SerializePlayerData(profile);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // peer opens it.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    command += " '" + file + "'";
    expected += Describe(profile) + "---\n";
  }
  const Output read = RunCommand(command);
  ASSERT_EQ(read.status, 0) << read.text;
  EXPECT_EQ(read.text, expected);
}

TEST_F(Interop, DotNetFilesReadHereWithTheSameValuesAndBytes) {
  const Output wrote = RunCommand(fmt::format("mono '{}' write '{}'", m_peer, m_dir.Path()));
  ASSERT_EQ(wrote.status, 0) << wrote.text;
  for (const auto& [name, profile] : Cases()) {
    const std::string theirs = ReadAll(m_dir / (name + ".zdx"));
    // ReadAll gives an empty string for a file that cannot be opened, so a case the peer does not
    // write fails here by name.
    ASSERT_FALSE(theirs.empty()) << name;
    const auto read =
        profile::DeserializePlayerData({reinterpret_cast<const std::uint8_t*>(theirs.data()), theirs.size()});
    ASSERT_TRUE(read.Ok()) << name << ": " << read.error.ToString();
    EXPECT_EQ(Describe(*read.data), Describe(profile)) << name;
    // We never share one string between members (values carry no identity), so a file where
    // the formatter shared one differs in bytes while reading the same.
    if (name == "shared") {
      // Record type 9 is a reference, followed by id 3 with its low byte first. The explicit
      // length 5 is needed because the pattern contains zero bytes.
      EXPECT_NE(theirs.find(std::string("\x09\x03\x00\x00\x00", 5)), std::string::npos) << "no shared string";
      continue;
    }
    const auto ours = profile::SerializePlayerData(profile);
    EXPECT_EQ(std::string(ours.begin(), ours.end()), theirs) << name << ": bytes differ from the formatter's";
  }
}

}  // namespace
