#pragma once
// MinimapManager: keeps the minimap camera above the player's car, looking straight down and
// turned with the car's heading, so the map on the HUD is heading-up. It also places flat marker
// icons (the player, the convoy, the next escort marker) above what they mark, on a layer only the
// minimap camera draws.
//
// One per drive scene, published in Instance() when it wakes (no duplicate check). Its step runs
// after every per-frame update (LateUpdate), so it sees the car where this frame left it. The
// drive's manager hands it the player's car (as its ICarTarget), which gets the player's arrow.
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "drive/ICarTarget.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "render/Color.h"
#include "render/Material.h"
#include "render/Mesh.h"

namespace ui {

class MinimapManager : public engine::Behaviour, public drive::ICarTarget {
 public:
  static constexpr int kMarkerLayer = 30;  // seen only by the minimap camera

  static MinimapManager* Instance();

  engine::Ref<engine::GameObject> target;         // the player's car
  engine::Ref<engine::GameObject> minimapCamera;  // the minimap camera's object
  float yMinimapCamera = 120.f;                   // m, the camera's height
  float markerHeight = 60.f;                      // m, height of the marker icons
  // Heights measured from the followed car instead of from sea level, so the camera stays above
  // the ground on roads that climb (the mountain road runs several hundred metres up).
  bool heightsAboveTarget = false;

  glm::vec3 TempPlayerPos() const { return m_tempPlayerPos; }
  glm::quat TempPlayerRot() const { return m_tempPlayerRot; }

  // The camera rotation for a car heading (degrees about the vertical axis): straight down, the
  // top of the picture along the heading.
  static glm::quat CameraRotation(float headingDegrees);
  // The car's heading in degrees about the vertical axis, from its world rotation.
  static float Heading(const glm::quat& carRotation);

  // A flat icon of the given colour and size (m) that follows `follow` on the map; hidden while
  // `follow` is gone or inactive. An arrow turns with what it marks; a dot does not.
  enum class MarkerShape { Arrow, Dot, Ring };
  engine::GameObject& AddMarker(engine::GameObject& follow, render::Color color, float size, MarkerShape shape);
  void RemoveMarker(engine::GameObject& follow);
  // Follows `car` from now on: the last target's marker goes, the car gets the player's arrow.
  void SetTarget(engine::GameObject& car) override;
  int MarkerCount() const { return static_cast<int>(m_markers.size()); }

  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;

  // Icon colours and sizes (m) of the escort's convoy vehicles and of its next marker.
  static constexpr render::Color kConvoyColor{0.2f, 0.9f, 0.3f, 1.f};
  static constexpr render::Color kNextMarkerColor{1.f, 0.8f, 0.1f, 1.f};
  static constexpr float kConvoySize = 7.f;
  static constexpr float kNextMarkerSize = 16.f;

 private:
  // Marks the escort mission's convoy vehicles once each and moves the ring to its next marker.
  void MarkEscort();

  struct Marker {
    engine::Ref<engine::GameObject> follow;
    engine::Ref<engine::GameObject> icon;
    bool turns = false;
  };
  glm::vec3 m_tempPlayerPos{0.f};
  glm::quat m_tempPlayerRot{1.f, 0.f, 0.f, 0.f};
  std::vector<Marker> m_markers;
  std::vector<engine::Ref<engine::GameObject>> m_markedConvoy;
  engine::Ref<engine::GameObject> m_markedNext;  // the escort marker that has the ring
};

}  // namespace ui
