#pragma once
// ISoundSource: what SoundManager needs of an audio source on its object. Implemented by the
// components that play clips (the content layer's server-backed source; tests' recorders), so
// the manager holds no audio code of its own.
namespace profile {

class ISoundSource {
 public:
  virtual ~ISoundSource() = default;
  virtual void Play() = 0;  // from the start, also when already playing
  virtual void Stop() = 0;
  virtual bool IsPlaying() const = 0;
  virtual float ClipLength() const = 0;  // s
};

}  // namespace profile
