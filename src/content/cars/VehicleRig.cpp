/*
 * Assembles the object tree of a computer-driven car from a RigSpec and a ready body mesh.
 * BuildVehicleRig makes the root and passes it to RigVehicle, which sets up the rigid body and
 * then adds the parts one after another; that order fixes the child indices, so a new part belongs
 * after the existing ones. ShellLamps derives a lamp layout from a shell's shape, and ShellTrim
 * uses the same layout to fit the grille between the lamps. RigPart finds a finished part again by
 * name.
 */
#include "content/cars/VehicleRig.h"

#include <string>
#include <utility>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

namespace content::cars {
namespace {

using engine::GameObject;
using glm::vec3;
using namespace body;

// Two indices per axle, left then right: 0 gives WheelFL, 3 gives WheelRR, and 4 is axle 2, named
// Wheel3L because the number counts from one.
std::string WheelName(std::size_t index) {
  const std::size_t axle = index / 2;
  const char* side = index % 2 == 0 ? "L" : "R";
  if (axle == 0) return std::string("WheelF") + side;
  if (axle == 1) return std::string("WheelR") + side;
  return "Wheel" + std::to_string(axle + 1) + side;
}

// Lenses for both sides; `lift` (m) moves them off the body so a lit lens covers the unlit one.
MeshBuilder HeadLenses(const LampLayout& l, float lift) {
  MeshBuilder m;
  for (float sx : {-1.f, 1.f})
    LampQuad(m, vec3(sx * l.headX, l.headY, l.noseZ + 0.006f + lift), vec3(l.headW, 0.f, 0.f), vec3(0.f, l.headH, 0.f),
             vec3(0.f, 0.f, 1.f), render::colors::kWhite);
  return m;
}

// One side per call, so each lit brake lens gets its own object. The tail faces -z, so `lift` is
// subtracted here where the head lenses add it.
MeshBuilder TailLens(const LampLayout& l, float sx, float lift) {
  MeshBuilder m;
  LampQuad(m, vec3(sx * l.tailX, l.tailY, l.tailZ - 0.006f - lift), vec3(l.tailW, 0.f, 0.f), vec3(0.f, l.tailH, 0.f),
           vec3(0.f, 0.f, -1.f), render::colors::kWhite);
  return m;
}

// A signal lamp: below the head lamp at the front corner and inboard of the tail lamp.
void SignalLens(MeshBuilder& m, const LampLayout& l, float sx, float lift) {
  const float w = 0.05f, h = 0.03f;
  // The outer edge lines up with the head lamp's. With the default layout the centre is at x 0.6 +
  // 0.17 - 0.05 = 0.72 and y 0.75 - 0.06 - 0.03 - 0.03 = 0.63, which leaves a 3 cm gap under the
  // head lamp.
  LampQuad(m, vec3(sx * (l.headX + l.headW - w), l.headY - l.headH - h - 0.03f, l.noseZ + 0.006f + lift),
           vec3(w, 0.f, 0.f), vec3(0.f, h, 0.f), vec3(0.f, 0.f, 1.f), render::colors::kWhite);
  // Leaves 2 cm to the tail lamp: by default the centre is at 0.62 - 0.14 - 0.05 - 0.02 = 0.41, so
  // the outer edge is at 0.46 and the tail lamp starts at 0.48.
  LampQuad(m, vec3(sx * (l.tailX - l.tailW - w - 0.02f), l.tailY, l.tailZ - 0.006f - lift), vec3(w, 0.f, 0.f),
           vec3(0.f, l.tailH, 0.f), vec3(0.f, 0.f, -1.f), render::colors::kWhite);
}

// The unlit lenses are drawn on the group objects and stay visible; switching a lamp only shows or
// hides its lit child in front of them.
void BuildLamps(engine::World& world, GameObject& root, const LampLayout& l, const Materials& mats) {
  constexpr float kLit = 0.004f;  // m a lit lens stands proud of the unlit one
  GameObject& brakes = Part(world, kRigBrakeLights, root);
  {
    MeshBuilder off;
    for (float sx : {-1.f, 1.f})
      LampQuad(off, vec3(sx * l.tailX, l.tailY, l.tailZ - 0.006f), vec3(l.tailW, 0.f, 0.f), vec3(0.f, l.tailH, 0.f),
               vec3(0.f, 0.f, -1.f), render::colors::kWhite);
    Draw(brakes, off, {mats.brakeOff}, false);
  }
  for (float sx : {-1.f, 1.f}) {
    GameObject& lamp = Part(world, sx < 0 ? "BrakeL" : "BrakeR", brakes);
    Draw(lamp, TailLens(l, sx, kLit), {mats.brakeOn}, false);
    lamp.SetActive(false);
  }

  GameObject& signals = Part(world, kRigSignalLights, root);
  {
    MeshBuilder off;
    for (float sx : {-1.f, 1.f}) SignalLens(off, l, sx, 0.f);
    Draw(signals, off, {mats.seinOff}, false);
  }
  for (float sx : {-1.f, 1.f}) {
    MeshBuilder on;
    SignalLens(on, l, sx, kLit);
    GameObject& lamp = Part(world, sx < 0 ? "SeinL" : "SeinR", signals);
    Draw(lamp, on, {mats.seinOn}, false);
    lamp.SetActive(false);
  }

  GameObject& heads = Part(world, kRigHeadLights, root);
  Draw(heads, HeadLenses(l, 0.f), {mats.headOff}, false);
  GameObject& lit = Part(world, "HeadLightsOn", heads);
  Draw(lit, HeadLenses(l, kLit), {mats.headOn}, false);
  lit.SetActive(false);
}

}  // namespace

LampLayout ShellLamps(const Shape& s) {
  // The stations next to the end ones set the lamp places, so the shape needs at least two
  // stations.
  const Station nose = s.lower[1];
  const Station tail = s.lower[s.lower.size() - 2];
  LampLayout l;
  l.headY = nose.yBelt - 0.09f;
  l.headX = nose.wBelt - 0.22f;
  // The nose slopes with height, so headY must be set before this; tailY and tailZ below depend on
  // each other the same way.
  l.noseZ = NoseZ(s, l.headY);
  l.headW = s.suv ? 0.19f : 0.17f;
  l.headH = s.suv ? 0.075f : 0.055f;
  l.tailY = tail.yBelt - 0.1f;
  l.tailX = tail.wBelt - 0.18f;
  l.tailZ = TailZ(s, l.tailY);
  return l;
}

void ShellTrim(MeshBuilder& m, const Shape& s, render::Color grille) {
  const Station nose = s.lower.front(), tail = s.lower.back();
  for (const Station& end : {nose, tail}) {
    const float out = end.z > 0.f ? 0.03f : -0.03f;
    m.Box({0.f, end.yBot + 0.08f, end.z + out}, {end.wBot * 2.f - 0.06f, 0.15f, 0.12f}, kTrimBlack, 1, 0.03f);
  }
  const LampLayout l = ShellLamps(s);
  // Stops 4 cm short of each head lamp's inner edge; the width stays positive only while headX
  // exceeds headW + 0.04.
  const float x = l.headX - l.headW - 0.04f;
  const float z = NoseZ(s, l.headY) + 0.008f;
  m.Quad(vec3(-x, l.headY - 0.1f, z), vec3(x, l.headY - 0.1f, z), vec3(x, l.headY + 0.05f, z),
         vec3(-x, l.headY + 0.05f, z), vec3(0.f, l.headY, z - 1.f), grille, 1);
}

GameObject& BuildVehicleRig(engine::World& world, std::string_view name, engine::Transform* parent, const RigSpec& spec,
                            const MeshBuilder& bodyMesh, std::vector<render::MaterialPtr> bodyMaterials) {
  return RigVehicle(world, world.CreateObject(std::string(name), parent), spec, bodyMesh, std::move(bodyMaterials));
}

// The root should come in without children, or the parts' indices shift. Materials are taken over
// by move; the spec and the mesh are only read.
GameObject& RigVehicle(engine::World& world, GameObject& root, const RigSpec& spec, const MeshBuilder& bodyMesh,
                       std::vector<render::MaterialPtr> bodyMaterials) {
  const Materials& mats = SharedMaterials();
  auto& rb = root.AddComponent<engine::Rigidbody>();
  rb.SetMass(spec.body.mass);
  rb.SetCenterOfMass(spec.body.centerOfMass);
  rb.SetAngularDrag(0.05f);
  // Moments of a solid box of the collision size: long cars turn as slowly as they should.
  rb.SetInertiaTensor(engine::BoxInertia(spec.body.size, spec.body.mass));

  // 0 the physics wheels, at the top of each suspension's travel.
  GameObject& colliders = Part(world, kRigWheelColliders, root);
  for (std::size_t a = 0; a < spec.axles.size(); ++a) {
    const vehicle::AxleTuning& axle = spec.axles[a];
    for (float sx : {-1.f, 1.f}) {
      // Left before right on each axle, so children 0 to 3 are FL, FR, RL, RR, the order in which
      // callers pick wheels by index.
      GameObject& w = Part(world, WheelName(a * 2 + (sx < 0 ? 0 : 1)), colliders,
                           vec3(sx * axle.halfTrack, axle.height, axle.position));
      w.AddComponent<engine::WheelCollider>().settings = axle.wheel;
    }
  }

  // 1 the body.
  Draw(Part(world, kRigBody, root), bodyMesh, std::move(bodyMaterials));

  // 2 the visual wheels, standing where the wheels touch the ground at rest.
  GameObject& wheels = Part(world, kRigWheels, root);
  for (std::size_t a = 0; a < spec.axles.size(); ++a) {
    const vehicle::AxleTuning& axle = spec.axles[a];
    MeshBuilder left, right;
    BuildWheel(left, axle.wheel.radius, spec.tyreWidth, true, spec.wheelSegments, spec.wheelSpokes);
    BuildWheel(right, axle.wheel.radius, spec.tyreWidth, false, spec.wheelSegments, spec.wheelSpokes);
    for (float sx : {-1.f, 1.f}) {
      // Same names and order as the physics wheels, so the two lists pair by index. The centre is
      // one radius up, which puts the tyre's lowest point at y = 0, while the physics wheel uses
      // axle.height.
      GameObject& w = Part(world, WheelName(a * 2 + (sx < 0 ? 0 : 1)), wheels,
                           vec3(sx * axle.halfTrack, axle.wheel.radius, axle.position));
      Draw(w, sx < 0 ? left : right, {mats.plain});
    }
  }

  // 3, 4, 5 the lamps.
  BuildLamps(world, root, spec.lamps, mats);

  // 6 the body's collision box, three levels below the root as the followers look for it.
  GameObject& hull = Part(world, kRigBody, Part(world, kRigColliders, root));
  auto& box = Part(world, kRigBodyCollider, hull).AddComponent<engine::BoxCollider>();
  // The same size feeds the inertia tensor above, so changing it alters how the car turns as well
  // as what it hits.
  box.SetSize(spec.body.size);
  box.SetCenter(spec.body.boxCenter);
  return root;
}

// Searches direct children only and returns the first match. "Body" therefore gives the drawn
// body, not the object of the same name under Colliders.
GameObject* RigPart(GameObject& car, std::string_view name) {
  for (int i = 0; i < car.GetTransform().ChildCount(); ++i) {
    GameObject& child = car.GetTransform().GetChild(i)->GetGameObject();
    if (child.Name() == name) return &child;
  }
  return nullptr;
}

}  // namespace content::cars
