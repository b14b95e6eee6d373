// The drive set-up through the real drive scene "Escort Mode", loaded from the main menu as the
// game loads it: the car chosen and the others made inert, skins, the 20 litres, the engine off,
// the shadow setting, traffic at every density, removing traffic, rain drops, and the hooks the
// other managers reach the drive through.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "DriveWorld.h"
#include "content/cars/AICars.h"
#include "content/cars/PoliceCars.h"
#include "drive/IEscortObjects.h"
#include "drive/SkinManager.h"
#include "engine/StateDump.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "escort/AIManager.h"
#include "escort/WaypointRoute.h"
#include "flow/IDriveManager.h"
#include "flow/IEnvironmentSky.h"
#include "flow/SoundManager.h"
#include "gui/Text.h"
#include "platform/FileSystem.h"
#include "profile/DataManager.h"
#include "traffic/VehicleType.h"
#include "traffic/components/TrafficSpawner.h"
#include "ui/MinimapManager.h"
#include "ui/UIManager.h"
#include "vehicle/VehicleCamera.h"
#include "world/sky/DayNightCycles.h"

namespace drive_test {
namespace {

using drive::GameManager;
using engine::GameObject;

// The returned child is dereferenced without a null check, so `i` must be a place that exists;
// callers that work from the end take it from ChildCount().
engine::Transform& Child(GameObject& go, int i) { return *go.GetTransform().GetChild(i); }
bool ChildActive(GameObject& go, int i) { return Child(go, i).GetGameObject().ActiveSelf(); }

// Tests that need stored choices pass them to Drive as `choose`; those that must act between the
// menu and the drive make the two calls themselves and set `gm` afterwards. GoogleTest builds a
// new fixture for each test, so each one has its own DriveWorld.
class DriveSceneTest : public ::testing::Test {
 protected:
  // The menu first (it makes the lasting managers), then the stored choices, then the drive.
  void Drive(const std::function<void()>& choose = {}) {
    // An ASSERT that fails here returns from Drive alone, before `gm` is set, so `gm` is then
    // still null.
    ASSERT_TRUE(game.StartToMenu());
    // The choices go in before LoadDrive because the drive's manager settles on car, skin and
    // traffic from them; stored later, they would not show in this drive.
    if (choose) choose();
    ASSERT_TRUE(game.LoadDrive());
    gm = GameManager::Instance();
    ASSERT_NE(gm, nullptr);
  }
  // Marks car `car` and its skin `skin` bought in the live profile (a fresh profile owns car 0
  // and skin 0 of every car).
  static void Own(int car, int skin = 0) {
    profile::DataManager* data = profile::DataManager::Instance();
    ASSERT_NE(data, nullptr);
    // The profile is taken out, altered and handed back whole, so the purchase counts from
    // SetDataToCurrentGame on. Buying a further skin of an owned car is harmless: both flags are
    // simply set to true again.
    profile::PlayerData p = data->GetDataFromCurrentGame();
    p.unlocked.value().at(static_cast<size_t>(car)) = true;
    p.skinData.value().at(static_cast<size_t>(car)).value().unlocked.value().at(static_cast<size_t>(skin)) = true;
    data->SetDataToCurrentGame(std::move(p));
  }
  // `i` is the place in the manager's car list, the same number that is stored as the selected car
  // and returned by CarIndex().
  GameObject& Car(int i) { return *gm->CarList()[static_cast<size_t>(i)].Get(); }
  render::TexturePtr Paint(GameObject& car) {
    // Reads the texture from the shared material of the body renderer, the one a skin change has
    // to reach. The result may be null, so the tests assert it before reading a name or a pixel.
    return drive::SkinManager::BodyRenderer(car)->SharedMaterial()->mainTexture();
  }

