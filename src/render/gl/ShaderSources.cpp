/*
 * Builds the complete GLSL text for one stage of one program; it compiles nothing and keeps no
 * state. Each body string holds both stages behind VERTEX and FRAGMENT, and Header puts the
 * version line, the stage's macro, the feature defines, their defaults and the fog code in front
 * of it. The two functions outside the unnamed namespace pick a body and join the parts. Both
 * stages of a program have to be asked for with the same defines, because varyings such as v_fog,
 * v_shadowPos and the v_projPos array exist, or change size, with them.
 */
#include "render/gl/ShaderSources.h"

namespace render::gl {

namespace {

// Writes the lines that precede a body, in an order that matters. #version must lead. The caller's
// defines come before the #ifndef defaults, so a given value wins: "TEXTURE" becomes "#define
// TEXTURE 1", and "PIXEL_LIGHTS 3" becomes "#define PIXEL_LIGHTS 3", which makes the default of 8
// fall away. Switching a count off takes an explicit zero, as in "SHADOWS 0"; leaving SHADOWS out
// turns it on. The fog code comes last because it tests FOG_MODE.
std::string Header(Stage stage, const std::vector<std::string>& defines, bool gles) {
  std::string h = gles ? "#version 300 es\n" : "#version 330 core\n";
  if (gles) {
    // GLSL ES gives fragment shaders no default float precision, so the bodies' float declarations
    // would not compile without this. Setting it for both stages also keeps a uniform declared in
    // both, such as u_projMatrix, at one precision, which linking requires.
    h += "precision highp float;\nprecision highp int;\n";
    // Shadow samplers have no default precision in ES either. Only the fragment half of kLit
    // declares one, u_shadowMap.
    if (stage == Stage::Fragment) h += "precision highp sampler2DShadow;\n";
  }
  // One of the two macros is defined, so the other half of the body drops out in the preprocessor.
  // That is why both halves can have a main and use location 0 for different things.
  h += stage == Stage::Vertex ? "#define VERTEX 1\n" : "#define FRAGMENT 1\n";
  // "NAME" switches a feature on; "NAME VALUE" sets a variant count.
  for (const auto& d : defines) h += d.find(' ') == std::string::npos ? "#define " + d + " 1\n" : "#define " + d + "\n";
  // Without a variant, the most general program.
  h += "#ifndef DIR_LIGHTS\n#define DIR_LIGHTS 2\n#endif\n#ifndef SHADOWS\n#define SHADOWS 1\n#endif\n"
       "#ifndef PIXEL_LIGHTS\n#define PIXEL_LIGHTS 8\n#endif\n#ifndef VERTEX_LIGHTS\n#define VERTEX_LIGHTS 1\n#endif\n"
       "#ifndef PROJECTORS\n#define PROJECTORS 2\n#endif\n#ifndef FOG_MODE\n#define FOG_MODE 1\n#endif\n";
  // Fog is worked out per vertex and interpolated, as mobile shaders do: a software rasteriser
  // is spared a distance per pixel, with no visible difference on our tessellation.
  if (stage == Stage::Vertex)
    h += "#if FOG_MODE > 0\nuniform vec3 u_cameraPos;\nuniform vec4 u_fogParams;\nout float v_fog;\n"
         "float FogFactor(vec3 world) {\n  float dist = length(u_cameraPos - world);\n"
         "#if FOG_MODE == 1\n  return clamp((u_fogParams.z - dist) / max(u_fogParams.z - u_fogParams.y, 1e-4), 0.0, "
         "1.0);\n"
         "#elif FOG_MODE == 2\n  return exp(-u_fogParams.w * dist);\n"
         "#else\n  return exp(-(u_fogParams.w * dist) * (u_fogParams.w * dist));\n#endif\n}\n#endif\n";
  else
    h += "#if FOG_MODE > 0\nin float v_fog;\n#endif\n";
  // FogFactor gives the share of the surface's own colour that is left: 1 is clear, 0 is all fog.
  // With start 50 and end 150, a vertex 100 away gets (150 - 100) / 100 = 0.5; with density 0.01
  // at distance 50, mode 2 gives about 0.61 and mode 3 about 0.78. The header already declares
  // u_cameraPos, u_fogParams and v_fog for a fogged vertex stage, so a body's vertex half must not
  // declare them again.
  return h;
}

// Lit surfaces: vertex colour x texture x _Color, sun and moon with the sun's shadow map, up to
// eight point/spot lights, two projectors (blob shadow, head lamp beams), emission, fog.
const char* kLit = R"GLSL(
#ifdef VERTEX
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_tangent;
layout(location = 3) in vec2 a_uv;
layout(location = 4) in vec4 a_color;
uniform mat4 u_model;
uniform mat3 u_normalMatrix;
uniform mat4 u_viewProj;
uniform int u_lightCount;
uniform int u_pixelLightCount;
uniform vec4 u_lightPos[8];
uniform vec4 u_lightColor[8];
uniform vec4 u_lightSpot[8];
out vec3 v_worldPos;
out vec3 v_normal;
out vec4 v_tangent;
out vec2 v_uv;
out vec4 v_color;
out vec3 v_vertexLight;  // the farther point/spot lights, lit per vertex
// Shadow-map and projector coordinates are affine in the world position, so they are worked
// out per vertex and interpolated exactly instead of a matrix product per pixel.
#if SHADOWS
uniform mat4 u_shadowMatrix;
out vec4 v_shadowPos;
#endif
#if PROJECTORS > 0
uniform mat4 u_projMatrix[2];
out vec4 v_projPos[PROJECTORS];
#endif
void main() {
  vec4 world = u_model * vec4(a_position, 1.0);
#if SHADOWS
  v_shadowPos = u_shadowMatrix * world;
#endif
#if PROJECTORS > 0
  for (int i = 0; i < PROJECTORS; ++i) v_projPos[i] = u_projMatrix[i] * world;
#endif
  v_worldPos = world.xyz;
  v_normal = u_normalMatrix * a_normal;
  v_tangent = vec4(mat3(u_model) * a_tangent.xyz, a_tangent.w);
  v_uv = a_uv;
  v_color = a_color;
  vec3 n = normalize(v_normal);
  vec3 lit = vec3(0.0);
#if VERTEX_LIGHTS
  for (int i = u_pixelLightCount; i < u_lightCount; ++i) {
    vec3 d = u_lightPos[i].xyz - world.xyz;
    float dist2 = dot(d, d);
    float att = clamp(1.0 - dist2 * u_lightPos[i].w, 0.0, 1.0);
    vec3 l = d * inversesqrt(max(dist2, 1e-8));
    if (u_lightSpot[i].w > -1.5) {
      float c = dot(-l, u_lightSpot[i].xyz);
      att *= smoothstep(u_lightSpot[i].w, mix(u_lightSpot[i].w, 1.0, 0.25), c);
    }
    lit += u_lightColor[i].rgb * max(dot(n, l), 0.0) * att * att;
  }
#endif
  v_vertexLight = lit;
#if FOG_MODE > 0
  v_fog = FogFactor(world.xyz);
#endif
  gl_Position = u_viewProj * world;
}
#endif

#ifdef FRAGMENT
in vec3 v_worldPos;
in vec3 v_normal;
in vec4 v_tangent;
in vec2 v_uv;
in vec4 v_color;
in vec3 v_vertexLight;
layout(location = 0) out vec4 o_color;

uniform vec3 u_cameraPos;
uniform vec3 u_ambient;
uniform int u_dirCount;
uniform vec4 u_dirDir[2];    // xyz toward the light
uniform vec4 u_dirColor[2];  // rgb x intensity
uniform int u_pixelLightCount;  // the nearest lights, lit per pixel
uniform vec4 u_lightPos[8];    // xyz, w = 1 / range^2
uniform vec4 u_lightColor[8];  // rgb x intensity
uniform vec4 u_lightSpot[8];   // xyz shine direction, w = cos(half angle), -2 for point lights
uniform int u_shadowOn;
uniform float u_shadowStrength;
uniform mat4 u_shadowMatrix;
uniform sampler2DShadow u_shadowMap;
uniform float u_shadowTexel;
uniform int u_projCount;
uniform mat4 u_projMatrix[2];
uniform vec4 u_projColor[2];  // rgb, w = 1 additive, 0 multiply
uniform float u_projIntensity[2];
uniform sampler2D u_projTex0;
uniform sampler2D u_projTex1;
uniform vec4 u_fogColor;
uniform vec4 u_fogParams;  // mode (0 off, 1 linear, 2 exp, 3 exp2), start, end, density

uniform vec4 _Color;
#ifdef TEXTURE
uniform sampler2D _MainTex;
#endif
#ifdef EMISSION
#ifdef EMISSION_NAMED
uniform vec4 _Emission;
#define EMISSION_VALUE _Emission
#else
uniform vec4 _EmissionColor;
#define EMISSION_VALUE _EmissionColor
#endif
#endif
#ifdef SPECULAR
uniform vec4 _SpecColor;
uniform float _Glossiness;
#endif
#ifdef ALPHA_TEST
uniform float _Cutoff;
#endif
#ifdef NORMAL_MAP
uniform sampler2D _NormalMap;
uniform float _NormFactor;
#endif

#if SHADOWS
in vec4 v_shadowPos;
#endif
#if PROJECTORS > 0
in vec4 v_projPos[PROJECTORS];
#endif

#if SHADOWS
float ShadowFactor(vec3 n, vec3 l) {
  vec3 p = v_shadowPos.xyz / v_shadowPos.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float slope = clamp(1.0 - dot(n, l), 0.0, 1.0);
  p.z -= u_shadowTexel * (1.5 + 3.0 * slope);
  // Hard shadows: one filtered comparison (the sampler blends the four nearest texels).
  float s = texture(u_shadowMap, p);
  return mix(1.0, s, u_shadowStrength);
}
#endif

// Lamps, strobes and head lamp beams are seen against the light of the scene: the eye that has
// taken in a sunlit street sees a modest glow where at night the same lamp floods the road. The
// gain is 1 up to a night's ambient and moonlight and falls as ambient and sun rise.
float LampGain() {
  const vec3 lum = vec3(0.2126, 0.7152, 0.0722);
  float scene = dot(u_ambient, lum);
  for (int i = 0; i < DIR_LIGHTS; ++i) scene += dot(u_dirColor[i].rgb, lum) * max(u_dirDir[i].y, 0.0);
  return 1.0 / (1.0 + 8.0 * max(scene - 0.3, 0.0));
}

// Adds lamp light to a lit surface without ever taking a channel to full: linear for the first
// 60 % of the room left below 0.97, then easing towards it (same slope at the knee, so a dim lamp
// and the night look are untouched and a bright one no longer burns the surface flat).
vec3 AddLamp(vec3 base, vec3 lamp) {
  vec3 room = max(vec3(0.97) - base, vec3(0.0));
  vec3 knee = room * 0.6;
  vec3 over = max(lamp - knee, vec3(0.0));
  vec3 tail = room - knee;
  vec3 eased = knee + tail * (vec3(1.0) - exp(-over / max(tail, vec3(1e-4))));
  return base + mix(lamp, eased, step(knee, lamp));
}

// Keeps what lamps add to a surface under a soft ceiling of brightness (luminance 0.75), hue
// kept: a beam on bright grass reads as lit green, not as a lime the eye never sees.
vec3 LimitLamp(vec3 base, vec3 lamp) {
  const vec3 lum = vec3(0.2126, 0.7152, 0.0722);
  float l = dot(lamp, lum);
  if (l <= 1e-5) return lamp;
  float room = max(0.75 - dot(base, lum), 1e-4);
  return lamp * (room * (1.0 - exp(-l / room)) / l);
}

#if PROJECTORS > 0
vec4 Projected(int i, out bool inside) {
  vec4 pp = v_projPos[i];
  vec3 p = pp.xyz / pp.w;
  inside = pp.w > 0.0 && abs(p.x) < 1.0 && abs(p.y) < 1.0 && abs(p.z) < 1.0;
  vec2 uv = p.xy * 0.5 + 0.5;
  return i == 0 ? texture(u_projTex0, uv) : texture(u_projTex1, uv);
}
#endif

void main() {
  vec4 albedo = _Color * v_color;
#ifdef TEXTURE
  albedo *= texture(_MainTex, v_uv);
#endif
#ifdef ALPHA_TEST
  if (albedo.a < _Cutoff) discard;
#endif
  vec3 n = normalize(v_normal);
  if (!gl_FrontFacing) n = -n;
#ifdef NORMAL_MAP
  vec3 t = normalize(v_tangent.xyz - n * dot(n, v_tangent.xyz));
  vec3 b = cross(n, t) * v_tangent.w;
  vec3 nm = texture(_NormalMap, v_uv).xyz * 2.0 - 1.0;
  nm.xy *= _NormFactor;
  n = normalize(mat3(t, b, n) * nm);
#endif
  vec3 viewDir = normalize(u_cameraPos - v_worldPos);
  // Sky light (ambient, sun, moon) and lamp light (point and spot lights, beams) apart: the
  // lamps are dimmed by day and eased in below white.
  vec3 diffuse = u_ambient;
  vec3 specular = vec3(0.0);
  vec3 lampDiffuse = v_vertexLight;
  vec3 lampSpecular = vec3(0.0);
#ifdef SPECULAR
  float shininess = exp2(10.0 * _Glossiness + 1.0);
#endif
  // Loop counts are compile-time constants of the variant: a software rasteriser runs dynamic
  // loops and branches with per-lane masks, doing all the work anyway.
  for (int i = 0; i < DIR_LIGHTS; ++i) {
    vec3 l = u_dirDir[i].xyz;
    float ndl = max(dot(n, l), 0.0);
#if SHADOWS
    float sh = i == 0 ? ShadowFactor(n, l) : 1.0;
#else
    float sh = 1.0;
#endif
    diffuse += u_dirColor[i].rgb * ndl * sh;
#ifdef SPECULAR
    vec3 h = normalize(l + viewDir);
    specular += u_dirColor[i].rgb * pow(max(dot(n, h), 0.0), shininess) * sh * step(0.0001, ndl);
#endif
  }
  for (int i = 0; i < PIXEL_LIGHTS; ++i) {
    vec3 d = u_lightPos[i].xyz - v_worldPos;
    float dist2 = dot(d, d);
    vec3 l = d * inversesqrt(max(dist2, 1e-8));
    float att = clamp(1.0 - dist2 * u_lightPos[i].w, 0.0, 1.0);
    att *= att;
    if (u_lightSpot[i].w > -1.5) {
      float c = dot(-l, u_lightSpot[i].xyz);
      att *= smoothstep(u_lightSpot[i].w, mix(u_lightSpot[i].w, 1.0, 0.25), c);
    }
    float ndl = max(dot(n, l), 0.0);
    lampDiffuse += u_lightColor[i].rgb * ndl * att;
#ifdef SPECULAR
    vec3 h = normalize(l + viewDir);
    lampSpecular += u_lightColor[i].rgb * pow(max(dot(n, h), 0.0), shininess) * att * step(0.0001, ndl);
#endif
  }
  vec3 color = albedo.rgb * diffuse;
  vec3 lamp = albedo.rgb * lampDiffuse;
#if PROJECTORS > 0
  for (int i = 0; i < PROJECTORS; ++i) {
    bool inside;
    vec4 s = Projected(i, inside);
    if (!inside) continue;
    float k = u_projIntensity[i] * s.a;
    if (u_projColor[i].w > 0.5) {
      lamp += albedo.rgb * u_projColor[i].rgb * s.rgb * k;
    } else {
      vec3 m = mix(vec3(1.0), u_projColor[i].rgb, clamp(k, 0.0, 1.0));
      color *= m;
      lamp *= m;
    }
  }
#endif
#ifdef SPECULAR
  color += specular * _SpecColor.rgb;
  lamp += lampSpecular * _SpecColor.rgb;
#endif
  color = AddLamp(color, LimitLamp(color, lamp * LampGain()));
#ifdef EMISSION
  color += EMISSION_VALUE.rgb;
#endif
#if FOG_MODE > 0
  color = mix(u_fogColor.rgb, color, v_fog);
#endif
  o_color = vec4(color, albedo.a);
}
#endif
)GLSL";

// Unlit surfaces, lines and particles: colour x texture x vertex colour, with fog.
const char* kUnlit = R"GLSL(
#ifdef VERTEX
layout(location = 0) in vec3 a_position;
layout(location = 3) in vec2 a_uv;
layout(location = 4) in vec4 a_color;
uniform mat4 u_model;
uniform mat4 u_viewProj;
out vec3 v_worldPos;
out vec2 v_uv;
out vec4 v_color;
void main() {
  vec4 world = u_model * vec4(a_position, 1.0);
  v_worldPos = world.xyz;
  v_uv = a_uv;
  v_color = a_color;
#if FOG_MODE > 0
  v_fog = FogFactor(world.xyz);
#endif
  gl_Position = u_viewProj * world;
}
#endif
#ifdef FRAGMENT
in vec3 v_worldPos;
in vec2 v_uv;
in vec4 v_color;
layout(location = 0) out vec4 o_color;
uniform vec3 u_cameraPos;
uniform vec4 u_fogColor;
uniform vec4 u_fogParams;
#ifdef PARTICLE
uniform vec4 _TintColor;
#define TINT _TintColor
#else
uniform vec4 _Color;
#define TINT _Color
#endif
#ifdef TEXTURE
uniform sampler2D _MainTex;
#endif
void main() {
  vec4 c = TINT * v_color;
#ifdef TEXTURE
  c *= texture(_MainTex, v_uv);
#endif
#if FOG_MODE > 0
#ifdef ADDITIVE
  c.rgb *= v_fog;
#else
  c.rgb = mix(u_fogColor.rgb, c.rgb, v_fog);
#endif
#endif
  o_color = c;
}
#endif
)GLSL";

