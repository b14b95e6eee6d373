/*
 * Builds the driving HUD in code under one canvas object and files its parts in the UIManager it
 * adds there. Small helpers make the recurring pieces (labels, control buttons, pedals, modal
 * panels, gauges, the clock face); BuildDriveHud places them and records them in lists, several of
 * them indexed by slot enums and sized before they are written. Creation order doubles as draw
 * order, so the dashboard is made early, the panels late, and the look pad is moved to the back by
 * hand. Offsets run right and down from the anchor, so a negative y goes up.
 */
#include "ui/DriveHud.h"

#include "ui/ConvoyPanel.h"

#include <algorithm>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/World.h"
#include "flow/PrefKeys.h"
#include "flow/Prefs.h"
#include "gui/Button.h"
#include "gui/Canvas.h"
#include "gui/Image.h"
#include "gui/RectTransform.h"
#include "gui/Text.h"
#include "gui/Widgets.h"
#include "input/ControlNames.h"
#include "input/OnScreenButton.h"
#include "input/SteeringWheel.h"
#include "input/TouchPad.h"
#include "ui/Clock.h"
#include "ui/HudButtonImage.h"
#include "ui/HudSlots.h"
#include "ui/HudTexts.h"

namespace ui {

namespace {

using engine::GameObject;
using engine::Ref;
using glm::vec2;
namespace ctl = input::controls;

constexpr float kButton = 104.f;  // canvas units, a round equipment button
constexpr float kGap = 14.f;

const render::Color32 kWhite{255, 255, 255, 255};
const render::Color32 kIconOff{236, 241, 247, 255};
const render::Color32 kAmber{255, 196, 0, 255};
const render::Color32 kSirenBlue{70, 160, 255, 255};
const render::Color32 kGreen{80, 224, 120, 255};
const render::Color32 kLampOff{58, 66, 78, 255};
const render::Color32 kPanelColor{16, 24, 34, 235};
const render::Color32 kPrimary{30, 98, 200, 255};
const render::Color32 kSecondary{70, 82, 98, 255};
const render::Color32 kReward{32, 150, 82, 255};
const render::Color32 kGold{255, 214, 64, 255};
const render::Color32 kSubtle{170, 188, 206, 255};

// Gives HUD text its shared defaults: a single bold line with a shadow, centred vertically. The
// returned reference lets a caller undo a default, as the panel body texts do with bold and the
// win title does with wrap.
gui::Text& Label(const std::string& name, GameObject& parent, const std::string& text, float size, vec2 anchor,
                 vec2 offset, vec2 box, gui::HorizontalAlign h = gui::HorizontalAlign::Center) {
  gui::Text& t = gui::CreateText(name, parent, text, size, anchor, offset, box);
  t.horizontal = h;
  t.vertical = gui::VerticalAlign::Middle;
  t.wrap = false;
  t.bold = true;
  t.shadowColor = render::Color32{0, 0, 0, 170};
  return t;
}

// A round button carrying an on-screen control; returns its picture (what the HUD lights).
HudButtonImage& ControlButton(const std::string& name, GameObject& parent, const std::string& icon,
                              std::string_view control, vec2 anchor, vec2 offset, float size = kButton) {
  GameObject& go = gui::CreateUIObject(name, parent, anchor, offset, {size, size});
  auto& image = go.AddComponent<HudButtonImage>();
  image.sprite = icon;
  image.color = kIconOff;
  // An empty control name leaves the button without an input component. The menu and clock buttons
  // rely on this and get a gui::Button with a click listener instead.
  if (!control.empty()) go.AddComponent<input::OnScreenButton>().buttonName = std::string(control);
  return image;
}

// A pedal: a tall plate holding the axis (and its button) while a finger is on it.
HudButtonImage& Pedal(const std::string& name, GameObject& parent, const std::string& icon, std::string_view axis,
                      vec2 offset, vec2 size) {
  GameObject& go = gui::CreateUIObject(name, parent, {1.f, 1.f}, offset, size);
  auto& image = go.AddComponent<HudButtonImage>();
  image.sprite = icon;
  image.color = kWhite;
  image.plateSprite = "pedal_plate";
  image.plateSliced = true;
  image.iconInset = 0.12f;
  auto& button = go.AddComponent<input::OnScreenButton>();
  button.axisName = std::string(axis);
  // The same control name feeds both the axis and the button, so one touch on the pedal counts as
  // either.
  button.buttonName = std::string(axis);
  return image;
}

gui::Button& PanelButton(const std::string& name, GameObject& parent, const std::string& label, vec2 offset, vec2 size,
                         render::Color32 color) {
  gui::Button& b = gui::CreateButton(name, parent, "panel_white", {0.5f, 0.5f}, offset, size, label);
  // Relies on gui::CreateButton putting the Image on the button's own object. The label is
  // searched for among the children and skipped when there is none.
  auto* image = b.GetGameObject().GetComponent<gui::Image>();
  image->type = gui::Image::Type::Sliced;
  image->sliceScale = 0.7f;
  image->color = color;
  if (auto* text = b.GetGameObject().GetComponentInChildren<gui::Text>()) {
    text->bold = true;
    // The text follows the button's height up to a ceiling: a 76 unit button gets 76 * 0.42 =
    // 31.9, while a 96 unit one would get 40.3 and is held at 34.
    text->fontSize = std::min(size.y * 0.42f, 34.f);
  }
  return b;
}

// The video picture on the corner of a button that pays with a rewarded video.
void AdBadge(gui::Button& button) {
  // The offset pushes the badge 16 units out past the button's top right corner. It takes no
  // touches, so a tap on the picture still goes to the button underneath.
  gui::Image& badge =
      gui::CreateImage("AdBadge", button.GetGameObject(), "ad_video", {1.f, 0.f}, {16.f, -16.f}, {52.f, 52.f});
  badge.raycastTarget = false;
}

// A centred modal panel with a title; hidden until something opens it.
GameObject& Panel(const std::string& name, GameObject& canvas, const std::string& title, vec2 size) {
  gui::Image& bg = gui::CreateImage(name, canvas, "panel_white", {0.5f, 0.5f}, {0.f, -20.f}, size);
  bg.type = gui::Image::Type::Sliced;
  bg.color = kPanelColor;
  GameObject& go = bg.GetGameObject();
  // Band and title share the top 92 units, and content placed from the panel's centre has to stay
  // below them. In a panel 500 high the top edge is at y = -250, so the band ends at -158.
  gui::Image& band = gui::CreateImage(name + "Band", go, "panel_white", {0.5f, 0.f}, {0.f, 0.f}, {size.x, 92.f});
  band.type = gui::Image::Type::Sliced;
  band.color = kPrimary;
  band.raycastTarget = false;
  Label(name + "Title", go, title, 44.f, {0.5f, 0.f}, {0.f, 0.f}, {size.x - 40.f, 92.f});
  // Hidden before the callers add their content, so the panel is filled while inactive and has to
  // be activated to be seen.
  go.SetActive(false);
  return go;
}

// A gauge group: dial face, a needle turned about the dial's centre, and its read-out.
struct Gauge {
  // Plain pointers that own nothing; they only carry the parts from MakeGauge to the lists in
  // BuildDriveHud.
  GameObject* group;
  GameObject* needle;
  gui::Text* text;
};

Gauge MakeGauge(const std::string& name, GameObject& panel, const std::string& dial, vec2 offset, float size,
                float needleRest, const std::string& needleName, const std::string& textName, float textSize,
                float textY) {
  GameObject& group = gui::CreateUIObject(name, panel, {0.5f, 0.5f}, offset, {size, size});
  gui::Image& face = group.AddComponent<gui::Image>();
  face.sprite = dial;
  face.raycastTarget = false;
  // The HUD sets the needle object's angle; the artwork's rest direction sits one level below.
  GameObject& needle = gui::CreateUIObject(needleName, group, {0.5f, 0.5f}, {0.f, 0.f}, {0.f, 0.f});
  GameObject& rest = gui::CreateUIObject(needleName + "Rest", needle, {0.5f, 0.5f}, {0.f, 0.f}, {0.f, 0.f});
  // The fixed turn lives on this child so that overwriting the parent's angle cannot lose it: the
  // fuel needle keeps its -50 degrees whatever is written one level up.
  rest.GetTransform().SetLocalRotation(glm::angleAxis(glm::radians(needleRest), glm::vec3(0.f, 0.f, 1.f)));
  gui::Image& art =
      gui::CreateImage(needleName + "Art", rest, "needle", {0.5f, 0.5f}, {0.f, 0.f}, {size * 0.9f, size * 0.9f});
  art.raycastTarget = false;
  gui::Text& text = Label(textName, group, "0", textSize, {0.5f, 0.5f}, {0.f, textY}, {size * 0.7f, textSize * 1.3f});
  text.richText = true;
  // Shrinks dial, needle and read-out together, so the sizes passed in are those before scaling:
  // the 240 unit fuel dial ends up 192 wide and the 330 unit speed dial 264.
  group.GetTransform().SetLocalScale(glm::vec3(0.8f));
  return {&group, &needle, &text};
}

// An analogue clock face with hour ticks and two hands that follow the sky clock. Each hand
// turns on an object at the face's centre; its bar sits above that centre, so it points to 12
// at rest.
void AnalogueClock(GameObject& parent, vec2 offset, float size) {
  gui::Image& face =
      gui::CreateImage(std::string(hudobj::kClockFace), parent, "plate_round", {0.5f, 0.5f}, offset, {size, size});
  face.raycastTarget = false;
  GameObject& faceObj = face.GetGameObject();
  for (int hour = 0; hour < 12; ++hour) {
    // Each mark hangs on its own spoke, a zero-sized object at the centre turned 30 degrees per
    // hour about -z and therefore clockwise. Hour 3 is turned 90 degrees and lands on the right.
    // The mark itself is only moved up by r, which is 80 units on a 200 unit face.
    const float a = glm::radians(30.f * static_cast<float>(hour));
    const float r = size * 0.4f;
    const bool quarter = hour % 3 == 0;
    GameObject& spoke = gui::CreateUIObject("ClockTick", faceObj, {0.5f, 0.5f}, {0.f, 0.f}, {0.f, 0.f});
    spoke.GetTransform().SetLocalRotation(glm::angleAxis(a, glm::vec3(0.f, 0.f, -1.f)));
    gui::Image& tick = gui::CreateImage("ClockTickMark", spoke, "", {0.5f, 0.5f}, {0.f, -r},
                                        {quarter ? 8.f : 4.f, quarter ? 22.f : 14.f});
    tick.color = kWhite;
    tick.raycastTarget = false;
  }
  auto hand = [&](std::string_view name, float length, float width, render::Color32 color) -> GameObject& {
    GameObject& pivot = gui::CreateUIObject(std::string(name), faceObj, {0.5f, 0.5f}, {0.f, 0.f}, {0.f, 0.f});
    // Adding back half the width lets the bar run slightly past its pivot. On the 200 unit face
    // the hour hand is 54 long and 10 wide, so its centre lies at -27 + 5 = -22 and it reaches
    // from 49 above the pivot to 5 below it.
    gui::Image& bar = gui::CreateImage(std::string(name) + "Bar", pivot, "", {0.5f, 0.5f},
                                       {0.f, -length * 0.5f + width * 0.5f}, {width, length});
    bar.color = color;
    bar.raycastTarget = false;
    return pivot;
  };
  GameObject& hourHand = hand(hudobj::kClockHourHand, size * 0.27f, 10.f, kWhite);
  GameObject& minuteHand = hand(hudobj::kClockMinuteHand, size * 0.40f, 6.f, kAmber);
  // Made after both hands so that it covers the point where they cross.
  gui::Image& hub = gui::CreateImage("ClockHub", faceObj, "plate_round", {0.5f, 0.5f}, {0.f, 0.f}, {18.f, 18.f});
  hub.color = kAmber;
  hub.raycastTarget = false;
  auto& clock = faceObj.AddComponent<Clock>();
  clock.hourHand = hourHand;
  clock.minuteHand = minuteHand;
  // Replaces Clock's default x axis, which would tip the hands out of the screen plane. About -z a
  // growing angle runs clockwise, the same sense in which the ticks were laid out.
  clock.axis = {0.f, 0.f, -1.f};
}

}  // namespace

// Each call adds another UIManager and another full set of objects, so a canvas should be passed
// in once. The returned reference is to the component on canvasRoot and lives no longer than that
// object.
UIManager& BuildDriveHud(GameObject& canvasRoot) {
  // A root without a Canvas still gets the whole HUD; only the scaling setup is skipped.
  if (auto* canvas = canvasRoot.GetComponent<gui::Canvas>()) {
    canvas->scaling.mode = gui::ScaleMode::Expand;
    canvas->scaling.referenceResolution = kHudReference;
  }
  UIManager& hud = canvasRoot.AddComponent<UIManager>();
  // Sized up front because group() stores by index, and the slots are not filled one after another
  // from the front.
  hud.UIObjects.resize(SlotCount<HudObject>());
  // Makes a group directly under the canvas and records it in its slot. Using one slot twice would
  // replace the recorded entry while the first object stayed in the scene.
  auto group = [&](HudObject slot, const std::string& name, vec2 anchor, vec2 offset, vec2 size) -> GameObject& {
    GameObject& go = gui::CreateUIObject(name, canvasRoot, anchor, offset, size);
    hud.UIObjects[SlotIndex(slot)] = go;
    return go;
  };

  // Entry 0 is the unlit colour and the only one in which the two palettes differ: near white for
  // the button icons, dark grey for the dashboard lamps. The last two entries are the same green.
  hud.colorList = {kIconOff, kAmber, kSirenBlue, kGreen, kGreen};
  hud.colorListDB = {kLampOff, kAmber, kSirenBlue, kGreen, kGreen};
  hud.brakeSprites = {"brake_pedal", "brake_pedal"};
  hud.gasSprites = {"gas_pedal", "gas_pedal"};
  hud.gearDRSprites = {"gear_d", "gear_r"};
  hud.sirineSprites = {"siren", "siren", "siren", "siren"};
  // Entries 3 to 5 repeat 0 to 2, so an index three higher shows the same picture.
  hud.lightSprites = {"headlamp_off", "headlamp", "headlamp_high", "headlamp_off", "headlamp", "headlamp_high"};
  hud.claxonSprites = {"horn", "horn"};
  hud.spionSprites = {"mirror", "mirror"};
  hud.showHideSprites = {"eye", "eye_off"};
  // The entries must exist before image() and the lamp loop below store into them by index.
  hud.uiImages.resize(SlotCount<HudImage>());
  hud.uiImagesDB.resize(SlotCount<HudLamp>());
  auto image = [&](HudImage slot, HudButtonImage& img) { hud.uiImages[SlotIndex(slot)] = &img; };

  // ---- the dashboard cluster (bottom centre); created first so panels draw over it
  GameObject& mainPanel = group(HudObject::DashboardPanel, std::string(hudobj::kDashboardPanel), {0.5f, 1.f},
                                {0.f, -6.f}, kDashboardPanelSize);
  // Anchor, offset and size equal those of the main panel, so the two coincide and the speed dial
  // at x = 0 falls midway between the fuel and gear dials at -400 and 400. The speed dial hangs on
  // this panel, so hiding the main panel alone leaves it in place.
  GameObject& textPanel = group(HudObject::DashboardTextPanel, std::string(hudobj::kDashboardTextPanel), {0.5f, 1.f},
                                {0.f, -6.f}, kDashboardPanelSize);
  hud.UIMainPanel = mainPanel;
  hud.UITextPanel = textPanel;
  Gauge fuel = MakeGauge("FuelGauge", mainPanel, "dial_fuel", {-400.f, 40.f}, 240.f, -50.f,
                         std::string(hudobj::kFuelNeedle), std::string(hudobj::kFuelText), 34.f, 72.f);
  Gauge gear = MakeGauge("GearGauge", mainPanel, "dial_gear", {400.f, 40.f}, 240.f, 40.f,
                         std::string(hudobj::kGearNeedle), std::string(hudobj::kGearText), 40.f, 72.f);
  Gauge speed = MakeGauge("SpeedGauge", textPanel, "dial_speed", {0.f, 0.f}, 330.f, 125.f,
                          std::string(hudobj::kSpeedNeedle), std::string(hudobj::kSpeedText), 60.f, 104.f);
  // The row is scaled by the same 0.8 as the dials. Lamps set 50 units apart therefore end up 40
  // apart, and the turn signals at 300 sit 240 from the middle.
  GameObject& lamps = gui::CreateUIObject("DashboardLamps", mainPanel, {0.5f, 0.5f}, {0.f, 120.f}, {700.f, 48.f});
  lamps.GetTransform().SetLocalScale(glm::vec3(0.8f));
  {
    // Left signal, hazard, siren on the left of the speed dial; wiper, head lamps, right signal on its right.
    struct LampSpot {
      HudLamp slot;
      const char* sprite;
      float x;
    };
    const LampSpot spots[] = {{HudLamp::SeinL, "signal_left", -300.f}, {HudLamp::SeinR, "signal_right", 300.f},
                              {HudLamp::Hazard, "hazard", -250.f},     {HudLamp::Sirine, "siren", -200.f},
                              {HudLamp::Wiper, "wipers", 200.f},       {HudLamp::Light, "headlamp_off", 250.f}};
    for (const LampSpot& spot : spots) {
      gui::Image& lamp = gui::CreateImage(std::string("DashboardLamp ") + spot.sprite, lamps, spot.sprite, {0.5f, 0.5f},
                                          {spot.x, 0.f}, {44.f, 44.f});
      lamp.color = kLampOff;
      lamp.raycastTarget = false;
      // Filed by slot, so the order of spots does not matter. A HudLamp slot without a spot would
      // keep the empty entry made by the resize above.
      hud.uiImagesDB[SlotIndex(spot.slot)] = &lamp;
    }
  }
  // In HudGauge order; the gauge groups are followed by the lamp row.
  static_assert(SlotIndex(HudGauge::Fuel) == 0 && SlotIndex(HudGauge::Gear) == 1 && SlotIndex(HudGauge::Speed) == 2);
  hud.dashboardObjs = {*fuel.group, *gear.group, *speed.group, lamps};
  hud.dashboardText = {fuel.text, gear.text, speed.text};
  // Takes the outer needle objects. The rest objects below them stay out of the list, because
  // their angle must not change.
  hud.dashboardTrans = {*fuel.needle, *gear.needle, *speed.needle};
  fuel.text->SetText("0");
  // MakeGauge starts its read-outs at "0"; the gear one begins at 1 instead.
  gear.text->SetText("1");

  // ---- top left: coins, rank, mode, reset
  {
    GameObject& stats = group(HudObject::StatsPanel, "StatsPanel", {0.f, 0.f}, {24.f, 20.f}, {380.f, 124.f});
    gui::Image& bg = stats.AddComponent<gui::Image>();
    bg.sprite = "panel";
    bg.type = gui::Image::Type::Sliced;
    bg.color = render::Color32{16, 24, 34, 190};
    bg.raycastTarget = false;
    gui::Image& coin = gui::CreateImage("CoinIcon", stats, "coin", {0.f, 0.f}, {16.f, 12.f}, {52.f, 52.f});
    coin.raycastTarget = false;
    gui::Text& coins = Label(std::string(hudobj::kCoinText), stats, "0", 42.f, {0.f, 0.f}, {80.f, 10.f}, {280.f, 56.f},
                             gui::HorizontalAlign::Left);
    coins.color = kGold;
    gui::Text& rank = Label(std::string(hudobj::kRankText), stats, "", 28.f, {0.f, 0.f}, {18.f, 72.f}, {344.f, 40.f},
                            gui::HorizontalAlign::Left);
    rank.color = kSubtle;
    hud.playerStatTexts = {coins, rank};
    GameObject& mode = group(HudObject::ModeGroup, "ModeGroup", {0.f, 0.f}, {28.f, 150.f}, {380.f, 40.f});
    gui::Text& modeText = Label(std::string(hudobj::kModeText), mode, "", 26.f, {0.f, 0.f}, {0.f, 0.f}, {380.f, 40.f},
                                gui::HorizontalAlign::Left);
    // This text is entry 0 of modeTexts; the pause panel further down appends its own as entry 1.
    hud.modeTexts.push_back(modeText);
    // The mode line ends at 150 + 40 = 190, and one 14 unit gap below it gives y = 204.
    GameObject& reset = group(HudObject::ResetGroup, "ResetGroup", {0.f, 0.f}, {24.f, 204.f}, {kButton, kButton});
    image(HudImage::Reset, ControlButton("ResetButton", reset, "reset", ctl::kReset, {0.f, 0.f}, {0.f, 0.f}));
  }

  // ---- top centre: the equipment row
  {
    const float small = 74.f;
    // Starts at the left end of a row centred on the screen: seven large buttons, three small ones
    // and the nine gaps between them make 728 + 222 + 126 = 1076 units, so x begins at -538.
    // Adding or removing a button means changing these counts, or the row goes off centre.
    float x = -(7.f * kButton + 3.f * small + 9.f * kGap) * 0.5f;
    // Returns the centre of the next button and moves x past that button and a gap. The calls must
    // therefore run from left to right, one per button: the siren gets -486, the first tone -383,
    // and the mirror at the far end 486.
    auto next = [&](float w) {
      const float centre = x + w * 0.5f;
      x += w + kGap;
      return centre;
    };
    // The groups of this row have no size and share one anchor and offset, so the centres from
    // next() are measured from the same point whichever group a button belongs to.
    GameObject& siren = group(HudObject::SirineGroup, "SirineGroup", {0.5f, 0.f}, {0.f, 24.f}, {0.f, 0.f});
    image(HudImage::Sirine,
          ControlButton("SirineButton", siren, "siren", ctl::kSirine, {0.5f, 0.f}, {next(kButton), 0.f}));
    const std::string_view tones[3] = {ctl::kClaxon1, ctl::kClaxon2, ctl::kClaxon3};
    for (int i = 0; i < 3; ++i) {
      // The small buttons are lowered by (104 - 74) / 2 = 15 units to line up with the middle of
      // the large ones.
      HudButtonImage& tone = ControlButton("Claxon" + std::to_string(i + 1) + "Button", siren, "", tones[i],
                                           {0.5f, 0.f}, {next(small), (kButton - small) * 0.5f}, small);
      // These buttons have no icon, so the picture colour is made fully transparent and the number
      // laid on top tells the tones apart.
      tone.color = render::Color32{0, 0, 0, 0};
      Label("Claxon" + std::to_string(i + 1) + "Label", tone.GetGameObject(), std::to_string(i + 1), 34.f, {0.5f, 0.5f},
            {0.f, 0.f}, {small, small});
    }
    GameObject& lamp = group(HudObject::LampGroup, "LampGroup", {0.5f, 0.f}, {0.f, 24.f}, {0.f, 0.f});
    image(HudImage::Light,
          ControlButton("LightButton", lamp, "headlamp_off", ctl::kLight, {0.5f, 0.f}, {next(kButton), 0.f}));
    // Both turn signals and the hazard button share one group, so switching that group shows or
    // hides the three together.
    GameObject& signals = group(HudObject::SignalGroup, "SignalGroup", {0.5f, 0.f}, {0.f, 24.f}, {0.f, 0.f});
    image(HudImage::SeinL,
          ControlButton("SeinLeftButton", signals, "signal_left", ctl::kSeinLeft, {0.5f, 0.f}, {next(kButton), 0.f}));
    image(HudImage::Hazard,
          ControlButton("HazardButton", signals, "hazard", ctl::kHazard, {0.5f, 0.f}, {next(kButton), 0.f}));
    image(HudImage::SeinR, ControlButton("SeinRightButton", signals, "signal_right", ctl::kSeinRight, {0.5f, 0.f},
                                         {next(kButton), 0.f}));
    GameObject& wiper = group(HudObject::WiperGroup, "WiperGroup", {0.5f, 0.f}, {0.f, 24.f}, {0.f, 0.f});
    image(HudImage::Wiper,
          ControlButton("WiperButton", wiper, "wipers", ctl::kWiper, {0.5f, 0.f}, {next(kButton), 0.f}));
    // Only the button is switched off below, not this group, so it is the button's own object that
    // has to be activated to show it. Its place in the row has been handed out either way, and the
    // other buttons do not shift.
    GameObject& mirror = group(HudObject::SpionGroup, "SpionGroup", {0.5f, 0.f}, {0.f, 24.f}, {0.f, 0.f});
    HudButtonImage& spion =
        ControlButton("SpionButton", mirror, "mirror", ctl::kSpion, {0.5f, 0.f}, {next(kButton), 0.f});
    image(HudImage::Spion, spion);
    // Offered in the driver's-seat view only.
    spion.GetGameObject().SetActive(false);
  }

  // ---- top right: menu, clock, camera views, show/hide
  {
    GameObject& menu = group(HudObject::MenuGroup, "MenuGroup", {1.f, 0.f}, {-24.f, 24.f}, {kButton, kButton});
    HudButtonImage& menuImage =
        ControlButton(std::string(hudobj::kMenuButton), menu, "menu", "", {0.f, 0.f}, {0.f, 0.f});
    // The listener holds a Ref and asks it for the UIManager at each click, so a click does
    // nothing when the Ref yields null.
    menuImage.GetGameObject().AddComponent<gui::Button>().onClick.AddListener([ref = Ref<UIManager>(hud)] {
      if (UIManager* h = ref.Get()) h->ShowHideMainMenu();
    });
    GameObject& clock =
        group(HudObject::ClockGroup, "ClockGroup", {1.f, 0.f}, {-24.f - kButton - kGap, 24.f}, {kButton, kButton});
    HudButtonImage& clockImage =
        ControlButton(std::string(hudobj::kClockButton), clock, "clock", "", {0.f, 0.f}, {0.f, 0.f});
    clockImage.GetGameObject().AddComponent<gui::Button>().onClick.AddListener([ref = Ref<UIManager>(hud)] {
      if (UIManager* h = ref.Get()) h->ShowHideClockMode();
    });
    // Menu, clock, show/hide and camera form a two by two grid with a step of 104 + 14 = 118.
    // Clock and camera share x = -142; show/hide and camera share y = 142. The camera group is 44
    // units taller than its button, which leaves room for the 40 unit caption and a gap of 4.
    GameObject& camera = group(HudObject::CameraGroup, "CameraGroup", {1.f, 0.f},
                               {-24.f - kButton - kGap, 24.f + kButton + kGap}, {kButton, kButton + 44.f});
    image(HudImage::Camera, ControlButton("CameraButton", camera, "camera", ctl::kCamera, {0.5f, 0.f}, {0.f, 0.f}));
    hud.cameraModeText =
        &Label(std::string(hudobj::kCameraModeText), camera, "1/5", 30.f, {0.5f, 1.f}, {0.f, 0.f}, {kButton, 40.f});
    GameObject& showHide = group(HudObject::ShowHideGroup, "ShowHideGroup", {1.f, 0.f}, {-24.f, 24.f + kButton + kGap},
                                 {kButton, kButton});
    image(HudImage::ShowHide,
          ControlButton("ShowHideButton", showHide, "eye", ctl::kShowHideUI, {0.f, 0.f}, {0.f, 0.f}));
  }

  // ---- look-around pad (centre of the screen, behind the controls): the driver's seat turns
  // the head with its sideways drag, the orbit view turns and tilts the camera round the car.
  {
    GameObject& pad = group(HudObject::LookPad, "LookPad", {0.5f, 0.5f}, {0.f, -60.f}, {900.f, 420.f});
    gui::Image& area = pad.AddComponent<gui::Image>();
    // Invisible, but unlike the decorative images it keeps its raycastTarget setting, because the
    // TouchPad needs an area that touches can hit.
    area.color = render::Color32{0, 0, 0, 0};
    pad.AddComponent<input::TouchPad>();
    // Moved behind its siblings, since the pad covers 900 by 420 units in the middle of the screen
    // and would otherwise lie over controls made before it.
    pad.GetTransform().SetSiblingIndex(0);
  }

  // ---- bottom left: the three steering layouts
  {
    GameObject& steer = group(HudObject::SteerGroup, "SteerGroup", {0.f, 1.f}, {30.f, -24.f}, {420.f, 420.f});
    // 0: the on-screen wheel with the horn in its hub.
    GameObject& wheelLayout = gui::CreateUIObject("SteerWheelLayout", steer, {0.f, 1.f}, {0.f, 0.f}, {400.f, 400.f});
    gui::Image& plate = wheelLayout.AddComponent<gui::Image>();
    plate.sprite = "plate_round";
    plate.raycastTarget = false;
    gui::Image& wheelArt =
        gui::CreateImage("SteeringWheel", wheelLayout, "steering_wheel", {0.5f, 0.5f}, {0.f, 0.f}, {364.f, 364.f});
    auto& wheel = wheelArt.GetGameObject().AddComponent<input::SteeringWheel>();
    // The saved sensitivity is read once, while the HUD is built. A preference changed later needs
    // its own SetMaximumAngle call to reach the wheel.
    wheel.SetMaximumAngle(input::SteeringWheel::MaximumAngleForSensitivity(
        static_cast<float>(flow::Prefs::Get(flow::prefkeys::kSensitivity))));
    // The horn appears in each of the three layouts with the same control name, but each picture
    // has its own HudImage slot, so lighting the horn means covering three slots.
    image(HudImage::ClaxonWheel,
          ControlButton("ClaxonButton", wheelLayout, "horn", ctl::kClaxon, {0.5f, 0.5f}, {0.f, 0.f}, 120.f));
    // 1: left and right buttons with the horn above them.
    GameObject& buttonLayout = gui::CreateUIObject("SteerButtonLayout", steer, {0.f, 1.f}, {0.f, 0.f}, {460.f, 400.f});
    // Both arrows hold the same axis with opposite signs, -1 for left and 1 for right, and set no
    // button name. The left one is 200 wide and the right one starts at 230, which leaves 30
    // between them.
    for (int side = 0; side < 2; ++side) {
      GameObject& go = gui::CreateUIObject(side == 0 ? "SteerLeftButton" : "SteerRightButton", buttonLayout, {0.f, 1.f},
                                           {side == 0 ? 0.f : 230.f, 0.f}, {200.f, 200.f});
      auto& img = go.AddComponent<HudButtonImage>();
      img.sprite = side == 0 ? "arrow_left" : "arrow_right";
      img.color = kIconOff;
      auto& b = go.AddComponent<input::OnScreenButton>();
      b.axisName = std::string(ctl::kHorizontal);
      b.axisValue = side == 0 ? -1.f : 1.f;
    }
    // Centred over the two arrows: they span 0 to 430, whose middle is 215, and a 130 unit horn
    // starting at 150 has its centre there too. Its lower edge at 230 clears the 200 unit arrows
    // by 30.
    image(HudImage::ClaxonButtons,
          ControlButton("ClaxonButton", buttonLayout, "horn", ctl::kClaxon, {0.f, 1.f}, {150.f, -230.f}, 130.f));
    // 2: tilt steering; the horn and a reminder of how to steer.
    GameObject& tiltLayout = gui::CreateUIObject("SteerTiltLayout", steer, {0.f, 1.f}, {0.f, 0.f}, {400.f, 200.f});
    gui::Image& tilt = gui::CreateImage("TiltHint", tiltLayout, "tilt", {0.f, 1.f}, {0.f, -20.f}, {120.f, 120.f});
    tilt.color = kSubtle;
    tilt.raycastTarget = false;
    image(HudImage::ClaxonTilt,
          ControlButton("ClaxonButton", tiltLayout, "horn", ctl::kClaxon, {0.f, 1.f}, {150.f, 0.f}, 150.f));
    // The position in this list is the layout number used in the comments above. None of the three
    // is hidden here, and they share the same corner, so one has to be picked before the HUD is
    // usable.
    hud.steerObjs = {wheelLayout, buttonLayout, tiltLayout};
  }

  // ---- bottom right: pedals, gear and starter
  {
    // The group is as wide as its pedals: 160 for the gas, a gap of 30 and 200 for the brake make
    // 390.
    GameObject& pedals = group(HudObject::PedalGroup, "PedalGroup", {1.f, 1.f}, {-30.f, -30.f}, {390.f, 300.f});
    image(HudImage::Gas, Pedal("GasPedal", pedals, "gas_pedal", ctl::kGas, {0.f, 0.f}, {160.f, 300.f}));
    image(HudImage::Brake, Pedal("BrakePedal", pedals, "brake_pedal", ctl::kBrake, {-190.f, 0.f}, {200.f, 220.f}));
    // Placed above the brake pedal and centred on it. The brake spans -420 to -220 from the right
    // edge, so its middle is -320; the 48 is half of 200 - 104, and the button's right edge at
    // -268 puts its centre at -320 as well.
    GameObject& gearGroup =
        group(HudObject::GearGroup, "GearGroup", {1.f, 1.f}, {-30.f - 190.f - 48.f, -360.f}, {kButton, kButton});
    HudButtonImage& gearImage =
        ControlButton("GearButton", gearGroup, "gear_d", ctl::kForwardReverse, {0.f, 0.f}, {0.f, 0.f});
    gearImage.color = kGreen;
    image(HudImage::Gear, gearImage);
    GameObject& starter = group(HudObject::StarterGroup, "StarterGroup", {1.f, 1.f},
                                {-30.f - 190.f - 48.f - kButton - kGap, -360.f}, {kButton, kButton});
    image(HudImage::Starter, ControlButton("StarterButton", starter, "starter", ctl::kStarter, {0.f, 0.f}, {0.f, 0.f}));
  }

  // ---- groups left for later parts of the HUD (minimap frame, convoy read-out ...)
  group(HudObject::MinimapSlot, "MinimapSlot", {1.f, 0.f}, {-24.f, 300.f}, {300.f, 300.f});
  {
    GameObject& escort = group(HudObject::EscortInfo, "EscortInfo", {0.f, 0.f}, {24.f, 330.f}, {300.f, 60.f});
    hud.escortTextCount =
        &Label("EscortCountText", escort, "", 28.f, {0.f, 0.f}, {0.f, 0.f}, {300.f, 60.f}, gui::HorizontalAlign::Left);
  }
  // Fills the spare slots, both ends included, with empty zero-sized groups, so that looking up
  // one of these indices finds an object. The cast relies on the enum values in this range being
  // consecutive.
  for (size_t i = SlotIndex(HudObject::FirstSpare); i <= SlotIndex(HudObject::LastSpare); ++i)
    group(static_cast<HudObject>(i), "HudSlot " + std::to_string(i), {0.5f, 0.5f}, {0.f, 0.f}, {0.f, 0.f});

  // ---- panels
  const vec2 kWide{300.f, 96.f};
  {
    GameObject& p = Panel(std::string(hudobj::kTolPanel), canvasRoot, "TOLL GATE", {880.f, 500.f});
    Label("TolBody", p, "Pay the toll to open the barrier.", 34.f, {0.5f, 0.5f}, {0.f, -90.f}, {800.f, 60.f}).bold =
        false;
    gui::Image& coin = gui::CreateImage("TolPriceIcon", p, "coin", {0.5f, 0.5f}, {-60.f, -10.f}, {64.f, 64.f});
    coin.raycastTarget = false;
    // The label is made from the UIManager constant, so a new price there shows up here without an
    // edit.
    Label("TolPriceText", p, std::to_string(UIManager::kTollPrice), 52.f, {0.5f, 0.5f}, {30.f, -10.f}, {120.f, 70.f})
        .color = kGold;
    // The order is more than layout, because the list is read by position: the badge below goes to
    // entry 2, the video button. A braced list is evaluated left to right, so the buttons are also
    // created in this order.
    hud.tolBtns = {
        &PanelButton(std::string(hudobj::kTolPayButton), p, "PAY", {-280.f, 140.f}, {250.f, 96.f}, kPrimary),
        &PanelButton(std::string(hudobj::kTolCancelButton), p, "CANCEL", {0.f, 140.f}, {250.f, 96.f}, kSecondary),
        &PanelButton(std::string(hudobj::kTolAdsButton), p, "FREE PASS", {280.f, 140.f}, {250.f, 96.f}, kReward)};
    AdBadge(*hud.tolBtns[2]);
    hud.tolPanel = p;
  }
  {
    GameObject& p = Panel(std::string(hudobj::kGasPanel), canvasRoot, "GAS STATION", {900.f, 560.f});
    // Centred in the title band: the panel's top edge is at -280, and half of the 92 unit band
    // lower is -234.
    gui::Image& fuelIcon = gui::CreateImage("GasIcon", p, "fuel", {0.5f, 0.5f}, {-390.f, -234.f}, {64.f, 64.f});
    fuelIcon.raycastTarget = false;
    gui::Text& litres =
        Label(std::string(hudobj::kGasLitresText), p, "0 Lt", 64.f, {0.5f, 0.5f}, {0.f, -60.f}, {300.f, 90.f});
    gui::Image& coin = gui::CreateImage("GasPriceIcon", p, "coin", {0.5f, 0.5f}, {-50.f, 40.f}, {56.f, 56.f});
    coin.raycastTarget = false;
    gui::Text& price =
        Label(std::string(hudobj::kGasPriceText), p, "0", 48.f, {0.5f, 0.5f}, {40.f, 40.f}, {140.f, 64.f});
    price.color = kGold;
    hud.gasTexts = {litres, price};
    // Entries are plus, minus, buy, close and video. A button inserted before the last one would
    // shift the video button away from index 4, which the badge line below uses.
    hud.gasBtns = {
        &PanelButton(std::string(hudobj::kGasPlusButton), p, "+", {270.f, -60.f}, {110.f, 96.f}, kSecondary),
        &PanelButton(std::string(hudobj::kGasMinusButton), p, "-", {-270.f, -60.f}, {110.f, 96.f}, kSecondary),
        &PanelButton(std::string(hudobj::kGasBuyButton), p, "BUY", {-280.f, 170.f}, {250.f, 96.f}, kPrimary),
        &PanelButton(std::string(hudobj::kGasCloseButton), p, "CLOSE", {0.f, 170.f}, {250.f, 96.f}, kSecondary),
        &PanelButton(std::string(hudobj::kGasAdsButton), p, "FREE FUEL", {280.f, 170.f}, {250.f, 96.f}, kReward)};
    AdBadge(*hud.gasBtns[4]);
    hud.gasPanel = p;
  }
  {
    GameObject& p = Panel(std::string(hudobj::kWarningPanel), canvasRoot, "OUT OF FUEL", {900.f, 500.f});
    Label("WarningBody", p, "The tank is empty. Fill up 50 Lt to drive on.", 32.f, {0.5f, 0.5f}, {0.f, -70.f},
          {840.f, 60.f})
        .bold = false;
    gui::Image& coin = gui::CreateImage("WarningPriceIcon", p, "coin", {0.5f, 0.5f}, {-50.f, 10.f}, {56.f, 56.f});
    coin.raycastTarget = false;
    Label("WarningPriceText", p, "50", 48.f, {0.5f, 0.5f}, {30.f, 10.f}, {120.f, 64.f}).color = kGold;
    // The video button comes third here, as on the toll panel, so the badge goes to entry 2.
    hud.warningBtns = {
        &PanelButton(std::string(hudobj::kWarningBuyButton), p, "BUY", {-280.f, 140.f}, {250.f, 96.f}, kPrimary),
        &PanelButton(std::string(hudobj::kWarningResetButton), p, "RESET", {0.f, 140.f}, {250.f, 96.f}, kSecondary),
        &PanelButton(std::string(hudobj::kWarningAdsButton), p, "FREE FUEL", {280.f, 140.f}, {250.f, 96.f}, kReward)};
    AdBadge(*hud.warningBtns[2]);
    hud.warningPanel = p;
  }
  {
    GameObject& p = Panel(std::string(hudobj::kResetPanel), canvasRoot, "RESET", {760.f, 420.f});
    Label("ResetBody", p, "Start this drive again?", 34.f, {0.5f, 0.5f}, {0.f, -40.f}, {700.f, 60.f}).bold = false;
    hud.resetBtns = {
        &PanelButton(std::string(hudobj::kResetCloseButton), p, "CANCEL", {-160.f, 110.f}, kWide, kSecondary),
        &PanelButton(std::string(hudobj::kResetRestartButton), p, "RESTART", {160.f, 110.f}, kWide, kPrimary)};
    hud.resetPanel = p;
  }
  {
    GameObject& p = Panel(std::string(hudobj::kWinPanel), canvasRoot, "MISSION COMPLETE", {900.f, 600.f});
    gui::Text& title =
        Label(std::string(hudobj::kWinTitleText), p, "", 40.f, {0.5f, 0.5f}, {0.f, -120.f}, {820.f, 110.f});
    title.richText = true;
    // Undoes the single-line default of Label, so a long text can break within the 820 by 110 box.
    title.wrap = true;
    gui::CreateImage("WinCoinIcon", p, "coin", {0.5f, 0.5f}, {-200.f, 20.f}, {64.f, 64.f}).raycastTarget = false;
    // Left alignment keeps the number beside its icon however many digits it has. The box is 200
    // wide around -60 and starts at -160, just right of the coin, which ends at -168.
    gui::Text& coins = Label(std::string(hudobj::kWinCoinText), p, "+0", 52.f, {0.5f, 0.5f}, {-60.f, 20.f},
                             {200.f, 70.f}, gui::HorizontalAlign::Left);
    coins.color = kGold;
    Label("WinPointLabel", p, "POINTS", 28.f, {0.5f, 0.5f}, {100.f, 20.f}, {140.f, 70.f}).color = kSubtle;
    gui::Text& points = Label(std::string(hudobj::kWinPointText), p, "+0", 52.f, {0.5f, 0.5f}, {290.f, 20.f},
                              {180.f, 70.f}, gui::HorizontalAlign::Left);
    hud.winTexts = {title, coins, points};
    hud.winBtns = {
        &PanelButton(std::string(hudobj::kWinMenuButton), p, "MAIN MENU", {-170.f, 190.f}, {310.f, 96.f}, kSecondary),
        &PanelButton(std::string(hudobj::kWinRestartButton), p, "PLAY AGAIN", {170.f, 190.f}, {310.f, 96.f}, kPrimary)};
    hud.winPanel = p;
  }
  {
    GameObject& p = Panel(std::string(hudobj::kMainMenuPanel), canvasRoot, "PAUSED", {700.f, 520.f});
    gui::Text& mode = Label("MenuModeText", p, "", 30.f, {0.5f, 0.5f}, {0.f, -120.f}, {600.f, 50.f});
    mode.color = kSubtle;
    hud.modeTexts.push_back(mode);
    // The X sits in the title band: the top edge of this 520 unit panel is at -260, and -214 is
    // the band's middle. At 76 units high it leaves 8 free above and below.
    hud.mainMenuBtns = {
        &PanelButton(std::string(hudobj::kMenuResumeButton), p, "RESUME", {0.f, -20.f}, {420.f, 96.f}, kPrimary),
        &PanelButton(std::string(hudobj::kMenuMainMenuButton), p, "MAIN MENU", {0.f, 100.f}, {420.f, 96.f}, kSecondary),
        &PanelButton(std::string(hudobj::kMenuCloseButton), p, "X", {300.f, -214.f}, {76.f, 76.f}, kSecondary)};
    hud.mainMenuObj = p;
  }
  {
    GameObject& p = Panel(std::string(hudobj::kClockPanel), canvasRoot, "TIME OF DAY", {900.f, 620.f});
    AnalogueClock(p, {0.f, -100.f}, 200.f);
    const char* times[4] = {"07:00", "12:00", "17:00", "22:00"};
    // The four buttons are centred at -315, -105, 105 and 315. At 190 wide they stand 20 apart,
    // and the last one, 22:00, gets a darker blue.
    for (int i = 0; i < 4; ++i)
      hud.clockModeBtns.push_back(&PanelButton(std::string(hudobj::kClockButtons[i]), p, times[i],
                                               {-315.f + 210.f * static_cast<float>(i), 75.f}, {190.f, 110.f},
                                               i == 3 ? render::Color32{40, 52, 110, 255} : kPrimary));
    // Appended after the four times, which makes it entry 4; entries 0 to 3 follow the order of
    // kClockButtons.
    hud.clockModeBtns.push_back(
        &PanelButton(std::string(hudobj::kClockCloseButton), p, "CLOSE", {0.f, 220.f}, kWide, kSecondary));
    hud.clockModeObj = p;
  }
  // The convoy plates are filed in changeEscortColorTrans and not in UIObjects, so code that goes
  // through the HudObject slots does not reach them.
  BuildConvoyPanels(hud, canvasRoot);
  return hud;
}

}  // namespace ui
