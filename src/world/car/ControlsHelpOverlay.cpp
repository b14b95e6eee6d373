/*
 * Turns a fixed table of controls and the current key bindings into a help listing and shows it in
 * a panel that one button opens and closes. HelpLines pairs each table row with its binding, the
 * text helpers make the bindings readable, and Build lays the lines out in two columns. Update
 * polls the button and calls Toggle, which builds the panel the first time and afterwards only
 * flips its active flag. Until then m_panel is empty and IsShown returns false.
 */
#include "world/car/ControlsHelpOverlay.h"

#include <array>
#include <string_view>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "gui/Canvas.h"
#include "gui/Image.h"
#include "gui/RectTransform.h"
#include "gui/Text.h"
#include "input/ControlNames.h"
#include "input/Input.h"

namespace world {

namespace {

namespace c = input::controls;

// The axis flag picks the table in which name is looked up: bindings.axes when true,
// bindings.buttons when false. A name bound only in the other table is listed as unbound.
struct ControlEntry {
  std::string_view name;
  std::string_view description;
  bool axis;
};

// Row order is listing order. A row added without raising 24 does not compile, while a raised size
// without a new row leaves an entry with empty texts.
constexpr std::array<ControlEntry, 24> kControls{{
    {c::kGas, "Gas pedal", true},
    {c::kBrake, "Brake pedal (reverses from a stand)", true},
    {c::kHorizontal, "Steer", true},
    {c::kHandBrake, "Handbrake", true},
    {c::kForwardReverse, "Forward / reverse gear", false},
    {c::kStarter, "Engine starter", false},
    {c::kSirine, "Strobe light bar", false},
    {c::kClaxon3, "Wail siren on / off", false},
    {c::kClaxon2, "Yelp siren (hold)", false},
    {c::kClaxon1, "Hi-lo siren (once)", false},
    {c::kClaxon, "Horn (hold)", false},
    {c::kLight, "Head lamps: off, low, high", false},
    {c::kSeinLeft, "Left signal", false},
    {c::kSeinRight, "Right signal", false},
    {c::kHazard, "Hazard lights", false},
    {c::kWiper, "Wipers", false},
    {c::kSpion, "Mirrors (driver's seat)", false},
    {c::kCamera, "Next camera view", false},
    {c::kReset, "Reset panel", false},
    {c::kShowHideUI, "Hide / show the HUD", false},
    {c::kTouchX, "Look around", true},
    {c::kTiltX, "Tilt steering (third steering mode)", true},
    {c::kVertical, "Gas and brake on one axis", true},
    {"Help", "This list of controls", false},
}};

// The separator is skipped while out is empty, so {"Up", "W"} gives "Up, W" and an empty list
// gives "", which Line shows as "-".
std::string Join(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) {
    if (!out.empty()) out += ", ";
    out += n;
  }
  return out;
}

// Only the first plus is spaced out: "LB+X" becomes "LB + X", and a name without one comes back
// unchanged.
std::string PadName(const std::string& name) {
  const auto plus = name.find('+');
  if (plus == std::string::npos) return name;
  return name.substr(0, plus) + " + " + name.substr(plus + 1);
}

std::vector<std::string> PadNames(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const std::string& n : names) out.push_back(PadName(n));
  return out;
}

// Negative keys come first, so {"A"} and {"D"} read "A / D". With one side empty the slash is
// dropped; with both empty the result is "".
std::string AxisKeys(const input::AxisBinding& a) {
  if (a.negativeKeys.empty()) return Join(a.positiveKeys);
  if (a.positiveKeys.empty()) return Join(a.negativeKeys);
  return Join(a.negativeKeys) + " / " + Join(a.positiveKeys);
}

std::string AxisPad(const input::AxisBinding& a) {
  std::vector<std::string> parts;
  if (!a.gamepadAxis.empty()) parts.push_back(a.gamepadAxis);
  for (const std::string& b : a.negativeGamepadButtons) parts.push_back(PadName(b));
  for (const std::string& b : a.positiveGamepadButtons) parts.push_back(PadName(b));
  return Join(parts);
}

std::string Line(const HelpLine& l) {
  std::string out = l.description + ":  " + (l.keys.empty() ? "-" : l.keys);
  out += "  |  " + (l.gamepad.empty() ? std::string("-") : l.gamepad);
  return out;
}

}  // namespace

