#pragma once
// ControlsHelpOverlay: a panel over the whole screen listing every on-screen control of a drive
// with its keyboard keys and gamepad buttons, taken from the bindings table in force, so the
// game can be played without touch. The control "Help" (F1, or LB + Y on a gamepad) opens and
// closes it. Put it on any object of
// a scene that wants the help (the drive scene); the panel is built on first opening.
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"

namespace gui {
class Text;
}
namespace input {
struct Bindings;
}

namespace world {

struct HelpLine {
  std::string control;      // the control's name as the game reads it ("Sirine")
  std::string description;  // what it does
  std::string keys;         // "Q", "Up, W", or "" when unbound
  std::string gamepad;      // "X", "LB + X", "RT", or ""
};

// One line per on-screen control of a drive, in the HUD's order.
std::vector<HelpLine> HelpLines(const input::Bindings& bindings);

class ControlsHelpOverlay final : public engine::Behaviour {
 public:
  static constexpr const char* kPanelName = "Controls Help";
  std::string toggleButton = "Help";

  void Update() override;
  void OnDestroy() override;

  void Toggle();
  bool IsShown() const;
  // The listed text, for tests and the dump.
  std::string Listing() const;

 private:
  void Build();
  engine::Ref<engine::GameObject> m_panel;
  engine::Ref<gui::Text> m_left, m_right;
};

}  // namespace world
