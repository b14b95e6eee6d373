/*
 * Builds a complete police car as a tree of game objects, with its meshes made in code from a
 * table of body shapes. BuildPoliceCar is the entry: it picks a shape and a tuning by car index,
 * puts them with the shared materials into a CarContext, and hands that to the Build functions,
 * each of which fills one part. Names and child order matter, because the last steps look parts up
 * by name to switch them off and the children of the root have a fixed sequence. The shape table
 * is built once and then shared by the mesh, skin and lookup functions.
 */
#include "content/cars/PoliceCars.h"

#include "content/cars/CarBody.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include "content/sound/SoundLibrary.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/LensFlare.h"
#include "world/props/RotateObject.h"
#include "world/props/SteeringTiltRotate.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Projector.h"
#include "platform/Log.h"
#include "ui/InCarDashboard.h"
#include "vehicle/PlayerTag.h"
#include "vehicle/VehicleController.h"
#include "vehicle/VehicleSound.h"
#include "vehicle/VehicleTuning.h"

namespace content::cars {
// The shared shell, wheel and material pieces (CarBody.h).
using namespace body;

namespace {

using engine::GameObject;
using glm::vec3;
using render::Color;

// ---- shape data

Shape MakeShape(int index) {
  // The rows of `lower` run from nose to tail with z falling. The builders take front() and back()
  // as the two ends, and lower[1] and the last but one as the places for the lamps, so keep the
  // order and at least two rows.
  Shape s;
  switch (index) {
    case 0:  // MZ6: compact three-box sedan, upright cabin, short boot
      s.lower = {{2.22f, 0.36f, 0.70f, 0.76f, 0.72f},   {2.10f, 0.28f, 0.80f, 0.83f, 0.82f},
                 {1.70f, 0.26f, 0.86f, 0.845f, 0.835f}, {0.85f, 0.26f, 0.93f, 0.85f, 0.84f},
                 {-0.90f, 0.26f, 0.95f, 0.85f, 0.84f},  {-1.75f, 0.28f, 0.97f, 0.84f, 0.82f},
                 {-2.12f, 0.33f, 0.94f, 0.80f, 0.78f},  {-2.22f, 0.42f, 0.88f, 0.75f, 0.71f}};
      s.zA = 0.88f, s.zB = 0.08f, s.zC = -0.95f, s.zD = -1.56f;
      s.yRoof = 1.46f, s.wRoof = 0.66f;
      s.pillars = {-0.40f};
      s.tyreWidth = 0.2f;
      s.lightBarZ = -0.38f;
      s.suv = false;
      s.spoiler = false;
      s.skin.layout = {-2.3f, 2.3f, 0.24f, 1.0f, 0.9f};
      s.skin.stripeY = 0.56f, s.skin.stripeHeight = 0.13f;
      s.skin.doorTextY = 0.77f, s.skin.doorTextZ = 0.35f, s.skin.textHeight = 0.12f;
      s.skin.hoodTextZ = 1.55f, s.skin.hoodTextHeight = 0.2f;
      break;
    case 1:  // MST: long, low sporty sedan with a fast rear screen and a boot spoiler
      s.lower = {{2.38f, 0.31f, 0.62f, 0.80f, 0.74f},  {2.24f, 0.24f, 0.73f, 0.87f, 0.86f},
                 {1.70f, 0.22f, 0.81f, 0.89f, 0.88f},  {0.80f, 0.22f, 0.88f, 0.90f, 0.89f},
                 {-1.00f, 0.22f, 0.92f, 0.90f, 0.89f}, {-1.90f, 0.24f, 0.95f, 0.88f, 0.86f},
                 {-2.28f, 0.30f, 0.93f, 0.84f, 0.80f}, {-2.38f, 0.38f, 0.88f, 0.79f, 0.73f}};
      s.zA = 0.82f, s.zB = -0.12f, s.zC = -0.88f, s.zD = -1.88f;
      s.yRoof = 1.38f, s.wRoof = 0.63f;
      s.pillars = {-0.52f};
      s.tyreWidth = 0.23f;
      s.lightBarZ = -0.50f;
      s.suv = false;
      s.spoiler = true;
      s.skin.layout = {-2.45f, 2.45f, 0.22f, 0.95f, 0.92f};
      s.skin.stripeY = 0.52f, s.skin.stripeHeight = 0.12f;
      s.skin.doorTextY = 0.73f, s.skin.doorTextZ = 0.25f, s.skin.textHeight = 0.12f;
      s.skin.hoodTextZ = 1.55f, s.skin.hoodTextHeight = 0.2f;
      break;
    default:  // EVX: tall, boxy SUV with a long roof and an upright tailgate
      s.lower = {{2.32f, 0.46f, 0.92f, 0.86f, 0.84f},   {2.20f, 0.37f, 1.03f, 0.90f, 0.90f},
                 {1.60f, 0.36f, 1.10f, 0.92f, 0.915f},  {0.95f, 0.36f, 1.14f, 0.92f, 0.915f},
                 {-1.90f, 0.36f, 1.17f, 0.92f, 0.915f}, {-2.22f, 0.40f, 1.17f, 0.90f, 0.89f},
                 {-2.34f, 0.47f, 1.13f, 0.87f, 0.85f}};
      s.zA = 0.98f, s.zB = 0.22f, s.zC = -2.08f, s.zD = -2.26f;
      s.yRoof = 1.84f, s.wRoof = 0.80f;
      s.pillars = {-0.60f, -1.50f};
      s.tyreWidth = 0.25f;
      s.lightBarZ = -0.30f;
      s.suv = true;
      s.spoiler = false;
      s.skin.layout = {-2.4f, 2.4f, 0.34f, 1.2f, 0.95f};
      s.skin.stripeY = 0.70f, s.skin.stripeHeight = 0.15f;
      s.skin.doorTextY = 0.93f, s.skin.doorTextZ = 0.45f, s.skin.textHeight = 0.14f;
      s.skin.hoodTextZ = 1.62f, s.skin.hoodTextHeight = 0.22f;
      break;
  }
  return s;
}

// The table is a local static, filled on the first call and kept until the program ends, so the
// references handed out by PoliceCarShape and CarSkinSpec stay valid. A new car needs its own case
// and its own MakeShape entry here; if only the count grew, the added element would be a default
// Shape without stations.
const std::array<Shape, kPoliceCarCount>& Shapes() {
  static const std::array<Shape, kPoliceCarCount> shapes = {MakeShape(0), MakeShape(1), MakeShape(2)};
  return shapes;
}

}  // namespace

// Out-of-range indices are clamped instead of rejected: -1 gives car 0, and a number past the end
// gives the last car. BuildPoliceCar and CarSkinSpec clamp the same way, so shape, skin and car
// agree for a bad index.
const body::Shape& body::PoliceCarShape(int carIndex) {
  return Shapes()[static_cast<size_t>(std::clamp(carIndex, 0, kPoliceCarCount - 1))];
}

namespace {

// ---- colours of the cabin

constexpr Color kSeat{0.16f, 0.16f, 0.18f, 1.f};
constexpr Color kDash{0.12f, 0.12f, 0.13f, 1.f};
constexpr Color kLining{0.55f, 0.54f, 0.52f, 1.f};
constexpr Color kFloor{0.2f, 0.2f, 0.21f, 1.f};

// ---- small part builders

// A thin plate on the body's side at (z, y), facing outward on side `sx` (-1 left, +1 right).
void SidePlate(MeshBuilder& m, float x, float sx, float z0, float z1, float y0, float y1, Color c, int sub = 0) {
  // The inside point lies one metre towards the middle of the car, at x - sx, so the same corner
  // order serves both sides and the builder turns the front outwards.
  m.Quad(vec3(x, y0, z0), vec3(x, y0, z1), vec3(x, y1, z1), vec3(x, y1, z0), vec3(x - sx, (y0 + y1) * 0.5f, z0), c,
         sub);
}

// Half disc over a wheel: the dark wheel well seen through the arch.
void WheelArch(MeshBuilder& m, float x, float sx, float z, float yAxle, float radius, float yBottom) {
  // The arch is a strip of ten upright slices of 18 degrees each, with a rim 7 cm larger than the
  // wheel: a radius of 0.32 gives 0.39. Points below yBottom are raised to it, so no slice turns
  // upside down when the axle sits lower than the body's lower edge.
  const int n = 10;
  std::vector<vec3> pts;
  const float r = radius + 0.07f;
  for (int i = 0; i <= n; ++i) {
    float a = glm::pi<float>() * static_cast<float>(i) / static_cast<float>(n);
    pts.push_back(vec3(x, std::max(yBottom, yAxle + std::sin(a) * r), z + std::cos(a) * r));
  }
  // Each slice joins two neighbouring rim points to the points straight below them on yBottom, so
  // the loop needs the n + 1 points collected above.
  for (int i = 0; i < n; ++i) {
    vec3 a = pts[static_cast<size_t>(i)], b = pts[static_cast<size_t>(i) + 1];
    vec3 a0(x, yBottom, a.z), b0(x, yBottom, b.z);
    m.Quad(a0, b0, b, a, vec3(x - sx, yBottom + 0.2f, z), kTrimBlack);
  }
}

// What the part builders share during one BuildPoliceCar call. It holds references, so it must not
// outlive that call. `tuning` may be null, and then the wheel numbers are the fallbacks; `track`
// is the distance from the middle of the car to a wheel, which is half the full track.
struct CarContext {
  engine::World& world;
  const Shape& shape;
  const vehicle::VehicleTuning* tuning;
  const Materials& mats;
  float wheelRadius;
  float frontAxle, rearAxle, track;
};

// Each lamp is made twice, as an unlit and a lit object at nearly the same place, so switching a
// lamp means showing or hiding its "On" object. The lit faces of the head, brake and front and
// rear signal lamps sit a few millimetres further out, which keeps them from fighting with the
// unlit ones for the same depth.
void BuildLamps(CarContext& c, GameObject& lamps) {
  const Shape& s = c.shape;
  const Station nose = s.lower[1];
  const Station tail = s.lower[s.lower.size() - 2];
  const float zFront = s.lower.front().z;
  const float headY = nose.yBelt - 0.09f;
  const float headX = nose.wBelt - 0.2f;
  const float tailY = tail.yBelt - 0.1f;
  const float tailX = tail.wBelt - 0.16f;
  const float headW = s.suv ? 0.2f : 0.18f, headH = s.suv ? 0.08f : 0.06f;

  // An offset of exactly 0 selects the unlit lamp and adds the bezel. The layers from the nose
  // outwards are the bezel at 4 mm, the unlit lamp at 6 + 2 = 8 mm and the lit lamp at 6 + 4 = 10
  // mm, so a changed offset has to keep that order.
  auto head = [&](float offset, Color col) {
    MeshBuilder m;
    for (float sx : {-1.f, 1.f}) {
      vec3 centre(sx * headX, headY, NoseZ(s, headY) + 0.006f + offset);
      if (offset == 0.f) {
        // Dark bezel round the unlit lamp so it reads as a lamp on a white nose.
        LampQuad(m, centre - vec3(0.f, 0.f, 0.002f), vec3(headW + 0.025f, 0.f, 0.f), vec3(0.f, headH + 0.02f, -0.01f),
                 vec3(0.f, 0.f, 1.f), kTrimBlack);
        centre.z += 0.002f;
      }
      LampQuad(m, centre, vec3(headW, 0.f, -0.08f * sx * 0.f), vec3(0.f, headH, -0.03f), vec3(0.f, 0.f, 1.f), col);
      // Outer side of the lamp wrapping round the corner.
      m.Quad(centre + vec3(sx * headW, -headH, 0.f), centre + vec3(sx * (headW + 0.04f), -headH, -0.12f),
             centre + vec3(sx * (headW + 0.04f), headH, -0.12f), centre + vec3(sx * headW, headH, 0.f),
             centre - vec3(sx * 0.3f, 0.f, 0.3f), col);
    }
    return m;
  };
  // At the tail outwards means -z, so both the base gap and the offset are subtracted here, where
  // the head lamps add them.
  auto rear = [&](float offset, Color col) {
    MeshBuilder m;
    for (float sx : {-1.f, 1.f}) {
      vec3 centre(sx * tailX, tailY, TailZ(s, tailY) - 0.006f - offset);
      LampQuad(m, centre, vec3(0.15f, 0.f, 0.f), vec3(0.f, 0.055f, 0.01f), vec3(0.f, 0.f, -1.f), col);
    }
    return m;
  };
  // Front signal, rear signal and wing repeater of one side go into a single mesh, so one object
  // switches all three together.
  auto sein = [&](float sx, float offset, Color col) {
    MeshBuilder m;
    vec3 f(sx * (headX + headW - 0.02f), headY - headH - 0.05f, NoseZ(s, headY - headH - 0.05f) + 0.007f + offset);
    LampQuad(m, f, vec3(0.06f, 0.f, 0.f), vec3(0.f, 0.025f, 0.f), vec3(0.f, 0.f, 1.f), col);
    vec3 r(sx * (tailX - 0.2f), tailY, TailZ(s, tailY) - 0.007f - offset);
    LampQuad(m, r, vec3(0.05f, 0.f, 0.f), vec3(0.f, 0.05f, 0.01f), vec3(0.f, 0.f, -1.f), col);
    // Repeater on the front wing.
    const Station wing = LowerAt(s, c.frontAxle - 0.6f);
    vec3 w(sx * (wing.wBelt + 0.025f), (wing.yBot + wing.yBelt) * 0.55f + 0.05f, c.frontAxle + 0.55f);
    m.Quad(w + vec3(0, -0.02f, -0.05f), w + vec3(0, -0.02f, 0.05f), w + vec3(0, 0.02f, 0.05f),
           w + vec3(0, 0.02f, -0.05f), w - vec3(sx, 0, 0), col);
    return m;
  };

  Draw(Part(c.world, "LightOff", lamps), head(0.f, {0.62f, 0.68f, 0.76f, 1.f}), {c.mats.headOff}, false);
  // The flares, beams and spot lights below are children of this object and not of "Lamps", so
  // they belong to the lit state that BuildPoliceCar switches off at the end.
  GameObject& on = Part(c.world, "LightOn", lamps);
  Draw(on, head(0.004f, render::colors::kWhite), {c.mats.headOn}, false);
  // Flares: outer and inner on each side (the first four of the car), then the two road beams.
  for (float sx : {-1.f, 1.f})
    for (float k : {1.f, 0.45f}) {
      // The two flares of a side straddle the lamp's centre: k = 1 puts one 0.3 of headW further
      // out and k = 0.45 puts the other 0.25 of headW further in. Both carry the same name, so a
      // search by name cannot tell them apart.
      GameObject& f = Part(c.world, sx < 0 ? "HeadFlareL" : "HeadFlareR", on,
                           vec3(sx * (headX + (k - 0.7f) * headW), headY, NoseZ(s, headY) + 0.03f));
      auto& flare = f.AddComponent<engine::LensFlare>();
      flare.color = {1.f, 0.95f, 0.8f, 1.f};
      flare.size = 0.05f;
      flare.brightness = 0.6f;
    }
  for (float sx : {-1.f, 1.f}) {
    GameObject& p = Part(c.world, sx < 0 ? "HeadBeamL" : "HeadBeamR", on, vec3(sx * headX, headY + 0.02f, zFront));
    // A positive turn about x tips the forward axis towards the ground. From a height of 0.7 m, 15
    // degrees meets the road about 2.6 m ahead, while the 6 degrees of the spot light below meet
    // it at about 6.7 m, so the light reaches further than the middle of the pattern.
    p.GetTransform().SetLocalEulerAngles({15.f, 0.f, 0.f});
    auto& proj = p.AddComponent<engine::Projector>();
    proj.material = c.mats.beam;
    proj.fieldOfView = 90.f;
    proj.farClipPlane = 20.f;
    proj.nearClipPlane = 0.3f;
    // The lamp's light on the road and on what stands ahead, beside the projected beam pattern.
    GameObject& l = Part(c.world, sx < 0 ? "HeadLightL" : "HeadLightR", on, vec3(sx * headX, headY, zFront));
    l.GetTransform().SetLocalEulerAngles({6.f, 0.f, 0.f});
    auto& light = l.AddComponent<engine::Light>();
    light.type = render::LightType::Spot;
    light.color = {1.f, 0.93f, 0.8f, 1.f};
    light.intensity = 2.5f;
    light.range = 32.f;
    light.spotAngle = 60.f;
  }
  Draw(Part(c.world, "BrakeOff", lamps), rear(0.f, render::colors::kWhite), {c.mats.brakeOff}, false);
  Draw(Part(c.world, "BrakeOn", lamps), rear(0.004f, render::colors::kWhite), {c.mats.brakeOn}, false);
  Draw(Part(c.world, "SeinLOff", lamps), sein(-1.f, 0.f, render::colors::kWhite), {c.mats.seinOff}, false);
  Draw(Part(c.world, "SeinLOn", lamps), sein(-1.f, 0.005f, render::colors::kWhite), {c.mats.seinOn}, false);
  Draw(Part(c.world, "SeinROff", lamps), sein(1.f, 0.f, render::colors::kWhite), {c.mats.seinOff}, false);
  Draw(Part(c.world, "SeinROn", lamps), sein(1.f, 0.005f, render::colors::kWhite), {c.mats.seinOn}, false);
}

void BuildLightBar(CarContext& c, GameObject& bar) {
  const Shape& s = c.shape;
  const float y = s.yRoof + 0.02f;
  const float half = s.suv ? 0.62f : 0.55f;
  // The bar object itself is moved onto the roof, so the positions of all its parts below are
  // relative to this point and not to the car.
  bar.GetTransform().SetLocalPosition({0.f, y, s.lightBarZ});
  {
    MeshBuilder m;
    LightBarBase(m, half);
    Draw(Part(c.world, "LightBarBase", bar), m, {c.mats.plain});
  }
  // Segments 1 (inner) to 3 (outer) on each side: red on the left, blue on the right.
  const float segW = (half - 0.08f) / 3.f;
  // The segments fill the space from 8 cm off the middle to the end of the bar. With half = 0.55
  // each is (0.55 - 0.08) / 3 = 0.157 wide, so their centres lie at 0.158, 0.315 and 0.472. Each
  // box is 1 cm narrower than its slot, which leaves the gaps between them.
  auto segment = [&](float sx, int k, bool lit) {
    MeshBuilder m;
    float xc = sx * (0.08f + segW * (static_cast<float>(k) - 0.5f));
    // A lit box is 6 mm larger in each dimension, 3 mm on every side, so it encloses the unlit one
    // and hides it without the unlit one being switched off.
    float grow = lit ? 0.006f : 0.f;
    m.Box({xc, 0.08f, 0.f}, {segW - 0.01f + grow, 0.06f + grow, 0.26f + grow}, render::colors::kWhite, 0, 0.015f);
    return m;
  };
  // The first pass makes the six unlit segments and the second the six lit ones, so all "Off"
  // objects come before the "On" objects under the bar.
  for (int pass = 0; pass < 2; ++pass) {
    const bool lit = pass == 1;
    for (float sx : {-1.f, 1.f})
      for (int k = 1; k <= 3; ++k) {
        // This gives names such as "StroboL2On". BuildPoliceCar lists the six "On" names by hand
        // to switch them off at the start, so a change to the pattern has to be made there too.
        std::string name = std::string("Strobo") + (sx < 0 ? "L" : "R") + std::to_string(k) + (lit ? "On" : "Off");
        GameObject& seg = Part(c.world, name, bar);
        const bool red = sx < 0;
        Draw(seg, segment(sx, k, lit),
             {red ? (lit ? c.mats.redOn : c.mats.redOff) : (lit ? c.mats.blueOn : c.mats.blueOff)}, false);
        // One flare stands for a whole side. It hangs on the middle segment, whose centre is at
        // segW * 1.5 from the inner end, and therefore goes on and off with that segment.
        if (lit && k == 2) {
          GameObject& f =
              Part(c.world, red ? "StroboFlareL" : "StroboFlareR", seg, vec3(sx * (0.08f + segW * 1.5f), 0.1f, 0.f));
          auto& flare = f.AddComponent<engine::LensFlare>();
          flare.color = red ? Color{1.f, 0.2f, 0.15f, 1.f} : Color{0.25f, 0.4f, 1.f, 1.f};
          flare.size = 0.08f;
          flare.brightness = 0.f;  // the light bar sets it while running
        }
        if (lit) {
          // Each lit segment washes the street and the walls around in its colour.
          GameObject& l = Part(c.world, name + " Light", seg,
                               vec3(sx * (0.08f + segW * (static_cast<float>(k) - 0.5f)), 0.12f, 0.f));
          // This adds six point lights to each car, besides the two spot lights of the head lamps,
          // which counts when many cars have their lights running.
          auto& light = l.AddComponent<engine::Light>();
          light.type = render::LightType::Point;
          light.color = red ? Color{1.f, 0.12f, 0.08f, 1.f} : Color{0.15f, 0.3f, 1.f, 1.f};
          light.intensity = 1.f;
          light.range = 11.f;
        }
      }
  }
}

void BuildPushBar(CarContext& c, GameObject& go) {
  const Shape& s = c.shape;
  const Station nose = s.lower.front();
  MeshBuilder m;
  // The frame stands 12 cm ahead of the nose. The mounts run 16 cm back from it, so they end 4 cm
  // behind the nose's front edge and leave no visible gap to the body.
  const float z = nose.z + 0.12f;
  const float top = nose.yBelt - 0.02f, low = nose.yBot + 0.02f;
  const float w = nose.wBelt * 0.62f;
  const Color bar{0.07f, 0.07f, 0.08f, 1.f};
  for (float sx : {-1.f, 1.f}) {
    m.Bar({sx * w, low, z}, {sx * w, top, z}, 0.035f, 6, bar);
    m.Bar({sx * w, low + 0.05f, z}, {sx * w, low + 0.05f, z - 0.16f}, 0.025f, 6, bar);  // mount to the chassis
  }
  m.Bar({-w, top, z}, {w, top, z}, 0.035f, 6, bar);
  m.Bar({-w, (top + low) * 0.5f, z}, {w, (top + low) * 0.5f, z}, 0.03f, 6, bar);
  // Rubber pads on the uprights.
  for (float sx : {-1.f, 1.f}) m.Box({sx * w, (top + low) * 0.5f + 0.08f, z + 0.03f}, {0.06f, 0.16f, 0.03f}, kRubber);
  Draw(go, m, {c.mats.plain});
}

void BuildTrim(CarContext& c, GameObject& go) {
  const Shape& s = c.shape;
  MeshBuilder m;
  const Station nose = s.lower.front(), tail = s.lower.back();
  // Bumpers: dark lower lips at both ends, a grille between the head lamps.
  m.Box({0.f, nose.yBot + 0.06f, nose.z - 0.02f}, {nose.wBot * 2.f - 0.04f, 0.12f, 0.1f}, kTrimBlack, 0, 0.02f);
  m.Box({0.f, tail.yBot + 0.05f, tail.z + 0.03f}, {tail.wBot * 2.f - 0.04f, 0.12f, 0.1f}, kTrimBlack, 0, 0.02f);
  const Station front1 = s.lower[1];
  m.Quad(vec3(-0.34f, front1.yBelt - 0.16f, nose.z + 0.005f), vec3(0.34f, front1.yBelt - 0.16f, nose.z + 0.005f),
         vec3(0.34f, front1.yBelt - 0.03f, nose.z + 0.005f), vec3(-0.34f, front1.yBelt - 0.03f, nose.z + 0.005f),
         vec3(0.f, 0.5f, nose.z - 1.f), kGrille);
  // Grille slats in chrome.
  for (int k = 0; k < 3; ++k) {
    // The slats sit 13, 9 and 5 cm below the belt line. The grille quad reaches from 16 to 3 cm
    // below it, so all three stay within it; more slats or wider steps would run over its edge.
    float y = front1.yBelt - 0.13f + 0.04f * static_cast<float>(k);
    m.Box({0.f, y, nose.z + 0.01f}, {0.64f, 0.008f, 0.01f}, kChrome);
  }
  // Sills and wheel arches on both sides.
  for (float sx : {-1.f, 1.f}) {
    for (float axle : {c.frontAxle, c.rearAxle}) {
      // The body's width changes along the car, so each arch takes the station at its own axle and
      // sits 12 mm outside it.
      Station k = LowerAt(s, axle);
      const float x = sx * (k.wBot + 0.012f);
      WheelArch(m, x, sx, axle, c.wheelRadius, c.wheelRadius, k.yBot - 0.02f);
    }
    Station mid = LowerAt(s, 0.f);
    // The sill stops 10 cm short of each wheel. With the fallback numbers it runs from -1.32 +
    // 0.32 + 0.1 = -0.90 to 1.35 - 0.32 - 0.1 = 0.93, and since the arches reach 7 cm beyond the
    // wheel, 3 cm stay free at both ends.
    SidePlate(m, sx * (mid.wBot + 0.006f), sx, c.rearAxle + c.wheelRadius + 0.1f, c.frontAxle - c.wheelRadius - 0.1f,
              mid.yBot, mid.yBot + 0.06f, kTrimBlack);
  }
  Draw(go, m, {c.mats.plain});
}

// The cabin is laid out around the driver's eye: dashboard, steering wheel, seats and console are
// all offsets from it. Moving the driver's point in the tuning therefore moves the furniture as
// well, while the lining keeps to the body shape.
void BuildInterior(CarContext& c, GameObject& go) {
  const Shape& s = c.shape;
  // The fallback eye is the same point that BuildPoliceCar uses for "DriverView" when there is no
  // tuning. The two have to stay equal, or the view would no longer fit the dashboard and seats.
  const vec3 eye = c.tuning ? c.tuning->view.driverPoint : vec3(-0.37f, 1.18f, 0.f);
  const Station mid = LowerAt(s, eye.z);
  const float floorY = mid.yBot + 0.1f;
  const float belt = mid.yBelt;
  const float w = mid.wBelt - 0.05f;
  const float dashZ = eye.z + 0.62f;
  MeshBuilder m;
  // Cabin lining seen from the seats: floor, door panels, headliner and the lower dashboard.
  const float zFront = s.zA + 0.1f, zBack = s.suv ? s.zD + 0.1f : s.zD + 0.3f;
  // MeshBuilder turns faces away from the inside point, so for a face seen from the cabin that
  // point is put 5 m outside, on the line from the cabin's middle through the face's centre. The
  // floor's centre lies straight below the middle, so its point is 5 m further down and the face
  // looks up. A face centred exactly on the cabin's middle would have no direction to normalise.
  auto inward = [&](vec3 a, vec3 b, vec3 cc, vec3 d, Color col) {
    // Faces seen from inside: the inside point is outside the cabin.
    vec3 centre = (a + b + cc + d) * 0.25f;
    vec3 away = centre + glm::normalize(centre - vec3(0.f, (floorY + s.yRoof) * 0.5f, (zFront + zBack) * 0.5f)) * 5.f;
    m.Quad(a, b, cc, d, away, col);
  };
  inward({-w, floorY, zFront}, {w, floorY, zFront}, {w, floorY, zBack}, {-w, floorY, zBack}, kFloor);
  for (float sx : {-1.f, 1.f})
    inward({sx * w, floorY, zFront}, {sx * w, floorY, zBack}, {sx * w, belt, zBack}, {sx * w, belt, zFront},
           {0.3f, 0.3f, 0.32f, 1.f});
  inward({-s.wRoof + 0.03f, s.yRoof - 0.05f, s.zB}, {s.wRoof - 0.03f, s.yRoof - 0.05f, s.zB},
         {s.wRoof - 0.03f, s.yRoof - 0.05f, s.zC}, {-s.wRoof + 0.03f, s.yRoof - 0.05f, s.zC}, kLining);
  // Dashboard: a deep shelf under the windscreen with a hooded binnacle before the driver, high
  // enough to hide the bonnet's near edge from the driver's eyes.
  const float dashTop = std::max(belt + 0.06f, eye.y - 0.24f);
  // The depth is cut at the foot of the windscreen so the shelf does not stick out through it.
  // With the fallback eye, dashZ is 0.62: the MZ6 ends at 0.88 + 0.05 = 0.93, before the 1.02 that
  // the full 40 cm would reach, while the EVX gets the full depth. The eye must stay behind zA -
  // 0.57, or the box would have no depth left.
  const float dashBack = std::min(s.zA + 0.05f, dashZ + 0.4f);
  m.Box({0.f, (floorY + dashTop) * 0.5f, (dashZ + dashBack) * 0.5f}, {w * 2.f, dashTop - floorY, dashBack - dashZ},
        kDash, 0, 0.05f);
  m.Box({eye.x, dashTop + 0.03f, dashZ + 0.12f}, {0.5f, 0.06f, 0.2f}, kDash, 0, 0.02f);
  m.Box({0.f, (floorY + dashTop) * 0.5f, dashZ - 0.2f}, {0.24f, dashTop - floorY - 0.1f, 0.4f},
        {0.1f, 0.1f, 0.11f, 1.f});
  // Centre screen and vents.
  m.Quad(vec3(-0.12f, dashTop - 0.2f, dashZ - 0.021f), vec3(0.12f, dashTop - 0.2f, dashZ - 0.021f),
         vec3(0.12f, dashTop - 0.06f, dashZ - 0.021f), vec3(-0.12f, dashTop - 0.06f, dashZ - 0.021f),
         vec3(0.f, dashTop, dashZ + 1.f), {0.1f, 0.25f, 0.4f, 1.f});
  // Seats.
  for (float x : {eye.x, -eye.x}) {
    // The passenger seat mirrors the driver's, so this relies on the driver sitting well off the
    // middle. At 0.37 the 0.5 m wide cushions leave 24 cm between them, enough for the 18 cm radio
    // console; below 0.25 the two seats would overlap.
    m.Box({x, floorY + 0.2f, eye.z - 0.05f}, {0.5f, 0.14f, 0.5f}, kSeat, 0, 0.04f);
    m.Box({x, floorY + 0.55f, eye.z - 0.32f}, {0.5f, 0.62f, 0.12f}, kSeat, 0, 0.05f);
    m.Box({x, floorY + 0.95f, eye.z - 0.34f}, {0.26f, 0.16f, 0.1f}, kSeat, 0, 0.03f);
  }
  m.Box({0.f, floorY + 0.3f, eye.z - 1.0f}, {w * 2.f - 0.1f, 0.16f, 0.5f}, kSeat, 0, 0.04f);  // rear bench
  m.Box({0.f, floorY + 0.62f, eye.z - 1.28f}, {w * 2.f - 0.1f, 0.6f, 0.12f}, kSeat, 0, 0.04f);
  // Radio console between the seats.
  m.Box({0.f, floorY + 0.2f, eye.z + 0.1f}, {0.18f, 0.3f, 0.5f}, {0.14f, 0.14f, 0.15f, 1.f}, 0, 0.03f);
  Draw(go, m, {c.mats.plain}, false);

  // Steering column tilted towards the driver; "Steer" turns about its own z.
  GameObject& column =
      Part(c.world, "SteerColumn", go, vec3(eye.x, std::min(belt - 0.02f, eye.y - 0.33f), dashZ - 0.2f));
  // The tilt belongs to the column, while "Steer" below it starts without one. Code that turns the
  // wheel can set a plain angle about z without having to preserve the tilt.
  column.GetTransform().SetLocalEulerAngles({-22.f, 0.f, 0.f});
  GameObject& steer = Part(c.world, kSteer, column);
  {
    // The rim lies in the x-y plane around the origin, so turning its parent about z spins it in
    // place without a wobble.
    MeshBuilder wheel;
    const float r = 0.19f;
    const int seg = 16;
    // Sixteen straight bars stand in for the round rim. Each spans 22.5 degrees, about 7.4 cm at a
    // radius of 19 cm, and the last one ends where the first began.
    for (int i = 0; i < seg; ++i) {
      float a0 = glm::two_pi<float>() * static_cast<float>(i) / seg;
      float a1 = glm::two_pi<float>() * static_cast<float>(i + 1) / seg;
      wheel.Bar({std::cos(a0) * r, std::sin(a0) * r, 0.f}, {std::cos(a1) * r, std::sin(a1) * r, 0.f}, 0.018f, 5,
                {0.07f, 0.07f, 0.08f, 1.f});
    }
    // The spokes go to the right, to the left and straight down, which leaves the upper half of
    // the wheel open.
    for (float a : {0.f, glm::pi<float>(), glm::pi<float>() * 1.5f})
      wheel.Bar({0.f, 0.f, 0.01f}, {std::cos(a) * r, std::sin(a) * r, 0.f}, 0.015f, 4, {0.1f, 0.1f, 0.11f, 1.f});
    wheel.Box({0.f, 0.f, 0.02f}, {0.1f, 0.08f, 0.05f}, {0.12f, 0.12f, 0.13f, 1.f}, 0, 0.01f);
    wheel.Bar({0.f, 0.f, 0.03f}, {0.f, 0.f, 0.3f}, 0.03f, 6, {0.1f, 0.1f, 0.11f, 1.f});
    GameObject& mesh = Part(c.world, "SteerWheel", steer);
    Draw(mesh, wheel, {c.mats.plain}, false);
  }
  // Where the HUD's gauges sit in the driver's-seat view: behind the steering wheel, facing the
  // driver and leaning back with the binnacle.
  GameObject& anchor = Part(c.world, "DashboardAnchor", go, vec3(eye.x + 0.05f, dashTop + 0.02f, dashZ + 0.1f));
  anchor.GetTransform().SetLocalEulerAngles({22.f, 0.f, 0.f});
  ui::CreateInCarDashboard(anchor, {0.56f, 0.16f});

  // Decorations seen from the driver's seat: a little figure turning and bobbing on the passenger
  // side of the dashboard, and a charm under the centre mirror that swings with the phone's tilt.
  GameObject& figure = Part(c.world, "DashFigure", go, vec3(-eye.x, dashTop + 0.005f, dashZ + 0.15f));
  {
    MeshBuilder f;
    f.Box({0.f, 0.01f, 0.f}, {0.06f, 0.02f, 0.06f}, {0.1f, 0.1f, 0.11f, 1.f});
    f.Box({0.f, 0.05f, 0.f}, {0.035f, 0.06f, 0.025f}, {0.85f, 0.1f, 0.1f, 1.f}, 0, 0.008f);
    f.Box({0.f, 0.095f, 0.f}, {0.03f, 0.03f, 0.03f}, {0.95f, 0.8f, 0.6f, 1.f}, 0, 0.01f);
    Draw(figure, f, {c.mats.plain}, false);
  }
  auto& turn = figure.AddComponent<world::RotateObject>();
  turn.isRight = true;
  turn.rotateDegree = 90.f;
  turn.rotateTime = 4.f;
  turn.isUpDown = true;
  // This is a height in the space of the figure's parent and not a distance, since it contains
  // dashTop. It lies 1.5 cm above the height the figure is placed at, and both must follow the
  // dashboard when it changes.
  turn.yValue = dashTop + 0.02f;
  turn.yTime = 1.5f;
  GameObject& charm = Part(c.world, "MirrorCharm", go, vec3(0.f, s.yRoof - 0.17f, s.zB - 0.1f));
  {
    // The string starts at the origin and the tag hangs below it, so a turn of the object swings
    // the charm from its upper end. The origin sits at the lower edge of the centre mirror, 17 cm
    // under the roof.
    MeshBuilder h;
    h.Bar({0.f, 0.f, 0.f}, {0.f, -0.12f, 0.f}, 0.002f, 3, {0.9f, 0.9f, 0.85f, 1.f});
    h.Box({0.f, -0.15f, 0.f}, {0.045f, 0.06f, 0.008f}, {0.95f, 0.75f, 0.1f, 1.f}, 0, 0.005f);
    Draw(charm, h, {c.mats.plain}, false);
  }
  charm.AddComponent<world::SteeringTiltRotate>().speed = 1.5f;
}

void BuildMirrors(CarContext& c, GameObject& go) {
  const Shape& s = c.shape;
  const Station k = LowerAt(s, s.zA - 0.12f);
  MeshBuilder m;
  for (float sx : {-1.f, 1.f}) {
    vec3 base(sx * (k.wBelt + 0.06f), k.yBelt + 0.12f, s.zA - 0.12f);
    m.Box(base, {0.1f, 0.1f, 0.08f}, kPaint, 0, 0.02f);
    m.Box(base + vec3(-sx * 0.06f, -0.04f, 0.f), {0.06f, 0.03f, 0.05f}, kTrimBlack);
  }
  // The housings get a Material object of their own, copied from the shared plain one, so a
  // setting changed on it does not reach the other parts and cars that use the shared one.
  Draw(go, m, {std::make_shared<render::Material>(*c.mats.plain)});
  // The mirror glasses shown in the driver's-seat view: both wings and the centre mirror.
  auto glass = [&](std::string_view name, vec3 centre, float halfW, float halfH, float facing) {
    // With `facing` at +1 the inside point lies ahead of the glass, so its front looks back at the
    // driver. Each glass is an object of its own, which lets it be shown or hidden apart from the
    // housings.
    MeshBuilder g;
    g.Quad(centre + vec3(-halfW, -halfH, 0.f), centre + vec3(halfW, -halfH, 0.f), centre + vec3(halfW, halfH, 0.f),
           centre + vec3(-halfW, halfH, 0.f), centre + vec3(0.f, 0.f, facing), render::colors::kWhite);
    GameObject& mirror = Part(c.world, name, go);
    Draw(mirror, g, {c.mats.mirror}, false);
  };
  // The housing is 8 cm deep around zA - 0.12, so its rear face is at zA - 0.16. The glass lies 5
  // mm behind that; moving the housing back by more would swallow it.
  glass("SpionLOn", vec3(-(k.wBelt + 0.06f), k.yBelt + 0.12f, s.zA - 0.165f), 0.04f, 0.035f, 1.f);
  glass("SpionMOn", vec3(0.f, s.yRoof - 0.14f, s.zB - 0.12f), 0.12f, 0.03f, 1.f);
  glass("SpionROn", vec3(k.wBelt + 0.06f, k.yBelt + 0.12f, s.zA - 0.165f), 0.04f, 0.035f, 1.f);
}

void BuildPlates(CarContext& c, GameObject& go) {
  const Shape& s = c.shape;
  MeshBuilder m;
  const Station nose = s.lower.front(), tail = s.lower.back();
  // Police plates: white with a dark band.
  auto plate = [&](float z, float y, float facing) {
    // `facing` is +1 at the nose and -1 at the tail. It puts the inside point behind the plate and
    // shifts the dark band 2 mm outwards, so one function serves both ends.
    m.Quad(vec3(-0.24f, y - 0.06f, z), vec3(0.24f, y - 0.06f, z), vec3(0.24f, y + 0.06f, z), vec3(-0.24f, y + 0.06f, z),
           vec3(0.f, y, z - facing), {0.95f, 0.95f, 0.95f, 1.f});
    m.Quad(vec3(-0.22f, y - 0.02f, z + facing * 0.002f), vec3(0.22f, y - 0.02f, z + facing * 0.002f),
           vec3(0.22f, y + 0.02f, z + facing * 0.002f), vec3(-0.22f, y + 0.02f, z + facing * 0.002f),
           vec3(0.f, y, z - facing), {0.1f, 0.1f, 0.12f, 1.f});
  };
  // Both plates have to clear the bumper lips made by BuildTrim. The front lip ends 3 cm ahead of
  // the nose and the rear one 2 cm behind the tail, so 4.5 and 4 cm leave the plates visible.
  plate(nose.z + 0.045f, nose.yBot + 0.2f, 1.f);
  plate(tail.z - 0.04f, (tail.yBot + tail.yBelt) * 0.5f, -1.f);
  Draw(go, m, {c.mats.plain}, false);
}

void BuildWipers(CarContext& c, GameObject& go) {
  const Shape& s = c.shape;
  const Station k = LowerAt(s, s.zA);
  for (float sx : {-1.f, 1.f}) {
    MeshBuilder m;
    // The arm starts at the object's origin, so turning the object swings it about its foot. Both
    // arms point to -x: the left foot at -0.15 gives an arm reaching to -0.65, and the right foot
    // at 0.45 one reaching to -0.05.
    m.Bar({0.f, 0.f, 0.f}, {-0.5f, 0.05f, -0.1f}, 0.012f, 4, kTrimBlack);
    GameObject& w = Part(c.world, sx < 0 ? "WiperL" : "WiperR", go,
                         vec3(sx * 0.05f + (sx < 0 ? 0.f : 0.5f) - 0.1f, k.yBelt + 0.06f, s.zA - 0.06f));
    Draw(w, m, {c.mats.plain}, false);
  }
}

void BuildDetails(CarContext& c, GameObject& go) {
  const Shape& s = c.shape;
  MeshBuilder m;
  // Radio antenna behind the light bar, door handles, and the sporty car's boot spoiler.
  m.Bar({0.25f, s.yRoof, s.zC + 0.2f}, {0.25f, s.yRoof + 0.5f, s.zC + 0.1f}, 0.006f, 4, kTrimBlack);
  for (float sx : {-1.f, 1.f})
    for (float z : {s.zB - 0.35f, s.zB - 1.05f}) {
      // A rear door handle too close to the end of the cabin is left out. With the three present
      // shapes both handles fit: on the MZ6 the rear one is at -0.97 and the limit at -1.36. A
      // shorter cabin would lose it.
      if (z < s.zD + 0.2f) continue;
      Station k = LowerAt(s, z);
      m.Box({sx * (k.wBelt + 0.01f), k.yBelt - 0.08f, z}, {0.02f, 0.03f, 0.14f}, kTrimBlack);
    }
  if (s.spoiler) {
    // The width and height are taken 14 cm ahead of the tail, at z = -2.24 for the MST, so the
    // spoiler follows the boot when the stations change.
    Station k = LowerAt(s, s.lower.back().z + 0.14f);
    m.Box({0.f, k.yBelt + 0.1f, k.z}, {k.wBelt * 1.7f, 0.025f, 0.16f}, kTrimBlack, 0, 0.01f);
    for (float sx : {-1.f, 1.f}) m.Box({sx * k.wBelt * 0.7f, k.yBelt + 0.06f, k.z}, {0.04f, 0.08f, 0.08f}, kTrimBlack);
  }
  if (s.suv) {
    // Roof rails.
    for (float sx : {-1.f, 1.f})
      m.Bar({sx * (s.wRoof - 0.05f), s.yRoof + 0.04f, s.zB - 0.1f},
            {sx * (s.wRoof - 0.05f), s.yRoof + 0.04f, s.zC + 0.1f}, 0.02f, 5, kTrimBlack);
  }
  Draw(go, m, {c.mats.plain});
}

void BuildRainDrops(CarContext& c, GameObject& go) {
  const Shape& s = c.shape;
  MeshBuilder m;
  // Drops scattered over the windscreen and the roof, fixed by a small hash so every car looks the same.
  std::uint32_t seed = 12345u;
  // The seed wraps at 32 bits, which is well defined for unsigned numbers. Its upper 24 bits
  // divided by 2^24 give a value from 0 up to but not including 1, and a float holds each of them
  // exactly.
  auto rnd = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.f;
  };
  const Station a = LowerAt(s, s.zA);
  for (int i = 0; i < 70; ++i) {
    // Every drop takes three numbers in a fixed order: t, u and later the size. One more or one
    // fewer call inside the loop would move all the drops after it.
    float t = rnd(), u = rnd() * 2.f - 1.f;
    // Every third drop goes on the roof, which makes 24 of the 70; the other 46 go on the
    // windscreen.
    bool roof = i % 3 == 0;
    vec3 p;
    vec3 n;
    if (roof) {
      p = vec3(u * s.wRoof * 0.9f, s.yRoof + 0.005f, s.zB + (s.zC - s.zB) * t);
      n = vec3(0, 1, 0);
    } else {
      vec3 lo(u * (a.wBelt - 0.2f), a.yBelt + 0.04f, s.zA), hi(u * s.wRoof, s.yRoof, s.zB);
      // `lo` and `hi` lie at the same share u of the half width on the lower and upper edge, and t
      // slides between them, so the drops keep to the screen even though it narrows towards the
      // roof.
      p = lo + (hi - lo) * t;
      // The screen rises by yRoof - yBelt while it runs back by zA - zB. Swapping the two gives a
      // vector at right angles to that slope, pointing up and forwards, and the drop is then
      // lifted 6 mm along it so the glass does not cover it.
      n = glm::normalize(vec3(0.f, s.zA - s.zB, s.yRoof - a.yBelt));
      p += n * 0.006f;
    }
    // r is half the side of a square, so the drops measure between 2.4 and 4.8 cm across.
    float r = 0.012f + rnd() * 0.012f;
    // The small tilt of the helper axis keeps the cross product from becoming zero for a normal
    // that points exactly along z, where normalising would divide by zero.
    vec3 right = glm::normalize(glm::cross(n, vec3(0, 0, 1.f) + vec3(0.001f)));
    vec3 up = glm::cross(right, n);
    m.Quad(p - right * r - up * r, p + right * r - up * r, p + right * r + up * r, p - right * r + up * r, p - n,
           render::colors::kWhite);
  }
  Draw(go, m, {c.mats.rain}, false);
}

// All cars draw their clips from one library, and the lock is held through the whole lookup
// because the library is shared between callers. A sound that cannot be had is logged and returned
// as null, so the car is still built.
std::shared_ptr<const audio::Clip> CarClip(std::string_view name) {
  static std::mutex mutex;
  static sound::SoundLibrary library;
  std::lock_guard<std::mutex> lock(mutex);
  std::string error;
  auto clip = library.Get(name, &error);
  if (!clip) platform::LogWarn("police car: no sound '{}': {}", name, error);
  return clip;
}

// The sources are made with their names and settings even when withClips is false; they just get
// no clip. Code that looks them up by name therefore finds the same objects in both cases.
void BuildSounds(CarContext& c, GameObject& go, bool withClips) {
  struct SoundPart {
    std::string_view name;
    std::string_view clip;
    bool loop;
    float volume;
  };
  static constexpr SoundPart kParts[] = {
      {"Sirine1", "SirenHiLo", false, 1.f}, {"Sirine2", "SirenYelp", true, 1.f}, {"Sirine3", "SirenWail", true, 1.f},
      {"Claxon", "Horn", true, 0.9f},       {"Sein", "SignalTick", true, 0.6f},  {kReverseSound, "Reverse", true, 0.6f},
  };
  for (const SoundPart& p : kParts) {
    GameObject& obj = Part(c.world, p.name, go);
    auto& source = obj.AddComponent<engine::AudioSource>();
    source.SetLoop(p.loop);
    source.SetVolume(p.volume);
    source.SetSpatialBlend(1.f);
    source.SetMixGroup(audio::Group::Effects);
    source.SetDistanceRange(5.f, 120.f);
    if (withClips) source.SetClip(CarClip(p.clip));
  }
}

}  // namespace

