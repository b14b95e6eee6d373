/*
 * Checks that scenes are built a few steps per frame, become visible on activation and go away
 * when unloaded or replaced, and that an asset cache frees what no scene uses. Scene builders are
 * coroutines that make objects and may yield their progress; a test requests a load, then calls
 * World::Frame until the returned operation is done. Many load tests use Loader, which fixes two
 * steps per frame so that frame counts are exact; others set a time budget or use a worker thread.
 * Whether builders wait for workers is a process-wide switch, which WaitForWorkers turns off at
 * the end of a test.
 */
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/AssetCache.h"
#include "engine/Diagnostics.h"
#include "engine/World.h"

using namespace engine;
using enginetest::HookLog;
using enginetest::Recorder;

namespace {

// A builder that makes `count` objects, one per step.
SceneBuild BuildRow(int count, std::string prefix, HookLog* log) {
  // With count 6 the yields are 1/6, 2/6 and so on up to 1. prefix is held by value, as the
  // coroutine outlives the call that made it; a null log adds no Recorder.
  for (int i = 0; i < count; ++i) {
    GameObject& go = CreateObject(prefix + std::to_string(i));
    if (log) go.AddComponent<Recorder>(*log, false);
    co_yield float(i + 1) / float(count);
  }
}

// log comes before world and so outlives it, as Recorders in the world write to it by reference.
// The builders capture this, so a Loader must not be moved.
struct Loader {
  HookLog log;
  World world;
  Loader() {
    world.SetLoadStepsPerFrame(2);
    world.RegisterSceneBuilder("Row", [this] { return BuildRow(6, "Row", &log); });
    world.RegisterSceneBuilder("Other", [this] { return BuildRow(1, "Other", &log); });
  }
};

TEST(SceneLoad, ProgressAdvancesOverSeveralFramesThenActivates) {
  Loader l;
  AsyncOperation& op = l.world.LoadSceneAsync("Row");
  EXPECT_FLOAT_EQ(op.progress(), 0.f);
  std::vector<float> seen;
  while (!op.isDone()) {
    l.world.Frame(0.01f);
    seen.push_back(op.progress());
    ASSERT_LT(seen.size(), 20u);
  }
  // Two builder steps per frame: 1/3, 2/3, all objects made (still below 0.9 until the builder
  // returns), ready at 0.9, then activated on the next frame.
  ASSERT_EQ(seen.size(), 5u);
  // The builder's own progress is scaled by 0.9: after two yields 2/6 gives 0.3, after four 4/6
  // gives 0.6. The third frame yields 6/6, held just under 0.9 as the builder has not returned.
  EXPECT_NEAR(seen[0], 0.3f, 1e-5);
  EXPECT_NEAR(seen[1], 0.6f, 1e-5);
  EXPECT_GT(seen[2], 0.89f);
  EXPECT_LT(seen[2], 0.9f);
  EXPECT_FLOAT_EQ(seen[3], 0.9f);
  EXPECT_FLOAT_EQ(seen[4], 1.f);
  ASSERT_NE(l.world.ActiveScene(), nullptr);
  EXPECT_EQ(l.world.ActiveScene()->Name(), "Row");
  EXPECT_EQ(l.world.ActiveScene()->RootCount(), 6);
}

TEST(SceneLoad, ObjectsWakeOnlyAtActivation) {
  Loader l;
  AsyncOperation& op = l.world.LoadSceneAsync("Row");
  l.world.Frame(0.01f);
  // Row0 and Row1 exist with their Recorders by now, yet no hook has run.
  EXPECT_TRUE(l.log.empty());
  EXPECT_EQ(l.world.Find("Row0"), nullptr);  // not visible while the scene is being built
  while (!op.isDone()) l.world.Frame(0.01f);
  ASSERT_GE(l.log.size(), 4u);
  EXPECT_EQ(l.log[0], "Row0:Awake");
  EXPECT_EQ(l.log[1], "Row0:OnEnable");
  // Awake and OnEnable run as a pair for one object before the next object wakes.
  EXPECT_EQ(l.log[2], "Row1:Awake");
  EXPECT_NE(l.world.Find("Row5"), nullptr);
}

TEST(SceneLoad, HoldsAtNinetyPercentWithoutActivation) {
  Loader l;
  AsyncOperation& op = l.world.LoadSceneAsync("Row");
  op.allowSceneActivation = false;
  for (int i = 0; i < 10; ++i) l.world.Frame(0.01f);
  EXPECT_FLOAT_EQ(op.progress(), 0.9f);
  EXPECT_FALSE(op.isDone());
  EXPECT_TRUE(l.log.empty());
  op.allowSceneActivation = true;
  l.world.Frame(0.01f);
  EXPECT_TRUE(op.isDone());
  EXPECT_FLOAT_EQ(op.progress(), 1.f);
}

TEST(SceneLoad, TimeBudgetSpreadsSlowBuilders) {
  World world;
  world.SetLoadBudget(0.002f);
  int steps = 0;
  // The closure holds the reference to steps, not the coroutine frame, so the registered builder
  // must outlive its build.
  world.RegisterSceneBuilder("Slow", [&steps]() -> SceneBuild {
    for (int i = 0; i < 10; ++i) {
      auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
      while (std::chrono::steady_clock::now() < until) {
      }
      ++steps;
      co_yield i / 10.f;
    }
  });
  AsyncOperation& op = world.LoadSceneAsync("Slow");
  int frames = 0;
  while (!op.isDone() && frames < 100) {
    int before = steps;
    world.Frame(0.01f);
    // Each step spins for 1 ms against a budget of 2 ms, so two steps use it up and the limit of 3
    // leaves one spare.
    EXPECT_LE(steps - before, 3) << "a frame ran more builder steps than its budget allows";
    ++frames;
  }
  EXPECT_TRUE(op.isDone());
  // Ten steps at three or fewer a frame need at least 4 frames.
  EXPECT_GE(frames, 4);
}

// A builder that hands its work to a worker thread which finishes after `workMs`, polls it as
// the map scenes do, then makes one object. Returns the frames its load took.
int FramesToLoadWithWorker(int workMs) {
  World world;
  world.SetLoadStepsPerFrame(8);
  world.RegisterSceneBuilder("Worker", [workMs]() -> SceneBuild {
    std::future<void> done =
        std::async(std::launch::async, [workMs] { std::this_thread::sleep_for(std::chrono::milliseconds(workMs)); });
    while (!WorkerReady(done)) co_yield 0.4f;
    // Reached only once the worker is done, so the object is made by the builder and not on the
    // worker thread.
    CreateObject("Made");
  });
  AsyncOperation& op = world.LoadSceneAsync("Worker");
  int frames = 0;
  while (!op.isDone() && frames < 10000) {
    world.Frame(0.01f);
    ++frames;
    // Frames the main thread would draw while the worker runs; without them a fast machine
    // would hide a poll that does not wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(op.isDone());
  EXPECT_NE(world.Find("Made"), nullptr);
  return frames;
}

// Resets the process-wide switch whatever a test does.
struct WaitForWorkers {
  explicit WaitForWorkers(bool wait) { SetWaitForWorkers(wait); }
  // Sets false, not the earlier value, so later tests start without waiting.
  ~WaitForWorkers() { SetWaitForWorkers(false); }
};

TEST(SceneLoad, WaitingForWorkersMakesALoadTakeTheSameFramesHoweverLongTheWorkerTakes) {
  WaitForWorkers wait(true);
  // With the switch on, the first WorkerReady blocks until the work is done, so the 0.4 yield
  // never happens and the sleep time cannot change the count.
  const int quick = FramesToLoadWithWorker(0);
  EXPECT_EQ(FramesToLoadWithWorker(60), quick);
  EXPECT_EQ(FramesToLoadWithWorker(5), quick);
}

TEST(SceneLoad, WithoutWaitingFramesGoOnWhileTheWorkerRuns) {
  WaitForWorkers wait(false);
  // A worker with no sleep gives the baseline, whatever number of frames the load itself needs.
  const int quick = FramesToLoadWithWorker(0);
  // 200 ms of work at a frame every millisecond or so: the load spans many more frames.
  EXPECT_GT(FramesToLoadWithWorker(200), quick + 5);
}

TEST(SceneLoad, WorkerReadyReportsWithoutBlockingUnlessAskedToWait) {
  WaitForWorkers wait(false);
  std::promise<void> result;
  std::shared_future<void> done = result.get_future().share();
  // The promise has no value yet, so a blocking call here would hang the test.
  EXPECT_FALSE(WorkerReady(done));
  EXPECT_FALSE(WaitsForWorkers());
  SetWaitForWorkers(true);
  EXPECT_TRUE(WaitsForWorkers());
  std::thread worker([&result] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    result.set_value();
  });
  EXPECT_TRUE(WorkerReady(done));
  EXPECT_EQ(done.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  // The thread uses result by reference and must be joined before both go out of scope.
  worker.join();
}

TEST(SceneLoad, SingleReplacesScenesButKeepsPersistentObjects) {
  Loader l;
  AsyncOperation* op = &l.world.LoadSceneAsync("Row");
  while (!op->isDone()) l.world.Frame(0.01f);
  GameObject* keeper = l.world.Find("Row0");
  ASSERT_NE(keeper, nullptr);
  Ref<GameObject> keep(keeper);
  Ref<GameObject> lose(l.world.Find("Row1"));
  DontDestroyOnLoad(*keeper);
  // DontDestroyOnLoad moves the object to the persistent scene, which the load below leaves alone,
  // while Row1 stays in Row and goes with it.
  EXPECT_EQ(&keeper->GetScene(), &l.world.PersistentScene());

  op = &l.world.LoadSceneAsync("Other");
  while (!op->isDone()) l.world.Frame(0.01f);
  EXPECT_TRUE(keep);
  EXPECT_FALSE(lose);
  EXPECT_EQ(l.world.LoadedSceneNames(), (std::vector<std::string>{"Other"}));
  EXPECT_EQ(l.world.ActiveScene()->Name(), "Other");
  EXPECT_EQ(l.world.Find("Row0"), keep.Get());
}

TEST(SceneLoad, AdditiveKeepsActiveSceneAndUnloadRemovesOnlyItsObjects) {
  Loader l;
  AsyncOperation* op = &l.world.LoadSceneAsync("Other");
  while (!op->isDone()) l.world.Frame(0.01f);
  op = &l.world.LoadSceneAsync("Row", LoadSceneMode::Additive);
  while (!op->isDone()) l.world.Frame(0.01f);
  EXPECT_EQ(l.world.LoadedSceneNames(), (std::vector<std::string>{"Other", "Row"}));
  EXPECT_EQ(l.world.ActiveScene()->Name(), "Other");
  Ref<GameObject> row(l.world.Find("Row3"));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->GetScene().Name(), "Row");

  AsyncOperation& unload = l.world.UnloadSceneAsync("Row");
  EXPECT_FALSE(unload.isDone());
  l.world.Frame(0.01f);
  EXPECT_TRUE(unload.isDone());
  EXPECT_FALSE(row);
  EXPECT_NE(l.world.Find("Other0"), nullptr);
  EXPECT_EQ(l.world.LoadedSceneNames(), (std::vector<std::string>{"Other"}));
}

TEST(SceneLoad, UnknownNamesFailWithOneLine) {
  World world;
  std::vector<std::string> lines;
  SetDiagnosticSink([&](std::string_view s) { lines.emplace_back(s); });
  AsyncOperation& load = world.LoadSceneAsync("Nowhere");
  AsyncOperation& unload = world.UnloadSceneAsync("Nowhere");
  world.Frame(0.01f);
  SetDiagnosticSink(nullptr);
  // A failed operation still counts as done, so code that waits for isDone does not wait forever.
  EXPECT_TRUE(load.isDone());
  EXPECT_TRUE(load.Failed());
  EXPECT_TRUE(unload.isDone());
  EXPECT_TRUE(unload.Failed());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("Nowhere"), std::string::npos);
}

