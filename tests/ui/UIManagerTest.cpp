// The HUD's gauges, read-outs and panels (toll, gas, empty tank, win, reset, menu) in a
// stand-in drive with the run's real managers.
#include <cmath>

#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "escort/EscortData.h"
#include "escort/EscortManager.h"
#include "gui/Button.h"
#include "ui/HudFixture.h"
#include "ui/HudTexts.h"

namespace ui_test {
namespace {

using flow::SoundSlot;
namespace obj = ui::hudobj;

// Angle (degrees, about +z) of a needle object's local rotation.
float NeedleDegrees(const engine::GameObject* needle) {
  // For a turn about z by an angle a, the quaternion holds w = cos(a/2) and z = sin(a/2), so
  // doubling atan2(z, w) gives a back. A needle at -250 degrees reads as 2 * -125. The same
  // rotation stored with all signs flipped reads as 110 instead, a full turn away, which is why
  // large angles are compared through Wrap.
  const glm::quat q = needle->GetTransform().LocalRotation();
  return glm::degrees(2.f * std::atan2(q.z, q.w));
}

// Brings an angle into -180 to 180 by removing whole turns, so -250 and 110 both become 110 and
// two descriptions of one needle position compare as equal.
float Wrap(float degrees) { return std::remainder(degrees, 360.f); }

// A gate reduced to a counter, for checking what the HUD asks of a gate without arms or colliders.
// It is a component so that it lives on a world object and can be destroyed with it, as a real
// gate could be.
class TollGateProbe : public engine::Component, public ui::ITollGate {
 public:
  void OpenPlangAnim(bool isOpen) override {
    // Closing requests are not counted, so a test that expects 0 or 1 is speaking of openings
    // alone.
    if (isOpen) ++opened;
  }
  int opened = 0;
};

using UIManagerTest = HudFixture;

// The drive scene's escort mission, woken in the active scene; its fields are the test's to set
// once its scene start (one frame) has read the preferences.
escort::EscortManager& StartEscortManager() {
  engine::World& world = engine::World::Instance();
  auto& manager = world.CreateObject("EscortManager").AddComponent<escort::EscortManager>();
  // This frame has to run before a caller writes mode or type. Otherwise the manager's own start
  // would run later and replace those values with the stored preferences.
  world.Frame(1.f / 60.f);
  return manager;
}

// One row of input and the expected dial. The speed is given in km/h and the test divides it by
// 3.6, because the car reports metres per second.
struct SpeedCase {
  float kmh;
  int gear;
  float rpm;
  const char* speedText;
  float speedNeedle;  // degrees
  const char* gearText;
  float gearNeedle;  // degrees
};

TEST_F(UIManagerTest, GaugesFollowSpeedGearAndRevs) {
  StartDrive();
  // These three limits set the scale of the gear needle. In first gear and reverse the part of a
  // step is (rpm - 800) / 6000. In higher gears it is (rpm - 2500) / (6000 - 2500), added to the
  // steps of the gears below.
  car.idleRpm = 800.f;
  car.gearUpRpm = 6000.f;
  car.gearDownRpm = 2500.f;
  // A gear step is 12.85 degrees: sixth gear at 4250 rpm is (4250 - 2500) / 3500 = 0.5 of a step
  // on top of five. The speed needle turns 250 degrees over 240 km/h and stops there, while the
  // text goes on to 320, so 300 km/h still prints "300". Reverse prints the speed without its sign
  // and leaves the speed needle at 0.
  const SpeedCase cases[] = {
      {0.f, 1, 800.f, "0", 0.f, "1", 0.f},
      {100.f, 2, 2500.f, "100", -250.f * 100.f / 240.f, "2", -12.85f},
      {240.f, 5, 6000.f, "240", -250.f, "5", -5.f * 12.85f},
      {300.f, 6, 4250.f, "300", -250.f, "6", -(0.5f * 12.85f + 5.f * 12.85f)},
      {350.f, 6, 6000.f, "320", -250.f, "6", -6.f * 12.85f},
      {-12.f, -1, 3400.f, "12", 0.f, "<color=red>R</color>", -(2600.f / 6000.f * 12.85f)},
      {62.4f, 1, 3800.f, "62", -65.f, "1", -(3000.f / 6000.f * 12.85f)},
  };
  for (const SpeedCase& c : cases) {
    car.speed = c.kmh / 3.6f;
    car.gear = c.gear;
    car.engineRpm = c.rpm;
    Frame();
    SCOPED_TRACE(c.speedText);
    EXPECT_EQ(TextOf(obj::kSpeedText), c.speedText);
    EXPECT_EQ(TextOf(obj::kGearText), c.gearText);
    EXPECT_NEAR(Hud()->NeedleAngle(ui::HudGauge::Speed), c.speedNeedle, 1e-3f);
    EXPECT_NEAR(Hud()->NeedleAngle(ui::HudGauge::Gear), c.gearNeedle, 1e-3f);
    // The angle the HUD reports keeps its sign and size, but the one read from the object may
    // differ by a whole turn, so both sides are wrapped. The tolerance is wider because the value
    // has gone through a quaternion and back.
    EXPECT_NEAR(Wrap(NeedleDegrees(Find(obj::kSpeedNeedle))), Wrap(c.speedNeedle), 1e-2f);
    EXPECT_NEAR(Wrap(NeedleDegrees(Find(obj::kGearNeedle))), Wrap(c.gearNeedle), 1e-2f);
  }
}

TEST_F(UIManagerTest, FuelGaugeReadsTheTank) {
  StartDrive();
  const struct {
    float litres;
    const char* text;
    float needle;
  } cases[] = {{50.f, "50", 100.f}, {25.f, "25", 50.f}, {0.f, "0", 0.f}, {49.2f, "49", 98.4f}, {3.f, "3", 6.f}};
  for (const auto& c : cases) {
    Data().SetFuel(c.litres);
    // The gauge is refreshed by this call, so no frame has to pass before the text and needle are
    // read.
    Hud()->UpdateFuelmeter();
    EXPECT_EQ(TextOf(obj::kFuelText), c.text) << c.litres;
    EXPECT_NEAR(Hud()->NeedleAngle(ui::HudGauge::Fuel), c.needle, 1e-3f) << c.litres;
    EXPECT_NEAR(NeedleDegrees(Find(obj::kFuelNeedle)), c.needle, 1e-2f) << c.litres;
  }
}

TEST_F(UIManagerTest, SetUpShowsStatsModeAndChosenSteering) {
  // The preferences are written before StartDrive because the HUD picks its mode text and steering
  // layout while it is set up.
  prefs.SetInt("GameMode", 1);
  prefs.SetInt("SteerMode", 2);
  Data().AddCoin(1234);
  StartDrive();
  EXPECT_EQ(TextOf(obj::kCoinText), Data().GetPlayerCoin());
  EXPECT_EQ(TextOf(obj::kRankText), Data().GetPlayerRank());
  EXPECT_FALSE(Data().GetPlayerRank().empty());
  EXPECT_EQ(TextOf(obj::kModeText), "Escort Mode");
  EXPECT_EQ(TextOf("MenuModeText"), "Escort Mode");
  EXPECT_FALSE(IsOpen("SteerWheelLayout"));
  EXPECT_FALSE(IsOpen("SteerButtonLayout"));
  EXPECT_TRUE(IsOpen("SteerTiltLayout"));
  EXPECT_FALSE(IsOpen("LookPad"));
}

TEST_F(UIManagerTest, FreeModeAndOutOfRangeSteerModeFallBack) {
  prefs.SetInt("GameMode", 0);
  // There are three steering layouts, so 9 names none of them and the HUD must fall back to the
  // wheel rather than show no controls.
  prefs.SetInt("SteerMode", 9);
  StartDrive();
  EXPECT_EQ(TextOf(obj::kModeText), "Free Mode");
  EXPECT_TRUE(IsOpen("SteerWheelLayout"));
  EXPECT_FALSE(IsOpen("SteerTiltLayout"));
}

TEST_F(UIManagerTest, TollPaidWithCoins) {
  const struct {
    int coins;
    bool pays;
  } cases[] = {{10, true}, {9, false}, {500, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.coins);
    StartDrive();
    // A withdrawal far beyond the balance stops at zero, so the next call sets the purse to
    // exactly the wanted amount whatever the drive started with.
    Data().AddCoin(-1000000);
    Data().AddCoin(c.coins);
    Hud()->UpdatePlayerStats();
    auto& gate = world->CreateObject("Toll Gate").AddComponent<TollGateProbe>();
    Hud()->ShowHideTolPanel(true, &gate);
    // Sounds and saves are compared with counts taken just before the tap, so whatever set-up and
    // opening the panel added does not matter.
    const int coinSounds = Plays(SoundSlot::Coin), noCoin = Plays(SoundSlot::NoCoin), saves = Saves();
    Tap(std::string(obj::kTolPayButton));
    if (c.pays) {
      EXPECT_EQ(Data().GetPlayerCoinAmount(), c.coins - 10);
      EXPECT_EQ(gate.opened, 1);
      EXPECT_FALSE(IsOpen(obj::kTolPanel));
      EXPECT_EQ(Hud()->TollGate(), nullptr);
      EXPECT_EQ(Plays(SoundSlot::Coin), coinSounds + 1);
      EXPECT_EQ(Saves(), saves + 1);
      EXPECT_EQ(TextOf(obj::kCoinText), std::to_string(c.coins - 10));
    } else {
      // A refusal changes no coins and writes no save, and the panel stays open so the player can
      // still choose the video or cancel.
      EXPECT_EQ(Data().GetPlayerCoinAmount(), c.coins);
      EXPECT_EQ(gate.opened, 0);
      EXPECT_TRUE(IsOpen(obj::kTolPanel));
      EXPECT_EQ(Plays(SoundSlot::NoCoin), noCoin + 1);
      EXPECT_EQ(Saves(), saves);
    }
  }
}

TEST_F(UIManagerTest, TollDeclinedOrPassedWithAVideo) {
  StartDrive();
  FakeAdvertising ads;
  // These are references, not copies, so they show what the fake records when a button is tapped
  // later on.
  const int& adMode = ads.adMode;
  const int& videos = ads.videos;
  auto& gate = world->CreateObject("Toll Gate").AddComponent<TollGateProbe>();
  Hud()->ShowHideTolPanel(true, &gate);
  Tap(std::string(obj::kTolCancelButton));
  EXPECT_FALSE(IsOpen(obj::kTolPanel));
  EXPECT_EQ(gate.opened, 0);

  Hud()->ShowHideTolPanel(true, &gate);
  const int coins = Data().GetPlayerCoinAmount(), saves = Saves();
  Tap(std::string(obj::kTolAdsButton));
  EXPECT_EQ(adMode, 1);
  EXPECT_EQ(videos, 1);
  EXPECT_TRUE(IsOpen(obj::kTolPanel));
  // The fake only records the request, so the test delivers the reward itself. Until then the
  // panel stays open, since asking for a video has not yet earned the passage.
  Hud()->RewardTollPassAfterWatchAds();
  EXPECT_EQ(gate.opened, 1);
  EXPECT_FALSE(IsOpen(obj::kTolPanel));
  EXPECT_EQ(Data().GetPlayerCoinAmount(), coins);
  EXPECT_EQ(Saves(), saves + 1);
}

TEST_F(UIManagerTest, TollGateGoneBeforePaymentIsSkipped) {
  StartDrive();
  Data().AddCoin(100);
  engine::GameObject& gateObj = world->CreateObject("Toll Gate");
  Hud()->ShowHideTolPanel(true, &gateObj.AddComponent<TollGateProbe>());
  // The panel is still open and was given this gate, so the tap below reaches a HUD whose gate no
  // longer exists. Payment must still go through and close the panel without calling into the
  // destroyed component.
  world->Destroy(gateObj);
  Frame();
  const int coins = Data().GetPlayerCoinAmount();
  Tap(std::string(obj::kTolPayButton));
  EXPECT_EQ(Data().GetPlayerCoinAmount(), coins - 10);
  EXPECT_FALSE(IsOpen(obj::kTolPanel));
}

TEST_F(UIManagerTest, GasPanelOffersTheRoomLeftInTheTank) {
  StartDrive();
  const struct {
    float litres;
    int offer;
  } cases[] = {{49.2f, 1}, {0.6f, 50}, {50.f, 0}, {20.f, 30}, {0.f, 50}};
  for (const auto& c : cases) {
    Data().SetFuel(c.litres);
    const int picks = Plays(SoundSlot::Pick);
    Hud()->ShowHideGasPanel();
    ASSERT_TRUE(IsOpen(obj::kGasPanel));
    EXPECT_EQ(Hud()->GasIndex(), c.offer) << c.litres;
    EXPECT_EQ(TextOf(obj::kGasLitresText), std::to_string(c.offer) + " Lt");
    EXPECT_EQ(TextOf(obj::kGasPriceText), std::to_string(c.offer));
    EXPECT_EQ(Plays(SoundSlot::Pick), picks + 1);
    const int clicks = Plays(SoundSlot::Click);
    Tap(std::string(obj::kGasCloseButton));
    EXPECT_FALSE(IsOpen(obj::kGasPanel));
    EXPECT_GT(Plays(SoundSlot::Click), clicks);
  }
}

TEST_F(UIManagerTest, GasPlusAndMinusStayWithinTheRoom) {
  StartDrive();
  Data().SetFuel(47.5f);  // room: 3 litres
  Hud()->ShowHideGasPanel();
  // Three taps go from the offered 3 down to 0, and the fourth one below must not take it
  // negative.
  for (int i = 0; i < 3; ++i) Tap(std::string(obj::kGasMinusButton));
  EXPECT_EQ(Hud()->GasIndex(), 0);
  Tap(std::string(obj::kGasMinusButton));
  EXPECT_EQ(Hud()->GasIndex(), 0);
  EXPECT_EQ(TextOf(obj::kGasLitresText), "0 Lt");
  // Two taps more than there is room for: the amount stops at 3, the 2.5 litres of room rounded
  // up.
  for (int i = 0; i < 5; ++i) Tap(std::string(obj::kGasPlusButton));
  EXPECT_EQ(Hud()->GasIndex(), 3);
  EXPECT_EQ(TextOf(obj::kGasPriceText), "3");
}

TEST_F(UIManagerTest, BuyingFuelWithEnoughAndTooFewCoins) {
  StartDrive();
  Data().AddCoin(-1000000);
  Data().AddCoin(25);
  Data().SetFuel(10.f);
  Hud()->ShowHideGasPanel();
  // The offer follows the room in the tank, not the purse: 50 - 10 = 40 litres are offered
  // although 25 coins cannot pay for them.
  ASSERT_EQ(Hud()->GasIndex(), 40);
  int saves = Saves();
  const int noCoin = Plays(SoundSlot::NoCoin);
  Tap(std::string(obj::kGasBuyButton));
  EXPECT_EQ(Plays(SoundSlot::NoCoin), noCoin + 1);
  EXPECT_TRUE(IsOpen(obj::kGasPanel));
  EXPECT_EQ(Data().GetPlayerCoinAmount(), 25);
  EXPECT_FLOAT_EQ(Data().GetFuel(), 10.f);
  EXPECT_EQ(Saves(), saves);

  // Lowering the amount from 40 to 20 makes it affordable: 25 - 20 leaves 5 coins and 10 + 20
  // gives 30 litres.
  for (int i = 0; i < 20; ++i) Tap(std::string(obj::kGasMinusButton));
  ASSERT_EQ(Hud()->GasIndex(), 20);
  const int coinSounds = Plays(SoundSlot::Coin);
  Tap(std::string(obj::kGasBuyButton));
  EXPECT_EQ(Data().GetPlayerCoinAmount(), 5);
  EXPECT_FLOAT_EQ(Data().GetFuel(), 30.f);
  EXPECT_FALSE(IsOpen(obj::kGasPanel));
  EXPECT_EQ(Plays(SoundSlot::Coin), coinSounds + 1);
  EXPECT_EQ(Saves(), saves + 1);
  EXPECT_EQ(TextOf(obj::kCoinText), "5");
  EXPECT_EQ(TextOf(obj::kFuelText), "30");
}

TEST_F(UIManagerTest, FullTankBuysNothingAndCloses) {
  StartDrive();
  Data().SetFuel(50.f);
  const int coins = Data().GetPlayerCoinAmount();
  Hud()->ShowHideGasPanel();
  // The offer is 0 litres here, so the purchase costs nothing, yet it still counts as done and
  // closes the panel.
  Tap(std::string(obj::kGasBuyButton));
  EXPECT_EQ(Data().GetPlayerCoinAmount(), coins);
  EXPECT_FALSE(IsOpen(obj::kGasPanel));
}

TEST_F(UIManagerTest, FuelVideoRewardFillsWithoutCoins) {
  StartDrive();
  FakeAdvertising ads;
  const int& adMode = ads.adMode;
  Data().SetFuel(5.f);
  const int coins = Data().GetPlayerCoinAmount();
  Hud()->ShowHideGasPanel();
  Tap(std::string(obj::kGasAdsButton));
  // The fuel request carries mode 0 and the toll request mode 1, which is how the two kinds of
  // reward are told apart.
  EXPECT_EQ(adMode, 0);
  EXPECT_TRUE(IsOpen(obj::kGasPanel));
  const int saves = Saves();
  Hud()->RewardGasFuelAfterWatchAds();
  // The reward fills the tank to 50 whatever amount was on offer, and closes the panel as a
  // purchase would.
  EXPECT_FLOAT_EQ(Data().GetFuel(), 50.f);
  EXPECT_EQ(Data().GetPlayerCoinAmount(), coins);
  EXPECT_FALSE(IsOpen(obj::kGasPanel));
  EXPECT_EQ(Saves(), saves + 1);
}

TEST_F(UIManagerTest, PanelButtonsAreBoundOnceHoweverOftenPanelsOpen) {
  StartDrive();
  Data().AddCoin(-1000000);
  Data().AddCoin(100);
  Data().SetFuel(40.f);
  // The gas call is a toggle, so two calls open and close it, while the toll call takes the wanted
  // state. If opening added a listener each time, one tap would later buy several times over.
  for (int i = 0; i < 3; ++i) {
    Hud()->ShowHideGasPanel();
    Hud()->ShowHideGasPanel();
    Hud()->ShowHideTolPanel(true, nullptr);
    Hud()->ShowHideTolPanel(false, nullptr);
  }
  EXPECT_EQ(FindAny(obj::kGasBuyButton)->GetComponent<gui::Button>()->onClick.ListenerCount(), 1u);
  EXPECT_EQ(FindAny(obj::kTolPayButton)->GetComponent<gui::Button>()->onClick.ListenerCount(), 1u);
  Hud()->ShowHideGasPanel();
  const int saves = Saves();
  Tap(std::string(obj::kGasBuyButton));
  // With 40 litres in the tank the offer is 10, so a single purchase leaves 100 - 10 = 90. The
  // toll then takes another 10, even with no gate to open.
  EXPECT_EQ(Data().GetPlayerCoinAmount(), 90);
  EXPECT_EQ(Saves(), saves + 1);
  Hud()->ShowHideTolPanel(true, nullptr);
  Tap(std::string(obj::kTolPayButton));
  EXPECT_EQ(Data().GetPlayerCoinAmount(), 80);
  EXPECT_EQ(Saves(), saves + 2);
}

TEST_F(UIManagerTest, EmptyTankWarning) {
  StartDrive();
  Data().AddCoin(-1000000);
  Data().AddCoin(60);
  Data().SetFuel(0.f);
  Hud()->ShowHideGasPanel();
  Hud()->ShowHideGasPanel();  // opened and closed: the offer is 50
  // Moves the offer away from 50 so that the check after the warning opens can tell a fresh
  // calculation from a leftover value.
  Hud()->IncrementFuelGas(-7);
  ASSERT_EQ(Hud()->GasIndex(), 43);
  const int picks = Plays(SoundSlot::Pick);
  Hud()->ShowHideWarningPanel(true);
  EXPECT_TRUE(IsOpen(obj::kWarningPanel));
  EXPECT_EQ(Hud()->GasIndex(), 50);
  EXPECT_EQ(Plays(SoundSlot::Pick), picks + 1);
  // A second call while it is open changes nothing.
  Hud()->IncrementFuelGas(-1);
  // The offer is at 49 now. If this call opened the panel afresh, it would jump back to 50 and the
  // pick sound would play again.
  Hud()->ShowHideWarningPanel(true);
  EXPECT_EQ(Hud()->GasIndex(), 49);
  EXPECT_EQ(Plays(SoundSlot::Pick), picks + 1);
  // Back to 50 litres, so the purchase below costs 50 of the 60 coins and fills the empty tank
  // completely.
  Hud()->IncrementFuelGas(1);
  // Buying from the warning (gas panel closed) opens the gas panel with the room left after it.
  Tap(std::string(obj::kWarningBuyButton));
  EXPECT_FLOAT_EQ(Data().GetFuel(), 50.f);
  EXPECT_EQ(Data().GetPlayerCoinAmount(), 10);
  EXPECT_FALSE(IsOpen(obj::kWarningPanel));
  EXPECT_TRUE(IsOpen(obj::kGasPanel));
  EXPECT_EQ(TextOf(obj::kGasLitresText), "0 Lt");
}

TEST_F(UIManagerTest, WarningOpensResetPanel) {
  StartDrive();
  Hud()->ShowHideWarningPanel(true);
  Tap(std::string(obj::kWarningResetButton));
  EXPECT_TRUE(IsOpen(obj::kResetPanel));
  Tap(std::string(obj::kResetCloseButton));
  EXPECT_FALSE(IsOpen(obj::kResetPanel));
}

TEST_F(UIManagerTest, EscortWinCountsUpOverThreeSeconds) {
  StartDrive();
  // The Governor with two escort cars left: (6 + 4)(2 + 2) + 350 coins, (4 + 4)(2 + 2) + 40 points.
  constexpr int kCoins = 390, kPoints = 72;
  ASSERT_EQ(escort::EscortData::GetEscortCoinLevelBased(1, 2), kCoins);
  ASSERT_EQ(escort::EscortData::GetEscortPointLevelBased(1, 2), kPoints);
  const int coins = Data().GetPlayerCoinAmount();
  const int saves = Saves();
  Hud()->SetEscortWinUI(1, 2);
  EXPECT_TRUE(IsOpen(obj::kWinPanel));
  EXPECT_EQ(TextOf(obj::kWinTitleText), "Successfully\n<size=36><color=yellow>Escort Governor</color></size>");
  // The whole prize is booked and saved at once. Only the figures on the win panel count up, so
  // leaving the panel early cannot lose coins.
  EXPECT_EQ(Data().GetPlayerCoinAmount(), coins + kCoins);
  EXPECT_EQ(Saves(), saves + 1);
  EXPECT_EQ(TextOf(obj::kCoinText), std::to_string(coins + kCoins));
  // At 60 frames a second, 90 counting frames are half of the three seconds, so about 195 coins
  // and 36 points should show.
  Frames(91);  // 1.5 s of counting after the first frame's wait
  // Skips the leading plus sign before the number is parsed.
  const int shownCoins = std::stoi(TextOf(obj::kWinCoinText).substr(1));
  const int shownPoints = std::stoi(TextOf(obj::kWinPointText).substr(1));
  // The coin figure grows by 390 / 180, a little over 2 per frame, so a margin of 4 allows for
  // less than two frames of drift. Points grow by less than one per frame.
  EXPECT_NEAR(shownCoins, kCoins / 2, 4);
  EXPECT_NEAR(shownPoints, kPoints / 2, 2);
  EXPECT_EQ(TextOf(obj::kWinCoinText)[0], '+');
  // Together 191 frames have passed, more than the 181 needed, so the count must have stopped
  // exactly at the full prize.
  Frames(100);
  EXPECT_EQ(TextOf(obj::kWinCoinText), "+" + std::to_string(kCoins));
  EXPECT_EQ(TextOf(obj::kWinPointText), "+" + std::to_string(kPoints));
}

TEST(CountUp, StartsAtZeroAndCutsTowardZero) {
  EXPECT_EQ(ui::gauge::CountUpText(1200, 0.f), "+0");
  // The figure is total * seconds / 3 with the time held at 3: 10 * 2.99 / 3 = 9.97 is cut to 9,
  // and five seconds still gives 10. For -9 at half time, -4.5 is cut to -4 rather than -5, and
  // the plus sign is put in front regardless.
  EXPECT_EQ(ui::gauge::CountUpText(10, 2.99f), "+9");
  EXPECT_EQ(ui::gauge::CountUpText(10, 5.f), "+10");
  EXPECT_EQ(ui::gauge::CountUpText(-9, 1.5f), "+-4");
}

TEST_F(UIManagerTest, RestartFreeDriveLoadsTheRouteEnvironment) {
  prefs.SetInt("GameMode", 0);
  prefs.SetInt("FreeCarRoute", 1);
  StartDrive();
  FakeAdvertising ads;
  const int& adMode = ads.adMode;
  // Kept only to compare addresses after the reload. The object behind it belongs to the old scene
  // and must not be used then.
  const ui::UIManager* first = Hud();
  const int saves = Saves();
  Hud()->ShowHideResetPanel();
  Tap(std::string(obj::kResetRestartButton));
  // -1 means that no video was asked for: a restart goes straight to saving and loading.
  EXPECT_EQ(adMode, -1);
  EXPECT_EQ(Saves(), saves + 1);
  SettleLoads();
  EXPECT_EQ(driveBuilds, 2);
  ASSERT_EQ(environtments, std::vector<int>{3});
  ASSERT_NE(Hud(), nullptr);
  EXPECT_NE(Hud(), first);
  EXPECT_FALSE(IsOpen(obj::kResetPanel));
}

TEST_F(UIManagerTest, RestartEscortUsesTheRouteOfItsType) {
  // The key ends in the escort type, so type 2 reads route 1 and type 0 reads route 0. The two
  // stored routes differ, which shows that the right key was used when environments 3 and 1 are
  // loaded.
  prefs.SetInt("EscortCarRoute2", 1);
  prefs.SetInt("EscortCarRoute0", 0);
  StartDrive();
  escort::EscortManager& escort = StartEscortManager();
  escort.mode = 1;
  escort.type = 2;
  Hud()->LoadScene(flow::kEscortModeScene);
  SettleLoads();
  EXPECT_EQ(environtments, std::vector<int>{3});
  // The restart built a new drive scene, so the second round needs its own manager there, with
  // mode and type set again.
  escort::EscortManager& again = StartEscortManager();
  again.mode = 1;
  again.type = 0;
  Hud()->LoadScene(flow::kEscortModeScene);
  SettleLoads();
  EXPECT_EQ(environtments, (std::vector<int>{3, 1}));
}

TEST_F(UIManagerTest, RestartWithAnUnknownModeOnlySaves) {
  StartDrive();
  // Mode 0 is the free drive and 1 the escort, so 2 matches neither and there is no route to load.
  StartEscortManager().mode = 2;
  const int saves = Saves();
  Hud()->LoadScene(flow::kEscortModeScene);
  EXPECT_EQ(Saves(), saves + 1);
  // Loading takes several frames, so the test waits a while before it concludes that none was
  // started.
  Frames(30);
  EXPECT_EQ(driveBuilds, 1);
  EXPECT_TRUE(environtments.empty());
}

TEST_F(UIManagerTest, BackToTheMainMenu) {
  StartDrive();
  Tap(std::string(obj::kMenuButton));
  EXPECT_TRUE(IsOpen(obj::kMainMenuPanel));
  Tap(std::string(obj::kMenuResumeButton));
  EXPECT_FALSE(IsOpen(obj::kMainMenuPanel));
  Tap(std::string(obj::kMenuButton));
  const int saves = Saves();
  Tap(std::string(obj::kMenuMainMenuButton));
  EXPECT_EQ(Saves(), saves + 1);
  SettleLoads();
  EXPECT_EQ(menuBuilds, 1);
  EXPECT_EQ(world->ActiveScene()->Name(), "Main Menu");
  // The menu scene has no HUD, so code that outlives the drive has to expect null here.
  EXPECT_EQ(Hud(), nullptr);
}

TEST_F(UIManagerTest, WinPanelButtonsLeaveOrRestart) {
  StartDrive();
  Hud()->ShowHideWinPanel();
  Tap(std::string(obj::kWinRestartButton));
  SettleLoads();
  EXPECT_EQ(driveBuilds, 2);
  // Hud() is asked again because the restart replaced the HUD, and this panel must open on the new
  // one.
  Hud()->ShowHideWinPanel();
  Tap(std::string(obj::kWinMenuButton));
  SettleLoads();
  EXPECT_EQ(menuBuilds, 1);
}

TEST_F(UIManagerTest, StarterButtonFollowsTheEquipment) {
  StartDrive();
  engine::GameObject* starter = Find("StarterGroup");
  ASSERT_NE(starter, nullptr);
  Hud()->ShowHideStarterButton(false);
  EXPECT_FALSE(starter->ActiveSelf());
  // The call sets a state and does not toggle like some of the panel calls, so repeating it must
  // leave the button hidden.
  Hud()->ShowHideStarterButton(false);
  EXPECT_FALSE(starter->ActiveSelf());
  Hud()->ShowHideStarterButton(true);
  EXPECT_TRUE(starter->ActiveSelf());
}

TEST_F(UIManagerTest, StateDumpHasGaugesReadOutsAndOpenPanels) {
  StartDrive();
  car.speed = 50.f / 3.6f;
  car.gear = 3;
  car.engineRpm = 3000.f;
  Data().SetFuel(25.f);
  Hud()->UpdateFuelmeter();
  Hud()->ShowHideGasPanel();
  // The speed and gear read-outs are refreshed by a frame, unlike the fuel gauge, which was
  // updated by hand above.
  Frame();
  nlohmann::json hud = gui::HudStateJson();
  EXPECT_EQ(hud["gauges"]["speed"]["text"], "50");
  EXPECT_EQ(hud["gauges"]["gear"]["text"], "3");
  EXPECT_EQ(hud["gauges"]["fuel"]["text"], "25");
  EXPECT_NEAR(hud["gauges"]["fuel"]["needle"].get<float>(), 50.f, 1e-3f);
  EXPECT_EQ(hud["coins"], Data().GetPlayerCoin());
  EXPECT_EQ(hud["rank"], Data().GetPlayerRank());
  EXPECT_EQ(hud["panels"]["gas"], true);
  EXPECT_EQ(hud["panels"]["toll"], false);
  EXPECT_EQ(hud["openPanels"], nlohmann::json::array({"gas"}));
  EXPECT_EQ(hud["camera"], "1/5");
  EXPECT_EQ(hud[std::string(obj::kCoinText)], Data().GetPlayerCoin());  // the visible texts stay
}

}  // namespace
}  // namespace ui_test
