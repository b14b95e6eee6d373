/*
 * Animates object poses and plain floats over time. A starter appends a record and returns a
 * handle holding just the service pointer and an id, so handle calls look the record up again and
 * do nothing once it is dead. Update counts down the delay, captures the start value, turns
 * elapsed time into an eased fraction and writes the result through Apply, while NextPass sets up
 * the following loop. Tweens added during Update wait in m_incoming, which keeps references into
 * m_tweens valid while setters and callbacks run. Ended tweens are just marked dead, and Update
 * erases them after its pass.
 */
#include "engine/Tween.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/World.h"

namespace engine {
namespace {
constexpr float kPi = 3.14159265358979f;
// With this value OutBack peaks at about 1.1, near t = 0.58, before it settles back to 1.
constexpr float kBack = 1.70158f;  // overshoot of the back curves

// Joins four parabolas of equal steepness. Since n is d squared, the first reaches 1 at t = 1/d;
// the others dip to 0.75, 0.9375 and 0.984375 halfway and return to 1. For t = 0.5 the second
// branch shifts t to about -0.0455 and gives 0.0156 + 0.75 = 0.7656.
float OutBounce(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}
}  // namespace

// The input is clamped but the result is not: back and elastic curves leave [0, 1] on the way, so
// whatever consumes the fraction has to cope with values below 0 and above 1.
float EaseValue(Ease ease, float t) {
  t = std::clamp(t, 0.f, 1.f);
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.f) / 2;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1 - std::pow(1 - t, 3.f);
    case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.f) / 2;
    case Ease::InSine: return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine: return std::sin(t * kPi / 2);
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
    case Ease::InBack: return (kBack + 1) * t * t * t - kBack * t * t;
    case Ease::OutBack: {
      float u = t - 1;
      return 1 + (kBack + 1) * u * u * u + kBack * u * u;
    }
    case Ease::InOutBack: {
      // Both halves meet at 0.5: at t = 0.5 the second branch is (1 * (-(c + 1) + c) + 2) / 2 =
      // 0.5.
      constexpr float c = kBack * 1.525f;
      return t < 0.5f ? (std::pow(2 * t, 2.f) * ((c + 1) * 2 * t - c)) / 2
                      : (std::pow(2 * t - 2, 2.f) * ((c + 1) * (t * 2 - 2) + c) + 2) / 2;
    }
    case Ease::InElastic:
      // The formula misses the start slightly: at t = 0 it would give about -0.0005 (-2^-10 times
      // the sine of 150 degrees), so the ends are returned exactly.
      if (t == 0 || t == 1) return t;
      return -std::pow(2.f, 10 * t - 10) * std::sin((t * 10 - 10.75f) * (2 * kPi / 3));
    case Ease::OutElastic:
      if (t == 0 || t == 1) return t;
      return std::pow(2.f, -10 * t) * std::sin((t * 10 - 0.75f) * (2 * kPi / 3)) + 1;
    case Ease::InOutElastic: {
      if (t == 0 || t == 1) return t;
      constexpr float c = 2 * kPi / 4.5f;
      return t < 0.5f ? -(std::pow(2.f, 20 * t - 10) * std::sin((20 * t - 11.125f) * c)) / 2
                      : (std::pow(2.f, -20 * t + 10) * std::sin((20 * t - 11.125f) * c)) / 2 + 1;
    }
    // The bounce-in is the bounce-out turned around in both time and value. InOutBounce squeezes
    // one of each into half the range, so t = 0.25 gives (1 - OutBounce(0.5)) / 2, about 0.117.
    case Ease::InBounce: return 1 - OutBounce(1 - t);
    case Ease::OutBounce: return OutBounce(t);
    case Ease::InOutBounce: return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
  }
  return t;
}

// ---- handle

