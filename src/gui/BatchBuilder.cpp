/*
 * Turns GUI shapes into vertices, indices and draw commands of one shared batch. Each shape first
 * calls Reserve, which extends the last draw command or opens a new one, and then appends its
 * transformed vertices and the promised number of indices. Sliced sprites are built from quads,
 * while filled images become a polygon from FillPolygon that is drawn as a fan. Pieces are
 * appended in call order, so grouping calls by texture and clip keeps the number of commands low.
 */
#include "gui/BatchBuilder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace gui {

namespace {

bool SameClip(const render::UIClipRect& a, const render::UIClipRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

glm::vec2 MapUV(const RectF& rect, const UVRect& uv, glm::vec2 p) {
  // An empty side maps to u0 or v0 instead of dividing by zero. With x 10, width 40 and p.x 20, fx
  // is 0.25, a quarter of the way from u0 to u1.
  const float fx = rect.width != 0.f ? (p.x - rect.x) / rect.width : 0.f;
  const float fy = rect.height != 0.f ? (p.y - rect.y) / rect.height : 0.f;
  return {uv.u0 + (uv.u1 - uv.u0) * fx, uv.v0 + (uv.v1 - uv.v0) * fy};
}

// Where a ray from c (inside or on the edge of rect) along dir leaves the rect.
glm::vec2 RayExit(const RectF& rect, glm::vec2 c, glm::vec2 dir) {
  // Takes the nearest of the sides the ray faces. The 1e-6 threshold matters for rays along an
  // edge: the float cosine of 90 degrees is not quite 0, and from a corner that tiny outward part
  // would give t = 0 and collapse the ray onto its start.
  float t = std::numeric_limits<float>::max();
  if (dir.x > 1e-6f) t = std::min(t, (rect.XMax() - c.x) / dir.x);
  if (dir.x < -1e-6f) t = std::min(t, (rect.x - c.x) / dir.x);
  if (dir.y > 1e-6f) t = std::min(t, (rect.YMax() - c.y) / dir.y);
  if (dir.y < -1e-6f) t = std::min(t, (rect.y - c.y) / dir.y);
  if (t == std::numeric_limits<float>::max()) t = 0.f;
  return c + dir * std::max(t, 0.f);
}

}  // namespace

std::uint32_t BatchBuilder::Reserve(const render::TexturePtr& texture, bool alphaOnly, std::uint32_t indexCount) {
  auto& cmds = m_batch.commands;
  // Must run before the caller appends anything: the command's range starts at the current index
  // count, and the returned value is the number of the caller's first vertex. The caller then has
  // to add exactly indexCount indices.
  const auto firstIndex = static_cast<std::uint32_t>(m_batch.indices.size());
  if (!cmds.empty() && cmds.back().texture == texture && cmds.back().alphaOnlyTexture == alphaOnly &&
      SameClip(cmds.back().clip, m_clip) && cmds.back().firstIndex + cmds.back().indexCount == firstIndex) {
    cmds.back().indexCount += indexCount;
  } else {
    render::UIDrawCommand cmd;
    cmd.texture = texture;
    cmd.firstIndex = firstIndex;
    cmd.indexCount = indexCount;
    cmd.clip = m_clip;
    cmd.alphaOnlyTexture = alphaOnly;
    cmds.push_back(std::move(cmd));
  }
  return static_cast<std::uint32_t>(m_batch.vertices.size());
}

void BatchBuilder::Vertex(const Affine2& m, glm::vec2 p, glm::vec2 uv, render::Color32 color) {
  const glm::vec2 w = m.Apply(p);
  m_batch.vertices.push_back(render::UIVertex{w.x, w.y, uv.x, uv.y, color});
}

void BatchBuilder::AddQuad(const Affine2& m, const RectF& r, const UVRect& uv, render::Color32 color,
                           const render::TexturePtr& texture, bool alphaOnly, float shear) {
  // Only zero sizes are dropped here; a negative width or height still yields a quad, mirrored.
  if (r.width == 0.f || r.height == 0.f || color.a == 0) return;
  const std::uint32_t base = Reserve(texture, alphaOnly, 6);
  // Only the top edge moves: with shear 0.2 and height 50 it shifts 10 to the right while the
  // bottom stays.
  const float top = shear * r.height;
  Vertex(m, {r.x + top, r.y}, {uv.u0, uv.v0}, color);
  Vertex(m, {r.XMax() + top, r.y}, {uv.u1, uv.v0}, color);
  Vertex(m, {r.XMax(), r.YMax()}, {uv.u1, uv.v1}, color);
  Vertex(m, {r.x, r.YMax()}, {uv.u0, uv.v1}, color);
  auto& idx = m_batch.indices;
  idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void BatchBuilder::AddSliced(const Affine2& m, const RectF& r, const UVRect& uv, glm::vec4 border, glm::vec4 borderSize,
                             bool fillCenter, render::Color32 color, const render::TexturePtr& texture) {
  if (r.width <= 0.f || r.height <= 0.f || color.a == 0) return;
  // Shrink the edges evenly when the rect is too small for them.
  const float sx = borderSize.x + borderSize.z;
  const float sy = borderSize.y + borderSize.w;
  // Both edges are scaled by the same sum, taken before either changes. Width 30 with edges 20 and
  // 40 gives 10 and 20, leaving no middle column. The texture borders keep their size, so the
  // corner art is squeezed, not cut.
  if (sx > r.width && sx > 0.f) {
    borderSize.x *= r.width / sx;
    borderSize.z *= r.width / sx;
  }
  if (sy > r.height && sy > 0.f) {
    borderSize.y *= r.height / sy;
    borderSize.w *= r.height / sy;
  }
  const std::array<float, 4> xs{r.x, r.x + borderSize.x, r.XMax() - borderSize.z, r.XMax()};
  const std::array<float, 4> ys{r.y, r.y + borderSize.y, r.YMax() - borderSize.w, r.YMax()};
  const std::array<float, 4> us{uv.u0, uv.u0 + border.x, uv.u1 - border.z, uv.u1};
  const std::array<float, 4> vs{uv.v0, uv.v0 + border.y, uv.v1 - border.w, uv.v1};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      if (!fillCenter && row == 1 && col == 1) continue;
      RectF cell{xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]};
      if (cell.width <= 0.f || cell.height <= 0.f) continue;
      AddQuad(m, cell, UVRect{us[col], vs[row], us[col + 1], vs[row + 1]}, color, texture);
    }
  }
}

