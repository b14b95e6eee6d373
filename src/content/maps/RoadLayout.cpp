/*
 * Turns map data into a road layout and the lane network that traffic drives on. BuildRoadLayout
 * works in stages that depend on each other: room per node, trimmed centre lines, junctions and
 * roundabout rings, lanes, toll stops, connectors inside junctions, and last the crossings and
 * checks. The stages refer to roads, junctions and lanes by index, so entries are appended and
 * never reordered. The helpers above it do the plane geometry, where x and z span the ground and y
 * is height.
 */
#include "content/maps/RoadLayout.h"

#include "content/maps/AIRouteCheck.h"

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <map>

namespace content::maps {
namespace {

constexpr float kPi = 3.14159265358979f;

// The angle matches (cos a, 0, sin a), which the roundabout code uses to turn a heading back into
// a direction.
float Heading(const glm::vec3& d) { return std::atan2(d.z, d.x); }

// Gives a unit vector even for zero or vertical input, where it falls back to +z.
glm::vec3 Horizontal(glm::vec3 v) {
  v.y = 0.f;
  float len = glm::length(v);
  return len > 1e-6f ? v / len : glm::vec3(0.f, 0.f, 1.f);
}

// Measured in 3D, so slopes count at their full length; fewer than two points give 0.
float PolylineLength(const std::vector<glm::vec3>& p) {
  float total = 0.f;
  for (size_t i = 1; i < p.size(); ++i) total += glm::distance(p[i - 1], p[i]);
  return total;
}

// Cuts `fromStart` metres off the start and `fromEnd` off the end.
std::vector<glm::vec3> Trim(const std::vector<glm::vec3>& p, float fromStart, float fromEnd) {
  float total = PolylineLength(p);
  // At least about 1 m must remain, so cuts that are too long shrink in proportion. With 10 m of
  // road and cuts of 8 and 4, the scale is 9 / 12 = 0.75, the cuts become 6 and 3, and 1 m is
  // left. A road under 1 m is not cut.
  if (fromStart + fromEnd > total - 1.f) {
    float scale = std::max(0.f, total - 1.f) / std::max(fromStart + fromEnd, 1e-3f);
    fromStart *= scale;
    fromEnd *= scale;
  }
  // The part kept, as distances from the start of the line.
  float a = fromStart, b = total - fromEnd;
  std::vector<glm::vec3> out;
  float acc = 0.f;
  for (size_t i = 1; i < p.size(); ++i) {
    float seg = glm::distance(p[i - 1], p[i]);
    float s0 = acc, s1 = acc + seg;
    auto lerp = [&](float s) { return seg > 1e-6f ? p[i - 1] + (p[i] - p[i - 1]) * ((s - s0) / seg) : p[i]; };
    // The first point lies on the start cut, whole vertices follow, and the end cut closes the
    // line. Both cuts may fall into the same segment.
    if (out.empty() && s1 >= a) out.push_back(lerp(a));
    if (!out.empty()) {
      if (s1 >= b) {
        out.push_back(lerp(b));
        break;
      }
      // A vertex exactly on the start cut was already added above.
      if (s1 > a) out.push_back(p[i]);
    }
    acc = s1;
  }
  // Callers read the first and last segment, so there must be two points; the uncut ends serve
  // when the walk found fewer.
  if (out.size() < 2) out = {p.front(), p.back()};
  return out;
}

// Cubic curve that leaves p0 along d0 and reaches p3 along d3, so a connector joins both lanes
// without a kink. The directions must be unit vectors. For a gap of 20 m the handles are 9 m long
// and the curve has 6 steps, which makes 7 points.
std::vector<glm::vec3> Bezier(const glm::vec3& p0, const glm::vec3& d0, const glm::vec3& p3, const glm::vec3& d3) {
  float dist = glm::distance(p0, p3);
  float k = dist * 0.45f;
  glm::vec3 p1 = p0 + d0 * k, p2 = p3 - d3 * k;
  int steps = std::clamp(static_cast<int>(dist / 3.f), 3, 16);
  std::vector<glm::vec3> out;
  out.reserve(static_cast<size_t>(steps) + 1);
  for (int i = 0; i <= steps; ++i) {
    float t = static_cast<float>(i) / static_cast<float>(steps), u = 1.f - t;
    out.push_back(u * u * u * p0 + 3.f * u * u * t * p1 + 3.f * u * t * t * p2 + t * t * t * p3);
  }
  return out;
}

// Seen from above, heights ignored: the ends of each segment must lie on different sides of the
// other. A point exactly on the line counts with the negative side, so segments on one common line
// do not cross.
bool SegmentsCross(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d) {
  auto cross = [](float ax, float az, float bx, float bz) { return ax * bz - az * bx; };
  float d1 = cross(b.x - a.x, b.z - a.z, c.x - a.x, c.z - a.z);
  float d2 = cross(b.x - a.x, b.z - a.z, d.x - a.x, d.z - a.z);
  float d3 = cross(d.x - c.x, d.z - c.z, a.x - c.x, a.z - c.z);
  float d4 = cross(d.x - c.x, d.z - c.z, b.x - c.x, b.z - c.z);
  return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}

bool PolylinesCross(const std::vector<glm::vec3>& p, const std::vector<glm::vec3>& q) {
  // Ends excluded: connectors that share a lane end touch there without crossing.
  for (size_t i = 1; i + 2 < p.size() + 1 && i < p.size(); ++i)
    for (size_t j = 1; j < q.size(); ++j)
      if (SegmentsCross(p[i - 1], p[i], q[j - 1], q[j])) return true;
  return false;
}

// The lanes of one junction arm as ids in the network. Because both lists start at the median,
// front() is the inner lane and back() the kerb lane, which the connection rules rely on.
struct ArmLanes {
  std::vector<int> in;   // lanes arriving, inner first
  std::vector<int> out;  // lanes leaving, inner first
  glm::vec3 inDir{0.f};  // direction of travel of arriving lanes
  glm::vec3 outDir{0.f};
};

}  // namespace

// Looking along +z, +x is on the right of the picture, so the right of f is (f.z, 0, -f.x).
glm::vec3 RightOf(const glm::vec3& f) { return {f.z, 0.f, -f.x}; }

float LayoutRoad::HalfWidth() const {
  // The direction with more lanes sets the width of both sides. A 2 m median with 3 lanes one way
  // and 2 the other, 3.5 m each, gives 1 + 10.5 = 11.5 m.
  return median * 0.5f + static_cast<float>(std::max(lanesForward, lanesBackward)) * laneWidth;
}

float LayoutRoad::Length() const { return PolylineLength(centre); }

// Half of the level stretch of a flyover, which clears the road, its verge and 6 m more before a
// ramp may begin.
float LayoutCrossing::FlatHalfLength() const { return halfWidth + verge + 6.f; }

namespace {

// Point and direction at a fraction of a polyline's length.
void PointAt(const std::vector<glm::vec3>& line, float fraction, glm::vec3& point, glm::vec3& dir) {
  // The line needs at least two points. The fraction is of the trimmed length, not of the distance
  // between the map nodes.
  float s = PolylineLength(line) * fraction, acc = 0.f;
  point = line.front();
  dir = Horizontal(line[1] - line[0]);
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    float seg = glm::distance(line[i], line[i + 1]);
    if (acc + seg >= s) {
      float t = seg > 0.f ? (s - acc) / seg : 0.f;
      point = line[i] + (line[i + 1] - line[i]) * t;
      dir = Horizontal(line[i + 1] - line[i]);
      return;
    }
    acc += seg;
  }
  point = line.back();
}

// Distance seen from above, so a deck high over a road still counts as close to it. The projection
// is clamped to each segment, which makes its ends count as well.
float DistanceToPolyline2D(const glm::vec3& p, const std::vector<glm::vec3>& line) {
  float best = 1e9f;
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    glm::vec2 a(line[i].x, line[i].z), b(line[i + 1].x, line[i + 1].z), q(p.x, p.z);
    glm::vec2 ab = b - a;
    float l2 = glm::dot(ab, ab);
    float t = l2 > 1e-8f ? std::clamp(glm::dot(q - a, ab) / l2, 0.f, 1.f) : 0.f;
    best = std::min(best, glm::distance(q, a + ab * t));
  }
  return best;
}

