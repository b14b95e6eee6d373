// GLDevice's programs: compiling and linking with the uniform locations, and the program of each
// shader and variant, the variant being what a draw needs of the frame's lights and fog.
#include <algorithm>

#include <fmt/core.h>

#include "render/gl/GLDevice_internal.h"

namespace render {
namespace {

// Builds GL programs from generated source and caches them per shader and variant. A draw asks
// VariantFor or FogVariant what it needs, and ProgramFor reduces that to what the shader type
// reads, looks it up and on a miss calls BuildProgram with the variant as defines. BuildProgram
// compiles, links, looks up uniform locations and fixes the texture units. A failed build is
// logged, counted and cached with ok false, so callers must test ok before using a program.
constexpr int kMaxMaterialTextures = 8;

}  // namespace

// Returns 0 after logging the error, otherwise a shader name that the caller must delete. GL
// copies the source during glShaderSource, so the pointer need not outlive that call.
GLuint GLDevice::Impl::Compile(GLenum type, const std::string& src, const std::string& what) {
  GLuint s = glCreateShader(type);
  const char* p = src.c_str();
  glShaderSource(s, 1, &p, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof(log), nullptr, log);
    fmt::print(stderr, "render: {} shader of '{}' does not compile: {}\n",
               type == GL_VERTEX_SHADER ? "vertex" : "fragment", what, log);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// Without a shader, as for the built-in programs, no material properties are collected.
void GLDevice::Impl::BuildProgram(GLProgram& prog, const std::string& vs, const std::string& fs,
                                  const std::string& what, const Shader* shader) {
  GLuint v = Compile(GL_VERTEX_SHADER, vs, what);
  GLuint f = Compile(GL_FRAGMENT_SHADER, fs, what);
  prog = {};
  // Both stages are compiled before this test, so errors in either are logged in one go. Whichever
  // stage did compile is still freed.
  if (!v || !f) {
    if (v) glDeleteShader(v);
    if (f) glDeleteShader(f);
    ++failedPrograms;
    return;
  }
  GLuint id = glCreateProgram();
  glAttachShader(id, v);
  glAttachShader(id, f);
  glLinkProgram(id);
  // A shader attached to a program is only marked for deletion here and goes away together with
  // the program.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(id, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(id, sizeof(log), nullptr, log);
    fmt::print(stderr, "render: program '{}' does not link: {}\n", what, log);
    glDeleteProgram(id);
    ++failedPrograms;
    return;
  }
  prog.id = id;
  prog.ok = true;
  // A uniform the program does not use gives -1. GL ignores writes to that location, and callers
  // test for >= 0 where they want to skip the work.
  auto loc = [&](const char* n) { return glGetUniformLocation(id, n); };
  Uniforms& u = prog.u;
  u.model = loc("u_model");
  u.normalMatrix = loc("u_normalMatrix");
  u.viewProj = loc("u_viewProj");
  u.cameraPos = loc("u_cameraPos");
  u.ambient = loc("u_ambient");
  u.dirCount = loc("u_dirCount");
  u.dirDir = loc("u_dirDir");
  u.dirColor = loc("u_dirColor");
  u.lightCount = loc("u_lightCount");
  u.pixelLightCount = loc("u_pixelLightCount");
  u.lightPos = loc("u_lightPos");
  u.lightColor = loc("u_lightColor");
  u.lightSpot = loc("u_lightSpot");
  u.shadowOn = loc("u_shadowOn");
  u.shadowStrength = loc("u_shadowStrength");
  u.shadowMatrix = loc("u_shadowMatrix");
  u.shadowMap = loc("u_shadowMap");
  u.shadowTexel = loc("u_shadowTexel");
  u.projCount = loc("u_projCount");
  u.projMatrix = loc("u_projMatrix");
  u.projColor = loc("u_projColor");
  u.projIntensity = loc("u_projIntensity");
  u.projTex0 = loc("u_projTex0");
  u.projTex1 = loc("u_projTex1");
  u.fogColor = loc("u_fogColor");
  u.fogParams = loc("u_fogParams");
  u.viewRotProj = loc("u_viewRotProj");
  u.sunDir = loc("u_sunDir");
  u.skyTextures = loc("u_skyTextures");
  u.screenSize = loc("u_screenSize");
  u.texture = loc("u_texture");
  u.alphaOnly = loc("u_alphaOnly");
  u.center = loc("u_center");
  u.halfSize = loc("u_halfSize");
  // glUniform writes to the program in use, so this one is bound first. curProgram is updated with
  // it, as the bind bypasses Use.
  glUseProgram(id);
  curProgram = id;
  // Sampler units are part of the program's own state, so setting them once here is enough for
  // later draws.
  if (u.shadowMap >= 0) glUniform1i(u.shadowMap, kShadowUnit);
  if (u.projTex0 >= 0) glUniform1i(u.projTex0, kProjectorUnit0);
  if (u.projTex1 >= 0) glUniform1i(u.projTex1, kProjectorUnit1);
  if (u.texture >= 0) glUniform1i(u.texture, 0);
  if (shader) {
    int unit = 0;
    for (const auto& p : shader->properties) {
      MaterialUniform mu;
      // Points into the shader's own property list, so that list has to stay in place for as long
      // as the program is used.
      mu.property = &p;
      mu.location = glGetUniformLocation(id, p.name.c_str());
      // A property that this variant does not use takes up neither an entry nor a texture unit.
      if (mu.location < 0) continue;
      if (p.type == PropertyType::Texture) {
        // Units are handed out from 0 in property order. A ninth texture in use is left out, while
        // later non-texture properties are still collected.
        if (unit >= kMaxMaterialTextures) continue;
        mu.unit = unit++;
        glUniform1i(mu.location, mu.unit);
      }
      prog.properties.push_back(mu);
    }
  }
}

// Rounds the light count up so that fewer variants are compiled: 0, 1 and 2 stay, 3 becomes 4, and
// 5 or more becomes 8.
int GLDevice::Impl::PixelLightBucket(int n) { return n <= 2 ? n : n <= 4 ? 4 : 8; }

GLProgram* GLDevice::Impl::ProgramFor(const Shader& shader, Variant v) {
  // Only lit programs read the light counts; unlit, lines and particles only the fog.
  if (shader.program != ShaderProgram::Lit) v = Variant{0, 0, 0, 0, 0, v.fog};
  // Sky and flare programs ignore fog too, so a shader of these types has a single variant.
  if (shader.program == ShaderProgram::Skybox || shader.program == ShaderProgram::Flare) v = {};
  // Mixes the shader's address with the variant key. Two pairs could still share a key, so a hit
  // is accepted only if the stored shader and variant match as well.
  const std::uint64_t key = (static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&shader)) << 16) ^
                            static_cast<std::uint64_t>(v.Key());
  auto it = materialPrograms.find(key);
  if (it != materialPrograms.end() && it->second.shader == &shader && it->second.variant == v.Key()) return &it->second;
  GLProgram& prog = materialPrograms[key];
  std::vector<std::string> defines = shader.defines;
  // The variant reaches the source as name and value pairs, for example "PIXEL_LIGHTS 4".
  defines.push_back(fmt::format("DIR_LIGHTS {}", v.dirLights));
  defines.push_back(fmt::format("SHADOWS {}", v.shadows));
  defines.push_back(fmt::format("PIXEL_LIGHTS {}", v.pixelLights));
  defines.push_back(fmt::format("VERTEX_LIGHTS {}", v.vertexLights));
  defines.push_back(fmt::format("PROJECTORS {}", v.projectors));
  defines.push_back(fmt::format("FOG_MODE {}", v.fog));
  BuildProgram(prog, gl::MaterialProgramSource(shader.program, Stage::Vertex, defines, gles),
               gl::MaterialProgramSource(shader.program, Stage::Fragment, defines, gles), shader.name, &shader);
  // Has to follow BuildProgram, which resets the whole entry. It is also done after a failure, so
  // a broken shader is found in the cache and not compiled on every draw.
  prog.shader = &shader;
  prog.variant = v.Key();
  return &prog;
}

