#pragma once
// The HUD's convoy panels: one per escort type, top left under the reset button, each a dark
// plate holding nine round icons in the order of the convoy group's vehicles (the lead, seven
// escort cars, the escorted car, a little larger). Each icon carries the ChangeEscortColor that
// watches its vehicle; the escort mission shows the panel of its type when it starts, hides the
// icons of absent vehicles and narrows the plate to the present ones. BuildDriveHud calls it.
#include <string_view>

#include "engine/GameObject.h"
#include "ui/UIManager.h"

namespace ui {

namespace hudobj {
// "ConvoyPanel 0" .. "ConvoyPanel 2", icons "ConvoyIcon 0" .. "ConvoyIcon 8" inside.
inline constexpr std::string_view kConvoyPanelPrefix = "ConvoyPanel ";
inline constexpr std::string_view kConvoyIconPrefix = "ConvoyIcon ";
}  // namespace hudobj

inline constexpr float kConvoyIconSlot = 60.f;  // canvas units per icon along the plate

void BuildConvoyPanels(UIManager& hud, engine::GameObject& canvasRoot);

}  // namespace ui
