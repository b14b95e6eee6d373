#pragma once
// The structures that stand over Jakarta's avenues: pedestrian bridges (deck, railings, roof,
// banner, stairs on both pavements) and flyovers (a deck on piers whose ramps end at walls in
// the blocks either side). Plain boxes and quads in the environment's shared materials, plus the
// collider boxes that keep a car out of stairs, piers and ramps. Used by the map generator.

#include "content/maps/EnvironmentGeometry.h"
#include "content/maps/MeshData.h"
#include "content/maps/RoadLayout.h"

#include <functional>
#include <vector>

namespace content::maps {

struct StructureParts {
  MeshData concrete;               // decks, piers, stairs, walls ("Concrete")
  MeshData metal;                  // railings, roof ("Metal")
  std::vector<ColliderBox> boxes;  // solid parts within a car's reach
  std::vector<SignBoard> signs;    // banners
};

// Ground height (metres) at x, z.
using GroundFn = std::function<float(float, float)>;

void BuildFootbridge(const LayoutCrossing& crossing, StructureParts& out);
void BuildFlyover(const LayoutCrossing& crossing, const GroundFn& ground, StructureParts& out);

// Metres a stair flight of a footbridge runs along the pavement from the deck's edge.
float FootbridgeStairRun(const LayoutCrossing& crossing);

}  // namespace content::maps