std::vector<glm::vec2> FillPolygon(const RectF& r, FillMethod method, int origin, float amount, bool clockwise) {
  // NaN and infinite amounts count as 0, which gives an empty polygon.
  amount = std::clamp(std::isfinite(amount) ? amount : 0.f, 0.f, 1.f);
  std::vector<glm::vec2> pts;
  if (amount <= 0.f || r.width <= 0.f || r.height <= 0.f) return pts;
  if (method == FillMethod::Horizontal || method == FillMethod::Vertical) {
    RectF f = r;
    if (method == FillMethod::Horizontal) {
      f.width = r.width * amount;
      // A right fill keeps its right edge fixed: width 100 at 0.25 covers 75 to 100.
      if (origin == fill::kRight) f.x = r.XMax() - f.width;
    } else {
      f.height = r.height * amount;
      if (origin != fill::kTop) f.y = r.YMax() - f.height;
    }
    return {{f.x, f.y}, {f.XMax(), f.y}, {f.XMax(), f.YMax()}, {f.x, f.YMax()}};
  }
  // Radial fills: a centre, the angle range of rays that cover the rect from it, and the sweep.
  // Angles are on screen (y down), so an increasing angle turns clockwise.
  constexpr float kDeg = std::numbers::pi_v<float> / 180.f;
  glm::vec2 centre = r.Center();
  float start = 0.f;  // degrees, the clockwise-first edge of the range
  float range = 360.f;
  // Keeps the index inside the four-entry tables below; 5 becomes 1.
  origin &= 3;
  if (method == FillMethod::Radial90) {
    range = 90.f;
    // With y down, 0 points right, 90 down, 180 left and -90 up. From the bottom-left corner the
    // rays therefore run from up (-90) to right (0).
    static constexpr float kStarts[4] = {-90.f, 0.f, 90.f, 180.f};
    const glm::vec2 corners[4] = {{r.x, r.YMax()}, {r.x, r.y}, {r.XMax(), r.y}, {r.XMax(), r.YMax()}};
    centre = corners[origin];
    start = kStarts[origin];
  } else if (method == FillMethod::Radial180) {
    range = 180.f;
    static constexpr float kStarts[4] = {180.f, -90.f, 0.f, 90.f};
    const glm::vec2 mids[4] = {
        {r.Center().x, r.YMax()}, {r.x, r.Center().y}, {r.Center().x, r.y}, {r.XMax(), r.Center().y}};
    centre = mids[origin];
    start = kStarts[origin];
  } else {
    static constexpr float kStarts[4] = {90.f, 0.f, -90.f, 180.f};
    start = kStarts[origin];
  }
  const float sweep = range * amount;
  // Clockwise fills grow from the range's first edge; counter-clockwise ones from its last edge
  // (for a full circle, the same origin turning the other way).
  float a0 = start;
  // Top-origin Radial360 at 0.25 covers -180 to -90 when counter-clockwise, against -90 to 0
  // clockwise. Bottom-left Radial90 at 0.5 covers -45 to 0 instead of -90 to -45.
  if (!clockwise) a0 = method == FillMethod::Radial360 ? start - sweep : start + range - sweep;
  const float a1 = a0 + sweep;
  auto dir = [&](float deg) { return glm::vec2{std::cos(deg * kDeg), std::sin(deg * kDeg)}; };
  pts.push_back(centre);
  pts.push_back(RayExit(r, centre, dir(a0)));
  // Rect corners strictly inside the sweep, in angle order.
  const glm::vec2 corners[4] = {{r.x, r.y}, {r.XMax(), r.y}, {r.XMax(), r.YMax()}, {r.x, r.YMax()}};
  std::vector<std::pair<float, glm::vec2>> inside;
  for (const glm::vec2& c : corners) {
    const glm::vec2 d = c - centre;
    // In a Radial90 fill one corner is the centre itself and has no angle.
    if (std::fabs(d.x) < 1e-6f && std::fabs(d.y) < 1e-6f) continue;
    // The angle is brought into the turn that starts at a0 so it compares with the sweep: with a0
    // at -90, a corner at -135 becomes 225. Corners on either edge of the sweep are left out,
    // since the edge rays already add those points.
    float ang = std::atan2(d.y, d.x) / kDeg;
    while (ang < a0) ang += 360.f;
    while (ang >= a0 + 360.f) ang -= 360.f;
    if (ang > a0 + 1e-4f && ang < a1 - 1e-4f) inside.emplace_back(ang, c);
  }
  std::sort(inside.begin(), inside.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  for (const auto& [ang, c] : inside) pts.push_back(c);
  pts.push_back(RayExit(r, centre, dir(a1)));
  return pts;
}

void BatchBuilder::AddFilled(const Affine2& m, const RectF& r, const UVRect& uv, FillMethod method, int origin,
                             float amount, bool clockwise, render::Color32 color, const render::TexturePtr& texture) {
  const std::vector<glm::vec2> pts = FillPolygon(r, method, origin, amount, clockwise);
  // An empty fill stops here, so it adds no draw command.
  if (pts.size() < 3) return;
  AddFan(m, pts, r, uv, color, texture);
}

void BatchBuilder::AddFan(const Affine2& m, std::span<const glm::vec2> pts, const RectF& r, const UVRect& uv,
                          render::Color32 color, const render::TexturePtr& texture) {
  if (pts.size() < 3 || color.a == 0) return;
  // A full Radial360 has its centre, two edge points and four corners: 7 points, 5 triangles, 15
  // indices.
  const auto tris = static_cast<std::uint32_t>(pts.size() - 2);
  const std::uint32_t base = Reserve(texture, false, tris * 3);
  // Coordinates come from the whole rect, not the polygon's bounds, so a partial fill uncovers the
  // image instead of squeezing it.
  for (const glm::vec2& p : pts) Vertex(m, p, MapUV(r, uv, p), color);
  auto& idx = m_batch.indices;
  for (std::uint32_t t = 0; t < tris; ++t) idx.insert(idx.end(), {base, base + t + 1, base + t + 2});
}

}  // namespace gui