// What a draw needs, given the frame's lights and fog.
GLDevice::Impl::Variant GLDevice::Impl::VariantFor(const PlannedDraw& d) const {
  Variant v;
  if (FlatCamera()) return v;  // ambient (the flat light) and emission only
  v.dirLights = litDirectionalCount;
  // Needs a map drawn by ShadowPass, a receiver that wants shadows and at least one directional
  // light.
  v.shadows = shadowActive && d.receiveShadows && litDirectionalCount > 0 ? 1 : 0;
  int pixel = std::min<int>(d.lightCount, std::max(0, frame->quality.pixelLightCount));
  // Lights beyond the pixel budget go to the vertex path. With 6 lights and a budget of 4, the
  // bucket is 4 and vertexLights is 1; with a budget of 0, the bucket is 0 and vertexLights is
  // still 1.
  v.pixelLights = d.lightCount > 0 ? PixelLightBucket(pixel) : 0;
  v.vertexLights = d.lightCount > v.pixelLights ? 1 : 0;
  v.projectors = d.projectorCount;
  v.fog = static_cast<int>(frame->environment.fog);
  return v;
}

// For streamed geometry, which has no lights of its own. A flat camera gets no fog, as in
// VariantFor.
GLDevice::Impl::Variant GLDevice::Impl::FogVariant() const {
  Variant v;
  v.fog = FlatCamera() ? 0 : static_cast<int>(frame->environment.fog);
  return v;
}

}  // namespace render
