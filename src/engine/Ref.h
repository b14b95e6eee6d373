#pragma once
// Ref<T>: a weak, generational handle to a GameObject or a component. It reads as null as soon as
// the object is destroyed, so game code keeps Refs (never raw pointers) across frames.
//   Ref<Car> car = go.GetComponent<Car>();   if (car) car->Honk();   Car* p = car.Get();
#include <cstddef>
#include <type_traits>

#include "engine/Object.h"

namespace engine {

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) {
    if (object) {
      m_index = object->HandleIndex();
      m_generation = object->HandleGeneration();
    }
  }
  Ref(T& object) : Ref(&object) {}
  template <class U>
  requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>) Ref(const Ref<U>& other) : Ref(other.Get()) {}

  T* Get() const {
    Object* o = detail::LookupHandle(m_index, m_generation);
    return o ? static_cast<T*>(o) : nullptr;
  }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  void Reset() { m_index = 0, m_generation = 0; }

  // Two Refs are equal when they were taken from the same object (even after it died).
  friend bool operator==(const Ref& a, const Ref& b) {
    return a.m_index == b.m_index && a.m_generation == b.m_generation;
  }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }

 private:
  uint32_t m_index = 0;
  uint32_t m_generation = 0;
};

}  // namespace engine
