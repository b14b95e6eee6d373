#pragma once
// Routines: timed coroutines owned by a component (or by the World for owner-less ones).
//   engine::Routine IBlink() { while (true) { co_await WaitSeconds{0.5f}; Toggle(); } }
//   RoutineHandle h = StartRoutine(IBlink());   StopRoutine(h);   StopAllRoutines();
// Awaitables: WaitSeconds{s} (game time; frozen while the time scale is 0), WaitSecondsRealtime{s},
// NextFrame{}, EndOfFrame{}, WaitUntil{pred}, WaitWhile{pred}, an AsyncOperation&, a started
// RoutineHandle, or another Routine (started in place; the caller resumes when it ends).
// A routine runs at once up to its first suspension. It stops when its owner is destroyed or its
// owner's object is deactivated (disabling only the Behaviour does not stop it).
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "engine/Coro.h"

namespace engine {

class Component;
class AsyncOperation;
class RoutineScheduler;
struct Clock;

class Routine {
 public:
  struct promise_type {
    RoutineScheduler* scheduler = nullptr;
    uint32_t slot = 0;  // index of this routine's slot in the scheduler, kept current

    Routine get_return_object() noexcept;
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept;
  };
  using Handle = coro::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : m_handle(h) {}
  Routine(Routine&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
  Routine& operator=(Routine&& other) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  bool Valid() const { return static_cast<bool>(m_handle); }
  Handle Release() { return std::exchange(m_handle, {}); }

  // `co_await IChild();` runs the child in place.
  struct NestedRoutineAwaiter operator co_await() &&;

 private:
  Handle m_handle;
};

struct NestedRoutineAwaiter {
  Routine child;
  bool await_ready() const noexcept { return !child.Valid(); }
  bool await_suspend(Routine::Handle parent);
  void await_resume() const noexcept {}
};
inline NestedRoutineAwaiter Routine::operator co_await() && { return NestedRoutineAwaiter{std::move(*this)}; }

// Names a started routine. Empty (false) when the routine could not start.
struct RoutineHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  friend bool operator==(RoutineHandle, RoutineHandle) = default;
};

struct WaitSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};
struct WaitSecondsRealtime {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};
struct EndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};
// Checked once per frame, first on the frame after the await.
struct WaitUntil {
  std::function<bool()> predicate;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};
struct WaitWhile {
  std::function<bool()> predicate;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};
struct WaitRoutine {
  RoutineHandle routine;
  bool await_ready() const noexcept { return routine.id == 0; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};
inline WaitRoutine operator co_await(RoutineHandle h) { return WaitRoutine{h}; }

struct WaitOperation {
  AsyncOperation* operation;
  bool await_ready() const noexcept;
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

// Runs routines for one World. Slots sit in one array in start order so a frame's pass over ten
// thousand waiting routines touches contiguous memory and resumes only the ready ones.
class RoutineScheduler {
 public:
  explicit RoutineScheduler(const Clock& clock) : m_clock(clock) {}
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  RoutineHandle Start(Routine routine, Component* owner);
  void Stop(RoutineHandle handle);
  void StopAll(Component* owner);
  void StopEverything();
  bool IsRunning(RoutineHandle handle) const;

  // The frame's routine pass (everything but end-of-frame waits) and the end-of-frame pass.
  void RunFramePass();
  void RunEndOfFramePass();
  // Drops finished and stopped routines; only does anything when no routine is executing.
  void Sweep();

  size_t Count() const;  // live routines

 private:
  friend struct NestedRoutineAwaiter;
  friend struct WaitSeconds;
  friend struct WaitSecondsRealtime;
  friend struct NextFrame;
  friend struct EndOfFrame;
  friend struct WaitUntil;
  friend struct WaitWhile;
  friend struct WaitRoutine;
  friend struct WaitOperation;

  enum class Wait : uint8_t { Running, NextFrame, EndOfFrame, GameTime, RealTime, Until, While, Routine, Operation };
  struct Slot {
    Routine::Handle handle;
    uint64_t id = 0;
    Component* owner = nullptr;
    uint64_t parent = 0;  // routine resumed when this one ends (nested await), 0 for none
    uint64_t waitId = 0;  // routine awaited
    uint64_t frame = 0;   // frame the wait began
    double until = 0;     // s, deadline of timed waits
    AsyncOperation* operation = nullptr;
    std::function<bool()> predicate;
    Wait wait = Wait::Running;
    bool running = false;  // on the call stack right now
    bool dead = false;     // finished or stopped; its frame is destroyed when not running
  };

  Slot& SlotOf(Routine::Handle h) { return m_slots[h.promise().slot]; }
  uint64_t Push(Routine::Handle h, Component* owner, uint64_t parent);
  void Resume(size_t index);
  void Kill(size_t index);
  void Finish(size_t index);
  bool Ready(const Slot& s) const;
  const Slot* Find(uint64_t id) const;
  size_t IndexOf(uint64_t id) const;  // npos when absent

  const Clock& m_clock;
  std::vector<Slot> m_slots;
  uint64_t m_nextId = 1;
  int m_depth = 0;  // nesting of Resume calls
  bool m_needsSweep = false;
};

}  // namespace engine