TEST(SceneLoad, OperationsRunInOrderAndRoutinesCanAwaitThem) {
  Loader l;
  struct Waiter : Behaviour {
    std::vector<std::string> seen;
    Routine ILoad() {
      AsyncOperation& a = GetGameObject().GetWorld().LoadSceneAsync("Row", LoadSceneMode::Additive);
      co_await a;
      // a is read after the load has ended, so the operation must stay valid past its completion.
      seen.push_back("row " + std::to_string(a.progress()));
      co_await GetGameObject().GetWorld().LoadSceneAsync("Other", LoadSceneMode::Additive);
      seen.push_back("other");
    }
  };
  GameObject& go = l.world.CreateObject("Waiter");
  DontDestroyOnLoad(go);
  Waiter& w = go.AddComponent<Waiter>();
  w.StartRoutine(w.ILoad());
  for (int i = 0; i < 12; ++i) l.world.Frame(0.01f);
  EXPECT_EQ(w.seen, (std::vector<std::string>{"row 1.000000", "other"}));
  EXPECT_EQ(l.world.LoadedSceneNames(), (std::vector<std::string>{"Untitled", "Row", "Other"}));
}

TEST(SceneLoad, CompletionCallbackFiresOnce) {
  Loader l;
  int calls = 0;
  AsyncOperation& op = l.world.LoadSceneAsync("Other");
  op.OnCompleted([&](AsyncOperation&) { ++calls; });
  for (int i = 0; i < 5; ++i) l.world.Frame(0.01f);
  EXPECT_EQ(calls, 1);
  op.OnCompleted([&](AsyncOperation&) { ++calls; });  // late subscribers are called at once
  EXPECT_EQ(calls, 2);
}

