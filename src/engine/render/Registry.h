#pragma once
// The enabled components of one kind, for the render system to walk each frame without searching
// the scene. Components add themselves in OnEnable and remove themselves in OnDisable.
#include <algorithm>
#include <vector>

namespace engine {

template <class T>
class Registry {
 public:
  static std::vector<T*>& List() {
    static std::vector<T*> list;
    return list;
  }
  static void Add(T* c) {
    auto& l = List();
    if (std::find(l.begin(), l.end(), c) == l.end()) l.push_back(c);
  }
  static void Remove(T* c) {
    auto& l = List();
    l.erase(std::remove(l.begin(), l.end(), c), l.end());
  }
};

}  // namespace engine
