/*
 * Checks a pool that fills itself with inactive copies of named templates, hands them out by name
 * and takes them back. Each test builds a PoolRig, which registers two templates, configures the
 * pool and runs one frame, so the test body starts with three idle Sedans and two idle Trucks. The
 * tests then take, return or destroy copies and compare idle counts, parents and the build
 * counter. ObjectPooling::instance is shared state that outlasts a rig, so the last test checks
 * that it is cleared.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ObjectPooling.h"
#include "engine/World.h"

using namespace engine;

namespace {

class Engine3 : public Behaviour {};

// The template builders capture this, so a rig must stay where it was built and not be copied. The
// two pointers refer to objects that live in world.
struct PoolRig {
  World world;
  GameObject* poolObject = nullptr;
  ObjectPooling* pool = nullptr;
  int builds = 0;
  PoolRig() {
    world.RegisterTemplate("Sedan", [this](GameObject& root) {
      ++builds;
      root.AddComponent<Engine3>();
      World::Instance().CreateObject("Wheel", &root.GetTransform());
    });
    world.RegisterTemplate("Truck", [this](GameObject&) { ++builds; });
    builds = 0;  // masters do not count
    poolObject = &world.CreateObject("Pool");
    pool = &poolObject->AddComponent<ObjectPooling>();
    pool->objectPrefabs = {"Sedan", "Truck"};
    pool->amountToBuffer = {3};
    // Sedan takes entry 0, which is 3; Truck has no entry 1 and falls back to this 2, for five
    // copies in all.
    pool->defaultBufferAmount = 2;
    world.Frame(0.01f);  // the pool fills on its first frame
  }
};

TEST(ObjectPooling, BuffersIdleCopiesNamedLikeTheirTemplate) {
  PoolRig r;
  EXPECT_EQ(ObjectPooling::instance, r.pool);
  EXPECT_EQ(r.pool->IdleCount("Sedan"), 3u);
  EXPECT_EQ(r.pool->IdleCount("Truck"), 2u);  // past the end of amountToBuffer
  ASSERT_EQ(r.poolObject->GetTransform().ChildCount(), 5);
  for (int i = 0; i < 3; ++i) {
    GameObject& copy = r.poolObject->GetTransform().GetChild(i)->GetGameObject();
    EXPECT_EQ(copy.Name(), "Sedan");
    EXPECT_FALSE(copy.ActiveSelf());
    EXPECT_FALSE(copy.IsTemplate());
    EXPECT_NE(copy.GetTransform().Find("Wheel"), nullptr);
  }
  EXPECT_EQ(r.builds, 5);
}

TEST(ObjectPooling, UnknownKindReturnsNone) {
  PoolRig r;
  EXPECT_EQ(r.pool->GetObjectFromPool("Bus", false), nullptr);
  // Names match by exact case, so this finds no kind even though Sedan exists.
  EXPECT_EQ(r.pool->GetObjectFromPool("sedan", false), nullptr);
}

TEST(ObjectPooling, OnlyPooledWithNoIdleCopyCreatesNothing) {
  PoolRig r;
  std::vector<GameObject*> out;
  for (int i = 0; i < 3; ++i) out.push_back(r.pool->GetObjectFromPool("Sedan", true));
  for (GameObject* go : out) {
    ASSERT_NE(go, nullptr);
    EXPECT_TRUE(go->ActiveInHierarchy());
    EXPECT_EQ(go->GetTransform().Parent(), nullptr);
  }
  // All three Sedans are out now, so a refusal must leave both the object count and the build
  // count as they are.
  size_t objects = r.world.ObjectCount();
  int builds = r.builds;
  EXPECT_EQ(r.pool->GetObjectFromPool("Sedan", true), nullptr);
  EXPECT_EQ(r.world.ObjectCount(), objects);
  EXPECT_EQ(r.builds, builds);
  // Without onlyPooled a fresh copy is made; it keeps the instantiated name.
  GameObject* extra = r.pool->GetObjectFromPool("Sedan", false);
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(extra->Name(), "Sedan(Clone)");
  EXPECT_EQ(r.builds, builds + 1);
}

TEST(ObjectPooling, CopiesComeBackInTheOrderReturned) {
  PoolRig r;
  GameObject* a = r.pool->GetObjectFromPool("Truck", true);
  GameObject* b = r.pool->GetObjectFromPool("Truck", true);
  ASSERT_TRUE(a && b);
  r.pool->ReturnObjectToPool(*b);
  r.pool->ReturnObjectToPool(*a);
  EXPECT_FALSE(a->ActiveSelf());
  EXPECT_EQ(a->GetTransform().Parent(), &r.poolObject->GetTransform());
  // b went back first, so it comes out first: the idle copies form a queue, not a stack.
  EXPECT_EQ(r.pool->GetObjectFromPool("Truck", true), b);
  EXPECT_EQ(r.pool->GetObjectFromPool("Truck", true), a);
}

TEST(ObjectPooling, ReturningTwiceOrAStrangerIsHarmless) {
  PoolRig r;
  GameObject* a = r.pool->GetObjectFromPool("Truck", true);
  r.pool->ReturnObjectToPool(*a);
  r.pool->ReturnObjectToPool(*a);
  // One Truck never left and a is back, which makes 2; a second entry for a would make 3 and could
  // hand one object to two users.
  EXPECT_EQ(r.pool->IdleCount("Truck"), 2u);
  GameObject& stranger = r.world.CreateObject("Pedestrian");
  r.pool->ReturnObjectToPool(stranger);
  EXPECT_TRUE(stranger.ActiveSelf());
  EXPECT_EQ(stranger.GetTransform().Parent(), nullptr);
}

TEST(ObjectPooling, DestroyedIdleCopiesAreSkipped) {
  PoolRig r;
  GameObject& first = r.poolObject->GetTransform().GetChild(0)->GetGameObject();
  r.world.DestroyImmediate(first);
  EXPECT_EQ(r.pool->IdleCount("Sedan"), 2u);
  GameObject* got = r.pool->GetObjectFromPool("Sedan", true);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->Name(), "Sedan");
}

TEST(ObjectPooling, SecondPoolDestroysItself) {
  PoolRig r;
  GameObject& other = r.world.CreateObject("Pool2");
  Ref<GameObject> ref(other);
  other.AddComponent<ObjectPooling>().objectPrefabs = {"Sedan"};
  r.world.Frame(0.01f);
  EXPECT_FALSE(ref);
  EXPECT_EQ(ObjectPooling::instance, r.pool);
  EXPECT_EQ(r.pool->IdleCount("Sedan"), 3u);
}

TEST(ObjectPooling, InstanceSlotClearsWithThePool) {
  {
    PoolRig r;
    EXPECT_NE(ObjectPooling::instance, nullptr);
  }
  EXPECT_EQ(ObjectPooling::instance, nullptr);
}

}  // namespace