struct Mesh {
  int id;
};

TEST(AssetCache, UnloadUnusedFreesOnlyAssetsNoSceneUses) {
  World world;
  AssetCache<Mesh> meshes(world);
  int loads = 0;
  auto make = [&] {
    ++loads;
    return std::make_shared<Mesh>(Mesh{loads});
  };
  // Acquire charges the asset to the scene being built, which is how the cache later knows that A
  // and B both use the wheel.
  world.RegisterSceneBuilder("A", [&] {
    meshes.Acquire("wheel", make);
    meshes.Acquire("body", make);
  });
  world.RegisterSceneBuilder("B", [&] { meshes.Acquire("wheel", make); });
  AsyncOperation* op = &world.LoadSceneAsync("A");
  while (!op->isDone()) world.Frame(0.01f);
  op = &world.LoadSceneAsync("B", LoadSceneMode::Additive);
  while (!op->isDone()) world.Frame(0.01f);
  EXPECT_EQ(loads, 2);  // the wheel is shared
  EXPECT_EQ(meshes.UserCount("wheel"), 2u);

  // This extra shared_ptr is a use that belongs to no scene; it keeps the body in the cache once A
  // is gone.
  std::shared_ptr<Mesh> held = meshes.Find("body");
  op = &world.UnloadSceneAsync("A");
  world.Frame(0.01f);
  op = &world.UnloadUnusedAssets();
  world.Frame(0.01f);
  EXPECT_TRUE(op->isDone());
  EXPECT_TRUE(meshes.Contains("wheel"));  // B still uses it
  EXPECT_TRUE(meshes.Contains("body"));   // held outside the cache
  held.reset();
  world.UnloadUnusedAssets();
  world.Frame(0.01f);
  EXPECT_FALSE(meshes.Contains("body"));
  EXPECT_TRUE(meshes.Contains("wheel"));
  // A maker that returns null passes the null on and leaves no entry behind.
  EXPECT_EQ(meshes.Acquire("missing", [] { return std::shared_ptr<Mesh>(); }), nullptr);
  EXPECT_FALSE(meshes.Contains("missing"));
}

}  // namespace