// Places the footbridges and flyovers on their roads; a message when one does not fit there.
bool PlaceCrossings(const MapData& map, RoadLayout& layout, std::string& problem) {
  auto place = [&](bool flyover, size_t index, const std::string& id, int road, float at, float clearance) {
    const LayoutRoad& r = layout.roads[static_cast<size_t>(road)];
    LayoutCrossing c;
    c.id = id;
    c.flyover = flyover;
    c.source = static_cast<int>(index);
    c.road = road;
    // Also sets the direction of the road here, which later decides how the deck lies across it.
    PointAt(r.centre, at, c.centre, c.along);
    c.halfWidth = r.HalfWidth();
    c.median = r.median;
    // Room beside the carriageway. It must be set before FlatHalfLength is called, since that adds
    // it in.
    c.verge = r.pavement ? 3.8f : 1.2f;
    c.clearance = clearance;
    return c;
  };
  auto element = [](bool flyover, size_t i, const std::string& id) {
    return fmt::format("{}[{}] '{}'", flyover ? "flyovers" : "footbridges", i, id);
  };
  for (size_t i = 0; i < map.footbridges.size(); ++i) {
    const MapFootbridge& b = map.footbridges[i];
    LayoutCrossing c = place(false, i, b.id, b.road, b.at, b.clearance);
    c.text = b.text;
    // Spans both carriageways and both verges: 11.5 m of half width with a 3.8 m verge gives 30.6
    // m.
    c.length = 2.f * (c.halfWidth + c.verge);
    layout.crossings.push_back(c);
  }
  for (size_t i = 0; i < map.flyovers.size(); ++i) {
    const MapFlyover& f = map.flyovers[i];
    LayoutCrossing c = place(true, i, f.id, f.road, f.at, f.clearance);
    c.length = f.length;
    // Two lanes give a deck of 8.2 m.
    c.width = static_cast<float>(f.lanes) * 3.5f + 1.2f;
    c.text = f.id;
    // The ground length left for one ramp, after the level part is taken from half the flyover.
    const float run = c.length * 0.5f - c.FlatHalfLength();
    // The shortest half length that keeps the ramp within the steepest grade, doubled in the
    // message. If the level half is 20 m and the ramp needs 80 m, the message asks for 200 m.
    const float needed = c.FlatHalfLength() + (c.clearance + kFlyoverDeckDepth - kFlyoverEndHeight) / kFlyoverMaxGrade;
    // Testing run first keeps the division away from zero and negative lengths.
    if (run <= 0.f || (c.clearance + kFlyoverDeckDepth - kFlyoverEndHeight) / run > kFlyoverMaxGrade) {
      problem = fmt::format("{}: field 'length' is {} but the ramps over road '{}' need at least {:.0f} m",
                            element(true, i, f.id), f.length, map.roads[static_cast<size_t>(f.road)].id, 2.f * needed);
      return false;
    }
    layout.crossings.push_back(c);
  }
  // Nothing may stand in a junction, and a flyover's ramps must come down clear of every other
  // road (they end at walls, so a road under them would be cut).
  for (const LayoutCrossing& c : layout.crossings) {
    // A crossing lies at right angles to its road: its length runs along this vector and its width
    // along the road.
    const glm::vec3 across = RightOf(c.along);
    const float reach = c.width * 0.5f + 2.f;
    for (const LayoutJunction& j : layout.junctions) {
      // Ring points have radius 0, so 8 m stands in for their room.
      const float room = std::max(j.radius, j.ringPoint ? 8.f : 0.f);
      if (room <= 0.f) continue;
      const glm::vec2 d(j.centre.x - c.centre.x, j.centre.z - c.centre.z);
      // The offset to the junction, split into the part along the road and the part along the
      // deck. Both must be small for the two to overlap.
      const float alongDist = std::abs(glm::dot(d, glm::vec2(c.along.x, c.along.z)));
      const float acrossDist = std::abs(glm::dot(d, glm::vec2(across.x, across.z)));
      // Footbridge stairs run about 11 m along the pavement from the deck.
      if (alongDist < room + reach + (c.flyover ? 0.f : 11.f) && acrossDist < c.length * 0.5f + room) {
        problem = fmt::format("{}: stands in the junction at node '{}'",
                              element(c.flyover, static_cast<size_t>(c.source), c.id),
                              map.nodes[static_cast<size_t>(j.mapNode)].id);
        return false;
      }
    }
    if (!c.flyover) continue;
    for (size_t r = 0; r < layout.roads.size(); ++r) {
      // The road it spans is meant to lie under it.
      if (static_cast<int>(r) == c.road) continue;
      const LayoutRoad& other = layout.roads[r];
      const float clear = other.HalfWidth() + (other.pavement ? 3.8f : 1.2f) + reach;
      // Samples the deck line every 2 m from end to end. A sample is too close when the other
      // road, its verge and the reach of the deck would overlap.
      for (float s = -c.length * 0.5f; s <= c.length * 0.5f; s += 2.f) {
        if (DistanceToPolyline2D(c.centre + across * s, other.centre) >= clear) continue;
        std::string name =
            other.source >= 0 ? map.roads[static_cast<size_t>(other.source)].id : std::string("a roundabout");
        problem = fmt::format("{}: its deck or ramps come down on road '{}'",
                              element(true, static_cast<size_t>(c.source), c.id), name);
        return false;
      }
    }
  }
  return true;
}

}  // namespace

