/*
 * Holds a shader choice and a map of property overrides. Reads go through Find, which prefers the
 * material's own value and then the shader's default, and the typed getters convert what it
 * returns. Setters replace the entry and raise the version, so id and version together reveal a
 * changed value or shader.
 */
#include "render/Material.h"

#include <atomic>
#include <cassert>

namespace render {

namespace {
// Ids start at 1, and the atomic counter keeps them distinct when materials are created on several
// threads.
std::uint64_t NextMaterialId() {
  static std::atomic<std::uint64_t> next{1};
  return next++;
}
// The library must hold "Standard", because m_shader is dereferenced without a null check
// elsewhere.
const Shader& FallbackShader() {
  const Shader* s = ShaderLibrary::Instance().Find("Standard");
  assert(s);
  return *s;
}
}  // namespace

Material::Material(std::string_view shaderName, std::string name) : m_name(std::move(name)), m_id(NextMaterialId()) {
  const render::Shader* s = ShaderLibrary::Instance().Find(shaderName);
  m_shader = s ? s : &FallbackShader();
}

// The copy takes a fresh id and its version restarts at 1, so it is never mistaken for its source.
Material::Material(const Material& other)
    : m_name(other.m_name), m_shader(other.m_shader), m_values(other.m_values), m_id(NextMaterialId()) {
  renderQueue = other.renderQueue;
}

Material& Material::operator=(const Material& other) {
  if (this == &other) return *this;
  m_name = other.m_name;
  m_shader = other.m_shader;
  m_values = other.m_values;
  renderQueue = other.renderQueue;
  // Assignment keeps this material's own id, so only the version shows that its contents were
  // replaced.
  ++m_version;
  return *this;
}

bool Material::SetShader(std::string_view shaderName) {
  const render::Shader* s = ShaderLibrary::Instance().Find(shaderName);
  if (!s) return false;
  m_shader = s;
  ++m_version;
  return true;
}

void Material::SetColor(std::string_view property, Color value) {
  // Replaces the stored type as well as the value: a float set over a color leaves a float.
  m_values.insert_or_assign(std::string(property), PropertyValue{value});
  ++m_version;
}
void Material::SetFloat(std::string_view property, float value) {
  m_values.insert_or_assign(std::string(property), PropertyValue{value});
  ++m_version;
}
void Material::SetVector(std::string_view property, glm::vec4 value) { SetColor(property, value); }
void Material::SetTexture(std::string_view property, TexturePtr texture) {
  m_values.insert_or_assign(std::string(property), PropertyValue{std::move(texture)});
  ++m_version;
}

// The result points into this material's map or the shader, so it is not the caller's to keep or
// free.
const PropertyValue* Material::Find(std::string_view property) const {
  auto it = m_values.find(property);
  if (it != m_values.end()) return &it->second;
  if (const ShaderProperty* p = m_shader->FindProperty(property)) return &p->defaultValue;
  return nullptr;
}

Color Material::GetColor(std::string_view property) const {
  const PropertyValue* v = Find(property);
  if (v) {
    if (const auto* c = std::get_if<glm::vec4>(v)) return *c;
    if (const auto* f = std::get_if<float>(v)) return Color(*f);
  }
  return colors::kBlack;
}

float Material::GetFloat(std::string_view property) const {
  const PropertyValue* v = Find(property);
  if (v) {
    if (const auto* f = std::get_if<float>(v)) return *f;
    // A vector read as a float yields its x, so (0.5, 1, 1, 1) reads as 0.5.
    if (const auto* c = std::get_if<glm::vec4>(v)) return c->x;
  }
  return 0.f;
}

TexturePtr Material::GetTexture(std::string_view property) const {
  const PropertyValue* v = Find(property);
  if (v)
    if (const auto* t = std::get_if<TexturePtr>(v)) return *t;
  return nullptr;
}

bool Material::HasProperty(std::string_view property) const {
  return m_shader->FindProperty(property) != nullptr || m_values.count(property) != 0;
}

}  // namespace render
