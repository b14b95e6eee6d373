#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace audio {

// A sound held in memory: interleaved float samples, mono or stereo. The audio server plays
// clips; content generates them; Wav reads and writes them. Only mono clips are placed in 3D
// (stereo clips always play at the listener, as OpenAL does).
struct Clip {
  std::string name;            // for messages only
  int sampleRate = 44100;      // frames per second
  int channels = 1;            // 1 or 2
  std::vector<float> samples;  // interleaved, nominal range -1..1

  std::size_t FrameCount() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
  double Duration() const {  // seconds
    return sampleRate > 0 ? static_cast<double>(FrameCount()) / sampleRate : 0.0;
  }
  // One channel of one frame, or 0 outside the clip.
  float Sample(std::size_t frame, int channel) const {
    std::size_t i = frame * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channel);
    return i < samples.size() ? samples[i] : 0.f;
  }

  static Clip FromPcm16(std::span<const std::int16_t> pcm, int channels, int sampleRate, std::string name = {});
  static Clip FromFloat(std::span<const float> pcm, int channels, int sampleRate, std::string name = {});
  // Samples converted to 16-bit with rounding and clamping.
  std::vector<std::int16_t> ToPcm16() const;
};

}  // namespace audio
