/*
 * Gives each object a slot in the shared handle table and takes it back on release, reusing the
 * slot freed last first.
 */
#include "engine/Object.h"

namespace engine {

Object::Object() {
  auto& table = detail::g_handles;
  if (!table.freeSlots.empty()) {
    m_handleIndex = table.freeSlots.back();
    table.freeSlots.pop_back();
  } else {
    m_handleIndex = static_cast<uint32_t>(table.entries.size());
    table.entries.push_back({});
  }
  detail::HandleEntry& e = table.entries[m_handleIndex];
  e.object = this;
  m_handleGeneration = e.generation;
  m_hasHandle = true;
}

Object::~Object() { ReleaseHandle(); }

void Object::ReleaseHandle() {
  if (!m_hasHandle) return;
  m_hasHandle = false;
  detail::HandleEntry& e = detail::g_handles.entries[m_handleIndex];
  e.object = nullptr;
  // The new generation outdates every Ref holding the old one; 0 is skipped on wrap-around, since
  // an empty Ref carries it.
  if (++e.generation == 0) e.generation = 1;
  detail::g_handles.freeSlots.push_back(m_handleIndex);
}

}  // namespace engine
