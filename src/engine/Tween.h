#pragma once
// Tweens: move, rotate and scale objects over time with easing curves (Penner's equations).
//   Tween::Scale(go, glm::vec3(0.8f), 0.3f).SetEase(Ease::OutBack).OnComplete([] { ... });
//   Tween::RotateAround(go, {0, 1, 0}, 90.f, 5.f).SetLoops(-1, LoopType::Incremental);
//   Tween::MoveLocalY(go, 1.5f, 2.f).SetLoops(-1, LoopType::PingPong);
// Starters: Move/MoveLocal/MoveLocalY, Rotate/RotateLocal (to a rotation), RotateAround (by an
// angle about an axis), Scale (local) / ScaleWorld, Value (a float handed to a setter).
// A tween starts from the object's value when its delay ends (From() overrides), uses scaled time
// unless SetUnscaled(), and is dropped without its callback when its object is destroyed or it
// is cancelled (Cancel(id), CancelAll(go)). Loops: 1 = once, n passes, -1 forever.
// The World's TweenService advances tweens once a frame, after routines and before LateUpdate.
#include <cstdint>
#include <functional>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/Ref.h"
#include "engine/Transform.h"

namespace engine {

class GameObject;
class TweenService;

enum class Ease {
  Linear,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InSine,
  OutSine,
  InOutSine,
  InBack,
  OutBack,
  InOutBack,
  InElastic,
  OutElastic,
  InOutElastic,
  InBounce,
  OutBounce,
  InOutBounce,
};

// The eased fraction for t in [0, 1] (t is clamped). Every curve gives 0 at 0 and 1 at 1.
float EaseValue(Ease ease, float t);

enum class LoopType {
  Restart,      // each pass starts again from the start value
  PingPong,     // passes alternate direction
  Incremental,  // each pass continues from where the last one ended
};

struct TweenId {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  friend bool operator==(TweenId, TweenId) = default;
};

// Returned by the starters to configure a tween fluently; harmless once the tween has ended.
class TweenHandle {
 public:
  TweenHandle(TweenService* service, TweenId id) : m_service(service), m_id(id) {}
  TweenHandle& SetEase(Ease ease);
  TweenHandle& SetDelay(float seconds);
  TweenHandle& SetLoops(int loops, LoopType type = LoopType::Restart);
  TweenHandle& SetUnscaled(bool unscaled = true);
  TweenHandle& OnComplete(std::function<void()> callback);
  TweenHandle& From(glm::vec3 value);  // start value of a move or scale
  TweenHandle& From(glm::quat value);  // start value of a rotation
  TweenHandle& From(float value);      // start value of a MoveLocalY
  TweenId Id() const { return m_id; }
  operator TweenId() const { return m_id; }

 private:
  TweenService* m_service;
  TweenId m_id;
};

class TweenService {
 public:
  TweenHandle Move(GameObject& go, glm::vec3 to, float duration);
  TweenHandle MoveLocal(GameObject& go, glm::vec3 to, float duration);
  TweenHandle MoveLocalY(GameObject& go, float to, float duration);
  TweenHandle Rotate(GameObject& go, glm::quat to, float duration);
  TweenHandle RotateLocal(GameObject& go, glm::quat to, float duration);
  TweenHandle RotateAround(GameObject& go, glm::vec3 axis, float degrees, float duration, Space space = Space::Self);
  TweenHandle Scale(GameObject& go, glm::vec3 to, float duration);
  TweenHandle ScaleWorld(GameObject& go, glm::vec3 to, float duration);
  // Not bound to an object when go is null.
  TweenHandle Value(GameObject* go, float from, float to, float duration, std::function<void(float)> setter);

  void Cancel(TweenId id);
  void CancelAll(const GameObject& go);
  bool IsActive(TweenId id) const;
  size_t Count() const;

  void Update(float scaledDt, float unscaledDt);

 private:
  friend class TweenHandle;
  enum class Kind { Move, MoveLocal, MoveLocalY, Rotate, RotateLocal, RotateAround, Scale, ScaleWorld, Value };
  struct Tween {
    TweenId id;
    Kind kind;
    Ref<GameObject> target;
    bool bound = true;
    glm::vec3 from{0.f}, to{0.f};
    glm::quat fromRot{1, 0, 0, 0}, toRot{1, 0, 0, 0};
    float degrees = 0;
    Space space = Space::Self;
    float duration = 0;  // s
    float delay = 0;     // s
    float elapsed = 0;   // s into the current pass
    Ease ease = Ease::Linear;
    int loops = 1;
    int passesDone = 0;
    LoopType loopType = LoopType::Restart;
    bool reversed = false;
    bool unscaled = false;
    bool captured = false;
    bool dead = false;
    std::function<void()> onComplete;
    std::function<void(float)> setter;
  };

  TweenHandle Add(GameObject* go, Kind kind, float duration);
  Tween* FindTween(TweenId id);
  const Tween* FindTween(TweenId id) const;
  void Capture(Tween& t, GameObject* go);
  void Apply(Tween& t, GameObject* go, float eased);
  void NextPass(Tween& t, GameObject* go);

  Tween& Last();

  std::vector<Tween> m_tweens;
  std::vector<Tween> m_incoming;  // started during Update
  uint64_t m_nextId = 1;
  bool m_updating = false;
};

// Shorthands on the current World's service.
class Tween {
 public:
  static TweenService& Service();
  static TweenHandle Move(GameObject& go, glm::vec3 to, float duration) { return Service().Move(go, to, duration); }
  static TweenHandle MoveLocal(GameObject& go, glm::vec3 to, float duration) {
    return Service().MoveLocal(go, to, duration);
  }
  static TweenHandle MoveLocalY(GameObject& go, float to, float duration) {
    return Service().MoveLocalY(go, to, duration);
  }
  static TweenHandle Rotate(GameObject& go, glm::quat to, float duration) { return Service().Rotate(go, to, duration); }
  static TweenHandle RotateLocal(GameObject& go, glm::quat to, float duration) {
    return Service().RotateLocal(go, to, duration);
  }
  static TweenHandle RotateAround(GameObject& go, glm::vec3 axis, float degrees, float duration,
                                  Space space = Space::Self) {
    return Service().RotateAround(go, axis, degrees, duration, space);
  }
  static TweenHandle Scale(GameObject& go, glm::vec3 to, float duration) { return Service().Scale(go, to, duration); }
  static TweenHandle ScaleWorld(GameObject& go, glm::vec3 to, float duration) {
    return Service().ScaleWorld(go, to, duration);
  }
  static TweenHandle Value(GameObject* go, float from, float to, float duration, std::function<void(float)> setter) {
    return Service().Value(go, from, to, duration, std::move(setter));
  }
  static void Cancel(TweenId id) { Service().Cancel(id); }
  static void CancelAll(const GameObject& go) { Service().CancelAll(go); }
  static bool IsActive(TweenId id) { return Service().IsActive(id); }
};

}  // namespace engine
