#pragma once
// The police cars' paint skins, painted by code into small textures laid out in the bands of
// MeshBuilder's skin layout: both sides (with the stripes and the door lettering), the top (with
// the bonnet lettering) and the nose and tail. Four skins per car; skin 0 is the standard livery.
//   render::TexturePtr t = SkinTexture("MZ6_Skin2");   // texture name + skin number
#include <string>
#include <string_view>

#include "content/cars/MeshBuilder.h"
#include "render/Texture.h"

namespace content::cars {

inline constexpr int kSkinCount = 4;
inline constexpr int kSkinTextureSize = 512;  // pixels, square
inline constexpr std::string_view kLettering = "POLISI";

// Where a car's livery goes, in metres of the car's local space.
struct SkinSpec {
  SkinLayout layout;
  float stripeY = 0.6f;  // centre of the side stripe
  float stripeHeight = 0.16f;
  float doorTextY = 0.82f;   // centre of the door lettering
  float doorTextZ = 0.3f;    // centre of the door lettering along the car
  float textHeight = 0.15f;  // letter height on the doors
  float hoodTextZ = 1.5f;    // centre of the bonnet lettering along the car
  float hoodTextHeight = 0.2f;
};

// Paints skin `skin` (0..3) for a car. Without the lettering font the skin has stripes only (and
// one line in the log says so).
render::TexturePtr PaintSkin(const SkinSpec& spec, int skin, const std::string& name);

// The built-in skin resource named texture name + skin digit, made on first use and kept; null
// for a name that is no car's skin.
render::TexturePtr SkinTexture(std::string_view resourceName);

// Base paint colour of each skin (for the inert props and thumbnails).
render::Color SkinBaseColor(int skin);

}  // namespace content::cars
