/*
 * Turns glTF text into one flat indexed triangle list in model space, and works out which index
 * ranges to draw once nodes are posed. parse_gltf walks the scene depth first, so nodes come out
 * parents first, and pose_runs relies on that order. read_model adds the file lookup and swaps
 * texture URIs for content paths; check_models runs it over the models the content uses and those
 * in its models folder. Matrices are column-major: column c, row k sits at c * 4 + k.
 */
#include "ModelFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include <tiny_gltf.h>
#include <nlohmann/json.hpp>

#include "platform/engine/SceneFile.h"
#include "platform/picture/Picture.h"

namespace model {

namespace {

using engine::Color;
using engine::Vec3;

// Models carry their buffers inside: nothing is read from outside the file.
bool no_file(const std::string&, void*) {
    return false;
}
std::string same_path(const std::string& p, void*) {
    return p;
}
bool no_read(std::vector<unsigned char>*, std::string* err, const std::string& path, void*) {
    // The loader collects this text in err, which parse_gltf passes on after trimming the last
    // newline.
    if (err) *err += "the buffer \"" + path + "\" is outside the file; models embed their data\n";
    return false;
}
bool no_write(std::string*, const std::string&, const std::vector<unsigned char>&, void*) {
    return false;
}

// The bytes of element `i` of an accessor, or null when they lie outside its buffer.
const unsigned char* element(const tinygltf::Model& m, const tinygltf::Accessor& a, size_t i,
                             size_t size) {
    // An accessor may have no buffer view at all, which tinygltf gives as -1; it is turned down
    // here like an index past the end.
    if (a.bufferView < 0 || a.bufferView >= static_cast<int>(m.bufferViews.size())) return nullptr;
    const auto& view = m.bufferViews[a.bufferView];
    if (view.buffer < 0 || view.buffer >= static_cast<int>(m.buffers.size())) return nullptr;
    const auto& data = m.buffers[view.buffer].data;
    // A stride of 0 means the elements are packed, so their own size is the step. With a stride of
    // 24, a view at 100 and an accessor offset of 12, element 2 starts at 100 + 12 + 48 = 160.
    size_t stride = view.byteStride ? view.byteStride : size;
    size_t at = view.byteOffset + a.byteOffset + stride * i;
    // The element must end inside both its view and the bytes really held, since the view's length
    // is only what the file claims.
    if (at + size > view.byteOffset + view.byteLength || at + size > data.size()) return nullptr;
    return data.data() + at;
}

// Copies a float accessor into `out`, packed but at its own width. `want` is a minimum, so a VEC4
// passes where 3 are wanted; callers must therefore step by `components`, not by `want`. Integer
// data and a count other than `count` are refused. After a failure `out` may be partly filled.
bool read_floats(const tinygltf::Model& m, int index, int want, size_t count,
                 std::vector<float>& out, int& components) {
    if (index < 0 || index >= static_cast<int>(m.accessors.size())) return false;
    const auto& a = m.accessors[index];
    components = a.type == TINYGLTF_TYPE_VEC4   ? 4
                 : a.type == TINYGLTF_TYPE_VEC3 ? 3
                 : a.type == TINYGLTF_TYPE_VEC2 ? 2
                                                : 0;
    if (a.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT || components < want || a.count != count)
        return false;
    out.resize(count * components);
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* p = element(m, a, i, 4 * components);
        if (!p) return false;
        std::memcpy(&out[i * components], p, 4 * components);
    }
    return true;
}

// Appends the indices widened to unsigned, still relative to the primitive's own vertices; the
// caller adds the offset. One value at or past `vertex_count` fails the whole read, so a returned
// list never points outside those vertices.
bool read_indices(const tinygltf::Model& m, int index, size_t vertex_count,
                  std::vector<unsigned>& out) {
    if (index < 0 || index >= static_cast<int>(m.accessors.size())) return false;
    const auto& a = m.accessors[index];
    size_t size = a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE    ? 1
                  : a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ? 2
                  : a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT   ? 4
                                                                              : 0;
    if (!size || a.type != TINYGLTF_TYPE_SCALAR) return false;
    for (size_t i = 0; i < a.count; ++i) {
        const unsigned char* p = element(m, a, i, size);
        if (!p) return false;
        unsigned v = 0;
        if (size == 1) v = *p;
        // glTF stores the low byte first: 0x34 0x12 becomes 0x1234.
        if (size == 2) v = static_cast<unsigned>(p[0] | (p[1] << 8));
        if (size == 4) std::memcpy(&v, p, 4);
        if (v >= vertex_count) return false;
        out.push_back(v);
    }
    return true;
}

// A node's own transform as a column-major 4x4.
std::array<double, 16> local_matrix(const tinygltf::Node& n) {
    std::array<double, 16> r{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // A full matrix wins over translation, rotation and scale, which are then not looked at.
    if (n.matrix.size() == 16) {
        for (int i = 0; i < 16; ++i) r[i] = n.matrix[i];
        return r;
    }
    // Parts the node leaves out keep these defaults: no rotation, scale 1 and, from `r` above, no
    // translation.
    double x = 0, y = 0, z = 0, w = 1;
    if (n.rotation.size() == 4)
        x = n.rotation[0], y = n.rotation[1], z = n.rotation[2], w = n.rotation[3];
    double s[3] = {1, 1, 1};
    if (n.scale.size() == 3) s[0] = n.scale[0], s[1] = n.scale[1], s[2] = n.scale[2];
    // Each line is one column of the rotation for a unit quaternion. A quarter turn about z (z = w
    // = 0.7071) makes the first column 0, 1, 0, so the x axis lands on y.
    const double rot[9] = {
        1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),
        2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),
        2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y)};
    // Scaling whole columns means a point is scaled first, then rotated, then translated.
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k) r[c * 4 + k] = rot[c * 3 + k] * s[c];
    if (n.translation.size() == 3)
        r[12] = n.translation[0], r[13] = n.translation[1], r[14] = n.translation[2];
    return r;
}

