/*
 * Adds the behaviours that make a car model drivable and animated, finding the parts by name among
 * its children. Missing parts are skipped, and input, effects and mirror views already on the car
 * are reused. The returned pointers refer to components owned by the car.
 */
#include "world/car/PoliceCarEquipment.h"

#include <string_view>

#include "engine/Extension.h"
#include "engine/GameObject.h"
#include "engine/render/MeshFilter.h"
#include "render/Bounds.h"
#include "render/Mesh.h"
#include "world/car/MirrorView.h"
#include "world/car/VehicleStandardInput.h"
#include "world/car/VehicleVisualEffects.h"
#include "world/car/WiperSweep.h"

namespace world {

namespace {

// Bounds of an object's own mesh (object space), empty without one.
render::Bounds MeshBounds(const engine::GameObject* go) {
  render::Bounds b;
  const auto* filter = go ? go->GetComponent<engine::MeshFilter>() : nullptr;
  if (filter && filter->SharedMesh())
    for (const glm::vec3& p : filter->SharedMesh()->Vertices()) b.Encapsulate(p);
  return b;
}

// The wing mirrors look back along the car's sides from where they are; the centre mirror's
// view is taken just behind the car, where the rear window would show it.
void AttachMirrorViews(engine::GameObject& car) {
  const render::Bounds body = MeshBounds(engine::Extension::FindGameObjectInChildren<engine::GameObject>(car, "Body"));
  for (std::string_view name :
       {std::string_view("SpionLOn"), std::string_view("SpionMOn"), std::string_view("SpionROn")}) {
    engine::GameObject* glass = engine::Extension::FindGameObjectInChildren<engine::GameObject>(car, name);
    if (!glass || glass->GetComponent<MirrorView>()) continue;
    auto& view = glass->AddComponent<MirrorView>();
    if (name == "SpionMOn" && !body.IsEmpty()) {
      const render::Bounds g = MeshBounds(glass);
      // MirrorView adds the glass centre to this offset, so it is subtracted here. With the body
      // top at y 1.5 and rear at z -2.4, and the glass centre at y 1.2 and z 0.5, the offset is
      // (0, 0.3, -3.2) and the camera lands at y 1.5, z -2.7. The sum mixes both meshes' object
      // spaces, so it needs them to share origin and axes.
      if (!g.IsEmpty()) view.cameraOffset = {0.f, body.max.y - g.Center().y, body.min.z - 0.3f - g.Center().z};
    }
  }
}

}  // namespace

PoliceCarEquipment EquipPoliceCar(engine::GameObject& car, bool isForMainMenu) {
  for (std::string_view name : {std::string_view("WiperL"), std::string_view("WiperR")}) {
    engine::GameObject* arm = engine::Extension::FindGameObjectInChildren<engine::GameObject>(car, name);
    if (arm && !arm->GetComponent<WiperAnimator>()) arm->AddComponent<WiperSweep>();
  }
  AttachMirrorViews(car);
  PoliceCarEquipment out;
  if (!isForMainMenu) {
    out.input = car.GetComponent<VehicleStandardInput>();
    // Only a newly added input is switched to separate axes; one already on the car keeps its own
    // setting.
    if (!out.input) {
      out.input = &car.AddComponent<VehicleStandardInput>();
      out.input->throttleAndBrakeInput = ThrottleAndBrakeInput::SeparateAxes;
    }
  }
  out.effects = car.GetComponent<VehicleVisualEffects>();
  if (!out.effects) {
    out.effects = &car.AddComponent<VehicleVisualEffects>();
    out.effects->isForMainMenu = isForMainMenu;
  }
  return out;
}

}  // namespace world
