/*
 * Builds a drivable car from a tuning and runs it. Setup must come first: it creates the body,
 * wheel colliders and view points, and until then FixedUpdate does nothing. FixedUpdate turns the
 * steering and pedal inputs into a drive request for the Powertrain, spreads the resulting torque
 * and the braking over the wheels, then adds anti-roll and air forces to the body. Update copies
 * the wheel poses to their visuals. m_wheels, m_axleOf and m_visuals share one index, on which the
 * other methods rely.
 */
#include "vehicle/VehicleController.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

namespace vehicle {
namespace {

constexpr float kAirDensity = 1.225f;     // kg/m^3
constexpr float kHoldSpeed = 0.4f;        // m/s under which released pedals hold the car
constexpr float kHoldTorque = 400.f;      // N m per wheel holding a stopped car
constexpr float kDirectionSpeed = 1.0f;   // m/s: above this, the opposite pedal brakes first
constexpr float kAntiLockMinSpeed = 3.f;  // m/s
constexpr float kTractionMargin = 1.1f;   // drive torque allowed above the tyre's peak grip

// The first two axles give names such as "Wheel FL" and "Wheel RR"; later ones are numbered, so
// axle 2 gives "Wheel 3L".
std::string WheelName(std::size_t axle, bool left) {
  const std::string side = left ? "L" : "R";
  if (axle == 0) return "Wheel F" + side;
  if (axle == 1) return "Wheel R" + side;
  return "Wheel " + std::to_string(axle + 1) + side;
}

}  // namespace

void VehicleController::Setup(const VehicleTuning& tuning) {
  // The powertrain holds a pointer into this copy, so the copy must be made first and live as long
  // as the powertrain.
  m_tuning = std::make_unique<VehicleTuning>(tuning);
  m_powertrain = std::make_unique<Powertrain>(*m_tuning);
  m_out = PowertrainOutput{};
  m_out.engineRpm = m_tuning->engine.idleRpm;
  engine::GameObject& go = GetGameObject();
  engine::World& world = go.GetWorld();
  const BodyTuning& b = m_tuning->body;

  engine::Rigidbody* rb = go.GetComponent<engine::Rigidbody>();
  if (!rb) rb = &go.AddComponent<engine::Rigidbody>();
  rb->SetMass(b.mass);
  rb->SetCenterOfMass(b.centerOfMass);
  // No built-in linear drag, because FixedUpdate applies its own air drag.
  rb->SetDrag(0.f);
  rb->SetAngularDrag(0.05f);
  rb->SetInertiaTensor(engine::BoxInertia(b.size, b.mass) * b.inertiaScale);
  m_body = engine::Ref<engine::Rigidbody>(*rb);

  // A collider already on the object is kept; the tuned box is added only when there is none.
  if (!go.GetComponent<engine::Collider>()) {
    auto& box = go.AddComponent<engine::BoxCollider>();
    box.SetSize(b.size);
    box.SetCenter(b.boxCenter);
  }

  engine::GameObject& holder = world.CreateObject("WheelColliders", &go.GetTransform());
  holder.GetTransform().SetLocalPositionAndRotation(glm::vec3(0.f), glm::quat(1.f, 0.f, 0.f, 0.f));
  m_wheels.clear();
  m_axleOf.clear();
  for (std::size_t a = 0; a < m_tuning->axles.size(); ++a) {
    const AxleTuning& axle = m_tuning->axles[a];
    // Left goes before right: ApplyAntiRoll expects the wheels of axle a at a * 2 and a * 2 + 1.
    for (bool left : {true, false}) {
      engine::GameObject& w = world.CreateObject(WheelName(a, left), &holder.GetTransform());
      w.GetTransform().SetLocalPosition({left ? -axle.halfTrack : axle.halfTrack, axle.height, axle.position});
      auto& wc = w.AddComponent<engine::WheelCollider>();
      wc.settings = axle.wheel;
      m_wheels.push_back(engine::Ref<engine::WheelCollider>(wc));
      m_axleOf.push_back(static_cast<int>(a));
    }
  }
  m_visuals.assign(m_wheels.size(), nullptr);

  engine::GameObject& driver = world.CreateObject("DriverView", &go.GetTransform());
  driver.GetTransform().SetLocalPosition(m_tuning->view.driverPoint);
  m_driverView = engine::Ref<engine::GameObject>(driver);
  engine::GameObject& hood = world.CreateObject("HoodView", &go.GetTransform());
  hood.GetTransform().SetLocalPosition(m_tuning->view.hoodPoint);
  m_hoodView = engine::Ref<engine::GameObject>(hood);
}

float VehicleController::MaxSteerAngle() const { return m_tuning ? m_tuning->steering.maxAngle : 0.f; }

engine::WheelCollider* VehicleController::Wheel(int index) const {
  if (index < 0 || index >= WheelCount()) return nullptr;
  return m_wheels[std::size_t(index)].Get();
}

engine::Rigidbody* VehicleController::Body() const { return m_body.Get(); }

engine::Transform* VehicleController::DriverView() const {
  engine::GameObject* go = m_driverView.Get();
  return go ? &go->GetTransform() : nullptr;
}

engine::Transform* VehicleController::HoodView() const {
  engine::GameObject* go = m_hoodView.Get();
  return go ? &go->GetTransform() : nullptr;
}

// Gives 0 for a bad index, a missing wheel or a wheel off the ground, so 0 does not prove that the
// tyre grips.
float VehicleController::SidewaysSlip(int wheel) const {
  engine::WheelHit hit;
  engine::WheelCollider* w = Wheel(wheel);
  return w && w->GetGroundHit(hit) ? hit.sidewaysSlip : 0.f;
}

float VehicleController::ForwardSlip(int wheel) const {
  engine::WheelHit hit;
  engine::WheelCollider* w = Wheel(wheel);
  return w && w->GetGroundHit(hit) ? hit.forwardSlip : 0.f;
}

bool VehicleController::IsGrounded(int wheel) const {
  engine::WheelCollider* w = Wheel(wheel);
  return w && w->IsGrounded();
}

void VehicleController::SetWheelVisual(int index, engine::Transform* visual) {
  if (index < 0 || index >= static_cast<int>(m_visuals.size())) return;
  m_visuals[std::size_t(index)] = visual ? engine::Ref<engine::GameObject>(visual->GetGameObject()) : nullptr;
}

void VehicleController::FixedUpdate() {
  engine::Rigidbody* rb = m_body.Get();
  if (!m_tuning || !rb) return;
  const VehicleTuning& t = *m_tuning;
  const float dt = engine::Time::FixedDeltaTime();
  engine::Transform& tr = GetTransform();
  const glm::vec3 forward = tr.Forward();
  const glm::vec3 up = tr.Up();
  const glm::vec3 velocity = rb->Velocity();
  m_speed = glm::dot(velocity, forward);

  // Steering: full lock narrows with speed; the wheels turn at a limited rate.
  const SteeringTuning& st = t.steering;
  // highSpeed must be above zero. With maxAngle 35, angleAtSpeed 10 and half of highSpeed, the
  // lock below is 35 - 25 * 0.5 = 22.5.
  const float speedFraction = std::clamp(std::fabs(m_speed) / st.highSpeed, 0.f, 1.f);
  const float lock = st.maxAngle + (st.angleAtSpeed - st.maxAngle) * speedFraction;
  const float target = std::clamp(steerInput, -1.f, 1.f) * lock;
  const float step = st.rate * dt;
  m_steerAngle += std::clamp(target - m_steerAngle, -step, step);

  // Pedals: a pedal against the direction of travel brakes first, then drives the other way.
  const float throttle = std::clamp(throttleInput, -1.f, 1.f);
  float brake = std::clamp(brakeInput, 0.f, 1.f);
  const float handbrake = std::clamp(handbrakeInput, 0.f, 1.f);
  float pedal = std::fabs(throttle);
  // At 5 m/s a throttle of -0.6 becomes brake 0.6 and pedal 0; once the speed is down to 1 m/s the
  // same input selects reverse with pedal 0.6. With no throttle, m_reverse keeps its last value.
  if (throttle < 0.f) {
    if (m_speed > kDirectionSpeed) {
      brake = std::max(brake, pedal);
      pedal = 0.f;
    } else {
      m_reverse = true;
    }
  } else if (throttle > 0.f) {
    if (m_speed < -kDirectionSpeed) {
      brake = std::max(brake, pedal);
      pedal = 0.f;
    } else {
      m_reverse = false;
    }
  }

  // Engine and gearbox, fed by the mean spin of the driven wheels.
  float spin = 0.f;
  float radius = 0.f;
  int driven = 0;
  for (std::size_t i = 0; i < m_wheels.size(); ++i) {
    if (!t.axles[std::size_t(m_axleOf[i])].driven) continue;
    if (engine::WheelCollider* w = m_wheels[i].Get()) {
      spin += w->AngularVelocity();
      radius += w->settings.radius;
      ++driven;
    }
  }
  // With no driven wheel both means stay 0, and the roadSpin below is then 0 too.
  if (driven > 0) {
    spin /= float(driven);
    radius /= float(driven);
  }
  PowertrainInput pin;
  pin.throttle = pedal;
  pin.reverse = m_reverse;
  pin.wheelSpeed = spin;
  pin.speed = m_speed;
  // Road speed over the mean radius is the spin without slip: 15 m/s on 0.3 m wheels gives 50
  // rad/s.
  pin.roadSpin = radius > 0.f ? m_speed / radius : 0.f;
  m_out = m_powertrain->Step(pin, dt);

  // Differential: the torque splits evenly over the driven wheels of an axle; with all-wheel
  // drive the centre differential gives the front its share.
  int frontDriven = 0, rearDriven = 0;
  for (std::size_t i = 0; i < m_wheels.size(); ++i) {
    if (!t.axles[std::size_t(m_axleOf[i])].driven) continue;
    (m_axleOf[i] == 0 ? frontDriven : rearDriven)++;
  }
  // Stays 0 when only axles behind the first are driven, so that 1 - frontShare gives them all the
  // torque.
  float frontShare = 0.f;
  if (frontDriven > 0 && rearDriven > 0)
    frontShare = t.drive == Drive::All ? t.frontTorqueShare : 0.5f;
  else if (frontDriven > 0)
    frontShare = 1.f;

  const bool released = pedal < 0.01f && brake < 0.01f;
  const bool hold = released && std::fabs(m_speed) < kHoldSpeed;
  m_maxSlip = 0.f;
  for (std::size_t i = 0; i < m_wheels.size(); ++i) {
    engine::WheelCollider* w = m_wheels[i].Get();
    if (!w) continue;
    const AxleTuning& axle = t.axles[std::size_t(m_axleOf[i])];
    const bool front = m_axleOf[i] == 0;

    engine::WheelHit hit;
    const bool grounded = w->GetGroundHit(hit);
    float motor = 0.f;
    if (axle.driven) {
      const float share = front ? frontShare : 1.f - frontShare;
      const int count = front ? frontDriven : rearDriven;
      // The wheels at one end share its part equally: 1000 N m with a front share of 0.4 gives 200
      // to each of two front wheels.
      motor = m_out.wheelTorque * share / float(std::max(count, 1));
      // Traction control: never more drive than the tyre can put down at its grip peak.
      if (grounded && motor != 0.f) {
        const physics::TyreCurve& c = w->settings.forwardFriction;
        const float grip = hit.collider ? hit.collider->WheelGrip() : 1.f;
        // Peak grip force times radius is a torque: with value, stiffness and grip at 1, a force
        // of 4000 N and a radius of 0.3 m, the limit is 1.1 * 4000 * 0.3 = 1320 N m.
        const float limit = kTractionMargin * c.extremumValue * c.stiffness * grip * hit.force * w->settings.radius;
        motor = std::clamp(motor, -limit, limit);
      }
    }

    // The factor 2 keeps the mean of a front and a rear wheel at maxTorque: a bias of 0.6 gives
    // 1.2 and 0.8 times maxTorque.
    float braking = brake * t.brakes.maxTorque * 2.f * (front ? t.brakes.frontBias : 1.f - t.brakes.frontBias);
    if (grounded) m_maxSlip = std::max(m_maxSlip, std::hypot(hit.forwardSlip, hit.sidewaysSlip));
    // Multiplying by the sign of the speed makes the slip of a braked wheel negative in both
    // directions of travel. At 3 m/s and below the brakes keep their full torque, so the car can
    // come to a stop.
    if (t.brakes.antiLock && braking > 0.f && grounded && std::fabs(m_speed) > kAntiLockMinSpeed &&
        hit.forwardSlip * (m_speed > 0.f ? 1.f : -1.f) < -t.brakes.antiLockSlip)
      braking *= 0.3f;  // let the wheel turn again
    // Added after the anti-lock cut, so the handbrake keeps its full torque.
    if (axle.handbrake) braking += handbrake * t.brakes.handbrakeTorque;
    // A floor, not a sum: stronger braking already asked for stays as it is.
    if (hold) braking = std::max(braking, kHoldTorque);

    w->motorTorque = motor;
    w->brakeTorque = braking;
    w->steerAngle = axle.steered ? m_steerAngle : 0.f;
  }

  ApplyAntiRoll();

  // Air: drag against the motion, downforce with the square of the speed.
  const float v2 = glm::dot(velocity, velocity);
  if (v2 > 1e-4f) {
    // Velocity times its own length grows with the square of the speed: 20 m/s with a dragArea of
    // 0.7 gives 0.5 * 1.225 * 0.7 * 400 = 171.5 N.
    rb->AddForce(-velocity * std::sqrt(v2) * (0.5f * kAirDensity * t.body.dragArea));
    rb->AddForce(-up * (t.body.downforce * v2));
  }
}

// Relies on FixedUpdate having checked the body and the tuning before the call.
void VehicleController::ApplyAntiRoll() {
  engine::Rigidbody* rb = m_body.Get();
  for (std::size_t a = 0; a < m_tuning->axles.size(); ++a) {
    const float k = m_tuning->axles[a].antiRoll;
    if (k <= 0.f) continue;
    engine::WheelCollider* left = m_wheels[a * 2].Get();
    engine::WheelCollider* right = m_wheels[a * 2 + 1].Get();
    if (!left || !right) continue;
    const bool lg = left->IsGrounded(), rg = right->IsGrounded();
    // The bar lifts the more compressed side and pulls the other down.
    const float force = k * (left->Compression() - right->Compression());
    // With k = 10000 and compressions of 0.08 left and 0.05 right, the left side is pushed up by
    // 300 and the right down by 300. A wheel in the air passes no force to the body.
    if (lg) rb->AddForceAtPosition(left->GetTransform().Up() * force, left->GetTransform().Position());
    if (rg) rb->AddForceAtPosition(right->GetTransform().Up() * -force, right->GetTransform().Position());
  }
}

void VehicleController::Update() {
  for (std::size_t i = 0; i < m_visuals.size(); ++i) {
    engine::GameObject* visual = m_visuals[i].Get();
    engine::WheelCollider* w = m_wheels[i].Get();
    if (!visual || !w) continue;
    glm::vec3 p;
    glm::quat q;
    w->GetWorldPose(p, q);
    visual->GetTransform().SetPositionAndRotation(p, q);
  }
}

// Sets the car upright where it stands, keeping only its heading, and stops its motion. Steering
// and gearbox return to their start state, while the input fields are left as they are.
void VehicleController::ResetVehicle() {
  engine::Rigidbody* rb = m_body.Get();
  engine::Transform& t = GetTransform();
  const glm::vec3 pos = t.Position();
  const glm::vec3 f = t.Forward();
  const float yaw = std::atan2(f.x, f.z);
  float groundY = pos.y;
  // Starting 4 m above the car lets the ray find ground even when the car has sunk below it. The
  // first listed hit that is not the car's own body sets the height; with none, the present height
  // is used.
  for (const engine::RaycastHit& hit : engine::Physics::RaycastAll(pos + glm::vec3(0, 4, 0), {0, -1, 0}, 30.f)) {
    if (rb && hit.rigidbody == rb) continue;
    groundY = hit.point.y;
    break;
  }
  t.SetPositionAndRotation({pos.x, groundY + 0.1f, pos.z}, glm::angleAxis(yaw, glm::vec3(0, 1, 0)));
  if (rb) {
    rb->SetVelocity(glm::vec3(0.f));
    rb->SetAngularVelocity(glm::vec3(0.f));
  }
  m_steerAngle = 0.f;
  m_reverse = false;
  if (m_powertrain) m_powertrain->Reset();
}

}  // namespace vehicle
