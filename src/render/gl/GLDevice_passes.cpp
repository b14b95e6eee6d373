// GLDevice's passes: the sun's shadow map, and for each camera its target, the opaque queue, sky,
// flare occlusion probes, the transparent queue, lines, particles and lens flares; then the GUI.
#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "render/gl/GLDevice_internal.h"

namespace render {

// Issues the GL draw calls of a frame from a prepared plan. ShadowPass has to run before the
// cameras, since it fills the depth map and sets shadowActive, which BindShadowMap and the choice
// of program variant read. CameraPass then makes one camera current and runs the draw steps in a
// fixed order: the sky and the flare probes test against the depth left by the opaque list. Lines,
// particles and flares are built on the CPU in the shared scratch vectors and sent through
// DrawStream, while DrawUI draws its own buffers onto the window without depth.
void GLDevice::Impl::ShadowPass() {
  const PlannedShadow& sh = plan->shadow;
  // Cleared before the early return, so a frame without shadows falls back to the dummy map
  // instead of sampling the map of an earlier frame.
  shadowActive = false;
  if (!sh.enabled || !shadowProgram.ok) return;
  // The map is rebuilt when the planned size changes. The old names are deleted first, and the new
  // framebuffer is created while bound so the attachment below lands on it.
  if (shadowSize != sh.mapSize || !shadowMap) {
    if (shadowMap) glDeleteTextures(1, &shadowMap);
    if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
    shadowSize = sh.mapSize;
    shadowMap = MakeDepthTexture(shadowSize);
    glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap, 0);
    // The framebuffer has no colour attachment, so drawing and reading colour are both switched
    // off; some drivers would otherwise report it as incomplete.
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
  glViewport(0, 0, shadowSize, shadowSize);
  // A scissor left enabled would limit both the clear and the casters to its rectangle.
  glDisable(GL_SCISSOR_TEST);
  SetDepth(true, true);
  glClear(GL_DEPTH_BUFFER_BIT);
  SetBlend(BlendMode::Opaque);
  SetCull(CullMode::Off);
  SetOffset(0.f);
  // Slope-scaled offset pushes the stored depth away from the light, so a lit surface does not
  // shadow itself through rounding.
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 2.f);
  // The offset was set by direct GL calls, so the recorded value no longer describes the GL state.
  // The -1 replaces the 0 that SetOffset was given above.
  curOffset = -1.f;
  Use(shadowProgram);
  glUniformMatrix4fv(shadowProgram.u.viewProj, 1, GL_FALSE, glm::value_ptr(sh.viewProjection));
  for (const PlannedShadowDraw& d : sh.casters) {
    GLMeshObject* m = EnsureMesh(*d.mesh);
    glUniformMatrix4fv(shadowProgram.u.model, 1, GL_FALSE, glm::value_ptr(*d.world));
    glBindVertexArray(m->vao);
    const SubMesh& sm = d.mesh->SubMeshes()[d.subMesh];
    // The last argument is a byte offset into the index buffer, and indices are 32 bits wide: a
    // submesh starting at index 36 is read from byte 144.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(sm.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<std::uintptr_t>(sm.firstIndex) * 4));
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  // Depth to texture coordinates happens in the shader (xyz * 0.5 + 0.5).
  shadowMatrix = sh.viewProjection;
  // Set only once the map is complete, so the early return above leaves it false.
  shadowActive = true;
}

// Binds a depth texture in either case, so the shadow sampler has a valid comparison texture even
// when no shadow was drawn. Unit 0 is made active again because the texture code binds to
// whichever unit is active.
void GLDevice::Impl::BindShadowMap() {
  glActiveTexture(GL_TEXTURE0 + kShadowUnit);
  glBindTexture(GL_TEXTURE_2D, shadowActive ? shadowMap : dummyShadow);
  glActiveTexture(GL_TEXTURE0);
}

// Draws in list order without sorting, so the plan must already hold the transparent items in
// blending order. The program is chosen per draw, as the variant depends on the lights and
// projectors of that draw.
void GLDevice::Impl::DrawList(const std::vector<PlannedDraw>& list) {
  for (const PlannedDraw& d : list) {
    const Shader& shader = d.material->Shader();
    // Sky and flare shaders have their own paths, DrawSky and DrawFlares, with geometry that does
    // not come from a mesh.
    if (shader.program == ShaderProgram::Skybox || shader.program == ShaderProgram::Flare) continue;
    GLProgram* prog = ProgramFor(shader, VariantFor(d));
    // A program that failed to build stays cached with ok false, so its draws are skipped without
    // compiling it again.
    if (!prog->ok) continue;
    Use(*prog);
    ApplyShaderState(shader);
    SetFrameUniforms(*prog);
    SetMaterialUniforms(*prog, *d.material);
    SetDrawUniforms(*prog, d);
    // EnsureMesh may upload and leave no vertex array bound, so the bind has to come after it.
    GLMeshObject* m = EnsureMesh(*d.mesh);
    glBindVertexArray(m->vao);
    const SubMesh& sm = d.mesh->SubMeshes()[d.subMesh];
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(sm.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<std::uintptr_t>(sm.firstIndex) * 4));
  }
}

