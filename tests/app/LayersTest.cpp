/*
 * Tests the hooks that app::Layers puts into ScriptHooks: buttons and axes, teleport and
 * autopilot. Constructing the layers fills the slots and destroying them empties the slots again,
 * so the hooks are called while the layers live. Input set through a hook is seen only after the
 * next world frame, whereas teleport and autopilot show their effect as soon as the call returns.
 * Failures come back as a result with a message.
 */
#include "app/Layers.h"

#include <optional>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include "drive/GameManager.h"
#include "engine/GameObject.h"
#include "engine/StateDump.h"
#include "engine/World.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "escort/Autopilot.h"
#include "input/Input.h"
#include "vehicle/PlayerTag.h"

namespace {

TEST(Layers, ScriptControlsReachTheInputKitOnTheNextSnapshot) {
  engine::World world;
  // Declared outside the block below so that it outlives the layers and its slots can be inspected
  // after they are destroyed.
  app::ScriptHooks hooks;
  {
    app::Layers layers(world, hooks, 1280, 720);
    ASSERT_TRUE(hooks.button && hooks.axis);
    ASSERT_TRUE(hooks.button("Sirine", true).IsOk());
    ASSERT_TRUE(hooks.axis("Horizontal", -0.5f).IsOk());
    EXPECT_FALSE(input::Input::GetButton("Sirine")) << "nothing changes before the frame's snapshot";

    world.Frame(1.f / 60.f);
    EXPECT_TRUE(input::Input::GetButtonDown("Sirine"));
    EXPECT_TRUE(input::Input::GetButton("Sirine"));
    EXPECT_FLOAT_EQ(input::Input::GetAxis("Horizontal"), -0.5f);

    ASSERT_TRUE(hooks.button("Sirine", false).IsOk());
    // The release needs a frame of its own: GetButtonUp compares this snapshot with the previous
    // one, where the button was still down.
    world.Frame(1.f / 60.f);
    EXPECT_TRUE(input::Input::GetButtonUp("Sirine"));
    EXPECT_FALSE(input::Input::GetButton("Sirine"));
  }
  EXPECT_FALSE(hooks.button) << "the slots are emptied with the layers";
  EXPECT_FALSE(hooks.axis);
  world.Frame(1.f / 60.f);  // the systems are gone with the layers
}

// The drive's cars carry the "Player" tag on their body collider, below the car's rigidbody,
// and the parked cars are tagged too but kinematic: the teleport moves the driven car itself.
TEST(Layers, TeleportMovesTheDrivenCarToRestFacingTheHeading) {
  engine::World world;
  engine::PhysicsSystem physics(world);
  app::ScriptHooks hooks;
  app::Layers layers(world, hooks, 1280, 720);
  ASSERT_TRUE(hooks.teleport);
  // With an empty world there is nothing to move, and the call reports that instead of failing
  // silently.
  EXPECT_EQ(hooks.teleport(0.f, 0.f, 0.f, 0.f).Message(), "no active object tagged \"Player\"");

  engine::GameObject& garage = world.CreateObject("Car Container");
  // Builds root (rigidbody), then "Colliders", then "Body" (tag). The tag sits two levels below
  // the object that must move, so the teleport has to climb from the tagged object to the
  // rigidbody, yet stop before the shared garage parent.
  auto car = [&](const char* name, bool kinematic) -> engine::GameObject& {
    engine::GameObject& root = world.CreateObject(name, &garage.GetTransform());
    root.AddComponent<engine::Rigidbody>().SetIsKinematic(kinematic);
    engine::GameObject& colliders = world.CreateObject("Colliders", &root.GetTransform());
    world.CreateObject("Body", &colliders.GetTransform()).SetTag(std::string(vehicle::kPlayerTag));
    return root;
  };
  // Created before the driven car, so a teleport that simply took the first tagged object would be
  // likely to pick this one and fail the position check below.
  engine::GameObject& parked = car("Parked", true);
  parked.GetTransform().SetPosition({30.f, 0.f, 0.f});
  engine::GameObject& driven = car("Driven", false);
  auto* body = driven.GetComponent<engine::Rigidbody>();
  world.Frame(1.f / 60.f);
  body->SetVelocity({0.f, 0.f, 25.f});
  body->SetAngularVelocity({0.f, 1.f, 0.f});
  // Makes sure the car really moves at 25 along Z first; otherwise the zero velocity after the
  // teleport would prove nothing.
  ASSERT_NEAR(body->Velocity().z, 25.f, 1e-3f);

  ASSERT_TRUE(hooks.teleport(1450.f, 1.f, -554.f, 90.f).IsOk());
  const engine::Transform& t = driven.GetTransform();
  EXPECT_NEAR(glm::distance(t.Position(), glm::vec3(1450.f, 1.f, -554.f)), 0.f, 1e-3f);
  EXPECT_NEAR(glm::distance(t.Forward(), glm::vec3(1.f, 0.f, 0.f)), 0.f, 1e-4f) << "heading 90 faces +X";
  EXPECT_NEAR(glm::length(body->Velocity()), 0.f, 1e-4f);
  EXPECT_NEAR(glm::length(body->AngularVelocity()), 0.f, 1e-4f);
  EXPECT_EQ(parked.GetTransform().Position(), glm::vec3(30.f, 0.f, 0.f));
  // Moving the container would carry the parked car along with the driven one.
  EXPECT_EQ(garage.GetTransform().Position(), glm::vec3(0.f));

  // Without a heading the car keeps facing the way it did.
  ASSERT_TRUE(hooks.teleport(5.f, 2.f, 3.f, std::nullopt).IsOk());
  // Only the position changes; the +X facing is left from the previous teleport's heading of 90.
  EXPECT_NEAR(glm::distance(t.Position(), glm::vec3(5.f, 2.f, 3.f)), 0.f, 1e-3f);
  EXPECT_NEAR(glm::distance(t.Forward(), glm::vec3(1.f, 0.f, 0.f)), 0.f, 1e-4f);
}

}  // namespace

