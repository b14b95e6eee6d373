// GLDevice's state cache: blending, culling, depth and polygon offset, set only when they change.
#include "render/gl/GLDevice_internal.h"

namespace render {

// curBlend holds the mode as an int so that ResetStateCache can store -1 and make the next call
// reach GL.
void GLDevice::Impl::SetBlend(BlendMode b) {
  int v = static_cast<int>(b);
  if (v == curBlend) return;
  curBlend = v;
  switch (b) {
    case BlendMode::Opaque: glDisable(GL_BLEND); break;
    case BlendMode::Alpha:
      glEnable(GL_BLEND);
      // Destination alpha builds up with factor GL_ONE: 0.5 drawn over 0.5 leaves 0.75, where
      // GL_SRC_ALPHA would leave 0.5.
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

void GLDevice::Impl::SetCull(CullMode c) {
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

void GLDevice::Impl::SetDepth(bool test, bool write) {
  if (static_cast<int>(test) != curDepthTest) {
    curDepthTest = test;
    if (test)
      glEnable(GL_DEPTH_TEST);
    else
      glDisable(GL_DEPTH_TEST);
  }
  // Cached apart from the test, but GL writes no depth while GL_DEPTH_TEST is off, whatever this
  // mask says.
  if (static_cast<int>(write) != curDepthWrite) {
    curDepthWrite = write;
    glDepthMask(write ? GL_TRUE : GL_FALSE);
  }
}

void GLDevice::Impl::SetOffset(float units) {
  if (units == curOffset) return;
  curOffset = units;
  if (units != 0.f) {
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Both terms are negative, which pulls the surface toward the viewer when units is positive,
    // so it wins over a coplanar one.
    glPolygonOffset(-1.f, -units);
  } else {
    glDisable(GL_POLYGON_OFFSET_FILL);
  }
}

void GLDevice::Impl::ApplyShaderState(const Shader& s) {
  SetBlend(s.blend);
  SetCull(s.cull);
  SetDepth(s.depthTest, s.depthWrite);
  SetOffset(s.depthOffset);
}

// Needed after GL state has been changed outside these setters, since a stale cache would skip
// calls that are due. A null boundMaterial makes SetMaterialUniforms bind textures again.
void GLDevice::Impl::ResetStateCache() {
  boundMaterial = nullptr;
  curBlend = curCull = curDepthWrite = curDepthTest = -1;
  curOffset = -1.f;
  curProgram = 0;
  glUseProgram(0);
}

}  // namespace render
