// GLDevice's resources: meshes, textures and render targets made and refreshed from their CPU
// copies, the built-in textures, buffers and programs, and the garbage of dead resources.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/gtc/type_ptr.hpp>

#include "render/gl/GLDevice_internal.h"

namespace render {
namespace {

// Creates GL objects on first use and refreshes them when their CPU copy changes. A mesh or
// texture carries its GL object with it; EnsureMesh and EnsureTexture replace that object if its
// owner or generation does not match, then upload if its version differs. Render targets are
// instead rebuilt when their size changes. EnsureBuiltIns prepares the fallback textures, buffers
// and internal programs that the passes rely on, and DrainGarbage deletes the names collected from
// dead objects.
GLenum WrapOf(TextureWrap w) { return w == TextureWrap::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT; }

}  // namespace

// Needs the GL context to be current, since the names are deleted here in batches.
void GLDevice::Impl::DrainGarbage() {
  Garbage& g = *garbage;
  if (!g.buffers.empty()) glDeleteBuffers(static_cast<GLsizei>(g.buffers.size()), g.buffers.data());
  if (!g.arrays.empty()) glDeleteVertexArrays(static_cast<GLsizei>(g.arrays.size()), g.arrays.data());
  if (!g.textures.empty()) glDeleteTextures(static_cast<GLsizei>(g.textures.size()), g.textures.data());
  if (!g.framebuffers.empty()) glDeleteFramebuffers(static_cast<GLsizei>(g.framebuffers.size()), g.framebuffers.data());
  if (!g.renderbuffers.empty())
    glDeleteRenderbuffers(static_cast<GLsizei>(g.renderbuffers.size()), g.renderbuffers.data());
  // Emptied so that no name is deleted twice; GL may by then have given the same number to a new
  // object.
  g = {};
}

// Records the layout in the bound vertex array and ties it to the bound array buffer, so both must
// be bound before the call. Streamed geometry and meshes share it.
void GLDevice::Impl::SetupVertexLayout() {
  const auto stride = static_cast<GLsizei>(sizeof(GpuVertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, tangent)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, uv)));
  glEnableVertexAttribArray(4);
  // Normalised, so a byte of 255 reaches the shader as 1.0.
  glVertexAttribPointer(4, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, color)));
}

// Interleaves the mesh's separate arrays. Missing ones get defaults: normal +Y, tangent +X with w
// = 1, uv zero and white. Any earlier content of out is overwritten.
void GLDevice::Impl::FillVertices(const Mesh& mesh, std::vector<GpuVertex>& out) {
  const std::size_t n = mesh.VertexCount();
  out.resize(n);
  const bool hasN = mesh.HasNormals(), hasT = mesh.HasTangents(), hasUV = mesh.HasUVs(), hasC = mesh.HasColors();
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

// Returns the mesh's GL object, built and up to date. The mesh keeps ownership, so the pointer is
// not for the caller to delete.
GLMeshObject* GLDevice::Impl::EnsureMesh(const Mesh& mesh) {
  auto* obj = static_cast<GLMeshObject*>(mesh.Gpu().Get());
  // GL names mean nothing to another device or after a change of generation, so such an object is
  // replaced rather than reused.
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
    // The index buffer binding is stored in the vertex array, so it must be made while that array
    // is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, fresh->ibo);
    SetupVertexLayout();
    glBindVertexArray(0);
    // The raw pointer is taken before the move, which leaves fresh empty.
    obj = fresh.get();
    mesh.Gpu().Set(std::move(fresh));
  }
  if (obj->version != mesh.Version()) {
    // Uses the same scratch vector as lines, particles and flares, so a mesh must not be ensured
    // between filling that vector and drawing it.
    FillVertices(mesh, scratchVertices);
    const GLenum usage = mesh.IsDynamic() ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    // Binding the vertex array brings back its index buffer, so the second upload below goes to
    // this mesh's ibo.
    glBindVertexArray(obj->vao);
    glBindBuffer(GL_ARRAY_BUFFER, obj->vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratchVertices.size() * sizeof(GpuVertex)),
                 scratchVertices.empty() ? nullptr : scratchVertices.data(), usage);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.Indices().size() * sizeof(std::uint32_t)),
                 mesh.Indices().empty() ? nullptr : mesh.Indices().data(), usage);
    // Unbound so that a later index buffer binding cannot change this mesh's array. Callers bind
    // the vao again before drawing.
    glBindVertexArray(0);
    // Noted after the upload, so an unchanged mesh costs just this comparison on later draws.
    obj->version = mesh.Version();
    ++stats.meshUploads;
  }
  return obj;
}