void GLDevice::Impl::DrawSky() {
  const Material& sky = *frame->environment.skybox;
  GLProgram* prog = ProgramFor(sky.Shader(), {});
  if (!prog->ok) return;
  Use(*prog);
  SetBlend(BlendMode::Opaque);
  SetCull(CullMode::Off);
  SetOffset(0.f);
  // Depth is tested but not written: the sky fills pixels the opaque list left open and does not
  // hide what is drawn later.
  SetDepth(true, false);
  // A fragment exactly at the far plane equals the default cleared depth of 1. GL_LESS would
  // reject it, GL_LEQUAL lets it through.
  glDepthFunc(GL_LEQUAL);
  SetFrameUniforms(*prog);
  SetMaterialUniforms(*prog, sky);
  // Going through mat3 drops the translation of the view, so the cube stays centred on the camera
  // however far it moves.
  glm::mat4 rot = glm::mat4(glm::mat3(camera->view));
  glm::mat4 vp = camera->projection * rot;
  glUniformMatrix4fv(prog->u.viewRotProj, 1, GL_FALSE, glm::value_ptr(vp));
  if (prog->u.sunDir >= 0) {
    glm::vec4 sun(0.f);
    // The light that casts the shadow is taken as the sun, otherwise the first planned directional
    // light. A negative index means there is none.
    int d = plan->shadow.light >= 0 ? plan->shadow.light : plan->directional[0];
    if (d >= 0) {
      const LightItem& l = frame->lights[d];
      // The light's direction is negated to point towards the sun, and w = 1 marks the sun as
      // present. With no light, or a zero direction that could not be normalised, the vector stays
      // all zero.
      if (glm::length(l.direction) > 0.f) sun = glm::vec4(-glm::normalize(l.direction), 1.f);
    }
    glUniform4fv(prog->u.sunDir, 1, glm::value_ptr(sun));
  }
  if (prog->u.skyTextures >= 0)
    glUniform1i(prog->u.skyTextures, sky.GetTexture("_Tex") || sky.GetTexture("_Tex2") ? 1 : 0);
  glBindVertexArray(skyVao);
  glDrawArrays(GL_TRIANGLES, 0, 36);
  // The other passes count on GL_LESS, so the comparison is put back here.
  glDepthFunc(GL_LESS);
}

// Uploads the scratch vectors and draws them with one material. The caller must clear and fill
// both vectors first, and nothing may call EnsureMesh in between, since that reuses
// scratchVertices.
void GLDevice::Impl::DrawStream(const Material& mat, const glm::mat4& model) {
  if (scratchIndices.empty()) return;
  GLProgram* prog = ProgramFor(mat.Shader(), FogVariant());
  if (!prog->ok) return;
  Use(*prog);
  ApplyShaderState(mat.Shader());
  SetFrameUniforms(*prog);
  SetMaterialUniforms(*prog, mat);
  if (prog->u.model >= 0) glUniformMatrix4fv(prog->u.model, 1, GL_FALSE, glm::value_ptr(model));
  glBindVertexArray(streamVao);
  // The array buffer binding is not part of a vertex array, so it is bound by hand. The index
  // buffer is part of it, so binding streamVao already directs the second upload to streamIbo.
  glBindBuffer(GL_ARRAY_BUFFER, streamVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratchVertices.size() * sizeof(GpuVertex)),
               scratchVertices.data(), GL_STREAM_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratchIndices.size() * sizeof(std::uint32_t)),
               scratchIndices.data(), GL_STREAM_DRAW);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(scratchIndices.size()), GL_UNSIGNED_INT, nullptr);
}