  DriveWorld game;
  GameManager* gm = nullptr;
};

// The middle car is the one chosen, so the props lie on both sides of it in the list: a loop that
// treated just the cars before or just those after the driven one would fail here.
TEST_F(DriveSceneTest, StoredCarIsDrivenAndTheOthersBecomeInertProps) {
  Drive([] {
    Own(1);
    flow::Prefs::Set(flow::prefkeys::kSelectedCar, 1);
  });
  ASSERT_EQ(gm->CarList().size(), 3u);
  EXPECT_EQ(gm->CarIndex(), 1);
  GameObject& player = Car(1);
  EXPECT_EQ(gm->carPlayerTrans.Get(), &player);
  EXPECT_EQ(player.Name(), "MST");
  EXPECT_FALSE(player.GetComponent<engine::Rigidbody>()->IsKinematic());
  EXPECT_TRUE(ChildActive(player, 0)) << "the driven car keeps its wheels";
  EXPECT_TRUE(ChildActive(player, 3)) << "and its colliders";

  // The two places left over once car 1 of the three is driven.
  for (int i : {0, 2}) {
    GameObject& prop = Car(i);
    SCOPED_TRACE(prop.Name());
    // Walks the components by place and casts each one, since a component that is not a Behaviour
    // has no Enabled() to ask. The Rigidbody is checked by its kinematic flag below.
    for (int c = 0; c < prop.ComponentCount(); ++c) {
      if (auto* b = dynamic_cast<engine::Behaviour*>(prop.ComponentAt(c))) {
        EXPECT_FALSE(b->Enabled());
      }
    }
    // With its wheels and colliders switched off a prop has nothing to stand on, so its body must
    // be kinematic or gravity would pull it down.
    EXPECT_TRUE(prop.GetComponent<engine::Rigidbody>()->IsKinematic());
    EXPECT_FALSE(ChildActive(prop, 0));
    EXPECT_TRUE(ChildActive(prop, 1));
    EXPECT_TRUE(ChildActive(prop, 2)) << "child 2 is left as it was";
    // From the colliders at place 3 to the last child, whatever their number, so parts added to
    // the end of a car are covered too.
    for (int c = 3; c < prop.GetTransform().ChildCount(); ++c) EXPECT_FALSE(ChildActive(prop, c)) << c;
    GameObject& body = Child(prop, 1).GetGameObject();
    // The shell is the body's first child, and its second material slot is the one that gets the
    // prop shader in plain white.
    auto* shell = Child(body, 0).GetGameObject().GetComponent<engine::MeshRenderer>();
    EXPECT_EQ(shell->SharedMaterials()[1]->ShaderName(), GameManager::kPropShader);
    EXPECT_EQ(shell->SharedMaterials()[1]->color(), render::colors::kWhite);
    // These numbers are places among the body's children, so a change in the order in which the
    // car model is built has to be followed here.
    for (int c : {1, 8, 9}) EXPECT_FALSE(ChildActive(body, c)) << "body child " << c;
    EXPECT_TRUE(ChildActive(body, 0));
  }
  // The HUD, the minimap and the camera follow the chosen car.
  EXPECT_EQ(ui::UIManager::Instance()->target.Get(), &player);
  ui::MinimapManager* minimap = ui::MinimapManager::Instance();
  ASSERT_NE(minimap, nullptr);
  EXPECT_EQ(minimap->target.Get(), &player);
  EXPECT_EQ(minimap->MarkerCount(), 1) << "the player's arrow";
  // The manager's handle does not give the follow target itself, hence the cast; it yields null if
  // another kind of camera sits there.
  auto* camera = dynamic_cast<vehicle::VehicleCamera*>(gm->vehicleCamera.Get());
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->Target(), &player);
}

TEST_F(DriveSceneTest, CarChoiceWithoutAModelFallsBackToTheFirstCar) {
  // The list has three cars, so 7 lies past its last place, 2. The value goes straight into the
  // preference store under its plain key.
  Drive([this] { game.prefs.SetInt("SelectedCar", 7); });
  EXPECT_EQ(gm->CarIndex(), 0);
  EXPECT_EQ(gm->carPlayerTrans.Get(), &Car(0));
}

// A stored car or skin the profile never bought (an edited preference, a profile replaced) is not
// driven: the first owned car, and the first owned skin of the driven car, take its place.
struct OwnershipCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold nothing
  // but letters, digits and underscores.
  const char* name;
  int storedCar;
  int storedSkin;
  std::vector<int> ownedCars;                   // beside car 0, which a fresh profile owns
  std::vector<std::pair<int, int>> ownedSkins;  // (car, skin) beside every car's skin 0
  bool carZeroSold;                             // the profile lost car 0 as well
  bool skinZeroSold;                            // and skin 0 of the stored car
  // Also the car under which `storedSkin` is stored, so the skin preference belongs to the car
  // expected to be driven, not to `storedCar`.
  int drivenCar;
  const char* paint;  // texture name on the driven car's body
};