// Makes an empty texture object and hands it to the texture, replacing the one it had. Storage is
// left to the caller.
GLTextureObject* GLDevice::Impl::FreshTexture(const Texture& tex) {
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

// Compares size and not version, because the content is drawn by the GPU and there are no pixels
// to refresh. Resizing starts over with undefined content.
GLTextureObject* GLDevice::Impl::EnsureRenderTarget(const Texture& tex) {
  auto* obj = static_cast<GLTextureObject*>(tex.Gpu().Get());
  if (obj && obj->owner == this && obj->generation == generation && obj->width == tex.Width() &&
      obj->height == tex.Height())
    return obj;
  obj = FreshTexture(tex);
  obj->width = tex.Width();
  obj->height = tex.Height();
  glBindTexture(GL_TEXTURE_2D, obj->texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, obj->width, obj->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // The default minifying filter expects mipmaps. With just level 0 present the texture would be
  // incomplete, so a plain filter has to be set.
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
  // Building leaves framebuffer 0 bound, so a caller that wants to draw into the target must bind
  // it afterwards, as CameraPass does.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  obj->version = tex.Version();
  ++stats.textureUploads;
  return obj;
}

// Returns the fallback for a missing texture or one without size or pixels. An upload binds the
// texture on the active unit, so the caller should choose the unit first and bind the returned
// name itself.
GLuint GLDevice::Impl::EnsureTexture(const Texture* tex, GLuint fallback) {
  if (!tex) return fallback;
  if (tex->IsRenderTarget()) return EnsureRenderTarget(*tex)->texture;
  if (tex->Width() <= 0 || tex->Height() <= 0 || tex->Pixels().empty()) return fallback;
  auto* obj = static_cast<GLTextureObject*>(tex->Gpu().Get());
  if (!obj || obj->owner != this || obj->generation != generation) obj = FreshTexture(*tex);
  if (obj->version != tex->Version()) {
    glBindTexture(GL_TEXTURE_2D, obj->texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tex->Width(), tex->Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 tex->Pixels().data());
    // Mipmaps are built only if the texture asks for them and filters trilinearly; otherwise the
    // chain would never be sampled.
    const bool mips = tex->mipmaps && tex->filter == TextureFilter::Trilinear;
    if (mips) glGenerateMipmap(GL_TEXTURE_2D);
    // Nearest wins over everything else. The mipmap filter is picked only when the chain was built
    // just above, as it needs one to be complete.
    GLenum minF = tex->filter == TextureFilter::Nearest ? GL_NEAREST : mips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
    GLenum magF = tex->filter == TextureFilter::Nearest ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minF));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(magF));
    // Filter and wrap are applied together with the pixels, so changing them takes effect with the
    // texture's next version.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(WrapOf(tex->wrap)));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(WrapOf(tex->wrap)));
    obj->width = tex->Width();
    obj->height = tex->Height();
    obj->version = tex->Version();
    ++stats.textureUploads;
  }
  return obj->texture;
}

// Expects w * h * 4 bytes in rgba. The new texture stays bound, and the caller owns the name.
GLuint GLDevice::Impl::MakeTexture(int w, int h, const std::vector<std::uint8_t>& rgba, bool repeat) {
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

// Makes a square depth texture that serves both as render target for ShadowPass and as a shadow
// sampler.
GLuint GLDevice::Impl::MakeDepthTexture(int size) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Sampling returns the outcome of comparing a reference depth with the stored one: 1 where the
  // reference is nearer or equal, 0 where it lies behind.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  return t;
}