// The product applies `b` first and then `a`, so multiply(parent, local) carries a point from the
// node's own frame through its parent's into model space. Swapping the arguments would give
// another transform.
std::array<double, 16> multiply(const std::array<double, 16>& a, const std::array<double, 16>& b) {
    std::array<double, 16> r{};
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < 4; ++i) r[c * 4 + k] += a[i * 4 + k] * b[c * 4 + i];
    return r;
}

}  // namespace

// The walk's lambdas return nothing: they note the first problem in `fault`, which stops further
// nodes from being visited and is turned into `error` after the walk.
std::optional<ModelMesh> parse_gltf(const std::string& text, std::string& error) {
    tinygltf::TinyGLTF loader;
    // These callbacks replace the loader's own file access, so a buffer kept in a separate file
    // fails with the message from no_read.
    loader.SetFsCallbacks({no_file, same_path, no_read, no_write, nullptr});
    tinygltf::Model m;
    std::string err, warn;
    // The loader takes the length as unsigned, so a longer text would be cut by the cast.
    if (text.empty() || text.size() > 0xffffffffu ||
        !loader.LoadASCIIFromString(&m, &err, &warn, text.data(),
                                    static_cast<unsigned>(text.size()), "")) {
        error = err.empty() ? "not a glTF 2.0 file" : err;
        while (!error.empty() && error.back() == '\n') error.pop_back();
        return std::nullopt;
    }
    ModelMesh out;
    std::string fault;
    // Triangles gathered per node and material, then laid out unlit parts first, so a model
    // nobody poses is drawn in at most two runs.
    struct Pending {
        int node;
        bool emissive;
        int texture;
        std::vector<unsigned> indices;
    };
    // A material's base colour texture, by its image's URI: its index in `out.textures`, or -1.
    auto texture_of = [&](const tinygltf::Material& mat) {
        // Textures that share an image URI get one index, so their triangles can still be joined
        // into one run. A bad index or an image without a URI counts as untextured and is no
        // fault.
        int t = mat.pbrMetallicRoughness.baseColorTexture.index;
        if (t < 0 || t >= static_cast<int>(m.textures.size())) return -1;
        int source = m.textures[t].source;
        if (source < 0 || source >= static_cast<int>(m.images.size())) return -1;
        const std::string& uri = m.images[source].uri;
        if (uri.empty()) return -1;
        auto found = std::find(out.textures.begin(), out.textures.end(), uri);
        if (found != out.textures.end()) return static_cast<int>(found - out.textures.begin());
        out.textures.push_back(uri);
        return static_cast<int>(out.textures.size()) - 1;
    };
    std::vector<Pending> pending;
    auto add_primitive = [&](const tinygltf::Primitive& p, const std::array<double, 16>& at,
                             int node) {
        // A mode of -1 is an unset one, and glTF's default is triangles. Strips and fans are
        // skipped too, without a fault.
        if (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != -1) return;  // lines and points: none
        auto pos = p.attributes.find("POSITION");
        if (pos == p.attributes.end() || pos->second < 0 ||
            pos->second >= static_cast<int>(m.accessors.size())) {
            fault = "a primitive without positions";
            return;
        }
        // The number of positions sets the count that the other attributes must match.
        size_t count = m.accessors[pos->second].count;
        std::vector<float> positions, normals, colours;
        int pc = 0, nc = 0, cc = 0;
        if (!read_floats(m, pos->second, 3, count, positions, pc)) {
            fault = "positions that are not float triples inside their buffer";
            return;
        }
        auto nrm = p.attributes.find("NORMAL");
        if (nrm != p.attributes.end() && !read_floats(m, nrm->second, 3, count, normals, nc)) {
            fault = "normals that are not float triples inside their buffer";
            return;
        }
        auto col = p.attributes.find("COLOR_0");
        // Three components are enough; `cc` remembers whether there was a fourth, since alpha may
        // only be read when there is.
        if (col != p.attributes.end() && !read_floats(m, col->second, 3, count, colours, cc)) {
            fault = "colours that are not float triples or quads inside their buffer";
            return;
        }
        Color base;
        bool emissive = false;
        int texture = -1;
        std::vector<float> uvs;
        int uc = 0;
        if (p.material >= 0 && p.material < static_cast<int>(m.materials.size())) {
            const auto& mat = m.materials[p.material];
            texture = texture_of(mat);
            // Coordinates are demanded only when there is a texture to use them; otherwise `uvs`
            // stays empty and the vertices keep u = v = 0.
            if (texture >= 0) {
                auto uv = p.attributes.find("TEXCOORD_0");
                if (uv == p.attributes.end() || !read_floats(m, uv->second, 2, count, uvs, uc)) {
                    fault = "a textured primitive without float pairs of TEXCOORD_0";
                    return;
                }
            }
            const auto& f = mat.pbrMetallicRoughness.baseColorFactor;
            if (f.size() == 4)
                base = {static_cast<float>(f[0]), static_cast<float>(f[1]),
                        static_cast<float>(f[2]), static_cast<float>(f[3])};
            // One positive channel out of the three is enough to count as emissive.
            for (double e : mat.emissiveFactor) emissive = emissive || e > 0;
        }
        std::vector<unsigned> idx;
        if (p.indices >= 0) {
            if (!read_indices(m, p.indices, count, idx)) {
                fault = "indices out of range or outside their buffer";
                return;
            }
        } else {
            // Without an index list the vertices are taken in order, three to a triangle.
            for (unsigned i = 0; i < count; ++i) idx.push_back(i);
        }
        // Indices count from the primitive's own first vertex, so they are shifted past those
        // already stored: with 24 held, index 2 becomes 26. This must be read before the loop
        // appends.
        unsigned first = static_cast<unsigned>(out.vertices.size());
        for (size_t i = 0; i < count; ++i) {
            const float* v = &positions[i * pc];
            ModelVertex mv;
            // The node's world transform is baked in here, translation included. pose_runs has to
            // undo it before it can move the node.
            mv.position = {
                static_cast<float>(at[0] * v[0] + at[4] * v[1] + at[8] * v[2] + at[12]),
                static_cast<float>(at[1] * v[0] + at[5] * v[1] + at[9] * v[2] + at[13]),
                static_cast<float>(at[2] * v[0] + at[6] * v[1] + at[10] * v[2] + at[14])};
            if (!normals.empty()) {
                // Rotation and uniform scale only, as our models use: renormalised below.
                const float* n = &normals[i * nc];
                // A normal is a direction, so the translation in at[12] to at[14] is left out.
                Vec3 w{static_cast<float>(at[0] * n[0] + at[4] * n[1] + at[8] * n[2]),
                       static_cast<float>(at[1] * n[0] + at[5] * n[1] + at[9] * n[2]),
                       static_cast<float>(at[2] * n[0] + at[6] * n[1] + at[10] * n[2])};
                float len = w.length();
                // A zero normal cannot be scaled to length 1; it becomes straight up, as when the
                // primitive has no normals.
                mv.normal = len > 0 ? w * (1 / len) : Vec3{0, 1, 0};
            } else {
                mv.normal = {0, 1, 0};
            }
            mv.color = base;
            if (!uvs.empty()) mv.u = uvs[i * uc], mv.v = uvs[i * uc + 1];
            if (!colours.empty()) {
                const float* c = &colours[i * cc];
                // Vertex colour multiplies the material's: 0.5 on a base of 0.8 gives 0.4. Triples
                // take their alpha from the base alone.
                mv.color = {c[0] * base.r, c[1] * base.g, c[2] * base.b,
                            (cc == 4 ? c[3] : 1) * base.a};
            }
            out.vertices.push_back(mv);
        }
        // Only the latest group is compared. Neighbouring primitives of a node with the same
        // texture and emissive state share a group, while textures 0, 1, 0 in turn make three.
        if (pending.empty() || pending.back().node != node || pending.back().emissive != emissive ||
            pending.back().texture != texture)
            pending.push_back({node, emissive, texture, {}});
        auto& into = pending.back().indices;
        // Leftover indices that do not fill a triangle are dropped: 8 indices give 2 triangles.
        for (size_t i = 0; i + 2 < idx.size(); i += 3)
            for (int k = 0; k < 3; ++k) into.push_back(first + idx[i + k]);
    };
    auto to_float = [](const std::array<double, 16>& a) {
        Matrix r;
        for (int i = 0; i < 16; ++i) r[i] = static_cast<float>(a[i]);
        return r;
    };
    std::vector<bool> reached(m.nodes.size(), false);
    // Held in a std::function so that the lambda can call itself by name for the children.
    std::function<void(int, const std::array<double, 16>&, int, int)> visit =
        [&](int node, const std::array<double, 16>& parent, int parent_index, int depth) {
            // The depth limit bounds the recursion: a node more than 32 levels below a top node is
            // left out with its children, and no fault is noted.
            if (node < 0 || node >= static_cast<int>(m.nodes.size()) || depth > 32 ||
                !fault.empty())
                return;
            // A node has one parent: one listed twice would be walked again with all it holds,
            // and a chain of such nodes doubles the walk at every step.
            if (reached[node]) {
                fault = "node " + std::to_string(node) + " is reached twice in the scene";
                return;
            }
            reached[node] = true;
            const auto& n = m.nodes[node];
            auto local = local_matrix(n);
            auto at = multiply(parent, local);
            // The index is taken before the node is appended and the children are visited after,
            // so a parent's index is always below its children's.
            int index = static_cast<int>(out.nodes.size());
            ModelNode entry;
            entry.name = n.name;
            entry.parent = parent_index;
            entry.local = to_float(local);
            entry.world = to_float(at);
            // Only a real boolean counts; {"hidden": 1} leaves the node shown.
            entry.hidden = n.extras.Has("hidden") && n.extras.Get("hidden").IsBool() &&
                           n.extras.Get("hidden").Get<bool>();
            out.nodes.push_back(std::move(entry));
            // A mesh used by two nodes is added twice, each time with that node's transform, since
            // the vertices are stored already placed.
            if (n.mesh >= 0 && n.mesh < static_cast<int>(m.meshes.size()))
                for (const auto& p : m.meshes[n.mesh].primitives) add_primitive(p, at, index);
            for (int child : n.children) visit(child, at, index, depth + 1);
        };
    const std::array<double, 16> identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The index is negative when the file names no default scene, and the first one is used. A
    // file with no scenes walks nothing and ends at the "no triangles" error below.
    int scene = m.defaultScene >= 0 ? m.defaultScene : 0;
    if (scene < static_cast<int>(m.scenes.size()))
        for (int node : m.scenes[scene].nodes) visit(node, identity, -1, 0);
    // Hidden nodes after the shown ones of their material, so what is drawn as authored lies
    // together.
    for (bool lit : {false, true})
        for (bool hidden : {false, true})
            for (auto& p : pending) {
                // Each group is taken in exactly one of four passes: unlit shown, unlit hidden,
                // lit shown, lit hidden. Inside a pass the walk's order is kept.
                if (p.emissive != lit || out.nodes[p.node].hidden != hidden || p.indices.empty())
                    continue;
                // Parts are laid end to end, each starting where the one before stopped; pose_runs
                // joins neighbours by that.
                unsigned first = static_cast<unsigned>(out.indices.size());
                out.indices.insert(out.indices.end(), p.indices.begin(), p.indices.end());
                out.parts.push_back({p.node, p.emissive, p.texture, first,
                                     static_cast<unsigned>(p.indices.size())});
            }
    if (!fault.empty()) {
        error = fault;
        return std::nullopt;
    }
    if (out.indices.empty()) {
        error = "no triangles in the default scene";
        return std::nullopt;
    }
    // There is a first vertex, because a list with indices has vertices they point to. The bounds
    // take in hidden nodes as well.
    out.min = out.max = out.vertices[0].position;
    for (const auto& v : out.vertices) {
        out.min = {std::min(out.min.x, v.position.x), std::min(out.min.y, v.position.y),
                   std::min(out.min.z, v.position.z)};
        out.max = {std::max(out.max.x, v.position.x), std::max(out.max.y, v.position.y),
                   std::max(out.max.z, v.position.z)};
    }
    return out;
}