std::vector<std::string> CarTextureNames() {
  std::vector<std::string> names;
  // These are the base names without a skin number. BuildPoliceCar appends the number of the
  // chosen skin to get the texture it loads.
  for (const PoliceCarInfo& info : kPoliceCars) names.emplace_back(info.textureName);
  return names;
}

// The layout in this spec is the one BuildPoliceCar gives to the shell's MeshBuilder, so a skin
// painted from it lines up with the uvs of the body.
const SkinSpec& CarSkinSpec(int carIndex) {
  return Shapes()[static_cast<size_t>(std::clamp(carIndex, 0, kPoliceCarCount - 1))].skin;
}

// Builds the car below `parent` and returns its root, which is created in `world`. The children of
// the root come out in the order of the numbered steps, with the wheel colliders as number 0, so a
// new child must not be slipped in between. Missing physics, sounds or tuning change what the
// parts contain but not this order.
GameObject& BuildPoliceCar(engine::World& world, int carIndex, engine::Transform* parent,
                           const CarBuildOptions& options) {
  carIndex = std::clamp(carIndex, 0, kPoliceCarCount - 1);
  const PoliceCarInfo& info = kPoliceCars[static_cast<size_t>(carIndex)];
  const Shape& shape = Shapes()[static_cast<size_t>(carIndex)];
  // A car without tuning is still built to look at: the error is logged, no controller is added,
  // and the fallback sizes below take over.
  const vehicle::VehicleTuning* tuning = vehicle::BuiltInTuning(info.name);
  if (!tuning) platform::LogError("police car '{}': no tuning built in; the car cannot drive", info.name);
  const Materials& mats = SharedMaterials();

  GameObject& root = world.CreateObject(std::string(info.name), parent);
  CarContext c{world, shape, tuning, mats, 0.32f, 1.35f, -1.32f, 0.77f};
  // The first axle counts as the front and the last as the rear, so the tuning must list them from
  // front to back. With a single axle both would lie at the same place.
  if (tuning && !tuning->axles.empty()) {
    c.wheelRadius = tuning->axles.front().wheel.radius;
    c.frontAxle = tuning->axles.front().position;
    c.rearAxle = tuning->axles.back().position;
    c.track = tuning->axles.front().halfTrack;
  }

  vehicle::VehicleController* controller = nullptr;
  if (options.withPhysics && tuning) {
    controller = &root.AddComponent<vehicle::VehicleController>();
    // Setup has to run before the steps below, which count on what it leaves on the root: a box
    // collider that is removed at once, and the view points that are looked up near the end.
    controller->Setup(*tuning);
    // The car's collision shape is the "Player" collider two levels down, not one on the root.
    for (engine::BoxCollider* box : root.GetComponents<engine::BoxCollider>()) world.DestroyImmediate(*box);
  } else {
    // Without a controller this empty object holds the first place among the children, so the
    // chassis keeps index 1.
    world.CreateObject("WheelColliders", &root.GetTransform());
  }

  // 1 Chassis with the body and its parts, in the order the drive set-up relies on.
  GameObject& chassis = Part(world, kChassis, root);
  {
    MeshBuilder shell(shape.skin.layout);
    BuildShell(shell, shape);
    // Paint and glass are new materials for each car, so two cars side by side can wear different
    // skins. The skin number is clamped like the car index: anything past the end takes the last
    // skin.
    auto paint = std::make_shared<render::Material>("Standard", std::string(info.name) + " Paint");
    paint->SetFloat("_Glossiness", 0.7f);
    paint->SetColor("_SpecColor", {0.45f, 0.45f, 0.45f, 1.f});
    paint->SetMainTexture(
        SkinTexture(std::string(info.textureName) + std::to_string(std::clamp(options.skin, 0, kSkinCount - 1))));
    auto glass = std::make_shared<render::Material>(*mats.glossy);
    Draw(Part(world, kBody, chassis), shell, {paint, glass});
  }
  BuildInterior(c, Part(world, kInterior, chassis));
  BuildPushBar(c, Part(world, "PushBar", chassis));
  // The lamps go before the light bar because the head lamp flares are meant to be the first four
  // of the car, and the bar adds two flares of its own.
  BuildLamps(c, Part(world, "Lamps", chassis));
  BuildLightBar(c, Part(world, "LightBar", chassis));
  BuildMirrors(c, Part(world, "Mirrors", chassis));
  BuildPlates(c, Part(world, "Plates", chassis));
  BuildTrim(c, Part(world, "Trim", chassis));
  BuildWipers(c, Part(world, "Wipers", chassis));
  BuildDetails(c, Part(world, "Details", chassis));

  // 2 Wheels: the visible wheels follow the physics wheels.
  GameObject& wheels = Part(world, "Wheels", root);
  {
    // Two meshes serve four wheels: one for the left side and one for the right, each shared by
    // the front and the rear wheel.
    MeshBuilder left, right;
    BuildWheel(left, c.wheelRadius, shape.tyreWidth, true);
    BuildWheel(right, c.wheelRadius, shape.tyreWidth, false);
    auto leftMesh = left.Build("Wheel L"), rightMesh = right.Build("Wheel R");
    const char* names[4] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
    for (int i = 0; i < 4; ++i) {
      const bool isLeft = (i % 2) == 0;
      const float z = i < 2 ? c.frontAxle : c.rearAxle;
      // The centre is placed one wheel radius above the ground, so the tyre touches y = 0. Even
      // numbers are left and the first two are front, and SetWheelVisual gets the same number, so
      // the names, places and physics wheels must keep this order.
      GameObject& w = Part(world, names[i], wheels, vec3(isLeft ? -c.track : c.track, c.wheelRadius, z));
      w.AddComponent<engine::MeshFilter>().SetSharedMesh(isLeft ? leftMesh : rightMesh);
      w.AddComponent<engine::MeshRenderer>().SetSharedMaterials({mats.plain});
      if (controller) controller->SetWheelVisual(i, &w.GetTransform());
    }
  }

  engine::Transform& rt = root.GetTransform();

  // 3 Colliders: the body shape tagged "Player" and the siren's reach ahead of the car.
  GameObject& colliders = Part(world, "Colliders", root);
  // The "Colliders" object is made even without physics and then stays empty, which keeps the
  // later children at their places.
  if (options.withPhysics) {
    GameObject& body = Part(world, kBodyCollider, colliders);
    body.SetTag(std::string(vehicle::kPlayerTag));
    auto& box = body.AddComponent<engine::BoxCollider>();
    // Physics can be asked for while the tuning is missing, so the box needs fallback sizes of its
    // own.
    box.SetSize(tuning ? tuning->body.size : vec3(1.8f, 1.1f, 4.5f));
    box.SetCenter(tuning ? tuning->body.boxCenter : vec3(0.f, 0.8f, 0.f));
    GameObject& siren = Part(world, kSirineTrigger, colliders);
    siren.SetTag(std::string(kSirineTrigger));
    auto& reach = siren.AddComponent<engine::BoxCollider>();
    reach.SetIsTrigger(true);
    // With its centre at z = 16 and a length of 28, the trigger covers z = 2 to z = 30 in the
    // car's space, and 3.5 m to each side.
    reach.SetSize({7.f, 3.f, 28.f});
    reach.SetCenter({0.f, 1.2f, 16.f});
  }

  // 4 Sounds of the equipment, and the engine, tyres, wind and knocks of the car's sound model.
  GameObject& sounds = Part(world, "Sounds", root);
  BuildSounds(c, sounds, options.withSounds);
  if (controller) {
    auto& model = root.AddComponent<vehicle::VehicleSound>();
    vehicle::VehicleSound::Clips clips;
    // With sounds switched off the model still receives its Clips, with nothing in them, and its
    // sources are moved below in the same way.
    if (options.withSounds) {
      clips.engine = CarClip("EngineLoop");
      clips.skid = CarClip("Skid");
      clips.wind = CarClip("Wind");
      clips.thump = CarClip("Thump");
    }
    model.SetClips(clips);
    // The model makes its sources on the root; they belong with the car's other sounds.
    for (std::string_view name :
         {vehicle::kEngineSoundName, vehicle::kSkidSoundName, vehicle::kWindSoundName, vehicle::kCrashSoundName})
      if (engine::Transform* t = rt.Find(name)) t->SetParent(&sounds.GetTransform(), false);
  }

  // 5, 6 view points (made by the vehicle controller, or here without physics).
  for (std::string_view view : {std::string_view("DriverView"), std::string_view("HoodView")}) {
    engine::Transform* t = rt.Find(view);
    if (!t) {
      vec3 p = view == "DriverView" ? (tuning ? tuning->view.driverPoint : vec3(-0.37f, 1.18f, 0.f))
                                    : (tuning ? tuning->view.hoodPoint : vec3(0.f, 1.2f, 1.1f));
      t = &Part(world, view, root, p).GetTransform();
    }
    // The controller made its view points before the chassis existed, so they would stand too
    // early among the children. Moving each to the end in this order makes "DriverView" number 5
    // and "HoodView" number 6, wherever they came from.
    t->SetAsLastSibling();
  }

  // Every lamp starts unlit and the mirror views hidden, as the equipment expects at the start.
  for (std::string_view lit : {"LightOn", "BrakeOn", "SeinLOn", "SeinROn", "StroboL1On", "StroboL2On", "StroboL3On",
                               "StroboR1On", "StroboR2On", "StroboR3On", "SpionLOn", "SpionMOn", "SpionROn"})
    if (engine::Transform* t = FindPart(root, lit)) t->GetGameObject().SetActive(false);

  // 7 Rain drops, last.
  GameObject& rain = Part(world, kRainDrops, root);
  // The drops are made after the view points were moved to the end, otherwise those would land
  // behind them and take the last place.
  BuildRainDrops(c, rain);
  rain.SetActive(false);
  return root;
}

// Triangles are counted per part and not per mesh, so a wheel mesh shared by two wheels counts
// twice. Parts whose filter has no mesh add nothing.
std::size_t CarTriangleCount(const GameObject& car) {
  std::size_t n = 0;
  car.VisitHierarchy(true, [&n](const GameObject& go) {
    if (auto* f = go.GetComponent<engine::MeshFilter>())
      if (f->SharedMesh()) n += f->SharedMesh()->TriangleCount();
    return true;
  });
  return n;
}

}  // namespace content::cars
