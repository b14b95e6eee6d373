#pragma once
// Packs the interface pictures (icons, plates, panels rasterised from assets/ui at build time,
// plus pictures made in code) into one RGBA texture, so a whole HUD draws in a few commands.
// Sprites are found by name; a 9-slice sprite carries its border in pixels.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "gui/BatchBuilder.h"
#include "render/Texture.h"

namespace gui {

struct Sprite {
  std::string name;
  UVRect uv;
  glm::vec2 pixelSize{0.f, 0.f};
  glm::vec4 border{0.f, 0.f, 0.f, 0.f};  // left, top, right, bottom, pixels
  render::TexturePtr texture;
  bool HasBorder() const { return border.x > 0.f || border.y > 0.f || border.z > 0.f || border.w > 0.f; }
  // The border in texture-coordinate units, as BatchBuilder::AddSliced takes it.
  glm::vec4 BorderUV() const;
};

class SpriteAtlas {
 public:
  static constexpr const char* kWhite = "white";  // a plain white sprite for flat colours

  SpriteAtlas();

  // Queues a picture (bottom row first, like render::Texture); Build() packs the queue. A name
  // added twice keeps the later picture.
  void Add(const std::string& name, const render::Texture& image, glm::vec4 border = {});
  // A PNG file; false with one log line naming the file when it cannot be read.
  bool AddPngFile(const std::string& name, const std::string& path, glm::vec4 border = {});
  // Every PNG listed in the folder's manifest (icons.json: name -> { "border": [l, t, r, b] }),
  // or every *.png in the folder when there is no manifest. Returns how many were added.
  int AddFolder(const std::string& folder);

  // Packs every queued picture into the atlas texture (rebuilding it).
  void Build();

  const Sprite* Find(const std::string& name) const;
  const Sprite& White() const;
  const render::TexturePtr& Texture() const { return m_texture; }
  std::size_t Count() const { return m_sprites.size(); }

 private:
  struct Source {
    std::string name;
    int width = 0, height = 0;
    std::vector<render::Color32> topDown;  // top row first
    glm::vec4 border{0.f};
  };
  std::vector<Source> m_sources;
  std::unordered_map<std::string, Sprite> m_sprites;
  render::TexturePtr m_texture;
};

}  // namespace gui
