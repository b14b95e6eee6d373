// Cost of the audio server's frame work: state updates for many sources, and the software mix
// of the recording mode.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "audio/AudioServer.h"

namespace {

std::shared_ptr<const audio::Clip> Tone(double seconds) {
  auto clip = std::make_shared<audio::Clip>();
  clip->sampleRate = 44100;
  for (int i = 0; i < static_cast<int>(seconds * 44100); ++i) {
    clip->samples.push_back(0.3f * std::sin(0.05f * static_cast<float>(i)));
  }
  return clip;
}

std::unique_ptr<audio::AudioServer> Server() {
  audio::ServerOptions options;
  options.backend = audio::BackendKind::Null;
  options.readEnvironment = false;
  return audio::AudioServer::Create(options);
}

// One frame of Update with `n` looping 3D sources playing (state only, as headless runs).
void BM_UpdatePlayingSources(benchmark::State& state) {
  auto server = Server();
  auto clip = Tone(1.0);
  for (int i = 0; i < state.range(0); ++i) {
    audio::SourceId s = server->CreateSource();
    server->SetClip(s, clip);
    server->SetLoop(s, true);
    server->SetSpatial(s, true);
    server->SetPosition(s, {static_cast<float>(i), 0.f, 0.f});
    server->Play(s);
  }
  for (auto _ : state) server->Update(1.0 / 60.0);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UpdatePlayingSources)->Arg(16)->Arg(256);

// One 60 Hz frame of the recording mix with `n` voices.
void BM_RecordingMixFrame(benchmark::State& state) {
  auto server = Server();
  const std::string path = (std::filesystem::temp_directory_path() / "patroli_bench_mix.wav").string();
  server->StartRecording(path);
  auto clip = Tone(1.0);
  for (int i = 0; i < state.range(0); ++i) {
    audio::SourceId s = server->CreateSource();
    server->SetClip(s, clip);
    server->SetLoop(s, true);
    server->SetPitch(s, 0.8f + 0.01f * static_cast<float>(i));
    server->Play(s);
  }
  for (auto _ : state) server->Update(1.0 / 60.0);
  server->StopRecording();
  std::filesystem::remove(path);
}
BENCHMARK(BM_RecordingMixFrame)->Arg(8)->Arg(32);

}  // namespace
