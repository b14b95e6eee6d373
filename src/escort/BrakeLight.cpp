/*
 * Looks up the driver on the parent and the two lamps once in Awake, then copies the driver's
 * stopping or slowing state to them every frame.
 */
#include "escort/BrakeLight.h"

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "escort/CarAIControl.h"

namespace escort {

void BrakeLight::Awake() {
  const engine::Transform& t = GetTransform();
  if (const engine::Transform* parent = t.Parent())
    m_carAIControl = engine::Ref<CarAIControl>(parent->GetGameObject().GetComponent<CarAIControl>());
  for (int i = 0; i < 2; ++i)
    if (engine::Transform* lamp = t.GetChild(i))
      m_brakeObjs[static_cast<std::size_t>(i)] = engine::Ref<engine::GameObject>(lamp->GetGameObject());
  BrakeOnOff(false);
}

void BrakeLight::Update() {
  const CarAIControl* driver = m_carAIControl.Get();
  // Without a driver, or while IsEscort is false, the lamps keep their last state rather than
  // being switched off.
  if (!driver || !driver->IsEscort()) return;
  BrakeOnOff(driver->IsTargetStopping() || driver->IsTargetSlowing());
}

void BrakeLight::BrakeOnOff(bool on) {
  m_on = on;
  for (const auto& ref : m_brakeObjs)
    if (engine::GameObject* lamp = ref.Get()) lamp->SetActive(on);
}

}  // namespace escort
