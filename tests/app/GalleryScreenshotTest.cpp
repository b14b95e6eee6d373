// The feature gallery through the real binary under its own Xvfb server: at 16:9, 4:3 and 21:9
// the frame is the window's size, is not blank, and matches a checked-in low-resolution picture
// within a tolerance (software GL drivers differ by a few levels here and there, a broken layout
// or a missing pass moves far more). Run with PATROLI_UPDATE_GALLERY_REFERENCES=1 to rewrite the
// references after an intended change, then look at them. Two headless runs need no display: the
// panel's texts and button states, and the --fps log line.
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include <fmt/core.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/FileSystem.h"
#include "platform/GameProcess.h"
#include "platform/TempFolder.h"
#include "render/Texture.h"

namespace {

using testing_support::GameRun;
using testing_support::TempFolder;

constexpr int kShrink = 8;                  // screenshot pixels per reference pixel, each way
constexpr double kMaxMeanDifference = 6.0;  // per channel, 0..255
constexpr double kMinLumaDeviation = 12.0;  // 0..255: below this the frame is close to one colour
constexpr const char* kPlayerName = "\xE8\xAD\xA6\xE5\xAF\x9F Budi \xEA\xB9\x80";

struct Ratio {
  const char* name;
  int width, height;
};

const Ratio kRatios[] = {{"16x9", 1280, 720}, {"4x3", 1024, 768}, {"21x9", 1680, 720}};

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string rest = path ? path : "";
  while (!rest.empty()) {
    auto colon = rest.find(':');
    std::string dir = rest.substr(0, colon);
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    if (colon == std::string::npos) break;
    rest = rest.substr(colon + 1);
  }
  return false;
}

bool LoadPng(const std::string& path, render::Texture& out, std::string* error) {
  auto bytes = platform::ReadFile(path);
  if (!bytes) {
    *error = bytes.Message();
    return false;
  }
  const std::string& data = bytes.Value();
  return out.DecodePNG({reinterpret_cast<const std::uint8_t*>(data.data()), data.size()}, error);
}

// Box average over kShrink x kShrink blocks.
render::Texture Shrink(const render::Texture& big) {
  render::Texture small(big.Width() / kShrink, big.Height() / kShrink);
  for (int y = 0; y < small.Height(); ++y)
    for (int x = 0; x < small.Width(); ++x) {
      int sum[3] = {0, 0, 0};
      for (int dy = 0; dy < kShrink; ++dy)
        for (int dx = 0; dx < kShrink; ++dx) {
          render::Color32 c = big.GetPixel(x * kShrink + dx, y * kShrink + dy);
          sum[0] += c.r;
          sum[1] += c.g;
          sum[2] += c.b;
        }
      constexpr int n = kShrink * kShrink;
      small.SetPixel(x, y,
                     {static_cast<std::uint8_t>(sum[0] / n), static_cast<std::uint8_t>(sum[1] / n),
                      static_cast<std::uint8_t>(sum[2] / n), 255});
    }
  return small;
}

double MeanDifference(const render::Texture& a, const render::Texture& b) {
  double total = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      render::Color32 p = a.GetPixel(x, y), q = b.GetPixel(x, y);
      total += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
    }
  return total / (3.0 * a.Width() * a.Height());
}

double LumaDeviation(const render::Texture& t) {
  double sum = 0, sumSq = 0;
  const double n = static_cast<double>(t.Width()) * t.Height();
  for (render::Color32 c : t.Pixels()) {
    double l = 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
    sum += l;
    sumSq += l * l;
  }
  double mean = sum / n;
  return std::sqrt(std::max(0.0, sumSq / n - mean * mean));
}

render::Texture FlippedUpsideDown(const render::Texture& t) {
  render::Texture out(t.Width(), t.Height());
  for (int y = 0; y < t.Height(); ++y)
    for (int x = 0; x < t.Width(); ++x) out.SetPixel(x, y, t.GetPixel(x, t.Height() - 1 - y));
  return out;
}

std::string ReferencePath(const Ratio& ratio) {
  return fmt::format("{}/gallery_{}.png", PATROLI_GALLERY_REFERENCES, ratio.name);
}

// Where a failing run leaves its full-size screenshot for a look.
std::string ActualPath(const Ratio& ratio) {
  return fmt::format("{}/gallery_{}_actual.png", PATROLI_GALLERY_OUTPUT, ratio.name);
}

class GalleryScreenshot : public ::testing::TestWithParam<Ratio> {};

