/*
 * Checks in which order the engine calls component hooks and when destroyed objects really go.
 * Recorder components append "object:hook" lines to a HookLog; a test changes the activity, parent
 * or life of an object, runs frames where needed, and compares the whole log, so an extra or
 * missing hook fails it. The Destroy tests also follow Ref handles, which must turn null once
 * their target is gone. Further behaviours disable or destroy objects from inside a hook, to show
 * that the engine copes with changes made during its own calls.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/World.h"

using engine::GameObject;
using engine::Ref;
using engine::World;
using enginetest::HookLog;
using enginetest::Recorder;

namespace {

constexpr float kDt = 0.001f;  // s; short enough that no fixed step runs unless a test asks

// A parent P with a child C, both carrying a Recorder, after their first frame.
struct Family {
  HookLog log;  // outlives the world, whose teardown still reports hooks
  World world;
  GameObject* p = nullptr;
  GameObject* c = nullptr;
  // The frame gets Awake, OnEnable, Start and a first round of updates over with. Clearing the log
  // then leaves just what a case causes.
  Family() {
    p = &world.CreateObject("P");
    p->AddComponent<Recorder>(log);
    c = &world.CreateObject("C", &p->GetTransform());
    c->AddComponent<Recorder>(log);
    world.Frame(kDt);
    log.clear();
  }
};

// `act` is applied to a fresh Family, and `expected` is the complete log afterwards.
struct HookCase {
  const char* name;
  std::function<void(Family&)> act;
  std::vector<std::string> expected;
};

class LifecycleSequence : public ::testing::TestWithParam<HookCase> {};

TEST_P(LifecycleSequence, RunsHooksInOrder) {
  Family f;
  GetParam().act(f);
  EXPECT_EQ(f.log, GetParam().expected);
}

// When a parent switches, its own hooks run before the child's, on the way off as well as on the
// way back. The last case steps 0.02 s, enough for one fixed step, which is why FixedUpdate
// appears only there.
const HookCase kCases[] = {
    {"DeactivateParent", [](Family& f) { f.p->SetActive(false); }, {"P:OnDisable", "C:OnDisable"}},
    {"DeactivateAndReactivate",
     [](Family& f) {
       f.p->SetActive(false);
       f.p->SetActive(true);
     },
     {"P:OnDisable", "C:OnDisable", "P:OnEnable", "C:OnEnable"}},
    {"DeactivateChildUnderInactiveParent",
     [](Family& f) {
       // This already disables C, so clearing C's own flag next logs nothing. That flag then keeps
       // C off when P returns.
       f.p->SetActive(false);
       f.c->SetActive(false);
       f.p->SetActive(true);
     },
     {"P:OnDisable", "C:OnDisable", "P:OnEnable"}},
    {"DisableBehaviour", [](Family& f) { f.c->GetComponent<Recorder>()->SetEnabled(false); }, {"C:OnDisable"}},
    {"DisableBehaviourTwice",
     [](Family& f) {
       f.c->GetComponent<Recorder>()->SetEnabled(false);
       // No change of state, so no second OnDisable.
       f.c->GetComponent<Recorder>()->SetEnabled(false);
     },
     {"C:OnDisable"}},
    {"EnableBehaviourOnInactiveObject",
     [](Family& f) {
       f.c->GetComponent<Recorder>()->SetEnabled(false);
       f.c->SetActive(false);
       // OnEnable needs both an enabled behaviour and an active object, so nothing is logged until
       // the object is switched on below.
       f.c->GetComponent<Recorder>()->SetEnabled(true);
       f.c->SetActive(true);
     },
     {"C:OnDisable", "C:OnEnable"}},
    {"DestroyParentAtEndOfFrame",
     [](Family& f) {
       engine::Destroy(*f.p);
       // Marks the point after the call: no hook has run yet, and both objects still get a full
       // round of updates before they go.
       f.log.push_back("-");
       f.world.Frame(kDt);
     },
     {"-", "P:Update", "C:Update", "P:LateUpdate", "C:LateUpdate", "P:OnDisable", "C:OnDisable", "P:OnDestroy",
      "C:OnDestroy"}},
    {"DestroyImmediateChild", [](Family& f) { f.world.DestroyImmediate(*f.c); }, {"C:OnDisable", "C:OnDestroy"}},
    {"DestroyComponent",
     [](Family& f) {
       // Only this component is removed, at the end of the frame; P and its recorder carry on.
       engine::Destroy(*f.c->GetComponent<Recorder>());
       f.world.Frame(kDt);
     },
     {"P:Update", "C:Update", "P:LateUpdate", "C:LateUpdate", "C:OnDisable", "C:OnDestroy"}},
    {"ReparentUnderInactiveRoot",
     [](Family& f) {
       GameObject& off = f.world.CreateObject("Off");
       off.SetActive(false);
       // C's own flag stays on, but under an inactive parent it no longer counts as active.
       f.c->GetTransform().SetParent(&off.GetTransform());
     },
     {"C:OnDisable"}},
    {"ReparentOutOfInactiveParent",
     [](Family& f) {
       f.p->SetActive(false);
       // Becoming a root frees C from its inactive parent, which enables it without any SetActive
       // call.
       f.c->GetTransform().SetParent(nullptr);
     },
     {"P:OnDisable", "C:OnDisable", "C:OnEnable"}},
    {"ReparentBetweenActiveParents",
     [](Family& f) {
       GameObject& other = f.world.CreateObject("Other");
       // C is active before and after the move, so no hook runs.
       f.c->GetTransform().SetParent(&other.GetTransform());
     },
     {}},
    {"AddComponentToActiveObject", [](Family& f) { f.c->AddComponent<Recorder>(f.log); }, {"C:Awake", "C:OnEnable"}},
    {"NewComponentStartsNextFrame",
     [](Family& f) {
       // The false keeps this recorder's updates out of the log, so the one C:Update comes from
       // the recorder C already had.
       f.c->AddComponent<Recorder>(f.log, false);
       f.world.Frame(kDt);
     },
     {"C:Awake", "C:OnEnable", "C:Start", "P:Update", "C:Update", "P:LateUpdate", "C:LateUpdate"}},
    {"FixedStepBeforeUpdate",
     [](Family& f) { f.world.Frame(0.02f); },
     {"P:FixedUpdate", "C:FixedUpdate", "P:Update", "C:Update", "P:LateUpdate", "C:LateUpdate"}},
};

// The case name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Engine, LifecycleSequence, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Awake waits only for the object to be active; OnEnable, Start and the updates also need the
// behaviour to be enabled.
TEST(Lifecycle, AwakeAndEnableOnlyWhenTheObjectIsActive) {
  HookLog log;
  World world;
  GameObject& go = world.CreateObject("A");
  go.SetActive(false);
  Recorder& r = go.AddComponent<Recorder>(log);
  r.SetEnabled(false);
  EXPECT_TRUE(log.empty());
  go.SetActive(true);
  EXPECT_EQ(log, (HookLog{"A:Awake"}));  // woken, but the behaviour is disabled
  world.Frame(kDt);
  EXPECT_EQ(log, (HookLog{"A:Awake"}));  // no Start or Update while disabled
  r.SetEnabled(true);
  world.Frame(kDt);
  EXPECT_EQ(log, (HookLog{"A:Awake", "A:OnEnable", "A:Start", "A:Update", "A:LateUpdate"}));
}

// Switching the object off and on repeats OnEnable, but the second frame adds no second Start.
TEST(Lifecycle, StartRunsOnceAcrossReenables) {
  HookLog log;
  World world;
  GameObject& go = world.CreateObject("A");
  go.AddComponent<Recorder>(log, false);
  world.Frame(kDt);
  go.SetActive(false);
  go.SetActive(true);
  world.Frame(kDt);
  EXPECT_EQ(log, (HookLog{"A:Awake", "A:OnEnable", "A:Start", "A:OnDisable", "A:OnEnable"}));
}

TEST(Lifecycle, UpdatesRunInCreationOrderAcrossHierarchy) {
  HookLog log;
  World world;
  GameObject& b = world.CreateObject("B");
  GameObject& a = world.CreateObject("A");
  // B becomes the child yet still runs first, because creation order decides and not depth. Each
  // phase also finishes for both objects before the next begins.
  b.GetTransform().SetParent(&a.GetTransform());
  b.AddComponent<Recorder>(log);
  a.AddComponent<Recorder>(log);
  log.clear();
  world.Frame(kDt);
  EXPECT_EQ(log, (HookLog{"B:Start", "A:Start", "B:Update", "A:Update", "B:LateUpdate", "A:LateUpdate"}));
}

// OnDestroy is paired with Awake: an object that was never active has neither.
TEST(Lifecycle, NeverWokenObjectGetsNoDestroyHook) {
  HookLog log;
  World world;
  GameObject& go = world.CreateObject("A");
  go.SetActive(false);
  go.AddComponent<Recorder>(log);
  world.DestroyImmediate(go);
  EXPECT_TRUE(log.empty());
}

// A component that deactivates its own object when enabled must not see a second OnEnable.
class SelfDisabler : public engine::Behaviour {
 public:
  explicit SelfDisabler(HookLog& log) : m_log(log) {}
  void OnEnable() override {
    m_log.push_back("OnEnable");
    // Calls back into the engine while it is still delivering OnEnable, so OnDisable runs before
    // this method returns.
    GetGameObject().SetActive(false);
  }
  void OnDisable() override { m_log.push_back("OnDisable"); }

 private:
  HookLog& m_log;
};

TEST(Lifecycle, ReentrantDeactivationFromOnEnable) {
  HookLog log;
  World world;
  GameObject& go = world.CreateObject("A");
  go.AddComponent<SelfDisabler>(log);
  // One of each: the engine must not carry on enabling after the hook has switched the object off.
  EXPECT_EQ(log, (HookLog{"OnEnable", "OnDisable"}));
  EXPECT_FALSE(go.ActiveSelf());
  EXPECT_FALSE(go.GetComponent<SelfDisabler>()->IsActiveAndEnabled());
}

TEST(Destroy, RefsBecomeNullAtEndOfFrame) {
  HookLog log;
  World world;
  GameObject& go = world.CreateObject("A");
  GameObject& child = world.CreateObject("Child", &go.GetTransform());
  Ref<GameObject> ref(go);
  Ref<GameObject> childRef(child);
  Ref<Recorder> comp(child.AddComponent<Recorder>(log));
  // Destroying the parent takes the child and its component along, so all three references must
  // turn null together.
  engine::Destroy(go);
  EXPECT_TRUE(ref);  // still there for the rest of the frame
  EXPECT_TRUE(ref->IsPendingDestroy());
  world.Frame(kDt);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(childRef);
  EXPECT_FALSE(comp);
  EXPECT_EQ(comp.Get(), nullptr);
  EXPECT_TRUE(comp == nullptr);
  EXPECT_EQ(world.ObjectCount(), 0u);
}

TEST(Destroy, RefToRecycledSlotStaysNull) {
  World world;
  Ref<GameObject> old(world.CreateObject("Old"));
  world.DestroyImmediate(*old);
  // A reference that compared the slot alone would now point at Fresh.
  GameObject& fresh = world.CreateObject("Fresh");  // likely reuses the handle slot
  EXPECT_FALSE(old);
  EXPECT_EQ(Ref<GameObject>(fresh)->Name(), "Fresh");
}

TEST(Destroy, DelayedDestroyWaitsForGameTime) {
  World world;
  Ref<GameObject> ref(world.CreateObject("A"));
  world.Destroy(*ref, 0.5f);
  // Three frames make 0.375 s, short of the 0.5 s delay. The stopped frame adds nothing, and the
  // last one reaches exactly 0.5, as these fractions have no rounding error.
  for (int i = 0; i < 3; ++i) world.Frame(0.125f);
  EXPECT_TRUE(ref);
  engine::Time::SetTimeScale(0);
  world.Frame(0.125f);
  EXPECT_TRUE(ref);  // the delay is game time
  engine::Time::SetTimeScale(1);
  world.Frame(0.125f);
  EXPECT_FALSE(ref);
}

TEST(Destroy, ComponentRefNullsButObjectStays) {
  HookLog log;
  World world;
  GameObject& go = world.CreateObject("A");
  Ref<Recorder> r(go.AddComponent<Recorder>(log));
  engine::Destroy(*r);
  // Until the frame ends the component can still be found, just like a destroyed object.
  EXPECT_NE(go.GetComponent<Recorder>(), nullptr);
  world.Frame(kDt);
  EXPECT_FALSE(r);
  EXPECT_EQ(go.GetComponent<Recorder>(), nullptr);
  // The transform is not counted, so an object without added components reports zero.
  EXPECT_EQ(go.ComponentCount(), 0);
}

// Destroying another object from inside Update must not disturb the update pass.
class Killer : public engine::Behaviour {
 public:
  // Turns null once the victim is gone, so later updates do nothing.
  Ref<GameObject> victim;
  bool immediate = false;
  void Update() override {
    if (GameObject* v = victim.Get()) {
      if (immediate)
        GetGameObject().GetWorld().DestroyImmediate(*v);
      else
        engine::Destroy(*v);
    }
  }
};

TEST(Destroy, ImmediateDestroyDuringUpdateIsSafe) {
  HookLog log;
  World world;
  // Created before the victim, so its Update comes first and the victim dies while its own is
  // still due.
  GameObject& killerObject = world.CreateObject("K");
  Killer& k = killerObject.AddComponent<Killer>();
  GameObject& victim = world.CreateObject("V");
  victim.AddComponent<Recorder>(log);
  k.victim = Ref<GameObject>(victim);
  k.immediate = true;
  log.clear();
  world.Frame(kDt);
  EXPECT_FALSE(k.victim);
  // The victim's Start ran, then it died before its Update.
  EXPECT_EQ(log, (HookLog{"V:Start", "V:OnDisable", "V:OnDestroy"}));
}

TEST(Objects, FindsByNameTagAndKind) {
  HookLog log;
  World world;
  GameObject& a = world.CreateObject("Lamp");
  a.SetTag("Light");
  GameObject& b = world.CreateObject("Lamp");
  b.SetTag("Light");
  b.SetActive(false);
  b.AddComponent<Recorder>(log);
  // Two objects share the name; the one created first is returned.
  EXPECT_EQ(world.Find("Lamp"), &a);
  EXPECT_EQ(world.Find("Nothing"), nullptr);
  // The switched-off second lamp has the tag too but is not counted.
  EXPECT_EQ(world.FindObjectsWithTag("Light").size(), 1u);
  EXPECT_EQ(world.FindObjectOfType<Recorder>(), nullptr);
  EXPECT_EQ(world.FindObjectOfType<Recorder>(true), b.GetComponent<Recorder>());
  EXPECT_EQ(a.GetComponentInChildren<Recorder>(), nullptr);
  b.GetTransform().SetParent(&a.GetTransform());
  // Now a child, but still inactive, so it takes the explicit true below to reach it.
  EXPECT_EQ(a.GetComponentInChildren<Recorder>(), nullptr);
  EXPECT_EQ(a.GetComponentInChildren<Recorder>(true), b.GetComponent<Recorder>());
  // The upward search begins at the object itself.
  EXPECT_EQ(b.GetComponentInParent<Recorder>(), b.GetComponent<Recorder>());
}

}  // namespace

namespace {

// Destroys its own object from a hook; the engine must keep the component alive until the hook
// has returned.
class SelfDestroyer : public engine::Behaviour {
 public:
  explicit SelfDestroyer(HookLog& log) : m_log(log) {}
  void Awake() override {
    GetGameObject().GetWorld().DestroyImmediate(GetGameObject());
    // Name() is read after the destruction, which works only while the component is still in
    // memory.
    m_log.push_back("after-destroy " + Name());
  }
  void OnDestroy() override { m_log.push_back("OnDestroy"); }

 private:
  HookLog& m_log;
};

TEST(Destroy, ImmediateDestroyOfOwnObjectFromAwake) {
  HookLog log;
  World world;
  GameObject& go = world.CreateObject("Self");
  Ref<GameObject> ref(go);
  go.AddComponent<SelfDestroyer>(log);
  EXPECT_FALSE(ref);
  // OnDestroy comes first because DestroyImmediate runs it before returning into Awake.
  EXPECT_EQ(log, (HookLog{"OnDestroy", "after-destroy Self"}));
  world.Frame(kDt);
  EXPECT_EQ(world.ObjectCount(), 0u);
}

}  // namespace
