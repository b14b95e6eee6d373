/*
 * Computes one camera pose per Step and keeps the last pose, heading and orbit state, so that the
 * next call can ease on from them. The chase and orbit views work out a position, let KeepClear
 * shorten the path to it and look back at a focus point above the car. A change of view in SetView
 * raises m_snap, which makes the next Step skip the easing; Step then clears it.
 */
#include "vehicle/VehicleCameraRig.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

namespace vehicle {
namespace {

constexpr float kUpdatesPerSecond = 60.f;  // the per-update orbit rates are meant at this rate

// Share of the remaining gap to close in dt, chosen so that several short steps add up to one long
// one: k = 8 and dt = 1/60 give about 0.125.
float Damp(float k, float dt) { return 1.f - std::exp(-k * dt); }

// The result runs from -180 up to, but not including, 180: 190 gives 370, then 10, then -170. fmod
// keeps the sign of its input, so a negative remainder is lifted by a full turn.
float WrapDegrees(float a) {
  a = std::fmod(a + 180.f, 360.f);
  if (a < 0.f) a += 360.f;
  return a - 180.f;
}

glm::vec3 FromHeading(float degrees) {
  const float r = glm::radians(degrees);
  return {std::sin(r), 0.f, std::cos(r)};
}

}  // namespace

float HeadingOf(const glm::quat& rotation) {
  const glm::vec3 f = rotation * glm::vec3(0, 0, 1);
  return glm::degrees(std::atan2(f.x, f.z));
}

glm::quat LookRotation(glm::vec3 from, glm::vec3 to) {
  glm::vec3 f = to - from;
  if (glm::dot(f, f) < 1e-10f) return glm::quat(1.f, 0.f, 0.f, 0.f);
  f = glm::normalize(f);
  glm::vec3 up(0, 1, 0);
  // Looking almost straight up or down, f is nearly parallel to +y and the cross product would
  // vanish, so +z serves as up.
  if (std::fabs(glm::dot(f, up)) > 0.999f) up = glm::vec3(0, 0, 1);
  const glm::vec3 right = glm::normalize(glm::cross(up, f));  // +x right of +z forward, +y up
  const glm::vec3 u = glm::cross(f, right);
  return glm::quat_cast(glm::mat3(right, u, f));
}

VehicleCameraRig::VehicleCameraRig(CameraRigSettings settings) : m_settings(settings) {
  m_orbitDistance = m_orbitShown =
      std::clamp(m_settings.orbitDistance, m_settings.orbitMinDistance, m_settings.orbitMaxDistance);
  m_orbitPitch = m_settings.orbitStartPitch;
}

void VehicleCameraRig::SetView(int view) {
  view %= kCameraViewCount;
  // The remainder keeps its sign in C++, so -1 is still -1 here and becomes 4.
  if (view < 0) view += kCameraViewCount;
  if (view != m_view) m_snap = true;
  m_view = view;
}

glm::vec3 VehicleCameraRig::KeepClear(glm::vec3 focus, glm::vec3 wanted, const CameraProbe& probe) const {
  if (!probe) return wanted;
  const float free = std::clamp(probe(focus, wanted, m_settings.probeRadius), 0.f, 1.f);
  return focus + (wanted - focus) * free;
}

CameraPose VehicleCameraRig::Chase(const RigTarget& t, float distance, float height, float dt,
                                   const CameraProbe& probe) {
  const float heading = HeadingOf(t.car.rotation);
  if (m_snap) m_heading = heading;
  // The wrapped difference turns the short way: from 170 to -170 it is +20 degrees, not -340.
  m_heading = WrapDegrees(m_heading + WrapDegrees(heading - m_heading) * Damp(m_settings.rotationDamping, dt));
  const glm::vec3 focus = t.car.position + glm::vec3(0.f, m_settings.lookHeight, 0.f);
  const glm::vec3 wanted = t.car.position - FromHeading(m_heading) * distance + glm::vec3(0.f, height, 0.f);
  glm::vec3 pos = m_snap ? wanted : m_pose.position + (wanted - m_pose.position) * Damp(m_settings.followDamping, dt);
  // Step stores this shortened position, so the camera eases back out from it once the path is
  // free.
  pos = KeepClear(focus, pos, probe);
  return {pos, LookRotation(pos, focus)};
}

CameraPose VehicleCameraRig::Orbit(const RigTarget& t, const OrbitInput& in, float dt, const CameraProbe& probe) {
  const CameraRigSettings& s = m_settings;
  if (m_snap) {
    m_orbitYaw = HeadingOf(t.car.rotation) + 180.f;  // start behind the car
    m_orbitPitch = s.orbitStartPitch;
  }
  if (in.dragging) {
    m_orbitYaw += in.drag * s.orbitHorizontalSpeed;
    m_orbitPitch -= in.pitchDrag * s.orbitHorizontalSpeed;
  } else if (in.useTouchpad) {
    m_orbitPitch = s.orbitStartPitch;
    // Unlike the drag, the circling is scaled by time: the defaults give 0.3 * 1 * 60 = 18 degrees
    // a second.
    m_orbitYaw += s.speedPad * s.orbitHorizontalSpeed * dt * kUpdatesPerSecond;
  }
  m_orbitYaw = WrapDegrees(m_orbitYaw);
  m_orbitPitch = std::clamp(m_orbitPitch, s.orbitMinPitch, s.orbitMaxPitch);
  m_orbitDistance =
      std::clamp(m_orbitDistance + in.distanceInput * s.orbitDistanceSpeed, s.orbitMinDistance, s.orbitMaxDistance);
  // Only the shown distance is eased; the target moves at once with the input.
  m_orbitShown = m_snap ? m_orbitDistance : m_orbitShown + (m_orbitDistance - m_orbitShown) * Damp(s.followDamping, dt);

  const glm::vec3 focus = t.car.position + glm::vec3(0.f, s.lookHeight, 0.f);
  const float pitch = glm::radians(m_orbitPitch);
  const glm::vec3 dir = FromHeading(m_orbitYaw) * std::cos(pitch) + glm::vec3(0.f, std::sin(pitch), 0.f);
  const glm::vec3 pos = KeepClear(focus, focus + dir * m_orbitShown, probe);
  return {pos, LookRotation(pos, focus)};
}

CameraPose VehicleCameraRig::Step(const RigTarget& target, const OrbitInput& orbit, float dt,
                                  const CameraProbe& probe) {
  dt = std::max(dt, 0.f);
  CameraPose pose;
  switch (static_cast<CameraView>(m_view)) {
    case CameraView::Chase: pose = Chase(target, m_settings.chaseDistance, m_settings.chaseHeight, dt, probe); break;
    case CameraView::Driver:
      pose = target.driver;  // attached: no damping, the head moves with the car
      break;
    case CameraView::FarChase: pose = Chase(target, m_settings.farDistance, m_settings.farHeight, dt, probe); break;
    case CameraView::Hood:
      pose.position = target.hood.position;
      pose.rotation = target.hood.rotation * glm::angleAxis(glm::radians(m_settings.hoodPitch), glm::vec3(1, 0, 0));
      break;
    case CameraView::Orbit: pose = Orbit(target, orbit, dt, probe); break;
  }
  // Cleared only after the view has run, because Chase and Orbit read it.
  m_snap = false;
  m_pose = pose;
  return pose;
}

}  // namespace vehicle
