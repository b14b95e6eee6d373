/*
 * Fills in a frame without scene content: one camera that clears the screen. The interface batch
 * is kept by pointer, so it must outlive the frame.
 */
#include "app/FrameBuilder.h"

namespace app {

render::RenderFrame BuildPlaceholderFrame(int width, int height, float time, float deltaTime,
                                          const render::UIBatch* ui) {
  render::RenderFrame frame;
  render::CameraView camera;
  camera.clear = render::CameraClear::SolidColor;
  frame.cameras.push_back(camera);
  frame.width = width;
  frame.height = height;
  frame.time = time;
  frame.deltaTime = deltaTime;
  frame.ui = ui;
  return frame;
}

}  // namespace app