// The autopilot step puts the autopilot on the drive's car (with pay or without) and takes it off;
// the state dump's "autopilot" section says whether one is on.
TEST(Layers, AutopilotGoesOnAndOffTheDrivesCar) {
  engine::World world;
  app::ScriptHooks hooks;
  app::Layers layers(world, hooks, 1280, 720);
  ASSERT_TRUE(hooks.autopilot);
  EXPECT_EQ(hooks.autopilot(true, false).Message(), "no player's car: start a drive first");
  // The section is present even with no autopilot, so a script can test "on" at any time.
  EXPECT_EQ(engine::StateDump::Collect()["autopilot"]["on"], false);

  engine::GameObject& car = world.CreateObject("Car");
  world.CreateObject("GameManager").AddComponent<drive::GameManager>().carPlayerTrans =
      engine::Ref<engine::GameObject>(car);
  ASSERT_TRUE(hooks.autopilot(true, true).IsOk());
  ASSERT_NE(car.GetComponent<escort::Autopilot>(), nullptr);
  EXPECT_TRUE(car.GetComponent<escort::Autopilot>()->pay);
  ASSERT_TRUE(hooks.autopilot(true, false).IsOk());  // again: the same autopilot, without paying
  // A second call changes pay on the existing component; two autopilots on one car would both be
  // steering it.
  EXPECT_EQ(car.GetComponents<escort::Autopilot>().size(), 1u);
  EXPECT_FALSE(car.GetComponent<escort::Autopilot>()->pay);
  world.Frame(1.f / 60.f);
  nlohmann::json section = engine::StateDump::Collect()["autopilot"];
  EXPECT_EQ(section["on"], true);
  EXPECT_EQ(section["pay"], false);
  EXPECT_TRUE(section.contains("pathLengthMetres"));

  ASSERT_TRUE(hooks.autopilot(false, false).IsOk());
  // Checked without a frame in between: the component is gone as soon as the hook returns.
  EXPECT_EQ(car.GetComponent<escort::Autopilot>(), nullptr);
  EXPECT_EQ(engine::StateDump::Collect()["autopilot"]["on"], false);
  ASSERT_TRUE(hooks.autopilot(false, false).IsOk()) << "off twice is fine";
}
