#pragma once
// Builds the driving HUD of the drive scene: the coin and rank read-out, the equipment row along
// the top, the steering layouts bottom left, pedals and gear bottom right, the dashboard cluster
// of three gauges bottom centre, and the toll, gas, empty-tank, win, reset, menu and clock panels,
// with the UIManager that runs them on the canvas object. The drive scene's builder calls it
// once; the drive's manager then sets UIManager::target to the player's car.
//   ui::UIManager& hud = ui::BuildDriveHud(gui::CreateCanvas("HUD Canvas"));
#include <string_view>

#include <glm/vec2.hpp>

#include "engine/GameObject.h"
#include "ui/UIManager.h"

namespace ui {

// The HUD's canvas units: the reference resolution and the dashboard cluster's rectangle, which
// the in-car dashboard (InCarDashboard.h) repeats so the gauges keep their places inside the car.
inline constexpr glm::vec2 kHudReference{1920.f, 1080.f};
inline constexpr glm::vec2 kDashboardPanelSize{1160.f, 330.f};

UIManager& BuildDriveHud(engine::GameObject& canvasRoot);

// Object names (script tap steps, tests and the state dump use them).
namespace hudobj {
inline constexpr std::string_view kCoinText = "CoinText";
inline constexpr std::string_view kRankText = "RankText";
inline constexpr std::string_view kModeText = "ModeText";
inline constexpr std::string_view kFuelText = "FuelText";
inline constexpr std::string_view kGearText = "GearText";
inline constexpr std::string_view kSpeedText = "SpeedText";
inline constexpr std::string_view kCameraModeText = "CameraModeText";
inline constexpr std::string_view kFuelNeedle = "FuelNeedle";
inline constexpr std::string_view kGearNeedle = "GearNeedle";
inline constexpr std::string_view kSpeedNeedle = "SpeedNeedle";
inline constexpr std::string_view kDashboardPanel = "DashboardPanel";
inline constexpr std::string_view kDashboardTextPanel = "DashboardTextPanel";

inline constexpr std::string_view kMenuButton = "MenuButton";
inline constexpr std::string_view kClockButton = "ClockButton";

inline constexpr std::string_view kTolPanel = "TolPanel";
inline constexpr std::string_view kTolPayButton = "TolPayButton";
inline constexpr std::string_view kTolCancelButton = "TolCancelButton";
inline constexpr std::string_view kTolAdsButton = "TolAdsButton";
inline constexpr std::string_view kGasPanel = "GasPanel";
inline constexpr std::string_view kGasPlusButton = "GasPlusButton";
inline constexpr std::string_view kGasMinusButton = "GasMinusButton";
inline constexpr std::string_view kGasBuyButton = "GasBuyButton";
inline constexpr std::string_view kGasCloseButton = "GasCloseButton";
inline constexpr std::string_view kGasAdsButton = "GasAdsButton";
inline constexpr std::string_view kGasLitresText = "GasLitresText";
inline constexpr std::string_view kGasPriceText = "GasPriceText";
inline constexpr std::string_view kWarningPanel = "WarningPanel";
inline constexpr std::string_view kWarningBuyButton = "WarningBuyButton";
inline constexpr std::string_view kWarningResetButton = "WarningResetButton";
inline constexpr std::string_view kWarningAdsButton = "WarningAdsButton";
inline constexpr std::string_view kResetPanel = "ResetPanel";
inline constexpr std::string_view kResetCloseButton = "ResetCloseButton";
inline constexpr std::string_view kResetRestartButton = "ResetRestartButton";
inline constexpr std::string_view kWinPanel = "WinPanel";
inline constexpr std::string_view kWinTitleText = "WinTitleText";
inline constexpr std::string_view kWinCoinText = "WinCoinText";
inline constexpr std::string_view kWinPointText = "WinPointText";
inline constexpr std::string_view kWinMenuButton = "WinMenuButton";
inline constexpr std::string_view kWinRestartButton = "WinRestartButton";
inline constexpr std::string_view kMainMenuPanel = "MainMenuPanel";
inline constexpr std::string_view kMenuResumeButton = "MenuResumeButton";
inline constexpr std::string_view kMenuMainMenuButton = "MenuMainMenuButton";
inline constexpr std::string_view kMenuCloseButton = "MenuCloseButton";
inline constexpr std::string_view kClockPanel = "ClockPanel";
inline constexpr std::string_view kClockCloseButton = "ClockCloseButton";
// The analogue clock in the clock panel and its hands (turned about -z, clockwise on screen).
inline constexpr std::string_view kClockFace = "ClockFace";
inline constexpr std::string_view kClockHourHand = "ClockHourHand";
inline constexpr std::string_view kClockMinuteHand = "ClockMinuteHand";
// The four time buttons: "Clock0700Button", "Clock1200Button", "Clock1700Button", "Clock2200Button".
inline constexpr std::string_view kClockButtons[4] = {"Clock0700Button", "Clock1200Button", "Clock1700Button",
                                                      "Clock2200Button"};
}  // namespace hudobj

}  // namespace ui
