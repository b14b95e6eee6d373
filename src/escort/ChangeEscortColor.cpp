/*
 * Runs a repeating distance check as a coroutine and turns each result into an icon colour, a fill
 * amount and the decision to go on. Starting fills the colour table and launches the loop; each
 * pass measures, classifies and paints. A false result from a pass ends the loop, while stopping
 * goes through the routine handle.
 */
#include "escort/ChangeEscortColor.h"

#include <glm/geometric.hpp>

#include "drive/GameManager.h"
#include "engine/Transform.h"
#include "gui/Image.h"

namespace escort {

ChangeEscortColor::State ChangeEscortColor::StateFor(float d, float limit) {
  // Upper bounds are inclusive: with a limit of 30, 30 is Near, 60 Behind, 90 FarBehind and 90.5
  // Lost.
  if (d <= limit) return State::Near;
  if (d <= 2.f * limit) return State::Behind;
  if (d <= 3.f * limit) return State::FarBehind;
  return State::Lost;
}

void ChangeEscortColor::StartCheckDistance() {
  colors = {render::Color{0.f, 1.f, 0.f, 1.f}, render::Color{1.f, 0.92f, 0.016f, 1.f},
            render::Color{1.f, 165.f / 255.f, 0.f, 1.f}, render::Color{1.f, 0.f, 0.f, 1.f}};
  if (!escortImage) escortImage = GetGameObject().GetComponent<gui::Image>();
  doubleDistanceMax = 2.f * distanceMax;
  tripleDistanceMax = 3.f * distanceMax;
  // Dropping a running check first keeps two loops from painting the same icon.
  StopCheckDistance();
  m_checking = true;
  m_check = StartRoutine(ICheckDistance());
}

void ChangeEscortColor::StopCheckDistance() {
  if (m_check) StopRoutine(m_check);
  m_check = {};
  m_checking = false;
}

void ChangeEscortColor::OnDestroy() {
  m_check = {};
  m_checking = false;
}

bool ChangeEscortColor::CheckOnce() {
  if (const drive::GameManager* gm = drive::GameManager::Instance(); gm && gm->carPlayerTrans)
    playerTrans = gm->carPlayerTrans;
  engine::GameObject* vehicle = escortTrans.Get();
  const engine::GameObject* player = playerTrans.Get();
  // A vehicle that no longer exists ends the check without repainting the icon.
  if (!vehicle) return false;
  // Nothing to measure yet (no police car) or now (the convoy is switched off with its region).
  if (!player || !vehicle->ActiveInHierarchy()) return true;
  currDistance = glm::distance(vehicle->GetTransform().Position(), player->GetTransform().Position());
  const State state = StateFor(currDistance, distanceMax);
  Show(state);
  if (state != State::Lost) return true;
  vehicle->SetActive(false);
  return false;
}

void ChangeEscortColor::Show(State state) {
  m_state = state;
  // The enum's order is the index into both colors and kFill, so all three must change together.
  const auto i = static_cast<std::size_t>(state);
  if (gui::Image* image = escortImage.Get()) {
    image->color = render::ToColor32(colors[i]);
    image->fillAmount = kFill[i];
  }
}

engine::Routine ChangeEscortColor::ICheckDistance() {
  while (CheckOnce()) {
    if (checkTime > 0.f)
      co_await engine::WaitSeconds{checkTime};
    else
      co_await engine::NextFrame{};
  }
  m_checking = false;
}

}  // namespace escort
