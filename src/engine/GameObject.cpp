/*
 * Carries activity changes down the tree and trigger events out to components. SetActive flips the
 * object's own flag and RefreshHierarchy derives the effective flags below it, then each changed
 * object has its components reconciled. Hooks can run inside these calls, so the loops here are
 * written to survive objects and components changing under them.
 */
#include "engine/GameObject.h"

#include "engine/Scene.h"
#include "engine/World.h"

namespace engine {

GameObject::GameObject(World& world, Scene& scene, std::string name)
    : m_world(&world), m_scene(&scene), m_name(std::move(name)) {}

GameObject::~GameObject() = default;

void GameObject::Attach(std::unique_ptr<Component> component) {
  Component* c = component.get();
  // The back pointer must be set before Reconcile, which reaches the World and the activity flag
  // through it.
  c->m_gameObject = this;
  m_components.push_back(std::move(component));
  m_world->RegisterComponent(*c);
  c->Reconcile();
}

void GameObject::SetActive(bool active) {
  if (m_activeSelf == active) return;
  m_activeSelf = active;
  RefreshHierarchy();
}

void GameObject::RefreshHierarchy() {
  // First settle every flag of the subtree, so hooks see a consistent hierarchy; then run the
  // hooks parent first. A subtree whose root flag did not change keeps all its flags.
  std::vector<Ref<GameObject>> changed;
  std::vector<GameObject*> stack{this};
  while (!stack.empty()) {
    GameObject* go = stack.back();
    stack.pop_back();
    Transform* parent = go->m_transform.m_parent;
    // A parent is popped before its children, so its flag is already up to date here; a root takes
    // its scene's loaded state instead.
    bool parentActive = parent ? parent->m_gameObject->m_activeInHierarchy : go->m_scene->IsLoaded();
    bool active = go->m_activeSelf && !go->m_destroying && parentActive;
    if (active == go->m_activeInHierarchy) continue;
    go->m_activeInHierarchy = active;
    // Held as a Ref because an earlier hook may destroy this object before its turn comes.
    changed.emplace_back(go);
    auto& children = go->m_transform.m_children;
    // Pushed in reverse so that the first child is popped, and later gets its hooks, first.
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(&(*it)->GetGameObject());
  }
  for (const Ref<GameObject>& ref : changed)
    if (GameObject* go = ref.Get()) go->ReconcileComponents();
}

void GameObject::ReconcileComponents() {
  // Indexed, with the size read each round, because a hook may add a component and reallocate the
  // vector.
  for (size_t i = 0; i < m_components.size(); ++i) m_components[i]->Reconcile();
}

void GameObject::CollectSubtree(std::vector<Ref<GameObject>>& out) {
  out.emplace_back(this);
  for (Transform* c : m_transform.m_children) c->m_gameObject->CollectSubtree(out);
}

void GameObject::SetSceneRecursive(Scene& scene) {
  m_scene = &scene;
  m_isTemplate = m_world->IsTemplateScene(scene);
  for (Transform* c : m_transform.m_children) c->m_gameObject->SetSceneRecursive(scene);
}

namespace {
template <class F>
void SendToLive(const std::vector<std::unique_ptr<Component>>& components, F&& send) {
  // A component added by a handler is reached in this same pass if it is already active and
  // enabled.
  for (size_t i = 0; i < components.size(); ++i)
    if (components[i]->IsActiveAndEnabled()) send(*components[i]);
}
}  // namespace

void GameObject::SendTriggerEnter(Collider& other) {
  SendToLive(m_components, [&](Component& c) { c.OnTriggerEnter(other); });
}
void GameObject::SendTriggerStay(Collider& other) {
  SendToLive(m_components, [&](Component& c) { c.OnTriggerStay(other); });
}
void GameObject::SendTriggerExit(Collider& other) {
  SendToLive(m_components, [&](Component& c) { c.OnTriggerExit(other); });
}

}  // namespace engine
