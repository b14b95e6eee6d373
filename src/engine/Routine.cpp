/*
 * Runs coroutines from slots in one array, each slot noting what its routine waits for. Start and
 * a nested co_await push a slot and resume it at once; the routine runs until an awaitable's
 * await_suspend writes the next wait into that slot. The two per-frame passes then resume the
 * slots whose wait is over. A routine that ends or is stopped is only marked dead, and Sweep
 * removes its slot once no routine is executing, so indexes stay valid meanwhile.
 */
#include "engine/Routine.h"

#include <algorithm>
#include <exception>

#include "engine/Component.h"
#include "engine/Diagnostics.h"
#include "engine/Scene.h"
#include "engine/Time.h"

namespace engine {

Routine Routine::promise_type::get_return_object() noexcept { return Routine{Handle::from_promise(*this)}; }

// An exception ends only this routine. The coroutine then goes to its final suspension and counts
// as done, so a caller awaiting it goes on as after a normal end.
void Routine::promise_type::unhandled_exception() noexcept {
  try {
    throw;
  } catch (const std::exception& e) {
    Warn("routine stopped by an exception: {}", e.what());
  } catch (...) {
    Warn("routine stopped by an exception");
  }
}

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    if (m_handle) m_handle.destroy();
    m_handle = std::exchange(other.m_handle, {});
  }
  return *this;
}

// Frees a routine that was never started; after Release the handle is empty and the scheduler's
// slot owns the frame.
Routine::~Routine() {
  if (m_handle) m_handle.destroy();
}

// ---- awaitables

bool NestedRoutineAwaiter::await_suspend(Routine::Handle parent) {
  RoutineScheduler& s = *parent.promise().scheduler;
  size_t parentIndex = parent.promise().slot;
  uint64_t parentId = s.m_slots[parentIndex].id;
  Component* owner = s.m_slots[parentIndex].owner;
  Routine::Handle h = child.Release();
  uint64_t childId = s.Push(h, owner, parentId);
  s.m_slots[parentIndex].wait = RoutineScheduler::Wait::Routine;
  s.m_slots[parentIndex].waitId = childId;
  s.Resume(s.m_slots.size() - 1);
  // Looked up again because the child may have started routines and so moved the array. The index
  // still holds, as Sweep does nothing while a routine executes.
  RoutineScheduler::Slot& p = s.m_slots[parentIndex];
  if (p.dead) return true;  // stopped meanwhile; the scheduler disposes of it
  if (s.IsRunning(RoutineHandle{childId})) return true;
  // The child ended without suspending. Finish did not resume the caller, which is still marked
  // running, so returning false lets it go straight on.
  p.wait = RoutineScheduler::Wait::Running;
  return false;
}

void WaitSeconds::await_suspend(Routine::Handle h) const {
  RoutineScheduler& s = *h.promise().scheduler;
  auto& slot = s.SlotOf(h);
  slot.wait = RoutineScheduler::Wait::GameTime;
  slot.until = s.m_clock.time + seconds;
  // Ready asks for a later frame than this one, so even a wait of 0 seconds does not end in the
  // frame it began.
  slot.frame = s.m_clock.frameCount;
}
void WaitSecondsRealtime::await_suspend(Routine::Handle h) const {
  RoutineScheduler& s = *h.promise().scheduler;
  auto& slot = s.SlotOf(h);
  slot.wait = RoutineScheduler::Wait::RealTime;
  slot.until = s.m_clock.unscaledTime + seconds;
  slot.frame = s.m_clock.frameCount;
}
void NextFrame::await_suspend(Routine::Handle h) const {
  RoutineScheduler& s = *h.promise().scheduler;
  auto& slot = s.SlotOf(h);
  slot.wait = RoutineScheduler::Wait::NextFrame;
  slot.frame = s.m_clock.frameCount;
}
void EndOfFrame::await_suspend(Routine::Handle h) const {
  RoutineScheduler& s = *h.promise().scheduler;
  auto& slot = s.SlotOf(h);
  slot.wait = RoutineScheduler::Wait::EndOfFrame;
  slot.frame = s.m_clock.frameCount;
}
void WaitUntil::await_suspend(Routine::Handle h) {
  RoutineScheduler& s = *h.promise().scheduler;
  auto& slot = s.SlotOf(h);
  slot.wait = RoutineScheduler::Wait::Until;
  slot.predicate = std::move(predicate);
  slot.frame = s.m_clock.frameCount;
}
void WaitWhile::await_suspend(Routine::Handle h) {
  RoutineScheduler& s = *h.promise().scheduler;
  auto& slot = s.SlotOf(h);
  slot.wait = RoutineScheduler::Wait::While;
  slot.predicate = std::move(predicate);
  slot.frame = s.m_clock.frameCount;
}
void WaitRoutine::await_suspend(Routine::Handle h) const {
  RoutineScheduler& s = *h.promise().scheduler;
  auto& slot = s.SlotOf(h);
  slot.wait = RoutineScheduler::Wait::Routine;
  slot.waitId = routine.id;
  slot.frame = s.m_clock.frameCount;
}
bool WaitOperation::await_ready() const noexcept { return !operation || operation->isDone(); }
void WaitOperation::await_suspend(Routine::Handle h) const {
  RoutineScheduler& s = *h.promise().scheduler;
  auto& slot = s.SlotOf(h);
  slot.wait = RoutineScheduler::Wait::Operation;
  slot.operation = operation;
  slot.frame = s.m_clock.frameCount;
}

