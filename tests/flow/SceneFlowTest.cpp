// Scene changes: drives, road triggers, back to the menu, overlapping requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/StateDump.h"
#include "engine/Time.h"
#include "engine/physics/Collider.h"
#include "flow/DDOL.h"
#include "flow/FlowWorld.h"
#include "flow/GameSettings.h"
#include "flow/IDriveManager.h"
#include "flow/IEnvironmentSky.h"
#include "flow/SceneManagement.h"
#include "flow/SoundManager.h"
#include "flow/StateManager.h"
#include "flow/TriggerLoadScene.h"
#include "gui/Button.h"
#include "profile/DataManager.h"
#include "profile/LogCapture.h"
#include "profile/SaveLoadManager.h"

namespace {

using flow::LoadMode;
using flow::SceneManagement;
using flow_test::FlowWorld;

// The instance is dereferenced unchecked, so call this only once start-up has created the scene
// manager, for instance after StartToMenu has returned true.
SceneManagement& Scenes() { return *SceneManagement::Instance(); }

// The active scene alone is not enough: the drive scene is already active while its environment is
// still loading. The load must also be over and the clock running again.
bool DriveReady(FlowWorld& game) {
  return game.ActiveScene() == flow::kEscortModeScene && !Scenes().IsLoading() && engine::Time::TimeScale() == 1.f;
}

// The menu's way to a free drive: play, the free mode, its start button.
void TapFreeDrive(FlowWorld& game) {
  // The handlers are invoked directly, in menu order, without going through touch input. A button
  // that is absent fails the test and ends this helper only; the calling test runs on.
  for (const char* name : {"Play", "Free Mode", "Free Drive"}) {
    engine::GameObject* object = game.world->Find(name);
    ASSERT_NE(object, nullptr) << name;
    auto* button = object->GetComponent<gui::Button>();
    ASSERT_NE(button, nullptr) << name;
    button->onClick.Invoke();
  }
}

// What the loading screen shows each frame until the load is over.
struct LoadTrace {
  // The three lists run in step: the same index in each is the same frame.
  std::vector<std::string> texts;
  std::vector<float> timeScales;
  std::vector<bool> visible;
};

// Samples are taken after each frame, so the last entry already shows the state at the end of the
// load, when the clock may be running again. The loop also ends when maxFrames is used up, so
// callers check IsLoading afterwards.
LoadTrace TraceLoad(FlowWorld& game, int maxFrames = 600) {
  LoadTrace trace;
  for (int i = 0; i < maxFrames && Scenes().IsLoading(); ++i) {
    game.Frame();
    trace.texts.push_back(Scenes().LoadingMessage());
    trace.timeScales.push_back(engine::Time::TimeScale());
    trace.visible.push_back(Scenes().IsLoadingScreenShown());
  }
  return trace;
}

// Picks the numbers out of the texts that match as a whole: with the message "Loading Scene", the
// text "Loading Scene (40%)" gives 40 and any environment text is skipped. The message goes into
// the pattern as it is, so it must hold no regular expression signs.
std::vector<int> Percentages(const LoadTrace& trace, const std::string& message) {
  std::vector<int> out;
  const std::regex pattern(message + " \\((\\d+)%\\)");
  std::smatch m;
  for (const std::string& text : trace.texts)
    if (std::regex_match(text, m, pattern)) out.push_back(std::stoi(m[1]));
  return out;
}

struct RouteCase {
  int route;
  std::string environment;
};
class FreeDrive : public ::testing::TestWithParam<RouteCase> {};

// Taps through the menu, records every frame of the load and then checks the trace: the order of
// the two stages, an environment percentage that never falls, and the stopped clock.
TEST_P(FreeDrive, LoadsTheDriveThenTheRoutesEnvironmentWithTheClockStopped) {
  FlowWorld game;
  game.prefs.SetInt("EscortCarLevel0", 2);  // not a first start, which would reset the route
  game.prefs.SetInt("FreeCarRoute", GetParam().route);
  ASSERT_TRUE(game.StartToMenu());
  TapFreeDrive(game);
  EXPECT_TRUE(Scenes().IsLoadingScreenShown()) << "the screen comes up at once";
  LoadTrace trace = TraceLoad(game);
  ASSERT_FALSE(Scenes().IsLoading());

  std::vector<int> scene = Percentages(trace, "Loading Scene");
  std::vector<int> envi = Percentages(trace, "Loading Environtment");
  ASSERT_FALSE(scene.empty());
  ASSERT_FALSE(envi.empty());
  auto firstEnvi = std::find_if(trace.texts.begin(), trace.texts.end(),
                                [](const std::string& t) { return t.rfind("Loading Environtment", 0) == 0; });
  auto lastScene = std::find_if(trace.texts.rbegin(), trace.texts.rend(),
                                [](const std::string& t) { return t.rfind("Loading Scene", 0) == 0; });
  // base() of a reverse iterator points one past the element found. With the last scene text at
  // index 9 it gives 10, and a first environment text at index 10 passes as 10 < 11. An
  // environment text at index 8, before that scene text, would fail as 10 < 9.
  EXPECT_LT(lastScene.base() - trace.texts.begin(), firstEnvi - trace.texts.begin() + 1)
      << "scene first, then environment";
  EXPECT_TRUE(std::is_sorted(envi.begin(), envi.end()));
  EXPECT_TRUE(std::any_of(envi.begin(), envi.end(), [](int p) { return p > 0 && p < 100; }))
      << "the bar moves through the environment's build, not from 0 to 100 at once";
  // Every frame but the last one of the load ran with the clock stopped.
  ASSERT_GE(trace.timeScales.size(), 2u);
  for (size_t i = 0; i + 1 < trace.timeScales.size(); ++i) EXPECT_EQ(trace.timeScales[i], 0.f) << "frame " << i;
  EXPECT_EQ(engine::Time::TimeScale(), 1.f);
  EXPECT_FALSE(Scenes().IsLoadingScreenShown());
  EXPECT_EQ(game.world->LoadedSceneNames(), (std::vector<std::string>{"Escort Mode", GetParam().environment}));
  EXPECT_EQ(game.prefs.GetInt("GameMode", -1), 0);
}
// Routes and environments are not numbered alike: route 1 drives in Environtment 3, and route 5
// ends up in the same environment as route 0.
INSTANTIATE_TEST_SUITE_P(Routes, FreeDrive,
                         ::testing::Values(RouteCase{0, "Environtment 1"}, RouteCase{1, "Environtment 3"},
                                           RouteCase{5, "Environtment 1"}),
                         [](const ::testing::TestParamInfo<RouteCase>& info) {
                           return "Route" + std::to_string(info.param.route);
                         });

// A drive on route 0 with a "DDOL2" object, ready for road triggers.
struct DriveFixture {
  FlowWorld game;
  // The reference turns false once the object is destroyed, which is how the tests tell whether a
  // scene change kept it.
  engine::Ref<engine::GameObject> ddol2;

