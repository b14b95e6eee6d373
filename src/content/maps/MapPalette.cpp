/*
 * Builds the set of linear colours for one place. PaletteFor first fills a complete base palette
 * and then overwrites a few entries when the name matches one of two places, so the order of the
 * two steps matters. Hex values pass through Rgb on their way in, and the array fields are copied
 * in by Fill. Nothing is cached or shared: a call works the whole palette out again and returns it
 * by value.
 */
#include "content/maps/MapPalette.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace content::maps {

// Cuts each channel out by shifting and masking, so bits above the lowest 24 are ignored. In
// 0xffb35a the green byte is 0xb3 = 179, which is 0.702 of full scale and about 0.451 in linear
// light. Alpha is passed through unconverted.
Colour Rgb(int hex, float alpha) {
  auto ch = [&](int shift) {
    float v = static_cast<float>((hex >> shift) & 0xff) / 255.f;
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);  // sRGB to linear
  };
  return {ch(16), ch(8), ch(0), alpha};
}

namespace {

// N is deduced from both arguments, so a list with more or fewer colours than the field holds does
// not compile.
template <size_t N>
void Fill(Colour (&to)[N], const Colour (&from)[N]) {
  std::copy(std::begin(from), std::end(from), to);
}

}  // namespace

MapPalette PaletteFor(std::string_view name) {
  MapPalette p{};
  p.asphalt = Rgb(0x4a4a4f);
  p.marking = Rgb(0xf2f2ee);
  p.markingYellow = Rgb(0xf2c230);
  p.kerb = Rgb(0xb8b4aa);
  p.pavement = Rgb(0xc9a99a);
  p.median = Rgb(0x6f9a4a);
  p.ground = Rgb(0x8aa862);
  p.groundAlt = Rgb(0x74965a);
  p.groundDry = Rgb(0x9a8a5a);
  p.medianHard = Rgb(0xb0aca2);
  p.barrierTop = Rgb(0xc8c4ba);
  p.barrierSide = Rgb(0xbdb9ae);
  p.shoulder = Rgb(0x8f8878);
  p.guardrailFace = Rgb(0xc9ccd0);
  p.guardrailBack = Rgb(0xa9acb0);
  p.deckUnderside = Rgb(0x9d998f);
  p.parapet = Rgb(0xb9b5aa);
  p.pier = Rgb(0xa8a49a);
  p.gantrySteel = Rgb(0x9aa0a6);
  p.gantryGreen = Rgb(0x1f7a3f);
  p.signText = Rgb(0xffffff);

  p.lampPole = Rgb(0x8c9096);
  p.lampHousing = Rgb(0x5c6066);
  p.lampGlow = Rgb(0xffb35a);
  p.lampPool = Rgb(0xffc27a);

  p.signalPole = Rgb(0x3c3f44);
  p.signalHousing = Rgb(0x222428);
  p.monumentPlinth = Rgb(0xe8e2d4);
  p.monumentBase = Rgb(0xf0ebe0);
  p.monumentShaft = Rgb(0xf4f1ea);
  p.monumentTop = Rgb(0xe0dace);
  p.gold = Rgb(0xe8b830);

  p.tollCanopy = Rgb(0xe6e4dc);
  p.tollGreen = Rgb(0x2f8a4a);
  p.tollIsland = Rgb(0xe5c430);
  p.tollBooth = Rgb(0xf2f2ee);
  p.tollPillar = Rgb(0xd8d8d0);
  p.tollArmRed = Rgb(0xd8302a);
  p.tollArmWhite = Rgb(0xf4f4f0);

  p.forecourt = Rgb(0xb9b6ae);
  p.stationColumn = Rgb(0xf2f2ee);
  p.stationWhite = Rgb(0xf4f4f0);
  p.stationRed = Rgb(0xd22f2a);
  p.pumpIsland = Rgb(0xd6d2c8);
  p.stationBlue = Rgb(0x2a62c8);
  p.kiosk = Rgb(0xf0ece0);

  p.billboardPole = Rgb(0x6c7076);

  Fill(p.walls, {Rgb(0xf3ead8), Rgb(0xf6d9b8), Rgb(0xe8c6a6), Rgb(0xcfe3e0), Rgb(0xf2e2a6), Rgb(0xe6b8a8)});
  Fill(p.towers, {Rgb(0x8fb3c9), Rgb(0xa9c7cf), Rgb(0xd9d9d2), Rgb(0x7f9fb0), Rgb(0xc4b9a4)});
  Fill(p.roofs, {Rgb(0xb5532f), Rgb(0xa3462a), Rgb(0xc2643a), Rgb(0x8e4b33)});
  Fill(p.awnings, {Rgb(0xd23b2f), Rgb(0x2f6fd2), Rgb(0x2fa05a), Rgb(0xe0a030), Rgb(0x8a3fb5)});
  p.colonialTier = Rgb(0xf4f1ea);
  p.roofPlant = Rgb(0x9a9a98);
  p.mosqueWall = Rgb(0xf4f2e8);
  p.mosqueDome = Rgb(0x2f8a5a);
  p.stallCounter = Rgb(0x9a6a3a);
  p.stallPole = Rgb(0x6c6c6c);
  Fill(p.motorbikes, {Rgb(0x202024), Rgb(0xc02828), Rgb(0x2850c0), Rgb(0xe0e0e0)});
  p.motorbikeSeat = Rgb(0x18181a);

  Fill(p.foliage, {Rgb(0x5c9a3c), Rgb(0x6eaa48), Rgb(0x4e8c36)});
  p.trunk = Rgb(0x6b4f36);
  p.palmTrunk = Rgb(0x8a7458);
  p.teaDark = Rgb(0x3f8a2e);
  p.teaLight = Rgb(0x5aa03a);

  // The name must match exactly, including case. Fields not set in a branch keep the base value,
  // so here roofs, towers and awnings stay as above.
  if (name == "bandung") {
    // Whiter walls, darker greens, grey pavements: the cooler highland town.
    Fill(p.walls, {Rgb(0xf7f5ee), Rgb(0xeef0e6), Rgb(0xe3e8dc), Rgb(0xf2ead6), Rgb(0xdfe9e4), Rgb(0xf5efe0)});
    p.ground = Rgb(0x7ca460);
    p.groundAlt = Rgb(0x648e50);
    p.pavement = Rgb(0xbdb8ab);
    Fill(p.foliage, {Rgb(0x4a8a40), Rgb(0x5a9a4a), Rgb(0x3f7f3a)});
  } else if (name == "intercity") {
    // Only the ground pair and the median differ; the green median turns grey.
    p.ground = Rgb(0x86a85c);
    p.groundAlt = Rgb(0x6a9248);
    p.median = Rgb(0xa8a59c);
  }
  return p;
}

}  // namespace content::maps
