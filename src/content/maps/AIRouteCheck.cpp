/*
 * Checks that a map's AI routes stay on the traffic lanes and returns a message for the first
 * fault found, or an empty string. CheckAIRoutes builds one LaneGrid from the network and asks it
 * for the nearest lane at each node, then at points along each leg taken from AIRoutePathPoint.
 * Nodes must lie on a lane running the route's way and at its height; legs only have to stay near
 * some lane.
 */
#include "content/maps/AIRouteCheck.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "escort/WaypointProgressTracker.h"
#include "escort/WaypointRoute.h"

namespace content::maps {

namespace {

// The lanes' centre-line segments in a coarse grid, for nearest-lane questions from above.
class LaneGrid {
 public:
  // The infinite default means nothing was found and fails every "within the limit" test, so
  // height counts only when the distance is finite.
  struct Hit {
    float distance = std::numeric_limits<float>::infinity();  // metres, horizontal
    float height = 0.f;                                       // metres, lane height there
  };

  // Each segment is listed in all cells its bounding box touches: one from x = 10 to x = 60 goes
  // into columns 0, 1 and 2. A diagonal one also lands in cells it doesn't cross, which costs time
  // but changes no result, as Nearest measures the real distance.
  explicit LaneGrid(const traffic::LaneNetwork& network) {
    for (const traffic::Lane& lane : network.Lanes())
      for (size_t i = 0; i + 1 < lane.points.size(); ++i) {
        const glm::vec3 a = lane.points[i], b = lane.points[i + 1];
        // Segments with no horizontal length are dropped, because Nearest normalises their
        // direction and divides by their squared length.
        if (glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z)) < 1e-4f) continue;
        const int index = static_cast<int>(m_segments.size());
        m_segments.push_back({a, b});
        for (int cx = Cell(std::min(a.x, b.x)); cx <= Cell(std::max(a.x, b.x)); ++cx)
          for (int cz = Cell(std::min(a.z, b.z)); cz <= Cell(std::max(a.z, b.z)); ++cz)
            m_cells[Key(cx, cz)].push_back(index);
      }
  }

  // The nearest segment within `radius` of p (running within 60 degrees of `heading` unless it
  // is zero); an infinite distance when there is none.
  Hit Nearest(glm::vec3 p, glm::vec3 heading, float radius) const {
    Hit best;
    // Only x and z of the heading are used later, so a heading that isn't zero needs a horizontal
    // part; CheckAIRoutes clears y before asking.
    const bool useHeading = glm::dot(heading, heading) > 1e-6f;
    const glm::vec2 q(p.x, p.z);
    for (int cx = Cell(p.x - radius); cx <= Cell(p.x + radius); ++cx)
      for (int cz = Cell(p.z - radius); cz <= Cell(p.z + radius); ++cz) {
        auto it = m_cells.find(Key(cx, cz));
        if (it == m_cells.end()) continue;
        for (int s : it->second) {
          const Segment& seg = m_segments[static_cast<size_t>(s)];
          const glm::vec2 a(seg.a.x, seg.a.z), ab = glm::vec2(seg.b.x, seg.b.z) - a;
          if (useHeading && glm::dot(glm::normalize(ab), glm::normalize(glm::vec2(heading.x, heading.z))) < 0.5f)
            continue;
          // The closest point on the segment, clamped to its ends. With a = (0, 0), ab = (10, 0)
          // and q = (4, 3), t is 0.4 and d is 3; the same t gives the lane's height there.
          const float t = std::clamp(glm::dot(q - a, ab) / glm::dot(ab, ab), 0.f, 1.f);
          const float d = glm::distance(q, a + ab * t);
          // The cells reach beyond the circle, so the radius is tested again here.
          if (d < best.distance && d <= radius) best = {d, seg.a.y + (seg.b.y - seg.a.y) * t};
        }
      }
    return best;
  }

 private:
  struct Segment {
    glm::vec3 a, b;
  };
  static constexpr float kCell = 25.f;  // metres
  // Floor, not a plain cast, which would round towards zero and merge the cells on both sides of
  // it: -3 m belongs to cell -1.
  static int Cell(float v) { return static_cast<int>(std::floor(v / kCell)); }
  // x fills the upper 32 bits and z the lower. The unsigned cast stops a negative z from spreading
  // its sign over x's half.
  static long long Key(int x, int z) { return (static_cast<long long>(x) << 32) ^ static_cast<unsigned>(z); }

  std::vector<Segment> m_segments;
  std::unordered_map<long long, std::vector<int>> m_cells;
};

std::string Where(glm::vec3 p) { return fmt::format("({:.1f}, {:.1f})", p.x, p.z); }

// How far a route has to look round a node for a lane (beyond this it is simply off the road).
constexpr float kSearchRadius = 12.f;  // metres

// Infinity means the search found nothing, so only the radius searched can be reported.
std::string Distance(float d) {
  return std::isinf(d) ? fmt::format("more than {:.0f} m", kSearchRadius) : fmt::format("{:.1f} m", d);
}

}  // namespace

