/*
 * Drives the profile managers the way the game does: a World creates them, frames advance its
 * clock, and the results are read from the save folder, the log and the managers themselves.
 * Creating the managers triggers the choice between loading, upgrading and starting anew, while
 * the waits that follow a save need frames to pass. The fixture points the process-wide data
 * folder at a temporary one and clears the quit request around each test. The managers are also
 * reachable through static instances, so worlds must not overlap where a test simulates a restart.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/World.h"
#include "platform/App.h"
#include "platform/TempFolder.h"
#include "profile/DataManager.h"
#include "profile/LogCapture.h"
#include "profile/ProfileManagers.h"
#include "profile/SaveFile.h"
#include "profile/SaveLoadManager.h"
#include "profile/SceneNames.h"
#include "profile/nrbf/Writer.h"

namespace {

namespace fs = std::filesystem;
using profile::DataManager;
using profile::PlayerData;
using profile::SaveLoadManager;
using profile_test::LogCapture;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream closes at the end of the statement, so the file is complete when the call
// returns.
void WriteAll(const std::string& path, std::string_view data) {
  std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
}

std::string Bytes(const PlayerData& p) {
  const auto b = profile::SerializePlayerData(p);
  return {b.begin(), b.end()};
}

// A profile as the previous release wrote it: no skin records and no fuel.
std::string PreviousReleaseFile() {
  std::vector<std::uint8_t> out;
  nrbf::Writer w(out);
  using nrbf::BinaryType;
  using nrbf::PrimitiveType;
  const nrbf::MemberSpec members[] = {
      {"version", BinaryType::String},
      {"name", BinaryType::String},
      {"coin", BinaryType::Primitive, PrimitiveType::Int32},
      {"point", BinaryType::Primitive, PrimitiveType::Int32},
      {"rank", BinaryType::Primitive, PrimitiveType::Int32},
      {"unlocked", BinaryType::PrimitiveArray, PrimitiveType::Boolean},
  };
  // The order of the calls is the layout of the file: ids 3 and 4 are the strings, and the flag
  // array 5 is referred to first and written after the last member.
  w.Header(1);
  w.Library(2, profile::kLibraryName);
  w.ClassWithMembersAndTypes(1, "PlayerData", members, 2);
  w.ObjectString(3, "1.21");
  w.ObjectString(4, "Lama");
  w.Int32(2500);
  w.Int32(120);
  w.Int32(3);
  w.MemberReference(5);
  w.ArraySinglePrimitive(5, 20, PrimitiveType::Boolean);
  // Flags 0 and 1 are set. A new profile has just flag 0, so flag 1 shows later that the old flags
  // were carried over.
  for (int i = 0; i < 20; ++i) w.Boolean(i == 0 || i == 1);
  w.MessageEnd();
  return {out.begin(), out.end()};
}

// Gives each test an empty save folder and puts the global state of platform::App back afterwards.
class SaveLoadManagerTest : public ::testing::Test {
 protected:
  // The folder and the quit request belong to the whole process, so a request left by an earlier
  // test would otherwise count as a result of this one.
  void SetUp() override {
    m_previousFolder = platform::App::DataFolder();
    platform::App::SetDataFolder(m_dir.Path());
    platform::App::ClearQuitRequest();
  }
  void TearDown() override {
    platform::App::SetDataFolder(m_previousFolder);
    platform::App::ClearQuitRequest();
  }
  // The path is fixed to release 1.22, and a new application version means changing it here too.
  std::string Current() const { return m_dir / "datas1.22.zdx"; }
  std::string Previous() const { return m_dir / "datas1.21.zdx"; }
  // Advances the world by n steps of dt seconds. With the default step, 15 frames are about 1.5
  // seconds, enough for a one-second wait.
  static void Frames(engine::World& world, int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) world.Frame(dt);
  }

  testing_support::TempFolder m_dir;
  std::string m_previousFolder;
};

TEST_F(SaveLoadManagerTest, FirstStartWritesTheDefaultProfile) {
  LogCapture log;
  engine::World world;
  auto managers = profile::CreateProfileManagers(world);
  Frames(world, 2);
  // With no file to load, the defaults are saved at once, so even a player who quits right away
  // has a file.
  EXPECT_EQ(ReadAll(Current()), Bytes(PlayerData::New()));
  EXPECT_EQ(managers.data->GetDataFromCurrentGame(), PlayerData::New());
  // The load message belongs to reading an existing file and must not appear for a new game.
  EXPECT_TRUE(log.Matching("LOAD!").empty());
  EXPECT_FALSE(fs::exists(Previous()));
}

TEST_F(SaveLoadManagerTest, NextStartReadsBackWhatTheFirstWrote) {
  {
    // The inner block destroys the first world and its managers before the second is built, as
    // ending and restarting the game would.
    engine::World world;
    auto managers = profile::CreateProfileManagers(world);
    managers.data->AddName("Kedua \xE8\xAD\xA6\xE5\xAF\x9F");
    // Leaves 1000 - 250 = 750 coins for the second start to find.
    managers.data->AddCoin(-250);
    managers.saveLoad->StartRoutine(managers.saveLoad->ISaveGame(false));
    Frames(world, 2);
  }
  LogCapture log;
  engine::World world;
  auto managers = profile::CreateProfileManagers(world);
  // No frame has run in this world yet, so the profile must already be loaded when the managers
  // have been created.
  EXPECT_EQ(managers.data->GetPlayerName(), "Kedua \xE8\xAD\xA6\xE5\xAF\x9F");
  EXPECT_EQ(managers.data->GetPlayerCoinAmount(), 750);
  EXPECT_EQ(log.Matching("LOAD!").size(), 1u);
}

TEST_F(SaveLoadManagerTest, OnlyThisReleasesFileIsRead) {
  PlayerData current = PlayerData::New();
  current.name = "Current";
  current.coin = 31;
  WriteAll(Current(), Bytes(current));
  // The same start is run without and then with an older file beside the current one, and the
  // outcome must not change.
  for (const bool withPrevious : {false, true}) {
    if (withPrevious) WriteAll(Previous(), PreviousReleaseFile());
    LogCapture log;
    engine::World world;
    auto managers = profile::CreateProfileManagers(world);
    Frames(world, 15);
    EXPECT_EQ(managers.data->GetDataFromCurrentGame(), current) << withPrevious;
    EXPECT_EQ(log.Matching("LOAD!").size(), 1u);
    EXPECT_TRUE(log.Matching("UPDATE!").empty());
    EXPECT_EQ(ReadAll(Current()), Bytes(current));  // loading does not save
  }
  // Compared byte for byte, so the older file was neither upgraded nor rewritten.
  EXPECT_EQ(ReadAll(Previous()), PreviousReleaseFile());
}

TEST_F(SaveLoadManagerTest, UpgradesThePreviousReleasesProfile) {
  WriteAll(Previous(), PreviousReleaseFile());
  LogCapture log;
  engine::World world;
  auto managers = profile::CreateProfileManagers(world);
  Frames(world, 15);  // one frame for the upgrade, the save and its one-second wait

  // The upgraded profile is a new one with the old player's values put in. Version, fuel and
  // skins, which must not come from the old file, keep the values of a new profile.
  PlayerData expected = PlayerData::New();
  expected.name = "Lama";
  expected.coin = 2500;
  expected.point = 120;
  expected.rank = 3;
  (*expected.unlocked)[1] = true;
  EXPECT_EQ(managers.data->GetDataFromCurrentGame(), expected);
  EXPECT_EQ(ReadAll(Current()), Bytes(expected));
  EXPECT_EQ(ReadAll(Previous()), PreviousReleaseFile());  // the old file stays as it was

  const auto lines = log.Lines();
  const auto added = std::find(lines.begin(), lines.end(), "ADDED NEW VERSIONING DATA!");
  const auto updated = std::find(lines.begin(), lines.end(), "UPDATE!");
  ASSERT_NE(added, lines.end());
  ASSERT_NE(updated, lines.end());
  // The positions in the log give the order of events: the new data is added first, and the update
  // is announced once the save is over.
  EXPECT_LT(added, updated);
}

TEST_F(SaveLoadManagerTest, UpdateIsLoggedOnlyAfterTheSaveHasWaited) {
  WriteAll(Previous(), PreviousReleaseFile());
  LogCapture log;
  engine::World world;
  profile::CreateProfileManagers(world);
  // Three frames are about 0.3 seconds of game time, which leaves the one-second wait unfinished.
  Frames(world, 3);  // upgraded and saved, the save's second not over yet
  EXPECT_TRUE(fs::exists(Current()));
  EXPECT_TRUE(log.Matching("UPDATE!").empty());
  // Brings the total to about 1.5 seconds, past the end of the wait.
  Frames(world, 12);
  EXPECT_EQ(log.Matching("UPDATE!").size(), 1u);
}

TEST_F(SaveLoadManagerTest, AnUnreadableFileIsSetAsideAndTheGameGoesOn) {
  WriteAll(Current(), "\x00\x01\x00\x00\x00 truncated");
  LogCapture log;
  engine::World world;
  // The start-up scene creates the managers when it is built, and the menu scene is a stub with
  // one object. With both registered, the managers can change scenes by themselves.
  world.RegisterSceneBuilder(std::string(profile::kInitializeMenuScene),
                             [&world] { profile::CreateProfileManagers(world); });
  world.RegisterSceneBuilder(std::string(profile::kMainMenuScene), [&world] { world.CreateObject("Menu Canvas"); });
  world.LoadSceneAsync(std::string(profile::kInitializeMenuScene));
  Frames(world, 10);

  ASSERT_NE(DataManager::Instance(), nullptr);
  EXPECT_EQ(DataManager::Instance()->GetDataFromCurrentGame(), PlayerData::New());
  EXPECT_EQ(log.Matching("cannot read").size(), 1u);
  EXPECT_TRUE(log.Matching("LOAD!").empty());
  EXPECT_FALSE(fs::exists(Current()));
  // Counts the files whose names start with the set-aside prefix. Each comparison adds 0 or 1.
  int aside = 0;
  for (const auto& e : fs::directory_iterator(m_dir.Path()))
    aside += e.path().filename().string().rfind("datas1.22.zdx.unreadable-", 0) == 0;
  EXPECT_EQ(aside, 1);
  // A profile that cannot be read must not hold up the change to the menu.
  EXPECT_EQ(world.ActiveScene()->Name(), "Main Menu");

  // The next save writes a fresh file; the set-aside copy is kept.
  SaveLoadManager::Instance()->StartRoutine(SaveLoadManager::Instance()->ISaveGame(false));
  // No frame has passed since the routine started, so the file is written before its first wait.
  EXPECT_EQ(ReadAll(Current()), Bytes(PlayerData::New()));
}

TEST_F(SaveLoadManagerTest, FallsBackToTheMainMenuFromTheStartUpScene) {
  engine::World world;
  world.RegisterSceneBuilder(std::string(profile::kInitializeMenuScene),
                             [&world] { profile::CreateProfileManagers(world); });
  world.RegisterSceneBuilder(std::string(profile::kMainMenuScene), [&world] { world.CreateObject("Menu Canvas"); });
  world.LoadSceneAsync(std::string(profile::kInitializeMenuScene));
  Frames(world, 10);
  // The menu is the single scene left, so the start-up scene was unloaded and not kept underneath.
  EXPECT_EQ(world.LoadedSceneNames(), std::vector<std::string>{"Main Menu"});
  // The managers survived the scene change.
  ASSERT_NE(DataManager::Instance(), nullptr);
  ASSERT_NE(SaveLoadManager::Instance(), nullptr);
  EXPECT_TRUE(fs::exists(Current()));
}

TEST_F(SaveLoadManagerTest, QuitSaveWritesFirstAndQuitsOneGameSecondLater) {
  engine::World world;
  auto managers = profile::CreateProfileManagers(world);
  Frames(world, 2);
  managers.data->AddCoin(5);
  managers.saveLoad->StartRoutine(managers.saveLoad->ISaveGame(true));
  PlayerData expected = PlayerData::New();
  expected.coin = 1005;
  // Read straight after starting the routine: the save comes before the wait, so closing the game
  // during that second costs nothing.
  EXPECT_EQ(ReadAll(Current()), Bytes(expected));
  EXPECT_FALSE(platform::App::IsQuitRequested());

  // The wait is in game time: a stopped clock holds the quit back.
  world.GetClock().timeScale = 0;
  // Twenty frames would be two seconds, but with a time scale of 0 no game time passes.
  Frames(world, 20);
  EXPECT_FALSE(platform::App::IsQuitRequested());
  world.GetClock().timeScale = 1;
  // About half a second has been waited now, which is still too early to quit.
  Frames(world, 5);
  EXPECT_FALSE(platform::App::IsQuitRequested());
  // Makes about 1.2 seconds in total. The margin over one second keeps rounding in the summed
  // steps from deciding the result.
  Frames(world, 7);
  EXPECT_TRUE(platform::App::IsQuitRequested());
}

TEST_F(SaveLoadManagerTest, ASecondCopyDestroysItself) {
  engine::World world;
  auto first = profile::CreateProfileManagers(world);
  Frames(world, 1);
  // Stands for returning to a scene that creates the managers again while the first ones are still
  // alive.
  profile::CreateProfileManagers(world);
  // Gives the world a frame to finish removing the second pair before the objects are counted.
  Frames(world, 1);
  EXPECT_EQ(DataManager::Instance(), first.data);
  EXPECT_EQ(SaveLoadManager::Instance(), first.saveLoad);
  EXPECT_EQ(world.FindObjectsOfType<DataManager>().size(), 1u);
  EXPECT_EQ(world.FindObjectsOfType<SaveLoadManager>().size(), 1u);
  EXPECT_EQ(first.saveLoad->SavesWritten(), 1);  // the copy did not run a second load
}

TEST_F(SaveLoadManagerTest, SaveWithoutAProfileHolderOnlyLogs) {
  LogCapture log;
  engine::World world;
  // The manager is created alone, so there is no DataManager to fill on loading or to read from on
  // saving.
  engine::GameObject& go = world.CreateObject("SaveLoadManager");
  auto& saveLoad = go.AddComponent<SaveLoadManager>();
  Frames(world, 2);
  // The missing holder is logged at start, and the later save reports its own message, so the two
  // cases can be told apart.
  EXPECT_EQ(log.Matching("no DataManager").size(), 1u);
  saveLoad.StartRoutine(saveLoad.ISaveGame(false));
  EXPECT_EQ(log.Matching("nothing saved").size(), 1u);
  EXPECT_FALSE(fs::exists(Current()));
}

TEST_F(SaveLoadManagerTest, StateSectionAndAdvertisingStart) {
  // Without a DataManager there is no profile to describe, and the section is null instead of a
  // set of defaults.
  EXPECT_TRUE(profile::ProfileStateSection().is_null());
  engine::World world;
  engine::GameObject& go = world.CreateObject("DataManager");
  // An inactive object does not start its components, which leaves time to set the callback before
  // activation.
  go.SetActive(false);
  auto& data = go.AddComponent<DataManager>();
  int started = 0;
  data.startAdvertising = [&started] { ++started; };
  go.SetActive(true);
  // Activating the object is not enough to start advertising, since that waits for a frame.
  EXPECT_EQ(started, 0);
  Frames(world, 3);
  // Three frames have run but the callback was called once, so it belongs to the start and not to
  // each update.
  EXPECT_EQ(started, 1);
  data.AddPoint(250);
  const auto section = profile::ProfileStateSection();
  // The first rank uses up 200 points: 250 added to a new profile give rank 1 with 50 left over.
  EXPECT_EQ(section["rank"], 1);
  EXPECT_EQ(section["point"], 50);
  EXPECT_EQ(section["name"], "Guest");
  EXPECT_EQ(section["skinData"].size(), 20u);
}

}  // namespace
