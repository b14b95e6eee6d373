// The HUD's control lights, press feedback, camera views with the dashboard moving into the
// car, hiding the HUD, the clock panel and the steering layouts.
#include <cmath>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/Tween.h"
#include "gui/Image.h"
#include "gui/RectTransform.h"
#include "gui/Text.h"
#include "input/SteeringWheel.h"
#include "platform/Events.h"
#include "ui/HudFixture.h"
#include "ui/HudSlots.h"
#include "ui/HudTexts.h"
#include "ui/InCarDashboard.h"
#include "world/car/ICarHud.h"
#include "world/sky/DayNightCycles.h"
#include "world/sky/ISkyHud.h"

namespace ui_test {
namespace {

using flow::SoundSlot;
using ui::HudGauge;
using ui::HudImage;
using ui::HudLamp;
using ui::HudObject;
namespace obj = ui::hudobj;
namespace c = ui::hudcontrol;

using HudControlsTest = HudFixture;

// Dereferences the slot with no null check, so it needs a HUD on which that slot is filled;
// EveryNamedSlotHoldsItsElement is the test that checks this. The reference points into the
// running drive and must not be used after the HUD is destroyed.
gui::Image& ImageAt(const ui::UIManager& hud, HudImage slot) { return *hud.uiImages[ui::SlotIndex(slot)].Get(); }
// HudLamp numbers its own list, uiImagesDB, so the same control can have one index here and
// another in uiImages.
gui::Image& LampAt(const ui::UIManager& hud, HudLamp slot) { return *hud.uiImagesDB[ui::SlotIndex(slot)].Get(); }
// The HudGauge index used here also picks the gauge's entry in dashboardText and dashboardTrans;
// the three lists must keep the same order.
engine::GameObject& GaugeGroup(const ui::UIManager& hud, HudGauge slot) {
  return *hud.dashboardObjs[ui::SlotIndex(slot)].Get();
}

// One row of ActiveUIButtonLightsTheNamedControl: the call to make (name, isAct) and the look it
// must leave on the button and, if there is one, on its dashboard lamp.
struct LightCase {
  std::string_view name;
  bool isAct;
  HudImage image;               // the picture that changes
  int colour;                   // colorList index expected, or -1 for red (pedals)
  const char* sprite;           // expected picture, or nullptr
  std::optional<HudLamp> lamp;  // the dashboard lamp that changes with it
  // Index into colorListDB, the lamps' own palette; it is read only when lamp is set, so rows
  // without a lamp just carry 0.
  int lampColour;
};

// Each named slot holds the element the HUD builder meant for it: a slot filled with the wrong
// button would light or hide the wrong control.
TEST_F(HudControlsTest, EveryNamedSlotHoldsItsElement) {
  ui::UIManager& hud = StartDrive();
  // The sizes are asserted first because the lines below index these lists by slot; a short list
  // would otherwise be read past its end.
  ASSERT_EQ(hud.uiImages.size(), ui::SlotCount<HudImage>());
  ASSERT_EQ(hud.uiImagesDB.size(), ui::SlotCount<HudLamp>());
  ASSERT_EQ(hud.UIObjects.size(), ui::SlotCount<HudObject>());
  // Gives an empty slot a name of its own, so it fails as a readable mismatch instead of a null
  // dereference.
  auto name = [](const engine::GameObject* go) { return go ? go->Name() : std::string("(empty)"); };
  auto parentName = [&](const engine::GameObject& go) {
    const engine::Transform* parent = go.GetTransform().Parent();
    return parent ? parent->GetGameObject().Name() : std::string("(root)");
  };

  // The parent is part of the check because the three horn slots hold buttons with the same name,
  // ClaxonButton; only the steering layout above them tells them apart.
  const struct {
    HudImage slot;
    const char* button;
    const char* parent;
  } images[] = {
      {HudImage::Brake, "BrakePedal", "PedalGroup"},
      {HudImage::Gas, "GasPedal", "PedalGroup"},
      {HudImage::Camera, "CameraButton", "CameraGroup"},
      {HudImage::Gear, "GearButton", "GearGroup"},
      {HudImage::SeinL, "SeinLeftButton", "SignalGroup"},
      {HudImage::SeinR, "SeinRightButton", "SignalGroup"},
      {HudImage::Hazard, "HazardButton", "SignalGroup"},
      {HudImage::Sirine, "SirineButton", "SirineGroup"},
      {HudImage::Light, "LightButton", "LampGroup"},
      {HudImage::Wiper, "WiperButton", "WiperGroup"},
      {HudImage::Reset, "ResetButton", "ResetGroup"},
      {HudImage::ShowHide, "ShowHideButton", "ShowHideGroup"},
      {HudImage::ClaxonWheel, "ClaxonButton", "SteerWheelLayout"},
      {HudImage::ClaxonButtons, "ClaxonButton", "SteerButtonLayout"},
      {HudImage::ClaxonTilt, "ClaxonButton", "SteerTiltLayout"},
      {HudImage::Spion, "SpionButton", "SpionGroup"},
      {HudImage::Starter, "StarterButton", "StarterGroup"},
  };
  // Adding a slot to HudImage without a row here stops the build. Only the number of rows is
  // compared, so a slot listed twice in place of another would still compile.
  static_assert(std::size(images) == ui::SlotCount<HudImage>());
  for (const auto& image : images) {
    SCOPED_TRACE(image.button);
    const gui::Image* filled = hud.uiImages[ui::SlotIndex(image.slot)].Get();
    // Must be an assert: the next two lines dereference the image.
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(filled->GetGameObject().Name(), image.button);
    EXPECT_EQ(parentName(filled->GetGameObject()), image.parent);
  }

  const struct {
    HudLamp slot;
    const char* name;
  } lamps[] = {
      {HudLamp::SeinL, "DashboardLamp signal_left"}, {HudLamp::SeinR, "DashboardLamp signal_right"},
      {HudLamp::Hazard, "DashboardLamp hazard"},     {HudLamp::Sirine, "DashboardLamp siren"},
      {HudLamp::Wiper, "DashboardLamp wipers"},      {HudLamp::Light, "DashboardLamp headlamp_off"},
  };
  static_assert(std::size(lamps) == ui::SlotCount<HudLamp>());
  for (const auto& lamp : lamps) {
    const gui::Image* filled = hud.uiImagesDB[ui::SlotIndex(lamp.slot)].Get();
    EXPECT_EQ(filled ? filled->GetGameObject().Name() : "(empty)", lamp.name);
  }

  // Unlike the other tables this one has no compile-time count, because HudObject also holds spare
  // slots. A new named group needs its row added by hand.
  const struct {
    HudObject slot;
    const char* name;
  } groups[] = {
      {HudObject::SirineGroup, "SirineGroup"},
      {HudObject::StatsPanel, "StatsPanel"},
      {HudObject::ModeGroup, "ModeGroup"},
      {HudObject::ResetGroup, "ResetGroup"},
      {HudObject::MenuGroup, "MenuGroup"},
      {HudObject::ClockGroup, "ClockGroup"},
      {HudObject::CameraGroup, "CameraGroup"},
      {HudObject::DashboardPanel, "DashboardPanel"},
      {HudObject::DashboardTextPanel, "DashboardTextPanel"},
      {HudObject::MinimapSlot, "MinimapSlot"},
      {HudObject::EscortInfo, "EscortInfo"},
      {HudObject::ShowHideGroup, "ShowHideGroup"},
      {HudObject::LookPad, "LookPad"},
      {HudObject::SteerGroup, "SteerGroup"},
      {HudObject::PedalGroup, "PedalGroup"},
      {HudObject::GearGroup, "GearGroup"},
      {HudObject::LampGroup, "LampGroup"},
      {HudObject::SignalGroup, "SignalGroup"},
      {HudObject::WiperGroup, "WiperGroup"},
      {HudObject::SpionGroup, "SpionGroup"},
      {HudObject::StarterGroup, "StarterGroup"},
  };
  for (const auto& group : groups) EXPECT_EQ(name(hud.UIObjects[ui::SlotIndex(group.slot)].Get()), group.name);
  // The spare range includes LastSpare. Spares must hold real objects, named by their index,
  // because the hide and show test walks the whole enum and dereferences each slot.
  for (size_t i = ui::SlotIndex(HudObject::FirstSpare); i <= ui::SlotIndex(HudObject::LastSpare); ++i)
    EXPECT_EQ(name(hud.UIObjects[i].Get()), "HudSlot " + std::to_string(i));

  const struct {
    HudGauge slot;
    const char* group;
    std::string_view text;
    std::string_view needle;
  } gauges[] = {
      {HudGauge::Fuel, "FuelGauge", obj::kFuelText, obj::kFuelNeedle},
      {HudGauge::Gear, "GearGauge", obj::kGearText, obj::kGearNeedle},
      {HudGauge::Speed, "SpeedGauge", obj::kSpeedText, obj::kSpeedNeedle},
  };
  static_assert(std::size(gauges) == ui::SlotCount<HudGauge>());
  // One index reads three parallel lists: the gauge's group, its text and its needle.
  for (const auto& gauge : gauges) {
    const size_t i = ui::SlotIndex(gauge.slot);
    EXPECT_EQ(name(hud.dashboardObjs[i].Get()), gauge.group);
    const gui::Text* text = hud.dashboardText[i].Get();
    EXPECT_EQ(text ? text->GetGameObject().Name() : "(empty)", gauge.text);
    EXPECT_EQ(name(hud.dashboardTrans[i].Get()), gauge.needle);
  }
  // The lamps' group closes the list after the gauges and has no HudGauge slot of its own, which
  // is why the camera test walks these entries by number.
  EXPECT_EQ(name(hud.dashboardObjs.back().Get()), "DashboardLamps");
}

// The rows run in order on a single HUD, so each one starts from what the rows before it left lit.
// A row that switches a control off therefore follows the one that switched it on.
TEST_F(HudControlsTest, ActiveUIButtonLightsTheNamedControl) {
  ui::UIManager& hud = StartDrive();
  const LightCase cases[] = {
      {c::kBrake, true, HudImage::Brake, -1, "brake_pedal", std::nullopt, 0},
      {c::kGas, true, HudImage::Gas, -1, "gas_pedal", std::nullopt, 0},
      {c::kGear, true, HudImage::Gear, 1, "gear_r", std::nullopt, 0},
      {c::kGear, false, HudImage::Gear, 3, "gear_d", std::nullopt, 0},
      {c::kSeinL, true, HudImage::SeinL, 4, nullptr, HudLamp::SeinL, 4},
      {c::kSeinR, true, HudImage::SeinR, 4, nullptr, HudLamp::SeinR, 4},
      {c::kHazard, true, HudImage::Hazard, 4, nullptr, HudLamp::Hazard, 4},
      {c::kHazard, false, HudImage::Hazard, 0, nullptr, HudLamp::Hazard, 0},
      {c::kSirine, true, HudImage::Sirine, 2, "siren", HudLamp::Sirine, 2},
      {c::kSirine, false, HudImage::Sirine, 0, "siren", HudLamp::Sirine, 0},
      {c::kWiper, true, HudImage::Wiper, 1, nullptr, HudLamp::Wiper, 1},
      {c::kWiper, false, HudImage::Wiper, 0, nullptr, HudLamp::Wiper, 0},
      {c::kReset, true, HudImage::Reset, 1, nullptr, std::nullopt, 0},
      {c::kShowHide, true, HudImage::ShowHide, 1, "eye_off", std::nullopt, 0},
      {c::kShowHide, false, HudImage::ShowHide, 0, "eye", std::nullopt, 0},
      {c::kClaxon, true, HudImage::ClaxonWheel, 1, "horn", std::nullopt, 0},
      {c::kSpion, true, HudImage::Spion, 1, "mirror", std::nullopt, 0},
      {c::kStarter, true, HudImage::Starter, 1, nullptr, std::nullopt, 0},
      {c::kStarter, false, HudImage::Starter, 0, nullptr, std::nullopt, 0},
  };
  for (const LightCase& light : cases) {
    SCOPED_TRACE(std::string(light.name) + (light.isAct ? " on" : " off"));
    hud.ActiveUIButton(light.name, light.isAct);
    const gui::Image& image = ImageAt(hud, light.image);
    // A negative colour means the fixed pedal red, other values index the HUD's palette. The
    // siren's "on" row, for example, expects colorList[2] on the button and colorListDB[2] on its
    // lamp.
    const render::Color32 expected =
        light.colour < 0 ? render::Color32{255, 60, 60, 255} : hud.colorList[static_cast<size_t>(light.colour)];
    EXPECT_EQ(image.color, expected);
    if (light.sprite) {
      EXPECT_EQ(image.sprite, light.sprite);
    }
    // The button and the lamp take their colours from different lists, so both are compared even
    // where the two indices are equal.
    if (light.lamp) {
      EXPECT_EQ(LampAt(hud, *light.lamp).color, hud.colorListDB[static_cast<size_t>(light.lampColour)]);
    }
  }
  // The table only presses the brake; releasing it must bring back plain white, a fixed colour
  // like the red.
  hud.ActiveUIButton(c::kBrake, false);
  EXPECT_EQ(ImageAt(hud, HudImage::Brake).color, (render::Color32{255, 255, 255, 255}));
  // The horn lights its button in every steering layout.
  hud.ActiveUIButton(c::kClaxon, true);
  // The table checks the wheel layout's horn only; the other two must light as well, whichever
  // layout is in use.
  for (HudImage horn : {HudImage::ClaxonWheel, HudImage::ClaxonButtons, HudImage::ClaxonTilt})
    EXPECT_EQ(ImageAt(hud, horn).color, hud.colorList[1]) << ui::SlotIndex(horn);
}

// Level 0 is off, 1 is on and 2 is high beam. Levels 1 and 2 share the lit colour and differ only
// in their picture.
TEST_F(HudControlsTest, LampLevelPicksThePictures) {
  ui::UIManager& hud = StartDrive();
  CockpitProbe& cockpit = Cockpit();
  const char* pictures[3] = {"headlamp_off", "headlamp", "headlamp_high"};
  for (int level = 0; level < 3; ++level) {
    // The HUD takes the level from the cockpit, so it has to be set before the call.
    cockpit.lampIndex = level;
    // The flag is deliberately the reverse of the lamp's state, true for level 0 and false for the
    // lit levels, so a HUD that trusted it would show the wrong colour.
    hud.ActiveUIButton(c::kLight, level == 0);  // isAct does not decide the picture
    EXPECT_EQ(ImageAt(hud, HudImage::Light).sprite, pictures[level]);
    // The dashboard lamp's pictures start at index 3 of lightSprites: level 0 uses entry 3, level
    // 2 uses entry 5.
    EXPECT_EQ(LampAt(hud, HudLamp::Light).sprite, hud.lightSprites[static_cast<size_t>(level + 3)]);
    EXPECT_EQ(ImageAt(hud, HudImage::Light).color, hud.colorList[level != 0 ? 1 : 0]);
    EXPECT_EQ(LampAt(hud, HudLamp::Light).color, hud.colorListDB[level != 0 ? 1 : 0]);
  }
}

// The right signal is switched on without first switching the left one off. The HUD itself must
// clear the other signal and the hazard light, on the buttons and on the dashboard lamps.
TEST_F(HudControlsTest, OneSignalAtATime) {
  ui::UIManager& hud = StartDrive();
  hud.ActiveUIButton(c::kSeinL, true);
  hud.ActiveUIButton(c::kSeinR, true);
  EXPECT_EQ(ImageAt(hud, HudImage::SeinR).color, hud.colorList[4]);
  EXPECT_EQ(ImageAt(hud, HudImage::SeinL).color, hud.colorList[0]);
  EXPECT_EQ(ImageAt(hud, HudImage::Hazard).color, hud.colorList[0]);
  EXPECT_EQ(LampAt(hud, HudLamp::SeinR).color, hud.colorListDB[4]);
  EXPECT_EQ(LampAt(hud, HudLamp::SeinL).color, hud.colorListDB[0]);
  EXPECT_EQ(LampAt(hud, HudLamp::Hazard).color, hud.colorListDB[0]);
}

// Both counts are taken after StartDrive, so clicks and tweens from the start of the drive don't
// matter. No frame runs before they are compared again, so a tween started by mistake could not
// finish unnoticed.
TEST_F(HudControlsTest, HeldControlsNeitherAnimateNorClick) {
  ui::UIManager& hud = StartDrive();
  const int clicks = Plays(SoundSlot::Click);
  const size_t tweens = world->Tweens().Count();
  for (std::string_view name : {c::kBrake, c::kGas, c::kClaxon, std::string_view("no such control")}) {
    hud.ActiveUIButton(name, true);
    hud.ActiveUIButton(name, false);
  }
  EXPECT_EQ(world->Tweens().Count(), tweens);
  EXPECT_EQ(Plays(SoundSlot::Click), clicks);
  // An unknown name changes no picture either.
  const auto before = ImageAt(hud, HudImage::Brake).color;
  hud.ActiveUIButton("Sirine", true);  // the input control's name, not the light's
  EXPECT_EQ(ImageAt(hud, HudImage::Brake).color, before);
  EXPECT_EQ(ImageAt(hud, HudImage::Sirine).color, hud.colorList[0]);
}

// Follows one press through time: one click at once, about 0.8 of full size after 18 frames, and
// full size again after 50 frames in all, roughly 0.83 s.
TEST_F(HudControlsTest, PressedButtonShrinksThenSpringsBack) {
  ui::UIManager& hud = StartDrive();
  const int clicks = Plays(SoundSlot::Click);
  hud.ActiveUIButton(c::kSirine, true);
  EXPECT_EQ(Plays(SoundSlot::Click), clicks + 1);
  engine::Transform& t = ImageAt(hud, HudImage::Sirine).GetTransform();
  Frames(18);  // 0.3 s
  EXPECT_NEAR(t.LocalScale().x, 0.8f, 0.02f);
  Frames(32);
  EXPECT_NEAR(t.LocalScale().x, 1.f, 1e-3f);
}

// Walks the whole ring of views. Press 0 leads to view 1 and the text "2/5"; press 4 gives (4 + 1)
// % 5 = 0, the first view again, with "1/5".
TEST_F(HudControlsTest, FiveCameraPressesComeBackToTheFirstView) {
  ui::UIManager& hud = StartDrive();
  engine::GameObject& anchor = world->CreateObject("Dashboard Anchor");
  engine::GameObject& inCar = ui::CreateInCarDashboard(anchor, {0.6f, 0.17f});
  CockpitProbe& cockpit = Cockpit();
  // This pointer is how the HUD learns of the in-car dashboard. Without it the gauges stay where
  // they are, as CameraViewWithoutAnInCarDashboardKeepsTheGauges checks.
  cockpit.dashboard = &inCar.GetTransform();
  engine::GameObject* mainPanel = Find(obj::kDashboardPanel);
  engine::GameObject* textPanel = Find(obj::kDashboardTextPanel);
  // Noted before the first press, since later presses move the gauge between parents and its local
  // position must survive each move.
  const glm::vec3 speedRest = GaugeGroup(hud, HudGauge::Speed).GetTransform().LocalPosition();
  engine::GameObject& mirror = ImageAt(hud, HudImage::Spion).GetGameObject();
  EXPECT_FALSE(mirror.ActiveSelf());

  const char* expected[5] = {"2/5", "3/5", "4/5", "5/5", "1/5"};
  for (int press = 0; press < 5; ++press) {
    SCOPED_TRACE(press);
    const int clicks = Plays(SoundSlot::Click);
    hud.ActiveUIButton(c::kCamera, true);
    EXPECT_EQ(Plays(SoundSlot::Click), clicks + 2);  // the mirror button's and the camera button's
    EXPECT_EQ(TextOf(obj::kCameraModeText), expected[press]);
    EXPECT_EQ(hud.CameraMode(), (press + 1) % 5);
    // Only the first press lands on view 1, the driver's seat. There the gauges sit in the car and
    // the mirror button is shown and lit; in the other four views they are back on the HUD.
    const bool driverSeat = press == 0;
    // Four entries are the three gauges and the lamps' group.
    for (size_t i = 0; i < 4; ++i) {
      engine::Transform& g = hud.dashboardObjs[i]->GetTransform();
      // On the way back from the car the speed gauge belongs to the text panel, the other three to
      // the main panel.
      engine::Transform* parent = driverSeat
                                      ? &inCar.GetTransform()
                                      : &(i == ui::SlotIndex(HudGauge::Speed) ? textPanel : mainPanel)->GetTransform();
      EXPECT_EQ(g.Parent(), parent) << i;
      // Full size inside the car, 0.8 once back on a HUD panel.
      EXPECT_FLOAT_EQ(g.LocalScale().x, driverSeat ? 1.f : 0.8f);
    }
    EXPECT_EQ(GaugeGroup(hud, HudGauge::Speed).GetTransform().LocalPosition(), speedRest);
    EXPECT_EQ(mirror.ActiveSelf(), driverSeat);
    EXPECT_EQ(ImageAt(hud, HudImage::Spion).color, hud.colorList[driverSeat ? 1 : 0]);
    // Fifty frames are enough for a press animation to run out, as
    // PressedButtonShrinksThenSpringsBack shows, so each press starts from buttons at rest.
    Frames(50);  // press animations end
  }
  // One call per press, each carrying the number of the view just entered, ending with 0 when the
  // ring closes.
  EXPECT_EQ(cockpit.mirrorCalls, (std::vector<int>{1, 2, 3, 4, 0}));
  EXPECT_FLOAT_EQ(GaugeGroup(hud, HudGauge::Fuel).GetTransform().LocalScale().y, 0.8f);
}

// Here the press goes through the input control instead of straight to the HUD, so the vehicle
// camera and the HUD must step together and never count a press twice.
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
  // The test raises the callback itself after SetView. The HUD must then go directly to view 3
  // instead of stepping on from view 1.
  camera->onViewChanged();
  EXPECT_EQ(hud.CameraMode(), 3);
  EXPECT_EQ(TextOf(obj::kCameraModeText), "4/5");
  // From view 3 two presses pass view 4 and wrap to 0.
  Press("Camera");
  Press("Camera");
  EXPECT_EQ(camera->ViewIndex(), 0);
  EXPECT_EQ(TextOf(obj::kCameraModeText), "1/5");
}

// The cockpit's dashboard is left unset here, so a camera press must neither move the gauge to
// another parent nor shrink it to 0.8.
TEST_F(HudControlsTest, CameraViewWithoutAnInCarDashboardKeepsTheGauges) {
  ui::UIManager& hud = StartDrive();
  engine::Transform* parent = GaugeGroup(hud, HudGauge::Gear).GetTransform().Parent();
  hud.ActiveUIButton(c::kCamera, true);
  EXPECT_EQ(GaugeGroup(hud, HudGauge::Gear).GetTransform().Parent(), parent);
  EXPECT_FLOAT_EQ(GaugeGroup(hud, HudGauge::Gear).GetTransform().LocalScale().x, 1.f);
}

TEST_F(HudControlsTest, HidingTheHudKeepsWhatTheViewNeeds) {
  ui::UIManager& hud = StartDrive();
  // Dereferences the slot unchecked, which relies on the spare slots being filled too.
  auto shown = [&](HudObject slot) { return hud.UIObjects[ui::SlotIndex(slot)]->ActiveSelf(); };
  // Builds the list from the enum's count, spares included, so a group added later is covered
  // without touching this test.
  auto everyGroup = [] {
    std::vector<HudObject> all;
    for (size_t i = 0; i < ui::SlotCount<HudObject>(); ++i) all.push_back(static_cast<HudObject>(i));
    return all;
  };
  Press("ShowHideUI");
  EXPECT_TRUE(hud.IsUIHiding());
  for (HudObject group : everyGroup())
    if (group != HudObject::ShowHideGroup) {
      EXPECT_FALSE(shown(group)) << ui::SlotIndex(group);
    }
  EXPECT_TRUE(shown(HudObject::ShowHideGroup));
  EXPECT_EQ(ImageAt(hud, HudImage::ShowHide).sprite, "eye_off");
  Press("ShowHideUI");
  EXPECT_FALSE(hud.IsUIHiding());
  // The look pad is the one exception because the drive is still in the chase view, which does not
  // read it; showing the HUD must not bring it up.
  for (HudObject group : everyGroup())
    if (group != HudObject::LookPad) {
      EXPECT_TRUE(shown(group)) << ui::SlotIndex(group);
    }
  EXPECT_FALSE(shown(HudObject::LookPad));
  // In the driver's-seat view the steering, pedals and gear stay when hidden, and the look pad
  // comes back with the rest.
  hud.ActiveUIButton(c::kCamera, true);
  Press("ShowHideUI");
  for (HudObject group : everyGroup()) {
    const bool stays = group == HudObject::ShowHideGroup || group == HudObject::SteerGroup ||
                       group == HudObject::PedalGroup || group == HudObject::GearGroup;
    EXPECT_EQ(shown(group), stays) << ui::SlotIndex(group);
  }
  Press("ShowHideUI");
  EXPECT_TRUE(shown(HudObject::LookPad));
}

// The look pad is there in the two views that read it (the driver's seat looks round the cabin,
// the orbit view turns round the car) and nowhere else, through two rounds of the camera button
// and a hide and show of the HUD in every view.
TEST_F(HudControlsTest, LookPadShowsInTheViewsThatReadItOnly) {
  ui::UIManager& hud = StartDrive();
  auto padShown = [&] { return hud.UIObjects[ui::SlotIndex(HudObject::LookPad)]->ActiveSelf(); };
  EXPECT_FALSE(padShown()) << "the drive starts in the chase view";
  // Two full rounds also cover the step from the last view back to the first. Since the drive
  // starts in view 0, the view after a press is the press number modulo kCameraModes.
  for (int press = 1; press <= 2 * ui::UIManager::kCameraModes; ++press) {
    Press("Camera");
    const int view = press % ui::UIManager::kCameraModes;
    // An assert, because the expectation below is worked out from the view and would mean nothing
    // if the HUD stood in another one.
    ASSERT_EQ(hud.CameraMode(), view);
    const bool reads = view == ui::UIManager::kDriverSeatView || view == ui::UIManager::kOrbitView;
    EXPECT_EQ(padShown(), reads) << "view " << view;
    Press("ShowHideUI");
    EXPECT_FALSE(padShown()) << "hidden HUD, view " << view;
    Press("ShowHideUI");
    EXPECT_EQ(padShown(), reads) << "shown again, view " << view;
  }
}

// In the drive's orbit view a finger dragged over the screen turns the camera round the car; a
// finger held still stops the slow idle circling.
TEST_F(HudControlsTest, DragOnTheScreenTurnsTheOrbitView) {
  ui::UIManager& hud = StartDrive();
  auto* camera = world->FindObjectOfType<vehicle::VehicleCamera>();
  ASSERT_NE(camera, nullptr);
  camera->Follow(hud.target.Get());
  for (int i = 0; i < ui::UIManager::kOrbitView; ++i) Press("Camera");
  ASSERT_TRUE(camera->IsOrbitView());
  // The point the angles are measured from, 1.1 above the target's position. It is taken once, so
  // the angles hold only while the target stands still.
  const glm::vec3 focus = hud.target->GetTransform().Position() + glm::vec3(0.f, 1.1f, 0.f);
  // Degrees round the vertical axis: 0 when the camera is towards +z of the focus, 90 when it is
  // towards +x.
  auto yaw = [&] {
    const glm::vec3 d = camera->GetTransform().Position() - focus;
    return glm::degrees(std::atan2(d.x, d.z));
  };
  // The vector is normalised first, so its y is the sine of the height angle whatever the
  // distance.
  auto pitch = [&] {
    const glm::vec3 d = glm::normalize(camera->GetTransform().Position() - focus);
    return glm::degrees(std::asin(d.y));
  };
  // Takes the short way round: from 350 to 10 degrees is a turn of 20, not -340.
  auto turned = [](float from, float to) { return std::remainder(to - from, 360.f); };
  // Each event is followed by a frame so that it takes effect before the next one. The finger id
  // stays 1 throughout, which makes the events one drag.
  auto touch = [&](platform::TouchEvent::Phase phase, glm::vec2 at) {
    gui->HandleEvent(platform::TouchEvent{phase, 1, at.x, at.y});
    Frame();
  };
  Frames(3);
  const float idleFrom = yaw();
  Frame();
  EXPECT_GT(std::fabs(turned(idleFrom, yaw())), 0.1f) << "idle, the orbit view circles";

  gui->BuildFrame();
  engine::GameObject* pad = hud.UIObjects[ui::SlotIndex(HudObject::LookPad)].Get();
  const glm::vec2 centre = pad->GetComponent<gui::RectTransform>()->ScreenCenter();
  touch(platform::TouchEvent::Phase::Began, centre);
  // The starting angles for both the hold check and the drag, read once the finger is already
  // down.
  const float heldYaw = yaw(), heldPitch = pitch();
  Frames(3);
  // Idle circling turns the view by more than 0.1 degrees in a single frame, so three frames
  // within 0.001 show that it has really stopped.
  EXPECT_NEAR(turned(heldYaw, yaw()), 0.f, 1e-3f) << "a finger held on the screen holds the view";
  // 200 px across and 100 px down on a 1920x1080 window at the HUD's reference size: 20 and 10
  // pad units, one degree each.
  touch(platform::TouchEvent::Phase::Moved, centre + glm::vec2(200.f, 100.f));
  Frame();  // the drag reaches the axes at the start of the next frame
  // Only the size of the turn is checked sideways; the pitch below keeps its sign, so dragging
  // down must raise the camera.
  EXPECT_NEAR(std::fabs(turned(heldYaw, yaw())), 20.f, 0.5f);
  EXPECT_NEAR(pitch() - heldPitch, 10.f, 0.5f);
  touch(platform::TouchEvent::Phase::Ended, centre + glm::vec2(200.f, 100.f));
}

TEST_F(HudControlsTest, LiveHudAnswersTheCarAndTheSkyClockUntilItGoes) {
  ui::UIManager& hud = StartDrive();
  // The HUD is cast to each interface before comparing, because an object's address can differ
  // between its base classes.
  ASSERT_EQ(world::ICarHud::Instance(), static_cast<world::ICarHud*>(&hud));
  ASSERT_EQ(world::ISkyHud::Instance(), static_cast<world::ISkyHud*>(&hud));
  world::ICarHud::Instance()->ActiveUIButton(c::kSirine, true);
  EXPECT_EQ(ImageAt(hud, HudImage::Sirine).color, hud.colorList[2]);
  EXPECT_FALSE(world::ICarHud::Instance()->IsUIHiding());
  engine::GameObject& minimapSlot = *hud.UIObjects[ui::SlotIndex(HudObject::MinimapSlot)].Get();
  // Gives the HUD a text made here, under a name the test can look up, so the time sent through
  // the sky interface can be read back.
  hud.dayTimeText = gui::CreateText("DayTimeText", minimapSlot, "07:00", 34.f, {0.5f, 1.f}, {0.f, 26.f}, {300.f, 44.f});
  world::ISkyHud::Instance()->SetDayTimeText("18:30");
  EXPECT_EQ(TextOf("DayTimeText"), "18:30");
  // Destroys the HUD at once, with no frame in between, so both instances must already be null on
  // the next line. The references taken above, hud among them, are dead from here on.
  world->DestroyImmediate(hud.GetGameObject());
  EXPECT_EQ(world::ICarHud::Instance(), nullptr) << "a car without a HUD skips its calls";
  EXPECT_EQ(world::ISkyHud::Instance(), nullptr);
}

TEST_F(HudControlsTest, ClockButtonsSetTheTimeAndClose) {
  StartDrive();
  // The sky clock, stopped. Before each button it shows a phase other than the one the button
  // asks for, so every time the HUD sends it starts a blend; `times` holds each time it took.
  auto& sky = world->CreateObject("DayNightCycles").AddComponent<world::DayNightCycles>();
  // With the day stopped, the clock's time can change only through the HUD or the test itself.
  sky.daySpeed = 0;
  std::vector<float> times;
  // Noon serves as the other phase, except when noon is what the button asks for; then it is
  // midnight.
  auto showOtherPhase = [&](float asked) { sky.SetTimeImmediate(asked == 43200.f ? 0.f : 43200.f); };
  // Adds a time only while a blend is running, so the length of the list tells whether the HUD
  // sent anything at all.
  auto record = [&] {
    if (sky.IsTransition()) times.push_back(sky.CurrentTime());
  };
  // Seconds since midnight: 07:00, 12:00, 17:00 and 22:00, in the order of kClockButtons.
  const float expected[4] = {25200.f, 43200.f, 61200.f, 79200.f};
  for (int i = 0; i < 4; ++i) {
    showOtherPhase(expected[i]);
    Tap(std::string(obj::kClockButton));
    ASSERT_TRUE(IsOpen(obj::kClockPanel));
    Tap(std::string(obj::kClockButtons[i]));
    record();
    EXPECT_FALSE(IsOpen(obj::kClockPanel));
    // Has to come before times.back(), which is undefined on an empty list.
    ASSERT_EQ(times.size(), static_cast<size_t>(i + 1));
    EXPECT_FLOAT_EQ(times.back(), expected[i]);
  }
  showOtherPhase(0.f);
  Tap(std::string(obj::kClockButton));
  // An index beyond the four buttons falls back to time 0 and still closes the panel. The clock
  // stood at noon, so the change shows up as a blend.
  Hud()->ChangeDayCycles(7);
  record();
  EXPECT_FLOAT_EQ(times.back(), 0.f);
  EXPECT_FALSE(IsOpen(obj::kClockPanel));
  // Jumping to noon must also end the blend from the previous step, or the record below would add
  // a sixth time.
  showOtherPhase(0.f);
  Tap(std::string(obj::kClockButton));
  Tap(std::string(obj::kClockCloseButton));
  record();
  EXPECT_FALSE(IsOpen(obj::kClockPanel));
  // Four buttons and the out-of-range index make five; closing the panel with its own button sends
  // no time.
  EXPECT_EQ(times.size(), 5u);
}

// The clock panel's analogue clock reads the sky clock, the one the HUD's "HH:MM" comes from, so
// the two never disagree: at 15:30 the hour hand stands at 465 degrees (105 after a turn) and the
// minute hand at 180, clockwise from 12 on screen, and both keep up as the sky's day runs.
TEST_F(HudControlsTest, AnalogueClockShowsTheSkyClocksTime) {
  StartDrive();
  auto& sky = world->CreateObject("DayNightCycles").AddComponent<world::DayNightCycles>();
  sky.daySpeed = 0;
  // 15.5 hours are 930 minutes, and at 6 degrees each the minute hand has gone 5580 degrees, which
  // is 15 turns and 180.
  sky.SetTimeImmediate(15.5f * 3600.f);
  Tap(std::string(obj::kClockButton));
  ASSERT_TRUE(IsOpen(obj::kClockPanel));
  ASSERT_TRUE(IsOpen(obj::kClockFace));
  engine::GameObject& hour = *Find(obj::kClockHourHand);
  engine::GameObject& minute = *Find(obj::kClockMinuteHand);
  // Clockwise degrees from 12 of a hand turned about -z.
  auto clockwise = [](const engine::GameObject& hand) {
    // For a turn about z alone, z and w are the sine and cosine of half the angle, hence the
    // doubling; the minus makes clockwise positive. The remainder is needed because q and -q are
    // the same rotation but give angles 360 degrees apart.
    const glm::quat q = hand.GetTransform().LocalRotation();
    return std::remainder(-glm::degrees(2.f * std::atan2(q.z, q.w)), 360.f);
  };
  // Wraps the difference, not the angle. The minute hand at 180 sits on the edge of the range and
  // may read as -180; the difference of -360 then becomes 0.
  auto wrap = [](float degrees) { return std::remainder(degrees, 360.f); };
  EXPECT_NEAR(wrap(clockwise(hour) - 105.f), 0.f, 0.05f);
  EXPECT_NEAR(wrap(clockwise(minute) - 180.f), 0.f, 0.05f);
  // What the player sees: the hour hand's bar lies right of the centre and a little below it.
  gui->BuildFrame();
  auto centre = [](const engine::GameObject& go) { return go.GetComponent<gui::RectTransform>()->ScreenCenter(); };
  const glm::vec2 along =
      glm::normalize(centre(*Find(std::string(obj::kClockHourHand) + "Bar")) - centre(*Find(obj::kClockFace)));
  // At 105 degrees the direction is about 0.97 to the right and 0.26 down.
  const float a = glm::radians(105.f);
  EXPECT_NEAR(along.x, std::sin(a), 0.02f);
  EXPECT_NEAR(along.y, -std::cos(a), 0.02f);  // screen y runs down

  sky.daySpeed = 600;  // ten game minutes a second
  // Ninety frames are 1.5 s, or about 900 game seconds, so the clock runs from 15:30 to roughly
  // 15:45. The check after the loop asks for more than 800 to leave some slack.
  for (int frame = 0; frame < 90; ++frame) {
    Frame();
    const float seconds = sky.CurrentTime();
    SCOPED_TRACE(seconds);
    // The clock gains ten game seconds a frame, which moves the hour hand about 0.083 degrees and
    // the minute hand 1 degree. Both tolerances are smaller than that, so a hand one frame late
    // fails.
    EXPECT_NEAR(wrap(clockwise(hour) - seconds / 3600.f * 30.f), 0.f, 0.05f);
    EXPECT_NEAR(wrap(clockwise(minute) - seconds / 60.f * 6.f), 0.f, 0.1f);
  }
  EXPECT_GT(sky.CurrentTime(), 15.5f * 3600.f + 800.f) << "the sky's day ran";
}

// The expected angles lie on a straight line, 1440 degrees less 10.8 for each point of
// sensitivity: at 50 that is 1440 - 540 = 900, at 100 it is 360.
TEST_F(HudControlsTest, WheelTurnFollowsSensitivity) {
  const struct {
    int sensitivity;
    float degrees;
  } cases[] = {{100, 360.f}, {50, 900.f}, {0, 1440.f}};
  for (const auto& c : cases) {
    // The preference is set before the drive starts, and each case starts a new drive and looks
    // the wheel up again.
    prefs.SetInt("Sensitivity", c.sensitivity);
    StartDrive();
    auto* wheel = Find("SteeringWheel")->GetComponent<input::SteeringWheel>();
    ASSERT_NE(wheel, nullptr);
    EXPECT_FLOAT_EQ(wheel->MaximumAngle(), c.degrees) << c.sensitivity;
  }
}

TEST_F(HudControlsTest, ButtonSteeringLayoutDrivesTheSteeringAxis) {
  // Set before StartDrive so that the drive comes up with the button layout.
  prefs.SetInt("SteerMode", 1);
  StartDrive();
  gui->BuildFrame();
  EXPECT_TRUE(IsOpen("SteerButtonLayout"));
  engine::GameObject* right = Find("SteerRightButton");
  ASSERT_NE(right, nullptr);
  const glm::vec2 p = right->GetComponent<gui::RectTransform>()->ScreenCenter();
  // Finger 3 goes down here and the same id must be lifted below, or the button would stay held.
  gui->HandleEvent(platform::TouchEvent{platform::TouchEvent::Phase::Began, 3, p.x, p.y});
  // Two frames, since a touch reaches the axes only at the start of the frame after the one that
  // handles it. The same wait follows the release.
  Frame();
  Frame();
  EXPECT_FLOAT_EQ(input::Input::GetAxis("Horizontal"), 1.f);
  gui->HandleEvent(platform::TouchEvent{platform::TouchEvent::Phase::Ended, 3, p.x, p.y});
  Frame();
  Frame();
  EXPECT_FLOAT_EQ(input::Input::GetAxis("Horizontal"), 0.f);
}

// A canvas pixel is 0.58 / 1160 = 0.0005 m. The canvas centre maps to the origin and y flips from
// down to up, so the top left corner lands at x = -580 * 0.0005 = -0.29 and y = 165 * 0.0005 =
// 0.0825.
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