class DriveOwnershipTest : public DriveSceneTest, public ::testing::WithParamInterface<OwnershipCase> {};

// Builds the profile in two steps, purchases first and losses after, then stores the choice and
// checks which car and paint the drive settled on.
TEST_P(DriveOwnershipTest, OnlyOwnedCarsAndSkinsAreDriven) {
  const OwnershipCase& k = GetParam();
  Drive([&] {
    for (int car : k.ownedCars) Own(car);
    for (auto [car, skin] : k.ownedSkins) Own(car, skin);
    // Read after the Own calls, which write to the live profile; a copy taken before them would
    // undo the purchases when it is set back.
    profile::PlayerData p = profile::DataManager::Instance()->GetDataFromCurrentGame();
    if (k.carZeroSold) p.unlocked.value().at(0) = false;
    if (k.skinZeroSold) p.skinData.value().at(static_cast<size_t>(k.storedCar)).value().unlocked.value().at(0) = false;
    profile::DataManager::Instance()->SetDataToCurrentGame(std::move(p));
    flow::Prefs::Set(flow::prefkeys::kSelectedCar, k.storedCar);
    // Skin choices are kept per car, with the car's number as part of the key, such as
    // SelectedCarSkin2.
    flow::Prefs::Set(flow::prefkeys::kSelectedCarSkin, k.drivenCar, k.storedSkin);
  });
  EXPECT_EQ(gm->CarIndex(), k.drivenCar);
  EXPECT_EQ(gm->carPlayerTrans.Get(), &Car(k.drivenCar));
  render::TexturePtr paint = Paint(Car(k.drivenCar));
  ASSERT_NE(paint, nullptr);
  EXPECT_EQ(paint->Name(), k.paint);
}

// In FirstOwnedSkinWhenSkinZeroIsGone car 2 is bought and gets skin 2, then loses skin 0. The
// stored skin 3 was never bought, so the first owned one, 2, is painted: EVX_Skin2. In the second
// case car 0 is lost and car 2 not bought, which leaves car 1.
INSTANTIATE_TEST_SUITE_P(
    Ownership, DriveOwnershipTest,
    ::testing::Values(
        OwnershipCase{"UnboughtCarGivesWayToCarZero", 2, 0, {}, {}, false, false, 0, "MZ6_Skin0"},
        OwnershipCase{"UnboughtCarGivesWayToTheFirstOwned", 2, 0, {1}, {}, true, false, 1, "MST_Skin0"},
        OwnershipCase{"OwnedCarUnboughtSkinGivesWayToSkinZero", 2, 3, {2}, {}, false, false, 2, "EVX_Skin0"},
        OwnershipCase{"FirstOwnedSkinWhenSkinZeroIsGone", 2, 3, {2}, {{2, 2}}, false, true, 2, "EVX_Skin2"},
        OwnershipCase{"OwnedCarAndSkinAreKept", 2, 3, {2}, {{2, 3}}, false, false, 2, "EVX_Skin3"}),
    [](const ::testing::TestParamInfo<OwnershipCase>& info) { return std::string(info.param.name); });

TEST_F(DriveSceneTest, EveryDriveStartsWithTwentyLitresAndTheEngineOff) {
  ASSERT_TRUE(game.StartToMenu());
  // 3 differs from the 20 expected below, so a drive that left the tank as it found it would fail.
  profile::DataManager::Instance()->SetFuel(3.f);  // the profile as saved at the end of a drive
  ASSERT_TRUE(game.LoadDrive());
  gm = GameManager::Instance();
  EXPECT_FLOAT_EQ(profile::DataManager::Instance()->GetFuel(), 20.f);
  EXPECT_FALSE(gm->IsCarStarting());
  EXPECT_FALSE(gm->IsSirineOn());
  // An empty list would let both loops over the sounds pass without checking a single one.
  ASSERT_FALSE(gm->carPlayerAudios.empty());
  for (const auto& source : gm->carPlayerAudios) EXPECT_FALSE(source->Enabled()) << source->Name();
  // The starter (through the sound manager) switches the engine and the car's sounds on.
  ASSERT_EQ(flow::IDriveManager::Instance(), static_cast<flow::IDriveManager*>(gm));
  // The argument is the state wanted, whatever the method's name suggests: true enables the
  // sources and makes IsCarStarting() true.
  flow::IDriveManager::Instance()->DisableCarPlayerAudio(true);
  EXPECT_TRUE(gm->IsCarStarting());
  for (const auto& source : gm->carPlayerAudios) EXPECT_TRUE(source->Enabled()) << source->Name();
}

