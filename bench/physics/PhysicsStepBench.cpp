// One 50 Hz physics step with many four-wheel cars driving over a 300k-triangle static mesh, with
// our ray-cast wheels; and, for comparison, the same scene with Bullet's own ray-cast vehicle.
#include <cmath>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include "physics/PhysicsWorld.h"

namespace {

constexpr float kDt = 0.02f;
constexpr int kCells = 388;      // 388 x 388 x 2 = 301k triangles
constexpr float kSize = 1200.f;  // m

// Rolling ground: a grid with gentle bumps.
std::shared_ptr<physics::TriangleMeshData> Terrain() {
  // Makes 389 x 389 = 151,321 vertices about 3.09 m apart, centred on the origin, so x and z run
  // from -600 to 600. Heights stay within 0.4 m of zero.
  auto mesh = std::make_shared<physics::TriangleMeshData>();
  const float step = kSize / kCells;
  for (int z = 0; z <= kCells; ++z)
    for (int x = 0; x <= kCells; ++x) {
      const float px = -kSize / 2 + x * step, pz = -kSize / 2 + z * step;
      mesh->vertices.push_back({px, 0.4f * std::sin(px * 0.05f) * std::cos(pz * 0.07f), pz});
    }
  // Must match the order in which the vertices were pushed, x fastest: with 389 vertices in a row,
  // at(0, 1) is 389.
  auto at = [](int x, int z) { return std::uint32_t(z * (kCells + 1) + x); };
  for (int z = 0; z < kCells; ++z)
    for (int x = 0; x < kCells; ++x) {
      // Both triangles of a cell share the diagonal from (x + 1, z) to (x, z + 1) and are wound so
      // that their normals point up, towards +y. Keep the winding the same if the split changes.
      mesh->indices.insert(mesh->indices.end(), {at(x, z), at(x, z + 1), at(x + 1, z)});
      mesh->indices.insert(mesh->indices.end(), {at(x + 1, z), at(x, z + 1), at(x + 1, z + 1)});
    }
  return mesh;
}

// Built on the first call and kept until the program ends. Both scenes thus drive on identical
// ground, and the raw buffer pointers that BulletScene hands to Bullet stay valid.
const std::shared_ptr<physics::TriangleMeshData>& SharedTerrain() {
  static const auto terrain = Terrain();
  return terrain;
}

// Rows hold 24 cars, so car 30 stands at x = -300 + 25 * 6 = -150 and z = -275. Even 200 cars fit
// well inside the terrain, and a height of 1.2 clears bumps of at most 0.4.
glm::vec3 Slot(int i) {  // cars on a grid, 25 m apart
  return {-300.f + 25.f * float(i % 24), 1.2f, -300.f + 25.f * float(i / 24)};
}

struct OurScene {
  physics::PhysicsWorld world;
  // Four entries per car, in mounting order, which the input loop below decodes with i % 4.
  std::vector<physics::WheelId> wheels;

