#pragma once
// Transform: position, rotation and scale of a GameObject relative to its parent, and the ordered
// list of its children. Every GameObject has exactly one, as a member (go.GetTransform()).
// Axes: +X right, +Y up, +Z forward. Euler angles are degrees applied Z, then X, then Y.
//   LocalPosition/SetLocalPosition, LocalRotation, LocalScale, LocalEulerAngles
//   Position/SetPosition (world), Rotation/SetRotation, EulerAngles, LossyScale
//   SetParent(parent, worldPositionStays = true), Parent(), Root(), ChildCount(), GetChild(i)
//   GetSiblingIndex/SetSiblingIndex/SetAsFirstSibling/SetAsLastSibling, Find("a" or "a/b")
//   Forward()/Right()/Up(), LocalToWorldMatrix(), TransformPoint/InverseTransformPoint,
//   TransformDirection/InverseTransformDirection, LookAt, Rotate(eulerDegrees), Translate
// World matrices are cached and recomputed when the transform or an ancestor changed.
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

class GameObject;

enum class Space { Self, World };

// Rotation from Euler angles in degrees (Z, then X, then Y) and back (each in [0, 360)).
glm::quat QuatFromEuler(glm::vec3 degrees);
glm::vec3 EulerFromQuat(glm::quat q);

class Transform {
 public:
  explicit Transform(GameObject& owner) : m_gameObject(&owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& GetGameObject() const { return *m_gameObject; }

  glm::vec3 LocalPosition() const { return m_localPosition; }
  void SetLocalPosition(glm::vec3 p);
  glm::quat LocalRotation() const { return m_localRotation; }
  void SetLocalRotation(glm::quat q);
  glm::vec3 LocalScale() const { return m_localScale; }
  void SetLocalScale(glm::vec3 s);
  glm::vec3 LocalEulerAngles() const { return EulerFromQuat(m_localRotation); }
  void SetLocalEulerAngles(glm::vec3 degrees) { SetLocalRotation(QuatFromEuler(degrees)); }
  void SetLocalPositionAndRotation(glm::vec3 p, glm::quat q);
  // Puts back a local pose read from LocalPosition()/LocalRotation(), bit for bit (the rotation is
  // not normalised again): for a pose changed only for a while, such as while drawing.
  void RestoreLocalPose(glm::vec3 p, glm::quat q);

  glm::vec3 Position() const;
  void SetPosition(glm::vec3 p);
  glm::quat Rotation() const;
  void SetRotation(glm::quat q);
  glm::vec3 EulerAngles() const { return EulerFromQuat(Rotation()); }
  void SetEulerAngles(glm::vec3 degrees) { SetRotation(QuatFromEuler(degrees)); }
  void SetPositionAndRotation(glm::vec3 p, glm::quat q);
  // Product of the scales up the chain; exact without rotated non-uniform scale in between.
  glm::vec3 LossyScale() const;

  // Refuses (returns false) to make an object its own ancestor. The object moves into the
  // parent's scene. With worldPositionStays the world pose is kept, else the local pose.
  bool SetParent(Transform* parent, bool worldPositionStays = true);
  Transform* Parent() const { return m_parent; }
  Transform& Root();
  int ChildCount() const { return static_cast<int>(m_children.size()); }
  Transform* GetChild(int index) const;  // nullptr when out of range
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);  // clamped to the sibling range
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
  // Direct child by exact name; "a/b" walks down a path.
  Transform* Find(std::string_view name) const;
  bool IsChildOf(const Transform& ancestor) const;  // true for itself too
  void DetachChildren();

  glm::vec3 Forward() const { return Rotation() * glm::vec3(0, 0, 1); }
  glm::vec3 Right() const { return Rotation() * glm::vec3(1, 0, 0); }
  glm::vec3 Up() const { return Rotation() * glm::vec3(0, 1, 0); }
  void SetForward(glm::vec3 direction);

  const glm::mat4& LocalToWorldMatrix() const;
  glm::mat4 WorldToLocalMatrix() const { return glm::inverse(LocalToWorldMatrix()); }
  glm::vec3 TransformPoint(glm::vec3 p) const;
  glm::vec3 InverseTransformPoint(glm::vec3 p) const;
  glm::vec3 TransformDirection(glm::vec3 d) const { return Rotation() * d; }
  glm::vec3 InverseTransformDirection(glm::vec3 d) const { return glm::inverse(Rotation()) * d; }
  glm::vec3 TransformVector(glm::vec3 v) const;

  void LookAt(glm::vec3 worldTarget, glm::vec3 worldUp = glm::vec3(0, 1, 0));
  void LookAt(const Transform& target, glm::vec3 worldUp = glm::vec3(0, 1, 0)) { LookAt(target.Position(), worldUp); }
  void Rotate(glm::vec3 eulerDegrees, Space relativeTo = Space::Self);
  void Rotate(glm::vec3 axis, float degrees, Space relativeTo = Space::Self);
  void RotateAround(glm::vec3 worldPoint, glm::vec3 axis, float degrees);
  void Translate(glm::vec3 offset, Space relativeTo = Space::Self);

  // Increases whenever this transform's world pose may have changed (for caches in renderers).
  uint64_t ChangeStamp() const { return m_changeStamp; }

 private:
  friend class GameObject;
  friend class World;

  void MarkDirty();
  void UpdateWorld() const;
  std::vector<Transform*>& SiblingList() const;

  GameObject* m_gameObject;
  Transform* m_parent = nullptr;
  std::vector<Transform*> m_children;
  glm::vec3 m_localPosition{0.f};
  glm::quat m_localRotation{1.f, 0.f, 0.f, 0.f};
  glm::vec3 m_localScale{1.f};
  mutable glm::mat4 m_world{1.f};
  mutable glm::quat m_worldRotation{1.f, 0.f, 0.f, 0.f};
  mutable bool m_dirty = false;
  uint64_t m_changeStamp = 0;
};

}  // namespace engine
