// The main menu and the garage through the real "Main Menu" scene, headless: buttons are tapped by
// their object names, as a player's finger (or a script) reaches them.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "content/cars/CarSkins.h"
#include "drive/SkinManager.h"
#include "engine/GameObject.h"
#include "engine/render/BlobShadow.h"
#include "engine/render/MeshRenderer.h"
#include "escort/EscortData.h"
#include "flow/FlowWorld.h"
#include "flow/SceneManagement.h"
#include "flow/SoundManager.h"
#include "gui/Button.h"
#include "gui/Image.h"
#include "gui/InputField.h"
#include "gui/Slider.h"
#include "gui/Text.h"
#include "input/Input.h"
#include "platform/FileSystem.h"
#include "profile/DataManager.h"
#include "ui/ImagePicker.h"
#include "ui/garage/GarageManager.h"
#include "ui/menu/GarageUIManager.h"

namespace {

using flow::SoundSlot;
using flow_test::FlowWorld;
using nlohmann::json;
using ui::GarageManager;
using ui::GarageUIManager;

// Writes a PNG of one flat colour, making its folder first. With a single colour, a test can check
// nearly any pixel after scaling without caring how the scaler blends. Returns the path it was
// given.
std::string WritePng(const std::string& path, int width, int height, render::Color32 color) {
  render::Texture t(width, height);
  t.Fill(color);
  const std::vector<std::uint8_t> png = t.EncodePNG();
  EXPECT_TRUE(platform::CreateFolder(platform::ParentFolder(path)).IsOk());
  EXPECT_TRUE(platform::WriteFileAtomic(path, std::string(png.begin(), png.end())).IsOk());
  return path;
}

// Shared fixture: it starts the game to the menu, then drives it through object names and reads
// results from the menu's state, the preferences, the profile and the sound counts. Open must come
// first in a test, since the pointers below are null until then.
class Menu : public ::testing::Test {
 protected:
  // Starts the game to the menu; `before` runs first (stored preferences, files).
  void Open(const std::function<void()>& before = {}) {
    // Preferences and files have to be in place before the start, because the menu reads them
    // while it opens.
    if (before) before();
    ASSERT_TRUE(game.StartToMenu());
    // These pointers are borrowed from the running game, so a test that leaves the menu scene must
    // ask for the instance again instead of using them.
    menu = GarageUIManager::Instance();
    garage = GarageManager::Instance();
    data = profile::DataManager::Instance();
    sound = flow::SoundManager::Instance();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(garage, nullptr);
    ASSERT_NE(data, nullptr);
    ASSERT_NE(sound, nullptr);
  }

  // Finds active objects only, so the tests use a null result to mean that something is hidden.
  engine::GameObject* Find(const std::string& name) { return game.world->Find(name); }

  // A finger on a button: only an active, interactable one takes it.
  ::testing::AssertionResult Tap(const std::string& name) {
    engine::GameObject* go = Find(name);
    if (!go) return ::testing::AssertionFailure() << "no active object \"" << name << "\"";
    auto* button = go->GetComponent<gui::Button>();
    if (!button) return ::testing::AssertionFailure() << "\"" << name << "\" is no button";
    if (!button->CanTakeInput()) return ::testing::AssertionFailure() << "\"" << name << "\" is not interactable";
    // Calls the click handlers directly, without a screen position and without running a frame.
    // What a handler leaves for later frames is not done yet when Tap returns.
    button->onClick.Invoke();
    return ::testing::AssertionSuccess();
  }
  // A hidden button counts as not interactable, the same as a greyed-out one.
  bool Interactable(const std::string& name) {
    engine::GameObject* go = Find(name);
    return go && go->GetComponent<gui::Button>()->CanTakeInput();
  }
  json State() const { return menu->StateJson(); }
  // Reads the whole profile and changes two fields, so unlocked cars and skins survive. The
  // refresh at the end is needed for the coin and rank texts in the state to follow.
  void SetProfile(int coins, int rank) {
    profile::PlayerData p = data->GetDataFromCurrentGame();
    p.coin = coins;
    p.rank = rank;
    data->SetDataToCurrentGame(p);
    menu->UpdatePlayerStatusText();
  }
  // The count runs from the start of the game and includes the start-up's click, so tests compare
  // it with a value taken just before the tap.
  int Plays(SoundSlot slot) const { return sound->PlayCount(slot); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) game.Frame();
  }
  // Returns the body texture of any of the cars, shown or not. It walks down from the parent by
  // index because Find would miss the hidden cars. Tests compare the returned pointers, so equal
  // means the very same texture.
  render::TexturePtr Paint(int car) {
    engine::GameObject* cars = Find("Garage Cars");
    engine::GameObject& model = cars->GetTransform().GetChild(car)->GetGameObject();
    return drive::SkinManager::BodyRenderer(model)->SharedMaterial()->mainTexture();
  }

  FlowWorld game;
  GarageUIManager* menu = nullptr;
  GarageManager* garage = nullptr;
  profile::DataManager* data = nullptr;
  flow::SoundManager* sound = nullptr;
};

// ---- the garage

