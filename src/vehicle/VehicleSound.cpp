/*
 * Turns the state of the car's VehicleController into sound. SetClips has to come first: it
 * creates four child objects with an audio source each, and until then Update and OnCollisionEnter
 * find nothing to play on. Every frame Update hands revs, load, speed and slip to the sound model
 * and puts the returned levels on the three loops, while a collision plays a one-shot on the
 * fourth source. The model is built on first need from the controller's tuning, so it waits until
 * the controller is set up.
 */
#include "vehicle/VehicleSound.h"

#include <cmath>
#include <string>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/audio/AudioSource.h"
#include "vehicle/VehicleController.h"

namespace vehicle {
namespace {

// Volume starts at 0, so a loop stays unheard until DriveLoop raises it.
engine::GameObject& MakeSource(engine::GameObject& car, std::string_view name,
                               const std::shared_ptr<const audio::Clip>& clip, bool loop) {
  engine::GameObject& go = car.GetWorld().CreateObject(std::string(name), &car.GetTransform());
  go.GetTransform().SetLocalPosition(glm::vec3(0.f, 0.5f, 0.f));
  auto& source = go.AddComponent<engine::AudioSource>();
  source.SetClip(clip);
  source.SetLoop(loop);
  source.SetSpatialBlend(1.f);
  source.SetDistanceRange(4.f, 250.f);
  source.SetVolume(0.f);
  return go;
}

engine::AudioSource* SourceOf(const engine::Ref<engine::GameObject>& ref) {
  engine::GameObject* go = ref.Get();
  return go ? go->GetComponent<engine::AudioSource>() : nullptr;
}

// Keeps a loop running at the given level; silent loops are stopped.
void DriveLoop(engine::AudioSource* s, float pitch, float volume) {
  // A source without a clip is left alone, which is how a missing clip stays silent.
  if (!s || !s->Clip() || !s->IsActiveAndEnabled()) return;
  s->SetPitch(pitch);
  s->SetVolume(volume);
  if (volume > 0.001f && !s->IsPlaying()) s->Play();
  if (volume <= 0.001f && s->IsPlaying()) s->Stop();
}

}  // namespace

VehicleController* VehicleSound::Controller() const { return GetGameObject().GetComponent<VehicleController>(); }

void VehicleSound::SetClips(const Clips& clips) {
  m_clips = clips;
  engine::GameObject& car = GetGameObject();
  // The four objects are made together, so m_engine stands for them all; later calls only swap the
  // clips.
  if (!m_engine) {
    m_engine = engine::Ref<engine::GameObject>(MakeSource(car, kEngineSoundName, clips.engine, true));
    m_skid = engine::Ref<engine::GameObject>(MakeSource(car, kSkidSoundName, clips.skid, true));
    m_wind = engine::Ref<engine::GameObject>(MakeSource(car, kWindSoundName, clips.wind, true));
    m_crash = engine::Ref<engine::GameObject>(MakeSource(car, kCrashSoundName, clips.thump, false));
    // DriveLoop never touches this source, so its volume is raised once here and each thump brings
    // its own level to PlayOneShot.
    if (auto* crash = SourceOf(m_crash)) crash->SetVolume(1.f);
    return;
  }
  if (auto* s = SourceOf(m_engine)) s->SetClip(clips.engine);
  if (auto* s = SourceOf(m_skid)) s->SetClip(clips.skid);
  if (auto* s = SourceOf(m_wind)) s->SetClip(clips.wind);
  if (auto* s = SourceOf(m_crash)) s->SetClip(clips.thump);
}

int VehicleSound::Gear() const {
  const VehicleController* c = Controller();
  return c ? c->Gear() : 1;
}

float VehicleSound::EngineRpm() const {
  const VehicleController* c = Controller();
  return c && c->IsSetUp() ? c->EngineRpm() : 0.f;
}

float VehicleSound::IdleRpm() const {
  const VehicleController* c = Controller();
  // Tuning() dereferences a pointer that is null until Setup has run, so IsSetUp must be tested
  // first.
  return c && c->IsSetUp() ? c->Tuning().engine.idleRpm : 0.f;
}

float VehicleSound::GearUpRpm() const {
  const VehicleController* c = Controller();
  return c && c->IsSetUp() ? c->Tuning().gearbox.shiftUpRpm : 0.f;
}

float VehicleSound::GearDownRpm() const {
  const VehicleController* c = Controller();
  return c && c->IsSetUp() ? c->Tuning().gearbox.shiftDownRpm : 0.f;
}

const SoundLevels& VehicleSound::Levels() const {
  // Static because the function returns a reference, which must outlive the call while there is no
  // model yet.
  static const SoundLevels kSilent{};
  return m_model ? m_model->Levels() : kSilent;
}

engine::AudioSource* VehicleSound::Source(std::string_view name) const {
  if (name == kEngineSoundName) return SourceOf(m_engine);
  if (name == kSkidSoundName) return SourceOf(m_skid);
  if (name == kWindSoundName) return SourceOf(m_wind);
  if (name == kCrashSoundName) return SourceOf(m_crash);
  return nullptr;
}

void VehicleSound::Update() {
  VehicleController* c = Controller();
  if (!c || !c->IsSetUp()) return;
  if (!m_model) m_model.emplace(c->Tuning().sound, c->Tuning().engine);
  SoundInput in;
  in.rpm = c->EngineRpm();
  in.load = c->EngineLoad();
  in.shifting = c->IsShifting();
  // Speed() is negative in reverse, and wind and squeal depend only on how fast the car moves.
  in.speed = std::fabs(c->Speed());
  in.slip = c->MaxSlip();
  const SoundLevels& l = m_model->Step(in, engine::Time::DeltaTime());
  DriveLoop(SourceOf(m_engine), l.enginePitch, l.engineVolume);
  DriveLoop(SourceOf(m_skid), l.skidPitch, l.skidVolume);
  DriveLoop(SourceOf(m_wind), l.windPitch, l.windVolume);
}

void VehicleSound::OnCollisionEnter(const engine::Collision& collision) {
  const VehicleController* c = Controller();
  if (!c || !c->IsSetUp()) return;
  // A collision can arrive before the first Update, so the model may have to be built here.
  if (!m_model) m_model.emplace(c->Tuning().sound, c->Tuning().engine);
  m_lastThump = m_model->ThumpVolume(collision.impulse);
  engine::AudioSource* crash = SourceOf(m_crash);
  if (m_lastThump > 0.f && crash && m_clips.thump && crash->IsActiveAndEnabled())
    crash->PlayOneShot(m_clips.thump, m_lastThump);
}

}  // namespace vehicle
