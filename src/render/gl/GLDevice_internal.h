#pragma once
// GLDevice's private half, shared by its GLDevice*.cpp files and included by nothing else: the GL
// objects behind meshes and textures, the programs with their uniform locations, and the Impl
// that holds the device's state. Which file defines which Impl function is noted below.
#include <epoxy/gl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "render/FramePlan.h"
#include "render/gl/GLDevice.h"
#include "render/gl/ShaderSources.h"

namespace render {

using gl::InternalProgram;
using gl::Stage;

// Mesh vertices as the GPU sees them.
struct GpuVertex {
  float position[3];
  float normal[3];
  float tangent[4];
  float uv[2];
  std::uint8_t color[4];
};
static_assert(sizeof(GpuVertex) == 52);

constexpr int kShadowUnit = 8;
constexpr int kProjectorUnit0 = 9;
constexpr int kProjectorUnit1 = 10;

// GL names freed by resources that died; deleted at the start of the next frame, when the
// context is surely current.
struct Garbage {
  std::vector<GLuint> buffers, arrays, textures, framebuffers, renderbuffers;
};

struct GLMeshObject final : GpuObject {
  GLuint vao = 0, vbo = 0, ibo = 0;
  std::weak_ptr<Garbage> garbage;
  ~GLMeshObject() override {
    if (auto g = garbage.lock()) {
      if (vbo) g->buffers.push_back(vbo);
      if (ibo) g->buffers.push_back(ibo);
      if (vao) g->arrays.push_back(vao);
    }
  }
};

struct GLTextureObject final : GpuObject {
  GLuint texture = 0, framebuffer = 0, depth = 0;
  int width = 0, height = 0;
  std::weak_ptr<Garbage> garbage;
  ~GLTextureObject() override {
    if (auto g = garbage.lock()) {
      if (texture) g->textures.push_back(texture);
      if (framebuffer) g->framebuffers.push_back(framebuffer);
      if (depth) g->renderbuffers.push_back(depth);
    }
  }
};

struct Uniforms {
  GLint model = -1, normalMatrix = -1, viewProj = -1, cameraPos = -1, ambient = -1;
  GLint dirCount = -1, dirDir = -1, dirColor = -1;
  GLint lightCount = -1, pixelLightCount = -1, lightPos = -1, lightColor = -1, lightSpot = -1;
  GLint shadowOn = -1, shadowStrength = -1, shadowMatrix = -1, shadowMap = -1, shadowTexel = -1;
  GLint projCount = -1, projMatrix = -1, projColor = -1, projIntensity = -1, projTex0 = -1, projTex1 = -1;
  GLint fogColor = -1, fogParams = -1, viewRotProj = -1, sunDir = -1, skyTextures = -1;
  GLint screenSize = -1, texture = -1, alphaOnly = -1, center = -1, halfSize = -1;
};

struct MaterialUniform {
  const ShaderProperty* property = nullptr;
  GLint location = -1;
  int unit = -1;  // textures
};

struct GLProgram {
  GLuint id = 0;
  bool ok = false;
  const Shader* shader = nullptr;
  int variant = 0;
  Uniforms u;
  std::vector<MaterialUniform> properties;
  std::uint64_t frameStamp = 0;  // the camera pass whose frame uniforms are set
  const Material* lastMaterial = nullptr;
  std::uint64_t lastMaterialVersion = 0;
};

struct FlareState {
  GLuint query = 0;
  bool pending = false;
  float visible = 1.f;  // last query result
  float fade = 0.f;     // shown fraction 0..1
  std::uint64_t lastFrame = 0;
};

struct GLDevice::Impl {
  bool gles = false;
  std::uint64_t generation = 1;
  std::shared_ptr<Garbage> garbage = std::make_shared<Garbage>();
  FramePlanner planner;
  RenderStats stats;
  std::uint64_t frameIndex = 0;
  std::uint64_t passStamp = 0;
  int failedPrograms = 0;

  std::unordered_map<std::uint64_t, GLProgram> materialPrograms;  // by shader and variant
  std::unordered_map<std::string, GLProgram*> programsByKey;
  std::vector<std::unique_ptr<GLProgram>> programStore;
  GLProgram shadowProgram, uiProgram, probeProgram;
  bool internalReady = false;

  GLuint whiteTexture = 0, normalTexture = 0, flareTexture = 0, dummyShadow = 0;
  GLuint shadowMap = 0, shadowFbo = 0;
  int shadowSize = 0;
  GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
  int sceneWidth = 0, sceneHeight = 0;
  GLuint skyVao = 0, skyVbo = 0;
  GLuint streamVao = 0, streamVbo = 0, streamIbo = 0;
  GLuint uiVao = 0, uiVbo = 0, uiIbo = 0;
  GLuint probeVao = 0, probeVbo = 0;
  std::unordered_map<std::uint64_t, FlareState> flares;
  std::vector<GpuVertex> scratchVertices;
  std::vector<std::uint32_t> scratchIndices;
  Material defaultLine{"Lines/Colored"};
  Material defaultParticle{"Particles/Alpha Blended"};
  Material defaultFlare{"FX/Flare"};

