/*
 * Steps a junction's right of way round a ring of its existing approaches. Start gathers the
 * indices marked in trafficWays, so it must run again after that list changes; Update counts down
 * and moves on.
 */
#include "traffic/TrafficLights.h"

#include <cstddef>

namespace traffic {

void TrafficLights::Start() {
  m_trafficTempTime = trafficTime;
  m_trafficIndex = -1;
  m_trafficList.clear();
  for (std::size_t j = 0; j < trafficWays.size(); ++j)
    if (trafficWays[j]) m_trafficList.push_back(static_cast<int>(j));
  m_trafficLength = static_cast<int>(m_trafficList.size());
}

void TrafficLights::Update(float dt) {
  if (!trafficRunning || m_trafficLength == 0) return;
  m_trafficTempTime -= dt;
  if (m_trafficTempTime > 0.f) return;
  // Restarting from the full interval drops any overshoot, and one call switches at most once.
  m_trafficTempTime = trafficTime;
  m_trafficIndex = (m_trafficIndex + 1) % m_trafficLength;
}

int TrafficLights::OpenApproach() const {
  if (m_trafficIndex < 0 || m_trafficIndex >= m_trafficLength) return -1;
  return m_trafficList[static_cast<std::size_t>(m_trafficIndex)];
}

bool TrafficLights::IsBlocked(int approach) const {
  if (approach < 0 || approach >= static_cast<int>(trafficWays.size())) return false;
  return trafficWays[static_cast<std::size_t>(approach)] && approach != OpenApproach();
}

}  // namespace traffic