// The sky: two gradient skies (each optionally times a panorama) blended, tinted and exposed,
// with the sun's disc.
const char* kSkybox = R"GLSL(
#ifdef VERTEX
layout(location = 0) in vec3 a_position;
uniform mat4 u_viewRotProj;
out vec3 v_dir;
void main() {
  v_dir = a_position;
  vec4 p = u_viewRotProj * vec4(a_position, 1.0);
  gl_Position = p.xyww;
}
#endif
#ifdef FRAGMENT
in vec3 v_dir;
layout(location = 0) out vec4 o_color;
uniform vec4 _Tint;
uniform float _Exposure;
uniform float _Blend;
uniform sampler2D _Tex;
uniform sampler2D _Tex2;
uniform vec4 _TopColor;
uniform vec4 _HorizonColor;
uniform vec4 _BottomColor;
uniform vec4 _TopColor2;
uniform vec4 _HorizonColor2;
uniform vec4 _SunColor;
uniform float _SunSize;
uniform vec4 u_sunDir;  // xyz toward the sun, w = 1 when there is a sun
uniform int u_skyTextures;  // 1 when _Tex or _Tex2 is set
vec3 Gradient(vec3 top, vec3 horizon, vec3 bottom, float y) {
  if (y >= 0.0) return mix(horizon, top, pow(y, 0.6));
  return mix(horizon, bottom, pow(-y, 0.4));
}
void main() {
  vec3 d = normalize(v_dir);
  vec3 a = Gradient(_TopColor.rgb, _HorizonColor.rgb, _BottomColor.rgb, d.y);
  vec3 b = Gradient(_TopColor2.rgb, _HorizonColor2.rgb, _BottomColor.rgb, d.y);
  // Panoramas only when the material has them: the angles cost more than the gradient.
  if (u_skyTextures > 0) {
    vec2 uv = vec2(atan(d.z, d.x) * 0.15915494 + 0.5, asin(clamp(d.y, -1.0, 1.0)) * 0.31830989 + 0.5);
    a *= texture(_Tex, uv).rgb;
    b *= texture(_Tex2, uv).rgb;
  }
  float night = clamp(_Blend, 0.0, 1.0);
  vec3 c = mix(a, b, night);
  // The disc is the sun's. The night sky's panorama carries its own moon, so the disc fades as the
  // night sky comes in; otherwise the moon, when it is the light drawn here, shows twice.
  if (u_sunDir.w > 0.5 && night < 1.0) {
    float s = dot(d, normalize(u_sunDir.xyz));
    float disc = smoothstep(1.0 - _SunSize * 0.02, 1.0 - _SunSize * 0.015, s);
    float halo = pow(max(s, 0.0), 64.0) * 0.35;
    c += _SunColor.rgb * (disc + halo) * step(-0.05, d.y) * (1.0 - night);
  }
  o_color = vec4(c * _Tint.rgb * _Exposure, 1.0);
}
#endif
)GLSL";

