#pragma once
// Stand-ins for what the drive's HUD reaches outside itself, for HUD tests and the HUD viewer:
// the car's gauges read-out and cockpit (components on the target car), and the advertising
// manager and escort mission that are not part of the game yet (registered while they live).
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Transform.h"
#include "ui/IAdvertising.h"
#include "ui/VehicleReadout.h"
#include "world/car/ICarCockpit.h"

namespace ui_test {

// On the target car: the gauges read `*source`.
class ReadoutProbe : public engine::Component, public ui::IVehicleReadout {
 public:
  const ui::VehicleReadout* source = nullptr;
  std::optional<ui::VehicleReadout> ReadVehicle() const override {
    if (!source) return std::nullopt;
    return *source;
  }
};

// On the target car: its lamp level, its in-car dashboard place, and the mirror calls it got.
class CockpitProbe : public engine::Component, public world::ICarCockpit {
 public:
  int lampIndex = 0;
  engine::Transform* dashboard = nullptr;
  std::vector<int> mirrorCalls;
  int LampIndex() const override { return lampIndex; }
  engine::Transform* DashboardCarTransform() const override { return dashboard; }
  void ShowHideMirror(int cameraIndex) override { mirrorCalls.push_back(cameraIndex); }
};

// The advertising manager: the last reward mode and the videos asked for.
class FakeAdvertising final : public ui::IAdvertising {
 public:
  int adMode = 99;
  int videos = 0;
  FakeAdvertising() { ui::IAdvertising::Register(*this); }
  ~FakeAdvertising() { ui::IAdvertising::Unregister(*this); }
  FakeAdvertising(const FakeAdvertising&) = delete;
  FakeAdvertising& operator=(const FakeAdvertising&) = delete;
  void SetAdModeIndex(int modeIndex) override { adMode = modeIndex; }
  void ShowRewardedVideoAd() override { ++videos; }
};


}  // namespace ui_test
