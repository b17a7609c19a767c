/*
 * Generates simple shapes as triangle lists and keeps named meshes in one process-wide table. A
 * name maps to an index, and that index is the mesh's id in two parallel vectors; entries are
 * replaced but never removed, so ids stay valid. The first access fills in the built-in shapes,
 * and unknown names or ids fall back to entry 0. The builders only return data, so a shape made
 * with other arguments has to be passed to Register before it can be found by name.
 */
#include "engine/render/Mesh.h"

#include <cmath>
#include <mutex>

namespace engine {

namespace {

struct Library {
    std::vector<std::string> names;
    std::vector<MeshData> meshes;
    std::unordered_map<std::string, uint32_t> ids;
};

// The table is allocated once and never freed, so it can still be used while other static objects
// are destroyed at exit.
Library& Lib() {
    static Library* lib = [] {
        auto* l = new Library();
        auto add = [l](const std::string& n, MeshData d) {
            l->ids[n] = static_cast<uint32_t>(l->meshes.size());
            l->names.push_back(n);
            l->meshes.push_back(std::move(d));
        };
        // The cube must stay first: IdOf, ById and NameOf use index 0 as their fallback.
        add("cube", MeshLibrary::Cube());
        add("cylinder", MeshLibrary::Cylinder());
        add("cone", MeshLibrary::Cone());
        add("sphere", MeshLibrary::Sphere());
        add("disc", MeshLibrary::Disc());
        add("quad", MeshLibrary::Quad());
        add("ramp", MeshLibrary::Ramp());
        add("blade", MeshLibrary::Blade());
        return l;
    }();
    return *lib;
}

// Each triangle gets three vertices of its own, so the face normal is not shared and edges look
// hard. The corner order decides which way the normal points. Corners on one line give a zero
// cross product, which cannot be normalized.
void AddTri(MeshData& m, Vector3 a, Vector3 b, Vector3 c) {
    Vector3 n = glm::normalize(glm::cross(b - a, c - a));
    uint32_t base = static_cast<uint32_t>(m.positions.size());
    m.positions.insert(m.positions.end(), {a, b, c});
    m.normals.insert(m.normals.end(), {n, n, n});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
}

// The corners go round the edge in order, and the quad is split along a to c; it adds six
// vertices, so the cube has 36.
void AddQuad(MeshData& m, Vector3 a, Vector3 b, Vector3 c, Vector3 d) {
    AddTri(m, a, b, c);
    AddTri(m, a, c, d);
}

}  // namespace

const MeshData& MeshLibrary::Get(const std::string& name) {
    return ById(IdOf(name));
}

// An unknown name gives the same 0 as the cube; Has tells the two apart.
uint32_t MeshLibrary::IdOf(const std::string& name) {
    auto& l = Lib();
    auto it = l.ids.find(name);
    return it == l.ids.end() ? 0 : it->second;
}

// Do not hold the returned reference across a Register of a new name, as the vector may then move
// its meshes. The id remains good.
const MeshData& MeshLibrary::ById(uint32_t id) {
    auto& l = Lib();
    return id < l.meshes.size() ? l.meshes[id] : l.meshes[0];
}

const std::string& MeshLibrary::NameOf(uint32_t id) {
    auto& l = Lib();
    return id < l.names.size() ? l.names[id] : l.names[0];
}

void MeshLibrary::Register(const std::string& name, MeshData data) {
    auto& l = Lib();
    auto it = l.ids.find(name);
    if (it != l.ids.end()) {
        // The version continues from the stored mesh, whatever the caller set: replacing version 0
        // stores 1. It is read before the assignment overwrites it.
        data.version = l.meshes[it->second].version + 1;
        l.meshes[it->second] = std::move(data);
        return;
    }
    l.ids[name] = static_cast<uint32_t>(l.meshes.size());
    l.names.push_back(name);
    l.meshes.push_back(std::move(data));
}

bool MeshLibrary::Has(const std::string& name) {
    return Lib().ids.count(name) > 0;
}

// Winding: counter-clockwise seen from outside, in the left-handed world.
MeshData MeshLibrary::Cube() {
    MeshData m;
    const float h = 0.5f;
    Vector3 p[8] = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h},
                    {-h, -h, h},  {h, -h, h},  {h, h, h},  {-h, h, h}};
    AddQuad(m, p[0], p[3], p[2], p[1]);  // -z
    AddQuad(m, p[5], p[6], p[7], p[4]);  // +z
    AddQuad(m, p[4], p[7], p[3], p[0]);  // -x
    AddQuad(m, p[1], p[2], p[6], p[5]);  // +x
    AddQuad(m, p[3], p[7], p[6], p[2]);  // +y
    AddQuad(m, p[4], p[0], p[1], p[5]);  // -y
    return m;
}

// Each segment adds one flat side facet and a wedge of both caps, 12 vertices in all, so 16
// segments make 192. The bottom wedge runs the opposite way round to the top one, so that it faces
// down.
MeshData MeshLibrary::Cylinder(int segments) {
    MeshData m;
    for (int i = 0; i < segments; ++i) {
        float a0 = 2 * math::kPi * i / segments, a1 = 2 * math::kPi * (i + 1) / segments;
        Vector3 b0(0.5f * std::cos(a0), -0.5f, 0.5f * std::sin(a0));
        Vector3 b1(0.5f * std::cos(a1), -0.5f, 0.5f * std::sin(a1));
        Vector3 t0 = b0 + Vector3(0, 1, 0), t1 = b1 + Vector3(0, 1, 0);
        AddQuad(m, b0, t0, t1, b1);
        AddTri(m, Vector3(0, 0.5f, 0), t1, t0);
        AddTri(m, Vector3(0, -0.5f, 0), b0, b1);
    }
    return m;
}