// The point at t (0 to 1) of the leg from node `leg` to the next one. The route must have nodes,
// as indices wrap by their count: with 5 nodes, -1 gives node 4.
glm::vec3 AIRoutePathPoint(const MapAIRoute& route, int leg, float t) {
  const int n = static_cast<int>(route.nodes.size());
  const auto at = [&](int i) { return route.nodes[static_cast<size_t>(((i % n) + n) % n)]; };
  // A curve needs a node on both sides of its leg. The end legs of an open route lack one, and
  // wrapping would bend them towards the route's other end, so they stay straight: with 5 nodes,
  // legs 0 and 3.
  const bool straight = !route.smooth || (!route.closed && (leg == 0 || leg >= n - 2));
  if (straight) return at(leg) + (at(leg + 1) - at(leg)) * t;
  return escort::WaypointRoute::CatmullRom(at(leg - 1), at(leg), at(leg + 1), at(leg + 2), t);
}

std::string CheckAIRoutes(const MapData& map, const traffic::LaneNetwork& network) {
  if (map.aiRoutes.empty()) return {};
  const LaneGrid grid(network);
  for (size_t r = 0; r < map.aiRoutes.size(); ++r) {
    const MapAIRoute& route = map.aiRoutes[r];
    const std::string el = fmt::format("aiRoutes[{}] '{}'", r, route.name);
    const int n = static_cast<int>(route.nodes.size());
    // A closed route has one leg more, from the last node back to the first.
    const int legs = route.closed ? n : n - 1;
    // A car starts on the first node and is done near the last one: a route whose ends meet
    // would be over as soon as it began.
    if (glm::distance(route.nodes.front(), route.nodes.back()) <= escort::WaypointProgressTracker::kArrivalDistance)
      return fmt::format("{}: its last node lies within {:.0f} m of its first, where the cars would arrive at once", el,
                         escort::WaypointProgressTracker::kArrivalDistance);
    for (int k = 0; k < n; ++k) {
      const glm::vec3 p = route.nodes[static_cast<size_t>(k)];
      // The route's way at the node: towards the next one (the last node of an open route: from
      // the one before).
      glm::vec3 heading = k + 1 < n || route.closed ? route.nodes[static_cast<size_t>((k + 1) % n)] - p
                                                    : p - route.nodes[static_cast<size_t>(k - 1)];
      // Flattened before the length test, so a node straight above the next one is reported too
      // instead of giving a zero direction.
      heading.y = 0.f;
      if (glm::dot(heading, heading) < 1e-6f) return fmt::format("{}: node {} lies on the node after it", el, k);
      const LaneGrid::Hit hit = grid.Nearest(p, heading, kSearchRadius);
      if (!(hit.distance <= kAIRouteNodeOffLane)) {
        // Asked again for lanes of any direction, only to choose the message: a lane close by
        // means the wrong way, otherwise the node is off the lanes.
        const LaneGrid::Hit any = grid.Nearest(p, glm::vec3(0.f), kSearchRadius);
        if (any.distance <= kAIRouteNodeOffLane)
          return fmt::format("{}: node {} at {} lies on a lane running the other way (traffic keeps left)", el, k,
                             Where(p));
        return fmt::format("{}: node {} at {} is off the lanes: {} from the nearest lane running its way", el, k,
                           Where(p), Distance(hit.distance));
      }
      if (std::abs(hit.height - p.y) > kAIRouteNodeOffHeight)
        return fmt::format("{}: node {} at {} lies {:.1f} m off the height of the lane there", el, k, Where(p),
                           p.y - hit.height);
    }
    for (int k = 0; k < legs; ++k) {
      const glm::vec3 a = route.nodes[static_cast<size_t>(k)], b = route.nodes[static_cast<size_t>((k + 1) % n)];
      // Samples lie about one step apart, measured on the straight line between the nodes. A leg
      // 2.5 steps long gives 3, so t = 1/3 and 2/3 are tested; the ends are nodes and already
      // checked. A leg of one step or less has no point between.
      const int samples = std::max(1, static_cast<int>(std::ceil(glm::distance(a, b) / kAIRouteLegSample)));
      for (int s = 1; s < samples; ++s) {
        const glm::vec3 p = AIRoutePathPoint(route, k, static_cast<float>(s) / static_cast<float>(samples));
        // No heading here, so a lane running any way counts, and height isn't compared.
        const LaneGrid::Hit hit = grid.Nearest(p, glm::vec3(0.f), kSearchRadius);
        if (!(hit.distance <= kAIRouteLegOffRoad))
          return fmt::format(
              "{}: the leg from node {} to node {} leaves the road at {}, {} from the nearest lane: "
              "it would run through the buildings beside it",
              el, k, (k + 1) % n, Where(p), Distance(hit.distance));
      }
    }
  }
  return {};
}

}  // namespace content::maps
