/*
 * Collects named pictures as top-down pixel copies, then packs them into one square texture and
 * records where each landed. Add, AddPngFile and AddFolder only change the queue; Find sees a new
 * or replaced picture after the next Build. The queue is kept after packing, so each Build lays
 * out everything again, including the white sprite the constructor adds. Rows are flipped on the
 * way in and flipped back before upload, so the packing in between counts y from the top.
 */
#include "gui/SpriteAtlas.h"

#include <algorithm>
#include <filesystem>
#include <span>

#include <nlohmann/json.hpp>

#include "platform/FileSystem.h"
#include "platform/Log.h"

namespace gui {

namespace {
constexpr int kPadding = 2;  // pixels around each sprite, filled by extruding its edges
}

// Multiplies the border by texture units per pixel: if a sprite 32 pixels wide spans 0.5 in u, a
// left border of 8 becomes 0.125. An empty sprite gets a zero border instead of a division by
// zero.
glm::vec4 Sprite::BorderUV() const {
  if (pixelSize.x <= 0.f || pixelSize.y <= 0.f) return {0.f, 0.f, 0.f, 0.f};
  const float du = (uv.u1 - uv.u0) / pixelSize.x;
  const float dv = (uv.v1 - uv.v0) / pixelSize.y;
  return {border.x * du, border.y * dv, border.z * du, border.w * dv};
}

SpriteAtlas::SpriteAtlas() {
  render::Texture white(4, 4);
  white.Fill(render::Color32{255, 255, 255, 255});
  Add(kWhite, white);
  // Packing at once means White() has an entry to return before other pictures are added.
  Build();
}

void SpriteAtlas::Add(const std::string& name, const render::Texture& image, glm::vec4 border) {
  Source src;
  src.name = name;
  src.width = image.Width();
  src.height = image.Height();
  src.border = border;
  src.topDown.resize(static_cast<std::size_t>(src.width) * src.height);
  for (int y = 0; y < src.height; ++y) {
    for (int x = 0; x < src.width; ++x) {
      // Row 0 of the copy comes from the image's last row, because images store the bottom row
      // first.
      src.topDown[static_cast<std::size_t>(y) * src.width + x] = image.GetPixel(x, src.height - 1 - y);
    }
  }
  // A repeated name replaces its source in place, which keeps names unique in the queue.
  auto it = std::find_if(m_sources.begin(), m_sources.end(), [&](const Source& s) { return s.name == name; });
  if (it != m_sources.end()) {
    *it = std::move(src);
  } else {
    m_sources.push_back(std::move(src));
  }
}

bool SpriteAtlas::AddPngFile(const std::string& name, const std::string& path, glm::vec4 border) {
  auto data = platform::ReadFile(path, render::Texture::kMaxPngBytes);
  if (!data) {
    platform::LogWarn("gui: cannot read picture {}: {}", path, data.Message());
    return false;
  }
  render::Texture image;
  std::string error;
  const std::string& bytes = data.Value();
  if (!image.DecodePNG(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                       &error)) {
    platform::LogWarn("gui: bad picture {}: {}", path, error);
    return false;
  }
  Add(name, image, border);
  return true;
}

int SpriteAtlas::AddFolder(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    platform::LogWarn("gui: interface picture folder {} is missing; icons will be blank", folder);
    return 0;
  }
  int added = 0;
  const std::string manifestPath = folder + "/icons.json";
  if (platform::Exists(manifestPath)) {
    auto text = platform::ReadFile(manifestPath);
    // Parsing with exceptions off turns malformed JSON into a discarded value, and an unreadable
    // file gives null. Neither is an object, so both fall through to the folder scan below.
    nlohmann::json manifest = text ? nlohmann::json::parse(text.Value(), nullptr, false) : nlohmann::json();
    if (!manifest.is_object()) {
      platform::LogWarn("gui: {} is not a JSON object; loading every PNG in the folder", manifestPath);
    } else {
      for (auto& [name, entry] : manifest.items()) {
        glm::vec4 border{0.f};
        if (entry.is_object() && entry.contains("border")) {
          const auto& b = entry["border"];
          if (b.is_array() && b.size() == 4 &&
              std::all_of(b.begin(), b.end(), [](const auto& v) { return v.is_number(); })) {
            border = {b[0].get<float>(), b[1].get<float>(), b[2].get<float>(), b[3].get<float>()};
          } else {
            platform::LogWarn("gui: {}: \"{}\".border must be four numbers; ignored", manifestPath, name);
          }
        }
        // The manifest key serves as both the file's base name and the sprite's name. A bad border
        // has only been dropped by now, so the picture still loads, without slicing.
        if (AddPngFile(name, folder + "/" + name + ".png", border)) ++added;
      }
      return added;
    }
  }
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    if (e.path().extension() == ".png") files.push_back(e.path());
  }
  // Directory iteration order is unspecified; sorting makes the load order repeatable.
  std::sort(files.begin(), files.end());
  for (const auto& p : files) {
    if (AddPngFile(p.stem().string(), p.string())) ++added;
  }
  return added;
}