struct SkinCase {
  // Slots 0 and 2 are built paints; 4 is the livery slot, whose picture is read from a file.
  int storedSkin;
  bool liveryFile;
  const char* expected;  // texture name on the body, or "livery"
};

class DriveSkinTest : public DriveSceneTest, public ::testing::WithParamInterface<SkinCase> {};

TEST_P(DriveSkinTest, StoredSkinOfTheChosenCarIsApplied) {
  const SkinCase sc = GetParam();
  Drive([&] {
    // The livery slot is not bought like a skin, so for it the car alone is marked, with skin 0.
    // The livery must still be accepted although the profile holds no purchase for it.
    Own(2, sc.storedSkin == drive::GameManager::kLiverySkin ? 0 : sc.storedSkin);
    flow::Prefs::Set(flow::prefkeys::kSelectedCar, 2);
    flow::Prefs::Set(flow::prefkeys::kSelectedCarSkin, 2, sc.storedSkin);
    if (sc.liveryFile) {
      // A tiny picture in one flat colour: its width of 4 and its colour tell it from the built
      // paints. PNG is lossless, so the colour can be compared exactly after loading.
      render::Texture picture(4, 4);
      picture.Fill({10, 200, 30, 255});
      auto png = picture.EncodePNG();
      (void)platform::CreateFolder(game.dir / "SkinImg");
      // The file name joins the car's name and the slot, and the file has to be there before the
      // drive loads, which is why it is written inside the choice step.
      ASSERT_TRUE(platform::WriteFileAtomic(game.dir / "SkinImg/EVX_Skin4.png", std::string(png.begin(), png.end())));
    }
  });
  render::TexturePtr paint = Paint(Car(2));
  ASSERT_NE(paint, nullptr);
  if (std::string(sc.expected) == "livery") {
    EXPECT_EQ(paint->Width(), 4);
    EXPECT_EQ(paint->GetPixel(1, 1), (render::Color32{10, 200, 30, 255}));
  } else {
    EXPECT_EQ(paint->Name(), sc.expected);
  }
  // Falling back to another paint must not rewrite the choice: with slot 4 and no file the car
  // wears EVX_Skin0 while the preference still says 4.
  EXPECT_EQ(game.prefs.GetInt("SelectedCarSkin2", -1), sc.storedSkin);
}

INSTANTIATE_TEST_SUITE_P(Skins, DriveSkinTest,
                         ::testing::Values(SkinCase{2, false, "EVX_Skin2"}, SkinCase{0, false, "EVX_Skin0"},
                                           SkinCase{4, true, "livery"},
                                           // A livery slot whose file is gone keeps the built paint.
                                           SkinCase{4, false, "EVX_Skin0"}),
                         [](const ::testing::TestParamInfo<SkinCase>& info) {
                           // Slot 4 is in the table twice, so the file part is needed to keep the
                           // names apart: Slot4WithFile and Slot4NoFile.
                           return "Slot" + std::to_string(info.param.storedSkin) +
                                  (info.param.liveryFile ? "WithFile" : "NoFile");
                         });

struct DensityCase {
  int stored;
  int cars;
  int frequency;  // 0: the template's own (none given)
};

class DriveTrafficTest : public DriveSceneTest, public ::testing::WithParamInterface<DensityCase> {};