TweenHandle& TweenHandle::SetEase(Ease ease) {
  if (auto* t = m_service->FindTween(m_id)) t->ease = ease;
  return *this;
}
TweenHandle& TweenHandle::SetDelay(float seconds) {
  // A delay set on a tween already under way holds it at its present progress until the delay has
  // run out, because Update skips it without touching elapsed.
  if (auto* t = m_service->FindTween(m_id)) t->delay = std::max(0.f, seconds);
  return *this;
}
TweenHandle& TweenHandle::SetLoops(int loops, LoopType type) {
  if (auto* t = m_service->FindTween(m_id)) {
    // Any negative count is stored as -1, which Update reads as endless, and 0 becomes a single
    // pass.
    t->loops = loops < 0 ? -1 : std::max(1, loops);
    t->loopType = type;
  }
  return *this;
}
TweenHandle& TweenHandle::SetUnscaled(bool unscaled) {
  if (auto* t = m_service->FindTween(m_id)) t->unscaled = unscaled;
  return *this;
}
TweenHandle& TweenHandle::OnComplete(std::function<void()> callback) {
  if (auto* t = m_service->FindTween(m_id)) t->onComplete = std::move(callback);
  return *this;
}
TweenHandle& TweenHandle::From(glm::vec3 value) {
  if (auto* t = m_service->FindTween(m_id)) {
    // Marking the start as captured stops Capture from overwriting it with the object's own value.
    // The overload must suit the tween: rotations read fromRot, the other kinds read from.
    t->from = value;
    t->captured = true;
  }
  return *this;
}
TweenHandle& TweenHandle::From(glm::quat value) {
  if (auto* t = m_service->FindTween(m_id)) {
    // Stored as given, whereas the starters normalise their target rotation, so pass a unit
    // quaternion.
    t->fromRot = value;
    t->captured = true;
  }
  return *this;
}
TweenHandle& TweenHandle::From(float value) {
  if (auto* t = m_service->FindTween(m_id)) {
    // Fills the three components alike: MoveLocalY and Value read x, and a scale tween gets a
    // uniform start.
    t->from = glm::vec3(value);
    t->captured = true;
  }
  return *this;
}

// ---- service

TweenHandle TweenService::Add(GameObject* go, Kind kind, float duration) {
  Tween t;
  t.id = TweenId{m_nextId++};
  t.kind = kind;
  t.target = Ref<GameObject>(go);
  // Tells a tween that was started without an object from one whose object has since been
  // destroyed; Update drops just the latter.
  t.bound = go != nullptr;
  // A negative, infinite or NaN duration becomes 0, and such a tween jumps to its end on the first
  // Update after its delay.
  t.duration = std::isfinite(duration) ? std::max(0.f, duration) : 0.f;
  // Tweens started from callbacks during Update join after the pass.
  auto& list = m_updating ? m_incoming : m_tweens;
  // Growing m_tweens during Update could reallocate it under the reference Update holds to the
  // current tween.
  list.push_back(std::move(t));
  return TweenHandle(this, list.back().id);
}

// Picks the list by the same flag as Add, so it must be called straight after Add, before another
// tween is started.
TweenService::Tween& TweenService::Last() { return m_updating ? m_incoming.back() : m_tweens.back(); }

TweenHandle TweenService::Move(GameObject& go, glm::vec3 to, float duration) {
  TweenHandle h = Add(&go, Kind::Move, duration);
  Last().to = to;
  return h;
}
TweenHandle TweenService::MoveLocal(GameObject& go, glm::vec3 to, float duration) {
  TweenHandle h = Add(&go, Kind::MoveLocal, duration);
  Last().to = to;
  return h;
}
TweenHandle TweenService::MoveLocalY(GameObject& go, float to, float duration) {
  TweenHandle h = Add(&go, Kind::MoveLocalY, duration);
  Last().to = glm::vec3(to);
  return h;
}
TweenHandle TweenService::Rotate(GameObject& go, glm::quat to, float duration) {
  TweenHandle h = Add(&go, Kind::Rotate, duration);
  Last().toRot = glm::normalize(to);
  return h;
}
TweenHandle TweenService::RotateLocal(GameObject& go, glm::quat to, float duration) {
  TweenHandle h = Add(&go, Kind::RotateLocal, duration);
  Last().toRot = glm::normalize(to);
  return h;
}
TweenHandle TweenService::RotateAround(GameObject& go, glm::vec3 axis, float degrees, float duration, Space space) {
  TweenHandle h = Add(&go, Kind::RotateAround, duration);
  Tween& t = Last();
  // For this kind, to holds the unit axis rather than a destination. A zero axis cannot be
  // normalised and falls back to +Y.
  t.to = glm::dot(axis, axis) > 0 ? glm::normalize(axis) : glm::vec3(0, 1, 0);
  t.degrees = degrees;
  t.space = space;
  return h;
}
TweenHandle TweenService::Scale(GameObject& go, glm::vec3 to, float duration) {
  TweenHandle h = Add(&go, Kind::Scale, duration);
  Last().to = to;
  return h;
}
TweenHandle TweenService::ScaleWorld(GameObject& go, glm::vec3 to, float duration) {
  TweenHandle h = Add(&go, Kind::ScaleWorld, duration);
  Last().to = to;
  return h;
}
TweenHandle TweenService::Value(GameObject* go, float from, float to, float duration,
                                std::function<void(float)> setter) {
  TweenHandle h = Add(go, Kind::Value, duration);
  Tween& t = Last();
  t.from = glm::vec3(from);
  t.to = glm::vec3(to);
  // The start is given here, so Capture has nothing to read. A non-null object just ties the
  // tween's life to it.
  t.captured = true;
  t.setter = std::move(setter);
  return h;
}

