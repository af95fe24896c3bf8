#pragma once
// The window-free side of models: choosing the glTF parser, parsing through tinygltf with the
// model diagnostics, checking that every accessor and buffer view stays inside its buffer,
// walking the default scene with world matrices, and the bounding box.
//
// Nothing here touches GL, so malformed files can be tested (and sanitized) without a window.
//
//   gltfFormatForName  which tinygltf loader a file name asks for
//   parseGltf          parse + diagnostics + checks; a refused document is left empty
//   encodeBinaryGltf   the document re-encoded as self-contained binary glTF
//   findGltfProblem    the first range or index fault of a parsed document, or ""
//   nodeLocalMatrix    a node's matrix, or T x R x S from its parts
//   forEachSceneNode   pre-order walk of the default scene with world matrices
//   computeBoundingBox positions of the default scene in world space, folded into min/max

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <tiny_gltf.h>

namespace velloran {

enum class GltfFormat { Text, Binary };

// ".glb" names (any letter case) are binary glTF, every other extension is text glTF.
// No "." at all gives nullopt: there is nothing to choose the parser by.
std::optional<GltfFormat> gltfFormatForName(std::string_view filename);

// True for names ending in ".gltf" in any letter case (these are re-encoded as binary glTF
// when a project is saved in binary form).
bool isTextGltfName(std::string_view filename);

// Where the document comes from. With `bytes` empty and `fromFile` set, tinygltf reads the
// file `name` itself (external buffers then resolve against the file's folder); otherwise
// `bytes` are parsed with external references resolved against `baseDir`.
struct GltfSource {
    std::string name;
    std::span<const uint8_t> bytes;
    bool fromFile = false;
    std::string baseDir;
    // Parse as binary glTF whatever the name says (the binary project record stores every
    // model as binary glTF).
    bool forceBinary = false;
    // When set, receives the files the document refers to that do not exist.
    std::vector<std::string>* missingFiles = nullptr;
};

// Parses `source` into `out` and checks it. Prints tinygltf's warnings and errors, "Failed to
// parse glTF", "Expected a file extension in name ..." or the refusal of a document that reads
// outside its buffers, each as one line on standard error. Returns true when `out` holds a
// usable document; otherwise `out` is left empty (it draws nothing).
bool parseGltf(tinygltf::Model& out, const GltfSource& source);

// The document as binary glTF (tinygltf's writer, no pretty printing) with every buffer
// embedded: the first one as the binary chunk, any others as data URIs. Returns false when
// the writer fails.
bool encodeBinaryGltf(const tinygltf::Model& gltf, std::vector<uint8_t>& out);

// Everything drawing and bounding need to read safely: indices of buffers, views, accessors,
// meshes, nodes and scenes in range; every accessor inside its buffer view and every view
// inside its buffer; vertex indices and draw counts within the vertex attributes; nodes form
// trees (no cycles, one parent each); node transforms of the right sizes. Returns a one-line
// description of the first fault, or an empty string.
std::string findGltfProblem(const tinygltf::Model& gltf);

// The node's own matrix (column-major, converted to single precision) if it has one, else
// translation x rotation x scale, each skipped when absent.
glm::mat4 nodeLocalMatrix(const tinygltf::Node& node);

// Visits the nodes of the document's default scene in drawing order (each root in order, a node
// before its children, children in order) with their world matrices (identity at the roots).
// Visits nothing without a default scene. The document must have passed findGltfProblem.
template <class Visit>
void forEachSceneNode(const tinygltf::Model& gltf, Visit&& visit) {
    if (gltf.defaultScene < 0 || gltf.defaultScene >= static_cast<int>(gltf.scenes.size())) return;
    const auto& roots = gltf.scenes[gltf.defaultScene].nodes;
    // Explicit stack: a deep hierarchy must not exhaust the call stack.
    std::vector<std::pair<int, glm::mat4>> pending;
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) pending.emplace_back(*it, glm::mat4(1.0f));
    while (!pending.empty()) {
        auto [index, parent] = pending.back();
        pending.pop_back();
        if (index < 0 || index >= static_cast<int>(gltf.nodes.size())) continue;
        const tinygltf::Node& node = gltf.nodes[index];
        glm::mat4 world = parent * nodeLocalMatrix(node);
        visit(node, world);
        for (auto it = node.children.rbegin(); it != node.children.rend(); ++it) pending.emplace_back(*it, world);
    }
}

struct BoundingBox {
    glm::vec3 min{3.4028235e38f};
    glm::vec3 max{-3.4028235e38f};
};

// World-space bounds of every POSITION of the default scene's meshes. Positions that are not
// three floats are skipped with a line on `errors`, as are primitives with an index type other
// than unsigned byte, short or int. Without a default scene the start values remain.
BoundingBox computeBoundingBox(const tinygltf::Model& gltf, std::ostream& errors);

}  // namespace velloran
