#pragma once
// A traffic light head at a junction approach: red and green lamps that show the junction's
// crossing controller in the traffic simulation (traffic::TrafficLights): red while the approach
// is blocked, and red while no spawner runs.

#include "engine/Component.h"
#include "engine/Ref.h"

namespace engine {
class GameObject;
}

namespace content::maps {

class TrafficSignalHead : public engine::Behaviour {
 public:
  int signalJunction = -1;
  int approach = -1;
  void BuildLamps();
  void Update() override;
  bool IsGreen() const { return m_green; }

 private:
  engine::Ref<engine::GameObject> m_red, m_green_lamp;
  bool m_green = false;
  bool m_first = true;
};

}  // namespace content::maps