// ---- scheduler

RoutineScheduler::~RoutineScheduler() { StopEverything(); }

// Takes over the frame and appends its slot. Ids only grow, so the array stays sorted by id, which
// IndexOf's binary search needs, and a child always sits after its caller, which Stop needs.
uint64_t RoutineScheduler::Push(Routine::Handle h, Component* owner, uint64_t parent) {
  Slot slot;
  slot.handle = h;
  slot.id = m_nextId++;
  slot.owner = owner;
  slot.parent = parent;
  h.promise().scheduler = this;
  h.promise().slot = static_cast<uint32_t>(m_slots.size());
  if (owner) ++owner->m_routineCount;
  m_slots.push_back(std::move(slot));
  return m_slots.back().id;
}

RoutineHandle RoutineScheduler::Start(Routine routine, Component* owner) {
  if (!routine.Valid()) return {};
  uint64_t id = Push(routine.Release(), owner, 0);
  Resume(m_slots.size() - 1);
  return RoutineHandle{id};
}

void RoutineScheduler::Resume(size_t index) {
  Slot* s = &m_slots[index];
  s->wait = Wait::Running;
  s->predicate = nullptr;
  s->running = true;
  Routine::Handle h = s->handle;
  ++m_depth;
  h.resume();
  --m_depth;
  s = &m_slots[index];  // the array may have grown
  s->running = false;
  // Stopped while it ran, perhaps by itself. Kill cannot destroy an executing frame, so that is
  // done here, once control has come back.
  if (s->dead) {
    if (s->handle) {
      s->handle.destroy();
      s->handle = {};
    }
    return;
  }
  if (h.done()) Finish(index);
}

void RoutineScheduler::Finish(size_t index) {
  Slot& s = m_slots[index];
  uint64_t parent = s.parent;
  uint64_t id = s.id;
  Kill(index);
  if (parent == 0) return;
  // A nested routine ended: its caller goes on right away, in the same pass.
  size_t p = IndexOf(parent);
  if (p == static_cast<size_t>(-1)) return;
  Slot& ps = m_slots[p];
  // A running caller is skipped: it is still inside NestedRoutineAwaiter::await_suspend, which
  // sees for itself that the child ended.
  if (!ps.dead && !ps.running && ps.wait == Wait::Routine && ps.waitId == id) Resume(p);
}

// Leaves the slot in place until Sweep. It does not wake a caller awaiting this routine; the frame
// pass does, when Ready finds the awaited id no longer running.
void RoutineScheduler::Kill(size_t index) {
  Slot& s = m_slots[index];
  if (s.dead) return;
  s.dead = true;
  s.predicate = nullptr;
  m_needsSweep = true;
  if (s.owner && s.owner->m_routineCount > 0) --s.owner->m_routineCount;
  s.owner = nullptr;
  if (!s.running && s.handle) {
    s.handle.destroy();
    s.handle = {};
  }
}

size_t RoutineScheduler::IndexOf(uint64_t id) const {
  auto it = std::lower_bound(m_slots.begin(), m_slots.end(), id, [](const Slot& s, uint64_t v) { return s.id < v; });
  if (it == m_slots.end() || it->id != id) return static_cast<size_t>(-1);
  return static_cast<size_t>(it - m_slots.begin());
}

