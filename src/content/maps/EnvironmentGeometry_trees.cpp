// The generator's trees: the four tree models, tea rows on the slopes and rows along the roads.
#include "content/maps/EnvironmentGeometry_local.h"

namespace content::maps::detail {

// Takes p as the foot of the tree and scale as a factor on its metre sizes. The model becomes the
// last character of the mesh name through '0' + model, so it has to be a single digit. The palm
// draws more random numbers than the other models, so changing a model shifts what the shared rng
// gives the trees after it.
void Generator::Tree(int model, const glm::vec3& p, float scale, engine::Random& rng) {
  char name[8] = "TreeT1";
  name[5] = static_cast<char>('0' + model);
  MeshData& m = m_chunks.At(Layer::Tree, std::string("Tree") + name[5], p, name);
  Colour leaf = rng.Pick(m_pal.foliage);
  switch (model) {
    case 1: {  // coconut palm: slim trunk, drooping fronds
      float h = 9.f * scale;
      m.AddPrism(p, 0.22f * scale, h, 4, m_pal.palmTrunk, false);
      glm::vec3 top = p + glm::vec3(0, h, 0);
      for (int i = 0; i < 6; ++i) {
        // Fronds sit 60 degrees apart with up to 0.4 rad (about 23 degrees) of jitter, less than
        // the spacing, so they keep their order round the trunk.
        float a = static_cast<float>(i) * kPi / 3.f + rng.Range(0.f, 0.4f);
        glm::vec3 d(std::cos(a), 0, std::sin(a));
        glm::vec3 tip = top + d * 4.f * scale - glm::vec3(0, 1.8f * scale, 0);
        glm::vec3 side = RightOf(d) * 0.8f * scale;
        // The two halves share the edge from top to tip; the second lists its corners in the
        // opposite order so both face the same way.
        m.AddTriangle(top, tip, top + d * 1.8f * scale + side, leaf);
        m.AddTriangle(top, top + d * 1.8f * scale - side, tip, leaf);
      }
      break;
    }
    case 2: {  // angsana: wide round crown
      m.AddPrism(p, 0.35f * scale, 3.5f * scale, 4, m_pal.trunk, false);
      m.AddBlob(p + glm::vec3(0, 5.f * scale, 0), glm::vec3(4.2f, 2.6f, 4.2f) * scale, leaf);
      break;
    }
    case 3: {  // pine: stacked cones
      // The trunk reaches 3 m at scale 1 and the lower cone starts at 2.5 m, which hides the
      // trunk's end.
      m.AddPrism(p, 0.25f * scale, 3.f * scale, 4, m_pal.trunk, false);
      m.AddCone(p + glm::vec3(0, 2.5f * scale, 0), 2.6f * scale, 6.f * scale, 6,
                leaf * glm::vec4(0.75f, 0.85f, 0.8f, 1.f));
      m.AddCone(p + glm::vec3(0, 6.f * scale, 0), 1.8f * scale, 5.f * scale, 6,
                leaf * glm::vec4(0.8f, 0.9f, 0.8f, 1.f));
      break;
    }
    default: {  // banana and shrubs: a low bush
      m.AddBlob(p + glm::vec3(0, 1.2f * scale, 0), glm::vec3(1.8f, 1.4f, 1.8f) * scale, leaf);
      break;
    }
  }
  ++m_out.treeCount;
}

void Generator::TeaRow(float x, float z, float clear, const glm::vec3& roadDir, const MapDistrict& d,
                       engine::Random& rng) {
  // Tea bushes in rows following the slope, only near the road where they are seen.
  if (clear < 4.f || clear > 70.f || rng.Uniform() > d.density) return;
  // Keeps 4 m out of every 12 m of world x: x = 15 leaves 3 and is planted, x = 17 leaves 5 and is
  // not.
  if (std::fmod(std::abs(x), 12.f) > 4.f) return;
  float y = Ground(x, z);
  MeshData& m = Mesh(Layer::Tree, "Tea", {x, y, z}, "TreeT4 Tea");
  m.AddBox({x, y - 0.1f, z}, {1.3f, 1.0f, 4.f}, YawOf(roadDir) + kPi * 0.5f,
           glm::mix(m_pal.teaDark, m_pal.teaLight, rng.Uniform()), 0.f, true);
}

void Generator::RoadsideTrees() {
  // Seeded from the environment number alone, so a map grows the same trees on each run.
  engine::Random rng(static_cast<uint32_t>(m_map.environment) * 131u + 7u);
  for (const LayoutRoad& road : m_layout.roads) {
    if (!road.trees || road.centre.size() < 2) continue;
    const float hw = road.HalfWidth();
    const bool median = road.median >= 4.f;
    Along(road.centre, 17.f, 8.f, [&](const glm::vec3& p, const glm::vec3& d) {
      glm::vec3 r = RightOf(d);
      for (float side : {-1.f, 1.f}) {
        float off = side * (hw + (road.pavement ? 3.2f : 3.5f));
        glm::vec3 at = p + r * off;
        if (Excluded(at.x, at.z, 3.f) || UnderStructure(at, 4.f) || m_field.RoadClearance(at.x, at.z) < -0.5f) continue;
        int model = m_map.palette == "jakarta" ? (rng.Uniform() < 0.5f ? 1 : 2) : (m_map.palette == "bandung" ? 2 : 3);
        // Paved roads put the tree 0.2 m above the road height; elsewhere it stands on the
        // terrain, which may differ from the road.
        float y = road.pavement ? p.y + 0.2f : Ground(at.x, at.z);
        Tree(model, {at.x, y, at.z}, rng.Range(0.85f, 1.15f), rng);
      }
      if (median && rng.Uniform() < 0.6f && !UnderStructure(p, 4.f))
        Tree(m_map.palette == "jakarta" ? 1 : 2, p + glm::vec3(0, 0.2f, 0), 0.9f, rng);
    });
  }
}

}  // namespace content::maps::detail
