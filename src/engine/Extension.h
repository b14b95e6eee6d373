#pragma once
// Extension: stateless lookups of components and objects by kind, name or tag, inside a hierarchy
// or among every object the engine has loaded. Used once when a component binds (car lamps and
// sounds by child name, city lamps by tag), never per frame: they walk whole hierarchies.
// T is a component kind; Transform and GameObject also work as T (every object has both).
// "Under a parent" includes the parent itself, in hierarchy order (parent first, depth-first).
//   FindComponentsInChildren<T>(parent[, name[, isTag]])  inactive objects included
//   FindComponentInChildren<T>(parent[, name]), FindGameObjectInChildren<T>(parent, name)
//   FindObjectInScene<T>(type, name), FindObjectsInScene<T>(type, name): every loaded object,
//     inactive ones and template masters included, hidden ones skipped; type "t" matches the tag,
//     "n" a name containing `name`, "f" the exact name
//   FindObjectsInScene<T>(parent, type, name): the parent and the active objects under it only
// Comparisons are exact and case-sensitive.
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/GameObject.h"
#include "engine/World.h"

namespace engine {

class Extension {
 public:
  template <class T>
  static std::vector<T*> FindComponentsInChildren(const GameObject& parent) {
    return Collect<T>(parent, [](const GameObject&) { return true; });
  }
  template <class T>
  static std::vector<T*> FindComponentsInChildren(const GameObject& parent, std::string_view name) {
    return Collect<T>(parent, [name](const GameObject& go) { return go.Name() == name; });
  }
  // Matches the tag; `isTag` only selects this overload.
  template <class T>
  static std::vector<T*> FindComponentsInChildren(const GameObject& parent, std::string_view name, bool /*isTag*/) {
    return Collect<T>(parent, [name](const GameObject& go) { return go.Tag() == name; });
  }
  template <class T>
  static T* FindComponentInChildren(const GameObject& parent) {
    return First<T>(parent, [](const GameObject&) { return true; });
  }
  template <class T>
  static T* FindComponentInChildren(const GameObject& parent, std::string_view name) {
    return First<T>(parent, [name](const GameObject& go) { return go.Name() == name; });
  }
  template <class T>
  static GameObject* FindGameObjectInChildren(const GameObject& parent, std::string_view name) {
    T* found = FindComponentInChildren<T>(parent, name);
    return found ? &ObjectOf(*found) : nullptr;
  }

  template <class T>
  static GameObject* FindObjectInScene(std::string_view type, std::string_view name) {
    for (GameObject* go : World::Instance().Objects())
      if (go && IsSearchable(*go) && Matches(*go, type, name) && Part<T>(*go)) return go;
    return nullptr;
  }
  template <class T>
  static std::vector<GameObject*> FindObjectsInScene(std::string_view type, std::string_view name) {
    std::vector<GameObject*> out;
    for (GameObject* go : World::Instance().Objects())
      if (go && IsSearchable(*go) && Matches(*go, type, name) && Part<T>(*go)) out.push_back(go);
    return out;
  }
  template <class T>
  static std::vector<GameObject*> FindObjectsInScene(const GameObject& parent, std::string_view type,
                                                     std::string_view name) {
    std::vector<GameObject*> out;
    parent.VisitHierarchy(false, [&](const GameObject& go) {
      if (Matches(go, type, name) && Part<T>(go)) out.push_back(const_cast<GameObject*>(&go));
      return true;
    });
    return out;
  }

  // The letters of FindObjectInScene: "t" tag, "n" name contains, "f" full name.
  static bool Matches(const GameObject& go, std::string_view type, std::string_view name);
  // Loaded (or a template master), not being destroyed, not hidden from lookups.
  static bool IsSearchable(const GameObject& go);

 private:
  template <class T>
  static T* Part(const GameObject& go) {
    GameObject& g = const_cast<GameObject&>(go);
    if constexpr (std::is_same_v<T, GameObject>)
      return &g;
    else if constexpr (std::is_same_v<T, Transform>)
      return &g.GetTransform();
    else
      return g.GetComponent<T>();
  }
  template <class T>
  static GameObject& ObjectOf(T& part) {
    if constexpr (std::is_same_v<T, GameObject>)
      return part;
    else
      return part.GetGameObject();
  }
  template <class T, class Pred>
  static std::vector<T*> Collect(const GameObject& parent, Pred&& pred) {
    std::vector<T*> out;
    parent.VisitHierarchy(true, [&](const GameObject& go) {
      if (pred(go))
        if (T* t = Part<T>(go)) out.push_back(t);
      return true;
    });
    return out;
  }
  template <class T, class Pred>
  static T* First(const GameObject& parent, Pred&& pred) {
    T* found = nullptr;
    parent.VisitHierarchy(true, [&](const GameObject& go) {
      if (pred(go)) found = Part<T>(go);
      return found == nullptr;
    });
    return found;
  }
};

}  // namespace engine