  // Current fixed-function state, to skip redundant calls.
  int curBlend = -1, curCull = -1, curDepthWrite = -1, curDepthTest = -1;
  float curOffset = -1.f;
  GLuint curProgram = 0;
  // The material whose textures sit in units 0..7 (anything else binding there clears it).
  const Material* boundMaterial = nullptr;
  std::uint64_t boundMaterialVersion = 0;
  const GLProgram* boundProgram = nullptr;

  // Frame values the programs read.
  const RenderFrame* frame = nullptr;
  const RenderPlan* plan = nullptr;
  const PlannedCamera* camera = nullptr;
  glm::mat4 shadowMatrix{1.f};
  bool shadowActive = false;
  int litDirectionalCount = 0;      // directional lights the programs of this frame add up
  bool softwareRasteriser = false;  // llvmpipe and friends: see FlushForSoftware()

  explicit Impl(bool g) : gles(g) {}

  // GLDevice_resources.cpp: meshes, textures and render targets made from their CPU copies, the
  // built-in textures and buffers, and deleting the names that dead resources leave behind.
  void DrainGarbage();
  static void SetupVertexLayout();
  static void FillVertices(const Mesh& mesh, std::vector<GpuVertex>& out);
  GLMeshObject* EnsureMesh(const Mesh& mesh);
  GLTextureObject* FreshTexture(const Texture& tex);
  GLTextureObject* EnsureRenderTarget(const Texture& tex);
  GLuint EnsureTexture(const Texture* tex, GLuint fallback);
  static GLuint MakeTexture(int w, int h, const std::vector<std::uint8_t>& rgba, bool repeat);
  static GLuint MakeDepthTexture(int size);
  void EnsureBuiltIns();

  // GLDevice_programs.cpp: compiling and linking, one program per shader and variant.
  GLuint Compile(GLenum type, const std::string& src, const std::string& what);
  void BuildProgram(GLProgram& prog, const std::string& vs, const std::string& fs, const std::string& what,
                    const Shader* shader);

  // A program is compiled per variant: the counts a draw needs (directional lights, shadow,
  // pixel lights, vertex lights, projectors, fog) become constants, so the software rasteriser
  // runs no loops or branches for features a draw does not use.
  struct Variant {
    int dirLights = 0, shadows = 0, pixelLights = 0, vertexLights = 0, projectors = 0, fog = 0;
    int Key() const {
      return dirLights | shadows << 2 | pixelLights << 3 | vertexLights << 7 | projectors << 8 | fog << 10;
    }
  };

  static int PixelLightBucket(int n);
  GLProgram* ProgramFor(const Shader& shader, Variant v);
  Variant VariantFor(const PlannedDraw& d) const;
  Variant FogVariant() const;
  // Asked on every draw by the passes, the programs and the uniforms alike, so they stay inline.
  bool FlatCamera() const { return camera && camera->camera->flatLight.a > 0.f; }
  void Use(GLProgram& prog) {
    if (curProgram != prog.id) {
      glUseProgram(prog.id);
      curProgram = prog.id;
    }
  }

  // GLDevice_state.cpp: the fixed-function state cache.
  void SetBlend(BlendMode b);
  void SetCull(CullMode c);
  void SetDepth(bool test, bool write);
  void SetOffset(float units);
  void ApplyShaderState(const Shader& s);
  void ResetStateCache();

  // GLDevice_uniforms.cpp: the frame's, the material's and the draw's uniforms.
  void SetFrameUniforms(GLProgram& prog);
  void SetMaterialUniforms(GLProgram& prog, const Material& mat);
  void SetDrawUniforms(GLProgram& prog, const PlannedDraw& d);

  // GLDevice_passes.cpp: the shadow map, a camera's queues, sky, lines, particles, flares, the GUI.
  void ShadowPass();
  void BindShadowMap();
  void DrawList(const std::vector<PlannedDraw>& list);
  void DrawSky();
  void DrawStream(const Material& mat, const glm::mat4& model);
  void PushVertex(glm::vec3 p, glm::vec2 uv, Color c);
  void PushQuad(std::uint32_t base);
  void DrawLines();
  void DrawParticles();
  void FlareProbes();
  void DrawFlares();
  void EnsureSceneTarget(int w, int h);
  void CameraPass(const PlannedCamera& cam, bool scaled);
  void DrawUI(const UIBatch& ui, int width, int height);

  // GLDevice.cpp: one frame in order, a lost context, the device's end.
  void FlushForSoftware() const;
  void Render(const RenderFrame& f);
  void ForgetEverything();
  void DeleteOwned();
};

}  // namespace render