  // The assertions in here end only this function, so tests call it through
  // ASSERT_NO_FATAL_FAILURE to stop as well. The extra frame lets the new component start; only
  // then is the object's tag checked.
  void Drive() {
    ASSERT_TRUE(game.StartToMenu());
    TapFreeDrive(game);
    ASSERT_TRUE(game.RunUntil([this] { return DriveReady(game); }));
    engine::GameObject& kept = game.world->CreateObject("Kept Across Environments");
    kept.AddComponent<flow::DDOL2>();
    ddol2 = kept;
    game.Frame();
    ASSERT_EQ(kept.Tag(), "DDOL2");
  }
  // Needs Drive to have finished, since the trigger comes with the loaded scenes. EXPECT is used
  // because the ASSERT macros work only in functions that return nothing.
  flow::TriggerLoadScene& Trigger() {
    engine::GameObject* object = game.world->Find("Road Trigger");
    EXPECT_NE(object, nullptr);
    return *object->GetComponent<flow::TriggerLoadScene>();
  }
  engine::Collider& Car() { return *game.world->Find("Police Car")->GetComponent<engine::Collider>(); }
};

struct SwapCase {
  int load;
  int unload;
  std::vector<std::string> scenes;
};
class RoadTrigger : public ::testing::TestWithParam<SwapCase> {};

// The trigger's indices are set by the test, so one road trigger serves for both swaps. The probes
// are registered after the drive has loaded and count only what the trigger sets off.
TEST_P(RoadTrigger, SwapsOnceAndKeepsTheDDOL2Object) {
  DriveFixture drive;
  ASSERT_NO_FATAL_FAILURE(drive.Drive());
  flow::TriggerLoadScene& trigger = drive.Trigger();
  trigger.loadIndex = GetParam().load;
  trigger.unloadIndex = GetParam().unload;
  // The drive's manager and the sky as the trigger sees them.
  struct Drive final : flow::IDriveManager {
    int destroyed = 0;
    void DestroyTrafficManager() override { ++destroyed; }
    void DisableCarPlayerAudio(bool) override {}
    // The destructor unregisters the probe, so no pointer to this local outlives the test. Locals
    // go in reverse order, so both probes are gone before the drive and its world are torn down.
    ~Drive() { flow::IDriveManager::Unregister(*this); }
  } driveProbe;
  struct Sky final : flow::IEnvironmentSky {
    std::vector<int> skies;
    void ChangeSkybox(int index) override { skies.push_back(index); }
    ~Sky() { flow::IEnvironmentSky::Unregister(*this); }
  } skyProbe;
  flow::IDriveManager::Register(driveProbe);
  flow::IEnvironmentSky::Register(skyProbe);
  const int& destroyed = driveProbe.destroyed;
  const std::vector<int>& skies = skyProbe.skies;

  // The trigger is entered by a direct call with the car's collider, so the test does not depend
  // on steering the car into it.
  trigger.OnTriggerEnter(drive.Car());
  trigger.OnTriggerEnter(drive.Car());  // driving through again while it loads
  EXPECT_TRUE(Scenes().IsLoading());
  // The second entry has to be dropped, not queued. A queued one would run after the first and
  // load the environment again.
  EXPECT_EQ(Scenes().QueuedLoads(), 0u);
  ASSERT_TRUE(drive.game.RunUntil([] { return !Scenes().IsLoading(); }));
  drive.game.Frame();
  EXPECT_EQ(drive.game.world->LoadedSceneNames(), GetParam().scenes);
  EXPECT_TRUE(drive.ddol2) << "environment swaps keep the DDOL2 object";
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(skies, std::vector<int>{GetParam().load});
  EXPECT_EQ(engine::Time::TimeScale(), 1.f);
  EXPECT_FALSE(Scenes().IsLoadingScreenShown()) << "the new environment's set-up hides the screen";
}
// An unload index of 1 takes Environtment 1 away. An index of 0 unloads nothing, so the old
// environment stays beside the new one.
INSTANTIATE_TEST_SUITE_P(Swaps, RoadTrigger,
                         ::testing::Values(SwapCase{2, 1, {"Escort Mode", "Environtment 2"}},
                                           SwapCase{2, 0, {"Escort Mode", "Environtment 1", "Environtment 2"}}),
                         [](const ::testing::TestParamInfo<SwapCase>& info) {
                           return "Load" + std::to_string(info.param.load) + "Unload" +
                                  std::to_string(info.param.unload);
                         });

// The same car enters the same trigger as in the swap test, only with another tag, so the tag
// alone decides that nothing fires.
TEST(RoadTrigger, IgnoresAnythingButThePlayer) {
  DriveFixture drive;
  ASSERT_NO_FATAL_FAILURE(drive.Drive());
  flow::TriggerLoadScene& trigger = drive.Trigger();
  drive.game.world->Find("Police Car")->SetTag("AI");
  trigger.OnTriggerEnter(drive.Car());
  EXPECT_FALSE(trigger.HasFired());
  EXPECT_FALSE(Scenes().IsLoading());
}

// The menu is reached twice in one run. The managers that survived the drive must not be joined by
// a second set, and the object kept across environment swaps must go on this change.
TEST(SceneFlow, BackToTheMenuDestroysDDOL2AndKeepsOneOfEachManager) {
  DriveFixture drive;
  ASSERT_NO_FATAL_FAILURE(drive.Drive());
  Scenes().StartLoadingLevel(flow::kMainMenuScene, LoadMode::SCENEONLY, 0, 0);
  ASSERT_TRUE(
      drive.game.RunUntil([&] { return drive.game.ActiveScene() == flow::kMainMenuScene && !Scenes().IsLoading(); }));
  drive.game.Frame();
  EXPECT_FALSE(drive.ddol2);
  engine::World& world = *drive.game.world;
  EXPECT_EQ(world.FindObjectsOfType<profile::DataManager>().size(), 1u);
  EXPECT_EQ(world.FindObjectsOfType<profile::SaveLoadManager>().size(), 1u);
  EXPECT_EQ(world.FindObjectsOfType<flow::SceneManagement>().size(), 1u);
  EXPECT_EQ(world.FindObjectsOfType<flow::SoundManager>().size(), 1u);
  EXPECT_EQ(world.FindObjectsOfType<flow::GameSettings>().size(), 1u);
  EXPECT_EQ(world.FindObjectsOfType<flow::StateManager>().size(), 1u);
  EXPECT_EQ(world.FindObjectsOfType<flow::DDOL>().size(), 1u);
  EXPECT_EQ(world.LoadedSceneNames(), std::vector<std::string>{"Main Menu"});
}

// The menu is asked for one frame into loading the drive. The first load must run to its end,
// environment included, before the second starts.
TEST(SceneFlow, ASecondRequestDuringALoadWaitsAndRunsAfterIt) {
  // Declared before the game so that it captures from start-up on and outlives the world.
  profile_test::LogCapture log;
  FlowWorld game;
  ASSERT_TRUE(game.StartToMenu());
  Scenes().StartLoadingLevel(flow::kEscortModeScene, LoadMode::SCENEENVI, 1, 0);
  game.Frame();
  Scenes().StartLoadingLevel(flow::kMainMenuScene, LoadMode::SCENEONLY, 0, 0);
  EXPECT_EQ(Scenes().QueuedLoads(), 1u);
  EXPECT_FALSE(log.Matching("waits for the load under way").empty());
  std::vector<std::vector<std::string>> seen;
  // The queue is part of the condition so that a moment between the two loads, with one over and
  // the next not begun, does not end the loop early.
  for (int i = 0; i < 600 && (Scenes().IsLoading() || Scenes().QueuedLoads() > 0); ++i) {
    game.Frame();
    // The scene list is recorded only when it changes, so the number of frames a load takes does
    // not matter. A scene loaded twice or out of order would add or move an entry.
    if (seen.empty() || seen.back() != game.world->LoadedSceneNames()) seen.push_back(game.world->LoadedSceneNames());
  }
  const std::vector<std::vector<std::string>> expected = {
      {"Escort Mode"}, {"Escort Mode", "Environtment 1"}, {"Main Menu"}};
  EXPECT_EQ(seen, expected) << "each scene loaded once, in the order asked";
  EXPECT_EQ(engine::Time::TimeScale(), 1.f);
}

// Runs with the full environments in place of the placeholders, so the triggers found are those
// the map itself builds.
TEST(SceneFlow, RoadMapsGetTheirEnvironmentSwapsAndHideTheLoadingScreen) {
  FlowWorld game(8, {2400, 1080}, false);
  ASSERT_TRUE(game.StartToMenu());
  TapFreeDrive(game);
  // The limit is 120 seconds of real time, not a number of frames: the load may wait for a worker
  // thread, and frames go by quickly meanwhile.
  ASSERT_TRUE(game.RunUntilFor([&] { return DriveReady(game); }, 120.0));
  EXPECT_EQ(game.world->LoadedSceneNames(), (std::vector<std::string>{"Escort Mode", "Environtment 1"}));
  EXPECT_FALSE(Scenes().IsLoadingScreenShown());
  auto triggers = game.world->FindObjectsOfType<flow::TriggerLoadScene>();
  ASSERT_FALSE(triggers.empty()) << "the map's road triggers swap environments";
  for (const flow::TriggerLoadScene* trigger : triggers) {
    // Environments are numbered from 1 up to the count, so each trigger has to name one that
    // exists.
    EXPECT_GE(trigger->loadIndex, 1);
    EXPECT_LE(trigger->loadIndex, content::scenes::kEnvirontmentCount);
  }
}

TEST(SceneFlow, StateDumpShowsTheLoadingScreen) {
  FlowWorld game;
  game.Start();
  // Stops at the first frame on which the scene manager exists, early enough to catch the start-up
  // load with its screen still showing.
  ASSERT_TRUE(game.RunUntil([] { return SceneManagement::Instance() != nullptr; }));
  game.Frame();
  nlohmann::json state = engine::StateDump::Collect();
  ASSERT_TRUE(state.contains("loading"));
  EXPECT_EQ(state["loading"]["visible"], true);
  EXPECT_EQ(state["loading"]["text"].get<std::string>().rfind("Loading Scene (", 0), 0u);
  ASSERT_TRUE(game.WaitForMenu());
  state = engine::StateDump::Collect();
  EXPECT_EQ(state["loading"]["visible"], false);
  // The progress stays at its final value after the screen is hidden; it does not go back to zero.
  EXPECT_EQ(state["loading"]["progress"], 1.0);
}

}  // namespace
