// The game's own police car models carry every part the car's equipment binds to, in the order
// it relies on (head lamp flares before the light bar's, the head lamp beams first among the
// projectors), and the equipment works them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/cars/PoliceCars.h"
#include "engine/Extension.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "engine/render/Camera.h"
#include "engine/render/LensFlare.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Projector.h"
#include "flow/Prefs.h"
#include "input/ControlNames.h"
#include "input/Input.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "render/Mesh.h"
#include "world/car/CarDrive.h"
#include "world/car/MirrorView.h"
#include "world/car/PoliceCarEquipment.h"
#include "world/car/VehicleStandardInput.h"
#include "world/car/VehicleVisualEffects.h"
#include "world/car/WiperSweep.h"

namespace {

namespace c = input::controls;

// Gathers log lines at Warn level or above for as long as the object lives. The sink lambda
// captures `this`, so an instance must stay where it was built; a copy would also remove the same
// sink a second time in its destructor.
struct Warnings {
  std::vector<std::string> lines;
  // `lines` is declared before `sink`, so the vector already exists when the logger can first call
  // in. The message is copied into a string because a string_view does not own its text.
  int sink = platform::Log::Instance().AddSink([this](platform::LogLevel level, std::string_view m) {
    if (level >= platform::LogLevel::Warn) lines.emplace_back(m);
  });
  ~Warnings() { platform::Log::Instance().RemoveSink(sink); }
};

// The int parameter is the model number handed to BuildPoliceCar, so each test body runs once per
// car model with its own world and preferences.
class PoliceCarEquipment : public ::testing::TestWithParam<int> {
 protected:
  // Preferences, input and CarDrive are reached through static calls, so their state would carry
  // over from the test before unless it is reset here.
  void SetUp() override {
    flow::Prefs::UseStore(&prefs);
    input::Input::Reset();
    world::CarDrive::ResetStandIns();
  }
  // Detaches the preference store before the member `prefs` is destroyed, so the static pointer
  // never outlives its target.
  void TearDown() override {
    input::Input::Reset();
    world::CarDrive::ResetStandIns();
    flow::Prefs::UseStore(nullptr);
  }
  // Input advances before the world, so components run on the button and axis state of this very
  // frame.
  void Frame(float dt = 1.f / 60.f) {
    input::Input::BeginFrame(dt);
    world.Frame(dt);
  }
  // Takes two frames, one with the button down and one with it up. The released frame lets the
  // next press of the same button count as a new one, which the wiper test relies on to switch off
  // again.
  void Press(std::string_view button) {
    input::Input::SetButtonFromScript(button, true);
    Frame();
    input::Input::SetButtonFromScript(button, false);
    Frame();
  }
  platform::Preferences prefs;
  engine::World world;
};

// Gives an empty string for a root object, so a part hung at the wrong level fails the name
// comparison instead of dereferencing null.
std::string ParentName(const engine::Component& c) {
  const engine::Transform* p = c.GetGameObject().GetTransform().Parent();
  return p ? p->GetGameObject().Name() : std::string();
}

TEST_P(PoliceCarEquipment, ModelHasEveryPartInOrder) {
  // Must be built before the car, so that warnings logged while building and equipping are both
  // caught.
  Warnings warnings;
  content::cars::CarBuildOptions options;
  options.withSounds = false;
  engine::GameObject& car = content::cars::BuildPoliceCar(world, GetParam(), nullptr, options);
  const world::PoliceCarEquipment equip = world::EquipPoliceCar(car);
  ASSERT_NE(equip.input, nullptr);
  ASSERT_NE(equip.effects, nullptr);
  EXPECT_TRUE(equip.effects->IsBound());
  // Only warnings that mention "car equipment" fail the test; others are tolerated.
  for (const std::string& line : warnings.lines) EXPECT_EQ(line.find("car equipment"), std::string::npos) << line;

  // The equipment relies on the order of this search: places 0 to 3 must hang under "LightOn", and
  // 4 and 5 under a name beginning with "Strobo" (`rfind(x, 0) == 0` is a prefix test). The size
  // assertion comes first because the indexing below has no check of its own.
  const auto flares = engine::Extension::FindComponentsInChildren<engine::LensFlare>(car);
  ASSERT_GE(flares.size(), 6u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(ParentName(*flares[i]), "LightOn") << i;
  EXPECT_EQ(ParentName(*flares[4]).rfind("Strobo", 0), 0u);
  EXPECT_EQ(ParentName(*flares[5]).rfind("Strobo", 0), 0u);
  const auto beams = engine::Extension::FindComponentsInChildren<engine::Projector>(car);
  ASSERT_GE(beams.size(), 2u);
  EXPECT_EQ(ParentName(*beams[0]), "LightOn");
  EXPECT_EQ(ParentName(*beams[1]), "LightOn");
  EXPECT_EQ(engine::Extension::FindComponentsInChildren<world::WiperSweep>(car).size(), 2u);
}

TEST_P(PoliceCarEquipment, EquipmentWorksTheModel) {
  content::cars::CarBuildOptions options;
  options.withSounds = false;
  engine::GameObject& car = content::cars::BuildPoliceCar(world, GetParam(), nullptr, options);
  ASSERT_NE(world::EquipPoliceCar(car).effects, nullptr);
  // The name must exist in the model, because the search result is dereferenced directly.
  auto shown = [&](std::string_view name) {
    return engine::Extension::FindGameObjectInChildren<engine::GameObject>(car, name)->ActiveSelf();
  };
  EXPECT_FALSE(shown("StroboL1On"));
  EXPECT_FALSE(shown("LightOn"));
  Press(c::kSirine);
  // With the two frames of Press this makes 22 frames, about 0.37 s: long enough for the left side
  // to light and too short for the right side to have its turn.
  for (int i = 0; i < 20; ++i) Frame();
  EXPECT_TRUE(shown("StroboL1On"));  // the first step lights the left side
  EXPECT_FALSE(shown("StroboR1On"));
  Press(c::kLight);
  EXPECT_TRUE(shown("LightOn"));
  EXPECT_FALSE(shown("LightOff"));

  auto wipers = engine::Extension::FindComponentsInChildren<world::WiperSweep>(car);
  ASSERT_EQ(wipers.size(), 2u);
  Press(c::kWiper);
  // Half a second of sweep. The arm turns towards negative angles, so a working wiper is below -10
  // by now.
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_TRUE(wipers[0]->IsRunning());
  EXPECT_LT(wipers[0]->Angle(), -10.f);
  Press(c::kWiper);  // off: the arm finishes its sweep and rests
  // Two seconds let the arm come home; it must rest at exactly 0, not merely near it.
  for (int i = 0; i < 120; ++i) Frame();
  EXPECT_FALSE(wipers[0]->IsRunning());
  EXPECT_FLOAT_EQ(wipers[0]->Angle(), 0.f);
}

TEST_P(PoliceCarEquipment, MirrorsShowTheViewBehindOnlyInTheDriverSeat) {
  content::cars::CarBuildOptions options;
  options.withSounds = false;
  engine::GameObject& car = content::cars::BuildPoliceCar(world, GetParam(), nullptr, options);
  world::VehicleVisualEffects& fx = *world::EquipPoliceCar(car).effects;
  const auto views = engine::Extension::FindComponentsInChildren<world::MirrorView>(car);
  ASSERT_EQ(views.size(), 3u);
  fx.ShowHideMirror(1);  // the driver's seat
  Frame();
  const glm::vec3 forward = car.GetTransform().Forward();
  for (world::MirrorView* view : views) {
    SCOPED_TRACE(view->GetGameObject().Name());
    engine::Camera* eye = view->ViewCamera();
    ASSERT_NE(eye, nullptr);
    EXPECT_TRUE(eye->IsActiveAndEnabled());
    ASSERT_NE(view->ViewTexture(), nullptr);
    EXPECT_EQ(eye->targetTexture, view->ViewTexture());
    // For unit vectors the dot product is the cosine of the angle between them, so -0.99 allows
    // about 8 degrees away from straight back.
    EXPECT_LT(glm::dot(eye->GetTransform().Forward(), forward), -0.99f);  // looks back
    const auto* glass = view->GetGameObject().GetComponent<engine::MeshRenderer>();
    ASSERT_NE(glass, nullptr);
    EXPECT_EQ(glass->SharedMaterial()->mainTexture(), view->ViewTexture());
    // Left and right swapped, as in a mirror: the glass's right edge shows the picture's left.
    const auto* mesh = view->GetGameObject().GetComponent<engine::MeshFilter>()->SharedMesh().get();
    ASSERT_EQ(mesh->UVs().size(), mesh->Vertices().size());
    for (size_t i = 0; i < mesh->Vertices().size(); ++i) {
      for (size_t j = 0; j < mesh->Vertices().size(); ++j) {
        // Vertices on the same vertical edge have nearly equal x and are skipped. For any other
        // pair the one further right must have the smaller u, so corners at x = -0.1 and 0.1 need
        // the larger u at -0.1.
        if (mesh->Vertices()[i].x > mesh->Vertices()[j].x + 1e-3f) {
          EXPECT_LT(mesh->UVs()[i].x, mesh->UVs()[j].x);
        }
      }
    }
  }
  // The centre mirror's view is taken from behind the car.
  engine::GameObject* centre = engine::Extension::FindGameObjectInChildren<engine::GameObject>(car, "SpionMOn");
  // Undoing the car's rotation on the offset gives the camera position along the car's own axes,
  // so the check holds whichever way the car faces. Negative z is behind the car's origin.
  const glm::vec3 eyeInCar = glm::inverse(car.GetTransform().Rotation()) *
                             (centre->GetComponent<world::MirrorView>()->ViewCamera()->GetTransform().Position() -
                              car.GetTransform().Position());
  EXPECT_LT(eyeInCar.z, -1.5f);

  fx.ShowHideMirror(0);  // any other view: no mirror cameras drawing
  Frame();
  for (world::MirrorView* view : views) EXPECT_FALSE(view->ViewCamera()->IsActiveAndEnabled());
}

TEST_P(PoliceCarEquipment, GarageCarGetsNoControls) {
  content::cars::CarBuildOptions options;
  options.withSounds = false;
  options.withPhysics = false;
  engine::GameObject& car = content::cars::BuildPoliceCar(world, GetParam(), nullptr, options);
  // With the second argument true no input component is made, yet the effects are still bound and
  // marked for the main menu.
  const world::PoliceCarEquipment equip = world::EquipPoliceCar(car, true);
  EXPECT_EQ(equip.input, nullptr);
  ASSERT_NE(equip.effects, nullptr);
  EXPECT_TRUE(equip.effects->isForMainMenu);
}

INSTANTIATE_TEST_SUITE_P(AllCars, PoliceCarEquipment, ::testing::Values(0, 1, 2), ::testing::PrintToStringParamName());

}  // namespace
