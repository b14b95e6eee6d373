#pragma once
// The render server's one interface: a device draws a RenderFrame (3D views, then the GUI batch)
// and reports what it drew. GLDevice (render/gl) draws with OpenGL 3.3 / GLES 3.0; NullDevice does
// the same planning with no GL calls, for headless runs and unit tests.
#include <memory>
#include <string>

#include "render/RenderFrame.h"
#include "render/RenderStats.h"

namespace render {

class RenderDevice {
 public:
  virtual ~RenderDevice() = default;

  // Draws one frame into the current context's default framebuffer (GL) or nowhere (null).
  virtual void Render(const RenderFrame& frame) = 0;
  // What the last Render drew.
  virtual const RenderStats& Stats() const = 0;
  // The context went away (phone to background, browser tab): forget every GPU object without
  // touching the API. The next Render re-creates what it needs from the CPU copies.
  virtual void OnContextLost() = 0;
  virtual std::string Name() const = 0;
};

std::unique_ptr<RenderDevice> CreateNullDevice();

}  // namespace render
