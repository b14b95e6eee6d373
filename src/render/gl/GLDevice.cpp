// GLDevice's core: one frame in order (Render), a lost context, the device's end, and the public
// calls. The rest of the class is in the GLDevice_*.cpp files (see GLDevice.h).
#include "render/gl/GLDevice.h"

#include <cctype>

#include "render/gl/GLDevice_internal.h"

namespace render {

// A software rasteriser shades a batch of draws on its worker threads only once it is
// flushed, while the calling thread transforms and bins the next draws. Flushing after the
// shadow pass and after each camera's opaque draws lets the two overlap instead of the
// workers idling until the buffer swap. A tiling GPU would pay for a mid-frame flush, so it
// only happens in software.
void GLDevice::Impl::FlushForSoftware() const {
  if (softwareRasteriser) glFlush();
}

void GLDevice::Impl::Render(const RenderFrame& f) {
  ++frameIndex;
  EnsureBuiltIns();
  DrainGarbage();
  ResetStateCache();
  plan = &planner.Plan(f);
  frame = &f;
  stats = plan->stats;  // the upload counters grow while drawing
  litDirectionalCount = 0;
  for (int d : plan->directional)
    if (d >= 0) ++litDirectionalCount;

  ShadowPass();
  if (shadowActive) FlushForSoftware();
  const bool scaled = f.quality.renderScale < 0.999f;
  bool anyScreen = false;
  for (const PlannedCamera& cam : plan->cameras) {
    CameraPass(cam, scaled && cam.toScreen);
    anyScreen |= cam.toScreen;
  }
  if (!anyScreen) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, f.width, f.height);
    glClearColor(0.f, 0.f, 0.f, 1.f);
    SetDepth(true, true);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else if (scaled && sceneFbo) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, sceneWidth, sceneHeight, 0, 0, f.width, f.height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  glFrontFace(GL_CCW);
  if (f.ui) DrawUI(*f.ui, f.width, f.height);
  glBindVertexArray(0);
  FlushForSoftware();  // the rest starts now, not at the buffer swap

  // Forget flares not seen for a while.
  for (auto it = flares.begin(); it != flares.end();) {
    if (frameIndex - it->second.lastFrame > 120 && !it->second.pending) {
      if (it->second.query) glDeleteQueries(1, &it->second.query);
      it = flares.erase(it);
    } else {
      ++it;
    }
  }
  frame = nullptr;
  camera = nullptr;
}

void GLDevice::Impl::ForgetEverything() {
  ++generation;
  garbage = std::make_shared<Garbage>();
  materialPrograms.clear();
  shadowProgram = uiProgram = probeProgram = {};
  internalReady = false;
  whiteTexture = normalTexture = flareTexture = dummyShadow = 0;
  shadowMap = shadowFbo = 0;
  shadowSize = 0;
  sceneFbo = sceneColor = sceneDepth = 0;
  sceneWidth = sceneHeight = 0;
  skyVao = skyVbo = streamVao = streamVbo = streamIbo = uiVao = uiVbo = uiIbo = 0;
  probeVao = probeVbo = 0;
  flares.clear();
  curProgram = 0;
  curBlend = curCull = curDepthWrite = curDepthTest = -1;
  curOffset = -1.f;
}

void GLDevice::Impl::DeleteOwned() {
  DrainGarbage();
  for (auto& [s, p] : materialPrograms)
    if (p.id) glDeleteProgram(p.id);
  for (GLProgram* p : {&shadowProgram, &uiProgram, &probeProgram})
    if (p->id) glDeleteProgram(p->id);
  GLuint textures[] = {whiteTexture, normalTexture, flareTexture, dummyShadow, shadowMap};
  for (GLuint t : textures)
    if (t) glDeleteTextures(1, &t);
  GLuint fbos[] = {shadowFbo, sceneFbo};
  for (GLuint fb : fbos)
    if (fb) glDeleteFramebuffers(1, &fb);
  GLuint rbs[] = {sceneColor, sceneDepth};
  for (GLuint rb : rbs)
    if (rb) glDeleteRenderbuffers(1, &rb);
  GLuint vaos[] = {skyVao, streamVao, uiVao, probeVao};
  for (GLuint v : vaos)
    if (v) glDeleteVertexArrays(1, &v);
  GLuint bufs[] = {skyVbo, streamVbo, streamIbo, uiVbo, uiIbo, probeVbo};
  for (GLuint b : bufs)
    if (b) glDeleteBuffers(1, &b);
  for (auto& [id, st] : flares)
    if (st.query) glDeleteQueries(1, &st.query);
}

bool IsSoftwareRenderer(const char* glRenderer) {
  if (!glRenderer) return false;
  std::string r(glRenderer);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* name : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader"})
    if (r.find(name) != std::string::npos) return true;
  return false;
}

GLDevice::GLDevice(bool gles) : m(std::make_unique<Impl>(gles)) {
  m->softwareRasteriser = IsSoftwareRenderer(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
}

bool GLDevice::SoftwareRasteriser() const { return m->softwareRasteriser; }

GLDevice::~GLDevice() {
  // Resources still holding our objects must not push names into a device that is gone.
  m->DeleteOwned();
  m->garbage.reset();
}

void GLDevice::Render(const RenderFrame& frame) { m->Render(frame); }
const RenderStats& GLDevice::Stats() const { return m->stats; }
void GLDevice::OnContextLost() { m->ForgetEverything(); }
std::string GLDevice::Name() const { return m->gles ? "gles3" : "gl33"; }
int GLDevice::FailedPrograms() const { return m->failedPrograms; }

std::string GLDevice::DescribeContext() const {
  auto str = [](GLenum e) {
    const auto* s = reinterpret_cast<const char*>(glGetString(e));
    return std::string(s ? s : "?");
  };
  return str(GL_RENDERER) + ", " + str(GL_VERSION);
}

}  // namespace render