TEST_F(Menu, OpensOnTheGarageWithCarZeroSelectedAndNoClick) {
  // A stored choice of car 2 is there to be overruled: the garage goes back to 0 and writes that
  // to the preference as well.
  Open([&] { game.prefs.SetInt("SelectedCar", 2); });
  EXPECT_EQ(State()["panels"], json::array({"garage"}));
  EXPECT_EQ(garage->CarIndex(), 0);
  EXPECT_EQ(garage->SelectedCarIndex(), 0) << "every run starts the garage on car 0";
  EXPECT_EQ(game.prefs.GetInt("SelectedCar", -1), 0);
  EXPECT_EQ(Plays(SoundSlot::Click), 1) << "only the start-up's click";
  // The sprite tag after the name is the mark of the selected car.
  EXPECT_EQ(State()["carName"], "MZ6 <size=32><sprite=5></size>");
  EXPECT_EQ(State()["coins"], "1000");
  EXPECT_EQ(State()["rank"], "BRIPDA");
  EXPECT_EQ(State()["rankBar"], "0/200");
}

TEST_F(Menu, StepsThroughTheCarsWrappingBothWays) {
  Open();
  struct Step {
    const char* button;
    int car;
  };
  // From car 0, one step back gives the last car, 2, and the next step forward returns to 0. The
  // remaining steps go through the middle car and wrap again at the upper end.
  const Step steps[] = {{"Prev Car", 2}, {"Next Car", 0}, {"Next Car", 1}, {"Next Car", 2}, {"Next Car", 0}};
  engine::GameObject* cars = Find("Garage Cars");
  ASSERT_NE(cars, nullptr);
  // There is one shadow object to follow, and its target has to move to the new body at each step.
  auto* shadow = game.world->FindObjectOfType<engine::BlobShadow>();
  ASSERT_NE(shadow, nullptr);
  for (const Step& s : steps) {
    ASSERT_TRUE(Tap(s.button));
    EXPECT_EQ(garage->CarIndex(), s.car) << s.button;
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(cars->GetTransform().GetChild(i)->GetGameObject().ActiveSelf(), i == s.car) << "car " << i;
    // The body sits at a fixed place in each car model: second child, then its first child.
    // Reordering the model's children breaks this lookup.
    engine::GameObject& body = cars->GetTransform().GetChild(s.car)->GetChild(1)->GetChild(0)->GetGameObject();
    EXPECT_EQ(shadow->target.Get(), &body) << "the shadow follows the shown car's body";
  }
  EXPECT_EQ(garage->SelectedCarIndex(), 0) << "stepping selects nothing";
}

// Collects the four bars for each car and then compares neighbours. Equal lists would mean that
// the bars did not change when the car did.
TEST_F(Menu, TuningBarsComeFromEachCarsTuning) {
  Open();
  std::vector<std::vector<float>> fills;
  for (int car = 0; car < 3; ++car) {
    std::vector<float> bars;
    for (int i = 0; i < 4; ++i) {
      const auto* fill = Find("Tuning Fill " + std::to_string(i))->GetComponent<gui::Image>();
      EXPECT_GT(fill->fillAmount, 0.f);
      // Unlike the strict check on the raw figures, a full bar is accepted here.
      EXPECT_LE(fill->fillAmount, 1.f);
      bars.push_back(fill->fillAmount);
    }
    fills.push_back(bars);
    // Stepping comes after the bars are read, so the first list belongs to car 0 and the last tap
    // merely wraps back to it.
    ASSERT_TRUE(Tap("Next Car"));
  }
  EXPECT_NE(fills[0], fills[1]);
  EXPECT_NE(fills[1], fills[2]);
}

// A starting purse and rank, and whether the MST should be sold for them.
struct BuyCase {
  int coins;
  int rank;
  bool bought;
};
class MenuBuyCar : public Menu, public ::testing::WithParamInterface<BuyCase> {};

TEST_P(MenuBuyCar, NeedsTheCoinsAndTheRank) {
  const BuyCase c = GetParam();
  Open();
  SetProfile(c.coins, c.rank);
  ASSERT_TRUE(Tap("Next Car"));  // MST: 1000 coins, rank 2
  EXPECT_TRUE(State()["carLocked"]);
  EXPECT_FALSE(Interactable("Select Car")) << "a locked car cannot be selected";
  EXPECT_FALSE(Find("Showroom Lamp")) << "the showroom lamp is off for a locked car";
  EXPECT_EQ(Find("Unlock Price")->GetComponent<gui::Text>()->GetText(), "1000");
  EXPECT_EQ(Find("Unlock Rank")->GetComponent<gui::Text>()->GetText(), "BRIGPOL");
  // Both counts are taken just before the purchase, so that exactly one of the two sounds must go
  // up by one: the coin on success, the refusal otherwise.
  const int noCoin = Plays(SoundSlot::NoCoin), coin = Plays(SoundSlot::Coin);
  ASSERT_TRUE(Tap("Buy Car"));
  EXPECT_EQ(data->GetUnlockedCar(1), c.bought);
  EXPECT_EQ(Plays(SoundSlot::NoCoin), noCoin + (c.bought ? 0 : 1));
  EXPECT_EQ(Plays(SoundSlot::Coin), coin + (c.bought ? 1 : 0));
  EXPECT_EQ(State()["carLocked"], !c.bought);
  // The price leaves the purse only on success: 4000 coins become 3000, while 999 stay 999.
  EXPECT_EQ(State()["coins"], std::to_string(c.bought ? c.coins - 1000 : c.coins));
  EXPECT_EQ(Find("Showroom Lamp") != nullptr, c.bought);
  EXPECT_EQ(Interactable("Select Car"), c.bought);
  EXPECT_EQ(garage->SelectedCarIndex(), 0) << "buying does not select";
  // The rest is about selecting the car, which a refused purchase does not allow.
  if (!c.bought) return;
  ASSERT_TRUE(Tap("Select Car"));
  EXPECT_EQ(game.prefs.GetInt("SelectedCar", -1), 1);
  EXPECT_EQ(State()["carName"], "MST <size=32><sprite=5></size>");
  // Moves on to car 2, which is shown but not selected.
  ASSERT_TRUE(Tap("Next Car"));
  EXPECT_EQ(State()["carName"], "EVX") << "the mark is on the selected car only";
}
// The cases sit on the edges: one coin short, one rank short, exactly enough of both, and plenty
// of both. Meeting just one condition is not enough.
INSTANTIATE_TEST_SUITE_P(Garage, MenuBuyCar,
                         ::testing::Values(BuyCase{999, 2, false}, BuyCase{1000, 1, false}, BuyCase{1000, 2, true},
                                           BuyCase{4000, 9, true}),
                         [](const ::testing::TestParamInfo<BuyCase>& info) {
                           // Test names may hold only letters and digits and must be unique, so
                           // each is built from the case's two numbers.
                           return "Coins" + std::to_string(info.param.coins) + "Rank" + std::to_string(info.param.rank);
                         });

