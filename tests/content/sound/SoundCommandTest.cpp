/*
 * Runs the sound command in-process through RunSoundCommand and checks its exit code, its two
 * output streams and the files it writes. Run clears both streams before each call, so a check on
 * them sees the last call alone. Expected audio comes from a SoundLibrary built inside the test,
 * so no reference files are needed.
 */
#include "content/sound/SoundCommand.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "audio/Wav.h"
#include "content/sound/SoundLibrary.h"

namespace content::sound {
namespace {

class SoundCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep test programs running at once, and tests within one,
    // out of each other's files.
    m_dir =
        std::filesystem::temp_directory_path() / (std::string("patroli_soundcmd_") + std::to_string(getpid()) + "_" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(m_dir);
  }
  void TearDown() override { std::filesystem::remove_all(m_dir); }
  int Run(std::vector<std::string> args) {
    m_out.str("");
    m_err.str("");
    return RunSoundCommand(args, m_out, m_err);
  }
  std::string Path(const char* name) const { return (m_dir / name).string(); }
  std::filesystem::path m_dir;
  std::ostringstream m_out, m_err;
};

TEST_F(SoundCommand, WritesTheNamedClipAsTheLibraryMakesIt) {
  ASSERT_EQ(Run({"write", "Coin", Path("coin.wav"), "--float", "--rate", "22050"}), 0) << m_err.str();
  std::string error;
  std::optional<audio::Clip> written = audio::ReadWavFile(Path("coin.wav"), &error);
  ASSERT_TRUE(written) << error;
  SoundLibrary library(22050);
  EXPECT_EQ(written->sampleRate, 22050);
  // Exact equality relies on --float storing the samples unrounded, and on the library being built
  // at the rate passed to --rate.
  EXPECT_EQ(written->samples, library.Get(kCoin)->samples);
}

TEST_F(SoundCommand, WritesSixteenBitByDefault) {
  ASSERT_EQ(Run({"write", "Click", Path("click.wav")}), 0) << m_err.str();
  const auto bytes = std::filesystem::file_size(Path("click.wav"));
  SoundLibrary library;
  // A plain WAV header takes 44 bytes and each 16-bit sample two, so 1000 samples would make 2044
  // bytes.
  EXPECT_EQ(bytes, 44 + 2 * library.Get(kClick)->samples.size());
}

TEST_F(SoundCommand, RejectsBadArgumentsWithOneLine) {
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* message;
  };
  // Code 2 goes with refused arguments, code 1 with a well-formed request whose file cannot be
  // written.
  const std::vector<Case> cases = {
      {{}, 2, "usage"},
      {{"play", "Coin"}, 2, "usage"},
      {{"write", "Coin"}, 2, "usage"},
      {{"write", "Siren", Path("x.wav")}, 2, "no sound named 'Siren'"},
      {{"write", "Coin", Path("x.wav"), "--rate", "12kHz"}, 2, "bad value '12kHz' for --rate"},
      {{"write", "Coin", Path("x.wav"), "--rate", "100"}, 2, "bad value '100'"},
      {{"write", "Coin", Path("x.wav"), "--loud"}, 2, "unknown option '--loud'"},
      {{"write", "Coin", Path("no/such/dir/x.wav")}, 1, "x.wav"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.args), c.code) << m_err.str();
    EXPECT_NE(m_err.str().find(c.message), std::string::npos) << m_err.str();
  }
}

TEST_F(SoundCommand, ListNamesEverySound) {
  ASSERT_EQ(Run({"list"}), 0);
  for (const SoundInfo& info : AllSounds()) {
    // The trailing space makes the end of the name count: without it the entry for Wind would also
    // satisfy Win.
    EXPECT_NE(m_out.str().find(std::string(info.name) + " "), std::string::npos) << info.name;
  }
}

}  // namespace
}  // namespace content::sound
