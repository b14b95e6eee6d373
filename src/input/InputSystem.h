#pragma once
// Takes input::Input's snapshot at the start of every frame, as an engine system. Register it
// after the GUI system, so the on-screen controls have seen this frame's fingers.
#include "engine/System.h"

namespace input {

class InputSystem : public engine::ISystem {
 public:
  void BeginFrame() override;
};

}  // namespace input
