// The HUD's control lights, press feedback, camera views with the dashboard moving into the
// car, hiding the HUD, the clock panel and the steering layouts.
#include <glm/gtc/quaternion.hpp>

#include "engine/Tween.h"
#include "gui/Image.h"
#include "input/SteeringWheel.h"
#include "ui/HudFixture.h"
#include "ui/InCarDashboard.h"
#include "gui/Text.h"
#include "world/car/ICarHud.h"
#include "world/sky/DayNightCycles.h"
#include "world/sky/ISkyHud.h"

namespace ui_test {
namespace {

using flow::SoundSlot;
namespace obj = ui::hudobj;

using HudControlsTest = HudFixture;

render::Color32 ColourOf(const engine::Ref<gui::Image>& image) { return image->color; }

struct LightCase {
  const char* name;
  bool isAct;
  int image;           // uiImages index that changes
  int colour;          // colorList index expected, or -1 for red (pedals)
  const char* sprite;  // expected picture, or nullptr
  int lamp;            // uiImagesDB index, or -1
  int lampColour;
};

TEST_F(HudControlsTest, ActiveUIButtonLightsTheNamedControl) {
  ui::UIManager& hud = StartDrive();
  const LightCase cases[] = {
      {"brake", true, 0, -1, "brake_pedal", -1, 0},
      {"gas", true, 1, -1, "gas_pedal", -1, 0},
      {"gear", true, 3, 1, "gear_r", -1, 0},
      {"gear", false, 3, 3, "gear_d", -1, 0},
      {"seinL", true, 4, 4, nullptr, 0, 4},
      {"seinR", true, 5, 4, nullptr, 1, 4},
      {"hazard", true, 6, 4, nullptr, 2, 4},
      {"hazard", false, 6, 0, nullptr, 2, 0},
      {"sirine", true, 7, 2, "siren", 3, 2},
      {"sirine", false, 7, 0, "siren", 3, 0},
      {"wiper", true, 9, 1, nullptr, 4, 1},
      {"wiper", false, 9, 0, nullptr, 4, 0},
      {"reset", true, 10, 1, nullptr, -1, 0},
      {"showhide", true, 11, 1, "eye_off", -1, 0},
      {"showhide", false, 11, 0, "eye", -1, 0},
      {"claxon", true, 12, 1, "horn", -1, 0},
      {"spion", true, 15, 1, "mirror", -1, 0},
      {"starter", true, 16, 1, nullptr, -1, 0},
      {"starter", false, 16, 0, nullptr, -1, 0},
  };
  for (const LightCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.isAct ? " on" : " off"));
    hud.ActiveUIButton(c.name, c.isAct);
    const auto& image = hud.uiImages[static_cast<size_t>(c.image)];
    const render::Color32 expected = c.colour < 0 ? render::Color32{255, 60, 60, 255} : hud.colorList[static_cast<size_t>(c.colour)];
    EXPECT_EQ(ColourOf(image), expected);
    if (c.sprite) {
      EXPECT_EQ(image->sprite, c.sprite);
    }
    if (c.lamp >= 0) {
      EXPECT_EQ(ColourOf(hud.uiImagesDB[static_cast<size_t>(c.lamp)]), hud.colorListDB[static_cast<size_t>(c.lampColour)]);
    }
  }
  hud.ActiveUIButton("brake", false);
  EXPECT_EQ(ColourOf(hud.uiImages[0]), (render::Color32{255, 255, 255, 255}));
  // The horn lights its button in every steering layout.
  hud.ActiveUIButton("claxon", true);
  for (int i = 12; i <= 14; ++i) EXPECT_EQ(ColourOf(hud.uiImages[static_cast<size_t>(i)]), hud.colorList[1]);
}

TEST_F(HudControlsTest, LampLevelPicksThePictures) {
  ui::UIManager& hud = StartDrive();
  CockpitProbe& cockpit = Cockpit();
  const char* pictures[3] = {"headlamp_off", "headlamp", "headlamp_high"};
  for (int level = 0; level < 3; ++level) {
    cockpit.lampIndex = level;
    hud.ActiveUIButton("light", level == 0);  // isAct does not decide the picture
    EXPECT_EQ(hud.uiImages[8]->sprite, pictures[level]);
    EXPECT_EQ(hud.uiImagesDB[5]->sprite, hud.lightSprites[static_cast<size_t>(level + 3)]);
    EXPECT_EQ(ColourOf(hud.uiImages[8]), hud.colorList[level != 0 ? 1 : 0]);
    EXPECT_EQ(ColourOf(hud.uiImagesDB[5]), hud.colorListDB[level != 0 ? 1 : 0]);
  }
}

