/*
 * Smooths the unscaled frame time and draws it as a frame-rate label: Start reads the screen size
 * once, Update feeds the average and LateUpdate draws it. useFrameRate has to be set before Start,
 * or the width and height stay 0.
 */
#include "flow/Debugging.h"

#include <cmath>

#include <fmt/core.h>

#include "engine/Time.h"
#include "flow/GameSettings.h"
#include "gui/GuiSystem.h"

namespace flow {

void Debugging::Start() {
  if (!useFrameRate) return;
  if (gui::GuiSystem* gui = gui::GuiSystem::Instance()) {
    m_width = gui->ScreenSize().x;
    m_height = gui->ScreenSize().y;
  } else {
    DisplaySize size = GameSettings::Display();
    m_width = static_cast<float>(size.width);
    m_height = static_cast<float>(size.height);
  }
}

void Debugging::Update() {
  if (!useFrameRate) return;
  // The average starts at 0, so at a steady 1/60 s the first readout is 600 and settles near 60
  // over the following frames.
  m_deltaTime += (engine::Time::UnscaledDeltaTime() - m_deltaTime) * 0.1f;
}

std::string Debugging::ReadoutText() const {
  if (m_deltaTime <= 0) return "FPS (0)";
  return fmt::format("FPS ({})", static_cast<long>(std::lround(1.0 / m_deltaTime)));
}

void Debugging::LateUpdate() {
  if (!useFrameRate) return;
  gui::LabelStyle style;
  // Whole-number arithmetic: a height of 720 gives 2160 / 100 = 21.
  style.fontSize = static_cast<float>(static_cast<int>(m_height) * 3 / 100);
  style.color = render::Color32{0, 255, 0, 255};
  style.horizontal = gui::HorizontalAlign::Left;
  style.vertical = gui::VerticalAlign::Top;
  gui::RectF rect{0.f, m_height - 30.f, m_width, m_height * 2.f / 100.f};
  gui::Label(rect, ReadoutText(), style);
  ++m_labelsDrawn;
}

}  // namespace flow
