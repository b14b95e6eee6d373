#include "render/gl/GLDevice.h"

#include <cctype>

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include <fmt/core.h>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "render/FramePlan.h"
#include "render/gl/ShaderSources.h"

namespace render {

namespace {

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
constexpr int kMaxMaterialTextures = 8;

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
  GLint projCount = -1, projMatrix = -1, projColor = -1, projIntensity = -1, projTex0 = -1,
        projTex1 = -1;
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

GLenum WrapOf(TextureWrap w) { return w == TextureWrap::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT; }

}  // namespace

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
  int litDirectionalCount = 0;  // directional lights the programs of this frame add up
  bool softwareRasteriser = false;  // llvmpipe and friends: see FlushForSoftware()

  explicit Impl(bool g) : gles(g) {}

  // ---- resources -------------------------------------------------------------------------

  void DrainGarbage() {
    Garbage& g = *garbage;
    if (!g.buffers.empty()) glDeleteBuffers(static_cast<GLsizei>(g.buffers.size()), g.buffers.data());
    if (!g.arrays.empty()) glDeleteVertexArrays(static_cast<GLsizei>(g.arrays.size()), g.arrays.data());
    if (!g.textures.empty()) glDeleteTextures(static_cast<GLsizei>(g.textures.size()), g.textures.data());
    if (!g.framebuffers.empty())
      glDeleteFramebuffers(static_cast<GLsizei>(g.framebuffers.size()), g.framebuffers.data());
    if (!g.renderbuffers.empty())
      glDeleteRenderbuffers(static_cast<GLsizei>(g.renderbuffers.size()), g.renderbuffers.data());
    g = {};
  }

