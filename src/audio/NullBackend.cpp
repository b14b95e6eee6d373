/*
 * Supplies a backend that makes no sound: voice, clip and listener calls are accepted and ignored,
 * and Query has no state to give.
 */
#include "audio/Backend.h"

namespace audio {
namespace {

// No device: the server's own timing is the whole behaviour.
class NullBackend final : public Backend {
 public:
  std::string_view Name() const override { return "null"; }
  bool HasDevice() const override { return false; }
  void CreateVoice(std::uint32_t) override {}
  void DestroyVoice(std::uint32_t) override {}
  void SetClip(std::uint32_t, const Clip*) override {}
  void ReleaseClip(const Clip&) override {}
  void SetParams(std::uint32_t, const VoiceParams&) override {}
  void Play(std::uint32_t, double) override {}
  void Seek(std::uint32_t, double) override {}
  void Stop(std::uint32_t) override {}
  void Pause(std::uint32_t) override {}
  void Resume(std::uint32_t) override {}
  // False means neither output was written, so a caller must not read them; the OpenAL backend
  // answers the same way for a voice without a source.
  bool Query(std::uint32_t, bool*, double*) override { return false; }
  void SetListener(const ListenerState&) override {}
  void SetDevicePaused(bool) override {}
};

}  // namespace

std::unique_ptr<Backend> MakeNullBackend() { return std::make_unique<NullBackend>(); }

}  // namespace audio
