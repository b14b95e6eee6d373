#pragma once
// Triangles the GUI toolkit hands to the renderer once per frame, drawn after the 3D view in
// submission order, in window pixels (origin top-left), alpha-blended, no depth test.
#include <cstdint>
#include <memory>
#include <vector>

#include "render/Texture.h"

namespace render {

struct UIVertex {
  float x = 0.f, y = 0.f;  // window pixels
  float u = 0.f, v = 0.f;  // texture coordinates, v = 0 at the texture's top row
  Color32 color;           // multiplied with the texture sample
};

struct UIClipRect {
  int x = 0, y = 0, width = 0, height = 0;  // window pixels; width 0 = no clipping
};

struct UIDrawCommand {
  std::shared_ptr<const Texture> texture;  // nullptr = plain colour
  std::uint32_t firstIndex = 0;
  std::uint32_t indexCount = 0;
  UIClipRect clip;
  bool alphaOnlyTexture = false;  // glyph atlas: use the texture's alpha, colour from the vertex
};

struct UIBatch {
  std::vector<UIVertex> vertices;
  std::vector<std::uint32_t> indices;
  std::vector<UIDrawCommand> commands;
  void Clear() {
    vertices.clear();
    indices.clear();
    commands.clear();
  }
};

}  // namespace render
