#pragma once
// A world with a GUI system and one 1920x1080 reference canvas shown in a window of a chosen
// size, plus helpers to drive it with fingers frame by frame.
#include <gtest/gtest.h>

#include "engine/World.h"
#include "gui/GuiSystem.h"
#include "gui/Widgets.h"

namespace gui::testing {

struct GuiFixture {
  engine::World world;
  GuiSystem gui;
  engine::GameObject* canvas = nullptr;

  explicit GuiFixture(glm::vec2 window = {1920.f, 1080.f}) {
    gui.Fonts().LoadDefaults();
    gui.SetScreenSize(window);
    canvas = &CreateCanvas("HUD");
    world.Frame(0.016f);
  }

  // One frame: queued events reach the components, then layout and batch.
  void Frame() {
    gui.DispatchEvents();
    world.Frame(0.016f);
    gui.BuildFrame();
  }

  void Touch(platform::TouchEvent::Phase phase, glm::vec2 p, std::int64_t finger = 1) {
    gui.HandleEvent(platform::TouchEvent{phase, finger, p.x, p.y});
  }
  void Down(glm::vec2 p, std::int64_t finger = 1) { Touch(platform::TouchEvent::Phase::Began, p, finger); }
  void Move(glm::vec2 p, std::int64_t finger = 1) { Touch(platform::TouchEvent::Phase::Moved, p, finger); }
  void Up(glm::vec2 p, std::int64_t finger = 1) { Touch(platform::TouchEvent::Phase::Ended, p, finger); }
};

}  // namespace gui::testing
