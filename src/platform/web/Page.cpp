/*
 * Carries calls both ways between the game and the script of the page around it: small wrappers
 * call out to the script, and the three exported C functions let it call in. What the script sends
 * or asks for goes through the file's globals, so a tilt waits there until TakeTilt collects it,
 * and a probe is answered by whatever SetProbes last stored.
 */
#include "platform/web/Page.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include <fmt/core.h>

#include "platform/Log.h"

extern "C" {
// Called by the page's script (web/pre.js).
EMSCRIPTEN_KEEPALIVE const char* patroli_probe_button(const char* name);
EMSCRIPTEN_KEEPALIVE const char* patroli_probe_state();
EMSCRIPTEN_KEEPALIVE void patroli_tilt(float x);

// web/library_patroli.js
void patroli_persist_data();
void patroli_scene_shown(const char* name, int interactive);
void patroli_open_link(const char* url);
int patroli_page_width();
int patroli_page_height();
}

namespace platform::web {

namespace {
std::string g_lastScene;
bool g_ready = false;
Probes g_probes;
std::optional<float> g_tilt;  // reported by the page, not yet taken
std::string g_probeAnswer;    // kept until the next probe, for the page to read
}  // namespace

void SetProbes(Probes probes) { g_probes = std::move(probes); }

// Emptying the slot hands each reading out once; several reports between two calls leave just the
// newest.
std::optional<float> TakeTilt() { return std::exchange(g_tilt, std::nullopt); }

// Rounds down to whole milliseconds, so 0.0169 s sleeps 16 ms; a negative time becomes 0, since
// the cast to unsigned could not hold it.
void Yield(double seconds) { emscripten_sleep(static_cast<unsigned>(std::max(0.0, std::floor(seconds * 1000.0)))); }

void PersistDataFolder() { patroli_persist_data(); }

void FrameShown(std::string_view activeScene, bool interactive) {
  if (activeScene != g_lastScene) {
    g_lastScene = std::string(activeScene);
    patroli_scene_shown(g_lastScene.c_str(), interactive ? 1 : 0);
  }
  if (interactive && !g_ready) {
    g_ready = true;
    LogInfo("page: the main menu is interactive");
  }
}

void OpenLink(const std::string& url) { patroli_open_link(url.c_str()); }

int PageWidth() { return patroli_page_width(); }
int PageHeight() { return patroli_page_height(); }

}  // namespace platform::web

void patroli_tilt(float x) { platform::web::g_tilt = x; }

const char* patroli_probe_button(const char* name) {
  using platform::web::g_probeAnswer;
  // Both probes write this one string, so an answer's pointer holds only until either is called
  // again.
  g_probeAnswer = platform::web::g_probes.buttonRect ? platform::web::g_probes.buttonRect(name) : std::string();
  return g_probeAnswer.c_str();
}

const char* patroli_probe_state() {
  using platform::web::g_probeAnswer;
  g_probeAnswer = platform::web::g_probes.state ? platform::web::g_probes.state() : std::string("null");
  return g_probeAnswer.c_str();
}