// Follows one arrival from the hidden cars to the running spawner: the spawner is made, set to the
// stored density and switched on, the cars are shown and the loading screen goes.
TEST_P(DriveTrafficTest, EnvironmentArrivalCreatesTrafficAtTheStoredDensity) {
  const DensityCase dc = GetParam();
  Drive([&] { game.prefs.SetInt("Traffic", dc.stored); });
  GameObject& container = *gm->carGarageTrans.Get();
  EXPECT_FALSE(container.ActiveSelf()) << "the cars wait hidden until traffic is placed";
  // Put up on purpose, so that finding it gone after the arrival proves the manager took it down.
  flow::SceneManagement::Instance()->ShowLoadingScreen(true);

  game.ArriveEnvironment();
  traffic::TrafficSpawner* spawner = gm->tsTrafficSpawner.Get();
  ASSERT_NE(spawner, nullptr);
  GameObject& spawnerObject = spawner->GetGameObject();
  EXPECT_TRUE(spawnerObject.ActiveSelf());
  EXPECT_EQ(spawnerObject.Tag(), traffic::kTrafficSpawnerTag);
  EXPECT_EQ(spawnerObject.GetTransform().Parent(), &gm->vehicleCameraObj->GetTransform()) << "rides on the camera";
  EXPECT_EQ(spawnerObject.GetTransform().LocalPosition(), glm::vec3(0.f));
  EXPECT_EQ(spawner->totalCars, dc.cars);
  EXPECT_EQ(spawner->activeCars, dc.cars) << "30 while it starts, then the density";
  // With no cars the frequency list stays empty. Otherwise it holds one entry for each default
  // vehicle type, all with the density's number, such as 4 for stored value 3.
  if (dc.frequency == 0) {
    EXPECT_TRUE(spawner->spawnFrequency.empty());
  } else {
    // The size is asserted first because the loop below would pass on an empty list.
    ASSERT_EQ(spawner->spawnFrequency.size(), traffic::DefaultVehicleTypes().size());
    for (float f : spawner->spawnFrequency) EXPECT_EQ(f, static_cast<float>(dc.frequency));
  }
  EXPECT_NE(spawner->roadNetwork.Get(), nullptr);
  EXPECT_TRUE(container.ActiveSelf());
  EXPECT_FALSE(flow::SceneManagement::Instance()->IsLoadingScreenShown());
  EXPECT_TRUE(spawner->IsRunning()) << "started when switched on";
}

INSTANTIATE_TEST_SUITE_P(Densities, DriveTrafficTest,
                         ::testing::Values(DensityCase{0, 0, 0}, DensityCase{1, 15, 2}, DensityCase{2, 30, 3},
                                           DensityCase{3, 50, 4},
                                           // Hand-edited values are kept inside the table.
                                           DensityCase{9, 50, 4}, DensityCase{-4, 0, 0}),
                         [](const ::testing::TestParamInfo<DensityCase>& info) {
                           // GoogleTest does not accept a minus sign in a test name, so -4 becomes
                           // StoredMinus4.
                           const int n = info.param.stored;
                           return "Stored" + (n < 0 ? "Minus" + std::to_string(-n) : std::to_string(n));
                         });

// Rides on a copy of the spawner template beside the spawner and notes what the drive's manager
// had set it to when it was switched on, before the density's number of cars takes over.
class SpawnerStartProbe : public engine::Behaviour {
 public:
  // The fields start at -1, which no density gives, so a probe that was never switched on cannot
  // be taken for one that saw zero cars.
  int activeCars = -1;
  int totalCars = -1;
  int pool = -1;  // cars the spawner made
  void OnEnable() override {
    traffic::TrafficSpawner* spawner = GetGameObject().GetComponent<traffic::TrafficSpawner>();
    if (!spawner) return;
    activeCars = spawner->activeCars;
    totalCars = spawner->totalCars;
    // Stays -1 when the spawner has no simulation yet. The test expects the full pool here, so the
    // spawner must have made its cars before this runs.
    pool = spawner->Sim() ? spawner->Sim()->Capacity() : -1;
  }
};

class DriveTrafficStartTest : public DriveSceneTest, public ::testing::WithParamInterface<DensityCase> {};