MeshData MeshLibrary::Cone(int segments) {
    MeshData m;
    for (int i = 0; i < segments; ++i) {
        float a0 = 2 * math::kPi * i / segments, a1 = 2 * math::kPi * (i + 1) / segments;
        Vector3 b0(0.5f * std::cos(a0), -0.5f, 0.5f * std::sin(a0));
        Vector3 b1(0.5f * std::cos(a1), -0.5f, 0.5f * std::sin(a1));
        AddTri(m, b0, Vector3(0, 0.5f, 0), b1);
        AddTri(m, Vector3(0, -0.5f, 0), b0, b1);
    }
    return m;
}

MeshData MeshLibrary::Sphere(int rings, int segments) {
    MeshData m;
    // th is the angle from the +y pole and ph the angle around the y axis.
    auto at = [](float th, float ph) {
        return Vector3(0.5f * std::sin(th) * std::cos(ph), 0.5f * std::cos(th),
                       0.5f * std::sin(th) * std::sin(ph));
    };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            float t0 = math::kPi * r / rings, t1 = math::kPi * (r + 1) / rings;
            float p0 = 2 * math::kPi * s / segments, p1 = 2 * math::kPi * (s + 1) / segments;
            Vector3 a = at(t0, p0), b = at(t0, p1), c = at(t1, p1), d = at(t1, p0);
            // At the top pole a and b coincide, and at the bottom pole c and d do, so those rings
            // get one triangle per segment. The defaults of 8 rings and 12 segments give 168
            // triangles.
            if (r > 0) AddTri(m, a, b, c);
            if (r < rings - 1) AddTri(m, a, c, d);
        }
    // Smooth normals read better on a ball.
    for (size_t i = 0; i < m.positions.size(); ++i) m.normals[i] = glm::normalize(m.positions[i]);
    return m;
}

// One-sided, facing +y: the later angle comes first in each triangle, as in the cylinder's top
// cap.
MeshData MeshLibrary::Disc(int segments) {
    MeshData m;
    for (int i = 0; i < segments; ++i) {
        float a0 = 2 * math::kPi * i / segments, a1 = 2 * math::kPi * (i + 1) / segments;
        AddTri(m, Vector3(0, 0, 0), Vector3(0.5f * std::cos(a1), 0, 0.5f * std::sin(a1)),
               Vector3(0.5f * std::cos(a0), 0, 0.5f * std::sin(a0)));
    }
    return m;
}

MeshData MeshLibrary::Quad() {
    MeshData m;
    AddQuad(m, {-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f});
    return m;
}

MeshData MeshLibrary::Ramp() {
    MeshData m;
    // A wedge rising along +z from height 0 at z=-0.5 to 1 at z=+0.5, base at y=-0.5.
    Vector3 a(-0.5f, -0.5f, -0.5f), b(0.5f, -0.5f, -0.5f), c(0.5f, -0.5f, 0.5f),
        d(-0.5f, -0.5f, 0.5f);
    Vector3 e(-0.5f, 0.5f, 0.5f), f(0.5f, 0.5f, 0.5f);
    AddQuad(m, a, e, f, b);  // slope
    AddQuad(m, d, c, f, e);  // back
    AddTri(m, a, d, e);
    AddTri(m, b, f, c);
    AddQuad(m, a, b, c, d);
    return m;
}

MeshData MeshLibrary::Blade(int teeth) {
    MeshData m;
    // A thin saw disc in the xy plane with a toothed rim.
    int n = teeth * 2;
    // Rim points alternate between radius 0.5 and 0.38. Ten teeth give 20 points, 18 degrees
    // apart; the even count lets the last point meet the first at 0.5.
    for (int i = 0; i < n; ++i) {
        float a0 = 2 * math::kPi * i / n, a1 = 2 * math::kPi * (i + 1) / n;
        float r0 = (i % 2 == 0) ? 0.5f : 0.38f, r1 = (i % 2 == 0) ? 0.38f : 0.5f;
        Vector3 p0(r0 * std::cos(a0), r0 * std::sin(a0), 0),
            p1(r1 * std::cos(a1), r1 * std::sin(a1), 0);
        Vector3 zf(0, 0, -0.03f), zb(0, 0, 0.03f);
        AddTri(m, zf, p1 + zf, p0 + zf);
        AddTri(m, zb, p0 + zb, p1 + zb);
        AddQuad(m, p0 + zf, p1 + zf, p1 + zb, p0 + zb);
    }
    return m;
}

// The face points to +y only while z0 is less than z1 and halfWidth is positive.
MeshData MeshLibrary::Strip(float halfWidth, float z0, float z1) {
    MeshData m;
    AddQuad(m, {-halfWidth, 0, z0}, {-halfWidth, 0, z1}, {halfWidth, 0, z1}, {halfWidth, 0, z0});
    return m;
}

}  // namespace engine