TweenService::Tween* TweenService::FindTween(TweenId id) {
  return const_cast<Tween*>(static_cast<const TweenService*>(this)->FindTween(id));
}
// Skips dead records, which stay in the lists until Update ends, so a cancelled or finished id
// counts as gone at once. The pointer holds until the lists next change.
const TweenService::Tween* TweenService::FindTween(TweenId id) const {
  for (const auto* list : {&m_tweens, &m_incoming})
    for (auto& t : *list)
      if (t.id == id && !t.dead) return &t;
  return nullptr;
}

void TweenService::Cancel(TweenId id) {
  // Marking instead of erasing lets setters and callbacks cancel tweens while Update walks the
  // list.
  if (Tween* t = FindTween(id)) t->dead = true;
}

void TweenService::CancelAll(const GameObject& go) {
  Ref<GameObject> ref(const_cast<GameObject*>(&go));
  for (auto* list : {&m_tweens, &m_incoming})
    for (auto& t : *list)
      if (t.bound && t.target == ref) t.dead = true;
}

bool TweenService::IsActive(TweenId id) const { return FindTween(id) != nullptr; }

size_t TweenService::Count() const {
  size_t n = 0;
  for (const auto* list : {&m_tweens, &m_incoming})
    for (auto& t : *list) n += t.dead ? 0 : 1;
  return n;
}

// Runs when the delay has ended, so a delayed tween starts from wherever its object is by then.
// RotateAround takes the local rotation for both spaces because Apply writes a local rotation in
// either case.
void TweenService::Capture(Tween& t, GameObject* go) {
  if (t.captured || !go) return;
  Transform& tr = go->GetTransform();
  switch (t.kind) {
    case Kind::Move: t.from = tr.Position(); break;
    case Kind::MoveLocal: t.from = tr.LocalPosition(); break;
    case Kind::MoveLocalY: t.from = glm::vec3(tr.LocalPosition().y); break;
    case Kind::Rotate: t.fromRot = tr.Rotation(); break;
    case Kind::RotateLocal: t.fromRot = tr.LocalRotation(); break;
    case Kind::RotateAround: t.fromRot = tr.LocalRotation(); break;
    case Kind::Scale: t.from = tr.LocalScale(); break;
    case Kind::ScaleWorld: t.from = tr.LossyScale(); break;
    case Kind::Value: break;
  }
  t.captured = true;
}

void TweenService::Apply(Tween& t, GameObject* go, float e) {
  // Handled before the object check, since a value tween may have no object.
  if (t.kind == Kind::Value) {
    if (t.setter) t.setter(t.from.x + (t.to.x - t.from.x) * e);
    return;
  }
  if (!go) return;
  Transform& tr = go->GetTransform();
  glm::vec3 v = t.from + (t.to - t.from) * e;
  switch (t.kind) {
    case Kind::Move: tr.SetPosition(v); break;
    case Kind::MoveLocal: tr.SetLocalPosition(v); break;
    case Kind::MoveLocalY: {
      // Reads the position afresh each time so that x and z can be moved by other code or another
      // tween meanwhile.
      glm::vec3 p = tr.LocalPosition();
      p.y = v.x;
      tr.SetLocalPosition(p);
      break;
    }
    // Slerp takes the shorter way round, so turns of more than 180 degrees need RotateAround,
    // which scales the angle itself.
    case Kind::Rotate: tr.SetRotation(glm::slerp(t.fromRot, t.toRot, e)); break;
    case Kind::RotateLocal: tr.SetLocalRotation(glm::slerp(t.fromRot, t.toRot, e)); break;
    case Kind::RotateAround: {
      glm::quat r = glm::angleAxis(glm::radians(t.degrees * e), t.to);
      if (t.space == Space::Self) {
        // Multiplying on the right turns the object about its own axis as it stood at the start of
        // the pass.
        tr.SetLocalRotation(t.fromRot * r);
      } else {
        // About a world axis: convert it into the parent's frame.
        Transform* parent = tr.Parent();
        glm::quat parentRot = parent ? parent->Rotation() : glm::quat(1, 0, 0, 0);
        // Local = inverse(parent) * world, so a world axis has to be turned back by the parent's
        // rotation. With the parent turned 90 degrees about +Y, world +X becomes local +Z. Reading
        // the parent each time keeps the axis fixed in the world while the parent turns.
        glm::vec3 axis = glm::inverse(parentRot) * t.to;
        tr.SetLocalRotation(glm::angleAxis(glm::radians(t.degrees * e), axis) * t.fromRot);
      }
      break;
    }
    case Kind::Scale: tr.SetLocalScale(v); break;
    case Kind::ScaleWorld: {
      glm::vec3 parentScale = tr.Parent() ? tr.Parent()->LossyScale() : glm::vec3(1.f);
      // Divides out the parent's scale: a world size of 2 under a parent scaled by 4 needs a local
      // 0.5. An axis the parent scales to 0 keeps the undivided value.
      for (int i = 0; i < 3; ++i) v[i] = parentScale[i] != 0 ? v[i] / parentScale[i] : v[i];
      tr.SetLocalScale(v);
      break;
    }
    case Kind::Value: break;
  }
}