// The ordinary traffic tests see the count after the arrival is over, when the density has
// replaced the starting 30. The probe catches the moment in between.
TEST_P(DriveTrafficStartTest, SpawnerStartsWithThirtyActiveCarsAndTheDensitysPool) {
  const DensityCase dc = GetParam();
  Drive([&] { game.prefs.SetInt("Traffic", dc.stored); });
  // The root is built switched off so that neither component is enabled while the template is put
  // together; that happens when the manager switches the copy on, after setting its numbers. The
  // probe is added after the spawner whose results it reads.
  game.world->RegisterTemplate("Probed Spawner", [](GameObject& root) {
    root.SetActive(false);
    root.SetTag(traffic::kTrafficSpawnerTag);
    root.AddComponent<traffic::TrafficSpawner>();
    root.AddComponent<SpawnerStartProbe>();
  });
  // The manager looks up its spawner template by this name when an environment arrives, so it has
  // to be changed before that.
  gm->spawnerObj = "Probed Spawner";
  game.ArriveEnvironment();
  traffic::TrafficSpawner* spawner = gm->tsTrafficSpawner.Get();
  ASSERT_NE(spawner, nullptr);
  const SpawnerStartProbe* probe = spawner->GetGameObject().GetComponent<SpawnerStartProbe>();
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->activeCars, 30) << "while it starts";
  EXPECT_EQ(probe->totalCars, dc.cars);
  EXPECT_EQ(probe->pool, dc.cars) << "the pool is made for the density";
  EXPECT_EQ(spawner->activeCars, dc.cars) << "then the density";
}

// One density below the starting 30 and one above it. Stored value 2 gives 30 cars as well and
// could not tell the start from the end.
INSTANTIATE_TEST_SUITE_P(Densities, DriveTrafficStartTest,
                         ::testing::Values(DensityCase{1, 15, 2}, DensityCase{3, 50, 4}));

TEST_F(DriveSceneTest, RoadTriggerRemovesTheTrafficBeforeASwap) {
  Drive();
  // Counts the calls that reach the escort's hook. It is a local object, so its destructor takes
  // it out of the registry before the pointer to it would go stale.
  struct Escort final : drive::IEscortObjects {
    int calls = 0;
    void DisableEscortObject() override { ++calls; }
    ~Escort() { drive::IEscortObjects::Unregister(*this); }
  } escort;
  drive::IEscortObjects::Register(escort);
  const int& escortCalls = escort.calls;
  game.ArriveEnvironment();
  game.Frame();  // the spawner makes its cars and their container
  ASSERT_NE(game.world->Find(traffic::kTrafficCarsContainer), nullptr);
  ASSERT_EQ(flow::IDriveManager::Instance(), static_cast<flow::IDriveManager*>(gm));
  flow::IDriveManager::Instance()->DestroyTrafficManager();
  // The spawner and the container are looked for after another frame has run, so the test does not
  // ask that they vanish within the call itself.
  game.Frame();
  EXPECT_EQ(game.world->Find(traffic::kTrafficCarsContainer), nullptr);
  EXPECT_EQ(game.world->FindWithTag(traffic::kTrafficSpawnerTag), nullptr);
  EXPECT_EQ(escortCalls, 1);
  // Without traffic only the escort objects are switched off.
  gm->DestroyTrafficManager();
  EXPECT_EQ(escortCalls, 2);
}

TEST_F(DriveSceneTest, RoadTriggerGivesTheSkyOfTheComingEnvironment) {
  Drive();
  world::DayNightCycles* sky = world::DayNightCycles::Instance();
  ASSERT_NE(sky, nullptr);
  ASSERT_EQ(flow::IEnvironmentSky::Instance(), static_cast<flow::IEnvironmentSky*>(sky));
  // Two empty entries would compare equal to an empty skybox and hide a call that did nothing.
  ASSERT_TRUE(sky->skyboxList[0] && sky->skyboxList[1]);
  // The argument is not a place in `skyboxList`: 2 selects entry 1 and 3 selects entry 0.
  flow::IEnvironmentSky::Instance()->ChangeSkybox(2);
  EXPECT_EQ(engine::RenderSettings::Current().skybox, sky->skyboxList[1]);
  flow::IEnvironmentSky::Instance()->ChangeSkybox(3);
  EXPECT_EQ(engine::RenderSettings::Current().skybox, sky->skyboxList[0]);
}

TEST_F(DriveSceneTest, SkyClockWritesTheTimeUnderTheMinimap) {
  Drive();
  world::DayNightCycles* sky = world::DayNightCycles::Instance();
  ASSERT_NE(sky, nullptr);
  // Stops the clock, so the frame that writes the text does not move the time on.
  sky->daySpeed = 0;
  // Time is in seconds since midnight: 66600 / 3600 = 18.5 hours.
  sky->SetTimeImmediate(66600.f);  // 18:30
  game.Frame();
  GameObject* text = game.world->Find("DayTimeText");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetComponent<gui::Text>()->GetText(), "18:30");
}

