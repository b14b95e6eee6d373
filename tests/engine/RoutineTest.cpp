/*
 * Checks how routines, which are coroutines driven by World::Frame, wait, nest, stop and fail.
 * Most tests build a Rig and start one of Host's routines, which appends a word to Host's log at
 * the points it reaches; the test then steps frames and compares the log. Starting a routine runs
 * it at once to its first wait, and after that frames move it on. Diagnostic sinks capture locals
 * by reference, so the tests that set one reset it before those locals go.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Diagnostics.h"
#include "engine/Routine.h"
#include "engine/World.h"

using namespace engine;

namespace {

// Holds routines written as member coroutines, the way game components write them.
class Host : public Behaviour {
 public:
  std::vector<std::string> log;

  Routine IWaitGame(float s) {
    log.push_back("begin");
    co_await WaitSeconds{s};
    log.push_back("game");
  }
  Routine IWaitReal(float s) {
    co_await WaitSecondsRealtime{s};
    log.push_back("real");
  }
  Routine IFrames(int n) {
    for (int i = 0; i < n; ++i) {
      co_await NextFrame{};
      // The frame number shows which frame resumed the loop, not just how often it ran.
      log.push_back("frame" + std::to_string(Time::FrameCount()));
    }
  }
  Routine IEndOfFrame() {
    co_await EndOfFrame{};
    log.push_back("eof");
  }
  Routine IUntil(const bool* flag) {
    // Captures the pointer, not the bool, so later changes are seen; the flag must outlive the
    // wait.
    co_await WaitUntil{[flag] { return *flag; }};
    log.push_back("until");
  }
  Routine IChild() {
    log.push_back("child-begin");
    co_await NextFrame{};
    log.push_back("child-end");
  }
  Routine IParent() {
    log.push_back("parent-begin");
    co_await IChild();
    log.push_back("parent-end");
  }
  Routine IInstantChild() {
    log.push_back("instant");
    // Without a co_await, this co_return is what makes the function a coroutine.
    co_return;
  }
  Routine IParentOfInstant() {
    co_await IInstantChild();
    log.push_back("after-instant");
  }
  Routine IWaitOther(RoutineHandle h) {
    co_await h;
    log.push_back("other-done");
  }
  Routine IThrow() {
    co_await NextFrame{};
    throw std::runtime_error("boom");
  }
  Routine IStopSelf() {
    co_await NextFrame{};
    StopAllRoutines();
    log.push_back("still-running-until-suspend");
    co_await NextFrame{};
    log.push_back("never");
  }
};

// The members are built in this order, as go needs world and host needs go.
struct Rig {
  World world;
  GameObject& go = world.CreateObject("Host");
  Host& host = go.AddComponent<Host>();
};

TEST(Routine, RunsAtOnceUpToFirstSuspension) {
  Rig r;
  r.host.StartRoutine(r.host.IWaitGame(1.f));
  EXPECT_EQ(r.host.log, (std::vector<std::string>{"begin"}));
}

TEST(Routine, WaitSecondsUsesGameTimeAndFreezesAtTimeScaleZero) {
  Rig r;
  r.host.StartRoutine(r.host.IWaitGame(0.5f));
  r.host.StartRoutine(r.host.IWaitReal(0.5f));
  Time::SetTimeScale(0);
  for (int i = 0; i < 4; ++i) r.world.Frame(0.25f);
  // A second of real time has passed, no game time.
  EXPECT_EQ(r.host.log, (std::vector<std::string>{"begin", "real"}));
  Time::SetTimeScale(2);
  // 0.125 s at scale 2 is 0.25 s of game time, short of the 0.5 s asked for.
  r.world.Frame(0.125f);
  EXPECT_EQ(r.host.log.size(), 2u);
  r.world.Frame(0.125f);  // 2 x 0.125 x 2 = 0.5 s of game time
  EXPECT_EQ(r.host.log, (std::vector<std::string>{"begin", "real", "game"}));
}

TEST(Routine, NextFrameResumesOncePerFrame) {
  Rig r;
  r.host.StartRoutine(r.host.IFrames(3));
  for (int i = 0; i < 5; ++i) r.world.Frame(0.01f);
  EXPECT_EQ(r.host.log, (std::vector<std::string>{"frame1", "frame2", "frame3"}));
}

TEST(Routine, EndOfFrameRunsAfterLateUpdateOfTheSameFrame) {
  struct Late : Behaviour {
    Host* host = nullptr;
    void LateUpdate() override { host->log.push_back("late"); }
  };
  Rig r;
  r.go.AddComponent<Late>().host = &r.host;
  r.world.Frame(0.01f);
  // Drops what Late wrote in the first frame, so the log covers just the frame in which the
  // routine ends.
  r.host.log.clear();
  r.host.StartRoutine(r.host.IEndOfFrame());
  r.world.Frame(0.01f);
  EXPECT_EQ(r.host.log, (std::vector<std::string>{"late", "eof"}));
}

TEST(Routine, WaitUntilChecksEachFrame) {
  Rig r;
  bool flag = true;  // already true: still waits for the next frame
  r.host.StartRoutine(r.host.IUntil(&flag));
  EXPECT_TRUE(r.host.log.empty());
  r.world.Frame(0.01f);
  EXPECT_EQ(r.host.log, (std::vector<std::string>{"until"}));
  flag = false;
  r.host.log.clear();
  r.host.StartRoutine(r.host.IUntil(&flag));
  for (int i = 0; i < 3; ++i) r.world.Frame(0.01f);
  EXPECT_TRUE(r.host.log.empty());
  flag = true;
  r.world.Frame(0.01f);
  EXPECT_EQ(r.host.log, (std::vector<std::string>{"until"}));
}

TEST(Routine, NestedRoutineResumesCallerWhenItEnds) {
  Rig r;
  r.host.StartRoutine(r.host.IParent());
  EXPECT_EQ(r.host.log, (std::vector<std::string>{"parent-begin", "child-begin"}));
  r.world.Frame(0.01f);
  EXPECT_EQ(r.host.log, (std::vector<std::string>{"parent-begin", "child-begin", "child-end", "parent-end"}));
  r.host.log.clear();
  r.host.StartRoutine(r.host.IParentOfInstant());
  // The child ends without suspending, so the parent goes on inside StartRoutine and no frame is
  // needed.
  EXPECT_EQ(r.host.log, (std::vector<std::string>{"instant", "after-instant"}));
  EXPECT_EQ(r.world.Routines().Count(), 0u);
}

TEST(Routine, AwaitsAnotherRoutineHandle) {
  Rig r;
  RoutineHandle frames = r.host.StartRoutine(r.host.IFrames(2));
  r.host.StartRoutine(r.host.IWaitOther(frames));
  r.world.Frame(0.01f);
  EXPECT_EQ(r.host.log, (std::vector<std::string>{"frame1"}));
  r.world.Frame(0.01f);
  // The waiter resumes in the very frame in which the awaited routine ends.
  EXPECT_EQ(r.host.log, (std::vector<std::string>{"frame1", "frame2", "other-done"}));
}

TEST(Routine, StopsWhenOwnerIsDestroyedOrDeactivated) {
  Rig r;
  r.host.StartRoutine(r.host.IFrames(10));
  r.world.Frame(0.01f);
  r.go.SetActive(false);
  // Deactivating drops the routine at once, with no frame in between.
  EXPECT_EQ(r.world.Routines().Count(), 0u);
  r.go.SetActive(true);
  r.world.Frame(0.01f);
  EXPECT_EQ(r.host.log, (std::vector<std::string>{"frame1"}));  // not restarted

  Ref<Host> ref(r.host);
  std::vector<std::string>* log = &r.host.log;
  r.host.StartRoutine(r.host.IParent());
  // IParent and the child it awaits count as two; IFrames was dropped above.
  EXPECT_EQ(r.world.Routines().Count(), 2u);
  Destroy(r.go);
  r.world.Frame(0.01f);  // the routines still run this frame; the owner dies at its end
  EXPECT_FALSE(ref);
  EXPECT_EQ(r.world.Routines().Count(), 0u);
  (void)log;
}

TEST(Routine, DisablingTheBehaviourDoesNotStopIt) {
  Rig r;
  r.host.StartRoutine(r.host.IFrames(2));
  // What stops routines is the object going inactive; a disabled behaviour keeps its own.
  r.host.SetEnabled(false);
  r.world.Frame(0.01f);
  r.world.Frame(0.01f);
  EXPECT_EQ(r.host.log.size(), 2u);
}

TEST(Routine, StopRoutineAndStopAll) {
  Rig r;
  RoutineHandle a = r.host.StartRoutine(r.host.IFrames(5));
  r.host.StartRoutine(r.host.IParent());
  r.host.StopRoutine(a);
  EXPECT_FALSE(r.world.Routines().IsRunning(a));
  EXPECT_EQ(r.world.Routines().Count(), 2u);  // parent and its nested child
  r.host.StopAllRoutines();
  r.world.Frame(0.01f);
  EXPECT_EQ(r.world.Routines().Count(), 0u);
  // Neither end is logged, as stopping drops the child together with the parent that awaits it.
  EXPECT_EQ(r.host.log, (std::vector<std::string>{"parent-begin", "child-begin"}));
}

TEST(Routine, StoppingItselfTakesEffectAtTheNextSuspension) {
  Rig r;
  r.host.StartRoutine(r.host.IStopSelf());
  // Frame 1 resumes the routine, which asks to stop, logs once and ends at its second co_await;
  // "never" is not reached in the later frames.
  for (int i = 0; i < 3; ++i) r.world.Frame(0.01f);
  EXPECT_EQ(r.host.log, (std::vector<std::string>{"still-running-until-suspend"}));
  EXPECT_EQ(r.world.Routines().Count(), 0u);
}

TEST(Routine, ExceptionEndsOnlyThatRoutine) {
  Rig r;
  std::vector<std::string> lines;
  SetDiagnosticSink([&](std::string_view l) { lines.emplace_back(l); });
  r.host.StartRoutine(r.host.IThrow());
  r.host.StartRoutine(r.host.IFrames(2));
  r.world.Frame(0.01f);
  r.world.Frame(0.01f);
  SetDiagnosticSink(nullptr);
  // Both frames of IFrames arrive although IThrow, started earlier, threw in the first.
  EXPECT_EQ(r.host.log.size(), 2u);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("boom"), std::string::npos);
}

TEST(Routine, CannotStartOnInactiveObject) {
  Rig r;
  std::vector<std::string> lines;
  SetDiagnosticSink([&](std::string_view l) { lines.emplace_back(l); });
  r.go.SetActive(false);
  RoutineHandle h = r.host.StartRoutine(r.host.IFrames(1));
  SetDiagnosticSink(nullptr);
  // The refusal shows as an empty handle and one diagnostic line, not as an exception.
  EXPECT_FALSE(h);
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_TRUE(r.host.log.empty());
}

TEST(Routine, OwnerlessRoutineRunsOnTheWorld) {
  World world;
  int count = 0;
  // Passing c as a parameter copies the pointer into the coroutine frame; a capture would stay in
  // the lambda object, which would then have to outlive the routine.
  auto counter = [](int* c) -> Routine {
    for (int i = 0; i < 3; ++i) {
      co_await NextFrame{};
      ++*c;
    }
  };
  world.StartRoutine(counter(&count));
  for (int i = 0; i < 5; ++i) world.Frame(0.01f);
  EXPECT_EQ(count, 3);
}

}  // namespace
