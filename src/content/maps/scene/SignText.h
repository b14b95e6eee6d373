#pragma once
// Words on the maps' boards: renders a line of text, centred, into a small texture with the
// board's colours, using the system's DejaVu Sans Bold.

#include "render/Texture.h"

#include <glm/vec4.hpp>

#include <string>

namespace content::maps {

// aspect = board width / height. Without a usable font the board is plain (one log line).
render::TexturePtr RenderSignTexture(const std::string& text, glm::vec4 background, glm::vec4 ink, float aspect);

}  // namespace content::maps
