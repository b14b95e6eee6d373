/*
 * Tests the WAV code by encoding clips and decoding them again, by feeding the decoder byte
 * layouts put together by hand, and by writing and reading real files. The round trips cover what
 * the encoder itself produces. The handmade bytes cover layouts from elsewhere: other bit depths,
 * extra chunks, cut-off data and headers that must be refused with a message naming the file. The
 * file tests also check that a stream written in pieces has correct sizes once it is closed.
 */
#include "audio/Wav.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace audio {
namespace {

// Builds WAV bytes field by field, so each test states the layout it feeds the reader.
struct WavBuilder {
  std::vector<std::uint8_t> bytes;
  // Copies exactly four characters, so the tag must have at least that many; 'fmt ' needs its
  // trailing space.
  void Tag(const char* t) { bytes.insert(bytes.end(), t, t + 4); }
  // Writes the low 16 bits, low byte first, as WAV requires, and drops anything above them.
  void U16(std::uint32_t v) {
    bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  }
  // The low half goes first: 400 (0x190) becomes 90 01 00 00.
  void U32(std::uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void Raw(std::initializer_list<std::uint8_t> b) { bytes.insert(bytes.end(), b); }
  void Header() {
    Tag("RIFF");
    U32(0);  // the reader does not rely on the RIFF size
    Tag("WAVE");
  }
  // Writes the plain 16-byte form and derives byte rate and block size: 16-bit stereo at 8000 Hz
  // gives 32000 and 4. A test that needs these to disagree has to write the fields itself.
  void Fmt(std::uint16_t tag, int channels, int rate, int bits) {
    Tag("fmt ");
    U32(16);
    U16(tag);
    U16(static_cast<std::uint32_t>(channels));
    U32(static_cast<std::uint32_t>(rate));
    U32(static_cast<std::uint32_t>(rate * channels * bits / 8));
    U16(static_cast<std::uint32_t>(channels * bits / 8));
    U16(static_cast<std::uint32_t>(bits));
  }
  // By default the chunk declares its true size; a different value makes the header disagree with
  // the bytes that follow. No pad byte is added after an odd payload, so this suits the last
  // chunk.
  void Data(const std::vector<std::uint8_t>& payload, std::uint32_t declared = 0xFFFFFFFF) {
    Tag("data");
    U32(declared == 0xFFFFFFFF ? static_cast<std::uint32_t>(payload.size()) : declared);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
  }
};

// Copies the machine's own byte order, which matches the file's on little-endian hosts.
std::vector<std::uint8_t> FloatBytes(std::initializer_list<float> values) {
  std::vector<std::uint8_t> out;
  for (float v : values) {
    std::uint8_t b[4];
    std::memcpy(b, &v, 4);
    out.insert(out.end(), b, b + 4);
  }
  return out;
}

// Each channel has its own frequency, so swapped channels cannot pass. The peak of 0.9 keeps
// samples clear of the clamping done for 16-bit output.
Clip TestTone(int channels, int rate, int frames) {
  Clip clip;
  clip.channels = channels;
  clip.sampleRate = rate;
  for (int i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      clip.samples.push_back(0.9f * std::sin(0.05f * static_cast<float>(i) * static_cast<float>(c + 1)));
    }
  }
  return clip;
}

struct RoundTripCase {
  WavFormat format;
  int channels;
  int rate;
  // Largest allowed error per sample: one 16-bit step for Pcm16, none for Float32, which has to
  // come back bit for bit.
  float tolerance;
};

class WavRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(WavRoundTrip, DecodesWhatWasEncoded) {
  const RoundTripCase c = GetParam();
  Clip clip = TestTone(c.channels, c.rate, 1000);
  std::string error;
  std::optional<Clip> back = DecodeWav(EncodeWav(clip, c.format), "mem", &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->channels, c.channels);
  EXPECT_EQ(back->sampleRate, c.rate);
  // Asserted before the loop so that indexing both vectors by the same count stays in range.
  ASSERT_EQ(back->samples.size(), clip.samples.size());
  for (std::size_t i = 0; i < clip.samples.size(); ++i) {
    ASSERT_NEAR(back->samples[i], clip.samples[i], c.tolerance) << "sample " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, WavRoundTrip,
                         ::testing::Values(RoundTripCase{WavFormat::Pcm16, 1, 44100, 1.f / 32768},
                                           RoundTripCase{WavFormat::Pcm16, 2, 22050, 1.f / 32768},
                                           RoundTripCase{WavFormat::Float32, 1, 48000, 0.f},
                                           RoundTripCase{WavFormat::Float32, 2, 8000, 0.f}),
                         [](const ::testing::TestParamInfo<RoundTripCase>& info) {
                           // Gives names such as Pcm16Stereo22050. GoogleTest requires them to be
                           // unique and free of punctuation.
                           const RoundTripCase& c = info.param;
                           return std::string(c.format == WavFormat::Pcm16 ? "Pcm16" : "Float32") +
                                  (c.channels == 2 ? "Stereo" : "Mono") + std::to_string(c.rate);
                         });

TEST(Wav, SixteenBitDataSurvivesExactly) {
  // Includes both ends of the range and the values around zero, where a wrong scale or rounding
  // would show first.
  const std::vector<std::int16_t> pcm = {-32768, -32767, -1, 0, 1, 12345, 32767};
  Clip clip = Clip::FromPcm16(pcm, 1, 44100);
  std::optional<Clip> back = DecodeWav(EncodeWav(clip, WavFormat::Pcm16), "mem", nullptr);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->ToPcm16(), pcm);
}

TEST(Wav, ClampsOutOfRangeAndNonFiniteSamplesWhenWritingPcm) {
  Clip clip = Clip::FromFloat(std::vector<float>{2.f, -3.f, NAN, INFINITY}, 1, 8000);
  // Finite values go to the nearest limit, but NaN and infinity become silence instead of a
  // full-scale click.
  EXPECT_EQ(clip.ToPcm16(), (std::vector<std::int16_t>{32767, -32768, 0, 0}));
}

TEST(Wav, ReadsIntegerFormatsAndSkipsOtherChunks) {
  struct Case {
    int bits;
    std::vector<std::uint8_t> payload;
    std::vector<float> expected;
  };
  // 8-bit samples are unsigned with silence at 128, so 192 gives (192 - 128) / 128 = 0.5. The
  // wider ones are signed and low byte first: 00 00 40 is 0x400000, and 4194304 / 8388608 = 0.5.
  const std::vector<Case> cases = {
      {8, {0, 128, 255, 192}, {-1.f, 0.f, 127.f / 128, 0.5f}},
      {24, {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x40}, {-1.f, 8388607.f / 8388608, 0.5f}},
      {32, {0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x40}, {-1.f, 0.5f}},
  };
  for (const Case& c : cases) {
    WavBuilder b;
    b.Header();
    b.Tag("LIST");  // an odd-sized chunk before fmt: padded to even length
    b.U32(3);
    b.Raw({'a', 'b', 'c', 0});
    // Tag 1 is integer PCM, so the bit depth alone decides how the payload is read.
    b.Fmt(1, 1, 11025, c.bits);
    b.Data(c.payload);
    std::string error;
    std::optional<Clip> clip = DecodeWav(b.bytes, "fixture", &error);
    ASSERT_TRUE(clip) << c.bits << " bits: " << error;
    ASSERT_EQ(clip->samples.size(), c.expected.size()) << c.bits << " bits";
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_NEAR(clip->samples[i], c.expected[i], 1e-6) << c.bits << " bits, sample " << i;
    }
  }
}

