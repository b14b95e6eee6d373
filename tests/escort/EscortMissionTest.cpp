// The escort mission on a small stand-in drive: the police car (the drive's manager's chosen car),
// a convoy group of nine vehicles, a marker chain of three, the HUD reached as IEscortHud (a fake
// with real convoy panels of nine ChangeEscortColor icons), and EscortCollider triggers fed the
// police car's or a convoy vehicle's collider.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "AICarRig.h"
#include "drive/GameManager.h"
#include "engine/physics/Colliders.h"
#include "engine/render/LineRenderer.h"
#include "escort/ChangeEscortColor.h"
#include "escort/EscortCollider.h"
#include "escort/EscortData.h"
#include "escort/EscortManager.h"
#include "escort/IEscortHud.h"
#include "flow/Prefs.h"
#include "gui/Image.h"
#include "gui/RectTransform.h"
#include "platform/Preferences.h"

namespace escort::testing {
namespace {

constexpr float kD = 40.f;            // m, the mission's distanceMax in these tests
constexpr float kPanelWidth = 540.f;  // canvas units, nine icons of 60
constexpr float kCheckEvery = 0.1f;   // s

class FakeHud final : public IEscortHud {
 public:
  std::vector<std::pair<int, int>> wins;  // (type, remaining)
  int gasFlips = 0;
  bool gasShown = false;
  std::array<engine::GameObject*, 3> panels{};
  FakeHud() { IEscortHud::Register(*this); }
  ~FakeHud() { IEscortHud::Unregister(*this); }
  FakeHud(const FakeHud&) = delete;
  FakeHud& operator=(const FakeHud&) = delete;
  void SetEscortWinUI(int type, int remaining) override { wins.emplace_back(type, remaining); }
  void ShowHideGasPanel() override {
    ++gasFlips;
    gasShown = !gasShown;
  }
  bool GasPanelShown() const override { return gasShown; }
  engine::GameObject* ConvoyPanel(int type) override { return panels[static_cast<std::size_t>(type)]; }
};

struct Mission {
  EscortRig rig;
  platform::Preferences prefs;
  FakeHud hud;
  engine::GameObject* police = nullptr;
  engine::Collider* policeCollider = nullptr;
  engine::GameObject* chain = nullptr;
  std::array<engine::GameObject*, 9> vehicles{};
  EscortManager* manager = nullptr;

  explicit Mission(int type = 0, int level = 2) {
    flow::Prefs::UseStore(&prefs);
    police = &rig.world.CreateObject("Police Car");
    engine::GameObject& body = rig.world.CreateObject("Body", &police->GetTransform());
    body.SetTag("Player");
    policeCollider = &body.AddComponent<engine::BoxCollider>();
    rig.world.CreateObject("GameManager").AddComponent<drive::GameManager>().carPlayerTrans = *police;

    for (int t = 0; t < 3; ++t) {
      auto& plate = rig.world.CreateObject("ConvoyPanel " + std::to_string(t)).AddComponent<gui::RectTransform>();
      plate.sizeDelta = {kPanelWidth, 64.f};
      for (int k = 0; k < 9; ++k) {
        engine::GameObject& icon = rig.world.CreateObject("Icon " + std::to_string(k), &plate.GetTransform());
        icon.AddComponent<gui::RectTransform>();
        icon.AddComponent<gui::Image>();
        icon.AddComponent<ChangeEscortColor>().checkTime = kCheckEvery;
      }
      plate.GetGameObject().SetActive(false);
      hud.panels[static_cast<std::size_t>(t)] = &plate.GetGameObject();
    }

    engine::GameObject& managerObject = rig.world.CreateObject("EscortManager");
    engine::GameObject& root = rig.world.CreateObject("EscortVehicles", &managerObject.GetTransform());
    manager = &managerObject.AddComponent<EscortManager>();
    manager->escortVehicleTrans = root;
    for (int t = 0; t < 3; ++t) {
      engine::GameObject& group = rig.world.CreateObject("Group " + std::to_string(t), &root.GetTransform());
      manager->escortVehicleTypes[static_cast<std::size_t>(t)] = group;
      for (int k = 0; k < 9; ++k) {
        engine::GameObject& v = rig.world.CreateObject("Vehicle " + std::to_string(k), &group.GetTransform());
        if (t == type) vehicles[static_cast<std::size_t>(k)] = &v;
      }
    }
    chain = &rig.world.CreateObject("Chain");
    for (int i = 0; i < 3; ++i) {
      engine::GameObject& marker = rig.world.CreateObject("Marker " + std::to_string(i), &chain->GetTransform());
      marker.GetTransform().SetPosition({0.f, 0.f, 200.f * static_cast<float>(i)});
    }
    rig.Run(kStep);  // the manager's scene start reads the (empty) store
    manager->mode = 1;
    manager->type = type;
    manager->level = level;
    manager->distanceMax = kD;
    manager->currEscortMarkerTrans = *chain;
    // The convoy as placement leaves it: the lead, escort cars up to the level, the escorted car.
    for (int k = 0; k < 9; ++k) vehicles[static_cast<std::size_t>(k)]->SetActive(EscortManager::SlotPresent(k, level));
    root.SetActive(true);
    manager->ActiveSelectedMarker(0);
  }
  ~Mission() { flow::Prefs::UseStore(nullptr); }

