#pragma once
// Object: the common base of GameObject and Component. Each object owns a slot in a generational
// handle table so that Ref<T> (Ref.h) can tell a live object from a destroyed one without owning
// it. Objects are neither copyable nor movable: their address is their identity for the frame.
#include <cstdint>
#include <vector>

namespace engine {

class Object;

namespace detail {
struct HandleEntry {
  Object* object = nullptr;
  uint32_t generation = 1;  // a slot's current generation; 0 never names a live object
};
struct HandleTable {
  std::vector<HandleEntry> entries;
  std::vector<uint32_t> freeSlots;
};
inline HandleTable g_handles;

inline Object* LookupHandle(uint32_t index, uint32_t generation) {
  if (index < g_handles.entries.size()) {
    const HandleEntry& e = g_handles.entries[index];
    if (e.generation == generation) return e.object;
  }
  return nullptr;
}
}  // namespace detail

class Object {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  uint32_t HandleIndex() const { return m_handleIndex; }
  uint32_t HandleGeneration() const { return m_handleGeneration; }

 protected:
  Object();
  virtual ~Object();
  // Makes every Ref to this object read as null now, ahead of the destructor.
  void ReleaseHandle();

 private:
  uint32_t m_handleIndex = 0;
  uint32_t m_handleGeneration = 0;
  bool m_hasHandle = false;
};

}  // namespace engine
