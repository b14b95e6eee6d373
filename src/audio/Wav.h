#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audio/Clip.h"

namespace audio {

// RIFF/WAVE reading and writing. The reader takes 8/16/24/32-bit integer PCM and 32/64-bit float,
// plain or WAVE_FORMAT_EXTENSIBLE (as OpenAL's wave writer produces), mono or stereo. The writer
// produces 16-bit PCM or 32-bit float. Errors come back as one line naming the file and the fault.
enum class WavFormat { Pcm16, Float32 };

std::vector<std::uint8_t> EncodeWav(const Clip& clip, WavFormat format = WavFormat::Pcm16);
// `where` names the source (a path) in the error text.
std::optional<Clip> DecodeWav(std::span<const std::uint8_t> bytes, const std::string& where, std::string* error);

// Whole-file helpers; writing goes through a temporary file and a rename.
bool WriteWavFile(const std::string& path, const Clip& clip, WavFormat format, std::string* error);
std::optional<Clip> ReadWavFile(const std::string& path, std::string* error);

// Appends frames to a WAV file as they are produced and fixes the sizes in the header when
// finished; used by the recording mode. Float32 stereo or mono.
class WavStreamWriter {
 public:
  WavStreamWriter() = default;
  ~WavStreamWriter();
  WavStreamWriter(const WavStreamWriter&) = delete;
  WavStreamWriter& operator=(const WavStreamWriter&) = delete;

  bool Open(const std::string& path, int sampleRate, int channels, std::string* error);
  void Write(std::span<const float> interleaved);
  // Writes the final sizes and closes. Returns false when any write failed.
  bool Close(std::string* error);
  bool IsOpen() const { return m_file != nullptr; }
  std::uint64_t FramesWritten() const { return m_frames; }

 private:
  std::FILE* m_file = nullptr;
  std::string m_path;
  int m_channels = 0;
  std::uint64_t m_frames = 0;
  bool m_failed = false;
};

}  // namespace audio