  explicit OurScene(int cars) {
    physics::BodyDesc ground;
    ground.type = physics::BodyType::Static;
    const physics::BodyId g = world.CreateBody(ground);
    physics::ColliderDesc mesh;
    mesh.shape = physics::TriangleMeshShape{SharedTerrain()};
    world.AddCollider(g, mesh);
    for (int i = 0; i < cars; ++i) {
      physics::BodyDesc d;
      d.mass = 1400.f;
      d.pose.position = Slot(i);
      d.centerOfMass = {0, -0.1f, 0};
      // A sleeping car would cost next to nothing and flatter the figure; the Bullet scene uses
      // DISABLE_DEACTIVATION for the same end.
      d.canSleep = false;
      const physics::BodyId b = world.CreateBody(d);
      physics::ColliderDesc box;
      box.shape = physics::BoxShape{{0.9f, 0.4f, 2.2f}};
      box.localPose.position = {0, 0.3f, 0};
      world.AddCollider(b, box);
      // The front pair at z = 1.35 comes first, then the rear pair. Changing this order would swap
      // the driven and the steered wheels.
      for (glm::vec3 m : {glm::vec3(-0.8f, 0, 1.35f), glm::vec3(0.8f, 0, 1.35f), glm::vec3(-0.8f, 0, -1.3f),
                          glm::vec3(0.8f, 0, -1.3f)})
        wheels.push_back(world.AddWheel(b, physics::WheelSettings{}, physics::WheelMount{m}));
    }
    // Wheel 6 is the third wheel of the second car (6 % 4 = 2), so it is a rear wheel and gets 250
    // as its first input; remainders 0 and 1 are front wheels and get 12 as the last.
    for (std::size_t i = 0; i < wheels.size(); ++i)  // every car drives a circle
      world.SetWheelInputs(wheels[i], i % 4 >= 2 ? 250.f : 0.f, 0.f, i % 4 < 2 ? 12.f : 0.f);
    // Two simulated seconds, so the timed loop does not measure the cars dropping from their
    // starting height.
    for (int i = 0; i < 100; ++i) world.Step(kDt);
  }
};

void BM_PhysicsStepOurWheels(benchmark::State& state) {
  OurScene scene(static_cast<int>(state.range(0)));
  for (auto _ : state) scene.world.Step(kDt);
  // The two flags turn the car count into time / (iterations * cars), in seconds. A step of 3 ms
  // with 60 cars gives 0.00005, that is 50 microseconds per car.
  state.counters["us_per_car"] = benchmark::Counter(
      double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PhysicsStepOurWheels)->Arg(60)->Arg(200)->Unit(benchmark::kMillisecond);

// The same scene with Bullet's btRaycastVehicle, as the yardstick.
struct BulletScene {
  // The declaration order matters: the dispatcher takes config, the world takes the four members
  // before it, and the raycaster takes the world. Destruction runs backwards, so each object goes
  // before what it points to, except for the bodies and vehicles, which the destructor handles.
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::unique_ptr<btTriangleIndexVertexArray> array;
  std::unique_ptr<btBvhTriangleMeshShape> groundShape;
  std::unique_ptr<btRigidBody> ground;
  // Bullet takes half extents, so the chassis measures 1.8 x 0.8 x 4.4.
  btBoxShape chassisShape{btVector3(0.9f, 0.4f, 2.2f)};
  btCompoundShape compound;
  btDefaultVehicleRaycaster raycaster{&world};
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<std::unique_ptr<btRaycastVehicle>> vehicles;

  explicit BulletScene(int cars) {
    const auto& mesh = *SharedTerrain();
    // Bullet reads the terrain through these pointers and makes no copy. Each stride of 12 bytes
    // means three tightly packed 4-byte values, and must follow if the vertex or index type
    // changes.
    btIndexedMesh part;
    part.m_numTriangles = int(mesh.indices.size() / 3);
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(mesh.indices.data());
    part.m_triangleIndexStride = 12;
    part.m_numVertices = int(mesh.vertices.size());
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(mesh.vertices.data());
    part.m_vertexStride = 12;
    array = std::make_unique<btTriangleIndexVertexArray>();
    array->addIndexedMesh(part, PHY_INTEGER);
    groundShape = std::make_unique<btBvhTriangleMeshShape>(array.get(), true, true);
    ground = std::make_unique<btRigidBody>(0.f, nullptr, groundShape.get());
    world.addRigidBody(ground.get());
    btTransform local;
    local.setIdentity();
    // Bullet's body origin is its centre of mass. The other scene has the box 0.3 above the origin
    // and the mass 0.1 below it, hence 0.4 here.
    local.setOrigin(btVector3(0, 0.4f, 0));
    compound.addChildShape(local, &chassisShape);
    btVector3 inertia;
    compound.calculateLocalInertia(1400.f, inertia);
    btRaycastVehicle::btVehicleTuning tuning;
    for (int i = 0; i < cars; ++i) {
      btTransform t;
      t.setIdentity();
      const glm::vec3 p = Slot(i);
      t.setOrigin(btVector3(p.x, p.y, p.z));
      auto body = std::make_unique<btRigidBody>(1400.f, nullptr, &compound, inertia);
      body->setWorldTransform(t);
      body->setActivationState(DISABLE_DEACTIVATION);
      world.addRigidBody(body.get());
      auto vehicle = std::make_unique<btRaycastVehicle>(tuning, body.get(), &raycaster);
      vehicle->setCoordinateSystem(0, 1, 2);
      // Same mounts and order as in OurScene, so wheels 0 and 1 are the front ones. Each ray
      // points down from its mount, with a rest length of 0.25 and a wheel radius of 0.34.
      for (glm::vec3 m : {glm::vec3(-0.8f, 0, 1.35f), glm::vec3(0.8f, 0, 1.35f), glm::vec3(-0.8f, 0, -1.3f),
                          glm::vec3(0.8f, 0, -1.3f)})
        vehicle->addWheel(btVector3(m.x, m.y, m.z), btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.25f, 0.34f, tuning,
                          m.z > 0);
      for (int w = 0; w < 4; ++w) {
        vehicle->getWheelInfo(w).m_suspensionStiffness = 30.f;
        vehicle->getWheelInfo(w).m_frictionSlip = 1.f;
        if (w >= 2)
          vehicle->applyEngineForce(700.f, w);
        else
          vehicle->setSteeringValue(0.2f, w);
      }
      world.addVehicle(vehicle.get());
      // The world keeps raw pointers, and moving a unique_ptr leaves the object where it is, so
      // the registrations above stay valid.
      bodies.push_back(std::move(body));
      vehicles.push_back(std::move(vehicle));
    }
    // Zero substeps makes Bullet advance by exactly one step of kDt per call, with no accumulated
    // time, so a call matches one world.Step(kDt).
    for (int i = 0; i < 100; ++i) world.stepSimulation(kDt, 0, kDt);
  }

  // The vectors of vehicles and bodies are destroyed before the world, whose own destructor still
  // visits the objects registered with it. Taking them out first keeps it from touching freed
  // memory.
  ~BulletScene() {
    for (auto& v : vehicles) world.removeVehicle(v.get());
    for (auto& b : bodies) world.removeRigidBody(b.get());
    world.removeRigidBody(ground.get());
  }
};

void BM_PhysicsStepBulletVehicle(benchmark::State& state) {
  BulletScene scene(static_cast<int>(state.range(0)));
  for (auto _ : state) scene.world.stepSimulation(kDt, 0, kDt);
  state.counters["us_per_car"] = benchmark::Counter(
      double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PhysicsStepBulletVehicle)->Arg(60)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