// Buying, applying and showing a skin are separate steps, and each is checked before the next. A
// skin's cover doubles as its buy button, so finding it means that the skin is not owned yet.
TEST_F(Menu, SkinsAreBoughtThenAppliedToThatCarOnly) {
  Open();
  ASSERT_TRUE(Tap("Skins"));
  EXPECT_EQ(State()["garageMode"], "skin");
  EXPECT_FALSE(Find("Skin Block")) << "car 0 is owned: its skins are open";
  EXPECT_EQ(Find("Buy Skin 0"), nullptr) << "skin 0 is owned from the start";
  ASSERT_NE(Find("Buy Skin 1"), nullptr) << "skin 1 is covered by its price until bought";

  const int noCoin = Plays(SoundSlot::NoCoin);
  ASSERT_TRUE(Tap("Buy Skin 1"));  // 1000 coins, the skin costs 2000
  EXPECT_EQ(Plays(SoundSlot::NoCoin), noCoin + 1);
  EXPECT_FALSE(data->IsSkinUnlocked(0, 1));
  EXPECT_NE(Find("Buy Skin 1"), nullptr);

  // 2500 coins less the price of 2000 leave the 500 checked below. The rank stays at 0, so a skin
  // needs no rank here.
  SetProfile(2500, 0);
  ASSERT_TRUE(Tap("Buy Skin 1"));
  EXPECT_TRUE(data->IsSkinUnlocked(0, 1));
  EXPECT_EQ(Find("Buy Skin 1"), nullptr) << "the bought skin's cover is gone";
  EXPECT_EQ(State()["coins"], "500");
  EXPECT_EQ(game.prefs.GetInt("SelectedCarSkin0", -1), 0) << "buying does not apply";

  // Remembers the hidden car's texture before the skin is applied, to show that car 1 is not
  // repainted along with car 0.
  const render::TexturePtr otherCar = Paint(1);
  ASSERT_TRUE(Tap("Skin 1"));
  EXPECT_EQ(game.prefs.GetInt("SelectedCarSkin0", -1), 1);
  // Compares texture pointers, which works because asking for a skin by name gives back the same
  // texture object.
  EXPECT_EQ(Paint(0), content::cars::SkinTexture("MZ6_Skin1"));
  EXPECT_EQ(Paint(1), otherCar) << "the other cars keep their paint";

  // A car not owned: the cover hides its skins.
  ASSERT_TRUE(Tap("Next Car"));
  EXPECT_NE(Find("Skin Block"), nullptr);
  ASSERT_TRUE(Tap("Prev Car"));
  EXPECT_EQ(Paint(0), content::cars::SkinTexture("MZ6_Skin1")) << "showing the car again puts on its skin";
}

// ---- livery and photo files

TEST_F(Menu, StoredLiveryMakesAThumbnailAndGoesOnItsCarOnly) {
  // The file name ties the picture to one car, and skin 4 is the slot of the livery. The
  // half-transparent alpha of 128 is deliberate: the paint must come out at 255.
  Open([&] { WritePng(game.dir / "SkinImg/MST_Skin4.png", 40, 20, {200, 30, 30, 128}); });
  // Exactly the price and rank of the MST, so that it can be bought below.
  SetProfile(1000, 2);
  ASSERT_TRUE(Tap("Skins"));
  EXPECT_FALSE(Interactable("Livery")) << "car 0 has no livery";
  // Leaves skin mode again, as the car is bought from the garage view.
  ASSERT_TRUE(Tap("Skins"));
  ASSERT_TRUE(Tap("Next Car"));
  ASSERT_TRUE(Tap("Buy Car"));
  ASSERT_TRUE(Tap("Skins"));
  ASSERT_TRUE(Interactable("Livery"));
  // A weak pointer watches the thumbnail without keeping it alive. Holding a normal one here would
  // make the check for its release at the end fail.
  std::weak_ptr<render::Texture> old = Find("Livery")->GetComponent<gui::Image>()->Texture();
  ASSERT_FALSE(old.expired());
  EXPECT_EQ(old.lock()->Width(), 76);
  EXPECT_EQ(old.lock()->Height(), 76);
  ASSERT_TRUE(Tap("Livery"));
  EXPECT_EQ(game.prefs.GetInt("SelectedCarSkin1", -1), 4);
  // The paint comes from the stored picture at its own 40 by 20 size, not from the 76 by 76
  // thumbnail.
  const render::TexturePtr paint = Paint(1);
  EXPECT_EQ(paint->Width(), 40);
  EXPECT_EQ(paint->GetPixel(3, 3), (render::Color32{200, 30, 30, 255})) << "the livery is opaque paint";
  EXPECT_NE(Paint(0), paint);
  // Leaving the car and coming back builds its thumbnail anew, which should drop the last
  // reference to the old one.
  ASSERT_TRUE(Tap("Prev Car"));
  ASSERT_TRUE(Tap("Next Car"));
  EXPECT_TRUE(old.expired()) << "a replaced thumbnail is freed";
}

