/*
 * Bakes triangles from several meshes into shared vertex arrays in world coordinates. Both entry
 * points work through MeshAccumulator: Append transforms and copies one sub-mesh at a time and
 * adds its triangles to an index list owned by the caller, then WriteTo hands the arrays to a mesh
 * and empties the accumulator. CombineMeshes fills one target from explicit instances.
 * StaticBatcher::Combine first sorts sub-meshes into groups by key, then bakes each group,
 * starting another mesh when the vertex limit would be passed.
 */
#include "render/StaticBatcher.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

namespace render {

namespace {

// Arrays being baked into one mesh.
struct MeshAccumulator {
  // These arrays grow in step, one entry per vertex, with filler where a mesh lacks an attribute,
  // so one index is valid in all of them. The flags record whether real data ever arrived.
  std::vector<glm::vec3> positions, normals;
  std::vector<glm::vec4> tangents;
  std::vector<glm::vec2> uvs;
  std::vector<Color> colors;
  bool anyUV = false, anyColor = false, anyTangent = false;

  // Appends one sub-mesh, moved by m, and writes its triangles to out as indices into the combined
  // arrays. The remap table lasts for a single call, so a vertex shared by two sub-meshes is
  // stored once for each of them.
  void Append(const Mesh& mesh, int subMesh, const glm::mat4& m, std::vector<std::uint32_t>& out) {
    // The inverse transpose keeps normals perpendicular to their surface under uneven scale: with
    // x scaled by 2, (1, 1, 0) becomes (0.5, 1, 0) before normalising.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(m)));
    // A negative determinant, such as from a scale of -1 on x, means the matrix turns the mesh
    // inside out; winding and tangent sign are corrected for it below.
    const bool mirrored = glm::determinant(glm::mat3(m)) < 0.f;
    // Only the vertices the chosen sub-mesh uses, each once.
    std::vector<std::uint32_t> remap(mesh.VertexCount(), 0xffffffffu);
    const auto& idx = mesh.Indices();
    const auto& sm = mesh.SubMeshes()[subMesh];
    std::vector<std::uint32_t> tri;
    tri.reserve(sm.indexCount);
    for (std::uint32_t k = sm.firstIndex; k < sm.firstIndex + sm.indexCount; ++k) {
      std::uint32_t v = idx[k];
      // First use of v in this call: its new index is the current array length, so it must be read
      // before the push_back.
      if (remap[v] == 0xffffffffu) {
        remap[v] = static_cast<std::uint32_t>(positions.size());
        positions.push_back(glm::vec3(m * glm::vec4(mesh.Vertices()[v], 1.f)));
        glm::vec3 n = mesh.HasNormals() ? mesh.Normals()[v] : glm::vec3(0.f, 1.f, 0.f);
        n = normalMatrix * n;
        float len = glm::length(n);
        normals.push_back(len > 1e-12f ? n / len : glm::vec3(0.f, 1.f, 0.f));
        if (mesh.HasTangents()) {
          glm::vec4 t = mesh.Tangents()[v];
          // Tangents lie in the surface, so they take the plain matrix and not the normal matrix.
          // The sign in w flips under mirroring because the cross product of normal and tangent
          // changes side.
          glm::vec3 tt = glm::mat3(m) * glm::vec3(t);
          float tl = glm::length(tt);
          tangents.push_back(glm::vec4(tl > 1e-12f ? tt / tl : glm::vec3(1, 0, 0), mirrored ? -t.w : t.w));
          anyTangent = true;
        } else {
          tangents.push_back(glm::vec4(1.f, 0.f, 0.f, 1.f));
        }
        if (mesh.HasUVs()) {
          uvs.push_back(mesh.UVs()[v]);
          anyUV = true;
        } else {
          uvs.push_back(glm::vec2(0.f));
        }
        if (mesh.HasColors()) {
          colors.push_back(mesh.Colors()[v]);
          anyColor = true;
        } else {
          colors.push_back(colors::kWhite);
        }
      }
      tri.push_back(remap[v]);
    }
    // Writing the test as k + 2 < size avoids unsigned wrap-around on an empty list and drops an
    // incomplete last triangle: 7 indices give 2 triangles.
    for (std::size_t k = 0; k + 2 < tri.size(); k += 3) {
      if (mirrored)
        out.insert(out.end(), {tri[k], tri[k + 2], tri[k + 1]});
      else
        out.insert(out.end(), {tri[k], tri[k + 1], tri[k + 2]});
    }
  }

