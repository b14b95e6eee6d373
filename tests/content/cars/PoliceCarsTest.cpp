// The police car models: the parts the drive and the car's equipment find by index and by name,
// the triangle budget, the skins, and the skin manager putting skins and liveries on a car.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/cars/PoliceCars.h"
#include "drive/SkinManager.h"
#include "engine/Extension.h"
#include "engine/World.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Colliders.h"
#include "engine/render/LensFlare.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Projector.h"
#include "flow/Prefs.h"
#include "platform/App.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "vehicle/VehicleController.h"

namespace {

using content::cars::BuildPoliceCar;
using content::cars::kPoliceCarCount;
using engine::GameObject;

// Every option but the sounds keeps its default. The car's AudioSource components are still
// expected under this setting, since a test below looks them up by name on a car built with it.
content::cars::CarBuildOptions NoSound() {
  content::cars::CarBuildOptions o;
  o.withSounds = false;
  return o;
}

std::string ChildName(const GameObject& go, int index) {
  engine::Transform* t = go.GetTransform().GetChild(index);
  return t ? t->GetGameObject().Name() : "<none>";
}

// GoogleTest constructs a new fixture for each test and parameter, so a car is built into an empty
// world. The parameter is the index of the car model.
class PoliceCarTest : public ::testing::TestWithParam<int> {
 protected:
  engine::World world;
};

TEST_P(PoliceCarTest, HasTheChildStructureTheDriveRelies) {
  GameObject& car = BuildPoliceCar(world, GetParam(), nullptr, NoSound());
  EXPECT_EQ(car.Name(), content::cars::kPoliceCars[static_cast<size_t>(GetParam())].name);
  ASSERT_NE(car.GetComponent<vehicle::VehicleController>(), nullptr);
  const char* rootChildren[] = {"WheelColliders", "Chassis",    "Wheels",   "Colliders",
                                "Sounds",         "DriverView", "HoodView", "RainDrops"};
  // The count is asserted before children are fetched by index. Adding or moving a root child
  // means changing this number, the loop bound and the array together, as the later lookups of
  // children 1 and 7 depend on the same order.
  ASSERT_EQ(car.GetTransform().ChildCount(), 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(ChildName(car, i), rootChildren[i]) << "root child " << i;
  // The rain drops are the last child and start hidden.
  EXPECT_FALSE(car.GetTransform().GetChild(7)->GetGameObject().ActiveSelf());

  GameObject& chassis = car.GetTransform().GetChild(1)->GetGameObject();
  const char* chassisChildren[] = {"Body",    "Interior", "PushBar", "Lamps",  "LightBar",
                                   "Mirrors", "Plates",   "Trim",    "Wipers", "Details"};
  ASSERT_EQ(chassis.GetTransform().ChildCount(), 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(ChildName(chassis, i), chassisChildren[i]) << "chassis child " << i;
  // The path is root child 1, then chassis child 0, so this depends on both orders checked above.
  // The null check has to come before the materials are read.
  auto* body = chassis.GetTransform().GetChild(0)->GetGameObject().GetComponent<engine::MeshRenderer>();
  ASSERT_NE(body, nullptr);
  ASSERT_GE(body->SharedMaterials().size(), 2u);
  EXPECT_NE(body->SharedMaterial()->mainTexture(), nullptr) << "the paint carries the skin texture";

  // The collision shape tagged "Player" and the siren's trigger lie two levels below the root; the
  // root itself carries no collider.
  EXPECT_EQ(car.GetComponent<engine::Collider>(), nullptr);
  for (std::string_view name : {content::cars::kBodyCollider, content::cars::kSirineTrigger}) {
    GameObject* go = engine::Extension::FindGameObjectInChildren<engine::BoxCollider>(car, name);
    ASSERT_NE(go, nullptr) << name;
    // One step up from the collider is a grouping object, and two steps up has to be the car
    // itself. A collider moved deeper or directly under the root fails here.
    EXPECT_EQ(go->GetTransform().Parent()->Parent(), &car.GetTransform()) << name;
  }
  // The result is used without a null check because the loop above has already asserted that a
  // BoxCollider of this name exists.
  auto* siren = engine::Extension::FindComponentInChildren<engine::BoxCollider>(car, content::cars::kSirineTrigger);
  EXPECT_TRUE(siren->IsTrigger());
  EXPECT_EQ(siren->GetGameObject().Tag(), "SirineTrigger");
  auto* bodyCollider =
      engine::Extension::FindComponentInChildren<engine::BoxCollider>(car, content::cars::kBodyCollider);
  EXPECT_FALSE(bodyCollider->IsTrigger());
  EXPECT_EQ(bodyCollider->GetGameObject().Tag(), "Player");
}

TEST_P(PoliceCarTest, CarriesEveryPartTheEquipmentBindsTo) {
  GameObject& car = BuildPoliceCar(world, GetParam(), nullptr, NoSound());
  const char* names[] = {"Steer",           "StroboL1Off", "StroboL2Off", "StroboL3Off", "StroboR1Off", "StroboR2Off",
                         "StroboR3Off",     "StroboL1On",  "StroboL2On",  "StroboL3On",  "StroboR1On",  "StroboR2On",
                         "StroboR3On",      "LightOff",    "LightOn",     "BrakeOff",    "BrakeOn",     "SeinLOff",
                         "SeinLOn",         "SeinROff",    "SeinROn",     "SpionLOn",    "SpionMOn",    "SpionROn",
                         "DashboardCanvas", "Body",        "DriverView",  "HoodView",    "WiperL",      "WiperR"};
  // The search asks for a Transform, which game objects have whatever else they carry, so these
  // parts are matched by name alone. The sound names below must also have an AudioSource.
  for (const char* name : names)
    EXPECT_NE(engine::Extension::FindGameObjectInChildren<engine::Transform>(car, name), nullptr) << name;
  for (const char* name : {"Sirine1", "Sirine2", "Sirine3", "Claxon", "Sein", "Reverse", "EngineSound", "SkidSound",
                           "WindSound", "CrashSound"})
    EXPECT_NE(engine::Extension::FindComponentInChildren<engine::AudioSource>(car, name), nullptr) << name;

  // Hierarchy order: four head lamp flares, then the light bar's two; the first two projectors are
  // the head lamp beams on the road.
  auto flares = engine::Extension::FindComponentsInChildren<engine::LensFlare>(car);
  // The size is asserted first because the lines below index up to 5.
  ASSERT_EQ(flares.size(), 6u);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(flares[static_cast<size_t>(i)]->GetTransform().Parent()->GetGameObject().Name(), "LightOn") << i;
  EXPECT_EQ(flares[4]->GetTransform().Parent()->GetGameObject().Name(), "StroboL2On");
  EXPECT_EQ(flares[5]->GetTransform().Parent()->GetGameObject().Name(), "StroboR2On");
  auto projectors = engine::Extension::FindComponentsInChildren<engine::Projector>(car);
  ASSERT_GE(projectors.size(), 2u);
  EXPECT_EQ(projectors[0]->GetGameObject().Name(), "HeadBeamL");
  EXPECT_EQ(projectors[1]->GetGameObject().Name(), "HeadBeamR");
  // The steering wheel sits inside the cabin, in front of the driver's eyes.
  engine::Transform* steer = engine::Extension::FindComponentInChildren<engine::Transform>(car, "Steer");
  engine::Transform* eye = engine::Extension::FindComponentInChildren<engine::Transform>(car, "DriverView");
  // Both points are brought into the car's own space, so the comparison does not depend on where
  // the car stands: x runs across the car, y up and z forward. With the eye at z 0.1, for example,
  // the wheel has to lie beyond z 0.3.
  glm::vec3 s = car.GetTransform().InverseTransformPoint(steer->Position());
  glm::vec3 e = car.GetTransform().InverseTransformPoint(eye->Position());
  EXPECT_NEAR(s.x, e.x, 0.05f);
  EXPECT_GT(s.z, e.z + 0.2f);
  EXPECT_LT(s.y, e.y);
}

TEST_P(PoliceCarTest, StaysInsideTheTriangleBudget) {
  GameObject& car = BuildPoliceCar(world, GetParam(), nullptr, NoSound());
  const std::size_t triangles = content::cars::CarTriangleCount(car);
  // Recorded ahead of the checks, so the count reaches the test report even when the car is out of
  // budget. The lower bound fails a car that has lost much of its geometry.
  RecordProperty("triangles", static_cast<int>(triangles));
  EXPECT_GE(triangles, 2000u);
  EXPECT_LE(triangles, 6000u);
}

// Range leaves out its end, so the indices run from 0 to kPoliceCarCount - 1, and the test names
// carry the index.
INSTANTIATE_TEST_SUITE_P(AllCars, PoliceCarTest, ::testing::Range(0, kPoliceCarCount),
                         ::testing::PrintToStringParamName());

TEST(PoliceCars, TheThreeSilhouettesDiffer) {
  engine::World world;
  glm::vec3 size[kPoliceCarCount];
  for (int i = 0; i < kPoliceCarCount; ++i) {
    // The cars share one world, but the search below starts from this car, so it finds this car's
    // "Body". Only the size of the bounds is kept, so overlapping cars do not affect the result.
    GameObject& car = BuildPoliceCar(world, i, nullptr, NoSound());
    auto* body = engine::Extension::FindComponentInChildren<engine::MeshRenderer>(car, "Body");
    render::Bounds b = body->WorldBounds();
    size[i] = b.Size();
  }
  // The SUV stands tallest; the sporty sedan is the lowest and the longest of the sedans.
  EXPECT_GT(size[2].y, size[0].y + 0.25f);
  EXPECT_LT(size[1].y, size[0].y);
  EXPECT_GT(size[1].z, size[0].z + 0.2f);
}

TEST(PoliceCarSkins, FourDistinctSkinsPerCarAndNothingForOtherNames) {
  for (int car = 0; car < kPoliceCarCount; ++car) {
    const std::string base(content::cars::kPoliceCars[static_cast<size_t>(car)].textureName);
    render::TexturePtr previous;
    for (int skin = 0; skin < content::cars::kSkinCount; ++skin) {
      // The texture name is the car's base name followed by the skin number, as in "MZ6_Skin" and
      // 2 giving "MZ6_Skin2".
      render::TexturePtr t = content::cars::SkinTexture(base + std::to_string(skin));
      ASSERT_NE(t, nullptr) << base << skin;
      EXPECT_EQ(t->Width(), content::cars::kSkinTextureSize);
      // Texture pointers are compared here, not pixels. The skin manager tests rely on this: they
      // recognise a skin on the car by asking for the same name again.
      EXPECT_EQ(content::cars::SkinTexture(base + std::to_string(skin)), t) << "made once and kept";
      if (previous) {
        // This form of std::equal takes its length from the first range, so the current skin must
        // have at least as many pixels as the previous one.
        EXPECT_FALSE(std::equal(previous->Pixels().begin(), previous->Pixels().end(), t->Pixels().begin()))
            << base << skin << " looks like the skin before it";
      }
      previous = t;
    }
    EXPECT_EQ(content::cars::SkinTexture(base + "4"), nullptr) << "slot 4 is the player's livery file";
    EXPECT_EQ(content::cars::SkinTexture(base + "9"), nullptr);
  }
  EXPECT_EQ(content::cars::SkinTexture("Sedan_Skin0"), nullptr);
  EXPECT_EQ(content::cars::SkinTexture(""), nullptr);
}

TEST(PoliceCarSkins, SkinsDifferInPaint) {
  // Standard and night skins differ in the body colour at the middle of the side band.
  auto standard = content::cars::SkinTexture("MZ6_Skin0");
  auto night = content::cars::SkinTexture("MZ6_Skin2");
  // The row is a fraction of the texture size, cut to a whole pixel: a size of 512 would give
  // 168.96 and so row 168. The column is fixed at 20 and does not scale.
  const int x = 20, y = static_cast<int>(0.33f * content::cars::kSkinTextureSize);
  EXPECT_GT(standard->GetPixel(x, y).r, 200);
  EXPECT_LT(night->GetPixel(x, y).r, 80);
}

// The skin manager on a car, with the preference store and data folder in a temporary place.
class SkinManagerTest : public ::testing::Test {
 protected:
  // The data folder and the preference store are redirected before the manager is created, and its
  // names and loader are filled in before the first frame runs. Keep this order, so that the
  // manager does not meet the real store or an empty loader in that frame.
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folder.
    // Clearing it first removes leftovers from an earlier process that had the same id.
    folder = std::filesystem::temp_directory_path() / ("patroli-skins-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "SkinImg");
    platform::App::SetDataFolder(folder.string());
    flow::Prefs::UseStore(&store);
    GameObject& holder = world.CreateObject("SkinManager");
    skins = &holder.AddComponent<drive::SkinManager>();
    skins->carTextureNames = content::cars::CarTextureNames();
    skins->loadTexture = [](const std::string& name) { return content::cars::SkinTexture(name); };
    // The car is model 1, which is why the tests pass 1 as the car index and expect names starting
    // with "MST_Skin".
    car = &BuildPoliceCar(world, 1, nullptr, NoSound());
    world.Frame(1.f / 60.f);
  }
  void TearDown() override {
    // Prefs was given a pointer to a member of this fixture, so it is detached here, while the
    // store still exists.
    flow::Prefs::UseStore(nullptr);
    std::filesystem::remove_all(folder);
  }
  // Returns the texture now on the body's shared material, so tests can compare it by pointer
  // before and after a call.
  render::TexturePtr Paint() { return drive::SkinManager::BodyRenderer(*car)->SharedMaterial()->mainTexture(); }

  std::filesystem::path folder;
  // Members are destroyed in reverse order, so the store and the folder path outlive the world and
  // its components.
  platform::Preferences store;
  engine::World world;
  // Both pointers refer to objects living in the world and are not owned here; SetUp fills them.
  drive::SkinManager* skins = nullptr;
  GameObject* car = nullptr;
};

TEST_F(SkinManagerTest, AppliesABuiltInSkinAndRemembersItPerCar) {
  ASSERT_EQ(drive::SkinManager::Instance(), skins);
  // Car 1 with skin 2 takes the texture name at index 1 and appends the 2, giving "MST_Skin2". The
  // choice is stored as the value 2 under a key ending in the car index, so car 0 has no key
  // afterwards.
  skins->ApplyCarSkin(*car, 1, 2);
  EXPECT_EQ(Paint(), content::cars::SkinTexture("MST_Skin2"));
  EXPECT_EQ(store.GetInt("SelectedCarSkin1", -1), 2);
  EXPECT_FALSE(store.HasKey("SelectedCarSkin0"));
}

TEST_F(SkinManagerTest, MissingSkinResourceKeepsThePaintButStoresTheSlot) {
  skins->ApplyCarSkin(*car, 1, 0);
  render::TexturePtr before = Paint();
  // The replacement loader returns an empty pointer for any name, standing for a missing resource.
  // Slot 3 is still stored, while the paint stays that of slot 0.
  skins->loadTexture = [](const std::string&) { return render::TexturePtr(); };
  skins->ApplyCarSkin(*car, 1, 3);
  EXPECT_EQ(Paint(), before);
  EXPECT_EQ(store.GetInt("SelectedCarSkin1", -1), 3);
}

TEST_F(SkinManagerTest, LiveryFromTheDataFolderBecomesThePaint) {
  render::Texture picture(8, 4);
  // The picture is written with alpha 40 and expected back with 255, so the test shows that
  // applying a livery makes it opaque and leaves the colour alone.
  picture.Fill({200, 10, 10, 40});
  auto png = picture.EncodePNG();
  ASSERT_TRUE(platform::WriteFileAtomic(skins->LiveryPath(1), std::string(png.begin(), png.end())));
  EXPECT_EQ(skins->LiveryPath(1), folder.string() + "/SkinImg/MST_Skin4.png");
  skins->ApplyLivery(*car, 1);
  render::TexturePtr t = Paint();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Width(), 8);
  EXPECT_EQ(t->GetPixel(0, 0), (render::Color32{200, 10, 10, 255})) << "opaque paint";
  EXPECT_FALSE(t->mipmaps);
  // Slot 4 follows the built-in skins 0 to 3 and marks the livery as the chosen skin.
  EXPECT_EQ(store.GetInt("SelectedCarSkin1", -1), 4);
}

TEST_F(SkinManagerTest, MissingOrDamagedLiveryChangesNothing) {
  // Starting from built-in skin 1 gives a known paint and a stored value other than the livery's
  // 4, so a wrong change to either would show. Unlike a missing built-in skin, a failed livery
  // must leave the stored slot alone.
  skins->ApplyCarSkin(*car, 1, 1);
  render::TexturePtr before = Paint();
  skins->ApplyLivery(*car, 1);  // no file
  EXPECT_EQ(Paint(), before);
  EXPECT_EQ(store.GetInt("SelectedCarSkin1", -1), 1);
  ASSERT_TRUE(platform::WriteFileAtomic(skins->LiveryPath(1), "not a png"));
  skins->ApplyLivery(*car, 1);
  EXPECT_EQ(Paint(), before);
  EXPECT_EQ(store.GetInt("SelectedCarSkin1", -1), 1);
}

TEST_F(SkinManagerTest, OversizedLiveryIsRefusedUnreadWithOneLogLine) {
  skins->ApplyCarSkin(*car, 1, 1);
  render::TexturePtr before = Paint();
  // A real picture at the front, padding behind it past the cap.
  const auto png = render::Texture(8, 4).EncodePNG();
  std::string file(png.begin(), png.end());
  // Resizing pads with zero bytes to one byte over the cap, the smallest size that must be
  // refused. Since the front is a real PNG, the refusal has to come from the size and not from
  // damaged data.
  file.resize(render::Texture::kMaxPngBytes + 1);
  ASSERT_TRUE(platform::WriteFileAtomic(skins->LiveryPath(1), file));
  std::vector<std::string> lines;
  // The sink captures the local vector by reference and must be removed before the vector goes out
  // of scope. Lines below Warn are dropped, so ordinary messages do not upset the count of one.
  const int sink = platform::Log::Instance().AddSink([&](platform::LogLevel level, std::string_view line) {
    if (level >= platform::LogLevel::Warn) lines.emplace_back(line);
  });
  skins->ApplyLivery(*car, 1);
  platform::Log::Instance().RemoveSink(sink);
  EXPECT_EQ(Paint(), before);
  EXPECT_EQ(store.GetInt("SelectedCarSkin1", -1), 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(skins->LiveryPath(1)), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("larger than"), std::string::npos) << lines[0];
}

TEST_F(SkinManagerTest, ASecondSkinManagerRemovesItself) {
  GameObject& second = world.CreateObject("SkinManager 2");
  second.AddComponent<drive::SkinManager>();
  // The frame gives the second manager the chance to remove itself. Its whole object is gone from
  // the world afterwards, so the reference to it must not be used past this point.
  world.Frame(1.f / 60.f);
  EXPECT_EQ(drive::SkinManager::Instance(), skins);
  EXPECT_EQ(world.Find("SkinManager 2"), nullptr);
}

}  // namespace