TEST_P(GalleryScreenshot, MatchesTheReferenceAtEveryAspectRatio) {
  if (!OnPath("xvfb-run"))
    GTEST_SKIP() << "xvfb-run is not installed (apt-get install xvfb); the gallery needs a display";
  const Ratio ratio = GetParam();
  TempFolder dir;
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "gallery.txt",
                                        "until /activeScene == \"Gallery\" 60\n"
                                        "frames 40\n"
                                        "screenshot gallery.png\n"
                                        "frames 2\n"
                                        "dump gallery.json\n")
                  .IsOk());
  GameRun run = testing_support::RunProgram(
      dir, {"xvfb-run", "-a", "-s", "-screen 0 1920x1080x24", PATROLI_BINARY, "--gallery", "--fixed-step", "--size",
            fmt::format("{}x{}", ratio.width, ratio.height), "--data-dir", dir / "data", "--script", "gallery.txt"});
  // A wrapper on PATH (the test script's lock around xvfb-run) may find no real xvfb-run behind it.
  if (run.exitCode == 127 && run.err.find("not installed") != std::string::npos) GTEST_SKIP() << run.err;
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;

  nlohmann::json state = testing_support::ReadJson(dir / "gallery.json");
  EXPECT_EQ(state["activeScene"], "Gallery");
  EXPECT_EQ(state["hud"]["Player Name"], kPlayerName) << state["hud"].dump();

  render::Texture shot;
  std::string error;
  ASSERT_TRUE(LoadPng(dir / "gallery.png", shot, &error)) << error;
  ASSERT_EQ(shot.Width(), ratio.width);
  ASSERT_EQ(shot.Height(), ratio.height);
  render::Texture small = Shrink(shot);
  EXPECT_GT(LumaDeviation(small), kMinLumaDeviation) << "the frame is (nearly) one colour";

  const std::string reference = ReferencePath(ratio);
  if (std::getenv("PATROLI_UPDATE_GALLERY_REFERENCES")) {
    auto png = small.EncodePNG();
    ASSERT_TRUE(platform::WriteFileAtomic(reference, std::string(png.begin(), png.end())).IsOk());
    GTEST_SKIP() << "wrote " << reference;
  }
  render::Texture expected;
  ASSERT_TRUE(LoadPng(reference, expected, &error)) << reference << ": " << error;
  ASSERT_EQ(expected.Width(), small.Width());
  ASSERT_EQ(expected.Height(), small.Height());
  const double difference = MeanDifference(small, expected);
  RecordProperty("meanDifference", fmt::format("{:.2f}", difference));
  RecordProperty("flippedDifference", fmt::format("{:.2f}", MeanDifference(FlippedUpsideDown(small), expected)));
  EXPECT_LT(difference, kMaxMeanDifference) << ratio.name << " differs from " << reference << " by " << difference
                                            << " levels on average; the screenshot is kept as " << ActualPath(ratio);
  // The metric itself tells a wrong frame apart: the same picture upside down is far off.
  EXPECT_GT(MeanDifference(FlippedUpsideDown(small), expected), kMaxMeanDifference);
  if (HasFailure()) {
    auto png = shot.EncodePNG();
    (void)platform::WriteFileAtomic(ActualPath(ratio), std::string(png.begin(), png.end()));
  }
}

// Without a display: the scene builds, its texts are what the panel shows, and the disabled button
// takes no finger while the normal one does.
TEST(GalleryHeadless, BuildsThePanelWithItsTextsAndButtonStates) {
  TempFolder dir;
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "gallery.txt",
                                        "until /activeScene == \"Gallery\" 60\n"
                                        "frames 5\n"
                                        "tap \"Normal Button\"\n"
                                        "tap \"Pressed Button\"\n"
                                        "dump gallery.json\n"
                                        "tap \"Disabled Button\"\n")
                  .IsOk());
  GameRun run = testing_support::RunGame(
      dir, {"--headless", "--fixed-step", "--gallery", "--data-dir", dir / "data", "--script", "gallery.txt"});
  EXPECT_NE(run.exitCode, 0) << "tapping the disabled button should end the script";
  EXPECT_NE((run.out + run.err).find("\"Disabled Button\" is not interactable"), std::string::npos)
      << run.out << run.err;
  nlohmann::json state = testing_support::ReadJson(dir / "gallery.json");
  EXPECT_EQ(state["scenes"], nlohmann::json::array({"Gallery"}));
  const nlohmann::json& hud = state["hud"];
  EXPECT_EQ(hud["Player Name"], kPlayerName);
  EXPECT_EQ(hud["Slider Value"], "7");
  EXPECT_EQ(hud["Toggle Label"], "Sirine on");
  EXPECT_NE(hud["Rich Text"].get<std::string>().find("<sprite name=coin>"), std::string::npos);
  EXPECT_EQ(hud["Rank 8"], "8. Brigadir Satu");
}

// --fps logs the rate once a second with what an average frame of that second drew.
TEST(GalleryHeadless, FrameRateLogCountsTrianglesAndDrawCalls) {
  TempFolder dir;
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "fps.txt", "until /activeScene == \"Gallery\" 60\nwait 1.5\n").IsOk());
  GameRun run = testing_support::RunGame(
      dir, {"--headless", "--fps", "--gallery", "--data-dir", dir / "data", "--script", "fps.txt"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string log = run.out + run.err;
  std::smatch m;
  const std::regex line(R"(fps: [0-9]+\.[0-9], ([0-9]+) triangles, ([0-9]+) draw calls per frame)");
  ASSERT_TRUE(std::regex_search(log, m, line)) << log;
  // The yard is thousands of triangles in dozens of draws (shadow pass and minimap included).
  EXPECT_GT(std::stoull(m[1].str()), 5000u);
  EXPECT_GT(std::stoull(m[2].str()), 20u);
}

INSTANTIATE_TEST_SUITE_P(Ratios, GalleryScreenshot, ::testing::ValuesIn(kRatios),
                         [](const ::testing::TestParamInfo<Ratio>& info) { return std::string(info.param.name); });

}  // namespace