void SpriteAtlas::Build() {
  // Shelf packing, tallest first, into the smallest power-of-two square that holds everything.
  std::vector<std::size_t> order(m_sources.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // With heights descending, the first sprite on a shelf sets its height and later ones waste
  // little space. The name breaks ties, so the same pictures pack the same way whatever order they
  // were added in.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return m_sources[a].height != m_sources[b].height ? m_sources[a].height > m_sources[b].height
                                                      : m_sources[a].name < m_sources[b].name;
  });
  struct Placed {
    int x, y;
  };
  std::vector<Placed> placed(m_sources.size());
  int size = 64;
  // Each failed size starts over at double the side. Two 30 by 30 sprites need 34 pixels each with
  // padding: at 64 the second fits neither beside the first nor below it (68 both ways), so they
  // end up side by side at 128.
  for (;; size *= 2) {
    int x = 0, y = 0, shelf = 0;
    bool ok = true;
    for (std::size_t idx : order) {
      const int w = m_sources[idx].width + 2 * kPadding;
      const int h = m_sources[idx].height + 2 * kPadding;
      if (w > size) {
        ok = false;
        break;
      }
      if (x + w > size) {
        y += shelf;
        x = 0;
        shelf = 0;
      }
      if (y + h > size) {
        ok = false;
        break;
      }
      placed[idx] = {x + kPadding, y + kPadding};
      x += w;
      shelf = std::max(shelf, h);
    }
    if (ok || size >= 8192) break;
  }

  std::vector<render::Color32> topDown(static_cast<std::size_t>(size) * size, render::Color32{0, 0, 0, 0});
  auto put = [&](int x, int y, render::Color32 c) {
    if (x >= 0 && y >= 0 && x < size && y < size) topDown[static_cast<std::size_t>(y) * size + x] = c;
  };
  // The texture object is reused, so holders of the pointer get the rebuilt atlas. The sprite
  // entries are destroyed, so pointers obtained from Find() must be looked up again after a Build.
  if (!m_texture) m_texture = std::make_shared<render::Texture>();
  m_sprites.clear();
  for (std::size_t i = 0; i < m_sources.size(); ++i) {
    const Source& s = m_sources[i];
    const Placed p = placed[i];
    for (int y = -kPadding; y < s.height + kPadding; ++y) {
      for (int x = -kPadding; x < s.width + kPadding; ++x) {
        // Clamping makes the padding repeat the nearest edge pixel, so x = -2 and -1 both read
        // column 0. Bilinear filtering at a sprite's edge then blends with its own colour and not
        // with a neighbour's.
        const int sx = std::clamp(x, 0, std::max(0, s.width - 1));
        const int sy = std::clamp(y, 0, std::max(0, s.height - 1));
        if (s.width > 0 && s.height > 0) put(p.x + x, p.y + y, s.topDown[static_cast<std::size_t>(sy) * s.width + sx]);
      }
    }
    Sprite sp;
    sp.name = s.name;
    sp.pixelSize = {static_cast<float>(s.width), static_cast<float>(s.height)};
    sp.border = s.border;
    const float inv = 1.f / static_cast<float>(size);
    // Covers the picture without its padding: 30 pixels placed at x = 2 in a 128 atlas run from
    // 2/128 to 32/128 in u.
    sp.uv = UVRect{p.x * inv, p.y * inv, (p.x + s.width) * inv, (p.y + s.height) * inv};
    sp.texture = m_texture;
    m_sprites[s.name] = std::move(sp);
  }
  m_texture->Resize(size, size);
  std::vector<render::Color32> bottomUp(topDown.size());
  for (int y = 0; y < size; ++y) {
    std::copy_n(&topDown[static_cast<std::size_t>(y) * size], size,
                &bottomUp[static_cast<std::size_t>(size - 1 - y) * size]);
  }
  m_texture->SetPixels(bottomUp);
  m_texture->SetName("gui-sprites");
  m_texture->mipmaps = false;
  m_texture->filter = render::TextureFilter::Bilinear;
  m_texture->wrap = render::TextureWrap::Clamp;
}

const Sprite* SpriteAtlas::Find(const std::string& name) const {
  auto it = m_sprites.find(name);
  return it == m_sprites.end() ? nullptr : &it->second;
}

const Sprite& SpriteAtlas::White() const { return m_sprites.at(kWhite); }

}  // namespace gui