const RoutineScheduler::Slot* RoutineScheduler::Find(uint64_t id) const {
  size_t i = IndexOf(id);
  return i == static_cast<size_t>(-1) ? nullptr : &m_slots[i];
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
  const Slot* s = Find(handle.id);
  return s && !s->dead;
}

void RoutineScheduler::Stop(RoutineHandle handle) {
  size_t i = IndexOf(handle.id);
  if (i == static_cast<size_t>(-1) || m_slots[i].dead) return;
  // Nested children die with their caller; they always sit after it.
  std::vector<uint64_t> doomed{handle.id};
  // One forward pass finds grandchildren too: with 4 awaiting 7 awaiting 9, stopping 4 collects 4,
  // 7, 9, then kills from 9 back to 4.
  for (size_t j = i + 1; j < m_slots.size(); ++j)
    if (!m_slots[j].dead && std::find(doomed.begin(), doomed.end(), m_slots[j].parent) != doomed.end())
      doomed.push_back(m_slots[j].id);
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) Kill(IndexOf(*it));
}

void RoutineScheduler::StopAll(Component* owner) {
  for (size_t i = m_slots.size(); i-- > 0;) {
    if (owner->m_routineCount == 0) break;
    if (!m_slots[i].dead && m_slots[i].owner == owner) Kill(i);
  }
}

void RoutineScheduler::StopEverything() {
  for (size_t i = m_slots.size(); i-- > 0;) Kill(i);
  Sweep();
}

bool RoutineScheduler::Ready(const Slot& s) const {
  constexpr double kEps = 1e-6;  // s; keeps float steps that sum to a deadline from missing it
  switch (s.wait) {
    case Wait::Running: return false;
    case Wait::NextFrame: return m_clock.frameCount > s.frame;
    case Wait::EndOfFrame: return false;
    case Wait::GameTime: return m_clock.frameCount > s.frame && m_clock.time + kEps >= s.until;
    case Wait::RealTime: return m_clock.frameCount > s.frame && m_clock.unscaledTime + kEps >= s.until;
    case Wait::Until: return m_clock.frameCount > s.frame && s.predicate && s.predicate();
    // With no predicate, WaitWhile ends on a later frame, whereas WaitUntil never does.
    case Wait::While: return m_clock.frameCount > s.frame && (!s.predicate || !s.predicate());
    // There is no frame test here, so a routine whose slot comes after the awaited one can go on
    // in the same pass.
    case Wait::Routine: return !IsRunning(RoutineHandle{s.waitId});
    case Wait::Operation: return !s.operation || s.operation->isDone();
  }
  return false;
}

void RoutineScheduler::RunFramePass() {
  // Fixed before the loop: routines started during the pass have already run to their first
  // suspension and are first checked in the next one.
  size_t n = m_slots.size();
  for (size_t i = 0; i < n; ++i) {
    const Slot& s = m_slots[i];
    if (s.dead || s.running || !Ready(s)) continue;
    Resume(i);
  }
  Sweep();
}

void RoutineScheduler::RunEndOfFramePass() {
  size_t n = m_slots.size();
  for (size_t i = 0; i < n; ++i) {
    const Slot& s = m_slots[i];
    if (s.dead || s.running || s.wait != Wait::EndOfFrame) continue;
    Resume(i);
  }
  Sweep();
}

void RoutineScheduler::Sweep() {
  if (!m_needsSweep || m_depth > 0) return;
  m_needsSweep = false;
  size_t out = 0;
  for (size_t i = 0; i < m_slots.size(); ++i) {
    Slot& s = m_slots[i];
    if (s.dead) {
      if (s.handle) s.handle.destroy();
      continue;
    }
    if (out != i) {
      m_slots[out] = std::move(s);
      // SlotOf goes through this index; left stale, the routine's next wait would land in another
      // slot. With slots 0 to 3 and 1 dead, 2 moves to 1 and 3 to 2.
      m_slots[out].handle.promise().slot = static_cast<uint32_t>(out);
    }
    ++out;
  }
  m_slots.resize(out);
}

size_t RoutineScheduler::Count() const {
  size_t n = 0;
  for (const Slot& s : m_slots) n += s.dead ? 0 : 1;
  return n;
}

}  // namespace engine