TEST(Wav, ReadsExtensibleFloatAsWrittenByOpenAL) {
  WavBuilder b;
  b.Header();
  b.Tag("fmt ");
  // The 16 basic bytes, 2 for cbSize and the 22 that cbSize announces.
  b.U32(40);
  // Marks the extensible form, in which the real encoding is given by the first two bytes of the
  // sub-format GUID: 03 00 means float.
  b.U16(0xFFFE);
  b.U16(2);
  b.U32(44100);
  b.U32(44100 * 8);
  b.U16(8);
  b.U16(32);
  b.U16(22);  // cbSize
  b.U16(32);  // valid bits
  b.U32(3);   // front left and right
  b.Raw({0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B,
         0x71});  // IEEE float sub-format GUID
  b.Data(FloatBytes({0.25f, -0.5f, 1.f, 0.f}));
  std::string error;
  std::optional<Clip> clip = DecodeWav(b.bytes, "wave.wav", &error);
  ASSERT_TRUE(clip) << error;
  EXPECT_EQ(clip->channels, 2);
  EXPECT_EQ(clip->samples, (std::vector<float>{0.25f, -0.5f, 1.f, 0.f}));
}

// A stereo 16-bit frame takes 4 bytes, so the 6 bytes present hold one frame, 0x4000 and 0xC000,
// or 0.5 and -0.5. The 2 left over are dropped, and the oversized length is not treated as an
// error.
TEST(Wav, KeepsWholeFramesOfACutShortDataChunk) {
  WavBuilder b;
  b.Header();
  b.Fmt(1, 2, 8000, 16);
  // Declares 400 bytes but holds one whole stereo frame and half of the next.
  b.Data({0x00, 0x40, 0x00, 0xC0, 0x01, 0x00}, 400);
  std::optional<Clip> clip = DecodeWav(b.bytes, "cut.wav", nullptr);
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->samples, (std::vector<float>{0.5f, -0.5f}));
}

