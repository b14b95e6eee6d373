#pragma once
// ITollGate: a toll gate whose panel the HUD shows; the toll gate trigger implements it and passes
// itself (as the component it is) to UIManager::ShowHideTolPanel.
namespace ui {

class ITollGate {
 public:
  virtual ~ITollGate() = default;
  virtual void OpenPlangAnim(bool isOpen) = 0;
};

}  // namespace ui
