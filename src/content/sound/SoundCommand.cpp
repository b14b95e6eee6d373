/*
 * Lists the game's sounds or writes them out as WAV files, driven by the words of a command line.
 * Arguments are checked first, then turned into a list of name and path pairs, and a SoundLibrary
 * built with the chosen rate and seed supplies the clip for each pair. Results go to one stream
 * and complaints to the other. The return value is 0 on success, 2 for arguments it rejects and 1
 * when a folder or file cannot be written.
 */
#include "content/sound/SoundCommand.h"

#include <fmt/format.h>

#include <charconv>
#include <filesystem>
#include <ostream>
#include <vector>

#include "audio/Wav.h"
#include "content/sound/SoundLibrary.h"

namespace content::sound {
namespace {

constexpr const char* kUsage = "usage: sound list | sound write NAME|all FILE|DIR [--rate HZ] [--seed N] [--float]";

// The whole text must be a number: "48000x" stops at the x, so ptr != end and it fails, as does
// empty text. On failure *value keeps its old content.
bool ParseInt(const std::string& text, long long lo, long long hi, long long* value) {
  long long v = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, v);
  if (ec != std::errc() || ptr != end || v < lo || v > hi) return false;
  *value = v;
  return true;
}

}  // namespace

int RunSoundCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << kUsage << '\n';
    return 2;
  }
  if (args[0] == "list") {
    SoundLibrary library;
    for (const SoundInfo& info : AllSounds()) {
      auto clip = library.Get(info.name);
      out << fmt::format("{:<12} {:7.3f} s  {}  {}\n", info.name, clip->Duration(),
                         clip->channels == 2 ? "stereo" : "mono  ", info.loops ? "loop" : "once");
    }
    return 0;
  }
  if (args[0] != "write" || args.size() < 3) {
    err << kUsage << '\n';
    return 2;
  }
  const std::string& name = args[1];
  const std::string& target = args[2];
  long long rate = 44100, seed = 1;
  audio::WavFormat format = audio::WavFormat::Pcm16;
  for (std::size_t i = 3; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (option == "--float") {
      format = audio::WavFormat::Float32;
    } else if ((option == "--rate" || option == "--seed") && i + 1 < args.size()) {
      // Steps past the value so the loop doesn't read it as an option. A trailing --rate with
      // nothing after it ends up in the unknown option branch.
      const std::string& value = args[++i];
      const bool ok =
          option == "--rate" ? ParseInt(value, 8000, 192000, &rate) : ParseInt(value, 0, 0xFFFFFFFFll, &seed);
      if (!ok) {
        err << fmt::format("sound write: bad value '{}' for {} ({})\n", value, option,
                           option == "--rate" ? "8000..192000 Hz" : "0..4294967295");
        return 2;
      }
    } else {
      err << fmt::format("sound write: unknown option '{}'\n{}\n", option, kUsage);
      return 2;
    }
  }
  std::vector<std::pair<std::string, std::string>> jobs;  // name, path
  if (name == "all") {
    // With an error code the call reports failure here instead of throwing; a folder that already
    // exists is no error.
    std::error_code ec;
    std::filesystem::create_directories(target, ec);
    if (ec) {
      err << fmt::format("sound write: cannot create folder {}: {}\n", target, ec.message());
      return 1;
    }
    for (const SoundInfo& info : AllSounds()) {
      jobs.emplace_back(std::string(info.name),
                        (std::filesystem::path(target) / (std::string(info.name) + ".wav")).string());
    }
  } else {
    if (!FindSound(name)) {
      std::string known;
      for (const SoundInfo& info : AllSounds()) known += fmt::format(" {}", info.name);
      err << fmt::format("sound write: no sound named '{}'; known:{}\n", name, known);
      return 2;
    }
    jobs.emplace_back(name, target);
  }
  // The ranges enforced while parsing make both casts lossless.
  SoundLibrary library(static_cast<int>(rate), static_cast<std::uint32_t>(seed));
  for (const auto& [clipName, path] : jobs) {
    auto clip = library.Get(clipName);
    std::string error;
    // The first failure ends the run; files written before it stay on disk.
    if (!audio::WriteWavFile(path, *clip, format, &error)) {
      err << "sound write: " << error << '\n';
      return 1;
    }
    out << fmt::format("wrote {} ({:.3f} s) to {}\n", clipName, clip->Duration(), path);
  }
  return 0;
}

}  // namespace content::sound
