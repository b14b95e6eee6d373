/*
 * Runs a two-phase blink timer on frame time and switches two child objects, plus two optional
 * strobes, through LightOnOff.
 */
#include "world/props/SeinLight.h"

#include "engine/Time.h"
#include "engine/Transform.h"
#include "escort/CarAIControl.h"

namespace world {

void SeinLight::Start() {
  engine::Transform& t = GetTransform();
  // Without a parent the driver reference stays empty, and Update then returns before it touches
  // the timer.
  if (engine::Transform* parent = t.Parent())
    m_carAIControl = parent->GetGameObject().GetComponent<escort::CarAIControl>();
  for (int i = 0; i < 2; ++i)
    if (engine::Transform* child = t.GetChild(i)) m_seinObjs[static_cast<size_t>(i)] = &child->GetGameObject();
  LightOnOff(false);
}

void SeinLight::Update() {
  const escort::CarAIControl* driver = m_carAIControl.Get();
  if (!driver || !driver->IsEscort()) return;
  m_currSeinTime += engine::Time::DeltaTime();
  if (m_currSeinTime < seinMaxTime) {
    LightOnOff(true);
  } else if (m_currSeinTime < seinMaxTime * 2.f) {
    // With seinMaxTime 2 the lamps are lit below 2 s and dark from 2 s to below 4 s.
    LightOnOff(false);
  } else {
    m_currSeinTime = 0.f;  // the lamps stay as they are in this frame
  }
}

void SeinLight::LightOnOff(bool l) {
  for (const auto& lamp : m_seinObjs)
    if (engine::GameObject* go = lamp.Get()) go->SetActive(l);
  if (!useStrobo) return;
  if (engine::GameObject* s0 = stroboObjs[0].Get()) s0->SetActive(l);
  if (engine::GameObject* s1 = stroboObjs[1].Get()) s1->SetActive(!l);
}

}  // namespace world
