/*
 * Runs the image picker inside a small world with a GUI system, against a temporary folder of
 * made-up pictures, and checks what its callback hands back. A test opens the picker, steps frames
 * by hand, taps buttons by object name and reads the shared answer record. Timing is part of what
 * is checked: a tapped tile is loaded on a later frame, while a cancel is answered inside the tap.
 * The fixture makes worker jobs run on the main thread so frame counts are exact; the last two
 * tests switch that off and deal with real time.
 */
#include "ui/ImagePicker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/World.h"
#include "gui/GuiSystem.h"
#include "gui/RectTransform.h"
#include "gui/ScrollView.h"
#include "gui/Text.h"
#include "platform/FileSystem.h"
#include "platform/ImageFile.h"
#include "platform/TempFolder.h"

using testing_support::TempFolder;

namespace {

// Every pixel gets the same opaque colour, so scaling or cropping cannot change the colour a test
// expects. The buffer holds w * h * 4 bytes, for example 16384 for 64 by 64.
platform::RgbaImage Solid(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  platform::RgbaImage image;
  image.width = w;
  image.height = h;
  for (int i = 0; i < w * h; ++i) image.pixels.insert(image.pixels.end(), {r, g, b, 255});
  return image;
}

// Fixture files without the atomic writer's flushes to disk, which make many files slow.
void WriteFixture(const std::string& path, const platform::RgbaImage& image) {
  const std::vector<std::uint8_t> png = platform::EncodePng(image);
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // a picker reads it. Binary mode keeps the PNG's bytes from newline translation.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

// What the picker handed back, and how often.
struct Answer {
  int calls = 0;
  std::optional<platform::RgbaImage> image;
  std::string error;
};

class ImagePickerTest : public ::testing::Test {
 protected:
  // The GUI joins the world before the first assertion, because a fatal failure in here skips the
  // test body but still runs TearDown, which removes it. The closing frame lets the GUI run once
  // before a test opens a picker.
  void SetUp() override {
    engine::SetWaitForWorkers(true);  // thumbnails on the main thread, on the same frame every run
    gui.LoadDefaultAssets(gui::GuiSystem::BuildTreeUiFolder());
    gui.SetScreenSize({1920.f, 1080.f});
    world.AddSystem(&gui);
    // A red wide picture, a green tall one and a blue square, and one file that only says it is.
    WriteFixture(pictures / "a_red.png", Solid(300, 200, 230, 30, 30));
    WriteFixture(pictures / "b_green.png", Solid(100, 240, 30, 200, 40));
    WriteFixture(pictures / "c_blue.png", Solid(64, 64, 30, 60, 220));
    ASSERT_TRUE(platform::WriteFileAtomic(pictures / "d_fake.png", "not really a picture").IsOk());
    ASSERT_TRUE(platform::WriteFileAtomic(pictures / "notes.txt", "a shopping list").IsOk());
    world.Frame(kFrame);
  }
  void TearDown() override {
    // Must come before the members go: gui is declared after world and so destroyed first, and
    // world was given its address.
    world.RemoveSystem(&gui);
    engine::SetWaitForWorkers(false);
  }

  void Open(const std::string& folder) {
    ui::OpenImagePicker(world, folder, [this](std::optional<platform::RgbaImage> image, std::string error) {
      ++answer.calls;
      answer.image = std::move(image);
      answer.error = std::move(error);
    });
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Frame(kFrame);
  }
  // Reports the GUI's reason for a refused tap and also returns the result, because a fatal
  // assertion cannot be used in a function that returns a value. Callers wrap it in ASSERT_TRUE to
  // stop there.
  bool Tap(const std::string& name) {
    std::string why;
    const bool ok = gui.TapButton(name, &why);
    EXPECT_TRUE(ok) << why;
    return ok;
  }
  // An inactive object, or one under an inactive parent, counts as not found, so a null here means
  // hidden or gone.
  engine::GameObject* Find(const std::string& name) const {
    engine::GameObject* go = world.Find(name);
    return go && go->ActiveInHierarchy() ? go : nullptr;
  }
  std::string MessageText() const {
    engine::GameObject* go = Find(std::string(ui::pickerobj::kMessageText));
    return go ? go->GetComponent<gui::Text>()->GetText() : std::string("<no message text>");
  }

  static constexpr float kFrame = 1.f / 60.f;  // s
  // Declared first and therefore destroyed last, after the world and any picker still open in it.
  TempFolder pictures;
  engine::World world;
  gui::GuiSystem gui;
  Answer answer;
};

TEST_F(ImagePickerTest, ListsTheFolderAndMakesRoundedThumbnails) {
  Open(pictures.Path());
  ui::ImagePicker* picker = ui::ImagePicker::Instance();
  ASSERT_NE(picker, nullptr);
  ASSERT_NE(Find(std::string(ui::pickerobj::kPanel)), nullptr);
  ASSERT_NE(Find(std::string(ui::pickerobj::kCancelButton)), nullptr);
  EXPECT_NE(Find(std::string(ui::pickerobj::kHintText)), nullptr);
  // d_fake.png is listed and notes.txt is not, so the listing goes by the file name's ending;
  // whether a file is a picture comes out at decoding.
  const std::vector<std::string> expected = {pictures / "a_red.png", pictures / "b_green.png", pictures / "c_blue.png",
                                             pictures / "d_fake.png"};
  EXPECT_EQ(picker->Files(), expected);
  for (int i = 0; i < 4; ++i) EXPECT_NE(Find("Picked Image " + std::to_string(i)), nullptr) << i;
  EXPECT_EQ(Find("Picked Image 4"), nullptr);

  // Two a frame without a worker: after one frame only the first two are there.
  Frames(1);
  auto textures = picker->ThumbnailTextures();
  // One slot per listed file from the start, null until its thumbnail is made, so index i here
  // matches tile i.
  ASSERT_EQ(textures.size(), 4u);
  EXPECT_NE(textures[0], nullptr);
  EXPECT_NE(textures[1], nullptr);
  EXPECT_EQ(textures[2], nullptr);
  Frames(2);
  textures = picker->ThumbnailTextures();
  ASSERT_NE(textures[2], nullptr);
  EXPECT_EQ(textures[3], nullptr);  // not a picture: the tile keeps its plate
  const auto& blue = *textures[2];
  ASSERT_EQ(blue.Width(), ui::ImagePicker::kThumbnailSide);
  ASSERT_EQ(blue.Height(), ui::ImagePicker::kThumbnailSide);
  const int mid = ui::ImagePicker::kThumbnailSide / 2;
  EXPECT_EQ(blue.GetPixel(mid, mid), (render::Color32{30, 60, 220, 255}));
  EXPECT_EQ(blue.GetPixel(0, 0).a, 0);  // rounded corners
  EXPECT_EQ(blue.GetPixel(ui::ImagePicker::kThumbnailSide - 1, ui::ImagePicker::kThumbnailSide - 1).a, 0);
  EXPECT_EQ(blue.GetPixel(mid, 0).a, 255);  // the edges between the corners are solid
  EXPECT_EQ(textures[1]->GetPixel(mid, mid), (render::Color32{30, 200, 40, 255}));
  EXPECT_EQ(answer.calls, 0);
}

// Tile 1 is b_green.png, the second name in the list. Its full 100 by 240 pixels come back, not
// the thumbnail.
TEST_F(ImagePickerTest, TappingAThumbnailHandsOverThatImageOnce) {
  Open(pictures.Path());
  Frames(1);
  ASSERT_TRUE(Tap("Picked Image 1"));
  EXPECT_EQ(answer.calls, 0);  // loaded on the next frame, not inside the tap
  Frames(1);
  ASSERT_EQ(answer.calls, 1);
  ASSERT_TRUE(answer.image.has_value());
  EXPECT_EQ(answer.error, "");
  EXPECT_EQ(answer.image->width, 100);
  EXPECT_EQ(answer.image->height, 240);
  EXPECT_EQ(answer.image->pixels[0], 30);
  EXPECT_EQ(answer.image->pixels[1], 200);
  EXPECT_EQ(ui::ImagePicker::Instance(), nullptr);
  Frames(1);
  EXPECT_EQ(Find(std::string(ui::pickerobj::kPanel)), nullptr);
  Frames(5);
  EXPECT_EQ(answer.calls, 1);
}

TEST_F(ImagePickerTest, BigPictureComesBackScaledToTheStoredSize) {
  // '0' sorts before 'a', so this picture becomes tile 0 and moves the fixture's own files up by
  // one.
  WriteFixture(pictures / "0_wide.png", Solid(3000, 1000, 10, 20, 30));
  Open(pictures.Path());
  ASSERT_TRUE(Tap("Picked Image 0"));
  Frames(1);
  ASSERT_EQ(answer.calls, 1);
  ASSERT_TRUE(answer.image.has_value());
  // The longer side is brought to 1024 and the other follows: 1000 * 1024 / 3000 = 341.3, cut to
  // 341.
  EXPECT_EQ(answer.image->width, 1024);
  EXPECT_EQ(answer.image->height, 341);
}

TEST_F(ImagePickerTest, CancelHandsOverNothing) {
  Open(pictures.Path());
  Frames(1);
  ASSERT_TRUE(Tap(std::string(ui::pickerobj::kCancelButton)));
  ASSERT_EQ(answer.calls, 1);
  EXPECT_FALSE(answer.image.has_value());
  EXPECT_EQ(answer.error, "");
  Frames(2);
  EXPECT_EQ(Find(std::string(ui::pickerobj::kPanel)), nullptr);
  EXPECT_EQ(answer.calls, 1);
}

TEST_F(ImagePickerTest, BadFileShowsItsMessageAndThePickGoesOn) {
  Open(pictures.Path());
  ASSERT_TRUE(Tap("Picked Image 3"));
  Frames(1);
  // A failed load gives no answer and leaves the picker open, so the player can try another file.
  EXPECT_EQ(answer.calls, 0);
  ASSERT_NE(ui::ImagePicker::Instance(), nullptr);
  const std::string expected = pictures / "d_fake.png" + ": not a PNG or JPEG image";
  EXPECT_EQ(MessageText(), expected);

  // A cancel now passes the message on; a good pick instead would have cleared the matter.
  ASSERT_TRUE(Tap(std::string(ui::pickerobj::kCancelButton)));
  ASSERT_EQ(answer.calls, 1);
  EXPECT_FALSE(answer.image.has_value());
  EXPECT_EQ(answer.error, expected);
}

TEST_F(ImagePickerTest, BadFileThenGoodPick) {
  Open(pictures.Path());
  ASSERT_TRUE(Tap("Picked Image 3"));
  Frames(1);
  ASSERT_TRUE(Tap("Picked Image 2"));
  Frames(1);
  ASSERT_EQ(answer.calls, 1);
  ASSERT_TRUE(answer.image.has_value());
  EXPECT_EQ(answer.image->width, 64);
  EXPECT_EQ(answer.error, "");
}

TEST_F(ImagePickerTest, FileDroppedOnTheWindowIsPicked) {
  // A folder other than the one opened, so the drop has to work for a path that is not in the
  // list.
  TempFolder elsewhere;
  WriteFixture(elsewhere / "dropped.png", Solid(40, 20, 250, 250, 0));
  // No picker open: the drop goes nowhere.
  gui.HandleEvent(platform::DropEvent{elsewhere / "dropped.png"});
  Frames(2);
  EXPECT_EQ(answer.calls, 0);

  Open(pictures.Path());
  gui.HandleEvent(platform::DropEvent{elsewhere / "dropped.png"});
  Frames(2);  // the GUI hands the drop over at the frame's start; the load finishes a frame later
  ASSERT_EQ(answer.calls, 1);
  ASSERT_TRUE(answer.image.has_value());
  EXPECT_EQ(answer.image->width, 40);
  EXPECT_EQ(answer.image->height, 20);
  EXPECT_EQ(answer.image->pixels[0], 250);
  EXPECT_EQ(answer.image->pixels[2], 0);
}

TEST_F(ImagePickerTest, DroppedFileThatIsNoPictureIsReported) {
  Open(pictures.Path());
  // notes.txt has no tile, yet a drop bypasses the listing and ends in the same message as a
  // tapped bad file.
  gui.HandleEvent(platform::DropEvent{pictures / "notes.txt"});
  Frames(2);
  EXPECT_EQ(answer.calls, 0);
  EXPECT_EQ(MessageText(), pictures / "notes.txt" + ": not a PNG or JPEG image");
}

TEST_F(ImagePickerTest, FingerTapPicksAndFingerDragScrollsInstead) {
  // Counting from 100 keeps the names three digits wide, so they sort in number order. With the
  // four fixture files first, e100.png is tile 4 and e103.png tile 7.
  for (int i = 0; i < 30; ++i)  // enough rows to scroll
    WriteFixture(pictures / ("e" + std::to_string(100 + i) + ".png"), Solid(8, 8, 1, 2, 3));
  Open(pictures.Path());
  Frames(1);
  gui.BuildFrame();
  auto centre = [&](const std::string& name) { return Find(name)->GetComponent<gui::RectTransform>()->ScreenCenter(); };
  const glm::vec2 p = centre("Picked Image 0");
  // Delivers the event at once rather than at the next frame, so the picker's state can be read
  // between the finger's movements and the frame that loads.
  auto touch = [&](platform::TouchEvent::Phase phase, glm::vec2 at) {
    gui.HandleEvent(platform::TouchEvent{phase, 1, at.x, at.y});
    gui.DispatchEvents();
  };
  const glm::vec2 gridBefore = centre("Picked Image 5");
  touch(platform::TouchEvent::Phase::Began, p);
  touch(platform::TouchEvent::Phase::Moved, p + glm::vec2{0.f, -60.f});
  touch(platform::TouchEvent::Phase::Moved, p + glm::vec2{0.f, -160.f});
  touch(platform::TouchEvent::Phase::Ended, p + glm::vec2{0.f, -160.f});
  Frames(1);
  gui.BuildFrame();
  EXPECT_EQ(answer.calls, 0);
  EXPECT_LT(centre("Picked Image 5").y, gridBefore.y - 100.f);  // the grid moved up with the finger
  EXPECT_FALSE(ui::ImagePicker::Instance()->IsLoading());

  const glm::vec2 q = centre("Picked Image 7");  // second row, in view after the drag
  touch(platform::TouchEvent::Phase::Began, q);
  // The offset (4, 3) is 5 units long, short enough to count as a tap, whereas the earlier moves
  // of 60 and 160 made a drag.
  touch(platform::TouchEvent::Phase::Moved, q + glm::vec2{4.f, 3.f});  // a shaky finger still taps
  touch(platform::TouchEvent::Phase::Ended, q + glm::vec2{4.f, 3.f});
  EXPECT_TRUE(ui::ImagePicker::Instance()->IsLoading());
  Frames(1);
  ASSERT_EQ(answer.calls, 1);
  ASSERT_TRUE(answer.image.has_value());
  EXPECT_EQ(answer.image->pixels[2], 3);  // e103.png
}

// The notice about an empty folder uses the same text object as a failed load, but it is not an
// error: a cancel afterwards passes on an empty string.
TEST_F(ImagePickerTest, EmptyFolderSaysSoAndCancelIsNoError) {
  TempFolder empty;
  Open(empty.Path());
  EXPECT_TRUE(ui::ImagePicker::Instance()->Files().empty());
  EXPECT_EQ(MessageText(), "No pictures (PNG or JPEG) in " + empty.Path());
  Frames(1);
  ASSERT_TRUE(Tap(std::string(ui::pickerobj::kCancelButton)));
  ASSERT_EQ(answer.calls, 1);
  EXPECT_FALSE(answer.image.has_value());
  EXPECT_EQ(answer.error, "");
}

TEST_F(ImagePickerTest, SecondOpenIsAnsweredAtOnceAndTheFirstStays) {
  Open(pictures.Path());
  Answer second;
  // The refused callback is called before OpenImagePicker returns, with no image and a reason in
  // the error.
  ui::OpenImagePicker(world, pictures.Path(), [&](std::optional<platform::RgbaImage> image, std::string error) {
    ++second.calls;
    second.image = std::move(image);
    second.error = std::move(error);
  });
  ASSERT_EQ(second.calls, 1);
  EXPECT_FALSE(second.image.has_value());
  EXPECT_NE(second.error, "");
  ASSERT_TRUE(Tap("Picked Image 0"));
  Frames(1);
  EXPECT_EQ(answer.calls, 1);
  EXPECT_TRUE(answer.image.has_value());
  EXPECT_EQ(second.calls, 1);
}

TEST_F(ImagePickerTest, PanelGoingWithItsSceneCountsAsCancel) {
  Open(pictures.Path());
  Frames(1);
  // Destroying the panel from outside, without a tap, must still give the caller its one answer;
  // the frame after it lets the removal take effect.
  world.Destroy(*world.Find(std::string(ui::pickerobj::kPanel)));
  Frames(1);
  ASSERT_EQ(answer.calls, 1);
  EXPECT_FALSE(answer.image.has_value());
  EXPECT_EQ(ui::ImagePicker::Instance(), nullptr);
  // A new one opens after that.
  Open(pictures.Path());
  EXPECT_NE(ui::ImagePicker::Instance(), nullptr);
}

TEST_F(ImagePickerTest, ThumbnailsAreFreedWhenThePanelCloses) {
  const std::size_t objectsBefore = world.ObjectCount();
  // Three rounds, so that something left behind by one opening would show against the count taken
  // before the first.
  for (int round = 0; round < 3; ++round) {
    Open(pictures.Path());
    Frames(3);
    std::vector<std::weak_ptr<render::Texture>> made;
    for (const auto& t : ui::ImagePicker::Instance()->ThumbnailTextures())
      if (t) made.push_back(t);
    ASSERT_EQ(made.size(), 3u);
    ASSERT_TRUE(Tap(std::string(ui::pickerobj::kCancelButton)));
    Frames(2);  // the panel goes at the end of a frame; the last drawn batch lets go on the next
    for (const auto& w : made) EXPECT_TRUE(w.expired()) << "round " << round;
    EXPECT_EQ(world.ObjectCount(), objectsBefore) << "round " << round;
  }
  EXPECT_EQ(answer.calls, 3);
}

TEST_F(ImagePickerTest, WorkerThreadMakesThumbnailsAndLoadsThePick) {
  engine::SetWaitForWorkers(false);
  Open(pictures.Path());
  ui::ImagePicker* picker = ui::ImagePicker::Instance();
  // One limit of 20 seconds covers both loops. When it passes, the loop ends and the assertion
  // after it fails instead of the test hanging.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  auto made = [&] {
    int n = 0;
    for (const auto& t : picker->ThumbnailTextures()) n += t != nullptr;
    return n;
  };
  while (made() < 3 && std::chrono::steady_clock::now() < deadline) {
    Frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(made(), 3);
  ASSERT_TRUE(Tap("Picked Image 0"));
  // picker is not used from here on, since the instance goes away once the pick is answered.
  while (answer.calls == 0 && std::chrono::steady_clock::now() < deadline) {
    Frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(answer.calls, 1);
  ASSERT_TRUE(answer.image.has_value());
  EXPECT_EQ(answer.image->width, 300);
}

TEST_F(ImagePickerTest, ClosingWhileTheWorkerIsBusyDoesNotWaitOrAnswerTwice) {
  engine::SetWaitForWorkers(false);
  // Big pictures first, so the worker is in the middle of a decode when the player cancels.
  WriteFixture(pictures / "0big0.png", Solid(2400, 1800, 9, 9, 9));
  // Encoding once and copying the bytes is much quicker than encoding eight pictures of 2400 by
  // 1800. The names 0big0 to 0big7 sort ahead of the fixture's, so tiles 0 to 7 are the big ones.
  const std::string big = platform::ReadFile(pictures / "0big0.png").Value();
  for (int i = 1; i < 8; ++i) std::ofstream(pictures / ("0big" + std::to_string(i) + ".png"), std::ios::binary) << big;
  Open(pictures.Path());
  Frames(1);
  ASSERT_TRUE(Tap("Picked Image 1"));
  // Cancelled with no frame since the pick, so that load cannot have been handed over yet.
  ASSERT_TRUE(Tap(std::string(ui::pickerobj::kCancelButton)));
  ASSERT_EQ(answer.calls, 1);  // answered at the tap, not after the decode
  EXPECT_FALSE(answer.image.has_value());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the worker finishes what it had
  Frames(3);
  ASSERT_EQ(answer.calls, 1);
  EXPECT_FALSE(answer.image.has_value());
}

}  // namespace
