#pragma once
// GameObject: a named node of the scene tree carrying a Transform and ordered components.
// Created only through World::CreateObject (or a template / scene builder), destroyed through
// Destroy (deferred to the end of the frame) or DestroyImmediate.
//   go.AddComponent<T>(args...) -> T&;  go.GetComponent<T>() -> T* (nullptr when absent)
//   GetComponents<T>(), GetComponentInChildren<T>(includeInactive), GetComponentsInChildren<T>,
//   GetComponentInParent<T>(); SetActive/ActiveSelf/ActiveInHierarchy; Name/Tag/Layer
// An object is active in the hierarchy when it and all its ancestors are active and its scene is
// loaded; objects of a scene still being built, and template objects, never are.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Transform.h"

namespace engine {

class Scene;
class World;

// Objects the engine hides from scene-wide lookups.
enum class HideFlags : uint8_t { None = 0, NotEditable = 1, HideAndDontSave = 2 };

class GameObject final : public Object {
 public:
  ~GameObject() override;

  const std::string& Name() const { return m_name; }
  void SetName(std::string name) { m_name = std::move(name); }
  const std::string& Tag() const { return m_tag; }
  void SetTag(std::string tag) { m_tag = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return m_tag == tag; }
  int Layer() const { return m_layer; }
  void SetLayer(int layer) { m_layer = layer; }
  HideFlags GetHideFlags() const { return m_hideFlags; }
  void SetHideFlags(HideFlags flags) { m_hideFlags = flags; }

  void SetActive(bool active);
  bool ActiveSelf() const { return m_activeSelf; }
  bool ActiveInHierarchy() const { return m_activeInHierarchy; }

  Transform& GetTransform() { return m_transform; }
  const Transform& GetTransform() const { return m_transform; }
  Scene& GetScene() const { return *m_scene; }
  World& GetWorld() const { return *m_world; }
  // Part of a registered template's inactive master copy: never updated, never rendered.
  bool IsTemplate() const { return m_isTemplate; }
  bool IsPendingDestroy() const { return m_destroying || m_destroyQueued; }

  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "components derive from engine::Component");
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    Attach(std::move(owned));
    return ref;
  }

  template <class T>
  T* GetComponent() const {
    for (const auto& c : m_components)
      if (!c->m_destroying)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : m_components)
      if (!c->m_destroying)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // This object first, then its descendants depth-first in child order.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    T* found = nullptr;
    VisitHierarchy(includeInactive, [&](const GameObject& go) {
      found = go.GetComponent<T>();
      return found == nullptr;
    });
    return found;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    VisitHierarchy(includeInactive, [&](const GameObject& go) {
      for (T* t : go.GetComponents<T>()) out.push_back(t);
      return true;
    });
    return out;
  }
  // This object first, then its ancestors.
  template <class T>
  T* GetComponentInParent() const {
    for (const Transform* t = &m_transform; t; t = t->Parent())
      if (T* c = t->GetGameObject().GetComponent<T>()) return c;
    return nullptr;
  }

  int ComponentCount() const { return static_cast<int>(m_components.size()); }
  Component* ComponentAt(int index) const { return m_components[static_cast<size_t>(index)].get(); }

  // Delivers trigger notifications to every active and enabled component, in order.
  void SendTriggerEnter(Collider& other);
  void SendTriggerStay(Collider& other);
  void SendTriggerExit(Collider& other);

  // Depth-first walk from this object; the visitor returns false to stop. Inactive subtrees are
  // skipped unless includeInactive.
  template <class F>
  bool VisitHierarchy(bool includeInactive, F&& visit) const {
    if (!includeInactive && !m_activeInHierarchy) return true;
    if (!visit(*this)) return false;
    for (int i = 0; i < m_transform.ChildCount(); ++i)
      if (!m_transform.GetChild(i)->GetGameObject().VisitHierarchy(includeInactive, visit)) return false;
    return true;
  }

 private:
  friend class World;
  friend class Transform;
  friend class Component;
  friend class Behaviour;

  GameObject(World& world, Scene& scene, std::string name);
  void Attach(std::unique_ptr<Component> component);
  // Recomputes active-in-hierarchy for this subtree, then runs the hooks the changes call for.
  void RefreshHierarchy();
  void CollectSubtree(std::vector<Ref<GameObject>>& out);
  void ReconcileComponents();
  void SetSceneRecursive(Scene& scene);

  World* m_world;
  Scene* m_scene;
  std::string m_name;
  std::string m_tag = "Untagged";
  int m_layer = 0;
  HideFlags m_hideFlags = HideFlags::None;
  bool m_activeSelf = true;
  bool m_activeInHierarchy = false;
  bool m_isTemplate = false;
  bool m_destroying = false;
  bool m_destroyQueued = false;
  uint32_t m_worldIndex = 0;  // position in the World's object list (creation order)
  Transform m_transform{*this};
  std::vector<std::unique_ptr<Component>> m_components;
};

}  // namespace engine
