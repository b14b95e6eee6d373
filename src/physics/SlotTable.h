/*
 * Hands out records by index and generation, and reuses freed slots last in, first out. Records
 * sit behind unique_ptr, so growing m_slots never moves them.
 */
#pragma once
// Slot table behind the server's generational handles: stable record addresses (Bullet objects
// point at them), O(1) lookup, freed slots reused with a new generation.
#include <cstdint>
#include <memory>
#include <vector>

#include "physics/Types.h"

namespace physics {

template <class T, class Id>
class SlotTable {
 public:
  template <class... Args>
  std::pair<Id, T*> Emplace(Args&&... args) {
    std::uint32_t index;
    if (!m_free.empty()) {
      index = m_free.back();
      m_free.pop_back();
    } else {
      index = static_cast<std::uint32_t>(m_slots.size());
      m_slots.push_back({});
    }
    Slot& slot = m_slots[index];
    // The first use gives generation 1, and 4294967295 wraps to 1, because 0 means no handle.
    slot.generation = slot.generation + 1 == 0 ? 1 : slot.generation + 1;
    slot.value = std::make_unique<T>(std::forward<Args>(args)...);
    ++m_count;
    return {Id{index, slot.generation}, slot.value.get()};
  }

  T* Get(Id id) const {
    if (id.generation == 0 || id.index >= m_slots.size()) return nullptr;
    const Slot& slot = m_slots[id.index];
    return slot.generation == id.generation ? slot.value.get() : nullptr;
  }

  void Erase(Id id) {
    // Stops a second erase from putting the same index in m_free twice.
    if (!Get(id)) return;
    // The generation stays as it is; until the slot is reused, old handles resolve to this null
    // value.
    m_slots[id.index].value.reset();
    m_free.push_back(id.index);
    --m_count;
  }

  std::size_t Count() const { return m_count; }

  template <class F>
  void ForEach(F&& f) const {
    // The callback must not call Emplace, which may reallocate m_slots during the loop.
    for (const Slot& slot : m_slots)
      if (slot.value) f(*slot.value);
  }

 private:
  struct Slot {
    std::uint32_t generation = 0;
    std::unique_ptr<T> value;
  };
  std::vector<Slot> m_slots;
  std::vector<std::uint32_t> m_free;
  std::size_t m_count = 0;
};

}  // namespace physics