// Fields not set here stay zero from the initialiser. Normal +Y and tangent +X with w = 1 are the
// same defaults FillVertices gives a mesh that lacks them.
void GLDevice::Impl::PushVertex(glm::vec3 p, glm::vec2 uv, Color c) {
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

// Expects the four corners pushed in order around the quad, starting at base. For base 4 the
// triangles are 4, 5, 6 and 4, 6, 7.
void GLDevice::Impl::PushQuad(std::uint32_t base) {
  scratchIndices.insert(scratchIndices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// Turns each line into a ribbon of separate quads facing the camera, one draw call per line. A
// line with fewer than two points yields no indices, and DrawStream returns early.
void GLDevice::Impl::DrawLines() {
  for (std::uint32_t li : camera->lines) {
    const LineItem& line = frame->lines[li];
    scratchVertices.clear();
    scratchIndices.clear();
    std::vector<glm::vec3> pts(line.points.begin(), line.points.end());
    // A loop is closed by repeating the first point. Two points are left open, as the closing
    // segment would only cover the first one again.
    if (line.loop && pts.size() > 2) pts.push_back(pts.front());
    // Segment lengths for widths and colours along the line.
    float total = 0.f;
    std::vector<float> along(pts.size(), 0.f);
    // Running distance from the start. Points at 0, 3 and 4 units give along = 0, 3, 4 and total =
    // 4, so the second segment runs from 0.75 to 1.
    for (std::size_t i = 1; i < pts.size(); ++i) along[i] = total += glm::length(pts[i] - pts[i - 1]);
    // Written as i + 1 < size because size - 1 would wrap around for an empty, unsigned size.
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
      glm::vec3 a = pts[i], b = pts[i + 1];
      glm::vec3 dir = b - a;
      // Repeated points have no direction, and normalising a zero vector gives NaN corners.
      if (glm::length(dir) < 1e-6f) continue;
      glm::vec3 mid = (a + b) * 0.5f;
      // Perpendicular to both the segment and the line of sight, which turns the flat side of the
      // ribbon to the camera.
      glm::vec3 side = glm::cross(glm::normalize(dir), glm::normalize(camera->position - mid));
      // When the camera looks straight along the segment the cross product vanishes, so world X
      // stands in.
      if (glm::length(side) < 1e-6f) side = glm::vec3(1, 0, 0);
      side = glm::normalize(side);
      float ta = total > 0.f ? along[i] / total : 0.f, tb = total > 0.f ? along[i + 1] / total : 1.f;
      // Half the width goes to each side. With widths 0.2 to 0.4 and ta = 0.75, the full width is
      // 0.35 and wa is 0.175.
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

void GLDevice::Impl::DrawParticles() {
  glm::mat4 camWorld = glm::inverse(camera->view);
  // The first two columns of the camera's world matrix are its right and up axes, which span the
  // plane of the billboards.
  glm::vec3 right = glm::vec3(camWorld[0]), up = glm::vec3(camWorld[1]);
  for (std::uint32_t pi : camera->particles) {
    const ParticleItem& item = frame->particles[pi];
    scratchVertices.clear();
    scratchIndices.clear();
    for (const Particle& p : item.particles) {
      auto base = static_cast<std::uint32_t>(scratchVertices.size());
      float h = p.size * 0.5f;
      // A particle that hardly moves has no usable direction, so it falls through to the plain
      // billboard even in stretched mode.
      if (item.mode == ParticleRenderMode::Stretched && glm::length(p.velocity) > 1e-4f) {
        glm::vec3 v = p.velocity;
        // Size 0.2 with lengthScale 2 gives 0.4, and speed 5 with velocityScale 0.1 adds 0.5, for
        // a length of 0.9. The quad trails behind the particle, whose position is the head at u =
        // 1.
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

// Finds out whether each flare is hidden by drawing a tiny invisible quad inside an occlusion
// query. It has to run after the opaque list, whose depth does the hiding, and before transparent
// items.
void GLDevice::Impl::FlareProbes() {
  if (camera->flares.empty() || !probeProgram.ok) return;
  Use(probeProgram);
  SetBlend(BlendMode::Opaque);
  SetCull(CullMode::Off);
  SetOffset(0.f);
  SetDepth(true, false);
  glDepthFunc(GL_LEQUAL);
  // With colour and depth writes off, the quad is counted by the query but leaves no trace in the
  // picture.
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glBindVertexArray(probeVao);
  // In device coordinates the view is 2 wide, so 3 / width is a half extent of 1.5 pixels, or 3
  // pixels across.
  glm::vec2 half(3.f / static_cast<float>(camera->viewportWidth), 3.f / static_cast<float>(camera->viewportHeight));
  glUniform2fv(probeProgram.u.halfSize, 1, glm::value_ptr(half));
  for (const PlannedFlare& pf : camera->flares) {
    const FlareItem& f = frame->flares[pf.index];
    FlareState& st = flares[f.id];
    if (st.pending) {
      GLuint ready = 0;
      // Asking for availability first avoids stalling the CPU until the GPU catches up. Until the
      // answer arrives, the last known visibility stays in use.
      glGetQueryObjectuiv(st.query, GL_QUERY_RESULT_AVAILABLE, &ready);
      if (ready) {
        GLuint passed = 0;
        glGetQueryObjectuiv(st.query, GL_QUERY_RESULT, &passed);
        st.visible = passed ? 1.f : 0.f;
        st.pending = false;
      }
    }
    // Beginning a query again would throw away its outstanding result, so a flare has at most one
    // in flight.
    if (st.pending) continue;
    if (!st.query) glGenQueries(1, &st.query);
    glm::vec4 clip = camera->viewProjection * glm::vec4(pf.world, 1.f);
    glUniform4fv(probeProgram.u.center, 1, glm::value_ptr(clip));
    glBeginQuery(GL_ANY_SAMPLES_PASSED, st.query);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glEndQuery(GL_ANY_SAMPLES_PASSED);
    st.pending = true;
  }
  // Left off, the mask would also suppress the transparent draws that follow and the colour clear
  // of the next camera.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthFunc(GL_LESS);
}

// Eases each flare towards its last probe result and gathers the sprites of all flares into one
// draw call.
void GLDevice::Impl::DrawFlares() {
  if (camera->flares.empty()) return;
  scratchVertices.clear();
  scratchIndices.clear();
  const float aspect = static_cast<float>(camera->viewportWidth) / static_cast<float>(camera->viewportHeight);
  // A long stall counts as at most a quarter of a second, so a fade does not jump to its end after
  // a hitch.
  const float dt = std::clamp(frame->deltaTime, 0.f, 0.25f);
  for (const PlannedFlare& pf : camera->flares) {
    const FlareItem& f = frame->flares[pf.index];
    FlareState& st = flares[f.id];
    st.lastFrame = frameIndex;
    float target = st.visible;
    // Without a fade speed the step spans the whole 0 to 1 range, so the flare switches at once.
    float step = f.fadeSpeed > 0.f ? f.fadeSpeed * dt : 1.f;
    // Stops at the target: fade 0.9 with step 0.2 and target 1 gives 1, not 1.1.
    st.fade = target > st.fade ? std::min(target, st.fade + step) : std::max(target, st.fade - step);
    float strength = f.brightness * st.fade;
    if (strength <= 0.001f) continue;
    auto sprite = [&](glm::vec2 c, float size, Color col) {
      // Dividing by the aspect keeps sprites round. In a 1600 by 800 view, size 0.1 gives hy = 0.2
      // and hx = 0.1, which are both 80 pixels.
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
    // The square root softens the shrinking: at strength 0.25 the sprite has half its size. Alpha
    // is capped at 1, so brightness above that shows up as size.
    sprite(c, f.size * std::sqrt(std::max(strength, 0.f)), col);
    if (f.ghosts) {
      const float at[] = {-0.35f, -0.7f, -1.1f};
      const float sz[] = {0.35f, 0.2f, 0.5f};
      for (int g = 0; g < 3; ++g) {
        Color gc = col * glm::vec4(0.6f, 0.7f, 1.f, 0.35f);
        // Negative factors mirror the ghosts through the centre of the view: a flare at (0.6, 0.4)
        // puts the second ghost at (-0.42, -0.28). Their colour derives from the faded one, so
        // they fade along.
        sprite(c * at[g], f.size * sz[g], gc);
      }
    }
  }
  if (scratchIndices.empty()) return;
  // The sprites are already in device coordinates: the flare program ignores the matrices.
  DrawStream(defaultFlare, glm::mat4(1.f));
}

void GLDevice::Impl::EnsureSceneTarget(int w, int h) {
  // The storage is kept while the size stays the same. This path binds nothing, so the caller must
  // bind the framebuffer itself.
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

// Draws one camera from clear to flares. The current camera is stored as a pointer, so cam must
// stay alive while the steps below read it. With scaled set, a screen camera goes to the offscreen
// scene target instead of the window.
void GLDevice::Impl::CameraPass(const PlannedCamera& cam, bool scaled) {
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
  // glClear ignores the viewport but obeys the scissor, so this keeps a camera with a partial
  // viewport from wiping the rest of the target.
  glEnable(GL_SCISSOR_TEST);
  glScissor(cam.viewportX, cam.viewportY, cam.viewportWidth, cam.viewportHeight);
  const CameraView& view = *cam.camera;
  GLbitfield clear = 0;
  // A skybox camera also clears to the background colour, which remains visible when the sky is
  // not drawn.
  if (view.clear == CameraClear::Skybox || view.clear == CameraClear::SolidColor) {
    glClearColor(view.background.r, view.background.g, view.background.b, view.background.a);
    clear |= GL_COLOR_BUFFER_BIT;
  }
  if (view.clear != CameraClear::Nothing) clear |= GL_DEPTH_BUFFER_BIT;
  if (clear) {
    // glClear obeys the depth mask, so depth writes must be on or the old depth would survive.
    SetDepth(true, true);
    glClear(clear);
  }
  BindShadowMap();
  // Opaque items go first so that the sky is shaded just where they left gaps, and so that blended
  // items have their background in place.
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

void GLDevice::Impl::DrawUI(const UIBatch& ui, int width, int height) {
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
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui.vertices.size() * sizeof(UIVertex)), ui.vertices.data(),
               GL_STREAM_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui.indices.size() * sizeof(std::uint32_t)),
               ui.indices.data(), GL_STREAM_DRAW);
  glActiveTexture(GL_TEXTURE0);
  // The loop below rebinds textures behind the back of the material cache, so the next material
  // must not be taken as already bound.
  boundMaterial = nullptr;
  for (const UIDrawCommand& cmd : ui.commands) {
    if (cmd.indexCount == 0) continue;
    // The sum is widened before adding so it cannot wrap in 32 bits. A command that reaches past
    // the end of the index list is dropped.
    if (static_cast<std::size_t>(cmd.firstIndex) + cmd.indexCount > ui.indices.size()) continue;
    if (cmd.clip.width > 0 && cmd.clip.height > 0) {
      glEnable(GL_SCISSOR_TEST);
      // Clip rectangles count from the top, GL from the bottom. In a window 720 high, a clip at y
      // = 100 with height 50 starts at 570. An empty rectangle means no clipping.
      glScissor(cmd.clip.x, height - (cmd.clip.y + cmd.clip.height), cmd.clip.width, cmd.clip.height);
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
    // A command without a texture gets the white one. EnsureTexture may upload on the active unit,
    // hence the switch to unit 0 before the loop.
    glBindTexture(GL_TEXTURE_2D, EnsureTexture(cmd.texture.get(), whiteTexture));
    glUniform1i(uiProgram.u.alphaOnly, cmd.alphaOnlyTexture ? 1 : 0);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<std::uintptr_t>(cmd.firstIndex) * 4));
  }
  glDisable(GL_SCISSOR_TEST);
}

}  // namespace render