// Lens flare sprites in normalised device coordinates, additive.
const char* kFlare = R"GLSL(
#ifdef VERTEX
layout(location = 0) in vec3 a_position;
layout(location = 3) in vec2 a_uv;
layout(location = 4) in vec4 a_color;
out vec2 v_uv;
out vec4 v_color;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  gl_Position = vec4(a_position.xy, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
in vec2 v_uv;
in vec4 v_color;
layout(location = 0) out vec4 o_color;
uniform vec4 _Color;
uniform sampler2D _MainTex;
void main() {
  o_color = texture(_MainTex, v_uv) * v_color * _Color;
}
#endif
)GLSL";

// What counts here is the depth that gl_Position leaves; the colour is a constant. Attribute 0 is
// the only input, so a mesh needs just positions. Nothing is sampled or discarded, so a surface
// fills its whole triangles in the depth buffer, whatever its alpha.
const char* kShadowDepth = R"GLSL(
#ifdef VERTEX
layout(location = 0) in vec3 a_position;
uniform mat4 u_model;
uniform mat4 u_viewProj;
void main() { gl_Position = u_viewProj * (u_model * vec4(a_position, 1.0)); }
#endif
#ifdef FRAGMENT
layout(location = 0) out vec4 o_color;
void main() { o_color = vec4(1.0); }
#endif
)GLSL";

