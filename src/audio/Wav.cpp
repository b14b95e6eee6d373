/*
 * Converts between clips and WAV bytes, and records float audio to disk as it arrives. Header
 * builds the bytes that precede the samples for both EncodeWav and WavStreamWriter. DecodeWav
 * first walks the chunks to find format and data, then checks the format, and only then converts
 * samples to float. The stream writer starts with a header for zero frames, appends samples, and
 * fills in the true sizes in Close.
 */
#include "audio/Wav.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace audio {
namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// Writes the low byte first whatever the host's byte order: 0x1234 becomes 34 12. Bits above the
// low 16 are dropped.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
void PutTag(std::vector<std::uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Header for `frames` frames; the float form carries the cbSize field and a fact chunk.
std::vector<std::uint8_t> Header(WavFormat format, int channels, int sampleRate, std::uint64_t frames) {
  const std::uint32_t bytesPerSample = format == WavFormat::Pcm16 ? 2 : 4;
  const std::uint32_t blockAlign = bytesPerSample * static_cast<std::uint32_t>(channels);
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(frames * blockAlign);
  const bool isFloat = format == WavFormat::Float32;
  const std::uint32_t fmtSize = isFloat ? 18 : 16;
  const std::uint32_t factSize = isFloat ? 12 : 0;
  std::vector<std::uint8_t> h;
  PutTag(h, "RIFF");
  // The RIFF size leaves out its own tag and size field. For 100 frames of float stereo it is 4 +
  // 8 + 18 + 12 + 8 + 800 = 850, in a file of 858 bytes.
  Put32(h, 4 + 8 + fmtSize + factSize + 8 + dataBytes);
  PutTag(h, "WAVE");
  PutTag(h, "fmt ");
  Put32(h, fmtSize);
  Put16(h, isFloat ? kFormatFloat : kFormatPcm);
  Put16(h, static_cast<std::uint32_t>(channels));
  Put32(h, static_cast<std::uint32_t>(sampleRate));
  Put32(h, static_cast<std::uint32_t>(sampleRate) * blockAlign);
  Put16(h, blockAlign);
  Put16(h, bytesPerSample * 8);
  if (isFloat) {
    Put16(h, 0);
    PutTag(h, "fact");
    Put32(h, 4);
    Put32(h, static_cast<std::uint32_t>(frames));
  }
  PutTag(h, "data");
  Put32(h, dataBytes);
  return h;
}

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

}  // namespace

std::vector<std::uint8_t> EncodeWav(const Clip& clip, WavFormat format) {
  std::vector<std::uint8_t> out = Header(format, clip.channels, clip.sampleRate, clip.FrameCount());
  const std::size_t count = clip.FrameCount() * static_cast<std::size_t>(clip.channels);
  if (format == WavFormat::Pcm16) {
    std::vector<std::int16_t> pcm = clip.ToPcm16();
    for (std::size_t i = 0; i < count; ++i) Put16(out, static_cast<std::uint16_t>(pcm[i]));
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      std::uint32_t bits;
      std::memcpy(&bits, &clip.samples[i], 4);
      Put32(out, bits);
    }
  }
  return out;
}