// No removal runs between the two arrivals, so the first spawner stays in the world while the
// manager's handle moves on to the second. This is why traffic has to be removed before
// environments are swapped.
TEST_F(DriveSceneTest, SecondEnvironmentBeforeRemovalMakesASecondSpawner) {
  Drive();
  game.ArriveEnvironment("Environment A");
  traffic::TrafficSpawner* first = gm->tsTrafficSpawner.Get();
  game.ArriveEnvironment("Environment B");
  EXPECT_NE(gm->tsTrafficSpawner.Get(), first);
  EXPECT_EQ(game.world->FindObjectsWithTag(traffic::kTrafficSpawnerTag).size(), 2u);
}

TEST_F(DriveSceneTest, ShadowSettingReachesTheSunAndMoon) {
  for (int shadow : {0, 1}) {
    SCOPED_TRACE(shadow);
    // Each setting gets a whole new game, because the lights are compared after a drive loaded
    // with it; the fixture's own world is not started here.
    DriveWorld fresh;
    ASSERT_TRUE(fresh.StartToMenu());
    flow::Prefs::Set(flow::prefkeys::kShadow, shadow);
    ASSERT_TRUE(fresh.LoadDrive());
    GameManager* manager = GameManager::Instance();
    ASSERT_EQ(manager->skyLights.size(), 2u);
    for (const auto& light : manager->skyLights)
      EXPECT_EQ(light->shadows, shadow ? engine::LightShadows::Hard : engine::LightShadows::None);
  }
}

TEST_F(DriveSceneTest, RainDropsAreTheCarsLastChild) {
  Drive();
  GameObject& car = *gm->carPlayerTrans.Get();
  // Found by place, not by name, so any child added to the car after the drops makes this test
  // fail.
  GameObject& drops = Child(car, car.GetTransform().ChildCount() - 1).GetGameObject();
  EXPECT_EQ(drops.Name(), content::cars::kRainDrops);
  EXPECT_FALSE(drops.ActiveSelf());
  gm->SetCarRainDrop(true);
  EXPECT_TRUE(drops.ActiveSelf());
  gm->SetCarRainDrop(false);
  EXPECT_FALSE(drops.ActiveSelf());
}

TEST_F(DriveSceneTest, CarStartsAtTheRoutesStartPointFacingAlongTheRoad) {
  Drive();
  const content::drive::StartPose pose = content::drive::StartPoseOfRoute(0);
  // Without a start point from the map the checks below would say nothing about the route, so the
  // test stops here.
  ASSERT_TRUE(pose.fromMap);
  EXPECT_TRUE(pose.snappedToRoad) << "the map's start point lies beside a street; the car starts on it";
  GameObject& car = *gm->carPlayerTrans.Get();
  EXPECT_LT(glm::length(car.GetTransform().Position() - pose.position), 0.01f);
  // Both directions have length 1, so the product is the cosine of the angle between them; above
  // 0.999 means less than about 2.6 degrees apart. Forward is +Z.
  EXPECT_GT(glm::dot(car.GetTransform().Forward(), pose.rotation * glm::vec3(0.f, 0.f, 1.f)), 0.999f);
  // The models not driven wait out of sight, apart from each other.
  EXPECT_LT(Car(1).GetTransform().Position().y, -10.f);
  EXPECT_GT(glm::length(Car(1).GetTransform().Position() - Car(2).GetTransform().Position()), 3.f);
}

TEST_F(DriveSceneTest, BackToTheMenuReleasesTheDrivesHooks) {
  Drive();
  flow::SceneManagement::Instance()->StartLoadingLevel(flow::kMainMenuScene, flow::LoadMode::SCENEONLY, 0, 0);
  // Both conditions are needed: the menu being the active scene does not by itself mean that
  // loading has ended.
  ASSERT_TRUE(game.RunUntil([this] {
    return game.ActiveScene() == flow::kMainMenuScene && !flow::SceneManagement::Instance()->IsLoading();
  }));
  // Asked through Instance() because the manager belonged to the drive scene; the fixture's `gm`
  // must not be used once that scene is gone.
  EXPECT_EQ(GameManager::Instance(), nullptr);
  EXPECT_EQ(flow::IDriveManager::Instance(), nullptr) << "neither the road triggers nor the sound manager reach it";
  EXPECT_NE(drive::SkinManager::Instance(), nullptr) << "the skin manager lives for the whole run";
}

