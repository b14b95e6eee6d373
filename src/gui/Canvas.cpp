/*
 * Keeps the list of enabled canvases as plain pointers it does not own; OnDisable must remove each
 * one before it dies.
 */
#include "gui/Canvas.h"

#include <algorithm>

namespace gui {

namespace {
std::vector<Canvas*>& Registry() {
  static std::vector<Canvas*> canvases;
  return canvases;
}
}  // namespace

void Canvas::OnEnable() { Registry().push_back(this); }

void Canvas::OnDisable() {
  auto& r = Registry();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

const std::vector<Canvas*>& Canvas::Enabled() { return Registry(); }

}  // namespace gui