TEST_F(HudControlsTest, OneSignalAtATime) {
  ui::UIManager& hud = StartDrive();
  hud.ActiveUIButton("seinL", true);
  hud.ActiveUIButton("seinR", true);
  EXPECT_EQ(ColourOf(hud.uiImages[5]), hud.colorList[4]);
  EXPECT_EQ(ColourOf(hud.uiImages[4]), hud.colorList[0]);
  EXPECT_EQ(ColourOf(hud.uiImages[6]), hud.colorList[0]);
  EXPECT_EQ(ColourOf(hud.uiImagesDB[1]), hud.colorListDB[4]);
  EXPECT_EQ(ColourOf(hud.uiImagesDB[0]), hud.colorListDB[0]);
  EXPECT_EQ(ColourOf(hud.uiImagesDB[2]), hud.colorListDB[0]);
}

TEST_F(HudControlsTest, HeldControlsNeitherAnimateNorClick) {
  ui::UIManager& hud = StartDrive();
  const int clicks = Plays(SoundSlot::Click);
  const size_t tweens = world->Tweens().Count();
  for (const char* name : {"brake", "gas", "claxon", "no such control"}) {
    hud.ActiveUIButton(name, true);
    hud.ActiveUIButton(name, false);
  }
  EXPECT_EQ(world->Tweens().Count(), tweens);
  EXPECT_EQ(Plays(SoundSlot::Click), clicks);
  // An unknown name changes no picture either.
  const auto before = ColourOf(hud.uiImages[0]);
  hud.ActiveUIButton("Sirine", true);
  EXPECT_EQ(ColourOf(hud.uiImages[0]), before);
  EXPECT_EQ(ColourOf(hud.uiImages[7]), hud.colorList[0]);
}

TEST_F(HudControlsTest, PressedButtonShrinksThenSpringsBack) {
  ui::UIManager& hud = StartDrive();
  const int clicks = Plays(SoundSlot::Click);
  hud.ActiveUIButton("sirine", true);
  EXPECT_EQ(Plays(SoundSlot::Click), clicks + 1);
  engine::Transform& t = hud.uiImages[7]->GetTransform();
  Frames(18);  // 0.3 s
  EXPECT_NEAR(t.LocalScale().x, 0.8f, 0.02f);
  Frames(32);
  EXPECT_NEAR(t.LocalScale().x, 1.f, 1e-3f);
}

TEST_F(HudControlsTest, FiveCameraPressesComeBackToTheFirstView) {
  ui::UIManager& hud = StartDrive();
  engine::GameObject& anchor = world->CreateObject("Dashboard Anchor");
  engine::GameObject& inCar = ui::CreateInCarDashboard(anchor, {0.6f, 0.17f});
  CockpitProbe& cockpit = Cockpit();
  cockpit.dashboard = &inCar.GetTransform();
  engine::GameObject* mainPanel = Find(obj::kDashboardPanel);
  engine::GameObject* textPanel = Find(obj::kDashboardTextPanel);
  const glm::vec3 speedRest = hud.dashboardObjs[2]->GetTransform().LocalPosition();
  engine::GameObject& mirror = hud.uiImages[15]->GetGameObject();
  EXPECT_FALSE(mirror.ActiveSelf());

  const char* expected[5] = {"2/5", "3/5", "4/5", "5/5", "1/5"};
  for (int press = 0; press < 5; ++press) {
    SCOPED_TRACE(press);
    const int clicks = Plays(SoundSlot::Click);
    hud.ActiveUIButton("camera", true);
    EXPECT_EQ(Plays(SoundSlot::Click), clicks + 2);  // the mirror button's and the camera button's
    EXPECT_EQ(TextOf(obj::kCameraModeText), expected[press]);
    EXPECT_EQ(hud.CameraMode(), (press + 1) % 5);
    const bool driverSeat = press == 0;
    for (size_t i = 0; i < 4; ++i) {
      engine::Transform& g = hud.dashboardObjs[i]->GetTransform();
      engine::Transform* parent = driverSeat ? &inCar.GetTransform() : &(i == 2 ? textPanel : mainPanel)->GetTransform();
      EXPECT_EQ(g.Parent(), parent) << i;
      EXPECT_FLOAT_EQ(g.LocalScale().x, driverSeat ? 1.f : 0.8f);
    }
    EXPECT_EQ(hud.dashboardObjs[2]->GetTransform().LocalPosition(), speedRest);
    EXPECT_EQ(mirror.ActiveSelf(), driverSeat);
    EXPECT_EQ(ColourOf(hud.uiImages[15]), hud.colorList[driverSeat ? 1 : 0]);
    Frames(50);  // press animations end
  }
  EXPECT_EQ(cockpit.mirrorCalls, (std::vector<int>{1, 2, 3, 4, 0}));
  EXPECT_FLOAT_EQ(hud.dashboardObjs[0]->GetTransform().LocalScale().y, 0.8f);
}

