/*
 * Keeps a tree of local poses and derives world poses from it on demand. Setters store local
 * values and mark the subtree dirty; world setters first convert into the parent's space. Reading
 * a world value calls UpdateWorld, which brings the ancestors up to date before the transform
 * itself. A clean transform therefore has clean ancestors, and MarkDirty relies on this to stop
 * early. SetParent moves a transform between its parent's child list and its scene's root list,
 * and can keep the world pose while doing so.
 */
#include "engine/Transform.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/World.h"

namespace engine {
namespace {
// fmod keeps the sign of its input, so -90 becomes 270. Adding 360 to a tiny negative value can
// round to exactly 360, which the second check turns into 0.
float Wrap360(float degrees) {
  float d = std::fmod(degrees, 360.f);
  if (d < 0) d += 360.f;
  if (d >= 360.f) d -= 360.f;
  return d;
}
}  // namespace

// The rightmost factor acts first: roll about Z, then pitch about X, then yaw about Y.
// EulerFromQuat inverts exactly this order, so the two must change together. (0, 90, 0) turns +Z
// to +X.
glm::quat QuatFromEuler(glm::vec3 degrees) {
  glm::vec3 r = glm::radians(degrees);
  return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
         glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

// Pitch comes from asin and so lies within 90 degrees of level before wrapping. The angles may
// differ from those that built the rotation: (100, 0, 0) comes back as about (80, 180, 180), the
// same orientation.
glm::vec3 EulerFromQuat(glm::quat q) {
  // R = Ry * Rx * Rz; glm matrices are indexed [column][row].
  glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  // Rounding can push the sine just past 1, where asin would return NaN.
  float sx = std::clamp(-m[2][1], -1.f, 1.f);
  float x = std::asin(sx);
  float y, z;
  if (std::fabs(sx) < 0.99999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Looking straight up or down, yaw and roll turn about the same axis and cannot be told apart,
    // so roll is set to 0 and yaw takes the whole turn.
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0;
  }
  return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

void Transform::MarkDirty() {
  // The stamp moves on each call, even when the transform is already dirty and the walk stops
  // here.
  ++m_changeStamp;
  if (m_dirty) return;  // descendants of a dirty transform are dirty already
  m_dirty = true;
  for (Transform* c : m_children) c->MarkDirty();
}

void Transform::UpdateWorld() const {
  if (!m_dirty) return;
  glm::mat4 local = glm::translate(glm::mat4(1.f), m_localPosition) * glm::mat4_cast(m_localRotation) *
                    glm::scale(glm::mat4(1.f), m_localScale);
  if (m_parent) {
    m_world = m_parent->LocalToWorldMatrix() * local;
    // Rotation is composed separately from the matrix, whose columns also carry scale and so do
    // not give a pure rotation.
    m_worldRotation = m_parent->Rotation() * m_localRotation;
  } else {
    m_world = local;
    m_worldRotation = m_localRotation;
  }
  m_dirty = false;
}

void Transform::SetLocalPosition(glm::vec3 p) {
  m_localPosition = p;
  MarkDirty();
}
void Transform::SetLocalRotation(glm::quat q) {
  m_localRotation = glm::normalize(q);
  MarkDirty();
}
void Transform::SetLocalScale(glm::vec3 s) {
  m_localScale = s;
  MarkDirty();
}
void Transform::SetLocalPositionAndRotation(glm::vec3 p, glm::quat q) {
  m_localPosition = p;
  m_localRotation = glm::normalize(q);
  MarkDirty();
}

// Stores the quaternion as given, since normalizing it again could change its last bits and the
// restored pose would not match the saved one exactly.
void Transform::RestoreLocalPose(glm::vec3 p, glm::quat q) {
  m_localPosition = p;
  m_localRotation = q;
  MarkDirty();
}

const glm::mat4& Transform::LocalToWorldMatrix() const {
  UpdateWorld();
  return m_world;
}

glm::vec3 Transform::Position() const { return glm::vec3(LocalToWorldMatrix()[3]); }

void Transform::SetPosition(glm::vec3 p) {
  if (m_parent)
    SetLocalPosition(glm::vec3(glm::inverse(m_parent->LocalToWorldMatrix()) * glm::vec4(p, 1.f)));
  else
    SetLocalPosition(p);
}

glm::quat Transform::Rotation() const {
  UpdateWorld();
  return m_worldRotation;
}

// World rotation is parent * local, so the parent's inverse goes on the left. Under a parent
// turned 90 degrees about Y, a world turn of 120 is stored as 30.
void Transform::SetRotation(glm::quat q) { SetLocalRotation(m_parent ? glm::inverse(m_parent->Rotation()) * q : q); }

void Transform::SetPositionAndRotation(glm::vec3 p, glm::quat q) {
  SetPosition(p);
  SetRotation(q);
}

// Multiplies scales axis by axis and ignores rotation, so under a rotated, unevenly scaled parent
// it only approximates the real stretch.
glm::vec3 Transform::LossyScale() const { return m_parent ? m_parent->LossyScale() * m_localScale : m_localScale; }

glm::vec3 Transform::TransformPoint(glm::vec3 p) const { return glm::vec3(LocalToWorldMatrix() * glm::vec4(p, 1.f)); }
glm::vec3 Transform::InverseTransformPoint(glm::vec3 p) const {
  return glm::vec3(glm::inverse(LocalToWorldMatrix()) * glm::vec4(p, 1.f));
}
glm::vec3 Transform::TransformVector(glm::vec3 v) const { return glm::vec3(LocalToWorldMatrix() * glm::vec4(v, 0.f)); }

void Transform::SetForward(glm::vec3 direction) {
  if (glm::dot(direction, direction) < 1e-12f) return;
  glm::vec3 d = glm::normalize(direction);
  glm::vec3 up(0, 1, 0);
  // Close to vertical, the cross product with +Y would nearly vanish. The substitute is -Z when
  // facing up and +Z when facing down, which keeps right at +X in both cases.
  if (std::fabs(glm::dot(d, up)) > 0.9999f) up = glm::vec3(0, 0, d.y > 0 ? -1 : 1);
  // Columns right, up, forward with forward = +Z.
  glm::vec3 right = glm::normalize(glm::cross(up, d));
  glm::vec3 realUp = glm::cross(d, right);
  SetRotation(glm::quat_cast(glm::mat3(right, realUp, d)));
}

// A target closer than about 1e-6 leaves the rotation alone, and a zero worldUp means +Y. When the
// view runs along the up vector, SetForward chooses another up.
void Transform::LookAt(glm::vec3 worldTarget, glm::vec3 worldUp) {
  glm::vec3 d = worldTarget - Position();
  if (glm::dot(d, d) < 1e-12f) return;
  d = glm::normalize(d);
  glm::vec3 up = glm::dot(worldUp, worldUp) > 0 ? glm::normalize(worldUp) : glm::vec3(0, 1, 0);
  if (std::fabs(glm::dot(d, up)) > 0.9999f) {
    SetForward(d);
    return;
  }
  glm::vec3 right = glm::normalize(glm::cross(up, d));
  glm::vec3 realUp = glm::cross(d, right);
  SetRotation(glm::quat_cast(glm::mat3(right, realUp, d)));
}

void Transform::Rotate(glm::vec3 eulerDegrees, Space relativeTo) {
  glm::quat r = QuatFromEuler(eulerDegrees);
  // Multiplying on the right turns about the transform's own axes; on the left, about the world's.
  if (relativeTo == Space::Self)
    SetLocalRotation(m_localRotation * r);
  else
    SetRotation(r * Rotation());
}

void Transform::Rotate(glm::vec3 axis, float degrees, Space relativeTo) {
  if (glm::dot(axis, axis) < 1e-12f) return;
  glm::quat r = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
  if (relativeTo == Space::Self)
    SetLocalRotation(m_localRotation * r);
  else
    SetRotation(r * Rotation());
}

void Transform::RotateAround(glm::vec3 worldPoint, glm::vec3 axis, float degrees) {
  if (glm::dot(axis, axis) < 1e-12f) return;
  glm::quat r = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
  // Swings the offset from the pivot, then turns the transform by the same amount so it keeps its
  // side to the pivot. 90 degrees about Y at the origin takes (1, 0, 0) to (0, 0, -1).
  SetPosition(worldPoint + r * (Position() - worldPoint));
  SetRotation(r * Rotation());
}

void Transform::Translate(glm::vec3 offset, Space relativeTo) {
  SetPosition(Position() + (relativeTo == Space::Self ? TransformDirection(offset) : offset));
}

// Roots have no parent to list them, so their order lives in the scene.
std::vector<Transform*>& Transform::SiblingList() const {
  return m_parent ? m_parent->m_children : m_gameObject->GetScene().m_roots;
}

Transform& Transform::Root() {
  Transform* t = this;
  while (t->m_parent) t = t->m_parent;
  return *t;
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= ChildCount()) return nullptr;
  return m_children[static_cast<size_t>(index)];
}

int Transform::GetSiblingIndex() const {
  const auto& list = SiblingList();
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? 0 : static_cast<int>(it - list.begin());
}

void Transform::SetSiblingIndex(int index) {
  auto& list = SiblingList();
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  list.erase(it);
  // The index counts positions after removal: moving A to 1 in A, B, C gives B, A, C. Values out
  // of range go to the nearest end.
  size_t at = static_cast<size_t>(std::clamp(index, 0, static_cast<int>(list.size())));
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), this);
}