// Catmull-Rom curve that passes through every input point. A span adds its start but not its end,
// which the next span supplies, so no point comes twice; the last point is added after the loop.
// Points at 0 and 12 m with step 6 give 0, 6 and 12.
std::vector<glm::vec3> SmoothPolyline(const std::vector<glm::vec3>& pts, float step) {
  if (pts.size() < 2) return pts;
  std::vector<glm::vec3> out;
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    // The first and last span lack a neighbour, so one is mirrored through the end point. This
    // keeps a road of two points straight.
    glm::vec3 p0 = i > 0 ? pts[i - 1] : pts[i] * 2.f - pts[i + 1];
    glm::vec3 p1 = pts[i], p2 = pts[i + 1];
    glm::vec3 p3 = i + 2 < pts.size() ? pts[i + 2] : pts[i + 1] * 2.f - pts[i];
    float len = glm::distance(p1, p2);
    int steps = std::max(1, static_cast<int>(std::ceil(len / step)));
    for (int k = 0; k < steps; ++k) {
      float t = static_cast<float>(k) / static_cast<float>(steps);
      float t2 = t * t, t3 = t2 * t;
      out.push_back(0.5f * ((2.f * p1) + (-p0 + p2) * t + (2.f * p0 - 5.f * p1 + 4.f * p2 - p3) * t2 +
                            (-p0 + 3.f * p1 - 3.f * p2 + p3) * t3));
    }
  }
  out.push_back(pts.back());
  return out;
}

