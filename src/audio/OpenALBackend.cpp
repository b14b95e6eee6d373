/*
 * Plays voices through OpenAL. MakeOpenALBackend opens the default device and makes a context
 * current before it builds the backend, which owns both from then on. Voice ids index a table of
 * sources, and clips are uploaded on first use by SetClip and cached by address. A voice whose
 * source could not be created keeps 0 there, and the calls made for it then do nothing.
 */
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <fmt/format.h>

#include <unordered_map>
#include <vector>

#include "audio/Backend.h"

namespace audio {
namespace {

// OpenAL Soft device with one AL source per voice and one buffer per clip.
class OpenALBackend final : public Backend {
 public:
  OpenALBackend(ALCdevice* device, ALCcontext* context, const std::function<void(std::string_view)>& log)
      : m_device(device), m_context(context), m_log(log) {
    m_hasFloat = alIsExtensionPresent("AL_EXT_FLOAT32") == AL_TRUE;
    // Both entry points stay null without the extension, and SetDevicePaused then works source by
    // source.
    if (alcIsExtensionPresent(m_device, "ALC_SOFT_pause_device") == ALC_TRUE) {
      m_pauseDevice = reinterpret_cast<LPALCDEVICEPAUSESOFT>(alcGetProcAddress(m_device, "alcDevicePauseSOFT"));
      m_resumeDevice = reinterpret_cast<LPALCDEVICERESUMESOFT>(alcGetProcAddress(m_device, "alcDeviceResumeSOFT"));
    }
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  }

  ~OpenALBackend() override {
    // Sources go before buffers because OpenAL will not delete a buffer still attached to one. The
    // context goes last, since the deletions need it current.
    for (ALuint source : m_sources) {
      if (source) {
        alSourceStop(source);
        alDeleteSources(1, &source);
      }
    }
    for (auto& [clip, buffer] : m_buffers) alDeleteBuffers(1, &buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(m_context);
    alcCloseDevice(m_device);
  }

  std::string_view Name() const override { return "openal"; }
  bool HasDevice() const override { return true; }

  void CreateVoice(std::uint32_t voice) override {
    if (voice >= m_sources.size()) m_sources.resize(voice + 1, 0);
    // Clears any older error, so the check below sees only the result of alGenSources.
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) {
      if (!m_warnedSources) m_log("audio: the OpenAL device has no free sources; some sounds are silent");
      m_warnedSources = true;
      source = 0;
    }
    m_sources[voice] = source;
  }

  void DestroyVoice(std::uint32_t voice) override {
    ALuint source = Src(voice);
    if (!source) return;
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);
    alDeleteSources(1, &source);
    m_sources[voice] = 0;
  }

  void SetClip(std::uint32_t voice, const Clip* clip) override {
    ALuint source = Src(voice);
    if (!source) return;
    // OpenAL does not let the buffer of a playing or paused source be changed, so the source is
    // stopped first.
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, clip ? static_cast<ALint>(Buffer(*clip)) : 0);
  }

  // Voices must let go of the clip first, through SetClip or DestroyVoice, or OpenAL refuses the
  // deletion. Dropping the entry also keeps a later clip at the same address from finding the old
  // buffer.
  void ReleaseClip(const Clip& clip) override {
    auto it = m_buffers.find(&clip);
    if (it == m_buffers.end()) return;
    alDeleteBuffers(1, &it->second);
    m_buffers.erase(it);
  }