Transform* Transform::Find(std::string_view name) const {
  size_t slash = name.find('/');
  std::string_view head = name.substr(0, slash);
  for (Transform* c : m_children) {
    if (c->m_gameObject->Name() != head) continue;
    if (slash == std::string_view::npos) return c;
    // A failed deeper search goes on to the next child, so "arm/hand" is found even if only the
    // second "arm" has a "hand".
    if (Transform* deeper = c->Find(name.substr(slash + 1))) return deeper;
  }
  return nullptr;
}

// Counts a transform as a child of itself, which is how SetParent also refuses to make a transform
// its own parent.
bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->m_parent)
    if (t == &ancestor) return true;
  return false;
}

void Transform::DetachChildren() {
  while (!m_children.empty()) m_children.back()->SetParent(nullptr, true);
}

// Returns false, changing nothing, when the new parent lies in this transform's own subtree, since
// that would form a loop. Without worldPositionStays the local values are kept, so the world pose
// follows the new parent.
bool Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == m_parent) return true;
  if (parent && parent->IsChildOf(*this)) return false;

  // The world pose must be read before relinking, while the old parent still defines it.
  glm::vec3 position = Position();
  glm::quat rotation = Rotation();
  glm::vec3 scale = LossyScale();

  World& world = m_gameObject->GetWorld();
  if (m_parent) {
    auto& list = m_parent->m_children;
    list.erase(std::find(list.begin(), list.end(), this));
  } else {
    world.RemoveRoot(*this);
  }
  m_parent = parent;
  if (parent) {
    parent->m_children.push_back(this);
    Scene& scene = parent->m_gameObject->GetScene();
    // A child belongs to its parent's scene, so the whole subtree moves along; a detached
    // transform becomes a root of the scene it is already in.
    if (&scene != &m_gameObject->GetScene()) m_gameObject->SetSceneRecursive(scene);
  } else {
    world.AddRoot(m_gameObject->GetScene(), *this);
  }

  m_dirty = false;  // force the whole subtree to be marked again below
  MarkDirty();
  if (worldPositionStays) {
    glm::vec3 parentScale = parent ? parent->LossyScale() : glm::vec3(1.f);
    // World scale 2 under a parent of scale 4 becomes local 0.5. An axis where the parent's scale
    // is 0 keeps the world value to avoid dividing by zero.
    for (int i = 0; i < 3; ++i) scale[i] = parentScale[i] != 0.f ? scale[i] / parentScale[i] : scale[i];
    m_localScale = scale;
    SetRotation(rotation);
    SetPosition(position);
  }
  m_gameObject->RefreshHierarchy();
  return true;
}

}  // namespace engine