int ModelMesh::find_node(const std::string& name) const {
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].name == name) return static_cast<int>(i);
    return -1;
}

namespace {

// The float counterpart of multiply, with the same order: `b` acts first.
Matrix mul(const Matrix& a, const Matrix& b) {
    Matrix r{};
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k) {
            float s = 0;
            for (int i = 0; i < 4; ++i) s += a[i * 4 + k] * b[c * 4 + i];
            r[c * 4 + k] = s;
        }
    return r;
}

// The inverse of a transform whose last row is 0 0 0 1.
Matrix inverse_affine(const Matrix& m) {
    const float a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2], h = m[6],
                i = m[10];
    float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    Matrix r{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // A node flattened by a zero scale has no inverse, and the identity stands in for it. A
    // uniform scale of 0.001 has a determinant of 1e-9 and is still inverted.
    if (std::fabs(det) < 1e-12f) return r;
    float k = 1 / det;
    r[0] = (e * i - f * h) * k, r[4] = (c * h - b * i) * k, r[8] = (b * f - c * e) * k;
    r[1] = (f * g - d * i) * k, r[5] = (a * i - c * g) * k, r[9] = (c * d - a * f) * k;
    r[2] = (d * h - e * g) * k, r[6] = (b * g - a * h) * k, r[10] = (a * e - b * d) * k;
    // The old translation goes through the inverted 3x3 and is negated: a plain move by 5 along x
    // becomes -5.
    for (int row = 0; row < 3; ++row)
        r[12 + row] = -(r[row] * m[12] + r[4 + row] * m[13] + r[8 + row] * m[14]);
    return r;
}