// Must follow the Apply call that sets the pass's end value: an incremental RotateAround takes the
// object's rotation at that moment as its next start.
void TweenService::NextPass(Tween& t, GameObject* go) {
  switch (t.loopType) {
    case LoopType::Restart: break;
    case LoopType::PingPong: t.reversed = !t.reversed; break;
    case LoopType::Incremental:
      // The next pass starts where this one ended and goes as far again.
      if (t.kind == Kind::RotateAround) {
        if (go) t.fromRot = go->GetTransform().LocalRotation();
      } else if (t.kind == Kind::Rotate || t.kind == Kind::RotateLocal) {
        // The delta leads from the old start to the old end; applying it once more to the end
        // gives the next target. Renormalising stops rounding errors from building up over many
        // passes.
        glm::quat delta = t.toRot * glm::inverse(t.fromRot);
        t.fromRot = t.toRot;
        t.toRot = glm::normalize(delta * t.toRot);
      } else {
        // A move from 0 to 2 becomes one from 2 to 4, then from 4 to 6.
        glm::vec3 step = t.to - t.from;
        t.from = t.to;
        t.to += step;
      }
      break;
  }
}

void TweenService::Update(float scaledDt, float unscaledDt) {
  m_updating = true;
  size_t n = m_tweens.size();
  for (size_t i = 0; i < n; ++i) {
    if (m_tweens[i].dead) continue;
    GameObject* go = m_tweens[i].target.Get();
    if (m_tweens[i].bound && !go) {
      m_tweens[i].dead = true;  // its object is gone
      continue;
    }
    Tween& t = m_tweens[i];
    float dt = t.unscaled ? unscaledDt : scaledDt;
    if (t.delay > 0) {
      // Time beyond the delay counts towards the tween: with 0.1 s of delay left and a step of
      // 0.25 s, it starts 0.15 s in.
      t.delay -= dt;
      if (t.delay > 0) continue;
      dt = -t.delay;
      t.delay = 0;
    }
    Capture(t, go);
    t.elapsed += dt;
    bool finished = false;
    // One long step may finish several passes. With a duration of 1, endless loops and 2.5 s
    // elapsed, two passes end here and 0.5 s remains for the third.
    while (t.duration <= 0 || t.elapsed >= t.duration) {
      ++t.passesDone;
      if (t.loops >= 0 && t.passesDone >= t.loops) {
        finished = true;
        break;
      }
      if (t.duration <= 0) {  // an endless zero-length tween would spin here forever
        finished = true;
        break;
      }
      // Lands exactly on the pass's end value, without easing, before the next pass is prepared.
      Apply(t, go, t.reversed ? 0.f : 1.f);
      t.elapsed -= t.duration;
      NextPass(t, go);
    }
    if (finished) {
      Apply(t, go, t.reversed ? 0.f : 1.f);
      // Set before the callback, so inside it IsActive is already false for this tween.
      t.dead = true;
      if (t.onComplete) {
        auto callback = std::move(t.onComplete);
        callback();  // may add tweens; `t` is not used after this
      }
      continue;
    }
    float p = t.elapsed / t.duration;
    // A reversed pass runs the same curve backwards, so an ease-in on the way out becomes an
    // ease-out on the way back.
    Apply(t, go, EaseValue(t.ease, t.reversed ? 1 - p : p));
  }
  m_updating = false;
  m_tweens.erase(std::remove_if(m_tweens.begin(), m_tweens.end(), [](const Tween& t) { return t.dead; }),
                 m_tweens.end());
  for (auto& t : m_incoming)
    if (!t.dead) m_tweens.push_back(std::move(t));
  m_incoming.clear();
}

TweenService& Tween::Service() { return World::Instance().Tweens(); }

}  // namespace engine