std::optional<Clip> DecodeWav(std::span<const std::uint8_t> bytes, const std::string& where, std::string* error) {
  // The length test comes first, so the comparisons never read past a short input.
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    SetError(error, fmt::format("{}: not a WAV file (no RIFF/WAVE header)", where));
    return std::nullopt;
  }
  const std::uint8_t* fmtChunk = nullptr;
  std::uint32_t fmtSize = 0;
  const std::uint8_t* data = nullptr;
  std::size_t dataSize = 0;
  std::size_t pos = 12;
  while (pos + 8 <= bytes.size()) {
    const std::uint8_t* chunk = bytes.data() + pos;
    // The size comes from the file, so it is compared with the bytes left before anything relies
    // on it.
    std::size_t size = Get32(chunk + 4);
    std::size_t body = pos + 8;
    std::size_t available = bytes.size() - body;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      // A format chunk cut short is not recorded, so the check after the loop rejects the file
      // unless an earlier one was complete.
      if (size > available) break;
      fmtChunk = chunk + 8;
      fmtSize = static_cast<std::uint32_t>(size);
    } else if (std::memcmp(chunk, "data", 4) == 0 && !data) {
      // A recording cut short leaves a size beyond the end; keep what is there.
      data = chunk + 8;
      dataSize = size > available ? available : size;
    }
    if (size > available) break;
    // Chunks are padded to an even length: a body of 5 bytes moves on by 8 + 5 + 1 = 14.
    pos = body + size + (size & 1);
  }
  // The fields read below reach byte 15 of the chunk, hence the minimum of 16.
  if (!fmtChunk || fmtSize < 16) {
    SetError(error, fmt::format("{}: WAV file has no valid 'fmt ' chunk", where));
    return std::nullopt;
  }
  if (!data) {
    SetError(error, fmt::format("{}: WAV file has no 'data' chunk", where));
    return std::nullopt;
  }
  std::uint16_t tag = Get16(fmtChunk);
  const int channels = Get16(fmtChunk + 2);
  const std::uint32_t rate = Get32(fmtChunk + 4);
  const std::uint32_t blockAlign = Get16(fmtChunk + 12);
  const int bits = Get16(fmtChunk + 14);
  if (tag == kFormatExtensible) {
    if (fmtSize < 40) {
      SetError(error, fmt::format("{}: extensible WAV format chunk is too short ({} bytes)", where, fmtSize));
      return std::nullopt;
    }
    tag = Get16(fmtChunk + 24);  // first two bytes of the sub-format GUID
  }
  if (tag != kFormatPcm && tag != kFormatFloat) {
    SetError(error, fmt::format("{}: unsupported WAV encoding {} (only PCM and float)", where, tag));
    return std::nullopt;
  }
  if (channels < 1 || channels > 2) {
    SetError(error, fmt::format("{}: {} channels (only mono and stereo are supported)", where, channels));
    return std::nullopt;
  }
  if (rate < 1 || rate > 768000) {
    SetError(error, fmt::format("{}: invalid sample rate {}", where, rate));
    return std::nullopt;
  }
  const bool bitsOk =
      tag == kFormatPcm ? (bits == 8 || bits == 16 || bits == 24 || bits == 32) : (bits == 32 || bits == 64);
  if (!bitsOk) {
    SetError(error, fmt::format("{}: unsupported sample size of {} bits", where, bits));
    return std::nullopt;
  }
  const std::uint32_t bytesPerSample = static_cast<std::uint32_t>(bits / 8);
  // With channels and bits already checked, this match also proves blockAlign is not zero before
  // it is used as a divisor.
  if (blockAlign != bytesPerSample * static_cast<std::uint32_t>(channels)) {
    SetError(error,
             fmt::format("{}: block size {} does not match {} channels of {} bits", where, blockAlign, channels, bits));
    return std::nullopt;
  }

  Clip clip;
  clip.name = where;
  clip.channels = channels;
  clip.sampleRate = static_cast<int>(rate);
  // Counts whole frames only. Ten data bytes of 16-bit stereo give 10 / 4 = 2 frames, or 4
  // samples, and the last 2 bytes are ignored.
  const std::size_t count = dataSize / blockAlign * static_cast<std::size_t>(channels);
  clip.samples.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* p = data + i * bytesPerSample;
    float v = 0.f;
    if (tag == kFormatFloat) {
      if (bits == 32) {
        std::uint32_t raw = Get32(p);
        std::memcpy(&v, &raw, 4);
      } else {
        std::uint64_t raw = Get32(p) | (static_cast<std::uint64_t>(Get32(p + 4)) << 32);
        double d;
        std::memcpy(&d, &raw, 8);
        v = static_cast<float>(d);
      }
    } else if (bits == 8) {
      // 8-bit samples are unsigned with silence at 128, so 0 becomes -1 and 255 about 0.992.
      v = (static_cast<int>(p[0]) - 128) / 128.f;
    } else if (bits == 16) {
      v = static_cast<std::int16_t>(Get16(p)) / 32768.f;
    } else if (bits == 24) {
      // The three bytes go into the top of the word so that their sign bit lands in bit 31; the
      // shift below then brings the value down with its sign. Bytes FF FF FF give -256, then -1.
      std::int32_t s =
          static_cast<std::int32_t>((static_cast<std::uint32_t>(p[0]) << 8) | (static_cast<std::uint32_t>(p[1]) << 16) |
                                    (static_cast<std::uint32_t>(p[2]) << 24));
      v = static_cast<float>((s >> 8) / 8388608.0);
    } else {
      // Divided as double, since a float cannot hold every 32-bit integer exactly.
      v = static_cast<float>(static_cast<std::int32_t>(Get32(p)) / 2147483648.0);
    }
    clip.samples[i] = v;
  }
  return clip;
}