// Greedy: stretches a chord from the last kept point until a skipped point lies further off than
// the tolerance, then keeps the point before. With tolerance 0.1, the points (0,0), (1,0), (2,0),
// (2,1) lose only (1,0). Distances are 3D, so a crest in the road is kept too.
std::vector<glm::vec3> SimplifyPolyline(const std::vector<glm::vec3>& pts, float tolerance) {
  if (pts.size() < 3) return pts;
  auto within = [&](size_t a, size_t b) {
    const glm::vec3 ab = pts[b] - pts[a];
    const float len2 = glm::dot(ab, ab);
    for (size_t k = a + 1; k < b; ++k) {
      float t = len2 > 1e-8f ? std::clamp(glm::dot(pts[k] - pts[a], ab) / len2, 0.f, 1.f) : 0.f;
      if (glm::distance(pts[k], pts[a] + ab * t) > tolerance) return false;
    }
    return true;
  };
  std::vector<glm::vec3> out{pts.front()};
  size_t anchor = 0;
  for (size_t end = 2; end < pts.size(); ++end) {
    if (within(anchor, end)) continue;
    // The chord to this point passed in the round before, or has nothing between its ends, so what
    // is dropped stays within the tolerance.
    anchor = end - 1;
    out.push_back(pts[anchor]);
  }
  out.push_back(pts.back());
  return out;
}

// Positive offsets go to the right of travel, negative ones to the left. The number of points and
// their heights stay the same. Needs at least two points, because the first direction reads p[1].
std::vector<glm::vec3> OffsetPolyline(const std::vector<glm::vec3>& p, float offset) {
  std::vector<glm::vec3> out(p.size());
  for (size_t i = 0; i < p.size(); ++i) {
    glm::vec3 dPrev = i > 0 ? Horizontal(p[i] - p[i - 1]) : Horizontal(p[1] - p[0]);
    glm::vec3 dNext = i + 1 < p.size() ? Horizontal(p[i + 1] - p[i]) : dPrev;
    glm::vec3 n = RightOf(Horizontal(dPrev + dNext));
    // At a right-angle bend c is 0.707, so a 3.5 m offset moves the point 4.95 m and both sides
    // stay 3.5 m away. The limit of 0.5 caps the move at twice the offset.
    float c = std::max(0.5f, glm::dot(n, RightOf(dNext)));  // miter, limited at sharp corners
    out[i] = p[i] + n * (offset / c);
  }
  return out;
}

namespace {

// Whether the two roads at a node meet at a corner (turning more than 30 degrees), which needs
// the room of a junction: with a short joint the lanes on the inside of the turn have no radius
// to turn on and overlap each other's ends.
bool SharpCorner(const MapData& map, int node, const std::vector<int>& roads) {
  // Directions leaving the node, towards the nearest shape point of each road. A straight passage
  // gives opposite vectors and a dot product of -1; -0.866 is the cosine of 150 degrees, so a 45
  // degree turn, at -0.707, counts as sharp. The caller makes sure there are exactly two roads.
  glm::vec3 away[2];
  for (int a = 0; a < 2; ++a) {
    const MapRoad& r = map.roads[static_cast<size_t>(roads[static_cast<size_t>(a)])];
    glm::vec3 next;
    if (r.from == node)
      next = r.shape.empty() ? map.nodes[static_cast<size_t>(r.to)].position : r.shape.front();
    else
      next = r.shape.empty() ? map.nodes[static_cast<size_t>(r.from)].position : r.shape.back();
    away[a] = Horizontal(next - map.nodes[static_cast<size_t>(node)].position);
  }
  return glm::dot(away[0], away[1]) > -0.866f;
}

}  // namespace