  void SetParams(std::uint32_t voice, const VoiceParams& p) override {
    ALuint s = Src(voice);
    if (!s) return;
    alSourcef(s, AL_GAIN, p.gain);
    alSourcef(s, AL_PITCH, p.pitch);
    alSourcei(s, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
    // A 2D voice is placed on the listener: relative position zero and, below, no rolloff, so
    // neither distance nor direction changes it.
    alSourcei(s, AL_SOURCE_RELATIVE, p.spatial ? AL_FALSE : AL_TRUE);
    const glm::vec3 pos = p.spatial ? p.position : glm::vec3(0.f);
    const glm::vec3 vel = p.spatial ? p.velocity : glm::vec3(0.f);
    alSource3f(s, AL_POSITION, pos.x, pos.y, pos.z);
    alSource3f(s, AL_VELOCITY, vel.x, vel.y, vel.z);
    alSourcef(s, AL_REFERENCE_DISTANCE, p.minDistance);
    alSourcef(s, AL_MAX_DISTANCE, p.maxDistance);
    alSourcef(s, AL_ROLLOFF_FACTOR, p.spatial ? 1.f : 0.f);
  }

  void Play(std::uint32_t voice, double offset) override {
    ALuint s = Src(voice);
    if (!s) return;
    // Rewound rather than only stopped: a stopped source has all its buffers processed, and the
    // browser's OpenAL cannot seek one (it reads past the end of its buffer queue).
    alSourceRewind(s);
    alSourcef(s, AL_SEC_OFFSET, static_cast<float>(offset));
    alSourcePlay(s);
    if (m_paused && !m_pauseDevice) alSourcePause(s);
  }

  void Seek(std::uint32_t voice, double offset) override {
    ALuint s = Src(voice);
    if (!s) return;
    ALint state = AL_INITIAL;
    alGetSourcei(s, AL_SOURCE_STATE, &state);
    // Only a stopped source is rewound; rewinding a playing or paused one would lose its state.
    if (state == AL_STOPPED) alSourceRewind(s);  // see Play
    alSourcef(s, AL_SEC_OFFSET, static_cast<float>(offset));
  }
  void Stop(std::uint32_t voice) override {
    if (ALuint s = Src(voice)) alSourceStop(s);
  }
  void Pause(std::uint32_t voice) override {
    if (ALuint s = Src(voice)) alSourcePause(s);
  }
  void Resume(std::uint32_t voice) override {
    ALuint s = Src(voice);
    if (!s) return;
    ALint state = 0;
    alGetSourcei(s, AL_SOURCE_STATE, &state);
    // Calling alSourcePlay on a source that is already playing would restart it from the
    // beginning, so only a paused one is touched.
    if (state == AL_PAUSED) alSourcePlay(s);
  }

  // Reports a paused voice as playing, so a pause is not mistaken for the end of the sound.
  // Returns false, with the outputs untouched, when the voice has no source.
  bool Query(std::uint32_t voice, bool* playing, double* time) override {
    ALuint s = Src(voice);
    if (!s) return false;
    ALint state = 0;
    alGetSourcei(s, AL_SOURCE_STATE, &state);
    ALfloat offset = 0.f;
    alGetSourcef(s, AL_SEC_OFFSET, &offset);
    *playing = state == AL_PLAYING || state == AL_PAUSED;
    *time = offset;
    return true;
  }

  void SetListener(const ListenerState& l) override {
    alListener3f(AL_POSITION, l.position.x, l.position.y, l.position.z);
    alListener3f(AL_VELOCITY, l.velocity.x, l.velocity.y, l.velocity.z);
    // OpenAL takes the forward vector first, then up.
    const ALfloat orientation[6] = {l.forward.x, l.forward.y, l.forward.z, l.up.x, l.up.y, l.up.z};
    alListenerfv(AL_ORIENTATION, orientation);
  }

  void SetDevicePaused(bool paused) override {
    // A repeated pause would clear the list below and find nothing playing, leaving no sources to
    // resume.
    if (paused == m_paused) return;
    m_paused = paused;
    // The extension halts the device as a whole, so no list of sources is needed.
    if (m_pauseDevice && m_resumeDevice) {
      if (paused) {
        m_pauseDevice(m_device);
      } else {
        m_resumeDevice(m_device);
      }
      return;
    }
    // Without the device pause extension, pause the playing sources and resume those.
    if (paused) {
      m_pausedByDevice.clear();
      for (ALuint s : m_sources) {
        ALint state = 0;
        // An empty slot keeps state 0, which is not AL_PLAYING, and is passed over.
        if (s) alGetSourcei(s, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING) {
          alSourcePause(s);
          m_pausedByDevice.push_back(s);
        }
      }
    } else {
      for (ALuint s : m_pausedByDevice) alSourcePlay(s);
      m_pausedByDevice.clear();
    }
  }

 private:
  ALuint Src(std::uint32_t voice) const { return voice < m_sources.size() ? m_sources[voice] : 0; }

  // Returns the clip's cached buffer or uploads its samples. A failure is cached as 0 too, so a
  // refused clip is logged once and not tried again until ReleaseClip drops its entry.
  ALuint Buffer(const Clip& clip) {
    auto it = m_buffers.find(&clip);
    if (it != m_buffers.end()) return it->second;
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    const bool stereo = clip.channels == 2;
    if (m_hasFloat) {
      alBufferData(buffer, stereo ? AL_FORMAT_STEREO_FLOAT32 : AL_FORMAT_MONO_FLOAT32, clip.samples.data(),
                   static_cast<ALsizei>(clip.samples.size() * sizeof(float)), clip.sampleRate);
    } else {
      // Without float support the samples are converted to 16 bits for the upload.
      std::vector<std::int16_t> pcm = clip.ToPcm16();
      alBufferData(buffer, stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.data(),
                   static_cast<ALsizei>(pcm.size() * sizeof(std::int16_t)), clip.sampleRate);
    }
    if (alGetError() != AL_NO_ERROR) {
      m_log(fmt::format("audio: OpenAL refused the clip '{}' ({} frames, {} channels, {} Hz)", clip.name,
                        clip.FrameCount(), clip.channels, clip.sampleRate));
      alDeleteBuffers(1, &buffer);
      buffer = 0;
    }
    m_buffers.emplace(&clip, buffer);
    return buffer;
  }

  ALCdevice* m_device;
  ALCcontext* m_context;
  std::function<void(std::string_view)> m_log;
  std::vector<ALuint> m_sources;  // by voice id; 0: none
  // Keyed by address, so later changes to a clip's samples are not uploaded until ReleaseClip
  // drops the entry.
  std::unordered_map<const Clip*, ALuint> m_buffers;
  // Holds only sources that SetDevicePaused itself paused; a voice already paused through Pause is
  // not listed and stays paused on resume.
  std::vector<ALuint> m_pausedByDevice;
  LPALCDEVICEPAUSESOFT m_pauseDevice = nullptr;
  LPALCDEVICERESUMESOFT m_resumeDevice = nullptr;
  bool m_hasFloat = false;
  bool m_paused = false;
  bool m_warnedSources = false;
};

}  // namespace

// Returns null when no device opens or no context can be made current; only the second case is
// logged. Whatever was opened is released before returning.
std::unique_ptr<Backend> MakeOpenALBackend(const std::function<void(std::string_view)>& log) {
  ALCdevice* device = alcOpenDevice(nullptr);
  if (!device) return nullptr;
  ALCcontext* context = alcCreateContext(device, nullptr);
  if (!context || alcMakeContextCurrent(context) != ALC_TRUE) {
    log("audio: the OpenAL device opened but no context could be created");
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    return nullptr;
  }
  return std::make_unique<OpenALBackend>(device, context, log);
}

}  // namespace audio
