#pragma once
// The OpenGL device: draws a RenderFrame with OpenGL 3.3 core or OpenGL ES 3.0 (the same calls;
// only the shader version line differs). Needs a current context when created and for every call.
// Meshes, textures and programs are created on first use from the CPU copies and re-created after
// OnContextLost. Order of one frame: shadow map of the sun, then each camera (render targets first):
// opaque queue, sky, flare occlusion probes, transparent queue, lines, particles, lens flares; then
// the scaled 3D view is stretched to the window and the GUI batch is drawn on top.
//
// Files (one class, split by job; GLDevice_internal.h holds what the parts share)
//   GLDevice.cpp            one frame in that order (Render), context loss, tear-down, public calls
//   GLDevice_resources.cpp  meshes, textures, render targets, built-in textures and buffers
//   GLDevice_programs.cpp   compiling and linking, the program of each shader and variant
//   GLDevice_state.cpp      the fixed-function state cache
//   GLDevice_uniforms.cpp   frame, material and draw uniforms
//   GLDevice_passes.cpp     shadow map, camera passes (queues, sky, probes, lines, particles,
//                           flares) and the GUI
#include <memory>
#include <string>

#include "render/RenderDevice.h"

namespace render {

// True for a GL_RENDERER string of a software rasteriser (llvmpipe, softpipe, swrast), where
// the device flushes mid-frame so the rasteriser's threads start early.
bool IsSoftwareRenderer(const char* glRenderer);

class GLDevice final : public RenderDevice {
 public:
  explicit GLDevice(bool gles);
  ~GLDevice() override;
  GLDevice(const GLDevice&) = delete;
  GLDevice& operator=(const GLDevice&) = delete;

  void Render(const RenderFrame& frame) override;
  const RenderStats& Stats() const override;
  void OnContextLost() override;
  std::string Name() const override;

  // GL_RENDERER and GL_VERSION of the context, for the log.
  std::string DescribeContext() const;
  // Drawing on a software rasteriser (see IsSoftwareRenderer).
  bool SoftwareRasteriser() const;
  // Programs that failed to compile or link since creation (their draws are skipped).
  int FailedPrograms() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m;
};

}  // namespace render