TEST_F(Menu, BrokenLiveryCountsAsMissingAndKeepsThePaint) {
  Open([&] {
    ASSERT_TRUE(platform::CreateFolder(game.dir / "SkinImg").IsOk());
    // The file begins with a correct PNG signature, so a check of the first bytes alone would
    // accept it. Only decoding shows that it is broken.
    ASSERT_TRUE(platform::WriteFileAtomic(game.dir / "SkinImg/MZ6_Skin4.png", "\x89PNG\r\n\x1a\nbroken").IsOk());
    // The broken livery is also the stored choice, so the garage tries to put it on during the
    // start.
    game.prefs.SetInt("SelectedCarSkin0", 4);
  });
  const render::TexturePtr paint = Paint(0);
  ASSERT_TRUE(Tap("Skins"));
  EXPECT_FALSE(Interactable("Livery"));
  EXPECT_EQ(Paint(0), paint) << "the car keeps the paint it had";
  ASSERT_NE(paint, nullptr);
}

TEST_F(Menu, StoredPlayerPhotoShowsAsAThumbnail) {
  Open([&] {
    WritePng(game.dir / "SkinImg/PlayerPhoto.png", 300, 200, {20, 200, 40, 255});
    // The photo needs both the file and this flag, and the test stores both before the start.
    game.prefs.SetInt("PlayerPhoto", 1);
  });
  const render::TexturePtr photo = Find("Player Photo Image")->GetComponent<gui::Image>()->Texture();
  ASSERT_NE(photo, nullptr);
  // The thumbnail is 65 pixels wide although the source is 300 by 200. The flat colour keeps the
  // centre pixel exact.
  EXPECT_EQ(photo->Width(), 65);
  EXPECT_EQ(photo->GetPixel(30, 30), (render::Color32{20, 200, 40, 255}));
}

// Uploads through the image picker, from a pictures folder of fixtures.
class MenuUpload : public Menu {
 protected:
  // The name prefixes fix the order in the picker: file 0 is the good picture and file 1 the
  // broken one. The good one is written first, as that call also makes the folder. The environment
  // variable is set before the game opens.
  void SetUp() override {
    pictures = game.dir / "Pictures";
    WritePng(pictures + "/a_green.png", 64, 32, {30, 200, 60, 255});
    ASSERT_TRUE(platform::WriteFileAtomic(pictures + "/b_broken.png", "\x89PNG\r\n\x1a\nnot really").IsOk());
    ::setenv("XDG_PICTURES_DIR", pictures.c_str(), 1);
    Open();
  }
  // The variable belongs to the whole process and would otherwise reach the tests that run later.
  void TearDown() override { ::unsetenv("XDG_PICTURES_DIR"); }
  // Picks file i in the open picker and waits for it to load and close (or to say why not).
  void PickFile(int i) {
    ui::ImagePicker* picker = ui::ImagePicker::Instance();
    ASSERT_NE(picker, nullptr);
    // Pick only starts the load, and the loop then runs frames until it ends. The instance is
    // asked for anew each time, because a successful pick removes the picker while the loop is
    // waiting. The two frames afterwards let the result reach the menu.
    picker->Pick(i);
    ASSERT_TRUE(game.RunUntilFor(
        [] { return !ui::ImagePicker::Instance() || !ui::ImagePicker::Instance()->IsLoading(); }, 10.0));
    Frames(2);
  }
  std::string pictures;
};

// The upload must remember its car from the moment the button was pressed. Stepping to another car
// in between would otherwise store the picture under the wrong name.
TEST_F(MenuUpload, LiveryGoesToTheCarShownWhenThePickStarted) {
  ASSERT_TRUE(Tap("Skins"));
  ASSERT_TRUE(Tap("Upload Livery"));
  // Two presses still leave a single pick to finish: one chosen file closes the picker and ends
  // the upload.
  ASSERT_TRUE(Tap("Upload Livery")) << "the button still answers";
  EXPECT_TRUE(garage->IsUploading());
  ASSERT_NE(ui::ImagePicker::Instance(), nullptr);
  // The broken file is listed too, since its contents are not judged until it is picked.
  EXPECT_EQ(ui::ImagePicker::Instance()->Files().size(), 2u);
  ASSERT_TRUE(Tap("Next Car"));  // car 1 is shown when the pick ends
  PickFile(0);
  EXPECT_EQ(ui::ImagePicker::Instance(), nullptr);
  EXPECT_FALSE(garage->IsUploading());
  EXPECT_TRUE(platform::Exists(game.dir / "SkinImg/MZ6_Skin4.png"));
  EXPECT_FALSE(platform::Exists(game.dir / "SkinImg/MST_Skin4.png"));
  EXPECT_FALSE(Interactable("Livery")) << "car 1's thumbnail is unchanged";
  // Back on car 0, the new livery can be chosen without a restart.
  ASSERT_TRUE(Tap("Prev Car"));
  ASSERT_TRUE(Interactable("Livery"));
  ASSERT_TRUE(Tap("Livery"));
  EXPECT_EQ(Paint(0)->Width(), 64);
  EXPECT_EQ(Paint(0)->GetPixel(10, 10), (render::Color32{30, 200, 60, 255}));
  EXPECT_EQ(game.prefs.GetInt("SelectedCarSkin0", -1), 4);
}