bool WriteWavFile(const std::string& path, const Clip& clip, WavFormat format, std::string* error) {
  if (clip.channels < 1 || clip.channels > 2 || clip.sampleRate < 1) {
    SetError(error,
             fmt::format("{}: cannot write a clip with {} channels at {} Hz", path, clip.channels, clip.sampleRate));
    return false;
  }
  std::vector<std::uint8_t> bytes = EncodeWav(clip, format);
  // The temporary file sits beside the target, so a failed write leaves any earlier file at the
  // path as it was.
  const std::string temp = path + ".tmp";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) {
    SetError(error, fmt::format("{}: cannot open for writing: {}", path, std::strerror(errno)));
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first in the expression so that it runs even after a failed write. It also
  // flushes buffered bytes, so its own failure counts.
  ok = (std::fclose(f) == 0) && ok;
  std::error_code ec;
  if (ok) std::filesystem::rename(temp, path, ec);
  if (!ok || ec) {
    std::filesystem::remove(temp, ec);
    SetError(error, fmt::format("{}: write failed", path));
    return false;
  }
  return true;
}

std::optional<Clip> ReadWavFile(const std::string& path, std::string* error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    SetError(error, fmt::format("{}: cannot open: {}", path, std::strerror(errno)));
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  // fread returns 0 both at the end and on an error; ferror tells them apart and must be asked
  // before the file is closed.
  const bool readError = std::ferror(f) != 0;
  std::fclose(f);
  if (readError) {
    SetError(error, fmt::format("{}: read failed", path));
    return std::nullopt;
  }
  return DecodeWav(bytes, path, error);
}

// Finishes a recording left open, but has nowhere to report a failure; call Close to learn of one.
WavStreamWriter::~WavStreamWriter() { Close(nullptr); }

bool WavStreamWriter::Open(const std::string& path, int sampleRate, int channels, std::string* error) {
  // Finishes any earlier recording before its file handle is replaced.
  Close(nullptr);
  m_file = std::fopen(path.c_str(), "wb");
  if (!m_file) {
    SetError(error, fmt::format("{}: cannot open for recording: {}", path, std::strerror(errno)));
    return false;
  }
  m_path = path;
  m_channels = channels;
  m_frames = 0;
  m_failed = false;
  std::vector<std::uint8_t> h = Header(WavFormat::Float32, channels, sampleRate, 0);
  // A failed header write does not fail Open; it is remembered and reported by Close.
  m_failed = std::fwrite(h.data(), 1, h.size(), m_file) != h.size();
  return true;
}

// Expects whole frames: a leftover sample would be written but not counted in m_frames. A short
// write only sets m_failed, which Close reports.
void WavStreamWriter::Write(std::span<const float> interleaved) {
  if (!m_file || interleaved.empty()) return;
  std::vector<std::uint8_t> out;
  out.reserve(interleaved.size() * 4);
  for (float v : interleaved) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    Put32(out, bits);
  }
  if (std::fwrite(out.data(), 1, out.size(), m_file) != out.size()) m_failed = true;
  m_frames += interleaved.size() / static_cast<std::size_t>(m_channels);
}

bool WavStreamWriter::Close(std::string* error) {
  // Closing when nothing is open succeeds, so a second Close, or the destructor after one, does
  // nothing.
  if (!m_file) return true;
  // The header layout is fixed (see Header): RIFF size at 4, fact frames at 46, data size at 54.
  std::vector<std::uint8_t> h = Header(WavFormat::Float32, m_channels, 1, m_frames);
  std::uint8_t sizes[4];
  auto patch = [&](long offset, std::size_t from) {
    std::memcpy(sizes, h.data() + from, 4);
    if (std::fseek(m_file, offset, SEEK_SET) != 0 || std::fwrite(sizes, 1, 4, m_file) != 4) {
      m_failed = true;
    }
  };
  // Only these three sizes are replaced, so the sample rate of 1 passed to Header above never
  // reaches the file. After 100 stereo frames they are 850, 100 and 800.
  patch(4, 4);
  patch(46, 46);
  patch(54, 54);
  // The handle is gone even when fclose fails, so m_file is cleared either way.
  if (std::fclose(m_file) != 0) m_failed = true;
  m_file = nullptr;
  if (m_failed) SetError(error, fmt::format("{}: recording could not be written completely", m_path));
  return !m_failed;
}

}  // namespace audio
