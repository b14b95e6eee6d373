#pragma once

#include <glm/vec3.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "audio/AudioServer.h"
#include "audio/Clip.h"

namespace audio {

// What the server sends to a device for one voice (a source or one of its one-shots).
struct VoiceParams {
  float gain = 1.f;  // all volumes and mutes folded in
  float pitch = 1.f;
  bool loop = false;
  bool spatial = false;
  glm::vec3 position{0.f};    // metres
  glm::vec3 velocity{0.f};    // metres per second
  float minDistance = 1.f;    // metres
  float maxDistance = 500.f;  // metres
};

// The device side of the server. The server keeps all state; a backend only mirrors it to a
// device, and a device backend reports back where its voices are. Voice ids are the server's.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual std::string_view Name() const = 0;
  virtual bool HasDevice() const = 0;
  virtual void CreateVoice(std::uint32_t voice) = 0;
  virtual void DestroyVoice(std::uint32_t voice) = 0;
  // The clip stays alive until ReleaseClip; nullptr detaches. The voice is stopped.
  virtual void SetClip(std::uint32_t voice, const Clip* clip) = 0;
  virtual void ReleaseClip(const Clip& clip) = 0;
  virtual void SetParams(std::uint32_t voice, const VoiceParams& params) = 0;
  virtual void Play(std::uint32_t voice, double offset) = 0;  // offset in clip seconds
  virtual void Seek(std::uint32_t voice, double offset) = 0;
  virtual void Stop(std::uint32_t voice) = 0;
  virtual void Pause(std::uint32_t voice) = 0;
  virtual void Resume(std::uint32_t voice) = 0;
  // Device backends: whether the voice still plays and its position. False: not tracked.
  virtual bool Query(std::uint32_t voice, bool* playing, double* time) = 0;
  virtual void SetListener(const ListenerState& listener) = 0;
  virtual void SetDevicePaused(bool paused) = 0;
};

std::unique_ptr<Backend> MakeNullBackend();
// nullptr when no device opens.
std::unique_ptr<Backend> MakeOpenALBackend(const std::function<void(std::string_view)>& log);

}  // namespace audio
