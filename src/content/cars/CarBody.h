#pragma once
// The shared pieces of the procedural car models: the body shell drawn from cross-sections (lower
// body by stations, cabin on top), wheels, lamp lenses, the common colours and materials, and the
// small helpers that make a named part and draw a mesh on it. The police cars, the convoy
// vehicles and the random AI cars are all built from these, so they light and shade alike.
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "content/cars/CarSkins.h"
#include "content/cars/MeshBuilder.h"
#include "render/Color.h"
#include "render/Material.h"

namespace engine {
class GameObject;
class Transform;
class World;
}  // namespace engine

namespace content::cars::body {

using render::Color;

// One cross-section of the lower body, front to rear.
struct Station {
  float z;      // m
  float yBot;   // sill height
  float yBelt;  // waist line (bonnet and boot lid height at the ends)
  float wBot;   // half width at the sill
  float wBelt;  // half width at the waist
};

struct Shape {
  std::vector<Station> lower;
  float zA, zB, zC, zD;  // windscreen foot, roof front, roof rear, rear window foot
  float yRoof, wRoof;
  std::vector<float> pillars;  // z of the dark pillars between side windows
  float tyreWidth;
  float lightBarZ;
  bool suv;
  bool spoiler;
  SkinSpec skin;
};

// Waist height and half width at z, between the stations.
Station LowerAt(const Shape& s, float z);
// Where the nose and the tail surface are at height y (the end caps, or the sloping panel
// between the first two stations when y is above the cap's waist).
float NoseZ(const Shape& s, float y);
float TailZ(const Shape& s, float y);

inline constexpr Color kPaint{1.f, 1.f, 1.f, 1.f};  // multiplied by the skin texture
inline constexpr Color kGlass{0.10f, 0.14f, 0.20f, 1.f};
inline constexpr Color kTrimBlack{0.06f, 0.06f, 0.07f, 1.f};
inline constexpr Color kRubber{0.05f, 0.05f, 0.05f, 1.f};
inline constexpr Color kRim{0.08f, 0.08f, 0.09f, 1.f};
inline constexpr Color kHub{0.35f, 0.35f, 0.37f, 1.f};
inline constexpr Color kGrille{0.09f, 0.10f, 0.12f, 1.f};
inline constexpr Color kChrome{0.72f, 0.74f, 0.78f, 1.f};

render::MaterialPtr Mat(const char* shader, Color color, const char* name, float gloss = 0.3f);
render::MaterialPtr Emissive(Color color, Color emission, const char* name);

// The materials every car shares (one set for the whole game).
struct Materials {
  render::MaterialPtr plain = Mat("Standard", render::colors::kWhite, "Car Parts", 0.35f);
  render::MaterialPtr glossy = Mat("Mobile/Color Specular", render::colors::kWhite, "Car Glass", 0.9f);
  render::MaterialPtr headOff = Mat("Mobile/Color Specular", render::colors::kWhite, "Head Lamp", 0.95f);
  render::MaterialPtr headOn = Emissive({1.f, 1.f, 0.95f, 1.f}, {1.f, 0.97f, 0.85f, 1.f}, "Head Lamp Lit");
  render::MaterialPtr brakeOff = Mat("Mobile/Color Specular", {0.45f, 0.04f, 0.05f, 1.f}, "Tail Lamp", 0.9f);
  render::MaterialPtr brakeOn = Emissive({1.f, 0.1f, 0.1f, 1.f}, {1.f, 0.08f, 0.06f, 1.f}, "Brake Lamp Lit");
  render::MaterialPtr seinOff = Mat("Mobile/Color Specular", {0.75f, 0.45f, 0.08f, 1.f}, "Signal Lamp", 0.9f);
  render::MaterialPtr seinOn = Emissive({1.f, 0.6f, 0.1f, 1.f}, {1.f, 0.55f, 0.05f, 1.f}, "Signal Lamp Lit");
  render::MaterialPtr redOff = Mat("Mobile/Color Specular", {0.5f, 0.05f, 0.07f, 1.f}, "Strobe Red", 0.9f);
  render::MaterialPtr redOn = Emissive({1.f, 0.15f, 0.15f, 1.f}, {1.f, 0.05f, 0.05f, 1.f}, "Strobe Red Lit");
  render::MaterialPtr blueOff = Mat("Mobile/Color Specular", {0.06f, 0.12f, 0.5f, 1.f}, "Strobe Blue", 0.9f);
  render::MaterialPtr blueOn = Emissive({0.2f, 0.35f, 1.f, 1.f}, {0.1f, 0.3f, 1.f, 1.f}, "Strobe Blue Lit");
  render::MaterialPtr mirror = Mat("Mobile/Color Specular", {0.55f, 0.65f, 0.75f, 1.f}, "Mirror Glass", 1.f);
  render::MaterialPtr rain = Mat("Transparent/Diffuse", {0.8f, 0.88f, 1.f, 0.45f}, "Rain Drops");
  render::MaterialPtr beam;

  Materials();
};
const Materials& SharedMaterials();

// The first part named `name` below `root` (or root itself), null when there is none.
engine::Transform* FindPart(engine::GameObject& root, std::string_view name);
// A new child object named `name` at a local position.
engine::GameObject& Part(engine::World& world, std::string_view name, engine::GameObject& parent,
                         glm::vec3 position = glm::vec3(0.f));
// Gives `go` the mesh (one sub-mesh per material) and a renderer with the materials.
void Draw(engine::GameObject& go, const MeshBuilder& mesh, std::vector<render::MaterialPtr> materials,
          bool castShadows = true);

// The painted body shell: sub-mesh 0 paint (uvs in the skin's bands), 1 glass and dark trim.
void BuildShell(MeshBuilder& m, const Shape& s);
// A wheel round its axle at the origin: tyre (`segments` round), black rim with five spokes (left
// out for the cheap wheels of far and background cars), grey hub.
void BuildWheel(MeshBuilder& m, float radius, float width, bool left, int segments = 16, bool spokes = true);
// The dark base of a roof light bar `half` (m) wide each side, with its feet and centre speaker;
// the lenses sit on it, 0.05 m up.
void LightBarBase(MeshBuilder& m, float half);
// A flat lamp lens facing `outward`.
void LampQuad(MeshBuilder& m, glm::vec3 centre, glm::vec3 halfRight, glm::vec3 halfUp, glm::vec3 outward, Color c);

// The body shape of police car `carIndex` (0..2), for vehicles that wear the same shell.
const Shape& PoliceCarShape(int carIndex);

}  // namespace content::cars::body