TEST_F(HudControlsTest, VehicleCameraStepsTheHudWithIt) {
  ui::UIManager& hud = StartDrive();
  auto* camera = world->FindObjectOfType<vehicle::VehicleCamera>();
  ASSERT_NE(camera, nullptr);
  Press("Camera");
  EXPECT_EQ(camera->ViewIndex(), 1);
  EXPECT_EQ(hud.CameraMode(), 1);
  EXPECT_EQ(TextOf(obj::kCameraModeText), "2/5");
  // A view key jumps: the HUD lands on the same view.
  camera->SetView(3);
  camera->onViewChanged();
  EXPECT_EQ(hud.CameraMode(), 3);
  EXPECT_EQ(TextOf(obj::kCameraModeText), "4/5");
  Press("Camera");
  Press("Camera");
  EXPECT_EQ(camera->ViewIndex(), 0);
  EXPECT_EQ(TextOf(obj::kCameraModeText), "1/5");
}

TEST_F(HudControlsTest, CameraViewWithoutAnInCarDashboardKeepsTheGauges) {
  ui::UIManager& hud = StartDrive();
  engine::Transform* parent = hud.dashboardObjs[1]->GetTransform().Parent();
  hud.ActiveUIButton("camera", true);
  EXPECT_EQ(hud.dashboardObjs[1]->GetTransform().Parent(), parent);
  EXPECT_FLOAT_EQ(hud.dashboardObjs[1]->GetTransform().LocalScale().x, 1.f);
}

TEST_F(HudControlsTest, HidingTheHudKeepsWhatTheViewNeeds) {
  ui::UIManager& hud = StartDrive();
  auto shown = [&](int i) { return hud.UIObjects[static_cast<size_t>(i)]->ActiveSelf(); };
  Press("ShowHideUI");
  EXPECT_TRUE(hud.IsUIHiding());
  for (int i = 0; i < 28; ++i)
    if (i != 11) {
      EXPECT_FALSE(shown(i)) << i;
    }
  EXPECT_TRUE(shown(11));
  EXPECT_EQ(hud.uiImages[11]->sprite, "eye_off");
  Press("ShowHideUI");
  EXPECT_FALSE(hud.IsUIHiding());
  for (int i = 0; i < 28; ++i)
    if (i != 12) {
      EXPECT_TRUE(shown(i)) << i;
    }
  EXPECT_FALSE(shown(12));
  // In the driver's-seat view the steering, pedals and gear stay when hidden, and the look pad
  // comes back with the rest.
  hud.ActiveUIButton("camera", true);
  Press("ShowHideUI");
  for (int i = 0; i < 28; ++i) EXPECT_EQ(shown(i), i == 11 || (i >= 13 && i <= 15)) << i;
  Press("ShowHideUI");
  EXPECT_TRUE(shown(12));
}

TEST_F(HudControlsTest, LiveHudAnswersTheCarAndTheSkyClockUntilItGoes) {
  ui::UIManager& hud = StartDrive();
  ASSERT_EQ(world::ICarHud::Instance(), static_cast<world::ICarHud*>(&hud));
  ASSERT_EQ(world::ISkyHud::Instance(), static_cast<world::ISkyHud*>(&hud));
  world::ICarHud::Instance()->ActiveUIButton("sirine", true);
  EXPECT_EQ(ColourOf(hud.uiImages[7]), hud.colorList[2]);
  EXPECT_FALSE(world::ICarHud::Instance()->IsUIHiding());
  hud.dayTimeText = gui::CreateText("DayTimeText", *hud.UIObjects[9], "07:00", 34.f, {0.5f, 1.f}, {0.f, 26.f},
                                    {300.f, 44.f});
  world::ISkyHud::Instance()->SetDayTimeText("18:30");
  EXPECT_EQ(TextOf("DayTimeText"), "18:30");
  world->DestroyImmediate(hud.GetGameObject());
  EXPECT_EQ(world::ICarHud::Instance(), nullptr) << "a car without a HUD skips its calls";
  EXPECT_EQ(world::ISkyHud::Instance(), nullptr);
}