TEST_F(MenuUpload, ABrokenFileIsNothingPickedWithAMessage) {
  // Gives car 0 an old livery whose bytes must survive the failed upload.
  WritePng(game.dir / "SkinImg/MZ6_Skin4.png", 8, 8, {1, 2, 3, 255});
  const auto before = platform::ReadFile(game.dir / "SkinImg/MZ6_Skin4.png");
  ASSERT_TRUE(Tap("Skins"));
  ASSERT_TRUE(Tap("Upload Livery"));
  PickFile(1);
  ASSERT_NE(ui::ImagePicker::Instance(), nullptr) << "a bad file does not end the pick";
  // The picker stays open after a bad file, so the test has to end the pick itself. Until then the
  // garage would still count as uploading.
  ui::ImagePicker::Instance()->Cancel();
  Frames(2);
  EXPECT_FALSE(garage->IsUploading());
  EXPECT_NE(State()["message"], "") << "the player is told why";
  const auto after = platform::ReadFile(game.dir / "SkinImg/MZ6_Skin4.png");
  ASSERT_TRUE(after.IsOk());
  // The whole file is compared byte for byte, so even writing the same picture again with another
  // encoding would show.
  EXPECT_EQ(after.Value(), before.Value()) << "the old livery is untouched";
  EXPECT_TRUE(Interactable("Livery"));
}

// The photo goes through the same picker as the livery but ends in its own file. The flag is set
// by the upload itself here, not by the test.
TEST_F(MenuUpload, PlayerPhotoIsStoredAndShown) {
  ASSERT_TRUE(Tap("Player Photo"));
  PickFile(0);
  EXPECT_TRUE(platform::Exists(game.dir / "SkinImg/PlayerPhoto.png"));
  EXPECT_EQ(game.prefs.GetInt("PlayerPhoto", -1), 1);
  const render::TexturePtr photo = Find("Player Photo Image")->GetComponent<gui::Image>()->Texture();
  ASSERT_NE(photo, nullptr);
  EXPECT_EQ(photo->Width(), 65);
  EXPECT_EQ(photo->GetPixel(32, 32), (render::Color32{30, 200, 60, 255}));
}

// Red grows along a row and green from row to row, so a shift on either axis changes a colour.
// Target pixel 37 must be read at 37 / 76 = 0.487. Sampling at the pixel's centre would read at
// 37.5 / 76 = 0.493 instead.
TEST(GarageScaleTexture, SamplesEachTargetPixelAtItsLowerLeftCorner) {
  render::Texture source(2, 2);
  source.SetPixels(
      std::vector<render::Color32>{{0, 0, 0, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}, {255, 255, 0, 255}});
  const render::TexturePtr out = GarageManager::ScaleTexture(source, 76, 76);
  ASSERT_EQ(out->Width(), 76);
  EXPECT_FALSE(out->mipmaps);
  for (int xy : {0, 37, 75}) {
    const float uv = static_cast<float>(xy) / 76.f;
    // The expected colour comes from the texture's own bilinear read, so this checks the choice of
    // position and allows one step of rounding.
    const glm::vec4 expect = source.GetPixelBilinear(uv, uv);
    const render::Color32 got = out->GetPixel(xy, xy);
    EXPECT_NEAR(got.r, expect.r * 255.f, 1.f) << xy;
    EXPECT_NEAR(got.g, expect.g * 255.f, 1.f) << xy;
  }
}

// ---- settings

TEST_F(Menu, SettingsHighlightTheStoredOptionsAndFollowEachChange) {
  // These values differ from each other, so a mix-up between two settings would show in the
  // highlighted list.
  Open([&] {
    game.prefs.SetInt("Quality", 0);
    game.prefs.SetInt("Traffic", 3);
    game.prefs.SetInt("Sensitivity", 42);
  });
  ASSERT_TRUE(Tap("Settings"));
  EXPECT_EQ(State()["panels"], json::array({"settings"}));
  // Quality 0 -> [1], SteerMode 0 -> [5], Traffic 3 -> [11], Shadow 0 -> [12], BGM 1 -> [15], SFX 1 -> [17].
  EXPECT_EQ(State()["settingsHighlighted"], json::array({1, 5, 11, 12, 15, 17}));
  EXPECT_EQ(State()["sensitivity"], "42/100");
  struct Change {
    const char* button;
    const char* key;
    int value;
    json highlighted;
  };
  // Each group of buttons has a first index and the value is added to it: quality from 1, steering
  // from 5, traffic from 8, shadow from 12, music from 14, sound from 16. Traffic 0 therefore
  // lights 8 and quality 2 lights 3. The changes add up, so each row differs from the one before
  // in a single number.
  const Change changes[] = {
      {"Quality 2", "Quality", 2, {3, 5, 11, 12, 15, 17}}, {"Steer 2", "SteerMode", 2, {3, 7, 11, 12, 15, 17}},
      {"Traffic 0", "Traffic", 0, {3, 7, 8, 12, 15, 17}},  {"Shadow 1", "Shadow", 1, {3, 7, 8, 13, 15, 17}},
      {"Music 0", "BGM", 0, {3, 7, 8, 13, 14, 17}},        {"Sound 0", "SFX", 0, {3, 7, 8, 13, 14, 16}}};
  for (const Change& c : changes) {
    ASSERT_TRUE(Tap(c.button));
    EXPECT_EQ(game.prefs.GetInt(c.key, -1), c.value) << c.button;
    EXPECT_EQ(State()["settingsHighlighted"], c.highlighted) << c.button;
  }
  // The music switch must act on the running sound at once, besides being stored.
  EXPECT_FALSE(sound->IsBGMOn());
  auto* slider = Find("Sensitivity Slider")->GetComponent<gui::Slider>();
  // The value is cut to a whole number, not rounded: 37.6 becomes 37. The slider itself is set
  // back to 37, so the handle agrees with the text and the stored value.
  slider->SetValue(37.6f);
  EXPECT_EQ(game.prefs.GetInt("Sensitivity", -1), 37);
  EXPECT_FLOAT_EQ(slider->Value(), 37.f);
  EXPECT_EQ(State()["sensitivity"], "37/100");
  ASSERT_TRUE(Tap("Settings Back"));
  EXPECT_EQ(State()["panels"], json::array({"garage"}));
}