void GLDevice::Impl::EnsureBuiltIns() {
  if (internalReady) return;
  // Set before the work is done, so the setup is attempted once even if a program below fails to
  // build.
  internalReady = true;
  whiteTexture = MakeTexture(1, 1, {255, 255, 255, 255}, true);
  // With the usual mapping of bytes to -1..1, this is a normal pointing almost exactly along +Z,
  // which leaves a surface flat.
  normalTexture = MakeTexture(1, 1, {128, 128, 255, 255}, true);
  // A soft round glow for lens flares: bright core, long falloff.
  const int fs = 64;
  std::vector<std::uint8_t> glow(static_cast<std::size_t>(fs) * fs * 4);
  for (int y = 0; y < fs; ++y)
    for (int x = 0; x < fs; ++x) {
      // The added half samples texel centres, so the glow is symmetric: x = 0 gives -0.984 and x =
      // 63 gives 0.984.
      float dx = (x + 0.5f) / fs * 2.f - 1.f, dy = (y + 0.5f) / fs * 2.f - 1.f;
      float r = std::sqrt(dx * dx + dy * dy);
      // Falls to zero at radius 1, so the corners are black and clamping at the edge adds no
      // visible border.
      float a = std::clamp(1.f - r, 0.f, 1.f);
      // The first term is the broad halo, the second a narrow core. Halfway out, a = 0.5 gives
      // about 0.174 and a byte of 44; near the centre the sum exceeds 1 and is clamped.
      float v = std::pow(a, 2.2f) * 0.8f + std::pow(a, 12.f) * 0.6f;
      auto b = static_cast<std::uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f);
      std::uint8_t* p = &glow[(static_cast<std::size_t>(y) * fs + x) * 4];
      p[0] = p[1] = p[2] = b;
      // Alpha is opaque throughout, so the shape of the glow lies in the colour alone.
      p[3] = 255;
    }
  flareTexture = MakeTexture(fs, fs, glow, false);
  // Stands in for the shadow map when none was drawn. It has the same comparison mode, which a
  // shadow sampler needs.
  dummyShadow = MakeDepthTexture(1);

  // Twelve triangles of three corners, 36 vertices in all, matching the count DrawSky passes.
  const float cube[] = {-1, -1, -1, 1,  -1, -1, 1,  1,  -1, -1, -1, -1, 1,  1,  -1, -1, 1,  -1, -1, -1, 1,  1,
                        1,  1,  1,  -1, 1,  -1, -1, 1,  -1, 1,  1,  1,  1,  1,  -1, -1, -1, -1, 1,  -1, -1, 1,
                        1,  -1, -1, -1, -1, 1,  1,  -1, -1, 1,  1,  -1, -1, 1,  -1, 1,  1,  1,  1,  1,  -1, -1,
                        1,  1,  1,  1,  1,  -1, -1, 1,  -1, 1,  1,  -1, 1,  1,  1,  -1, 1,  -1, 1,  1,  1,  -1,
                        1,  1,  -1, -1, -1, -1, -1, 1,  1,  -1, 1,  -1, -1, -1, 1,  -1, 1,  1,  -1, -1};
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
  // Bound while streamVao is current, so DrawStream reaches this index buffer by binding the
  // vertex array alone.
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
  // The interface uses locations 0, 3 and 4, the same numbers meshes use for position, uv and
  // colour. Normal and tangent stay disabled.
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, us, reinterpret_cast<void*>(offsetof(UIVertex, u)));
  glEnableVertexAttribArray(4);
  glVertexAttribPointer(4, 4, GL_UNSIGNED_BYTE, GL_TRUE, us, reinterpret_cast<void*>(offsetof(UIVertex, color)));

  // Two triangles covering -1 to 1; FlareProbes supplies a centre and half size for each flare.
  const float quad[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, -1, 0, 1, 1, 0, -1, 1, 0};
  glGenVertexArrays(1, &probeVao);
  glGenBuffers(1, &probeVbo);
  glBindVertexArray(probeVao);
  glBindBuffer(GL_ARRAY_BUFFER, probeVbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
  // Unbound so that later buffer bindings do not end up in the probe's vertex array.
  glBindVertexArray(0);

  // A failure here does not stop the renderer: ShadowPass, DrawUI and FlareProbes each test ok on
  // their program and return early.
  BuildProgram(shadowProgram, gl::InternalProgramSource(InternalProgram::ShadowDepth, Stage::Vertex, gles),
               gl::InternalProgramSource(InternalProgram::ShadowDepth, Stage::Fragment, gles), "shadow depth", nullptr);
  BuildProgram(uiProgram, gl::InternalProgramSource(InternalProgram::UI, Stage::Vertex, gles),
               gl::InternalProgramSource(InternalProgram::UI, Stage::Fragment, gles), "ui", nullptr);
  BuildProgram(probeProgram, gl::InternalProgramSource(InternalProgram::FlareProbe, Stage::Vertex, gles),
               gl::InternalProgramSource(InternalProgram::FlareProbe, Stage::Fragment, gles), "flare probe", nullptr);
}

}  // namespace render