  ChangeEscortColor& Icon(int k) {
    return *hud.panels[static_cast<std::size_t>(manager->type)]
                ->GetTransform()
                .GetChild(k)
                ->GetGameObject()
                .GetComponent<ChangeEscortColor>();
  }
  float PanelWidth() {
    return hud.panels[static_cast<std::size_t>(manager->type)]->GetComponent<gui::RectTransform>()->sizeDelta.x;
  }
  // Puts vehicle k `d` metres behind the police car.
  void Behind(int k, float d) {
    const glm::vec3 p = police->GetTransform().Position();
    vehicles[static_cast<std::size_t>(k)]->GetTransform().SetPosition(p - glm::vec3(0.f, 0.f, d));
  }
};

struct LevelCase {
  int level;
  std::vector<int> present;   // icons shown, in order
  std::vector<float> limits;  // their distanceMax, in multiples of D
};

class MissionLevels : public ::testing::TestWithParam<LevelCase> {};

TEST_P(MissionLevels, StartShowsThePresentIconsWithGrowingLimitsAndNarrowsThePanel) {
  const LevelCase c = GetParam();
  Mission m(0, c.level);
  for (int k = 0; k < 9; ++k) m.Behind(k, 5.f);
  m.manager->StartEscort();
  EXPECT_TRUE(m.manager->isEscortStarted);
  EXPECT_TRUE(m.hud.panels[0]->ActiveSelf());
  EXPECT_FALSE(m.hud.panels[1]->ActiveSelf());
  std::vector<int> shown;
  std::vector<float> limits;
  for (int k = 0; k < 9; ++k) {
    if (!m.Icon(k).GetGameObject().ActiveSelf()) continue;
    shown.push_back(k);
    limits.push_back(m.Icon(k).distanceMax / kD);
    EXPECT_TRUE(m.Icon(k).IsChecking()) << k;
    EXPECT_EQ(m.Icon(k).escortTrans.Get(), m.vehicles[static_cast<std::size_t>(k)]) << k;
  }
  EXPECT_EQ(shown, c.present);
  EXPECT_EQ(limits, c.limits);
  EXPECT_FLOAT_EQ(m.PanelWidth(), kPanelWidth / 9.f * static_cast<float>(c.level + 2));
  // The present icons sit side by side from the plate's left edge.
  for (std::size_t i = 0; i < shown.size(); ++i)
    EXPECT_FLOAT_EQ(m.Icon(shown[i]).GetGameObject().GetComponent<gui::RectTransform>()->AnchoredPosition().x,
                    60.f * (static_cast<float>(i) + 0.5f));
  // The mission moved on to the first checkpoint and the guide line hangs over it.
  EXPECT_EQ(m.manager->escortMarkerIndex, 1);
  EXPECT_FALSE(m.chain->GetTransform().GetChild(0)->GetGameObject().ActiveSelf());
  EXPECT_TRUE(m.chain->GetTransform().GetChild(1)->GetGameObject().ActiveSelf());
  const engine::LineRenderer* line = m.manager->escortLineRenderer.Get();
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->GetGameObject().ActiveInHierarchy());
  EXPECT_EQ(line->GetPosition(0), glm::vec3(0.f, EscortManager::kLineHeight, 200.f));
  m.police->GetTransform().SetPosition({3.f, 1.f, 20.f});
  m.rig.Run(kStep);
  EXPECT_EQ(line->GetPosition(1), glm::vec3(3.f, 1.f + EscortManager::kLineHeight, 20.f));
}

INSTANTIATE_TEST_SUITE_P(
    Levels, MissionLevels,
    ::testing::Values(LevelCase{0, {0, 8}, {1.f, 2.f}}, LevelCase{2, {0, 1, 2, 8}, {1.f, 2.f, 3.f, 4.f}},
                      LevelCase{7, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {1.f, 2.f, 3.f, 4.f, 5.f, 6.f, 7.f, 8.f, 9.f}}));

TEST(EscortMission, ASecondStartNeitherNarrowsThePanelAgainNorDoublesTheChecks) {
  Mission m(1, 3);
  m.manager->StartEscort();
  const float width = m.PanelWidth();
  m.manager->StartEscort();
  EXPECT_FLOAT_EQ(m.PanelWidth(), width);
  EXPECT_EQ(m.manager->escortMarkerIndex, 1);  // no second step to the next marker
  // One check per icon: a vehicle pulled back past its limit turns the icon yellow, and one
  // check each period is all it takes (a doubled check would have started twice and kept two).
  m.Behind(0, 1.5f * kD);
  m.rig.Run(kCheckEvery + kStep);
  EXPECT_EQ(m.Icon(0).CurrentState(), ChangeEscortColor::State::Behind);
}

TEST(EscortMission, TheLeadIsLostBeyondThreeTimesItsLimitAndNotAfterTheEnd) {
  Mission m(0, 2);
  m.manager->StartEscort();
  m.Behind(0, 3.f * kD + 1.f);
  m.rig.Run(kCheckEvery + kStep);
  EXPECT_FALSE(m.vehicles[0]->ActiveSelf());
  EXPECT_FALSE(m.Icon(0).IsChecking());
  EXPECT_EQ(m.manager->CountRemaining(), 1);

  // At the end the checks stop: a vehicle far behind after the win stays in the convoy.
  m.manager->EndEscort();
  ASSERT_EQ(m.hud.wins, (std::vector<std::pair<int, int>>{{0, 1}}));
  for (int k : {1, 2, 8}) EXPECT_FALSE(m.Icon(k).IsChecking()) << k;
  m.Behind(8, 50.f * kD);
  m.rig.Run(3.f * kCheckEvery);
  EXPECT_TRUE(m.vehicles[8]->ActiveSelf());
  EXPECT_FALSE(m.manager->escortLineRenderer->GetGameObject().ActiveSelf());
  EXPECT_EQ(m.manager->ActiveMarker(), nullptr);
  // A second end pays nothing more.
  m.manager->EndEscort();
  EXPECT_EQ(m.hud.wins.size(), 1u);
}

struct EndCase {
  int type;
  int level;
  std::vector<int> lost;  // convoy slots switched off before the end
  bool won;
  int remaining;
  int coins;
  int points;
};

class MissionEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(MissionEnds, TheEndPaysForTheVehiclesLeftOrFails) {
  const EndCase c = GetParam();
  Mission m(c.type, c.level);
  m.manager->StartEscort();
  for (int k : c.lost) m.vehicles[static_cast<std::size_t>(k)]->SetActive(false);
  m.manager->EndEscort();
  EXPECT_TRUE(m.manager->IsEscortEnded());
  EXPECT_EQ(m.manager->IsEscortWon(), c.won);
  EXPECT_EQ(m.manager->Remaining(), c.remaining);
  if (c.won) {
    ASSERT_EQ(m.hud.wins, (std::vector<std::pair<int, int>>{{c.type, c.remaining}}));
    EXPECT_EQ(m.manager->RewardCoins(), c.coins);
    EXPECT_EQ(m.manager->RewardPoints(), c.points);
    EXPECT_EQ(EscortData::GetEscortCoinLevelBased(c.type, c.remaining), c.coins);
  } else {
    EXPECT_TRUE(m.hud.wins.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Ends, MissionEnds,
                         ::testing::Values(EndCase{0, 0, {}, true, 0, 260, 60},   // level 0, full convoy
                                           EndCase{0, 3, {2}, true, 2, 286, 86},  // one of three escort cars lost
                                           EndCase{0, 2, {}, true, 2, 286, 86},   // President level 2, full
                                           EndCase{2, 7, {}, true, 7, 639, 183},  // the whole bus convoy
                                           EndCase{1, 2, {0, 1, 2}, true, -1, 354, 42},  // only the escorted car left
                                           EndCase{0, 2, {0, 1, 2, 8}, false, -2, 0, 0}));  // nobody left: fail

TEST(EscortMission, OnlyThePoliceCarPassesMarkersAndOpensTheGasPanelOnceUntilItLeaves) {
  Mission m(0, 2);
  engine::GameObject& trigger = m.rig.world.CreateObject("Trigger", m.chain->GetTransform().GetChild(0));
  auto& start = trigger.AddComponent<EscortCollider>();
  start.isEscortStartPoint = true;
  // A convoy vehicle carries the same tag as the police car, and is ignored.
  engine::GameObject& convoyBody = m.rig.world.CreateObject("Body", &m.vehicles[0]->GetTransform());
  convoyBody.SetTag("Player");
  auto& convoyCollider = convoyBody.AddComponent<engine::BoxCollider>();
  start.OnTriggerEnter(convoyCollider);
  EXPECT_FALSE(m.manager->isEscortStarted);
  start.OnTriggerEnter(*m.policeCollider);
  EXPECT_TRUE(m.manager->isEscortStarted);
  EXPECT_FALSE(m.chain->GetTransform().GetChild(0)->GetGameObject().ActiveSelf());

  engine::GameObject& station = m.rig.world.CreateObject("Gas");
  auto& gas = station.AddComponent<EscortCollider>();
  gas.isEscortFuelGasPoint = true;
  gas.OnTriggerEnter(convoyCollider);
  EXPECT_EQ(m.hud.gasFlips, 0);
  gas.OnTriggerEnter(*m.policeCollider);
  gas.OnTriggerEnter(*m.policeCollider);
  EXPECT_EQ(m.hud.gasFlips, 1);
  gas.OnTriggerExit(convoyCollider);  // a convoy vehicle leaving does not count
  gas.OnTriggerEnter(*m.policeCollider);
  EXPECT_EQ(m.hud.gasFlips, 1);
  gas.OnTriggerExit(*m.policeCollider);
  m.hud.gasShown = false;  // the player bought fuel and closed the panel on the way out
  gas.OnTriggerEnter(*m.policeCollider);
  EXPECT_EQ(m.hud.gasFlips, 2);
}

// A fuel checkpoint beside a station's forecourt: the car meets both volumes within moments. The
// second leaves open the panel the first opened, instead of flipping it shut.
TEST(EscortMission, AFuelStopBesideAForecourtLeavesItsPanelOpen) {
  Mission m(0, 2);
  engine::GameObject& forecourt = m.rig.world.CreateObject("Forecourt");
  auto& station = forecourt.AddComponent<EscortCollider>();
  station.isEscortFuelGasPoint = true;
  engine::GameObject& checkpoint = m.rig.world.CreateObject("Fuel checkpoint");
  auto& stop = checkpoint.AddComponent<EscortCollider>();
  stop.isEscortFuelGasPoint = true;
  station.OnTriggerEnter(*m.policeCollider);
  stop.OnTriggerEnter(*m.policeCollider);
  EXPECT_EQ(m.hud.gasFlips, 1);
  EXPECT_TRUE(m.hud.gasShown);
}

TEST(EscortMission, CheckpointsStepThroughTheChainAndTheLastOneChangesNothing) {
  Mission m(0, 2);
  m.manager->StartEscort();
  EXPECT_EQ(m.manager->escortMarkerIndex, 1);
  m.manager->MoveToNextMarker();
  EXPECT_EQ(m.manager->escortMarkerIndex, 2);
  m.manager->MoveToNextMarker();
  EXPECT_EQ(m.manager->escortMarkerIndex, 2);
  EXPECT_TRUE(m.chain->GetTransform().GetChild(2)->GetGameObject().ActiveSelf());
  EXPECT_EQ(m.manager->ActiveMarker(), &m.chain->GetTransform().GetChild(2)->GetGameObject());
}

TEST(EscortMission, LeavingTheRegionBeforeTheStartSwitchesTheMissionOffButNotAfter) {
  for (bool started : {false, true}) {
    Mission m(0, 2);
    if (started) m.manager->StartEscort();
    m.manager->DisableEscortObject();
    EXPECT_EQ(m.manager->escortVehicleTrans->ActiveSelf(), started) << started;
  }
}

// Choices without an order (type, route, track) fall back to the default; the level, an ordered
// scale, to its nearest end. Either way the manager never indexes past its tables.
TEST(EscortMission, OutOfRangeChoicesStayInsideTheirOptions) {
  Mission m(0, 2);
  m.prefs.SetInt("GameMode", 1);
  m.prefs.SetInt("EscortCarType", 5);
  m.prefs.SetInt("EscortCarRoute0", 4);
  m.prefs.SetInt("EscortCarTrack0", -1);
  m.prefs.SetInt("EscortCarLevel0", 9);
  m.manager->ReadPreferences();
  EXPECT_EQ(m.manager->mode, 1);
  EXPECT_EQ(m.manager->type, 0);
  EXPECT_EQ(m.manager->route, 0);
  EXPECT_EQ(m.manager->track, 0);
  EXPECT_EQ(m.manager->level, 7);
  m.prefs.SetInt("EscortCarLevel0", -3);
  m.manager->ReadPreferences();
  EXPECT_EQ(m.manager->level, 0);
}

struct AlongCase {
  glm::vec3 at;
  int next;
};

class MarkersAlong : public ::testing::TestWithParam<AlongCase> {};

// A car coming into an environment goes on at the first marker of its part not yet passed.
TEST_P(MarkersAlong, TheNextMarkerIsTheEndOfTheNearestStretch) {
  const std::vector<glm::vec3> chain{
      {7304.7f, 0.f, -410.9f}, {8099.5f, 0.f, -429.5f}, {8493.8f, 0.f, -300.f}, {9211.8f, 0.f, -100.f}};
  EXPECT_EQ(EscortManager::NextMarkerAlong(chain, GetParam().at), GetParam().next);
}

INSTANTIATE_TEST_SUITE_P(Chain, MarkersAlong,
                         ::testing::Values(AlongCase{{7000.f, 0.f, -410.f}, 0},  // before the first
                                           AlongCase{{7800.f, 0.f, -462.f}, 1},  // at the swap trigger
                                           AlongCase{{8300.f, 0.f, -370.f}, 2},
                                           AlongCase{{9300.f, 0.f, -90.f}, 3}));  // past the end

TEST(EscortMission, RoutesRunOverTheEnvironmentsInDrivingOrder) {
  EXPECT_EQ(EscortManager::RouteEnvironments(0), (std::array<int, 3>{1, 2, 3}));
  EXPECT_EQ(EscortManager::RouteEnvironments(1), (std::array<int, 3>{3, 2, 1}));
  EXPECT_EQ(EscortManager::RouteOrder(1, 3), 0);
  EXPECT_EQ(EscortManager::RouteOrder(0, 3), 2);
  EXPECT_EQ(EscortManager::RouteOrder(0, 7), -1);
}

}  // namespace
}  // namespace escort::testing

namespace escort::testing {
namespace {

struct ColourCase {
  float distance;  // m behind the police car, in multiples of D
  ChangeEscortColor::State state;
  render::Color32 colour;
  float fill;
  bool lost;
};

class IconColours : public ::testing::TestWithParam<ColourCase> {};

// Icon 1 watches the first escort car, whose limit is 2D.
TEST_P(IconColours, TheSecondIconColoursItsVehicleByDistanceAndLosesItBeyondSixD) {
  const ColourCase c = GetParam();
  Mission m(0, 2);
  m.manager->StartEscort();
  ASSERT_FLOAT_EQ(m.Icon(1).distanceMax, 2.f * kD);
  m.Behind(1, c.distance * kD);
  m.rig.Run(kCheckEvery + kStep);
  EXPECT_EQ(m.Icon(1).CurrentState(), c.state);
  const gui::Image& image = *m.Icon(1).GetGameObject().GetComponent<gui::Image>();
  EXPECT_EQ(image.color.r, c.colour.r);
  EXPECT_EQ(image.color.g, c.colour.g);
  EXPECT_EQ(image.color.b, c.colour.b);
  EXPECT_FLOAT_EQ(image.fillAmount, c.fill);
  EXPECT_EQ(m.vehicles[1]->ActiveSelf(), !c.lost);
  EXPECT_EQ(m.Icon(1).IsChecking(), !c.lost);
  EXPECT_TRUE(m.vehicles[0]->ActiveSelf());  // the others stay where they were: at the car
}

INSTANTIATE_TEST_SUITE_P(
    Distances, IconColours,
    ::testing::Values(ColourCase{1.9f, ChangeEscortColor::State::Near, {0, 255, 0, 255}, 1.f, false},
                      ColourCase{2.1f, ChangeEscortColor::State::Behind, {255, 235, 4, 255}, 0.75f, false},
                      ColourCase{3.9f, ChangeEscortColor::State::Behind, {255, 235, 4, 255}, 0.75f, false},
                      ColourCase{4.1f, ChangeEscortColor::State::FarBehind, {255, 165, 0, 255}, 0.5f, false},
                      ColourCase{5.9f, ChangeEscortColor::State::FarBehind, {255, 165, 0, 255}, 0.5f, false},
                      ColourCase{6.1f, ChangeEscortColor::State::Lost, {255, 0, 0, 255}, 0.25f, true}));

TEST(ChangeEscortColor, ACheckTimeOfZeroOrLessChecksOncePerFrame) {
  for (float checkTime : {0.f, -1.f}) {
    Mission m(0, 0);
    m.Icon(0).checkTime = checkTime;
    m.manager->StartEscort();
    m.rig.Run(kStep);  // a frame passes and the routine has waited for it, not spun
    m.Behind(0, 1.5f * kD);
    m.rig.Run(kStep);
    EXPECT_EQ(m.Icon(0).CurrentState(), ChangeEscortColor::State::Behind) << checkTime;
    EXPECT_TRUE(m.Icon(0).IsChecking());
  }
}

}  // namespace
}  // namespace escort::testing

namespace escort::testing {
namespace {

// A marker's volume tested against the police car's position each step: it acts when the car
// drives in while the marker shows, once however long the car stays; convoy vehicles inside do
// nothing.
TEST(EscortColliderVolume, TheMarkerActsForThePoliceCarOnceWhileItShows) {
  Mission m(0, 2);
  m.manager->StartEscort();  // marker 1 is the active one now
  ASSERT_EQ(m.manager->escortMarkerIndex, 1);
  engine::GameObject& markerOne = m.chain->GetTransform().GetChild(1)->GetGameObject();
  engine::GameObject& markerTwo = m.chain->GetTransform().GetChild(2)->GetGameObject();
  auto makeVolume = [&](engine::GameObject& marker) -> EscortCollider& {
    engine::GameObject& volume = m.rig.world.CreateObject("Volume");
    volume.GetTransform().SetPosition(marker.GetTransform().Position());
    auto& c = volume.AddComponent<EscortCollider>();
    c.isEscortCheckPoint = true;
    c.volumeHalfExtents = {10.f, 5.f, 10.f};
    c.marker = marker;
    return c;
  };
  EscortCollider& one = makeVolume(markerOne);
  EXPECT_TRUE(one.Contains({9.f, 4.f, 209.f}));
  EXPECT_FALSE(one.Contains({0.f, 0.f, 189.f}));
  makeVolume(markerTwo);

  m.vehicles[0]->GetTransform().SetPosition({0.f, 0.f, 200.f});  // a convoy vehicle in marker 1
  m.rig.Run(2.f * kStep);
  EXPECT_EQ(m.manager->escortMarkerIndex, 1);
  // The police car drives into marker 1: on to marker 2, which it is not in yet.
  m.police->GetTransform().SetPosition({2.f, 0.f, 195.f});
  m.rig.Run(2.f * kStep);
  EXPECT_EQ(m.manager->escortMarkerIndex, 2);
  EXPECT_FALSE(markerOne.ActiveSelf());
  // Into marker 2, the last: it is passed (hidden) and the index stays, however long the car stays.
  m.police->GetTransform().SetPosition({0.f, 0.f, 400.f});
  m.rig.Run(5.f * kStep);
  EXPECT_FALSE(markerTwo.ActiveSelf());
  EXPECT_EQ(m.manager->escortMarkerIndex, 2);
}

}  // namespace
}  // namespace escort::testing
