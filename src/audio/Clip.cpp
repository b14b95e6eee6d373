/*
 * Converts between 16-bit integer samples and the float samples a Clip stores, copying the input
 * so the caller's buffer isn't needed afterwards.
 */
#include "audio/Clip.h"

#include <algorithm>
#include <cmath>

namespace audio {

Clip Clip::FromPcm16(std::span<const std::int16_t> pcm, int channels, int sampleRate, std::string name) {
  Clip clip;
  clip.name = std::move(name);
  clip.channels = channels;
  clip.sampleRate = sampleRate;
  clip.samples.resize(pcm.size());
  // Maps -32768 to -1.0 and 32767 to just under 1.0.
  for (std::size_t i = 0; i < pcm.size(); ++i) clip.samples[i] = pcm[i] / 32768.f;
  return clip;
}

Clip Clip::FromFloat(std::span<const float> pcm, int channels, int sampleRate, std::string name) {
  Clip clip;
  clip.name = std::move(name);
  clip.channels = channels;
  clip.sampleRate = sampleRate;
  clip.samples.assign(pcm.begin(), pcm.end());
  return clip;
}

std::vector<std::int16_t> Clip::ToPcm16() const {
  std::vector<std::int16_t> out(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Scaled by 32768 like the reader, so 16-bit data survives a round trip exactly.
    double s = std::isfinite(samples[i]) ? samples[i] : 0.0;
    long v = std::lrint(s * 32768.0);
    // A sample of 1.0 scales to 32768, one past the 16-bit range, so it becomes 32767.
    out[i] = static_cast<std::int16_t>(std::clamp(v, -32768L, 32767L));
  }
  return out;
}

}  // namespace audio
