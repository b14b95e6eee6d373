/*
 * Mixes clips in software into interleaved stereo float blocks and streams them to a WAV file.
 * Open fixes the rate and zeroes the clock and frame count; each Render then sums its voices into
 * one block, writes it and advances both, so successive blocks join without a gap. SpatialGains
 * gives one left/right pair per voice, held for the whole block.
 */
#include "audio/Mixer.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace audio {

void SpatialGains(const MixVoice& voice, const ListenerState& listener, float* left, float* right) {
  *left = *right = voice.gain;
  if (!voice.spatial || !voice.clip || voice.clip->channels != 1) return;
  const glm::vec3 rel = voice.position - listener.position;
  const float distance = glm::length(rel);
  const float minD = std::max(voice.minDistance, 1e-3f);
  // std::clamp needs its lower bound no higher than its upper one.
  const float maxD = std::max(voice.maxDistance, minD);
  const float d = std::clamp(distance, minD, maxD);
  // With minDistance 1, a source 4 m away gets 0.25; beyond maxDistance the gain stops falling.
  const float attenuation = minD / d;  // inverse distance, rolloff 1
  float pan = 0.f;
  glm::vec3 rightAxis = glm::cross(listener.forward, listener.up);
  // A source at the listener, or forward parallel to up, gives no direction, so pan stays centred.
  if (distance > 1e-4f && glm::length(rightAxis) > 1e-6f) {
    pan = std::clamp(glm::dot(rel / distance, glm::normalize(rightAxis)), -1.f, 1.f);
  }
  *left = voice.gain * attenuation * std::min(1.f, 1.f - pan);
  *right = voice.gain * attenuation * std::min(1.f, 1.f + pan);
}

bool Mixer::Open(const std::string& path, int sampleRate, std::string* error) {
  m_rate = sampleRate > 0 ? sampleRate : 44100;
  m_clock = 0.0;
  m_frames = 0;
  return m_writer.Open(path, m_rate, 2, error);
}

void Mixer::Render(double seconds, std::span<const MixVoice> voices, const ListenerState& listener) {
  if (!m_writer.IsOpen() || seconds <= 0.0) return;
  // Frames whose time falls inside [clock, clock + seconds); the slack keeps rounding in the
  // summed frame times from moving a frame into the wrong block.
  const std::uint64_t end = static_cast<std::uint64_t>(std::ceil((m_clock + seconds) * m_rate - 1e-6));
  // The block is too short to reach the next frame; time still advances, so short blocks add up to
  // one.
  if (end <= m_frames) {
    m_clock += seconds;
    return;
  }
  const std::size_t count = static_cast<std::size_t>(end - m_frames);
  m_block.assign(count * 2, 0.f);
  for (const MixVoice& v : voices) {
    if (!v.clip || v.clip->FrameCount() == 0 || v.gain <= 0.f) continue;
    const Clip& clip = *v.clip;
    const double frames = static_cast<double>(clip.FrameCount());
    const std::size_t last = clip.FrameCount() - 1;
    float gl, gr;
    SpatialGains(v, listener, &gl, &gr);
    const bool stereo = clip.channels == 2;
    for (std::size_t i = 0; i < count; ++i) {
      const double t = static_cast<double>(m_frames + i) / m_rate - m_clock;
      double pos = (v.time + t * v.pitch) * clip.sampleRate;  // clip frames
      if (v.loop) {
        pos = std::fmod(pos, frames);
        if (pos < 0.0) pos += frames;
      } else if (pos >= frames) {
        break;
      }
      std::size_t i0 = static_cast<std::size_t>(pos);
      const float frac = static_cast<float>(pos - static_cast<double>(i0));
      std::size_t i1 = i0 + 1;
      // Past the last frame a loop blends into its first one; a one-shot holds its last.
      if (i1 > last) i1 = v.loop ? 0 : last;
      float l = clip.Sample(i0, 0) + (clip.Sample(i1, 0) - clip.Sample(i0, 0)) * frac;
      float r = l;
      if (stereo) r = clip.Sample(i0, 1) + (clip.Sample(i1, 1) - clip.Sample(i0, 1)) * frac;
      m_block[2 * i] += l * gl;
      m_block[2 * i + 1] += r * gr;
    }
  }
  m_writer.Write(m_block);
  m_frames = end;
  m_clock += seconds;
}

bool Mixer::Close(std::string* error) { return m_writer.Close(error); }

}  // namespace audio
