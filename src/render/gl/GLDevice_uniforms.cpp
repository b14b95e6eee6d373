// GLDevice's per-draw uniforms: the frame's (camera, ambient, sun, shadow, fog) once per program
// and pass, the material's when it changes, and the draw's (matrices, lights, projectors).
#include <algorithm>
#include <cmath>
#include <utility>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "render/gl/GLDevice_internal.h"

namespace render {

// Sends what stays the same for a whole pass, once per program: frameStamp holds the passStamp of
// the last pass that filled it. Clearing lastMaterial makes SetMaterialUniforms send the
// material's values again in the new pass. glUniform calls write to the program in use, so prog
// must be current before this method, SetMaterialUniforms or SetDrawUniforms runs.
void GLDevice::Impl::SetFrameUniforms(GLProgram& prog) {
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
      // The shader wants the way to the light, so the shine direction is negated. A zero vector
      // cannot be normalised and would give NaN, so such a light shines from straight above.
      glm::vec3 toward = glm::length(l.direction) > 0.f ? -glm::normalize(l.direction) : glm::vec3(0.f, 1.f, 0.f);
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
    // Both slots go out even when n is 1: kLit loops to DIR_LIGHTS, not to n, and an empty slot's
    // zero colour adds nothing.
    glUniform4fv(u.dirDir, 2, glm::value_ptr(dirs[0]));
    glUniform4fv(u.dirColor, 2, glm::value_ptr(cols[0]));
  }
  // Unused uniforms vanish from a variant: test each by the one the code needs.
  if (u.shadowMatrix >= 0 || u.shadowOn >= 0) {
    if (u.shadowOn >= 0) glUniform1i(u.shadowOn, shadowActive ? 1 : 0);
    if (shadowActive) {
      glUniformMatrix4fv(u.shadowMatrix, 1, GL_FALSE, glm::value_ptr(shadowMatrix));
      glUniform1f(u.shadowStrength, std::clamp(frame->lights[plan->shadow.light].shadowStrength, 0.f, 1.f));
      // One texel as a share of the map: a size of 2048 gives about 0.00049. kLit biases its depth
      // comparison by 1.5 to 4.5 of these.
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
void GLDevice::Impl::SetMaterialUniforms(GLProgram& prog, const Material& mat) {
  // Numbers and textures go stale separately. Within one pass, draw A with program P, B with Q,
  // then A with P again: P still holds A's numbers, so only the textures are bound. The version
  // catches a material that was edited in place.
  const bool uniformsCurrent = prog.lastMaterial == &mat && prog.lastMaterialVersion == mat.Version();
  const bool texturesCurrent = boundMaterial == &mat && boundMaterialVersion == mat.Version() && boundProgram == &prog;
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
        GLuint fallback = p.name == "_NormalMap"                         ? normalTexture
                          : mat.Shader().program == ShaderProgram::Flare ? flareTexture
                                                                         : whiteTexture;
        GLuint name = EnsureTexture(t.get(), fallback);
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(mu.unit));
        glBindTexture(GL_TEXTURE_2D, name);
        break;
      }
    }
  }
  // Leaves unit 0 active, so a later glBindTexture that names no unit does not disturb a
  // material's higher one.
  glActiveTexture(GL_TEXTURE0);
}

void GLDevice::Impl::SetDrawUniforms(GLProgram& prog, const PlannedDraw& d) {
  const Uniforms& u = prog.u;
  if (u.model >= 0) glUniformMatrix4fv(u.model, 1, GL_FALSE, glm::value_ptr(*d.world));
  if (u.normalMatrix >= 0) {
    // The inverse transpose keeps normals square to a surface that is scaled unevenly: under a
    // scale of (2, 1, 1) the normal (1, 1, 0) turns into (0.5, 1, 0).
    glm::mat3 nm = glm::inverseTranspose(glm::mat3(*d.world));
    glUniformMatrix3fv(u.normalMatrix, 1, GL_FALSE, glm::value_ptr(nm));
  }
  if (u.lightPos >= 0 || u.lightCount >= 0) {
    glm::vec4 pos[kMaxLightsPerDraw]{}, col[kMaxLightsPerDraw]{}, spot[kMaxLightsPerDraw]{};
    for (int i = 0; i < d.lightCount; ++i) {
      const LightItem& l = frame->lights[d.lights[i]];
      // w is 1 / range squared, so the shader's fade needs no square root: at range 10 it is 0.01,
      // and at distance 5 the light keeps (1 - 25 * 0.01) squared, about 0.56. The floor avoids a
      // division by zero.
      pos[i] = glm::vec4(l.position, 1.f / std::max(l.range * l.range, 1e-6f));
      col[i] = glm::vec4(glm::vec3(l.color) * l.intensity, 0.f);
      if (l.type == LightType::Spot) {
        glm::vec3 dir = glm::length(l.direction) > 0.f ? glm::normalize(l.direction) : glm::vec3(0, -1, 0);
        // spotAngle is the full cone: 60 degrees gives cos 30, about 0.87. The clamp keeps the
        // half angle below 90 degrees, so the cosine stays positive.
        spot[i] = glm::vec4(dir, std::cos(glm::radians(std::clamp(l.spotAngle, 1.f, 179.f) * 0.5f)));
      } else {
        // No cosine reaches -2, so the shader's test for w > -1.5 skips the cone.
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
  // Overrides for this draw the value from SetFrameUniforms; with no shadow active, the 0 sent
  // there stands.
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
      // w tells the shader how to combine: 1 adds light, 0 multiplies what is there.
      cols[i] = glm::vec4(glm::vec3(m.GetColor("_Color")), additive ? 1.f : 0.f);
      intens[i] = m.GetFloat("_Intensity");
      TexturePtr t = m.GetTexture("_ShadowTex");
      // There are two units to choose from, so a third projector would overwrite the second's
      // texture.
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

}  // namespace render
