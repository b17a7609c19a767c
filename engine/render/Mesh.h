#pragma once
// Mesh data on the CPU and the process-wide library of named meshes: the
// built-in shapes plus any the game registers (the road strip, for one).
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct MeshData {
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<uint32_t> indices;
    uint32_t version = 0;  // bump when the data changes, so a GPU copy is refreshed
};

class MeshLibrary {
public:
    // The mesh with that name, or the unit cube when there is none.
    static const MeshData& Get(const std::string& name);
    static uint32_t IdOf(const std::string& name);  // stable small id per name
    static const MeshData& ById(uint32_t id);
    static const std::string& NameOf(uint32_t id);
    static void Register(const std::string& name, MeshData data);
    static bool Has(const std::string& name);

    // Builders for the built-in shapes, unit-sized around the origin.
    static MeshData Cube();
    static MeshData Cylinder(int segments = 16);
    static MeshData Cone(int segments = 16);
    static MeshData Sphere(int rings = 8, int segments = 12);
    static MeshData Disc(int segments = 24);
    static MeshData Quad();
    static MeshData Ramp();
    static MeshData Blade(int teeth = 10);
    // A flat strip `halfWidth` to each side of the z axis from z0 to z1.
    static MeshData Strip(float halfWidth, float z0, float z1);
};

}  // namespace engine
