#pragma once
// The browser build's OpenAL extension names. Emscripten's OpenAL (on Web Audio) implements the
// AL_EXT_float32 and ALC_SOFT_pause_device extensions the audio server asks for, but ships only
// al.h and alc.h; these are the values and signatures those extensions define. Found through the
// web build's openal.pc (cmake/PatroliWeb.cmake); never seen by a desktop build.
#include <AL/al.h>
#include <AL/alc.h>

#ifndef AL_FORMAT_MONO_FLOAT32
#define AL_FORMAT_MONO_FLOAT32 0x10010
#define AL_FORMAT_STEREO_FLOAT32 0x10011
#endif

typedef void (*LPALCDEVICEPAUSESOFT)(ALCdevice* device);
typedef void (*LPALCDEVICERESUMESOFT)(ALCdevice* device);