// ---- escort and free-drive set-up

TEST_F(Menu, ConvoySliderStoresTheSizeAndShowsItsReward) {
  Open();
  ASSERT_TRUE(Tap("Play"));
  ASSERT_TRUE(Tap("Escort Mode"));
  ASSERT_TRUE(Tap("Escort Tab 2"));
  EXPECT_EQ(State()["escortType"], 2);
  auto* slider = Find("Convoy Slider")->GetComponent<gui::Slider>();
  // As with the sensitivity, 3.7 is cut to 3, and the slider moves back to that.
  slider->SetValue(3.7f);
  EXPECT_EQ(game.prefs.GetInt("EscortCarLevel2", -1), 3);
  EXPECT_FLOAT_EQ(slider->Value(), 3.f);
  EXPECT_EQ(State()["level"], 3);
  // The arguments are the escort type and then the convoy size. Both are small numbers that are
  // easy to swap.
  EXPECT_EQ(State()["reward"]["coins"], escort::EscortData::GetEscortCoinLevelBased(2, 3));
  EXPECT_EQ(State()["reward"]["points"], escort::EscortData::GetEscortPointLevelBased(2, 3));
  // Icons 0 to 2 are visible for a size of 3, and the rest must be hidden.
  for (int c = 0; c < ui::kConvoyIcons; ++c)
    EXPECT_EQ(Find("Convoy Car 2 " + std::to_string(c)) != nullptr, c < 3) << "icon " << c;
  // Each type has its own key, ending in the type's number. The 2 is the default written at the
  // first start.
  EXPECT_EQ(game.prefs.GetInt("EscortCarLevel0", -1), 2) << "the other types keep theirs";
}

TEST_F(Menu, RouteTrackAndCityButtonsStepAndStoreAtOnce) {
  Open();
  ASSERT_TRUE(Tap("Play"));
  ASSERT_TRUE(Tap("Escort Mode"));
  ASSERT_TRUE(Tap("Escort Tab 1"));
  // Route 0 reads JKT - BDG and route 1 the reverse. The first press goes from 0 to 1, so the
  // stored value is 1 after the first and third press and 0 after the second.
  const char* routes[] = {"BDG - JKT", "JKT - BDG", "BDG - JKT"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(Tap("Escort Route"));
    EXPECT_EQ(State()["route"], routes[i]);
    EXPECT_EQ(game.prefs.GetInt("EscortCarRoute1", -1), i % 2 == 0 ? 1 : 0);
  }
  // Track and route are stored under separate keys, so this press must not touch the route.
  ASSERT_TRUE(Tap("Escort Track"));
  EXPECT_EQ(State()["track"], "MOUNTAIN");
  EXPECT_EQ(game.prefs.GetInt("EscortCarTrack1", -1), 1);
  EXPECT_EQ(game.prefs.GetInt("EscortCarRoute0", -1), 0) << "type 0's route stays";
  // The free-drive panel is opened from the mode choice, so the escort panel has to be closed
  // first.
  ASSERT_TRUE(Tap("Escort Back"));
  ASSERT_TRUE(Tap("Free Mode"));
  const char* cities[] = {"BANDUNG", "JAKARTA"};
  for (int i = 0; i < 2; ++i) {
    // Starts at city 0, JAKARTA: the first press stores 1 for BANDUNG and the second wraps back to
    // 0.
    ASSERT_TRUE(Tap("Free Route"));
    EXPECT_EQ(State()["freeRoute"], cities[i]);
    EXPECT_EQ(game.prefs.GetInt("FreeCarRoute", -1), i == 0 ? 1 : 0);
  }
}