TEST_F(HudControlsTest, ClockButtonsSetTheTimeAndClose) {
  StartDrive();
  // The sky clock, stopped. Before each button it shows a phase other than the one the button
  // asks for, so every time the HUD sends it starts a blend; `times` holds each time it took.
  auto& sky = world->CreateObject("DayNightCycles").AddComponent<world::DayNightCycles>();
  sky.daySpeed = 0;
  std::vector<float> times;
  auto showOtherPhase = [&](float asked) { sky.SetTimeImmediate(asked == 43200.f ? 0.f : 43200.f); };
  auto record = [&] {
    if (sky.IsTransition()) times.push_back(sky.CurrentTime());
  };
  const float expected[4] = {25200.f, 43200.f, 61200.f, 79200.f};
  for (int i = 0; i < 4; ++i) {
    showOtherPhase(expected[i]);
    Tap(std::string(obj::kClockButton));
    ASSERT_TRUE(IsOpen(obj::kClockPanel));
    Tap(std::string(obj::kClockButtons[i]));
    record();
    EXPECT_FALSE(IsOpen(obj::kClockPanel));
    ASSERT_EQ(times.size(), static_cast<size_t>(i + 1));
    EXPECT_FLOAT_EQ(times.back(), expected[i]);
  }
  showOtherPhase(0.f);
  Tap(std::string(obj::kClockButton));
  Hud()->ChangeDayCycles(7);
  record();
  EXPECT_FLOAT_EQ(times.back(), 0.f);
  EXPECT_FALSE(IsOpen(obj::kClockPanel));
  showOtherPhase(0.f);
  Tap(std::string(obj::kClockButton));
  Tap(std::string(obj::kClockCloseButton));
  record();
  EXPECT_FALSE(IsOpen(obj::kClockPanel));
  EXPECT_EQ(times.size(), 5u);
}

TEST_F(HudControlsTest, WheelTurnFollowsSensitivity) {
  const struct {
    int sensitivity;
    float degrees;
  } cases[] = {{100, 360.f}, {50, 900.f}, {0, 1440.f}};
  for (const auto& c : cases) {
    prefs.SetInt("Sensitivity", c.sensitivity);
    StartDrive();
    auto* wheel = Find("SteeringWheel")->GetComponent<input::SteeringWheel>();
    ASSERT_NE(wheel, nullptr);
    EXPECT_FLOAT_EQ(wheel->MaximumAngle(), c.degrees) << c.sensitivity;
  }
}

TEST_F(HudControlsTest, ButtonSteeringLayoutDrivesTheSteeringAxis) {
  prefs.SetInt("SteerMode", 1);
  StartDrive();
  gui->BuildFrame();
  EXPECT_TRUE(IsOpen("SteerButtonLayout"));
  engine::GameObject* right = Find("SteerRightButton");
  ASSERT_NE(right, nullptr);
  const glm::vec2 p = right->GetComponent<gui::RectTransform>()->ScreenCenter();
  gui->HandleEvent(platform::TouchEvent{platform::TouchEvent::Phase::Began, 3, p.x, p.y});
  Frame();
  Frame();
  EXPECT_FLOAT_EQ(input::Input::GetAxis("Horizontal"), 1.f);
  gui->HandleEvent(platform::TouchEvent{platform::TouchEvent::Phase::Ended, 3, p.x, p.y});
  Frame();
  Frame();
  EXPECT_FLOAT_EQ(input::Input::GetAxis("Horizontal"), 0.f);
}

TEST(InCarDashboard, PlanePointsSpanTheDashboard) {
  const glm::vec2 canvas{1160.f, 330.f}, metres{0.58f, 0.165f};
  EXPECT_EQ(ui::DashboardPlanePoint({580.f, 165.f}, canvas, metres), glm::vec3(0.f));
  const glm::vec3 topLeft = ui::DashboardPlanePoint({0.f, 0.f}, canvas, metres);
  EXPECT_FLOAT_EQ(topLeft.x, -0.29f);
  EXPECT_FLOAT_EQ(topLeft.y, 0.0825f);
  const glm::vec3 bottomRight = ui::DashboardPlanePoint(canvas, canvas, metres);
  EXPECT_FLOAT_EQ(bottomRight.x, 0.29f);
  EXPECT_FLOAT_EQ(bottomRight.y, -0.0825f);
}

}  // namespace
}  // namespace ui_test
