#pragma once
// GLSL sources of the device's programs, written once for GLSL 3.30 core and GLSL ES 3.00: the
// version line, precision and feature defines are prepended when a program is built.
#include <string>
#include <vector>

#include "render/Shader.h"

namespace render::gl {

enum class Stage { Vertex, Fragment };

// The program families beyond the material shaders.
enum class InternalProgram { ShadowDepth, UI, FlareProbe };

std::string MaterialProgramSource(ShaderProgram program, Stage stage, const std::vector<std::string>& defines,
                                  bool gles);
std::string InternalProgramSource(InternalProgram program, Stage stage, bool gles);

}  // namespace render::gl