// The turned axes are the first three columns and the move is the last, so a point is turned about
// the node's origin before it is moved.
Matrix pose_matrix(const NodePose& p) {
    Vec3 x = p.turn.rotate({1, 0, 0}), y = p.turn.rotate({0, 1, 0}), z = p.turn.rotate({0, 0, 1});
    return {x.x, x.y, x.z, 0, y.x, y.y, y.z, 0, z.x, z.y, z.z, 0, p.move.x, p.move.y, p.move.z, 1};
}

}  // namespace

// Works in two passes: first each node gets its visibility and the node that moves it, then the
// parts are turned into runs. The vertices are stored as authored, so a moved part needs a
// transform from its authored place to its posed one.
void pose_runs(const ModelMesh& mesh, const std::vector<NodePose>& poses,
               std::vector<DrawRun>& out) {
    out.clear();
    const size_t n = mesh.nodes.size();
    // Per node: the pose that applies to it, shown or not, and the node whose pose moves it
    // (itself or its nearest posed ancestor; -1 when it stands as authored).
    thread_local std::vector<const NodePose*> own;
    thread_local std::vector<int> mover;
    thread_local std::vector<char> shown;
    thread_local std::vector<Matrix> posed, transform;
    // The buffers outlive the call to save allocations. `own`, `mover` and `shown` are refilled
    // each time; `posed` and `transform` may hold old values, and are read only for nodes whose
    // `mover` was set in this call.
    own.assign(n, nullptr);
    // When two poses name the same node, the later one counts.
    for (const auto& p : poses)
        if (p.node >= 0 && static_cast<size_t>(p.node) < n) own[p.node] = &p;
    mover.assign(n, -1);
    shown.assign(n, 1);
    posed.resize(n);
    transform.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const ModelNode& node = mesh.nodes[i];
        int parent = node.parent;
        // A node's own pose overrides its hidden flag either way, but cannot show it under a
        // parent that is not shown. The parent's entry is final by now, as parents come first.
        bool visible = own[i] ? own[i]->shown : !node.hidden;
        if (parent >= 0 && !shown[parent]) visible = false;
        shown[i] = visible;
        // A pose that only shows or hides does not count as moved, so the node can stay in a run
        // with its neighbours. A unit quaternion with x, y and z at 0 turns nothing.
        bool moved = own[i] && (own[i]->move.x != 0 || own[i]->move.y != 0 || own[i]->move.z != 0 ||
                                own[i]->turn.x != 0 || own[i]->turn.y != 0 || own[i]->turn.z != 0);
        int up = parent >= 0 ? mover[parent] : -1;
        if (!moved && up < 0) continue;
        // Where the node is now: its parent as posed (or as authored), its own transform, its
        // pose. Unposed children of a posed node share its transform.
        static const Matrix identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        const Matrix& base = parent < 0 ? identity
                             : up >= 0  ? posed[parent]
                                        : mesh.nodes[parent].world;
        // Stored even when only an ancestor moved, because this node's children may build on it.
        posed[i] = mul(base, node.local);
        if (!moved) {
            mover[i] = up;
            continue;
        }
        posed[i] = mul(posed[i], pose_matrix(*own[i]));
        // Undoes the authored placement, then applies the posed one. For a node authored at x = 10
        // and moved by 2, a vertex at 11 goes back to 1 and comes out at 13. A child without a
        // move of its own can reuse this matrix, as its own local transform cancels out.
        transform[i] = mul(posed[i], inverse_affine(node.world));
        mover[i] = static_cast<int>(i);
    }
    // -2 is no mover at all, whereas -1 stands for a part left as authored.
    int last_mover = -2;
    for (const auto& part : mesh.parts) {
        if (part.node < 0 || static_cast<size_t>(part.node) >= n || !shown[part.node]) continue;
        int who = mover[part.node];
        if (!out.empty()) {
            DrawRun& last = out.back();
            // Runs join only when the indices touch. With 0 to 29 and 60 to 89 shown and 30 to 59
            // hidden, 30 is not 60 and a second run starts, so the hidden triangles are not drawn.
            if (last.first + last.count == part.first && last.emissive == part.emissive &&
                last.texture == part.texture && last_mover == who) {
                last.count += part.count;
                continue;
            }
        }
        DrawRun run;
        run.first = part.first;
        run.count = part.count;
        run.emissive = part.emissive;
        run.texture = part.texture;
        // Without a mover the run keeps its default identity transform.
        if (who >= 0) {
            run.identity = false;
            run.transform = transform[who];
        }
        out.push_back(run);
        last_mover = who;
    }
}