bool BuildRoadLayout(const MapData& map, RoadLayout& layout, std::string* error) {
  // Old contents are dropped at once, and a false return leaves the layout partly built, so it
  // must not be used then. Indices from the map are used without range checks, so the map has to
  // be checked beforehand. `error` may be null.
  layout = RoadLayout{};
  auto fail = [&](const std::string& msg) {
    if (error) *error = fmt::format("{}: {}", map.file, msg);
    return false;
  };

  // Roads per node, and how much room each junction needs.
  std::vector<std::vector<int>> roadsAt(map.nodes.size());
  // A road is listed at both of its ends, so the size of an entry is the number of arms at that
  // node.
  for (size_t r = 0; r < map.roads.size(); ++r) {
    roadsAt[static_cast<size_t>(map.roads[r].from)].push_back(static_cast<int>(r));
    roadsAt[static_cast<size_t>(map.roads[r].to)].push_back(static_cast<int>(r));
  }
  auto halfWidthOf = [](const MapRoad& r) {
    return r.median * 0.5f + static_cast<float>(std::max(r.lanesForward, r.lanesBackward)) * r.laneWidth;
  };
  std::vector<float> trimAt(map.nodes.size(), 0.f);
  std::vector<float> widestAt(map.nodes.size(), 0.f);  // half width of the widest road at each node
  std::vector<int> junctionOfNode(map.nodes.size(), -1);
  for (size_t n = 0; n < map.nodes.size(); ++n) {
    const MapJunction* mj = map.JunctionAt(static_cast<int>(n));
    float widest = 0.f;
    for (int r : roadsAt[n]) widest = std::max(widest, halfWidthOf(map.roads[static_cast<size_t>(r)]));
    widestAt[n] = widest;
    if (mj && mj->roundabout > 0.f) {
      // Island, two ring lanes of 3.5 m, the half width of the widest arm and 6 m for the curves
      // in and out. An island of 20 m with a 7.5 m half width cuts the arms 40.5 m from the node.
      trimAt[n] = mj->roundabout + 7.f + widest + 6.f;
    } else if (roadsAt[n].size() == 2 && !(mj && mj->signals) && !SharpCorner(map, static_cast<int>(n), roadsAt[n])) {
      trimAt[n] = 4.f;  // a gentle bend or a change of width: a short joint
    } else {
      // Crossings, sharp corners, dead ends and signalled nodes get the full room, so that the
      // edges of the widest road end clear of the others.
      trimAt[n] = widest + 3.f;
    }
  }

  // Road centre lines.
  for (size_t r = 0; r < map.roads.size(); ++r) {
    const MapRoad& mr = map.roads[r];
    std::vector<glm::vec3> control;
    control.push_back(map.nodes[static_cast<size_t>(mr.from)].position);
    for (const glm::vec3& p : mr.shape) control.push_back(p);
    control.push_back(map.nodes[static_cast<size_t>(mr.to)].position);
    LayoutRoad road;
    road.source = static_cast<int>(r);
    road.kind = mr.kind;
    // Smoothed first and cut afterwards, so the curve is shaped by the nodes themselves and the
    // cut does not change its course.
    road.centre =
        Trim(SmoothPolyline(control, 6.f), trimAt[static_cast<size_t>(mr.from)], trimAt[static_cast<size_t>(mr.to)]);
    road.lanesForward = mr.lanesForward;
    road.lanesBackward = mr.lanesBackward;
    road.laneWidth = mr.laneWidth;
    road.median = mr.median;
    // From km/h to m/s: 50 becomes 13.9.
    road.speed = mr.speedLimit / 3.6f;
    road.pavement = mr.pavement;
    road.lights = mr.streetLights;
    road.trees = mr.trees;
    road.bridge = mr.bridge;
    // Position r here equals position r in the map, which toll gates, crossings and junction arms
    // depend on. Ring roads may only be added after this loop.
    layout.roads.push_back(std::move(road));
  }

  // Junctions: one per node, except roundabouts, which become a ring of ring points.
  for (size_t n = 0; n < map.nodes.size(); ++n) {
    const MapJunction* mj = map.JunctionAt(static_cast<int>(n));
    const glm::vec3 centre = map.nodes[n].position;
    if (mj && mj->roundabout > 0.f) {
      const float island = mj->roundabout, laneW = 3.5f, ringR = island;
      // The arms end square across at trimAt: the asphalt reaches their outer corners.
      LayoutRoundabout ra{centre, island, 2.f * laneW, mj->monument, std::hypot(trimAt[n], widestAt[n])};
      layout.roundabouts.push_back(ra);
      struct Spoke {
        float angle;
        int road;
      };
      std::vector<Spoke> spokes;
      for (int r : roadsAt[n]) {
        const LayoutRoad& road = layout.roads[static_cast<size_t>(r)];
        // The angle is taken to the trimmed end, so a road that bends on its way in gets its ring
        // point where it really arrives.
        glm::vec3 end =
            map.roads[static_cast<size_t>(r)].from == static_cast<int>(n) ? road.centre.front() : road.centre.back();
        spokes.push_back({Heading(end - centre), r});
      }
      // After sorting, neighbours in the list are neighbours on the ring, which the segments below
      // need.
      std::sort(spokes.begin(), spokes.end(), [](const Spoke& a, const Spoke& b) { return a.angle < b.angle; });
      const size_t k = spokes.size();
      std::vector<int> ringJunction(k);
      for (size_t i = 0; i < k; ++i) {
        LayoutJunction j;
        j.mapNode = static_cast<int>(n);
        j.ringPoint = true;
        glm::vec3 dir(std::cos(spokes[i].angle), 0.f, std::sin(spokes[i].angle));
        // On the line between the two ring lanes.
        j.centre = centre + dir * (ringR + laneW);
        j.radius = 0.f;
        int road = spokes[i].road;
        j.arms.push_back({road, map.roads[static_cast<size_t>(road)].from == static_cast<int>(n)});
        ringJunction[i] = static_cast<int>(layout.junctions.size());
        layout.junctions.push_back(j);
      }
      // Traffic keeps left, so it goes round clockwise seen from above with the island on its
      // right. Seen from above +x is to the right and +z up the picture, so clockwise is
      // decreasing angle: segment i runs from spoke i down to the spoke before it.
      const float gapAngle = (laneW * 2.f + 4.f) / ringR;
      for (size_t i = 0; i < k; ++i) {
        const size_t to = (i + k - 1) % k;
        float a0 = spokes[i].angle - gapAngle;
        // The first segment runs on to the last spoke, whose angle is larger, so a full turn is
        // taken off. A single spoke gets a ring that leads back to itself.
        float a1 = (i > 0 ? spokes[to].angle : spokes[to].angle - 2.f * kPi) + gapAngle;
        // Spokes close together leave no arc between their gaps. A short stub keeps the direction
        // of travel and the chain of ring roads intact.
        if (a1 >= a0) a1 = a0 - 0.05f;
        LayoutRoad ring;
        ring.kind = RoadKind::Ring;
        ring.lanesForward = 2;
        ring.lanesBackward = 0;
        ring.laneWidth = laneW;
        ring.speed = 30.f / 3.6f;
        ring.pavement = false;
        ring.lights = false;
        int steps = std::max(2, static_cast<int>((a0 - a1) * ringR / 4.f));
        for (int s = 0; s <= steps; ++s) {
          float a = a0 + (a1 - a0) * static_cast<float>(s) / static_cast<float>(steps);
          // Lanes lie to the left of the direction of travel, i.e. outward from this line.
          ring.centre.push_back(centre + glm::vec3(std::cos(a), 0.f, std::sin(a)) * ringR);
        }
        int ri = static_cast<int>(layout.roads.size());
        ring.junctionFrom = ringJunction[i];
        ring.junctionTo = ringJunction[to];
        layout.roads.push_back(ring);
        // The segment begins at spoke i and ends at the spoke before it, so it is an arm of both
        // ring points.
        layout.junctions[static_cast<size_t>(ringJunction[i])].arms.push_back({ri, true});
        layout.junctions[static_cast<size_t>(ringJunction[to])].arms.push_back({ri, false});
      }
      for (size_t i = 0; i < k; ++i) {
        // Roads end at their own ring point, as the node has no shared junction here.
        int road = spokes[i].road;
        if (map.roads[static_cast<size_t>(road)].from == static_cast<int>(n))
          layout.roads[static_cast<size_t>(road)].junctionFrom = ringJunction[i];
        else
          layout.roads[static_cast<size_t>(road)].junctionTo = ringJunction[i];
      }
      continue;
    }
    LayoutJunction j;
    j.mapNode = static_cast<int>(n);
    j.centre = centre;
    // The same distance the roads were cut by, so the junction reaches to their ends.
    j.radius = trimAt[n];
    if (mj) {
      j.signals = mj->signals;
      j.interval = mj->interval;
    }
    int ji = static_cast<int>(layout.junctions.size());
    for (int r : roadsAt[n]) {
      // The link is stored both ways: the junction knows which end of the road it touches, and
      // that end of the road knows the junction.
      bool atStart = map.roads[static_cast<size_t>(r)].from == static_cast<int>(n);
      j.arms.push_back({r, atStart});
      if (atStart)
        layout.roads[static_cast<size_t>(r)].junctionFrom = ji;
      else
        layout.roads[static_cast<size_t>(r)].junctionTo = ji;
    }
    junctionOfNode[n] = ji;
    layout.junctions.push_back(j);
  }

  // Lanes along every road. Traffic keeps left: forward lanes lie left of the centre line.
  traffic::LaneNetwork& net = layout.network;
  for (size_t r = 0; r < layout.roads.size(); ++r) {
    LayoutRoad& road = layout.roads[r];
    std::string roadName =
        road.source >= 0 ? map.roads[static_cast<size_t>(road.source)].id : fmt::format("ring {}", r);
    // Backward lanes are built on the reversed line, so a lane's points run the way its traffic
    // drives and a negative offset means left for both directions.
    std::vector<glm::vec3> reversed(road.centre.rbegin(), road.centre.rend());
    for (int dir = 0; dir < 2; ++dir) {
      int count = dir == 0 ? road.lanesForward : road.lanesBackward;
      std::vector<int>& ids = dir == 0 ? road.forwardLanes : road.backwardLanes;
      for (int i = 0; i < count; ++i) {
        traffic::Lane lane;
        // Middle of the lane: with a 2 m median and 3.5 m lanes, lane 0 lies at 2.75 m and lane 1
        // at 6.25 m.
        float offset = road.median * 0.5f + (static_cast<float>(i) + 0.5f) * road.laneWidth;
        lane.points = OffsetPolyline(dir == 0 ? road.centre : reversed, -offset);
        lane.width = road.laneWidth;
        lane.speedLimit = road.speed;
        lane.road = static_cast<int>(r);
        lane.laneIndex = i;
        lane.label = fmt::format("{} {} {}", roadName, dir == 0 ? "forward" : "backward", i);
        ids.push_back(net.AddLane(std::move(lane)));
      }
      // A second pass, because a lane's outer neighbour has no id until it has been added. Indices
      // grow towards the kerb, so the higher one is on the left.
      for (int i = 0; i < count; ++i) {
        traffic::Lane& lane = net.At(ids[static_cast<size_t>(i)]);
        lane.left = i + 1 < count ? ids[static_cast<size_t>(i) + 1] : traffic::kNoLane;
        lane.right = i > 0 ? ids[static_cast<size_t>(i) - 1] : traffic::kNoLane;
      }
    }
  }

  // Toll booths.
  for (size_t g = 0; g < map.tollGates.size(); ++g) {
    const MapTollGate& gate = map.tollGates[g];
    const LayoutRoad& road = layout.roads[static_cast<size_t>(gate.road)];
    const std::vector<int>& lanes = gate.backward ? road.backwardLanes : road.forwardLanes;
    for (size_t i = 0; i < lanes.size(); ++i) {
      traffic::Lane& lane = net.At(lanes[i]);
      bool paying =
          std::find(gate.payingLanes.begin(), gate.payingLanes.end(), static_cast<int>(i)) != gate.payingLanes.end();
      // The gate's place is given along the road's own direction, while backward lanes run against
      // it: 0.3 of the road is 0.7 of such a lane.
      float at = lane.length * (gate.backward ? 1.f - gate.at : gate.at);
      // Lanes that do not pay still get a booth entry below, but no stop.
      if (paying) lane.tollStopAt = at;
      traffic::LanePose pose = net.PoseAt(lanes[i], at);
      layout.tollBooths.push_back({static_cast<int>(g), lanes[i], paying, pose.position, pose.forward});
    }
  }

  // Junction connectors.
  int signalCount = 0;
  for (size_t ji = 0; ji < layout.junctions.size(); ++ji) {
    LayoutJunction& j = layout.junctions[ji];
    std::vector<ArmLanes> arms(j.arms.size());
    for (size_t a = 0; a < j.arms.size(); ++a) {
      const LayoutRoad& road = layout.roads[static_cast<size_t>(j.arms[a].road)];
      bool start = j.arms[a].atStart;
      // At the start of a road the backward lanes arrive and the forward lanes leave; at its end
      // it is the other way round.
      arms[a].in = start ? road.backwardLanes : road.forwardLanes;
      arms[a].out = start ? road.forwardLanes : road.backwardLanes;
      glm::vec3 endDir = start ? Horizontal(road.centre[1] - road.centre[0])
                               : Horizontal(road.centre.back() - road.centre[road.centre.size() - 2]);
      // outDir points away from the junction at either end, and inDir is its opposite.
      arms[a].outDir = start ? endDir : -endDir;
      arms[a].inDir = -arms[a].outDir;
    }
    if (j.signals) {
      j.signalIndex = signalCount++;
      int approach = 0;
      for (size_t a = 0; a < arms.size(); ++a) {
        // Only arms with arriving lanes get a number, so the approaches have no gaps. Three arms
        // of which the second only leads away give 0, -1, 1.
        j.approachOfArm.push_back(arms[a].in.empty() ? -1 : approach);
        for (int lane : arms[a].in) {
          net.At(lane).signalJunction = j.signalIndex;
          net.At(lane).signalApproach = approach;
        }
        if (!arms[a].in.empty()) ++approach;
      }
    }
    std::vector<int> connectors;
    auto connect = [&](int from, int to) {
      // The rules below may name the same pair twice. Connectors made here have exactly one lane
      // before and one after, so comparing front() is enough.
      for (int c : connectors)
        if (net.At(c).prev.front() == from && net.At(c).next.front() == to) return;
      const traffic::Lane& a = net.At(from);
      const traffic::Lane& b = net.At(to);
      glm::vec3 p0 = a.points.back(), p3 = b.points.front();
      glm::vec3 d0 = Horizontal(a.points.back() - a.points[a.points.size() - 2]);
      glm::vec3 d3 = Horizontal(b.points[1] - b.points[0]);
      traffic::Lane lane;
      lane.points = Bezier(p0, d0, p3, d3);
      // Lane ends that nearly touch would give a curve without a usable direction, so a half metre
      // piece along the incoming lane replaces it.
      if (glm::distance(p0, p3) < 0.5f) lane.points = {p0, p0 + d0 * 0.5f};
      lane.width = std::min(a.width, b.width);
      // The slower of the two limits, cut to 60 percent when the direction changes by more than
      // about 45 degrees: 13.9 m/s becomes 8.3.
      lane.speedLimit = std::min(a.speedLimit, b.speedLimit) * (glm::dot(d0, d3) > 0.7f ? 1.f : 0.6f);
      lane.junction = static_cast<int>(ji);
      lane.label =
          fmt::format("junction at '{}': {} -> {}", map.nodes[static_cast<size_t>(j.mapNode)].id, a.label, b.label);
      int id = net.AddLane(std::move(lane));
      net.Connect(from, id);
      net.Connect(id, to);
      connectors.push_back(id);
    };
    const bool uTurnOnly = arms.size() == 1;
    for (size_t a = 0; a < arms.size(); ++a) {
      for (size_t b = 0; b < arms.size(); ++b) {
        if (a == b && !uTurnOnly) continue;
        const ArmLanes& in = arms[a];
        const ArmLanes& out = arms[b];
        if (in.in.empty() || out.out.empty()) continue;
        const int nIn = static_cast<int>(in.in.size()), nOut = static_cast<int>(out.out.size());
        if (a == b) {  // map end: turn around
          // Lane i turns into lane i; lanes beyond the shorter list are picked up by the pass for
          // leftover lanes.
          for (int i = 0; i < std::min(nIn, nOut); ++i)
            connect(in.in[static_cast<size_t>(i)], out.out[static_cast<size_t>(i)]);
          continue;
        }
        // Positive means left. Driving along +z and leaving along -x gives 0 * 0 - 1 * (-1) = 1.
        float cross = in.inDir.x * out.outDir.z - in.inDir.z * out.outDir.x;
        float dot = glm::dot(in.inDir, out.outDir);
        // On a small roundabout the ring can bend too much for the angle test, so staying on the
        // ring is treated as straight on by its kind.
        const bool alongRing = layout.roads[static_cast<size_t>(j.arms[a].road)].kind == RoadKind::Ring &&
                               layout.roads[static_cast<size_t>(j.arms[b].road)].kind == RoadKind::Ring;
        if (dot > 0.6f || alongRing) {  // straight on: keep lane, or move one lane over
          for (int i = 0; i < nIn; ++i) {
            // With 3 lanes in and 2 out, lane 0 reaches 0 and 1, and lanes 1 and 2 both reach 1
            // and 0.
            int k = std::min(i, nOut - 1);
            connect(in.in[static_cast<size_t>(i)], out.out[static_cast<size_t>(k)]);
            if (k + 1 < nOut) connect(in.in[static_cast<size_t>(i)], out.out[static_cast<size_t>(k) + 1]);
            if (k > 0) connect(in.in[static_cast<size_t>(i)], out.out[static_cast<size_t>(k) - 1]);
          }
          // A road that widens: its extra outer lanes are fed by the kerb lane. With 1 lane in and
          // 3 out, lane 0 reaches all three.
          for (int k = nIn; k < nOut; ++k) connect(in.in.back(), out.out[static_cast<size_t>(k)]);
        } else if (cross > 0.f) {
          // Turning left, the near side when keeping left: outer lane to outer lane.
          connect(in.in.back(), out.out.back());
        } else {
          // Turning right, across the oncoming traffic: inner lane to inner lane.
          connect(in.in.front(), out.out.front());
        }
      }
    }
    // Every lane must be able to go on and to be reached. A lane left over keeps to its side:
    // the kerb lanes take it through a left turn (or straight on), the inner lanes through a
    // right turn, so no link cuts across the lanes beside it.
    auto turnsRight = [&](size_t from, size_t to) {
      // Same sign and same 0.6 as the rules above, so both passes agree on what a right turn is;
      // change them together.
      return arms[from].inDir.x * arms[to].outDir.z - arms[from].inDir.z * arms[to].outDir.x < 0.f &&
             glm::dot(arms[from].inDir, arms[to].outDir) <= 0.6f;
    };
    for (size_t a = 0; a < arms.size(); ++a) {
      for (size_t i = 0; i < arms[a].in.size(); ++i) {
        const int lane = arms[a].in[i];
        // For example, three lanes meeting a road that only offers left and right: the kerb lane
        // and the inner lane have their turns, and the middle one is left over. It is not the kerb
        // lane, so it joins the right turn.
        if (!net.At(lane).next.empty()) continue;
        const bool kerb = i + 1 == arms[a].in.size();
        int best = -1;
        for (size_t b = 0; b < arms.size(); ++b) {
          if ((b == a && !uTurnOnly) || arms[b].out.empty()) continue;
          // The first arm that can be entered serves as a fallback until one on the wanted side
          // turns up, which ends the search.
          if (best < 0 || turnsRight(a, b) != kerb) best = static_cast<int>(b);
          if (turnsRight(a, b) != kerb) break;
        }
        if (best < 0) continue;
        const ArmLanes& out = arms[static_cast<size_t>(best)];
        connect(lane, kerb ? out.out.back() : out.out.front());
      }
      for (size_t i = 0; i < arms[a].out.size(); ++i) {
        const int lane = arms[a].out[i];
        // The mirror case, a leaving lane that nothing leads into. Links made just above already
        // count here.
        if (!net.At(lane).prev.empty()) continue;
        const bool kerb = i + 1 == arms[a].out.size();
        int best = -1;
        for (size_t b = 0; b < arms.size(); ++b) {
          if ((b == a && !uTurnOnly) || arms[b].in.empty()) continue;
          if (best < 0 || turnsRight(b, a) != kerb) best = static_cast<int>(b);
          if (turnsRight(b, a) != kerb) break;
        }
        if (best < 0) continue;
        const ArmLanes& in = arms[static_cast<size_t>(best)];
        connect(kerb ? in.in.back() : in.in.front(), lane);
      }
    }
    // Give-way conflicts between connectors (signals already separate the approaches).
    if (!j.signals) {
      for (size_t x = 0; x < connectors.size(); ++x)
        for (size_t y = x + 1; y < connectors.size(); ++y) {
          const traffic::Lane& cx = net.At(connectors[x]);
          const traffic::Lane& cy = net.At(connectors[y]);
          // Connectors from the same lane part from each other, and their traffic already queues
          // in that lane.
          if (cx.prev.front() == cy.prev.front()) continue;
          // Merging into one lane conflicts even when the curves do not cross.
          if (cx.next.front() == cy.next.front() || PolylinesCross(cx.points, cy.points))
            net.AddConflict(connectors[x], connectors[y]);
        }
    }
  }
  net.SetSignalJunctionCount(signalCount);

  std::string problem;
  // Needs the finished roads, rings and junction sizes, which the crossings are tested against.
  if (!PlaceCrossings(map, layout, problem)) return fail(problem);

  std::vector<traffic::LaneProblem> problems = net.CheckConnectivity();
  if (!problems.empty()) {
    // Only the first problem is spelled out; four of them end in "(and 3 more lane problems)".
    return fail(
        fmt::format("{}{}", problems.front().message,
                    problems.size() > 1 ? fmt::format(" (and {} more lane problems)", problems.size() - 1) : ""));
  }
  (void)junctionOfNode;
  // Comes last because it works on the complete network; an empty string means the routes passed.
  if (std::string routeProblem = CheckAIRoutes(map, net); !routeProblem.empty()) return fail(routeProblem);
  return true;
}

}  // namespace content::maps