TEST_F(Menu, StoredRoutesShowEvenForATypeWithoutAStoredSize) {
  Open([&] {
    game.prefs.SetInt("EscortCarLevel0", 4);  // not a first start: the defaults are not written
    game.prefs.SetInt("EscortCarRoute1", 1);
    game.prefs.SetInt("EscortCarTrack1", 1);
    game.prefs.SetInt("FreeCarRoute", 1);
  });
  ASSERT_TRUE(Tap("Play"));
  ASSERT_TRUE(Tap("Free Mode"));
  EXPECT_EQ(State()["freeRoute"], "BANDUNG");
  ASSERT_TRUE(Tap("Free Back"));
  ASSERT_TRUE(Tap("Escort Mode"));
  ASSERT_TRUE(Tap("Escort Tab 1"));
  EXPECT_EQ(State()["route"], "BDG - JKT");
  EXPECT_EQ(State()["track"], "MOUNTAIN");
  EXPECT_EQ(State()["level"], 2) << "no stored size: the card's own default";
  // Showing the default size must not store it. The key stays absent until the player moves the
  // slider.
  EXPECT_FALSE(game.prefs.HasKey("EscortCarLevel1"));
}

// ---- starting a drive

struct DriveCase {
  // The preferences are stored before the start and the taps then lead to the drive button. The
  // last three fields are what must be stored and loaded as a result.
  const char* name;
  std::vector<const char*> taps;
  std::vector<std::pair<const char*, int>> prefs;
  int gameMode;
  int escortType;
  const char* environment;
};
class MenuStartsDrive : public Menu, public ::testing::WithParamInterface<DriveCase> {};

// Follows one start from the tap to the loaded scenes. The choice and the loading panel are
// checked right after the tap, before any further frame has run.
TEST_P(MenuStartsDrive, StoresTheChoiceShowsLoadingAndLoadsTheRoutesEnvironment) {
  const DriveCase& c = GetParam();
  Open([&] {
    for (const auto& [key, value] : c.prefs) game.prefs.SetInt(key, value);
  });
  for (const char* name : c.taps) ASSERT_TRUE(Tap(name)) << name;
  EXPECT_EQ(State()["panels"], json::array({"loading"}));
  EXPECT_EQ(game.prefs.GetInt("GameMode", -1), c.gameMode);
  EXPECT_EQ(game.prefs.GetInt("EscortCarType", -1), c.escortType);
  // A second press while it loads starts nothing more; the back key does nothing either.
  GarageUIManager* starting = menu;
  // Called directly because the loading panel hides the button, so a tap could not reach it. An
  // empty queue shows that the second request was dropped and not kept for later.
  starting->SelectLevelToLoad(c.gameMode, c.escortType);
  EXPECT_EQ(flow::SceneManagement::Instance()->QueuedLoads(), 0u);
  // A scripted key takes effect at BeginFrame, so that call has to come between setting the key
  // and running the frame. The same pair afterwards releases it, so that the key does not stay
  // down for the frames that follow.
  input::Input::SetButtonFromScript("Escape", true);
  input::Input::BeginFrame();
  game.Frame();
  input::Input::SetButtonFromScript("Escape", false);
  input::Input::BeginFrame();
  // The menu may already have been unloaded in that frame, so the instance is fetched again and
  // checked before use.
  if (GarageUIManager* live = GarageUIManager::Instance()) {
    EXPECT_EQ(live->StateJson()["panels"], json::array({"loading"}));
  }
  // Waits for both conditions, as the scene can be active while its environment is still loading.
  ASSERT_TRUE(game.RunUntil(
      [&] { return game.ActiveScene() == flow::kEscortModeScene && !flow::SceneManagement::Instance()->IsLoading(); }));
  // Free drives and escorts use the same main scene and differ in the environment loaded after it.
  EXPECT_EQ(game.world->LoadedSceneNames(), (std::vector<std::string>{"Escort Mode", c.environment}));
}
// Each case stores EscortCarLevel0 so that the start does not count as the first one and write
// default routes over the prepared ones. The tour bus case gives types 0 and 2 different routes,
// so reading the wrong type's route loads the wrong environment. The stored-type case taps no tab
// and must take type 1 from the preferences.
INSTANTIATE_TEST_SUITE_P(Menu, MenuStartsDrive,
                         ::testing::Values(DriveCase{"FreeBandung",
                                                     {"Play", "Free Mode", "Free Drive"},
                                                     {{"FreeCarRoute", 1}, {"EscortCarLevel0", 2}},
                                                     0,
                                                     0,
                                                     "Environtment 3"},
                                           DriveCase{
                                               "EscortTourBus",
                                               {"Play", "Escort Mode", "Escort Tab 2", "Escort Drive"},
                                               {{"EscortCarRoute2", 1}, {"EscortCarRoute0", 0}, {"EscortCarLevel0", 2}},
                                               1,
                                               2,
                                               "Environtment 3"},
                                           DriveCase{"EscortStoredType",
                                                     {"Play", "Escort Mode", "Escort Drive"},
                                                     {{"EscortCarType", 1}, {"EscortCarLevel0", 2}},
                                                     1,
                                                     1,
                                                     "Environtment 1"}),
                         [](const ::testing::TestParamInfo<DriveCase>& info) { return std::string(info.param.name); });

TEST_F(Menu, BackKeyAsksToQuitFromAnyPanelAndNoReturnsToTheGarage) {
  Open();
  // The second round starts from the garage, which works because answering no in the first round
  // leads back there.
  for (const char* panel : {"Settings", "Play"}) {
    if (std::string(panel) == "Settings") {
      ASSERT_TRUE(Tap("Settings"));
    } else {
      ASSERT_TRUE(Tap("Play"));
    }
    // The key is down for one frame and then released, so the second round begins with a fresh
    // press.
    input::Input::SetButtonFromScript("Escape", true);
    input::Input::BeginFrame();
    game.Frame();
    input::Input::SetButtonFromScript("Escape", false);
    input::Input::BeginFrame();
    EXPECT_EQ(State()["panels"], json::array({"quit"})) << panel;
    ASSERT_TRUE(Tap("Quit No"));
    EXPECT_EQ(State()["panels"], json::array({"garage"}));
  }
}

