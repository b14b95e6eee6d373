#pragma once
// Every colour the map generator paints with, by name: one palette per place (the map file's
// "palette": jakarta, intercity, bandung), the vertex colours of roads, buildings, furniture
// and trees. The values are sRGB hex as picked, turned to linear once here; the generator
// (EnvironmentGeometry) never writes a colour of its own.

#include <glm/vec4.hpp>

#include <string_view>

namespace content::maps {

using Colour = glm::vec4;  // linear RGBA

// An sRGB colour written as 0xrrggbb, in linear light.
Colour Rgb(int hex, float alpha = 1.f);

struct MapPalette {
  // Roads and ground.
  Colour asphalt, marking, markingYellow, kerb, pavement, median, ground, groundAlt;
  Colour groundDry;                // bare earth on slopes
  Colour medianHard;               // concrete median of toll roads, highways and ramps
  Colour barrierTop, barrierSide;  // the concrete barrier on that median
  Colour shoulder;                 // gravel beside roads without a pavement
  Colour guardrailFace, guardrailBack;
  Colour deckUnderside, parapet, pier;  // viaducts
  Colour gantrySteel, gantryGreen;      // overhead direction signs
  Colour signText;                      // white lettering on the green and coloured boards

  // Street lamps.
  Colour lampPole, lampHousing, lampGlow, lampPool;

  // Junctions.
  Colour signalPole, signalHousing;
  Colour monumentPlinth, monumentBase, monumentShaft, monumentTop, gold;  // gold: flame, finials

  // Toll plazas.
  Colour tollCanopy, tollGreen, tollIsland, tollBooth, tollPillar, tollArmRed, tollArmWhite;

  // Petrol stations.
  Colour forecourt, stationColumn, stationWhite, stationRed, pumpIsland, stationBlue, kiosk;

  // Billboards.
  Colour billboardPole;

  // Buildings and street life.
  Colour walls[6];
  Colour towers[5];
  Colour roofs[4];
  Colour awnings[5];
  Colour colonialTier;  // the white upper storey of the colonial houses
  Colour roofPlant;     // plant rooms on the towers
  Colour mosqueWall, mosqueDome;
  Colour stallCounter, stallPole;
  Colour motorbikes[4];
  Colour motorbikeSeat;

  // Trees.
  Colour foliage[3];
  Colour trunk;
  Colour palmTrunk;
  Colour teaDark, teaLight;  // tea bushes vary between these
};

// The palette of a place by the map's palette name; unknown names get the Jakarta colours.
MapPalette PaletteFor(std::string_view name);

}  // namespace content::maps
