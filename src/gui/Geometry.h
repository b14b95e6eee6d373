#pragma once
// 2D maths of the GUI: rectangles and affine placements in canvas or window pixels. Every GUI
// coordinate is y-down with the origin at the top-left, like the window and render::UIBatch.
#include <glm/vec2.hpp>

namespace gui {

struct RectF {
  float x = 0.f, y = 0.f, width = 0.f, height = 0.f;
  float XMax() const { return x + width; }
  float YMax() const { return y + height; }
  glm::vec2 Min() const { return {x, y}; }
  glm::vec2 Size() const { return {width, height}; }
  glm::vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  bool Contains(glm::vec2 p) const { return p.x >= x && p.y >= y && p.x <= XMax() && p.y <= YMax(); }
  friend bool operator==(const RectF&, const RectF&) = default;
};

// Row-major 2x3 affine map: p' = (a*x + b*y + tx, c*x + d*y + ty).
struct Affine2 {
  float a = 1.f, b = 0.f, tx = 0.f;
  float c = 0.f, d = 1.f, ty = 0.f;

  glm::vec2 Apply(glm::vec2 p) const { return {a * p.x + b * p.y + tx, c * p.x + d * p.y + ty}; }
  static Affine2 Translate(glm::vec2 t) { return {1.f, 0.f, t.x, 0.f, 1.f, t.y}; }
  static Affine2 Scale(glm::vec2 s) { return {s.x, 0.f, 0.f, 0.f, s.y, 0.f}; }
  // Rotation by angle radians; positive turns counter-clockwise on screen (like a z rotation
  // seen from a camera looking down -z), so a negative angle turns a needle clockwise.
  static Affine2 Rotate(float radians);
  Affine2 operator*(const Affine2& o) const;  // this after o
  bool Invert(Affine2& out) const;
  bool IsAxisAligned() const { return b == 0.f && c == 0.f; }
};

}  // namespace gui