TEST(Wav, RejectsBrokenFilesWithAMessageNamingTheFile) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    // A piece of text the error must contain, so a file refused for some other reason fails the
    // test.
    const char* message;
  };
  // Runs the edit on an empty builder and returns its bytes, which lets each broken file be
  // written inline in the table.
  auto make = [](auto edit) {
    WavBuilder b;
    edit(b);
    return b.bytes;
  };
  const std::vector<Case> cases = {
      {"empty", {}, "not a WAV file"},
      {"text", make([](WavBuilder& b) {
         b.Tag("OggS");
         b.U32(0);
         b.Tag("WAVE");
       }),
       "not a WAV file"},
      {"no fmt", make([](WavBuilder& b) {
         b.Header();
         b.Data({0, 0});
       }),
       "'fmt '"},
      {"no data", make([](WavBuilder& b) {
         b.Header();
         b.Fmt(1, 1, 8000, 16);
       }),
       "'data'"},
      {"three channels", make([](WavBuilder& b) {
         b.Header();
         b.Fmt(1, 3, 8000, 16);
         // Present though empty, so that a missing data chunk is not a second reason to refuse the
         // file.
         b.Data({});
       }),
       "3 channels"},
      {"adpcm", make([](WavBuilder& b) {
         b.Header();
         b.Fmt(2, 1, 8000, 4);
         b.Data({});
       }),
       "unsupported WAV encoding 2"},
      {"12 bits", make([](WavBuilder& b) {
         b.Header();
         b.Fmt(1, 1, 8000, 12);
         b.Data({});
       }),
       "12 bits"},
      {"zero rate", make([](WavBuilder& b) {
         b.Header();
         b.Fmt(1, 1, 0, 16);
         b.Data({});
       }),
       "sample rate 0"},
      {"bad block", make([](WavBuilder& b) {
         b.Header();
         b.Tag("fmt ");
         b.U32(16);
         b.U16(1);
         b.U16(2);
         b.U32(8000);
         b.U32(32000);
         b.U16(3);  // should be 4
         b.U16(16);
         b.Data({});
       }),
       "block size 3"},
      {"short extensible", make([](WavBuilder& b) {
         b.Header();
         // Claims the extensible form, but Fmt writes only 16 bytes, leaving no room for the
         // sub-format.
         b.Fmt(0xFFFE, 1, 8000, 16);
         b.Data({});
       }),
       "too short"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(DecodeWav(c.bytes, "broken.wav", &error)) << c.what;
    EXPECT_NE(error.find("broken.wav"), std::string::npos) << c.what << ": " << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
  }
}

