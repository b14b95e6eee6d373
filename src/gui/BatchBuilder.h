#pragma once
// Appends GUI geometry to a render::UIBatch: quads, 9-sliced sprites, filled images
// (horizontal, vertical and radial 90/180/360) and triangle fans, each through an affine
// placement (canvas to window pixels). Consecutive pieces with the same texture, clip and
// alpha mode share one draw command.
#include <span>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "gui/Geometry.h"
#include "render/UIBatch.h"

namespace gui {

// Texture coordinates of a sprite; v0 is the top edge (v = 0 at the texture's top row).
struct UVRect {
  float u0 = 0.f, v0 = 0.f, u1 = 1.f, v1 = 1.f;
};

enum class FillMethod { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };

// Where a fill starts, per method.
namespace fill {
inline constexpr int kLeft = 0, kRight = 1;                                           // Horizontal
inline constexpr int kBottom = 0, kTop = 1;                                           // Vertical
inline constexpr int kBottomLeft = 0, kTopLeft = 1, kTopRight = 2, kBottomRight = 3;  // Radial90
inline constexpr int k180Bottom = 0, k180Left = 1, k180Top = 2, k180Right = 3;        // Radial180
inline constexpr int k360Bottom = 0, k360Right = 1, k360Top = 2, k360Left = 3;        // Radial360
}  // namespace fill

class BatchBuilder {
 public:
  explicit BatchBuilder(render::UIBatch& batch) : m_batch(batch) {}

  void SetClip(const render::UIClipRect& clip) { m_clip = clip; }
  const render::UIClipRect& Clip() const { return m_clip; }

  // shear offsets x by shear * (distance above the rect's bottom), for synthetic italics.
  void AddQuad(const Affine2& m, const RectF& rect, const UVRect& uv, render::Color32 color,
               const render::TexturePtr& texture, bool alphaOnly = false, float shear = 0.f);
  // border: left, top, right, bottom in texture-coordinate units; borderSize: the same edges in
  // canvas units (shrunk evenly when the rect is smaller than both edges together).
  void AddSliced(const Affine2& m, const RectF& rect, const UVRect& uv, glm::vec4 border, glm::vec4 borderSize,
                 bool fillCenter, render::Color32 color, const render::TexturePtr& texture);
  // amount 0..1 of the rect, from origin (see fill::), clockwise or not for the radial methods.
  void AddFilled(const Affine2& m, const RectF& rect, const UVRect& uv, FillMethod method, int origin, float amount,
                 bool clockwise, render::Color32 color, const render::TexturePtr& texture);
  // A convex fan around points[0], with texture coordinates mapped linearly from rect to uv.
  void AddFan(const Affine2& m, std::span<const glm::vec2> points, const RectF& rect, const UVRect& uv,
              render::Color32 color, const render::TexturePtr& texture);

  render::UIBatch& Batch() { return m_batch; }

 private:
  std::uint32_t Reserve(const render::TexturePtr& texture, bool alphaOnly, std::uint32_t indexCount);
  void Vertex(const Affine2& m, glm::vec2 p, glm::vec2 uv, render::Color32 color);

  render::UIBatch& m_batch;
  render::UIClipRect m_clip;
};

// The polygon (in rect space) that a fill covers: a fan whose first point is its centre for the
// radial methods. Exposed for tests of the fill geometry.
std::vector<glm::vec2> FillPolygon(const RectF& rect, FillMethod method, int origin, float amount, bool clockwise);

}  // namespace gui
