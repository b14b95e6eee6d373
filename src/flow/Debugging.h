#pragma once
// Debugging: the frame-rate readout, a green "FPS (60)" line along the bottom of the screen drawn
// through the GUI's immediate-mode label. On when `useFrameRate` is set (the game's --fps flag).
#include <string>

#include "engine/Component.h"

namespace flow {

class Debugging : public engine::Behaviour {
 public:
  bool useFrameRate = false;

  void Start() override;
  void Update() override;
  void LateUpdate() override;

  float SmoothedDeltaTime() const { return m_deltaTime; }  // s
  // The readout's text for the current smoothed frame time.
  std::string ReadoutText() const;
  int LabelsDrawn() const { return m_labelsDrawn; }

 private:
  float m_deltaTime = 0;  // s
  float m_width = 0;      // pixels
  float m_height = 0;     // pixels
  int m_labelsDrawn = 0;
};

}  // namespace flow