class WavFiles : public ::testing::Test {
 protected:
  // Each test gets a folder named after itself, and TearDown removes it with whatever the test
  // left inside.
  void SetUp() override {
    m_dir = std::filesystem::temp_directory_path() /
            ("patroli_wav_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(m_dir);
  }
  void TearDown() override { std::filesystem::remove_all(m_dir); }
  std::string Path(const char* name) const { return (m_dir / name).string(); }
  std::filesystem::path m_dir;
};

TEST_F(WavFiles, WritesAndReadsBackAFile) {
  Clip clip = TestTone(2, 32000, 300);
  std::string error;
  ASSERT_TRUE(WriteWavFile(Path("a.wav"), clip, WavFormat::Float32, &error)) << error;
  // No temporary file may be left beside the finished one.
  EXPECT_FALSE(std::filesystem::exists(Path("a.wav.tmp")));
  std::optional<Clip> back = ReadWavFile(Path("a.wav"), &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->samples, clip.samples);
}

TEST_F(WavFiles, ReportsMissingFilesAndFolders) {
  std::string error;
  EXPECT_FALSE(ReadWavFile(Path("missing.wav"), &error));
  EXPECT_NE(error.find("missing.wav"), std::string::npos) << error;
  // The writer does not create missing folders. The error string still holds the text from the
  // read above, but that names missing.wav, so finding x.wav shows that this call reported its own
  // failure.
  EXPECT_FALSE(WriteWavFile(Path("no/such/dir/x.wav"), TestTone(1, 8000, 10), WavFormat::Pcm16, &error));
  EXPECT_NE(error.find("x.wav"), std::string::npos) << error;
}

TEST_F(WavFiles, StreamWriterFixesSizesOnClose) {
  WavStreamWriter writer;
  std::string error;
  ASSERT_TRUE(writer.Open(Path("s.wav"), 22050, 2, &error)) << error;
  writer.Write(std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f});
  writer.Write(std::vector<float>{-0.5f, 0.5f});
  // Counts frames, not values: 4 + 2 floats in two channels make 3.
  EXPECT_EQ(writer.FramesWritten(), 3u);
  ASSERT_TRUE(writer.Close(&error)) << error;
  std::optional<Clip> clip = ReadWavFile(Path("s.wav"), &error);
  ASSERT_TRUE(clip) << error;
  EXPECT_EQ(clip->sampleRate, 22050);
  EXPECT_EQ(clip->samples, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, -0.5f, 0.5f}));
  // The RIFF size covers the whole file, so strict readers accept it too.
  const auto size = std::filesystem::file_size(Path("s.wav"));
  // 58 bytes of header and 6 floats of 4 bytes each.
  EXPECT_EQ(size, 58u + 24u);
  std::FILE* f = std::fopen(Path("s.wav").c_str(), "rb");
  ASSERT_TRUE(f);
  std::uint8_t head[8] = {};
  ASSERT_EQ(std::fread(head, 1, 8, f), 8u);
  std::fclose(f);
  // The size sits in bytes 4 to 7, low byte first. The top byte is made unsigned before the shift,
  // since a value of 0x80 or more would not fit in an int.
  const std::uint32_t riff = head[4] | (head[5] << 8) | (head[6] << 16) | (static_cast<std::uint32_t>(head[7]) << 24);
  // The RIFF size leaves out the tag and the size field themselves: 82 - 8 = 74.
  EXPECT_EQ(riff, size - 8);
}

}  // namespace
}  // namespace audio