// A control without a binding still gets its line, with empty keys and gamepad, so the number of
// lines equals the table size whatever the bindings hold.
std::vector<HelpLine> HelpLines(const input::Bindings& bindings) {
  std::vector<HelpLine> lines;
  for (const ControlEntry& e : kControls) {
    HelpLine line{std::string(e.name), std::string(e.description), {}, {}};
    if (e.axis) {
      if (auto it = bindings.axes.find(e.name); it != bindings.axes.end()) {
        line.keys = AxisKeys(it->second);
        line.gamepad = AxisPad(it->second);
      }
    } else if (auto it = bindings.buttons.find(e.name); it != bindings.buttons.end()) {
      line.keys = Join(it->second.keys);
      line.gamepad = Join(PadNames(it->second.gamepadButtons));
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

void ControlsHelpOverlay::Update() {
  if (input::Input::GetButtonDown(toggleButton)) Toggle();
}

void ControlsHelpOverlay::OnDestroy() {
  if (engine::GameObject* panel = m_panel.Get()) panel->GetWorld().Destroy(*panel);
}

bool ControlsHelpOverlay::IsShown() const {
  const engine::GameObject* panel = m_panel.Get();
  return panel && panel->ActiveSelf();
}

// Returning after Build leaves the new panel open; falling through would flip its flag at once.
// Later openings show the text made at the first one.
void ControlsHelpOverlay::Toggle() {
  if (!m_panel) {
    Build();
    return;
  }
  m_panel->SetActive(!m_panel->ActiveSelf());
}

std::string ControlsHelpOverlay::Listing() const {
  std::string out;
  if (const gui::Text* t = m_left.Get()) out += t->GetText();
  if (const gui::Text* t = m_right.Get()) out += "\n" + t->GetText();
  return out;
}

void ControlsHelpOverlay::Build() {
  engine::World& world = GetGameObject().GetWorld();
  engine::GameObject& canvasObj = world.CreateObject(kPanelName, &GetGameObject().GetTransform());
  canvasObj.AddComponent<gui::RectTransform>();
  canvasObj.AddComponent<gui::Canvas>().sortingOrder = 100;  // over the HUD
  m_panel = &canvasObj;

  engine::GameObject& back = world.CreateObject("Background", &canvasObj.GetTransform());
  back.AddComponent<gui::RectTransform>().Stretch(120.f, 80.f, 120.f, 80.f);
  back.AddComponent<gui::Image>().color = render::Color32{12, 18, 32, 220};

  // Each text is a child of the background. The returned reference lets the caller centre the
  // title and keep the two columns for Listing.
  auto text = [&](const char* name, const std::string& value, float size, glm::vec2 anchor, glm::vec2 offset,
                  glm::vec2 box) -> gui::Text& {
    engine::GameObject& go = world.CreateObject(name, &back.GetTransform());
    go.AddComponent<gui::RectTransform>().Place(anchor, offset, box);
    auto& t = go.AddComponent<gui::Text>();
    t.fontSize = size;
    t.color = render::Color32{255, 255, 255, 255};
    t.SetText(value);
    return t;
  };
  // Anchors and pivots are top-left based (y down): the title across the top, two columns below.
  text("Title", "Controls: keyboard  |  gamepad   (F1 closes; hold LB for the second gamepad layer)", 34.f, {0.5f, 0.f},
       {0.f, 30.f}, {1600.f, 60.f})
      .horizontal = gui::HorizontalAlign::Center;

  const std::vector<HelpLine> lines = HelpLines(input::Input::State().GetBindings());
  std::string left, right;
  for (size_t i = 0; i < lines.size(); ++i) {
    // Rounding up gives the left column the extra line of an odd count: 24 lines split 12 and 12,
    // 25 would split 13 and 12.
    std::string& column = i < (lines.size() + 1) / 2 ? left : right;
    if (!column.empty()) column += "\n";
    column += Line(lines[i]);
  }
  m_left = &text("Left Column", left, 26.f, {0.f, 0.f}, {60.f, 120.f}, {770.f, 780.f});
  m_right = &text("Right Column", right, 26.f, {0.f, 0.f}, {860.f, 120.f}, {770.f, 780.f});
}

}  // namespace world
