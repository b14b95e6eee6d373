#pragma once

#include <glm/vec3.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "audio/AudioServer.h"
#include "audio/Clip.h"
#include "audio/Wav.h"

namespace audio {

// One playing voice as the mixer sees it at the start of a block.
struct MixVoice {
  const Clip* clip = nullptr;
  double time = 0.0;  // clip seconds at the start of the block
  float gain = 1.f;
  float pitch = 1.f;
  bool loop = false;
  bool spatial = false;
  glm::vec3 position{0.f};    // metres
  float minDistance = 1.f;    // metres
  float maxDistance = 500.f;  // metres
};

// Left and right gains of a voice heard by `listener`: inverse-distance attenuation clamped to
// the voice's range (the same law the OpenAL backend sets), and a pan from the listener's right.
// 2D and stereo voices play at their gain on both sides.
void SpatialGains(const MixVoice& voice, const ListenerState& listener, float* left, float* right);

// The server's software mix, used by the recording mode: renders the voices in stereo at a fixed
// rate over each Update's time and streams the result into a WAV file. Output frame n belongs to
// time n / rate after the recording started.
class Mixer {
 public:
  bool Open(const std::string& path, int sampleRate, std::string* error);
  // Mixes `seconds` of time starting at the voices' current positions.
  void Render(double seconds, std::span<const MixVoice> voices, const ListenerState& listener);
  bool Close(std::string* error);
  bool IsOpen() const { return m_writer.IsOpen(); }

 private:
  WavStreamWriter m_writer;
  int m_rate = 44100;
  double m_clock = 0.0;        // seconds rendered
  std::uint64_t m_frames = 0;  // frames written
  std::vector<float> m_block;
};

}  // namespace audio
