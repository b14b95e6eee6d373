/*
 * Checks how named templates become objects: a builder function fills an inactive master, and
 * Instantiate copies that master into the active scene or under a given parent. The copies wake
 * only when they are complete, or together with the scene if a scene builder makes them. The tests
 * observe this through hook logs and through a component that looks for its sibling object in
 * Awake.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/Diagnostics.h"
#include "engine/World.h"

using namespace engine;
using enginetest::HookLog;
using enginetest::Recorder;

namespace {

// Looks for its sibling wheel in Awake: only works if the whole copy exists by then.
class CarBody : public Behaviour {
 public:
  bool sawWheel = false;
  void Awake() override { sawWheel = GetTransform().Find("Wheel") != nullptr; }
};

// The component is added before the wheel exists. If Awake ran as soon as the component was added,
// the lookup would find nothing, so this order is what gives the test its force.
void BuildCar(GameObject& root) {
  root.AddComponent<CarBody>();
  World::Instance().CreateObject("Wheel", &root.GetTransform());
}

TEST(Template, InstantiateBuildsAWholeCopyBeforeWaking) {
  World world;
  world.RegisterTemplate("Car", BuildCar);
  // glm::quat takes w first, so (1, 0, 0, 0) is the identity rotation.
  GameObject& car = world.Instantiate("Car", glm::vec3(1, 2, 3), glm::quat(1, 0, 0, 0));
  EXPECT_EQ(car.Name(), "Car(Clone)");
  EXPECT_TRUE(car.ActiveInHierarchy());
  EXPECT_TRUE(car.GetComponent<CarBody>()->sawWheel);
  EXPECT_EQ(&car.GetScene(), world.ActiveScene());
  EXPECT_FALSE(car.IsTemplate());
  EXPECT_EQ(car.GetTransform().Position(), glm::vec3(1, 2, 3));
  GameObject& second = world.Instantiate("Car", &car.GetTransform());
  EXPECT_EQ(second.GetTransform().Parent(), &car.GetTransform());
}

TEST(Template, MasterCopyIsInactiveAndFlagged) {
  HookLog log;
  World world;
  world.RegisterTemplate("Lamp", [&log](GameObject& root) { root.AddComponent<Recorder>(log); });
  GameObject* master = world.TemplateObject("Lamp");
  ASSERT_NE(master, nullptr);
  EXPECT_TRUE(master->IsTemplate());
  EXPECT_EQ(master->Name(), "Lamp");
  EXPECT_FALSE(master->ActiveInHierarchy());
  // The master's own flag stays on although it is inactive in the hierarchy, so a copy placed in a
  // live scene can be active without anyone switching it on.
  EXPECT_TRUE(master->ActiveSelf());
  world.Frame(0.01f);
  EXPECT_TRUE(log.empty());  // never woken or updated
  EXPECT_EQ(world.Find("Lamp"), nullptr);
  EXPECT_EQ(world.FindObjectOfType<Recorder>(true), nullptr);  // not among loaded scene objects

  // The Ref turns false once its object is destroyed, which shows that the old master is really
  // gone and not merely renamed or hidden.
  Ref<GameObject> oldMaster(master);
  world.RegisterTemplate("Lamp", [](GameObject&) {});  // replacing rebuilds the master
  EXPECT_FALSE(oldMaster);
  EXPECT_EQ(world.TemplateObject("Lamp")->ComponentCount(), 0);
}

TEST(Template, UnknownTemplateIsReported) {
  World world;
  std::vector<std::string> lines;
  SetDiagnosticSink([&](std::string_view s) { lines.emplace_back(s); });
  GameObject& go = world.Instantiate("Ghost");
  // The sink captures the local vector by reference, so it is taken out before that vector goes
  // away.
  SetDiagnosticSink(nullptr);
  EXPECT_EQ(go.Name(), "Ghost(Clone)");
  EXPECT_EQ(go.ComponentCount(), 0);
  EXPECT_EQ(world.TryInstantiate("Ghost"), nullptr);
  // Only Instantiate reports the unknown name. TryInstantiate signals it by returning null and
  // adds no second line.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("Ghost"), std::string::npos);
}

TEST(Template, CopiesMadeByASceneBuilderWakeWithTheScene) {
  HookLog log;
  World world;
  world.RegisterTemplate("Lamp", [&log](GameObject& root) { root.AddComponent<Recorder>(log, false); });
  world.RegisterSceneBuilder("Street", [] {
    World::Instance().Instantiate("Lamp");
    World::Instance().Instantiate("Lamp");
  });
  AsyncOperation& op = world.LoadSceneAsync("Street");
  world.Frame(0.01f);
  EXPECT_TRUE(log.empty());
  while (!op.isDone()) world.Frame(0.01f);
  // Activation wakes both copies, then their Start runs in that same frame.
  EXPECT_EQ(log, (HookLog{"Lamp(Clone):Awake", "Lamp(Clone):OnEnable", "Lamp(Clone):Awake", "Lamp(Clone):OnEnable",
                          "Lamp(Clone):Start", "Lamp(Clone):Start"}));
  EXPECT_EQ(world.ActiveScene()->RootCount(), 2);
}

}  // namespace
