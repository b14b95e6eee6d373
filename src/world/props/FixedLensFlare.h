#pragma once
// FixedLensFlare: dims a lamp's glare by the viewer's distance and hides it outside an angle
// window. Every frame: the distance to the viewer, rounded to whole metres, gives a brightness
// BrightnessMultiplier / distance, written to the glare only between 0.8 and 2 (nearer or farther
// it keeps the last value written); the signed angle between the lamp's forward and the line from
// the viewer to the lamp must lie strictly inside (MinHeadlightAngle, MaxHeadlightAngle), else the
// glare goes to 0. A viewer closer than half a metre (distance 0) changes nothing.
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

namespace engine {
class LensFlare;
}  // namespace engine

namespace world {

inline constexpr const char* kMainCameraTag = "MainCamera";

class FixedLensFlare : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> cameraMain;     // the viewer; the object tagged "MainCamera" if unset
  float BrightnessMultiplier = 4.f;               // brightness at 1 m
  float RelativeAngle = 0.f;                      // degrees, last signed angle of the viewer
  float MinHeadlightAngle = -170.f;               // degrees
  float MaxHeadlightAngle = 9.f;                  // degrees
  float distance = 0.f;                           // m, last rounded distance to the viewer
  engine::Ref<engine::LensFlare> headlightFlare;  // the one on the same object if unset
  float brightness = 0.f;                         // last computed

  void Start() override;
  void Update() override;
};

}  // namespace world