// ---- the player's name and status

struct NameCase {
  // The text as typed and the name that must end up both in the profile and in the field.
  const char* typed;
  const char* stored;
};
class MenuName : public Menu, public ::testing::WithParamInterface<NameCase> {};

TEST_P(MenuName, IsCleanedShownLiterallyAndSaved) {
  Open();
  auto* field = Find("Player Name")->GetComponent<gui::InputField>();
  field->SetText(GetParam().typed);
  // No keyboard is used here, so the end of the edit is raised by hand with the field's current
  // text. The handler then writes the cleaned name back into the field.
  field->onEndEdit.Invoke(field->GetText());
  EXPECT_EQ(data->GetPlayerName(), GetParam().stored);
  EXPECT_EQ(field->GetText(), GetParam().stored);
  EXPECT_FALSE(field->textComponent.Get()->richText) << "a name is never markup";
}
// Markup is kept as plain text, control and line characters are removed, and 26 letters are cut to
// 20. Removing a separator between two spaces leaves both spaces. A name of blanks alone is
// replaced by Guest.
INSTANTIATE_TEST_SUITE_P(Menu, MenuName,
                         ::testing::Values(NameCase{"Budi", "Budi"}, NameCase{"<b>Bold</b>", "<b>Bold</b>"},
                                           NameCase{"Line\nBreak\x7f\x01", "LineBreak"},
                                           NameCase{"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRST"},
                                           NameCase{"Ayu \xe2\x80\xa8 Dewi", "Ayu  Dewi"}, NameCase{"   ", "Guest"}));

TEST_F(Menu, StatusRefreshNeitherEditsNorSavesTheName) {
  Open();
  int edits = 0;
  auto* field = Find("Player Name")->GetComponent<gui::InputField>();
  // A second listener next to the menu's own counts how often the field reports a finished edit.
  field->onEndEdit.AddListener([&](const std::string&) { ++edits; });
  // AddName stores the text as it is, without cleaning. The line break therefore serves as a
  // marker: if the refresh ran the save, it would disappear.
  data->AddName("Old\nSave");  // a name from before the rules, as stored
  menu->UpdatePlayerStatusText();
  EXPECT_EQ(edits, 0);
  EXPECT_EQ(data->GetPlayerName(), "Old\nSave") << "showing it did not run the name's save";
}

struct CodeCase {
  const char* code;
  const char* name;
  bool grants;
};
class MenuCode : public Menu, public ::testing::WithParamInterface<CodeCase> {};

// The code is entered as the player's name, so it goes through the same end of edit as a normal
// name. A match sets the coins to 999999 and the rank to the top one shown here. Otherwise both
// keep their starting values.
TEST_P(MenuCode, OnlyARealCodeGrants) {
  Open();
  data->gameCode = GetParam().code;
  auto* field = Find("Player Name")->GetComponent<gui::InputField>();
  field->SetText(GetParam().name);
  field->onEndEdit.Invoke(field->GetText());
  EXPECT_EQ(data->GetPlayerCoinAmount(), GetParam().grants ? 999999 : 1000);
  EXPECT_EQ(State()["rank"], GetParam().grants ? "JENDRAL" : "BRIPDA");
}
// Spaces around the typed name are ignored but upper and lower case matter. An empty or blank code
// must not match, even when the typed name has blanks around it.
INSTANTIATE_TEST_SUITE_P(Menu, MenuCode,
                         ::testing::Values(CodeCase{"POLISI99", "  POLISI99  ", true},
                                           CodeCase{"POLISI99", "polisi99", false}, CodeCase{"", "Budi", false},
                                           CodeCase{"   ", "x", false}, CodeCase{" ", " x ", false}));

TEST_F(Menu, RankPopUpShowsOnlyWhileHeld) {
  Open();
  auto* rank = Find("Rank Info")->GetComponent<gui::Button>();
  // The pop-up listens to press and release, not to the click, so Tap would not open it.
  rank->onPress.Invoke();
  EXPECT_TRUE(State()["rankInfo"]);
  rank->onRelease.Invoke();
  EXPECT_FALSE(State()["rankInfo"]);
}

TEST_F(Menu, UpdateNoticeOpensTheStorePageOncePerPress) {
  Open();
  std::vector<std::string> opened;
  // Replacing the link opener records the addresses and keeps the test from opening a real store
  // page.
  menu->openLink = [&](std::string_view url) { opened.emplace_back(url); };
  // This is the version on offer, and the notice must name it.
  data->gameVersion = "1.30";
  menu->ShowHideUpdatePanel(true);
  // Opening the panel twice must not attach its handlers twice. The list below would then hold two
  // entries after one press.
  menu->ShowHideUpdatePanel(true);  // shown twice: its buttons still act once
  EXPECT_TRUE(State()["update"]);
  EXPECT_EQ(Find("Update Text")->GetComponent<gui::Text>()->GetText(), GarageUIManager::UpdateNoticeText("1.30"));
  ASSERT_TRUE(Tap("Update Button"));
  EXPECT_EQ(opened, std::vector<std::string>{"market://details?id=com.patroli.game"});
  ASSERT_TRUE(Tap("Update Close"));
  EXPECT_FALSE(State()["update"]);
}

}  // namespace
