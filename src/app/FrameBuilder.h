#pragma once
// What the app hands the render device each frame until the engine's render system builds the
// frames from the scene: one screen camera cleared to a flat colour, with the interface on top.
#include "render/RenderFrame.h"

namespace app {

render::RenderFrame BuildPlaceholderFrame(int width, int height, float time, float deltaTime,
                                          const render::UIBatch* ui);

}  // namespace app
