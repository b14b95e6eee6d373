#include "world/props/FixedLensFlare.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/Transform.h"
#include "engine/World.h"
#include "engine/render/LensFlare.h"

namespace world {
namespace {

// The band is compared in double precision: 4 / 5 in single precision lies just above 0.8 and is
// written.
constexpr double kMinWritten = 0.8;
constexpr double kMaxWritten = 2.0;

// To the nearest whole number, halves to the even one (the default rounding mode).
float RoundHalfEven(float v) { return std::nearbyint(v); }

}  // namespace

void FixedLensFlare::Start() {
  if (!headlightFlare) headlightFlare = GetGameObject().GetComponent<engine::LensFlare>();
}

void FixedLensFlare::Update() {
  if (!cameraMain) cameraMain = GetGameObject().GetWorld().FindWithTag(kMainCameraTag);
  const engine::GameObject* viewer = cameraMain.Get();
  engine::LensFlare* flare = headlightFlare.Get();
  if (!viewer || !flare) return;
  const engine::Transform& t = GetTransform();
  const glm::vec3 v = t.Position() - viewer->GetTransform().Position();
  const float d = RoundHalfEven(glm::length(v));
  distance = d;
  // On the viewer: no brightness to speak of, and no direction to take an angle from.
  if (d <= 0.f) return;
  brightness = BrightnessMultiplier / d;
  const glm::vec3 f = t.Forward();
  const glm::vec3 r = glm::cross(glm::vec3(0.f, 1.f, 0.f), f);
  const float cosine = glm::clamp(glm::dot(glm::normalize(v), f), -1.f, 1.f);
  float angle = glm::degrees(std::acos(cosine));
  if (glm::dot(v, r) < 0.f) angle = -angle;
  RelativeAngle = RoundHalfEven(angle);
  if (MinHeadlightAngle < RelativeAngle && RelativeAngle < MaxHeadlightAngle) {
    const double b = brightness;
    if (kMinWritten < b && b < kMaxWritten) flare->brightness = brightness;
  } else {
    flare->brightness = 0.f;
  }
}

}  // namespace world