std::optional<ModelMesh> read_model(const engine::ContentSource& source, const std::string& path,
                                    std::string& error) {
    auto text = source.read_file(path);
    if (!text) {
        error = "no model file \"" + path + "\"";
        return std::nullopt;
    }
    auto mesh = parse_gltf(*text, error);
    if (!mesh) {
        error = "model \"" + path + "\": " + error;
        return mesh;
    }
    // Paths are replaced in place, so the texture indices in the parts stay valid. Two spellings
    // of one path remain two entries.
    for (auto& uri : mesh->textures) {
        auto resolved = resolve_uri(path, uri);
        if (!resolved) {
            error = "model \"" + path + "\": the texture \"" + uri +
                    "\" is not a file of the content beside it";
            return std::nullopt;
        }
        uri = *resolved;
    }
    return mesh;
}

std::optional<std::string> resolve_uri(const std::string& model_path, const std::string& uri) {
    // A colon marks a scheme such as data: or https:, and a percent sign an escape, which is not
    // decoded here.
    if (uri.empty() || uri.front() == '/' || uri.find(':') != std::string::npos ||
        uri.find('\\') != std::string::npos || uri.find('%') != std::string::npos)
        return std::nullopt;
    std::vector<std::string> parts;
    size_t slash = model_path.rfind('/');
    std::string folder = slash == std::string::npos ? "" : model_path.substr(0, slash);
    // From "models/a.gltf", the URI "../textures/b.png" gives "models/../textures/b.png", which
    // the loop reduces to "textures/b.png".
    std::string path = folder.empty() ? uri : folder + "/" + uri;
    size_t at = 0;
    while (at <= path.size()) {
        size_t next = path.find('/', at);
        if (next == std::string::npos) next = path.size();
        std::string piece = path.substr(at, next - at);
        if (piece == "..") {
            // Nothing is left to step out of, so the path would leave the content root:
            // "../../b.png" from the models folder ends here.
            if (parts.empty()) return std::nullopt;  // out of the content
            parts.pop_back();
        } else if (!piece.empty() && piece != ".") {
            parts.push_back(piece);
        }
        // After the last piece this is size + 1, which ends the loop.
        at = next + 1;
    }
    // A URI such as ".." can cancel the whole path, leaving no file to name.
    if (parts.empty()) return std::nullopt;
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

// Goes over the Shapes first, then the model files no Shape has used, and last the textures of the
// models that could be read.
std::vector<engine::LoadError> check_models(engine::Content& content) {
    std::vector<engine::LoadError> out;
    const engine::ContentSource* source = content.source();
    // A file is read once however many Shapes use it, while its problem is still reported for each
    // of them.
    std::map<std::string, std::string> checked;            // path -> problem ("" when sound)
    std::map<std::string, std::optional<ModelMesh>> read;  // path -> its nodes
    engine::for_each_component_data(
        content, "Shape",
        [&](const std::string& file, const std::string& path, const nlohmann::json& c) {
            if (c.value("kind", "") != "model") return;
            auto model = c.find("model");
            if (model == c.end() || !model->is_string() || model->get<std::string>().empty()) {
                out.push_back({file, path, "a model Shape names no model file"});
                return;
            }
            std::string name = model->get<std::string>();
            auto it = checked.find(name);
            if (it == checked.end()) {
                std::string error;
                std::optional<ModelMesh> mesh;
                if (!source)
                    error = "no content files to read \"" + name + "\" from";
                else
                    mesh = read_model(*source, name, error);
                it = checked.emplace(name, error).first;
                if (mesh) {
                    // Later steps need only the nodes and the textures, so the bulky arrays are
                    // dropped while the models are kept in `read`.
                    mesh->vertices = {};
                    mesh->indices = {};
                }
                // A failed read is stored too, as an empty optional, which the texture pass skips.
                read[name] = std::move(mesh);
            }
            if (!it->second.empty()) {
                out.push_back({file, path, it->second});
                return;
            }
            // Poses in the data must name nodes of the model.
            const auto& mesh = read[name];
            if (auto poses = c.find("poses"); mesh && poses != c.end() && poses->is_array())
                for (const auto& p : *poses) {
                    std::string node = p.is_object() ? p.value("node", "") : "";
                    if (mesh->find_node(node) < 0)
                        out.push_back({file, path,
                                       "a pose names \"" + node + "\", which \"" + name +
                                           "\" has no node of"});
                }
        });
    // Every model file, used or not yet, must read.
    if (source)
        for (const auto& f : source->list_folder("models")) {
            std::string name = "models/" + f;
            // Models met through a Shape were already reported there, at the place that uses them.
            if (!f.ends_with(".gltf") || checked.count(name)) continue;
            std::string error;
            auto mesh = read_model(*source, name, error);
            checked.emplace(name, error);
            // With no Shape to point at, the problem is filed under the model file itself.
            if (!mesh) out.push_back({source->describe(name), "", error});
            read[name] = std::move(mesh);
        }
    // Every texture of a model that reads must be a picture.
    std::map<std::string, std::string> pictures;  // texture path -> problem ("" when sound)
    if (source)
        for (const auto& [name, mesh] : read) {
            if (!mesh) continue;
            for (const auto& texture : mesh->textures) {
                auto it = pictures.find(texture);
                // Pictures are cached by content path, so one shared by several models is read
                // once and reported for each model.
                if (it == pictures.end()) {
                    std::string error;
                    // An empty string means sound in `pictures`, so a failure without a message
                    // must be given one.
                    if (!picture::read_picture(*source, texture, error) && error.empty())
                        error = "cannot be read";
                    it = pictures.emplace(texture, error).first;
                }
                if (!it->second.empty())
                    out.push_back(
                        {source->describe(name), "",
                         "model \"" + name + "\": texture \"" + texture + "\": " + it->second});
            }
        }
    return out;
}

}  // namespace model
