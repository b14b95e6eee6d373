// The convoy vehicles and the random AI cars: the parts their driver components find by index,
// name and tag, wheel colliders where the wheels are, the triangle budget, sound meshes, and on a
// road: standing on their wheels, and each follower started by the car in front and nothing else.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/cars/AICars.h"
#include "content/cars/ConvoyCars.h"
#include "content/cars/PoliceCars.h"
#include "engine/Extension.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "vehicle/PlayerTag.h"
#include "vehicle/VehicleTuning.h"

namespace {

namespace cars = content::cars;
using cars::ConvoyVehicle;
using engine::GameObject;

// The index has to be in range, as the child is dereferenced at once. Tests that use fixed indexes
// rely on the child order that ExpectRig and the convoy group test check by name.
GameObject& Child(const GameObject& go, int index) { return go.GetTransform().GetChild(index)->GetGameObject(); }

// Lists direct children only, in sibling order, so one comparison of the result covers names,
// order and count together.
std::vector<std::string> ChildNames(const GameObject& go) {
  std::vector<std::string> names;
  for (int i = 0; i < go.GetTransform().ChildCount(); ++i) names.push_back(Child(go, i).Name());
  return names;
}

// Searching for Transform matches by name alone, as each game object has one. The result is null
// when nothing has that name, which the tests use to check that a part is absent.
GameObject* Named(GameObject& root, std::string_view name) {
  return engine::Extension::FindGameObjectInChildren<engine::Transform>(root, name);
}

// How many levels `go` lies below `root` (-1 when it is not below it).
int Depth(const GameObject& go, const GameObject& root) {
  // Walks up the parents and counts the steps: root itself gives 0, a direct child 1, and 3 means
  // that two objects lie in between.
  int depth = 0;
  for (const engine::Transform* t = &go.GetTransform(); t; t = t->Parent(), ++depth)
    if (t == &root.GetTransform()) return depth;
  return -1;
}

// World-space box of an unrotated box collider.
struct Box {
  // The comparisons are strict, so boxes that merely share a face do not overlap: one ending at z
  // = 2 and one starting at z = 2 give false.
  glm::vec3 lo, hi;
  bool Overlaps(const Box& o) const {
    return lo.x < o.hi.x && o.lo.x < hi.x && lo.y < o.hi.y && o.lo.y < hi.y && lo.z < o.hi.z && o.lo.z < hi.z;
  }
};
Box WorldBox(const engine::BoxCollider& c) {
  // Only the centre goes through the transform; the size is used as it is. The result therefore
  // holds for colliders without rotation or scale, as on cars that have just been built.
  const glm::vec3 centre = c.GetTransform().TransformPoint(c.Center());
  return {centre - c.Size() * 0.5f, centre + c.Size() * 0.5f};
}

engine::BoxCollider& BoxOf(GameObject& car, std::string_view name) {
  GameObject* go = engine::Extension::FindGameObjectInChildren<engine::BoxCollider>(car, name);
  EXPECT_NE(go, nullptr) << car.Name() << ": " << name;
  return *go->GetComponent<engine::BoxCollider>();
}

const vehicle::VehicleTuning& TuningOf(ConvoyVehicle kind) {
  // Indexed by the numeric value of the enum, so the order here has to follow ConvoyVehicle, and a
  // new kind needs its entry in the same place.
  static const char* kNames[] = {"Sedan", "SUV", "Bus", "MZ6", "EVX", "MST"};
  const vehicle::VehicleTuning* t = vehicle::BuiltInTuning(kNames[static_cast<int>(kind)]);
  EXPECT_NE(t, nullptr);
  return *t;
}

// Every vertex and normal finite, normals of unit length, vertices inside `extent` of the root.
void ExpectSoundMeshes(const GameObject& car, glm::vec3 extent) {
  // Counts the meshes visited, so that the check at the end fails for a car on which the walk
  // found next to nothing to test.
  int meshes = 0;
  car.VisitHierarchy(true, [&](const GameObject& go) {
    auto* filter = go.GetComponent<engine::MeshFilter>();
    // Objects without a mesh, such as grouping nodes, are passed over without being counted, and
    // the walk goes on.
    if (!filter || !filter->SharedMesh()) return true;
    ++meshes;
    const render::Mesh& mesh = *filter->SharedMesh();
    // Only the part's position is carried over into the car's space. Adding it to a vertex gives
    // the right place as long as the part is neither rotated nor scaled against the car.
    const glm::vec3 offset = car.GetTransform().InverseTransformPoint(go.GetTransform().Position());
    for (const glm::vec3& v : mesh.Vertices()) {
      EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << go.Name();
      const glm::vec3 p = v + offset;
      // x and z are checked on both sides of the root, while y runs from just below the ground up
      // to extent.y, so a part sunk by more than 0.05 is caught.
      EXPECT_TRUE(std::fabs(p.x) <= extent.x && p.y >= -0.05f && p.y <= extent.y && std::fabs(p.z) <= extent.z)
          << go.Name() << " has a vertex at " << p.x << ", " << p.y << ", " << p.z;
      // Stops at the first bad vertex instead of reporting thousands. HasFailure covers the whole
      // running test, so a failure from an earlier check also ends this loop after one vertex.
      if (::testing::Test::HasFailure()) return false;
    }
    for (const glm::vec3& n : mesh.Normals()) EXPECT_NEAR(glm::length(n), 1.f, 1e-3f) << go.Name();
    return !::testing::Test::HasFailure();
  });
  EXPECT_GT(meshes, 5);
}

// The rig's parts, common to the convoy and the AI cars.
void ExpectRig(GameObject& car, const std::vector<vehicle::AxleTuning>& axles) {
  // The drivers find these parts by index, so the order matters as much as the names. The count is
  // asserted next because the code below indexes into the children. A failed ASSERT leaves this
  // helper only; the calling test carries on.
  EXPECT_EQ(ChildNames(car), (std::vector<std::string>{"WheelColliders", "Body", "Wheels", "BrakeLights",
                                                       "SignalLights", "HeadLights", "Colliders"}));
  ASSERT_EQ(car.GetTransform().ChildCount(), 7);
  GameObject& colliders = Child(car, 0);
  GameObject& wheels = Child(car, 2);
  // Two wheels per axle, which also keeps the axle lookup by i / 2 inside the vector.
  ASSERT_EQ(colliders.GetTransform().ChildCount(), static_cast<int>(axles.size() * 2));
  ASSERT_EQ(wheels.GetTransform().ChildCount(), static_cast<int>(axles.size() * 2));
  // The names are fixed for the first two axles. Wheels on further axles may be called anything,
  // as long as the visual wheel and its collider have the same name.
  const char* first[] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
  for (int i = 0; i < colliders.GetTransform().ChildCount(); ++i) {
    GameObject& c = Child(colliders, i);
    GameObject& w = Child(wheels, i);
    if (i < 4) {
      EXPECT_EQ(c.Name(), first[i]);
    }
    EXPECT_EQ(w.Name(), c.Name());
    auto* wc = c.GetComponent<engine::WheelCollider>();
    ASSERT_NE(wc, nullptr) << c.Name();
    // Wheels come in pairs, left before right: i = 0 and 1 belong to axle 0, i = 2 and 3 to axle
    // 1. An even i is the left wheel, at a negative x.
    const vehicle::AxleTuning& axle = axles[static_cast<size_t>(i / 2)];
    const float side = i % 2 == 0 ? -1.f : 1.f;
    const glm::vec3 at = c.GetTransform().LocalPosition();
    EXPECT_NEAR(at.x, side * axle.halfTrack, 1e-4f) << c.Name();
    EXPECT_NEAR(at.z, axle.position, 1e-4f) << c.Name();
    EXPECT_FLOAT_EQ(wc->settings.radius, axle.wheel.radius) << c.Name();
    EXPECT_FLOAT_EQ(wc->settings.suspensionDistance, axle.wheel.suspensionDistance) << c.Name();
    // The visual wheel stands under its physics wheel, and is as big as it.
    const glm::vec3 v = w.GetTransform().LocalPosition();
    EXPECT_NEAR(v.x, at.x, 1e-4f) << w.Name();
    EXPECT_NEAR(v.z, at.z, 1e-4f) << w.Name();
    auto* mesh = w.GetComponent<engine::MeshFilter>();
    ASSERT_TRUE(mesh && mesh->SharedMesh()) << w.Name();
    // Half the height of the mesh's bounds is the radius that is seen, and it has to match the
    // physics radius to within 0.01 or the wheel would float or sink.
    EXPECT_NEAR(mesh->SharedMesh()->Bounds().Size().y * 0.5f, axle.wheel.radius, 0.01f) << w.Name();
    EXPECT_GT(at.y, v.y) << "the suspension's top lies above the wheel's centre";
  }
  // The brake lamps are the first two children of BrakeLights, the signals SeinL and SeinR; all
  // lit lenses start dark, with their unlit lenses showing.
  for (auto [part, names] : {std::pair<int, std::vector<std::string>>{3, {"BrakeL", "BrakeR"}},
                             std::pair<int, std::vector<std::string>>{4, {"SeinL", "SeinR"}},
                             std::pair<int, std::vector<std::string>>{5, {"HeadLightsOn"}}}) {
    GameObject& lamps = Child(car, part);
    // The renderer on the group itself draws the unlit lenses; the children checked below carry
    // the lit ones and start inactive.
    EXPECT_NE(lamps.GetComponent<engine::MeshRenderer>(), nullptr) << lamps.Name();
    ASSERT_EQ(ChildNames(lamps), names);
    for (int i = 0; i < lamps.GetTransform().ChildCount(); ++i) {
      EXPECT_FALSE(Child(lamps, i).ActiveSelf()) << Child(lamps, i).Name();
      EXPECT_NE(Child(lamps, i).GetComponent<engine::MeshRenderer>(), nullptr);
    }
  }
  engine::BoxCollider& body = BoxOf(car, cars::kRigBodyCollider);
  EXPECT_FALSE(body.IsTrigger());
  // The body lies exactly three levels below the car. The road test depends on this depth when it
  // climbs three parents from a touched collider to its vehicle.
  EXPECT_EQ(Depth(body.GetGameObject(), car), 3);
  EXPECT_EQ(car.GetComponent<engine::Collider>(), nullptr) << "the root's shape is the body collider below it";
}

// Counts colliders, not objects, so two colliders on one tagged object would count as two.
int PlayerTagged(GameObject& car) {
  int n = 0;
  for (auto* c : engine::Extension::FindComponentsInChildren<engine::Collider>(car))
    n += c->GetGameObject().Tag() == vehicle::kPlayerTag;
  return n;
}

class ConvoyVehicleTest : public ::testing::TestWithParam<int> {
 protected:
  // The parameter is the enum's numeric value, which lets the suite run over a plain range of
  // integers.
  ConvoyVehicle Kind() const { return static_cast<ConvoyVehicle>(GetParam()); }
  engine::World world;
};

// Checks one vehicle built alone at the origin: the rig against its own tuning, then the two
// triggers that link a column together. The marker behind one car is what the follow trigger of
// the next car has to meet.
TEST_P(ConvoyVehicleTest, CarriesTheRigAndTheFollowerTriggers) {
  GameObject& car = cars::BuildConvoyVehicle(world, Kind(), nullptr, "Probe");
  const vehicle::VehicleTuning& tuning = TuningOf(Kind());
  EXPECT_EQ(car.Name(), "Probe");
  auto* rb = car.GetComponent<engine::Rigidbody>();
  ASSERT_NE(rb, nullptr);
  EXPECT_FLOAT_EQ(rb->Mass(), tuning.body.mass);
  ExpectRig(car, tuning.axles);
  EXPECT_EQ(BoxOf(car, cars::kRigBodyCollider).Size(), tuning.body.size);
  EXPECT_EQ(BoxOf(car, cars::kRigBodyCollider).GetGameObject().Tag(), vehicle::kPlayerTag);
  EXPECT_EQ(PlayerTagged(car), 1) << "the toll gates count one \"Player\" collider per convoy vehicle";

  // The marker behind the tail, tagged, as deep as the body collider; the untagged trigger ahead.
  engine::BoxCollider& marker = BoxOf(car, cars::kRearMarker);
  engine::BoxCollider& follow = BoxOf(car, cars::kFollowTrigger);
  EXPECT_TRUE(marker.IsTrigger());
  EXPECT_TRUE(follow.IsTrigger());
  EXPECT_EQ(marker.GetGameObject().Tag(), cars::kConvoyRearTag);
  // If the follow trigger had either tag, it could itself set off another car's driver when the
  // two touch.
  EXPECT_NE(follow.GetGameObject().Tag(), vehicle::kPlayerTag);
  EXPECT_NE(follow.GetGameObject().Tag(), cars::kConvoyRearTag);
  EXPECT_EQ(Depth(marker.GetGameObject(), car), 3);
  const Box body = WorldBox(BoxOf(car, cars::kRigBodyCollider));
  // The car is unrotated with its nose towards +Z, so lo.z is the tail and hi.z the nose. The
  // small tolerance allows for rounding where the boxes touch.
  EXPECT_LE(WorldBox(marker).hi.z, body.lo.z + 1e-4f) << "behind the tail";
  EXPECT_GE(WorldBox(follow).lo.z, body.hi.z - 1e-4f) << "ahead of the nose";

  // Police escorts wear the light bar, with the lit strobes dark at the start.
  const bool escort =
      Kind() == ConvoyVehicle::EscortSedan || Kind() == ConvoyVehicle::EscortSuv || Kind() == ConvoyVehicle::LeadCar;
  GameObject* bar = Named(car, "LightBar");
  // Works in both directions: an escort without a light bar fails, and so does a dignitary's
  // vehicle that has one.
  EXPECT_EQ(bar != nullptr, escort);
  if (bar)
    for (const char* lit : {"StrobeLOn", "StrobeROn"}) {
      GameObject* s = Named(*bar, lit);
      ASSERT_NE(s, nullptr) << lit;
      EXPECT_FALSE(s->ActiveSelf()) << lit;
    }
}

TEST_P(ConvoyVehicleTest, StaysInsideTheTriangleBudgetWithSoundMeshes) {
  GameObject& car = cars::BuildConvoyVehicle(world, Kind(), nullptr, "Probe");
  // The count goes into the test report as a property, so it can be read there even when the test
  // passes.
  const std::size_t triangles = cars::CarTriangleCount(car);
  RecordProperty("triangles", static_cast<int>(triangles));
  // The lower bound catches a model that lost parts, which an upper limit alone would let through.
  EXPECT_GE(triangles, 1500u);
  EXPECT_LE(triangles, 3000u);
  const glm::vec3 size = TuningOf(Kind()).body.size;
  // The extent is half the body's width and length plus a margin, and the full height plus a
  // margin: a body 1.8 wide allows vertices up to 0.9 + 0.35 = 1.25 to either side.
  ExpectSoundMeshes(car, glm::vec3(size.x * 0.5f + 0.35f, size.y + 1.2f, size.z * 0.5f + 0.4f));
}

// Range leaves out its end value, so the last kind tested is kConvoyVehicleCount - 1.
INSTANTIATE_TEST_SUITE_P(AllVehicles, ConvoyVehicleTest, ::testing::Range(0, cars::kConvoyVehicleCount));

TEST(ConvoyVehicles, TheDignitariesLookTheirPart) {
  engine::World world;
  // The bus is far the longest and tallest; the state sedan is long and low and flies two flags
  // (red over white) above its front wings; the SUV stands taller than the sedan.
  auto size = [&](ConvoyVehicle kind) { return TuningOf(kind).body.size; };
  EXPECT_GT(size(ConvoyVehicle::TourBus).z, 2.f * size(ConvoyVehicle::StateSedan).z);
  EXPECT_GT(size(ConvoyVehicle::TourBus).y, 2.f * size(ConvoyVehicle::StateSedan).y);
  EXPECT_GT(size(ConvoyVehicle::OfficialSuv).y, size(ConvoyVehicle::StateSedan).y);
  GameObject& sedan = cars::BuildConvoyVehicle(world, ConvoyVehicle::StateSedan, nullptr, "State");
  // Child 1 is Body in the rig's order. Its mesh holds the flags as coloured vertices, so they can
  // be found without a part of their own.
  const render::Mesh& body = *Child(sedan, 1).GetComponent<engine::MeshFilter>()->SharedMesh();
  int red = 0, white = 0;
  for (std::size_t i = 0; i < body.Vertices().size(); ++i) {
    // Colours and vertices are parallel arrays, and the same index reads both.
    const render::Color c = body.Colors()[i];
    const glm::vec3 p = body.Vertices()[i];
    if (p.y < 1.f || p.z < 1.f) continue;  // above the wings, ahead of the windscreen
    // Each comparison adds 0 or 1. White also has a high red value, but its green value of over
    // 0.9 keeps it out of the red count.
    red += c.r > 0.8f && c.g < 0.1f;
    white += c.r > 0.9f && c.g > 0.9f && c.b > 0.9f;
  }
  EXPECT_GE(red, 2 * 24) << "two red flag halves";
  EXPECT_GE(white, 2 * 24) << "two white flag halves";
  auto paint = Child(sedan, 1).GetComponent<engine::MeshRenderer>()->SharedMaterial();
  // The paint comes from the material's colour and not from the vertex colours used for the flags
  // above.
  const render::Color black = paint->GetColor("_Color");
  EXPECT_LT(black.r + black.g + black.b, 0.2f) << "the state sedan is black";
}

class ConvoyGroupTest : public ::testing::TestWithParam<int> {
 protected:
  engine::World world;
};

// Checks the layout before any physics runs: which vehicle stands in which slot, how its driver is
// set up, and how the neighbours' boxes lie to each other. The child order doubles as the slot
// number in the loops below.
TEST_P(ConvoyGroupTest, NineVehiclesInSlotOrderInAColumn) {
  const int type = GetParam();
  GameObject& group = cars::BuildConvoy(world, type, nullptr);
  EXPECT_EQ(group.Name(), cars::kEscortTypeNames[type]);
  EXPECT_EQ(ChildNames(group), (std::vector<std::string>{"Lead", "Escort1", "Escort2", "Escort3", "Escort4", "Escort5",
                                                         "Escort6", "Escort7", "Dignitary"}));
  // Indexed by the escort type, so the entries have to stay in the order of the types, one for
  // each.
  const ConvoyVehicle dignitary[] = {ConvoyVehicle::StateSedan, ConvoyVehicle::OfficialSuv, ConvoyVehicle::TourBus};
  EXPECT_EQ(cars::ConvoySlotVehicle(type, cars::kConvoyDignitarySlot), dignitary[type]);
  EXPECT_EQ(cars::ConvoySlotVehicle(type, cars::kConvoyLeadSlot), ConvoyVehicle::LeadCar);
  // The dignitary has the last slot, so this covers the seven places between it and the lead car.
  for (int slot = 1; slot < cars::kConvoyDignitarySlot; ++slot) {
    const ConvoyVehicle k = cars::ConvoySlotVehicle(type, slot);
    EXPECT_TRUE(k == ConvoyVehicle::EscortSedan || k == ConvoyVehicle::EscortSuv) << slot;
  }
  for (int slot = 0; slot < cars::kConvoySlotCount; ++slot) {
    GameObject& v = Child(group, slot);
    const vehicle::VehicleTuning& tuning = TuningOf(cars::ConvoySlotVehicle(type, slot));
    // The body size stands in for the vehicle's identity, as the built object does not tell its
    // kind. This works as long as the tunings differ in size.
    EXPECT_EQ(BoxOf(v, cars::kRigBodyCollider).Size(), tuning.body.size) << v.Name() << " is the wrong vehicle";
    EXPECT_TRUE(v.ActiveSelf());
    const cars::ConvoyFollow f = cars::ConvoyFollowSettings(type, slot);
    EXPECT_EQ(f.followAI, slot != 0) << slot;
    // The lead car waits for the player's tag and each follower for the rear marker's tag, so the
    // column sets off one car after the other.
    EXPECT_EQ(f.startTag, slot == 0 ? vehicle::kPlayerTag : cars::kConvoyRearTag) << slot;
    EXPECT_LT(f.minDistance, f.maxDistance);
    if (slot == 0) continue;
    // One behind the other, facing the same way, with the spawn gap between them, and the
    // follower's trigger on the marker in front while its body keeps clear of that marker.
    GameObject& front = Child(group, slot - 1);
    const Box ahead = WorldBox(BoxOf(front, cars::kRigBodyCollider));
    const Box self = WorldBox(BoxOf(v, cars::kRigBodyCollider));
    // The column runs towards -Z, so the gap goes from the tail of the car in front (lo.z) back to
    // the nose of this one (hi.z).
    EXPECT_NEAR(ahead.lo.z - self.hi.z, cars::kConvoySpawnGap, 1e-3f) << v.Name();
    // The sum of both edges is twice the centre's x, so 0 means that the car stands on the
    // column's centre line.
    EXPECT_NEAR(self.lo.x + self.hi.x, 0.f, 1e-4f) << v.Name();
    const Box marker = WorldBox(BoxOf(front, cars::kRearMarker));
    EXPECT_TRUE(WorldBox(BoxOf(v, cars::kFollowTrigger)).Overlaps(marker)) << v.Name();
    // A body that reached the marker would touch it as well as the trigger does, and the follower
    // would be meeting it twice.
    EXPECT_FALSE(self.Overlaps(marker)) << v.Name();
  }
}

TEST_P(ConvoyGroupTest, TheWholeColumnLeavesRoomInTheViewsBudget) {
  // Nine vehicles at the highest escort level with the player's car stay well under half of the
  // ~50k triangles a software-rendered view can afford, leaving the rest to the road and the town.
  GameObject& group = cars::BuildConvoy(world, GetParam(), nullptr);
  cars::CarBuildOptions options;
  options.withSounds = false;
  // The patrol car is added to the same total, since it shares the view with the column.
  const std::size_t triangles =
      cars::CarTriangleCount(group) + cars::CarTriangleCount(cars::BuildPoliceCar(world, 0, nullptr, options));
  RecordProperty("triangles", static_cast<int>(triangles));
  EXPECT_LT(triangles, 24000u);
}

INSTANTIATE_TEST_SUITE_P(AllEscortTypes, ConvoyGroupTest, ::testing::Range(0, cars::kEscortTypeCount));

// Collects the tags of what touches a car's triggers (or what its colliders enter).
class EnterLog : public engine::Component {
 public:
  // The two lists grow together, so one index gives the tag and the object it came from. The
  // pointers are good only while the world exists, and the road test reads them before its world
  // ends.
  void OnTriggerEnter(engine::Collider& other) override {
    tags.push_back(other.GetGameObject().Tag());
    sources.push_back(&other.GetGameObject());
  }
  std::vector<std::string> tags;
  std::vector<GameObject*> sources;
};

// Lets each escort type settle on a road with no player car present and then looks at what the
// triggers recorded. The lead car must have met nothing that would start it, and each follower
// just the marker of its predecessor.
TEST(ConvoyOnTheRoad, StandsOnItsWheelsAndEachFollowerMeetsOnlyTheCarInFront) {
  for (int type = 0; type < cars::kEscortTypeCount; ++type) {
    engine::World world;
    // Declared after the world it is given, so it is destroyed before that world.
    engine::PhysicsSystem physics(world);
    GameObject& ground = world.CreateObject("Road");
    // The road box is 1 thick and centred at y = -0.5, so its surface lies at y = 0. Its length of
    // 200 around z = -60 reaches from 40 to -160, which leaves room for the column behind the
    // origin.
    ground.GetTransform().SetPosition({0.f, -0.5f, -60.f});
    ground.AddComponent<engine::BoxCollider>().SetSize({40.f, 1.f, 200.f});
    GameObject& group = cars::BuildConvoy(world, type, nullptr);
    std::vector<EnterLog*> logs;
    // The logs are attached before the first frame, because the triggers already overlap the
    // markers at the start and that first contact would otherwise be missed.
    for (int slot = 0; slot < cars::kConvoySlotCount; ++slot)
      logs.push_back(&Child(group, slot).AddComponent<EnterLog>());
    // 120 steps of 1/60 s are two simulated seconds for the springs to settle.
    for (int i = 0; i < 120; ++i) world.Frame(1.f / 60.f);

    for (int slot = 0; slot < cars::kConvoySlotCount; ++slot) {
      GameObject& v = Child(group, slot);
      SCOPED_TRACE(std::string(cars::kEscortTypeNames[type]) + " " + v.Name());
      const GameObject& wheels = Child(v, 0);
      for (int i = 0; i < wheels.GetTransform().ChildCount(); ++i)
        EXPECT_TRUE(Child(wheels, i).GetComponent<engine::WheelCollider>()->IsGrounded()) << Child(wheels, i).Name();
      // Resting on its springs: the body neither fell through the road nor bounced off it.
      const glm::vec3 p = v.GetTransform().Position();
      EXPECT_GT(p.y, -0.3f);
      EXPECT_LT(p.y, 0.3f);
      EXPECT_LT(glm::length(v.GetComponent<engine::Rigidbody>()->Velocity()), 0.3f);
      // An up vector with y above 0.99 means a tilt of less than about 8 degrees.
      EXPECT_GT(v.GetTransform().Up().y, 0.99f);

      // Of what touched it, only what carries its driver's start tag counts: nothing for the lead
      // (it waits for the player's car), the marker of the car in front for each follower (the
      // marker's third ancestor is that car).
      const std::string_view startTag = cars::ConvoyFollowSettings(type, slot).startTag;
      const EnterLog& log = *logs[static_cast<size_t>(slot)];
      int markers = 0;
      for (std::size_t i = 0; i < log.tags.size(); ++i) {
        // Other contacts, for example with the road or with an untagged trigger, are expected and
        // do not count.
        if (log.tags[i] != startTag) continue;
        ++markers;
        // Body colliders and rear markers lie three levels below their vehicle, so three steps up
        // lead to its root, which is compared with the car in the slot ahead.
        const engine::Transform* owner = log.sources[i]->GetTransform().Parent()->Parent()->Parent();
        if (slot > 0 && owner == &Child(group, slot - 1).GetTransform()) continue;
        ADD_FAILURE() << "would start following " << (owner ? owner->GetGameObject().Name() : "nothing");
      }
      // Counting also catches repeats: a follower that met the right marker twice would pass the
      // owner check above but fail here.
      EXPECT_EQ(markers, slot == 0 ? 0 : 1);
    }
  }
}

class AICarTest : public ::testing::TestWithParam<int> {
 protected:
  cars::AICarKind Kind() const { return static_cast<cars::AICarKind>(GetParam()); }
  engine::World world;
};

TEST_P(AICarTest, IsACheapRiggedCarInItsColour) {
  // The kind's number shifted by 2 gives neighbouring kinds different colours, so a builder that
  // ignored its colour argument would be noticed.
  const render::Color colour = cars::kAICarColours[static_cast<size_t>(GetParam()) + 2];
  GameObject& car = cars::BuildAICar(world, Kind(), colour, nullptr);
  EXPECT_EQ(car.Name(), cars::kAICarNames[static_cast<size_t>(GetParam())]);
  ASSERT_NE(car.GetComponent<engine::Rigidbody>(), nullptr);
  EXPECT_GT(car.GetComponent<engine::Rigidbody>()->Mass(), 800.f);
  // Wheel colliders as on the compact patrol car, on the model's own axles.
  const vehicle::VehicleTuning* police = vehicle::BuiltInTuning(cars::kPoliceCars[0].name);
  ASSERT_NE(police, nullptr);
  std::vector<vehicle::AxleTuning> axles;
  GameObject& colliders = Child(car, 0);
  ASSERT_EQ(colliders.GetTransform().ChildCount(), 4);
  // The AI cars have no tuning of their own, so the expected axles start from the patrol car's and
  // take position, track and radius from the model. ExpectRig then still has something to prove:
  // position and track are read from the right wheel and the radius from the left, so the other
  // side has to agree, as do the visual wheels.
  for (int a = 0; a < 2; ++a) {
    vehicle::AxleTuning axle = police->axles.front();
    const glm::vec3 at = Child(colliders, a * 2 + 1).GetTransform().LocalPosition();
    axle.position = at.z;
    axle.halfTrack = at.x;
    axle.wheel.radius = Child(colliders, a * 2).GetComponent<engine::WheelCollider>()->settings.radius;
    // The spring is not taken from the model, so this compares it with the patrol car's real
    // value.
    EXPECT_FLOAT_EQ(Child(colliders, a * 2).GetComponent<engine::WheelCollider>()->settings.spring, axle.wheel.spring);
    axles.push_back(axle);
  }
  // Since the positions were read from the model itself, these bounds make sure that axle 0 is in
  // front and axle 1 behind.
  EXPECT_GT(axles[0].position, 0.9f);
  EXPECT_LT(axles[1].position, -0.9f);
  ExpectRig(car, axles);
  // With a player tag an AI car could start a waiting lead car or be counted at a toll gate, and
  // it needs no follow trigger because it does not belong to a column.
  EXPECT_EQ(PlayerTagged(car), 0);
  EXPECT_EQ(Named(car, cars::kFollowTrigger), nullptr);
  auto paint = Child(car, 1).GetComponent<engine::MeshRenderer>()->SharedMaterial();
  EXPECT_EQ(paint->GetColor("_Color"), colour);

  const std::size_t triangles = cars::CarTriangleCount(car);
  RecordProperty("triangles", static_cast<int>(triangles));
  EXPECT_GE(triangles, 500u);
  EXPECT_LT(triangles, 1500u);
  // The extent is fixed here, unlike for the convoy vehicles, which derive it from their tuning's
  // body size.
  ExpectSoundMeshes(car, {1.3f, 2.3f, 2.8f});
}

INSTANTIATE_TEST_SUITE_P(AllKinds, AICarTest, ::testing::Range(0, cars::kAICarKindCount));

TEST(AICars, TheModelsDifferInSilhouetteAndCarsDoNotSharePaint) {
  engine::World world;
  auto size = [&](cars::AICarKind kind) {
    // Builds a new car for each call and returns its size by value, since auto drops a reference.
    // The cars may stand inside each other, as no frame is run.
    return BoxOf(cars::BuildAICar(world, kind, cars::kAICarColours[0], nullptr), cars::kRigBodyCollider).Size();
  };
  const glm::vec3 hatch = size(cars::AICarKind::Hatchback), mpv = size(cars::AICarKind::Mpv),
                  pickup = size(cars::AICarKind::Pickup);
  EXPECT_LT(hatch.z + 0.5f, mpv.z) << "the hatchback is the short one";
  EXPECT_GT(mpv.y, hatch.y + 0.15f) << "the MPV stands taller";
  EXPECT_GT(pickup.z, mpv.z) << "the pickup is the longest";
  // Two cars of the same kind in different colours: if they shared one material, the second colour
  // would replace the first and both would read the same.
  GameObject& red = cars::BuildAICar(world, cars::AICarKind::Mpv, cars::kAICarColours[3], nullptr);
  GameObject& blue = cars::BuildAICar(world, cars::AICarKind::Mpv, cars::kAICarColours[4], nullptr);
  EXPECT_NE(Child(red, 1).GetComponent<engine::MeshRenderer>()->SharedMaterial()->GetColor("_Color"),
            Child(blue, 1).GetComponent<engine::MeshRenderer>()->SharedMaterial()->GetColor("_Color"));
}

}  // namespace