  // Moves the arrays out, leaving optional attributes unset when no appended mesh had them. The
  // reset at the end also clears the flags, so the accumulator can start another mesh.
  void WriteTo(Mesh& target) {
    target.Clear();
    target.SetVertices(std::move(positions));
    target.SetNormals(std::move(normals));
    if (anyTangent) target.SetTangents(std::move(tangents));
    if (anyUV) target.SetUVs(std::move(uvs));
    if (anyColor) target.SetColors(std::move(colors));
    *this = {};
  }
};

}  // namespace

void CombineMeshes(Mesh& target, std::span<const CombineInstance> instances, bool mergeSubMeshes) {
  MeshAccumulator acc;
  std::vector<std::vector<std::uint32_t>> subs;
  if (mergeSubMeshes) subs.resize(1);
  for (const auto& inst : instances) {
    if (!inst.mesh) continue;
    // An instance without a mesh adds no sub-mesh, so the ones after it take lower numbers.
    if (!mergeSubMeshes) subs.emplace_back();
    for (int s = 0; s < inst.mesh->SubMeshCount(); ++s) {
      if (inst.subMesh >= 0 && s != inst.subMesh) continue;
      acc.Append(*inst.mesh, s, inst.transform, subs.back());
    }
  }
  acc.WriteTo(target);
  target.SetSubMeshCount(static_cast<int>(subs.size()));
  // The index lists already refer to the combined arrays and need no per-instance offset.
  for (std::size_t s = 0; s < subs.size(); ++s) target.SetTriangles(subs[s], static_cast<int>(s), false);
  target.RecalculateBounds();
}

std::vector<StaticBatch> StaticBatcher::Combine(std::span<const BatchSource> sources,
                                                const StaticBatchOptions& options) {
  // Group key: material, layer, shadow flags, cell.
  using Key = std::tuple<std::uint64_t, std::uint32_t, bool, bool, int, int, int>;
  // A part is one sub-mesh of one source, so an object with several materials can feed several
  // groups.
  struct Part {
    std::uint32_t source;
    int subMesh;
  };
  struct Group {
    MaterialPtr material;
    std::vector<Part> parts;
  };
  std::map<Key, Group> groups;
  for (std::uint32_t i = 0; i < sources.size(); ++i) {
    const BatchSource& src = sources[i];
    if (!src.mesh || src.mesh->VertexCount() == 0) continue;
    // The centre of the world bounds picks one cell for the whole object; an object that straddles
    // a border is not cut.
    glm::vec3 c = src.mesh->Bounds().Transformed(src.world).Center();
    int cx = 0, cy = 0, cz = 0;
    if (options.cellSize > 0.f) {
      // Rounding down keeps cells equal in size around zero: with 64 m cells, x = -10 falls in
      // cell -1 and x = 10 in cell 0, where truncation would put both in 0.
      cx = static_cast<int>(std::floor(c.x / options.cellSize));
      cy = static_cast<int>(std::floor(c.y / options.cellSize));
      cz = static_cast<int>(std::floor(c.z / options.cellSize));
    }
    for (int s = 0; s < src.mesh->SubMeshCount(); ++s) {
      if (s >= static_cast<int>(src.materials.size()) || !src.materials[s]) continue;
      if (src.mesh->SubMeshes()[s].indexCount == 0) continue;
      Key key{src.materials[s]->Id(), src.layer, src.castShadows, src.receiveShadows, cx, cy, cz};
      Group& g = groups[key];
      g.material = src.materials[s];
      g.parts.push_back({i, s});
    }
  }

  std::vector<StaticBatch> out;
  for (auto& entry : groups) {
    // Named references, not a structured binding: clang 14 cannot capture bindings in lambdas.
    const auto& key = entry.first;
    auto& group = entry.second;
    MeshAccumulator acc;
    std::vector<std::uint32_t> indices;
    StaticBatch batch;
    // Turns what has been gathered into a finished batch and resets acc, batch and indices for the
    // next one. With no indices it does nothing, so the call after the loop is harmless.
    auto flush = [&] {
      if (indices.empty()) return;
      batch.mesh = std::make_shared<Mesh>("Combined Mesh (" + group.material->Name() + ")");
      acc.WriteTo(*batch.mesh);
      batch.mesh->SetTriangles(indices, 0);
      batch.material = group.material;
      batch.layer = std::get<1>(key);
      batch.castShadows = std::get<2>(key);
      batch.receiveShadows = std::get<3>(key);
      out.push_back(std::move(batch));
      batch = {};
      indices.clear();
    };
    for (const Part& part : group.parts) {
      const BatchSource& src = sources[part.source];
      // Upper bound on the vertices this part can add, since Append copies only those it uses: 36
      // indices into a 1000-vertex mesh add at most 36.
      auto partVerts = static_cast<std::uint32_t>(
          std::min<std::size_t>(src.mesh->VertexCount(), src.mesh->SubMeshes()[part.subMesh].indexCount));
      // The test for an empty accumulator lets a single part above the limit through as a batch of
      // its own, since parts are not split.
      if (!acc.positions.empty() && acc.positions.size() + partVerts > options.maxVertices) flush();
      acc.Append(*src.mesh, part.subMesh, src.world, indices);
      // Parts were gathered in source order, so those of one source are neighbours and comparing
      // with the last entry is enough to avoid duplicates.
      if (batch.sources.empty() || batch.sources.back() != part.source) batch.sources.push_back(part.source);
    }
    flush();
  }
  return out;
}

}  // namespace render