// The GUI's triangles: window pixels, v = 0 at the texture's top row.
const char* kUI = R"GLSL(
#ifdef VERTEX
layout(location = 0) in vec2 a_position;
layout(location = 3) in vec2 a_uv;
layout(location = 4) in vec4 a_color;
uniform vec2 u_screenSize;
out vec2 v_uv;
out vec4 v_color;
void main() {
  v_uv = vec2(a_uv.x, 1.0 - a_uv.y);
  v_color = a_color;
  vec2 p = a_position / u_screenSize * 2.0 - 1.0;
  gl_Position = vec4(p.x, -p.y, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
in vec2 v_uv;
in vec4 v_color;
layout(location = 0) out vec4 o_color;
uniform sampler2D u_texture;
uniform int u_alphaOnly;
void main() {
  vec4 t = texture(u_texture, v_uv);
  if (u_alphaOnly != 0) t = vec4(1.0, 1.0, 1.0, t.a);
  o_color = t * v_color;
}
#endif
)GLSL";

// A small screen-facing square at a flare's source for the occlusion query.
const char* kFlareProbe = R"GLSL(
#ifdef VERTEX
layout(location = 0) in vec3 a_position;
uniform vec4 u_center;  // clip space of the source
uniform vec2 u_halfSize;  // clip units
void main() {
  gl_Position = vec4(u_center.xy + a_position.xy * u_halfSize * u_center.w, u_center.z, u_center.w);
}
#endif
#ifdef FRAGMENT
layout(location = 0) out vec4 o_color;
void main() { o_color = vec4(1.0); }
#endif
)GLSL";

}  // namespace