  static void SetupVertexLayout() {
    const auto stride = static_cast<GLsizei>(sizeof(GpuVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(GpuVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(GpuVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(GpuVertex, tangent)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(GpuVertex, uv)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(GpuVertex, color)));
  }

  static void FillVertices(const Mesh& mesh, std::vector<GpuVertex>& out) {
    const std::size_t n = mesh.VertexCount();
    out.resize(n);
    const bool hasN = mesh.HasNormals(), hasT = mesh.HasTangents(), hasUV = mesh.HasUVs(),
               hasC = mesh.HasColors();
    for (std::size_t i = 0; i < n; ++i) {
      GpuVertex& v = out[i];
      const glm::vec3& p = mesh.Vertices()[i];
      v.position[0] = p.x;
      v.position[1] = p.y;
      v.position[2] = p.z;
      glm::vec3 nn = hasN ? mesh.Normals()[i] : glm::vec3(0.f, 1.f, 0.f);
      v.normal[0] = nn.x;
      v.normal[1] = nn.y;
      v.normal[2] = nn.z;
      glm::vec4 t = hasT ? mesh.Tangents()[i] : glm::vec4(1.f, 0.f, 0.f, 1.f);
      std::memcpy(v.tangent, glm::value_ptr(t), sizeof(v.tangent));
      glm::vec2 uv = hasUV ? mesh.UVs()[i] : glm::vec2(0.f);
      v.uv[0] = uv.x;
      v.uv[1] = uv.y;
      Color32 c = hasC ? ToColor32(mesh.Colors()[i]) : Color32{255, 255, 255, 255};
      v.color[0] = c.r;
      v.color[1] = c.g;
      v.color[2] = c.b;
      v.color[3] = c.a;
    }
  }

  GLMeshObject* EnsureMesh(const Mesh& mesh) {
    auto* obj = static_cast<GLMeshObject*>(mesh.Gpu().Get());
    if (!obj || obj->owner != this || obj->generation != generation) {
      auto fresh = std::make_unique<GLMeshObject>();
      fresh->owner = this;
      fresh->generation = generation;
      fresh->garbage = garbage;
      glGenVertexArrays(1, &fresh->vao);
      glGenBuffers(1, &fresh->vbo);
      glGenBuffers(1, &fresh->ibo);
      glBindVertexArray(fresh->vao);
      glBindBuffer(GL_ARRAY_BUFFER, fresh->vbo);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, fresh->ibo);
      SetupVertexLayout();
      glBindVertexArray(0);
      obj = fresh.get();
      mesh.Gpu().Set(std::move(fresh));
    }
    if (obj->version != mesh.Version()) {
      FillVertices(mesh, scratchVertices);
      const GLenum usage = mesh.IsDynamic() ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
      glBindVertexArray(obj->vao);
      glBindBuffer(GL_ARRAY_BUFFER, obj->vbo);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratchVertices.size() * sizeof(GpuVertex)),
                   scratchVertices.empty() ? nullptr : scratchVertices.data(), usage);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                   static_cast<GLsizeiptr>(mesh.Indices().size() * sizeof(std::uint32_t)),
                   mesh.Indices().empty() ? nullptr : mesh.Indices().data(), usage);
      glBindVertexArray(0);
      obj->version = mesh.Version();
      ++stats.meshUploads;
    }
    return obj;
  }

  GLTextureObject* FreshTexture(const Texture& tex) {
    auto fresh = std::make_unique<GLTextureObject>();
    fresh->owner = this;
    fresh->generation = generation;
    fresh->garbage = garbage;
    fresh->version = 0;
    glGenTextures(1, &fresh->texture);
    auto* obj = fresh.get();
    tex.Gpu().Set(std::move(fresh));
    return obj;
  }

  GLTextureObject* EnsureRenderTarget(const Texture& tex) {
    auto* obj = static_cast<GLTextureObject*>(tex.Gpu().Get());
    if (obj && obj->owner == this && obj->generation == generation && obj->width == tex.Width() &&
        obj->height == tex.Height())
      return obj;
    obj = FreshTexture(tex);
    obj->width = tex.Width();
    obj->height = tex.Height();
    glBindTexture(GL_TEXTURE_2D, obj->texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, obj->width, obj->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenRenderbuffers(1, &obj->depth);
    glBindRenderbuffer(GL_RENDERBUFFER, obj->depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, obj->width, obj->height);
    glGenFramebuffers(1, &obj->framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, obj->framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, obj->texture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, obj->depth);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    obj->version = tex.Version();
    ++stats.textureUploads;
    return obj;
  }

  GLuint EnsureTexture(const Texture* tex, GLuint fallback) {
    if (!tex) return fallback;
    if (tex->IsRenderTarget()) return EnsureRenderTarget(*tex)->texture;
    if (tex->Width() <= 0 || tex->Height() <= 0 || tex->Pixels().empty()) return fallback;
    auto* obj = static_cast<GLTextureObject*>(tex->Gpu().Get());
    if (!obj || obj->owner != this || obj->generation != generation) obj = FreshTexture(*tex);
    if (obj->version != tex->Version()) {
      glBindTexture(GL_TEXTURE_2D, obj->texture);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tex->Width(), tex->Height(), 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, tex->Pixels().data());
      const bool mips = tex->mipmaps && tex->filter == TextureFilter::Trilinear;
      if (mips) glGenerateMipmap(GL_TEXTURE_2D);
      GLenum minF = tex->filter == TextureFilter::Nearest ? GL_NEAREST
                    : mips                                ? GL_LINEAR_MIPMAP_LINEAR
                                                          : GL_LINEAR;
      GLenum magF = tex->filter == TextureFilter::Nearest ? GL_NEAREST : GL_LINEAR;
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minF));
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(magF));
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(WrapOf(tex->wrap)));
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(WrapOf(tex->wrap)));
      obj->width = tex->Width();
      obj->height = tex->Height();
      obj->version = tex->Version();
      ++stats.textureUploads;
    }
    return obj->texture;
  }

  static GLuint MakeTexture(int w, int h, const std::vector<std::uint8_t>& rgba, bool repeat) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    return t;
  }

  static GLuint MakeDepthTexture(int size) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    return t;
  }

  void EnsureBuiltIns() {
    if (internalReady) return;
    internalReady = true;
    whiteTexture = MakeTexture(1, 1, {255, 255, 255, 255}, true);
    normalTexture = MakeTexture(1, 1, {128, 128, 255, 255}, true);
    // A soft round glow for lens flares: bright core, long falloff.
    const int fs = 64;
    std::vector<std::uint8_t> glow(static_cast<std::size_t>(fs) * fs * 4);
    for (int y = 0; y < fs; ++y)
      for (int x = 0; x < fs; ++x) {
        float dx = (x + 0.5f) / fs * 2.f - 1.f, dy = (y + 0.5f) / fs * 2.f - 1.f;
        float r = std::sqrt(dx * dx + dy * dy);
        float a = std::clamp(1.f - r, 0.f, 1.f);
        float v = std::pow(a, 2.2f) * 0.8f + std::pow(a, 12.f) * 0.6f;
        auto b = static_cast<std::uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f);
        std::uint8_t* p = &glow[(static_cast<std::size_t>(y) * fs + x) * 4];
        p[0] = p[1] = p[2] = b;
        p[3] = 255;
      }
    flareTexture = MakeTexture(fs, fs, glow, false);
    dummyShadow = MakeDepthTexture(1);

    const float cube[] = {-1, -1, -1, 1,  -1, -1, 1,  1,  -1, -1, -1, -1, 1,  1,  -1, -1, 1,  -1,
                          -1, -1, 1,  1,  1,  1,  1,  -1, 1,  -1, -1, 1,  -1, 1,  1,  1,  1,  1,
                          -1, -1, -1, -1, 1,  -1, -1, 1,  1,  -1, -1, -1, -1, 1,  1,  -1, -1, 1,
                          1,  -1, -1, 1,  -1, 1,  1,  1,  1,  1,  -1, -1, 1,  1,  1,  1,  1,  -1,
                          -1, 1,  -1, 1,  1,  -1, 1,  1,  1,  -1, 1,  -1, 1,  1,  1,  -1, 1,  1,
                          -1, -1, -1, -1, -1, 1,  1,  -1, 1,  -1, -1, -1, 1,  -1, 1,  1,  -1, -1};
    glGenVertexArrays(1, &skyVao);
    glGenBuffers(1, &skyVbo);
    glBindVertexArray(skyVao);
    glBindBuffer(GL_ARRAY_BUFFER, skyVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(cube), cube, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);

    glGenVertexArrays(1, &streamVao);
    glGenBuffers(1, &streamVbo);
    glGenBuffers(1, &streamIbo);
    glBindVertexArray(streamVao);
    glBindBuffer(GL_ARRAY_BUFFER, streamVbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, streamIbo);
    SetupVertexLayout();

    glGenVertexArrays(1, &uiVao);
    glGenBuffers(1, &uiVbo);
    glGenBuffers(1, &uiIbo);
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo);
    const auto us = static_cast<GLsizei>(sizeof(UIVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, us, reinterpret_cast<void*>(offsetof(UIVertex, x)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, us, reinterpret_cast<void*>(offsetof(UIVertex, u)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 4, GL_UNSIGNED_BYTE, GL_TRUE, us,
                          reinterpret_cast<void*>(offsetof(UIVertex, color)));

    const float quad[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, -1, 0, 1, 1, 0, -1, 1, 0};
    glGenVertexArrays(1, &probeVao);
    glGenBuffers(1, &probeVbo);
    glBindVertexArray(probeVao);
    glBindBuffer(GL_ARRAY_BUFFER, probeVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
    glBindVertexArray(0);

    BuildProgram(shadowProgram, gl::InternalProgramSource(InternalProgram::ShadowDepth, Stage::Vertex, gles),
                 gl::InternalProgramSource(InternalProgram::ShadowDepth, Stage::Fragment, gles),
                 "shadow depth", nullptr);
    BuildProgram(uiProgram, gl::InternalProgramSource(InternalProgram::UI, Stage::Vertex, gles),
                 gl::InternalProgramSource(InternalProgram::UI, Stage::Fragment, gles), "ui", nullptr);
    BuildProgram(probeProgram, gl::InternalProgramSource(InternalProgram::FlareProbe, Stage::Vertex, gles),
                 gl::InternalProgramSource(InternalProgram::FlareProbe, Stage::Fragment, gles),
                 "flare probe", nullptr);
  }

  // ---- programs --------------------------------------------------------------------------

  GLuint Compile(GLenum type, const std::string& src, const std::string& what) {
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

  void BuildProgram(GLProgram& prog, const std::string& vs, const std::string& fs,
                    const std::string& what, const Shader* shader) {
    GLuint v = Compile(GL_VERTEX_SHADER, vs, what);
    GLuint f = Compile(GL_FRAGMENT_SHADER, fs, what);
    prog = {};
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
    glUseProgram(id);
    curProgram = id;
    if (u.shadowMap >= 0) glUniform1i(u.shadowMap, kShadowUnit);
    if (u.projTex0 >= 0) glUniform1i(u.projTex0, kProjectorUnit0);
    if (u.projTex1 >= 0) glUniform1i(u.projTex1, kProjectorUnit1);
    if (u.texture >= 0) glUniform1i(u.texture, 0);
    if (shader) {
      int unit = 0;
      for (const auto& p : shader->properties) {
        MaterialUniform mu;
        mu.property = &p;
        mu.location = glGetUniformLocation(id, p.name.c_str());
        if (mu.location < 0) continue;
        if (p.type == PropertyType::Texture) {
          if (unit >= kMaxMaterialTextures) continue;
          mu.unit = unit++;
          glUniform1i(mu.location, mu.unit);
        }
        prog.properties.push_back(mu);
      }
    }
  }

  // A program is compiled per variant: the counts a draw needs (directional lights, shadow,
  // pixel lights, vertex lights, projectors, fog) become constants, so the software rasteriser
  // runs no loops or branches for features a draw does not use.
  struct Variant {
    int dirLights = 0, shadows = 0, pixelLights = 0, vertexLights = 0, projectors = 0, fog = 0;
    int Key() const {
      return dirLights | shadows << 2 | pixelLights << 3 | vertexLights << 7 | projectors << 8 | fog << 10;
    }
  };

  static int PixelLightBucket(int n) { return n <= 2 ? n : n <= 4 ? 4 : 8; }

  GLProgram* ProgramFor(const Shader& shader, Variant v) {
    // Only lit programs read the light counts; unlit, lines and particles only the fog.
    if (shader.program != ShaderProgram::Lit) v = Variant{0, 0, 0, 0, 0, v.fog};
    if (shader.program == ShaderProgram::Skybox || shader.program == ShaderProgram::Flare) v = {};
    const std::uint64_t key = (static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&shader)) << 16) ^
                              static_cast<std::uint64_t>(v.Key());
    auto it = materialPrograms.find(key);
    if (it != materialPrograms.end() && it->second.shader == &shader && it->second.variant == v.Key())
      return &it->second;
    GLProgram& prog = materialPrograms[key];
    std::vector<std::string> defines = shader.defines;
    defines.push_back(fmt::format("DIR_LIGHTS {}", v.dirLights));
    defines.push_back(fmt::format("SHADOWS {}", v.shadows));
    defines.push_back(fmt::format("PIXEL_LIGHTS {}", v.pixelLights));
    defines.push_back(fmt::format("VERTEX_LIGHTS {}", v.vertexLights));
    defines.push_back(fmt::format("PROJECTORS {}", v.projectors));
    defines.push_back(fmt::format("FOG_MODE {}", v.fog));
    BuildProgram(prog, gl::MaterialProgramSource(shader.program, Stage::Vertex, defines, gles),
                 gl::MaterialProgramSource(shader.program, Stage::Fragment, defines, gles),
                 shader.name, &shader);
    prog.shader = &shader;
    prog.variant = v.Key();
    return &prog;
  }

  // What a draw needs, given the frame's lights and fog.
  Variant VariantFor(const PlannedDraw& d) const {
    Variant v;
    if (FlatCamera()) return v;  // ambient (the flat light) and emission only
    v.dirLights = litDirectionalCount;
    v.shadows = shadowActive && d.receiveShadows && litDirectionalCount > 0 ? 1 : 0;
    int pixel = std::min<int>(d.lightCount, std::max(0, frame->quality.pixelLightCount));
    v.pixelLights = d.lightCount > 0 ? PixelLightBucket(pixel) : 0;
    v.vertexLights = d.lightCount > v.pixelLights ? 1 : 0;
    v.projectors = d.projectorCount;
    v.fog = static_cast<int>(frame->environment.fog);
    return v;
  }
  bool FlatCamera() const { return camera && camera->camera->flatLight.a > 0.f; }
  Variant FogVariant() const {
    Variant v;
    v.fog = FlatCamera() ? 0 : static_cast<int>(frame->environment.fog);
    return v;
  }

  void Use(GLProgram& prog) {
    if (curProgram != prog.id) {
      glUseProgram(prog.id);
      curProgram = prog.id;
    }
  }

  // ---- state -----------------------------------------------------------------------------

  void SetBlend(BlendMode b) {
    int v = static_cast<int>(b);
    if (v == curBlend) return;
    curBlend = v;
    switch (b) {
      case BlendMode::Opaque: glDisable(GL_BLEND); break;
      case BlendMode::Alpha:
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
      case BlendMode::Additive:
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        break;
      case BlendMode::Multiply:
        glEnable(GL_BLEND);
        glBlendFunc(GL_DST_COLOR, GL_ZERO);
        break;
    }
  }
  void SetCull(CullMode c) {
    int v = static_cast<int>(c);
    if (v == curCull) return;
    curCull = v;
    if (c == CullMode::Off) {
      glDisable(GL_CULL_FACE);
    } else {
      glEnable(GL_CULL_FACE);
      glCullFace(c == CullMode::Back ? GL_BACK : GL_FRONT);
    }
  }
  void SetDepth(bool test, bool write) {
    if (static_cast<int>(test) != curDepthTest) {
      curDepthTest = test;
      if (test)
        glEnable(GL_DEPTH_TEST);
      else
        glDisable(GL_DEPTH_TEST);
    }
    if (static_cast<int>(write) != curDepthWrite) {
      curDepthWrite = write;
      glDepthMask(write ? GL_TRUE : GL_FALSE);
    }
  }
  void SetOffset(float units) {
    if (units == curOffset) return;
    curOffset = units;
    if (units != 0.f) {
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(-1.f, -units);
    } else {
      glDisable(GL_POLYGON_OFFSET_FILL);
    }
  }
  void ApplyShaderState(const Shader& s) {
    SetBlend(s.blend);
    SetCull(s.cull);
    SetDepth(s.depthTest, s.depthWrite);
    SetOffset(s.depthOffset);
  }
  void ResetStateCache() {
    boundMaterial = nullptr;
    curBlend = curCull = curDepthWrite = curDepthTest = -1;
    curOffset = -1.f;
    curProgram = 0;
    glUseProgram(0);
  }

  // ---- per-draw uniforms -----------------------------------------------------------------

  void SetFrameUniforms(GLProgram& prog) {
    if (prog.frameStamp == passStamp) return;
    prog.frameStamp = passStamp;
    prog.lastMaterial = nullptr;
    const Uniforms& u = prog.u;
    const Environment& env = frame->environment;
    if (u.viewProj >= 0) glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, glm::value_ptr(camera->viewProjection));
    if (u.cameraPos >= 0) glUniform3fv(u.cameraPos, 1, glm::value_ptr(camera->position));
    if (u.ambient >= 0) {
      glm::vec3 a = FlatCamera() ? glm::vec3(camera->camera->flatLight) * camera->camera->flatLight.a
                                 : glm::vec3(env.ambientLight) * env.ambientIntensity;
      glUniform3fv(u.ambient, 1, glm::value_ptr(a));
    }
    if (u.dirDir >= 0 || u.dirCount >= 0) {
      glm::vec4 dirs[2]{}, cols[2]{};
      int n = 0;
      for (int d : plan->directional) {
        if (d < 0) continue;
        const LightItem& l = frame->lights[d];
        glm::vec3 toward = glm::length(l.direction) > 0.f ? -glm::normalize(l.direction)
                                                         : glm::vec3(0.f, 1.f, 0.f);
        dirs[n] = glm::vec4(toward, 0.f);
        cols[n] = glm::vec4(glm::vec3(l.color) * l.intensity, 1.f);
        ++n;
      }
      // The shadowed light must be slot 0, where the shader looks for the map.
      if (shadowActive && plan->shadow.light == plan->directional[1]) {
        std::swap(dirs[0], dirs[1]);
        std::swap(cols[0], cols[1]);
      }
      glUniform1i(u.dirCount, n);
      glUniform4fv(u.dirDir, 2, glm::value_ptr(dirs[0]));
      glUniform4fv(u.dirColor, 2, glm::value_ptr(cols[0]));
    }
    // Unused uniforms vanish from a variant: test each by the one the code needs.
    if (u.shadowMatrix >= 0 || u.shadowOn >= 0) {
      if (u.shadowOn >= 0) glUniform1i(u.shadowOn, shadowActive ? 1 : 0);
      if (shadowActive) {
        glUniformMatrix4fv(u.shadowMatrix, 1, GL_FALSE, glm::value_ptr(shadowMatrix));
        glUniform1f(u.shadowStrength, std::clamp(frame->lights[plan->shadow.light].shadowStrength, 0.f, 1.f));
        glUniform1f(u.shadowTexel, 1.f / static_cast<float>(std::max(1, shadowSize)));
      }
    }
    if (u.fogParams >= 0) {
      glm::vec4 p(static_cast<float>(env.fog), env.fogStart, env.fogEnd, env.fogDensity);
      glUniform4fv(u.fogParams, 1, glm::value_ptr(p));
      glUniform4fv(u.fogColor, 1, glm::value_ptr(env.fogColor));
    }
  }

  // Uniform values stay with their program; texture units are shared by all programs, so they
  // are bound again whenever the previous draw used another material.
  void SetMaterialUniforms(GLProgram& prog, const Material& mat) {
    const bool uniformsCurrent = prog.lastMaterial == &mat && prog.lastMaterialVersion == mat.Version();
    const bool texturesCurrent = boundMaterial == &mat && boundMaterialVersion == mat.Version() &&
                                 boundProgram == &prog;
    if (uniformsCurrent && texturesCurrent) return;
    prog.lastMaterial = &mat;
    prog.lastMaterialVersion = mat.Version();
    boundMaterial = &mat;
    boundMaterialVersion = mat.Version();
    boundProgram = &prog;
    for (const MaterialUniform& mu : prog.properties) {
      const ShaderProperty& p = *mu.property;
      if (uniformsCurrent && p.type != PropertyType::Texture) continue;
      switch (p.type) {
        case PropertyType::Float: glUniform1f(mu.location, mat.GetFloat(p.name)); break;
        case PropertyType::Color:
        case PropertyType::Vector: {
          glm::vec4 c = mat.GetColor(p.name);
          glUniform4fv(mu.location, 1, glm::value_ptr(c));
          break;
        }
        case PropertyType::Texture: {
          TexturePtr t = mat.GetTexture(p.name);
          GLuint fallback = p.name == "_NormalMap"                        ? normalTexture
                            : mat.Shader().program == ShaderProgram::Flare ? flareTexture
                                                                           : whiteTexture;
          GLuint name = EnsureTexture(t.get(), fallback);
          glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(mu.unit));
          glBindTexture(GL_TEXTURE_2D, name);
          break;
        }
      }
    }
    glActiveTexture(GL_TEXTURE0);
  }

  void SetDrawUniforms(GLProgram& prog, const PlannedDraw& d) {
    const Uniforms& u = prog.u;
    if (u.model >= 0) glUniformMatrix4fv(u.model, 1, GL_FALSE, glm::value_ptr(*d.world));
    if (u.normalMatrix >= 0) {
      glm::mat3 nm = glm::inverseTranspose(glm::mat3(*d.world));
      glUniformMatrix3fv(u.normalMatrix, 1, GL_FALSE, glm::value_ptr(nm));
    }
    if (u.lightPos >= 0 || u.lightCount >= 0) {
      glm::vec4 pos[kMaxLightsPerDraw]{}, col[kMaxLightsPerDraw]{}, spot[kMaxLightsPerDraw]{};
      for (int i = 0; i < d.lightCount; ++i) {
        const LightItem& l = frame->lights[d.lights[i]];
        pos[i] = glm::vec4(l.position, 1.f / std::max(l.range * l.range, 1e-6f));
        col[i] = glm::vec4(glm::vec3(l.color) * l.intensity, 0.f);
        if (l.type == LightType::Spot) {
          glm::vec3 dir = glm::length(l.direction) > 0.f ? glm::normalize(l.direction) : glm::vec3(0, -1, 0);
          spot[i] = glm::vec4(dir, std::cos(glm::radians(std::clamp(l.spotAngle, 1.f, 179.f) * 0.5f)));
        } else {
          spot[i] = glm::vec4(0.f, -1.f, 0.f, -2.f);
        }
      }
      glUniform1i(u.lightCount, d.lightCount);
      // Vertex lights start where the variant's pixel lights end.
      if (u.pixelLightCount >= 0) glUniform1i(u.pixelLightCount, std::min<int>(d.lightCount, VariantFor(d).pixelLights));
      if (d.lightCount > 0) {
        glUniform4fv(u.lightPos, d.lightCount, glm::value_ptr(pos[0]));
        glUniform4fv(u.lightColor, d.lightCount, glm::value_ptr(col[0]));
        glUniform4fv(u.lightSpot, d.lightCount, glm::value_ptr(spot[0]));
      }
    }
    if (u.shadowOn >= 0 && shadowActive) glUniform1i(u.shadowOn, d.receiveShadows ? 1 : 0);
    if (u.projMatrix >= 0 || u.projCount >= 0) {
      glm::mat4 mats[kMaxProjectorsPerDraw]{};
      glm::vec4 cols[kMaxProjectorsPerDraw]{};
      float intens[kMaxProjectorsPerDraw]{};
      for (int i = 0; i < d.projectorCount; ++i) {
        const PlannedProjector& pp = plan->projectors[d.projectors[i]];
        const Material& m = *pp.item->material;
        mats[i] = pp.viewProjection;
        bool additive = m.Shader().blend == BlendMode::Additive;
        cols[i] = glm::vec4(glm::vec3(m.GetColor("_Color")), additive ? 1.f : 0.f);
        intens[i] = m.GetFloat("_Intensity");
        TexturePtr t = m.GetTexture("_ShadowTex");
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i == 0 ? kProjectorUnit0 : kProjectorUnit1));
        glBindTexture(GL_TEXTURE_2D, EnsureTexture(t.get(), whiteTexture));
      }
      glActiveTexture(GL_TEXTURE0);
      glUniform1i(u.projCount, d.projectorCount);
      if (d.projectorCount > 0) {
        glUniformMatrix4fv(u.projMatrix, d.projectorCount, GL_FALSE, glm::value_ptr(mats[0]));
        glUniform4fv(u.projColor, d.projectorCount, glm::value_ptr(cols[0]));
        glUniform1fv(u.projIntensity, d.projectorCount, intens);
      }
    }
  }

  // ---- passes ----------------------------------------------------------------------------

  void ShadowPass() {
    const PlannedShadow& sh = plan->shadow;
    shadowActive = false;
    if (!sh.enabled || !shadowProgram.ok) return;
    if (shadowSize != sh.mapSize || !shadowMap) {
      if (shadowMap) glDeleteTextures(1, &shadowMap);
      if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
      shadowSize = sh.mapSize;
      shadowMap = MakeDepthTexture(shadowSize);
      glGenFramebuffers(1, &shadowFbo);
      glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap, 0);
      GLenum none = GL_NONE;
      glDrawBuffers(1, &none);
      glReadBuffer(GL_NONE);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glViewport(0, 0, shadowSize, shadowSize);
    glDisable(GL_SCISSOR_TEST);
    SetDepth(true, true);
    glClear(GL_DEPTH_BUFFER_BIT);
    SetBlend(BlendMode::Opaque);
    SetCull(CullMode::Off);
    SetOffset(0.f);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.f);
    curOffset = -1.f;
    Use(shadowProgram);
    glUniformMatrix4fv(shadowProgram.u.viewProj, 1, GL_FALSE, glm::value_ptr(sh.viewProjection));
    for (const PlannedShadowDraw& d : sh.casters) {
      GLMeshObject* m = EnsureMesh(*d.mesh);
      glUniformMatrix4fv(shadowProgram.u.model, 1, GL_FALSE, glm::value_ptr(*d.world));
      glBindVertexArray(m->vao);
      const SubMesh& sm = d.mesh->SubMeshes()[d.subMesh];
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(sm.indexCount), GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(static_cast<std::uintptr_t>(sm.firstIndex) * 4));
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    // Depth to texture coordinates happens in the shader (xyz * 0.5 + 0.5).
    shadowMatrix = sh.viewProjection;
    shadowActive = true;
  }

  void BindShadowMap() {
    glActiveTexture(GL_TEXTURE0 + kShadowUnit);
    glBindTexture(GL_TEXTURE_2D, shadowActive ? shadowMap : dummyShadow);
    glActiveTexture(GL_TEXTURE0);
  }

  void DrawList(const std::vector<PlannedDraw>& list) {
    for (const PlannedDraw& d : list) {
      const Shader& shader = d.material->Shader();
      if (shader.program == ShaderProgram::Skybox || shader.program == ShaderProgram::Flare) continue;
      GLProgram* prog = ProgramFor(shader, VariantFor(d));
      if (!prog->ok) continue;
      Use(*prog);
      ApplyShaderState(shader);
      SetFrameUniforms(*prog);
      SetMaterialUniforms(*prog, *d.material);
      SetDrawUniforms(*prog, d);
      GLMeshObject* m = EnsureMesh(*d.mesh);
      glBindVertexArray(m->vao);
      const SubMesh& sm = d.mesh->SubMeshes()[d.subMesh];
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(sm.indexCount), GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(static_cast<std::uintptr_t>(sm.firstIndex) * 4));
    }
  }

  void DrawSky() {
    const Material& sky = *frame->environment.skybox;
    GLProgram* prog = ProgramFor(sky.Shader(), {});
    if (!prog->ok) return;
    Use(*prog);
    SetBlend(BlendMode::Opaque);
    SetCull(CullMode::Off);
    SetOffset(0.f);
    SetDepth(true, false);
    glDepthFunc(GL_LEQUAL);
    SetFrameUniforms(*prog);
    SetMaterialUniforms(*prog, sky);
    glm::mat4 rot = glm::mat4(glm::mat3(camera->view));
    glm::mat4 vp = camera->projection * rot;
    glUniformMatrix4fv(prog->u.viewRotProj, 1, GL_FALSE, glm::value_ptr(vp));
    if (prog->u.sunDir >= 0) {
      glm::vec4 sun(0.f);
      int d = plan->shadow.light >= 0 ? plan->shadow.light : plan->directional[0];
      if (d >= 0) {
        const LightItem& l = frame->lights[d];
        if (glm::length(l.direction) > 0.f) sun = glm::vec4(-glm::normalize(l.direction), 1.f);
      }
      glUniform4fv(prog->u.sunDir, 1, glm::value_ptr(sun));
    }
    if (prog->u.skyTextures >= 0)
      glUniform1i(prog->u.skyTextures, sky.GetTexture("_Tex") || sky.GetTexture("_Tex2") ? 1 : 0);
    glBindVertexArray(skyVao);
    glDrawArrays(GL_TRIANGLES, 0, 36);
    glDepthFunc(GL_LESS);
  }

  void DrawStream(const Material& mat, const glm::mat4& model) {
    if (scratchIndices.empty()) return;
    GLProgram* prog = ProgramFor(mat.Shader(), FogVariant());
    if (!prog->ok) return;
    Use(*prog);
    ApplyShaderState(mat.Shader());
    SetFrameUniforms(*prog);
    SetMaterialUniforms(*prog, mat);
    if (prog->u.model >= 0) glUniformMatrix4fv(prog->u.model, 1, GL_FALSE, glm::value_ptr(model));
    glBindVertexArray(streamVao);
    glBindBuffer(GL_ARRAY_BUFFER, streamVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratchVertices.size() * sizeof(GpuVertex)),
                 scratchVertices.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(scratchIndices.size() * sizeof(std::uint32_t)),
                 scratchIndices.data(), GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(scratchIndices.size()), GL_UNSIGNED_INT, nullptr);
  }

  void PushVertex(glm::vec3 p, glm::vec2 uv, Color c) {
    GpuVertex v{};
    v.position[0] = p.x;
    v.position[1] = p.y;
    v.position[2] = p.z;
    v.normal[1] = 1.f;
    v.tangent[0] = 1.f;
    v.tangent[3] = 1.f;
    v.uv[0] = uv.x;
    v.uv[1] = uv.y;
    Color32 c8 = ToColor32(c);
    v.color[0] = c8.r;
    v.color[1] = c8.g;
    v.color[2] = c8.b;
    v.color[3] = c8.a;
    scratchVertices.push_back(v);
  }
  void PushQuad(std::uint32_t base) {
    scratchIndices.insert(scratchIndices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }

  void DrawLines() {
    for (std::uint32_t li : camera->lines) {
      const LineItem& line = frame->lines[li];
      scratchVertices.clear();
      scratchIndices.clear();
      std::vector<glm::vec3> pts(line.points.begin(), line.points.end());
      if (line.loop && pts.size() > 2) pts.push_back(pts.front());
      // Segment lengths for widths and colours along the line.
      float total = 0.f;
      std::vector<float> along(pts.size(), 0.f);
      for (std::size_t i = 1; i < pts.size(); ++i) along[i] = total += glm::length(pts[i] - pts[i - 1]);
      for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        glm::vec3 a = pts[i], b = pts[i + 1];
        glm::vec3 dir = b - a;
        if (glm::length(dir) < 1e-6f) continue;
        glm::vec3 mid = (a + b) * 0.5f;
        glm::vec3 side = glm::cross(glm::normalize(dir), glm::normalize(camera->position - mid));
        if (glm::length(side) < 1e-6f) side = glm::vec3(1, 0, 0);
        side = glm::normalize(side);
        float ta = total > 0.f ? along[i] / total : 0.f, tb = total > 0.f ? along[i + 1] / total : 1.f;
        float wa = glm::mix(line.startWidth, line.endWidth, ta) * 0.5f;
        float wb = glm::mix(line.startWidth, line.endWidth, tb) * 0.5f;
        Color ca = glm::mix(line.startColor, line.endColor, ta);
        Color cb = glm::mix(line.startColor, line.endColor, tb);
        auto base = static_cast<std::uint32_t>(scratchVertices.size());
        PushVertex(a - side * wa, {ta, 0.f}, ca);
        PushVertex(b - side * wb, {tb, 0.f}, cb);
        PushVertex(b + side * wb, {tb, 1.f}, cb);
        PushVertex(a + side * wa, {ta, 1.f}, ca);
        PushQuad(base);
      }
      DrawStream(line.material ? *line.material : defaultLine, glm::mat4(1.f));
    }
  }

  void DrawParticles() {
    glm::mat4 camWorld = glm::inverse(camera->view);
    glm::vec3 right = glm::vec3(camWorld[0]), up = glm::vec3(camWorld[1]);
    for (std::uint32_t pi : camera->particles) {
      const ParticleItem& item = frame->particles[pi];
      scratchVertices.clear();
      scratchIndices.clear();
      for (const Particle& p : item.particles) {
        auto base = static_cast<std::uint32_t>(scratchVertices.size());
        float h = p.size * 0.5f;
        if (item.mode == ParticleRenderMode::Stretched && glm::length(p.velocity) > 1e-4f) {
          glm::vec3 v = p.velocity;
          float len = p.size * item.lengthScale + glm::length(v) * item.velocityScale;
          glm::vec3 axis = glm::normalize(v);
          glm::vec3 side = glm::cross(axis, glm::normalize(camera->position - p.position));
          if (glm::length(side) < 1e-6f) side = right;
          side = glm::normalize(side) * h;
          glm::vec3 tail = p.position - axis * len;
          PushVertex(tail - side, {0, 0}, p.color);
          PushVertex(p.position - side, {1, 0}, p.color);
          PushVertex(p.position + side, {1, 1}, p.color);
          PushVertex(tail + side, {0, 1}, p.color);
        } else {
          PushVertex(p.position + (-right - up) * h, {0, 0}, p.color);
          PushVertex(p.position + (right - up) * h, {1, 0}, p.color);
          PushVertex(p.position + (right + up) * h, {1, 1}, p.color);
          PushVertex(p.position + (-right + up) * h, {0, 1}, p.color);
        }
        PushQuad(base);
      }
      DrawStream(item.material ? *item.material : defaultParticle, glm::mat4(1.f));
    }
  }

  void FlareProbes() {
    if (camera->flares.empty() || !probeProgram.ok) return;
    Use(probeProgram);
    SetBlend(BlendMode::Opaque);
    SetCull(CullMode::Off);
    SetOffset(0.f);
    SetDepth(true, false);
    glDepthFunc(GL_LEQUAL);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glBindVertexArray(probeVao);
    glm::vec2 half(3.f / static_cast<float>(camera->viewportWidth),
                   3.f / static_cast<float>(camera->viewportHeight));
    glUniform2fv(probeProgram.u.halfSize, 1, glm::value_ptr(half));
    for (const PlannedFlare& pf : camera->flares) {
      const FlareItem& f = frame->flares[pf.index];
      FlareState& st = flares[f.id];
      if (st.pending) {
        GLuint ready = 0;
        glGetQueryObjectuiv(st.query, GL_QUERY_RESULT_AVAILABLE, &ready);
        if (ready) {
          GLuint passed = 0;
          glGetQueryObjectuiv(st.query, GL_QUERY_RESULT, &passed);
          st.visible = passed ? 1.f : 0.f;
          st.pending = false;
        }
      }
      if (st.pending) continue;
      if (!st.query) glGenQueries(1, &st.query);
      glm::vec4 clip = camera->viewProjection * glm::vec4(pf.world, 1.f);
      glUniform4fv(probeProgram.u.center, 1, glm::value_ptr(clip));
      glBeginQuery(GL_ANY_SAMPLES_PASSED, st.query);
      glDrawArrays(GL_TRIANGLES, 0, 6);
      glEndQuery(GL_ANY_SAMPLES_PASSED);
      st.pending = true;
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthFunc(GL_LESS);
  }

  void DrawFlares() {
    if (camera->flares.empty()) return;
    scratchVertices.clear();
    scratchIndices.clear();
    const float aspect =
        static_cast<float>(camera->viewportWidth) / static_cast<float>(camera->viewportHeight);
    const float dt = std::clamp(frame->deltaTime, 0.f, 0.25f);
    for (const PlannedFlare& pf : camera->flares) {
      const FlareItem& f = frame->flares[pf.index];
      FlareState& st = flares[f.id];
      st.lastFrame = frameIndex;
      float target = st.visible;
      float step = f.fadeSpeed > 0.f ? f.fadeSpeed * dt : 1.f;
      st.fade = target > st.fade ? std::min(target, st.fade + step) : std::max(target, st.fade - step);
      float strength = f.brightness * st.fade;
      if (strength <= 0.001f) continue;
      auto sprite = [&](glm::vec2 c, float size, Color col) {
        float hy = size * 2.f, hx = hy / aspect;  // size is a fraction of the view height
        auto base = static_cast<std::uint32_t>(scratchVertices.size());
        PushVertex({c.x - hx, c.y - hy, 0}, {0, 0}, col);
        PushVertex({c.x + hx, c.y - hy, 0}, {1, 0}, col);
        PushVertex({c.x + hx, c.y + hy, 0}, {1, 1}, col);
        PushVertex({c.x - hx, c.y + hy, 0}, {0, 1}, col);
        PushQuad(base);
      };
      glm::vec2 c(pf.ndc);
      Color col = f.color;
      col.a = std::clamp(strength, 0.f, 1.f);
      sprite(c, f.size * std::sqrt(std::max(strength, 0.f)), col);
      if (f.ghosts) {
        const float at[] = {-0.35f, -0.7f, -1.1f};
        const float sz[] = {0.35f, 0.2f, 0.5f};
        for (int g = 0; g < 3; ++g) {
          Color gc = col * glm::vec4(0.6f, 0.7f, 1.f, 0.35f);
          sprite(c * at[g], f.size * sz[g], gc);
        }
      }
    }
    if (scratchIndices.empty()) return;
    // The sprites are already in device coordinates: the flare program ignores the matrices.
    DrawStream(defaultFlare, glm::mat4(1.f));
  }

  void EnsureSceneTarget(int w, int h) {
    if (sceneFbo && sceneWidth == w && sceneHeight == h) return;
    if (sceneFbo) {
      glDeleteFramebuffers(1, &sceneFbo);
      glDeleteRenderbuffers(1, &sceneColor);
      glDeleteRenderbuffers(1, &sceneDepth);
    }
    sceneWidth = w;
    sceneHeight = h;
    glGenRenderbuffers(1, &sceneColor);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneColor);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glGenRenderbuffers(1, &sceneDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glGenFramebuffers(1, &sceneFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColor);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
  }

  void CameraPass(const PlannedCamera& cam, bool scaled) {
    camera = &cam;
    ++passStamp;
    boundMaterial = nullptr;  // render targets are made and bound below
    if (cam.toScreen) {
      if (scaled) {
        EnsureSceneTarget(cam.targetWidth, cam.targetHeight);
        glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
      } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
      }
    } else {
      GLTextureObject* rt = EnsureRenderTarget(*cam.camera->target);
      glBindFramebuffer(GL_FRAMEBUFFER, rt->framebuffer);
    }
    // A mirrored view (the engine's x-right, z-forward world seen through a GL camera) turns
    // outward faces clockwise on screen.
    glFrontFace(glm::determinant(glm::mat3(cam.view)) < 0.f ? GL_CW : GL_CCW);
    glViewport(cam.viewportX, cam.viewportY, cam.viewportWidth, cam.viewportHeight);
    glEnable(GL_SCISSOR_TEST);
    glScissor(cam.viewportX, cam.viewportY, cam.viewportWidth, cam.viewportHeight);
    const CameraView& view = *cam.camera;
    GLbitfield clear = 0;
    if (view.clear == CameraClear::Skybox || view.clear == CameraClear::SolidColor) {
      glClearColor(view.background.r, view.background.g, view.background.b, view.background.a);
      clear |= GL_COLOR_BUFFER_BIT;
    }
    if (view.clear != CameraClear::Nothing) clear |= GL_DEPTH_BUFFER_BIT;
    if (clear) {
      SetDepth(true, true);
      glClear(clear);
    }
    BindShadowMap();
    DrawList(cam.opaque);
    FlushForSoftware();
    if (cam.drawSky) DrawSky();
    FlareProbes();
    DrawList(cam.transparent);
    DrawLines();
    DrawParticles();
    DrawFlares();
    glDisable(GL_SCISSOR_TEST);
  }

  void DrawUI(const UIBatch& ui, int width, int height) {
    if (ui.commands.empty() || ui.indices.empty() || !uiProgram.ok) return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    Use(uiProgram);
    SetBlend(BlendMode::Alpha);
    SetCull(CullMode::Off);
    SetDepth(false, false);
    SetOffset(0.f);
    glUniform2f(uiProgram.u.screenSize, static_cast<float>(width), static_cast<float>(height));
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui.vertices.size() * sizeof(UIVertex)),
                 ui.vertices.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(ui.indices.size() * sizeof(std::uint32_t)), ui.indices.data(),
                 GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE0);
    boundMaterial = nullptr;
    for (const UIDrawCommand& cmd : ui.commands) {
      if (cmd.indexCount == 0) continue;
      if (static_cast<std::size_t>(cmd.firstIndex) + cmd.indexCount > ui.indices.size()) continue;
      if (cmd.clip.width > 0 && cmd.clip.height > 0) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(cmd.clip.x, height - (cmd.clip.y + cmd.clip.height), cmd.clip.width, cmd.clip.height);
      } else {
        glDisable(GL_SCISSOR_TEST);
      }
      glBindTexture(GL_TEXTURE_2D, EnsureTexture(cmd.texture.get(), whiteTexture));
      glUniform1i(uiProgram.u.alphaOnly, cmd.alphaOnlyTexture ? 1 : 0);
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.indexCount), GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(static_cast<std::uintptr_t>(cmd.firstIndex) * 4));
    }
    glDisable(GL_SCISSOR_TEST);
  }

  // A software rasteriser shades a batch of draws on its worker threads only once it is
  // flushed, while the calling thread transforms and bins the next draws. Flushing after the
  // shadow pass and after each camera's opaque draws lets the two overlap instead of the
  // workers idling until the buffer swap. A tiling GPU would pay for a mid-frame flush, so it
  // only happens in software.
  void FlushForSoftware() const {
    if (softwareRasteriser) glFlush();
  }

  void Render(const RenderFrame& f) {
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
      glBlitFramebuffer(0, 0, sceneWidth, sceneHeight, 0, 0, f.width, f.height, GL_COLOR_BUFFER_BIT,
                        GL_LINEAR);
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

  void ForgetEverything() {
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

  void DeleteOwned() {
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
};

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
