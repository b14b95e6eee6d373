#pragma once
// Small procedural meshes: the building blocks of test scenes, the gallery and placeholder art.
#include "render/Mesh.h"

namespace render::primitives {

MeshPtr Cube(glm::vec3 size = glm::vec3(1.f), Color color = colors::kWhite);
MeshPtr Plane(float width, float depth, int segmentsX = 1, int segmentsZ = 1,
              Color color = colors::kWhite);  // in the xz plane, facing +y
MeshPtr Sphere(float radius, int rings = 12, int segments = 24, Color color = colors::kWhite);
MeshPtr Cylinder(float radius, float height, int segments = 16, Color color = colors::kWhite);
MeshPtr Quad(float width, float height);  // in the xy plane, facing +z

}  // namespace render::primitives
