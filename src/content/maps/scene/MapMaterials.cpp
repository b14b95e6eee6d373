#include "content/maps/scene/MapMaterials.h"

#include "engine/render/ParticleSystem.h"
#include "render/Texture.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>

namespace content::maps {
namespace {

// The materials' own colours (the vertex colours of what they cover are in MapPalette).
constexpr render::Color32 kPaneByDay{92, 118, 140, 255};
constexpr render::Color32 kPaneSkyByDay{150, 175, 195, 255};  // sky reflected at the top of the pane
constexpr render::Color32 kPaneLitAtNight{255, 214, 140, 255};
constexpr render::Color32 kPaneDarkAtNight{30, 36, 52, 255};
constexpr int kWallGreyByDay = 245, kWallGreyAtNight = 48;
const render::Color kLightPoolTint{0.86f, 0.64f, 0.4f, 1.f};
const render::Color kLampGlow{1.f, 0.8f, 0.5f, 1.f};
const render::Color kDullSpecular{0.08f, 0.08f, 0.08f, 1.f};
const render::Color kMetalSpecular{0.3f, 0.3f, 0.3f, 1.f};
const render::Color kBillboardAtNight{1.f, 1.f, 1.f, 1.f};

uint32_t Hash(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352du;
  x ^= x >> 15;
  x *= 0x846ca68bu;
  x ^= x >> 16;
  return x;
}

render::Color32 Grey(int v) {
  auto c = static_cast<uint8_t>(std::clamp(v, 0, 255));
  return {c, c, c, 255};
}

// Window grid: one floor (3 m) per tile height, two bays per tile width. Walls stay white so
// the vertex colour gives each building its own paint.
render::TexturePtr WindowTexture(bool night) {
  const int n = 32;
  auto tex = std::make_shared<render::Texture>(n, n, night ? "WindowsNight" : "WindowsDay");
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      bool window = (x % 16) >= 3 && (x % 16) <= 12 && y >= 9 && y <= 25;
      render::Color32 c;
      if (!night) {
        c = window ? kPaneByDay : Grey(kWallGreyByDay);
        if (window && y > 22) c = kPaneSkyByDay;
      } else {
        bool lit = Hash(static_cast<uint32_t>(x / 16 + 7)) % 3 != 0;
        c = window ? (lit ? kPaneLitAtNight : kPaneDarkAtNight) : Grey(kWallGreyAtNight);
      }
      tex->SetPixel(x, y, c);
    }
  }
  return tex;
}

render::TexturePtr GrainTexture(const char* name, int base, int spread) {
  const int n = 64;
  auto tex = std::make_shared<render::Texture>(n, n, name);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      int v =
          base + static_cast<int>(Hash(static_cast<uint32_t>(y * n + x)) % static_cast<uint32_t>(spread)) - spread / 2;
      tex->SetPixel(x, y, Grey(v));
    }
  return tex;
}

render::MaterialPtr Make(std::string_view key) {
  std::string k(key);
  if (k == "LightPool") {
    auto m = std::make_shared<render::Material>("Particles/Additive", k);
    // The particles' soft dot: a round patch of light, brightest in the middle.
    m->SetMainTexture(engine::ParticleSystem::SoftDotTexture(64));
    m->SetColor("_TintColor", kLightPoolTint);
    return m;
  }
  if (k == "Glow") {
    auto m = std::make_shared<render::Material>("Unlit/Color", k);
    m->SetMainColor(kLampGlow);
    return m;
  }
  // Every tree, bush and tea row of every map shares the one tree material the sky tints.
  if (k == "Tree1" || k == "Tree2" || k == "Tree3" || k == "Tree4" || k == "Tea") return TreeMaterial();
  // Matte ground and concrete need no highlight: the diffuse shader spares the software
  // rasteriser a specular term per light on the largest surfaces of the screen. The road and its
  // markings keep theirs, which the rain makes shine.
  const bool matte = k == "Terrain" || k == "Pavement" || k == "Kerb" || k == "Roof" || k == "Concrete";
  auto m = std::make_shared<render::Material>(matte ? "Mobile/Diffuse" : "Standard", k);
  m->SetFloat("_Glossiness", 0.15f);
  m->SetColor("_SpecColor", kDullSpecular);
  if (k == "Building") {
    m->SetMainTexture(WindowTexture(false));
    m->SetFloat("_Glossiness", 0.35f);
  } else if (k == "Asphalt") {
    m->SetMainTexture(GrainTexture("AsphaltGrain", 236, 40));
  } else if (k == "Terrain") {
    m->SetMainTexture(GrainTexture("GrassGrain", 230, 60));
    m->SetFloat("_Glossiness", 0.05f);
  } else if (k == "Marking") {
    m->SetFloat("_Glossiness", 0.3f);
  } else if (k == "Metal" || k == "Toll" || k == "GasStation") {
    m->SetFloat("_Glossiness", 0.5f);
    m->SetColor("_SpecColor", kMetalSpecular);
  }
  return m;
}

std::map<std::string, render::MaterialPtr, std::less<>>& Library() {
  static std::map<std::string, render::MaterialPtr, std::less<>> lib;
  return lib;
}

}  // namespace

render::MaterialPtr MapMaterial(std::string_view key) {
  auto& lib = Library();
  auto it = lib.find(key);
  if (it != lib.end()) return it->second;
  render::MaterialPtr m = Make(key);
  lib.emplace(std::string(key), m);
  return m;
}

render::MaterialPtr TreeMaterial() {
  auto& lib = Library();
  auto it = lib.find("Tree");
  if (it != lib.end()) return it->second;
  // Lit, without a highlight; the sky's blend writes its "_Color" and "_Emission".
  auto m = std::make_shared<render::Material>("Nature/Tree", "Tree");
  lib.emplace("Tree", m);
  return m;
}

render::MaterialPtr BuildingNightMaterial() {
  auto& lib = Library();
  auto it = lib.find("BuildingNight");
  if (it != lib.end()) return it->second;
  // Unlit: lit windows glow whatever the sun does.
  auto m = std::make_shared<render::Material>("Unlit/Texture", "BuildingNight");
  m->SetMainTexture(WindowTexture(true));
  lib.emplace("BuildingNight", m);
  return m;
}

render::MaterialPtr BillboardNightMaterial() {
  auto& lib = Library();
  auto it = lib.find("BillboardNight");
  if (it != lib.end()) return it->second;
  auto m = std::make_shared<render::Material>("Unlit/Color", "BillboardNight");
  m->SetMainColor(kBillboardAtNight);
  lib.emplace("BillboardNight", m);
  return m;
}

}  // namespace content::maps