// The random AI cars' manager in the drive: on, with one pooled car of each of the AI car
// templates as its kinds, and it already sees the routes of the environment that is there.
TEST_F(DriveSceneTest, TheAIManagerHasItsPooledKindsAndTheEnvironmentsRoutes) {
  Drive();
  escort::AIManager* ai = escort::AIManager::instance;
  ASSERT_NE(ai, nullptr);
  EXPECT_EQ(ai->GetGameObject().Name(), content::drive::kAIManagerObject);
  EXPECT_TRUE(ai->Enabled());
  ASSERT_EQ(ai->AICarNames().size(), static_cast<size_t>(content::cars::kAICarKindCount));
  // The names are used to make cars from templates, so a kind without a registered template could
  // not be spawned.
  for (const std::string& kind : ai->AICarNames()) EXPECT_TRUE(game.world->HasTemplate(kind)) << kind;
  const nlohmann::json cars = engine::StateDump::Collect()["aiCars"];
  EXPECT_EQ(cars["active"], 0);
  // The pool holds the same number of cars for each kind, so the total is kinds times cars per
  // model.
  EXPECT_EQ(cars["pooled"], content::cars::kAICarKindCount * content::drive::kAICarsPerModel);
  EXPECT_TRUE(cars["cars"].empty());
  GameObject& env = game.ArriveEnvironment();
  GameObject& routeObject = game.world->CreateObject("Ring Road", &env.GetTransform());
  // Kept off while its nodes are added, so that the route is complete, with both nodes, when it is
  // switched on.
  routeObject.SetActive(false);
  auto& route = routeObject.AddComponent<escort::WaypointRoute>();
  for (glm::vec3 p : {glm::vec3(0, 0, 0), glm::vec3(0, 0, 80)}) {
    GameObject& node = game.world->CreateObject("Node", &routeObject.GetTransform());
    node.GetTransform().SetPosition(p);
    route.nodes.emplace_back(node);
  }
  routeObject.SetActive(true);
  // The pick is random, but the ring road is the one route this test puts into the environment, so
  // the answer is certain.
  EXPECT_EQ(ai->GetRandomWaypoint(), &route);
}

// The testing switch of the drive's manager, on a container built by hand.
TEST(GameManagerTesting, FirstTickedTestingCarIsDriven) {
  engine::World world;
  GameObject& container = world.CreateObject("Cars");
  content::cars::CarBuildOptions options;
  options.withSounds = false;
  // Built in order as children of the container, so car `i` is also child `i`, the numbering that
  // `testingCar` and CarIndex() use.
  for (int i = 0; i < 3; ++i) content::cars::BuildPoliceCar(world, i, &container.GetTransform(), options);
  GameObject& holder = world.CreateObject("GameManager");
  // The manager is added to an object that is off, so its start-up waits until the container and
  // the testing fields are set. With the holder on, it would start without them.
  holder.SetActive(false);
  auto& gm = holder.AddComponent<GameManager>();
  gm.carGarageTrans = container;
  gm.isTesting = true;
  // Two cars are ticked, 1 and 2, which shows that the first tick wins, not the last.
  gm.testingCar = {false, true, true};
  holder.SetActive(true);
  EXPECT_EQ(gm.CarIndex(), 1);
  EXPECT_EQ(GameManager::Instance(), &gm);
}

// Needs no world, as DensityFor is called without a manager. Values are held between 0 and 3: -1
// gives the row of 0 with no cars, while 4 and 1000 give the row of 3 with 50 cars at frequency 4.
TEST(GameManagerTesting, DensityTableKeepsEveryStoredValueInRange) {
  const struct {
    int stored, cars, frequency;
  } cases[] = {{0, 0, 0}, {1, 15, 2}, {2, 30, 3}, {3, 50, 4}, {4, 50, 4}, {-1, 0, 0}, {1000, 50, 4}};
  for (const auto& c : cases) {
    GameManager::TrafficDensity d = GameManager::DensityFor(c.stored);
    EXPECT_EQ(d.cars, c.cars) << c.stored;
    EXPECT_EQ(d.frequency, c.frequency) << c.stored;
  }
}

}  // namespace
}  // namespace drive_test