// The body depends on program alone. What sets variants of it apart comes from defines, plus the
// two names that the Particle case adds itself.
std::string MaterialProgramSource(ShaderProgram program, Stage stage, const std::vector<std::string>& defines,
                                  bool gles) {
  // A copy, since the Particle case appends to the list. If the caller has already passed TEXTURE,
  // GLSL accepts the repeated define, as both lines have the same text.
  std::vector<std::string> d = defines;
  const char* body = kLit;
  switch (program) {
    // kLit keeps sky light and lamp light apart until the end. LampGain first dims the lamps: a
    // scene luminance of 0.55 gives 1 / (1 + 8 * 0.25), a third. LimitLamp then scales the
    // channels together, and AddLamp eases each one: on a base of 0.47 the room is 0.5 and the
    // knee 0.3, so a lamp of 0.2 is added whole, while one of 0.5 adds about 0.43. Emission comes
    // after this and may pass 0.97, and fog is mixed in last so that it covers emission too.
    case ShaderProgram::Lit: body = kLit; break;
    // With ADDITIVE defined, fog scales the colour down instead of mixing in u_fogColor: the
    // result is meant to be added to what is already on screen, so at v_fog 0 it must be black, or
    // distant surfaces would glow in the fog's colour.
    case ShaderProgram::Unlit: body = kUnlit; break;
    case ShaderProgram::Line: body = kUnlit; break;
    case ShaderProgram::Particle:
      body = kUnlit;
      // PARTICLE swaps the tint's uniform from _Color to _TintColor, so a particle material has to
      // carry its tint under that name.
      d.push_back("PARTICLE");
      d.push_back("TEXTURE");
      break;
    // The sky's vertex stage writes p.xyww, so its depth is w / w = 1, the far plane. With the
    // depth test on, the depth function must let equal values pass, or the sky would fail against
    // a buffer cleared to 1. In the panorama, direction (1, 0, 0) lands at uv (0.5, 0.5), the
    // middle. With _SunSize 1 the disc fades in between cosines 0.98 and 0.985, about 11.5 to 9.9
    // degrees from the sun's centre.
    case ShaderProgram::Skybox: body = kSkybox; break;
    // Flare vertices need no camera matrix. Their z is fixed at 0, halfway through the depth
    // range, so with the depth test on, nearer geometry would cut into them.
    case ShaderProgram::Flare: body = kFlare; break;
    // A projector's own program is plain unlit. The projection onto surfaces happens inside kLit,
    // from the matrices, colours and textures that SetDrawUniforms sends for each draw.
    case ShaderProgram::Projector: body = kUnlit; break;
  }
  return Header(stage, d, gles) + body;
}

// These programs take no material. With an empty define list Header falls back to its defaults,
// FOG_MODE 1 among them, so the vertex text still carries FogFactor and v_fog. The three bodies
// use neither, so they need no fog uniforms set.
std::string InternalProgramSource(InternalProgram program, Stage stage, bool gles) {
  const char* body = kShadowDepth;
  switch (program) {
    case InternalProgram::ShadowDepth: body = kShadowDepth; break;
    // Window pixels run down from the top while clip space runs up, hence the negated y: in an 800
    // x 600 window the point (400, 150) becomes (0, -0.5) and then (0, 0.5), centred in the upper
    // half. u_alphaOnly replaces the texture's rgb with white and keeps its alpha, so the vertex
    // colour alone sets the hue.
    case InternalProgram::UI: body = kUI; break;
    // The corner offset is multiplied by u_center.w so that the perspective division cancels it:
    // with a half size of 0.01 and w = 50, the offset of 0.5 comes back to 0.01. Each corner takes
    // the centre's z and w, so the whole square is tested at the depth of the source.
    case InternalProgram::FlareProbe: body = kFlareProbe; break;
  }
  return Header(stage, {}, gles) + body;
}

}  // namespace render::gl
