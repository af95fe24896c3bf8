/*
 * Loads glTF documents into tinygltf models, checks them, and derives data from them: a
 * self-contained binary encoding, node matrices and a bounding box. parseGltf chooses the format
 * from the name, parses through file callbacks limited to the project folder, then runs
 * findGltfProblem; after a failure the caller is left with an empty model. The check functions
 * return an empty string for success or the rest of a sentence that their caller completes. They
 * run from buffer views to accessors, primitives and nodes, because later checks index with what
 * earlier ones proved. computeBoundingBox repeats none of these tests and needs a model that
 * passed them.
 */
#include "render/GltfDocument.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <sstream>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/Platform.h"
#include "platform/Diagnostics.h"
#include "persistence/ProjectPath.h"
#include "persistence/ResourcePath.h"
#include "persistence/WholeFile.h"

namespace velloran {

namespace {

bool endsWithIgnoringCase(std::string_view text, std::string_view suffix) {
    // A longer suffix cannot match, and without this test the subtraction below would wrap.
    if (text.size() < suffix.size()) return false;
    text.remove_prefix(text.size() - suffix.size());
    return std::equal(text.begin(), text.end(), suffix.begin(), [](char a, char b) {
        // std::tolower is undefined for negative values, so bytes above 127 go through unsigned
        // char.
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

// tinygltf's messages may span lines; ours stay one line each.
std::string oneLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    // Trailing breaks are already gone, so only breaks inside the message turn into spaces.
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

// Completes a partial message, as in "node 2 refers to missing child 9".
std::string describe(const char* what, size_t index, const std::string& problem) {
    return std::string(what) + " " + std::to_string(index) + " " + problem;
}

// a + b and a * b without wrapping; false when the result does not fit.
bool addFits(uint64_t a, uint64_t b, uint64_t& sum) { return !__builtin_add_overflow(a, b, &sum); }
bool mulFits(uint64_t a, uint64_t b, uint64_t& product) { return !__builtin_mul_overflow(a, b, &product); }

// The index types glDrawElements accepts. checkPrimitive and computeBoundingBox share this test,
// so they agree on which index lists are left unread.
bool isIndexType(int componentType) {
    return componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ||
           componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ||
           componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
}

// Bytes per component. 0 marks a type not handled here, doubles included, and checkAccessor
// refuses it before a size is built from it.
int componentSize(int componentType) {
    switch (componentType) {
        case TINYGLTF_COMPONENT_TYPE_BYTE:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
        case TINYGLTF_COMPONENT_TYPE_SHORT:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
        case TINYGLTF_COMPONENT_TYPE_INT:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
        case TINYGLTF_COMPONENT_TYPE_FLOAT: return 4;
        default: return 0;
    }
}

// Components per element, with 0 for an unknown type, which checkAccessor also refuses.
int componentCount(int type) {
    switch (type) {
        case TINYGLTF_TYPE_SCALAR: return 1;
        case TINYGLTF_TYPE_VEC2: return 2;
        case TINYGLTF_TYPE_VEC3: return 3;
        case TINYGLTF_TYPE_VEC4: return 4;
        case TINYGLTF_TYPE_MAT2: return 4;
        case TINYGLTF_TYPE_MAT3: return 9;
        case TINYGLTF_TYPE_MAT4: return 16;
        default: return 0;
    }
}

// Bytes of one element without padding: a VEC3 of floats has 4 * 3 = 12. The cast makes the
// product 64 bits wide for the overflow checks that use it.
uint64_t elementSize(const tinygltf::Accessor& accessor) {
    return static_cast<uint64_t>(componentSize(accessor.componentType)) * componentCount(accessor.type);
}

// Distance between consecutive elements: the view's stride, or packed elements.
uint64_t elementStride(const tinygltf::Accessor& accessor, const tinygltf::BufferView& view) {
    return view.byteStride != 0 ? view.byteStride : elementSize(accessor);
}

// The first byte of the accessor's data in its buffer (valid after findGltfProblem).
const uint8_t* accessorData(const tinygltf::Model& gltf, const tinygltf::Accessor& accessor) {
    const tinygltf::BufferView& view = gltf.bufferViews[accessor.bufferView];
    // Both offsets add up: a view at byte 100 and an accessor at byte 24 within it start at byte
    // 124 of the buffer.
    return gltf.buffers[view.buffer].data.data() + view.byteOffset + accessor.byteOffset;
}

// Offsets in a file need not suit the alignment of the type, hence memcpy instead of a pointer
// cast. The default branch reads 32 bits, so callers test isIndexType first.
uint32_t readIndex(const uint8_t* at, int componentType) {
    switch (componentType) {
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return *at;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            uint16_t value;
            std::memcpy(&value, at, sizeof value);
            return value;
        }
        default: {
            uint32_t value;
            std::memcpy(&value, at, sizeof value);
            return value;
        }
    }
}

// Measures the view against the bytes actually loaded. A view at offset 100 with length 50 needs a
// buffer of at least 150 bytes.
std::string checkBufferView(const tinygltf::Model& gltf, const tinygltf::BufferView& view) {
    if (view.buffer < 0 || view.buffer >= static_cast<int>(gltf.buffers.size()))
        return "refers to missing buffer " + std::to_string(view.buffer);
    uint64_t end = 0;
    if (!addFits(view.byteOffset, view.byteLength, end) || end > gltf.buffers[view.buffer].data.size())
        return "reaches past the end of buffer " + std::to_string(view.buffer);
    // GL takes the stride as a signed 32-bit integer.
    if (view.byteStride > static_cast<size_t>(INT_MAX)) return "has an unusable byte stride";
    return {};
}

// Proves that each element of the accessor lies within its view. checkBufferView must have passed
// for the views already, since only the view's own length is compared here.
std::string checkAccessor(const tinygltf::Model& gltf, const tinygltf::Accessor& accessor) {
    if (componentSize(accessor.componentType) == 0)
        return "has unknown component type " + std::to_string(accessor.componentType);
    if (componentCount(accessor.type) == 0) return "has unknown type " + std::to_string(accessor.type);
    if (accessor.bufferView == -1) return {};  // no data of its own: nothing is read from it
    if (accessor.bufferView < 0 || accessor.bufferView >= static_cast<int>(gltf.bufferViews.size()))
        return "refers to missing buffer view " + std::to_string(accessor.bufferView);
    const tinygltf::BufferView& view = gltf.bufferViews[accessor.bufferView];
    // A stride of 0 means packed elements; any other stride must hold a whole element.
    if (view.byteStride != 0 && view.byteStride < elementSize(accessor))
        return "has elements larger than the stride of buffer view " + std::to_string(accessor.bufferView);
    // An empty accessor reads nothing, and `count - 1` below would wrap.
    if (accessor.count == 0) return {};
    uint64_t span = 0, end = 0;
    // The last element needs only its own bytes, not a full stride. Three elements of 12 bytes at
    // stride 16 span 2 * 16 + 12 = 44 bytes; with an accessor offset of 8 they end at byte 52 of
    // the view.
    if (!mulFits(accessor.count - 1, elementStride(accessor, view), span) ||
        !addFits(span, elementSize(accessor), span) || !addFits(accessor.byteOffset, span, end) ||
        end > view.byteLength)
        return "reads past the end of buffer view " + std::to_string(accessor.bufferView);
    return {};
}

// Attributes that become vertex attributes 0, 1 and 2 when the model is uploaded.
constexpr const char* DrawnAttributes[] = {"POSITION", "NORMAL", "TEXCOORD_0"};

// Checks that a draw of this primitive stays within its attribute and index data. It relies on
// checkAccessor having passed for the accessors, so it only compares counts, types and index
// values.
std::string checkPrimitive(const tinygltf::Model& gltf, const tinygltf::Primitive& primitive) {
    const int accessorCount = static_cast<int>(gltf.accessors.size());
    // The mode constants run without gaps from points to triangle fan, so a range test covers
    // them.
    if (primitive.mode < TINYGLTF_MODE_POINTS || primitive.mode > TINYGLTF_MODE_TRIANGLE_FAN)
        return "has unknown mode " + std::to_string(primitive.mode);
    // Covers attributes that are never drawn too, because the unindexed case below takes its count
    // from whichever attribute comes first.
    for (const auto& [name, index] : primitive.attributes)
        if (index < 0 || index >= accessorCount)
            return "attribute " + name + " refers to missing accessor " + std::to_string(index);

    // The vertex count every enabled attribute must provide.
    uint64_t vertexLimit = UINT64_MAX;
    for (const char* name : DrawnAttributes) {
        auto found = primitive.attributes.find(name);
        // A missing attribute sets no limit. If none of the three is present, `vertexLimit` stays
        // at UINT64_MAX, which the code below reads as "no limit".
        if (found == primitive.attributes.end()) continue;
        const tinygltf::Accessor& accessor = gltf.accessors[found->second];
        // checkAccessor accepts an accessor without a view, but a drawn attribute needs real
        // bytes.
        if (accessor.bufferView < 0) return std::string("attribute ") + name + " has no buffer view";
        // One GL vertex attribute holds at most four components.
        if (componentCount(accessor.type) > 4) return std::string("attribute ") + name + " is a matrix";
        // The shortest attribute decides: 24 positions with 20 normals leave a limit of 20.
        vertexLimit = std::min<uint64_t>(vertexLimit, accessor.count);
    }

    if (primitive.indices < 0) {
        if (primitive.attributes.empty()) return {};
        // The attributes are a map sorted by name, so with NORMAL and POSITION the count comes
        // from NORMAL. If that is 24 and POSITION holds 20, the test below refuses the primitive.
        uint64_t drawn = gltf.accessors[primitive.attributes.begin()->second].count;
        // GL draw calls take the count as a signed 32-bit integer.
        if (drawn > static_cast<uint64_t>(INT_MAX)) return "draws too many vertices";
        if (vertexLimit != UINT64_MAX && drawn > vertexLimit) return "draws more vertices than its attributes hold";
        return {};
    }
    if (primitive.indices >= accessorCount)
        return "refers to missing index accessor " + std::to_string(primitive.indices);
    const tinygltf::Accessor& indices = gltf.accessors[primitive.indices];
    if (indices.bufferView < 0) return "has indices without a buffer view";
    if (indices.type != TINYGLTF_TYPE_SCALAR) return "has indices that are not scalars";
    if (indices.count > static_cast<uint64_t>(INT_MAX)) return "draws too many indices";
    // The GL refuses other index types without reading anything, and the bounding box reports
    // and skips them, so they need no further checks.
    if (!isIndexType(indices.componentType)) return {};
    // The GL reads indices packed from the view's start, whatever the view's stride says.
    const tinygltf::BufferView& view = gltf.bufferViews[indices.bufferView];
    // Bounds for the packed reading: 36 unsigned shorts at accessor offset 4 need a view of 36 * 2
    // + 4 = 76 bytes. The stride reading was already bounded by checkAccessor.
    const uint64_t size = componentSize(indices.componentType);
    uint64_t packedEnd = 0;
    if (!mulFits(indices.count, size, packedEnd) || !addFits(packedEnd, indices.byteOffset, packedEnd) ||
        packedEnd > view.byteLength)
        return "has indices past the end of buffer view " + std::to_string(indices.bufferView);
    // With no drawn attribute there is nothing an index could overrun, so the values need no look.
    if (vertexLimit == UINT64_MAX || indices.count == 0) return {};
    const uint8_t* data = accessorData(gltf, indices);
    // For 2-byte indices in a view with stride 4, the second index is at byte 2 in the packed
    // reading and at byte 4 in the stride reading, which computeBoundingBox uses.
    const uint64_t stride = elementStride(indices, view);
    for (size_t i = 0; i < indices.count; ++i) {
        // Both the GL's packed reading and the stride reading must stay in range.
        if (readIndex(data + i * size, indices.componentType) >= vertexLimit ||
            readIndex(data + i * stride, indices.componentType) >= vertexLimit)
            return "has a vertex index beyond its attributes";
    }
    return {};
}

// Checks the references and array sizes of the nodes, and that the nodes form trees. With one
// parent at most and no cycles, a walk down the children reaches a node by one route and comes to
// an end.
std::string checkNodes(const tinygltf::Model& gltf) {
    const int nodeCount = static_cast<int>(gltf.nodes.size());
    std::vector<int> parent(gltf.nodes.size(), -1);
    for (int i = 0; i < nodeCount; ++i) {
        const tinygltf::Node& node = gltf.nodes[i];
        // -1 stands for a node without a mesh and is allowed.
        if (node.mesh < -1 || node.mesh >= static_cast<int>(gltf.meshes.size()))
            return describe("node", i, "refers to missing mesh " + std::to_string(node.mesh));
        // An empty array means the property was left out. nodeLocalMatrix depends on these sizes
        // when it reads the values by position.
        if (!node.matrix.empty() && node.matrix.size() != 16)
            return describe("node", i, "has a matrix without 16 values");
        if (!node.translation.empty() && node.translation.size() != 3)
            return describe("node", i, "has a translation without 3 values");
        if (!node.rotation.empty() && node.rotation.size() != 4)
            return describe("node", i, "has a rotation without 4 values");
        if (!node.scale.empty() && node.scale.size() != 3) return describe("node", i, "has a scale without 3 values");
        for (int child : node.children) {
            if (child < 0 || child >= nodeCount)
                return describe("node", i, "refers to missing child " + std::to_string(child));
            // Also catches a child listed twice by the same node: children 2, 2 fail at the second
            // 2, when its parent is already set.
            if (parent[child] != -1 || child == i) return describe("node", child, "has more than one parent");
            parent[child] = i;
        }
    }
    // With one parent each, a cycle shows when a walk up the ancestors meets its own path.
    // Every node is walked once: a walk stops at nodes an earlier walk cleared.
    enum : char { Unseen, OnPath, Cleared };
    std::vector<char> state(gltf.nodes.size(), Unseen);
    std::vector<int> path;
    for (int i = 0; i < nodeCount; ++i) {
        path.clear();
        int at = i;
        // If 1 has parent 0, the walk from 0 clears 0 and the walk from 1 stops there. If 3 and 4
        // are each other's parent, the walk from 3 marks 3 and 4 and arrives at 3 again, still
        // OnPath.
        while (at != -1 && state[at] == Unseen) {
            state[at] = OnPath;
            path.push_back(at);
            at = parent[at];
        }
        if (at != -1 && state[at] == OnPath) return describe("node", at, "is its own ancestor");
        // Cleared only after the whole walk, since until then OnPath has to tell this walk's nodes
        // from those of earlier walks.
        for (int node : path) state[node] = Cleared;
    }
    for (size_t s = 0; s < gltf.scenes.size(); ++s)
        for (int root : gltf.scenes[s].nodes)
            if (root < 0 || root >= nodeCount)
                return describe("scene", s, "refers to missing node " + std::to_string(root));
    // A negative value means that no default scene was named, and it passes.
    if (gltf.defaultScene >= static_cast<int>(gltf.scenes.size()))
        return "default scene " + std::to_string(gltf.defaultScene) + " does not exist";
    return {};
}

// Files a glTF document names (buffers, images) are read only inside the project folder,
// resolved against the document's own folder; data: URIs never reach these callbacks. The
// document itself, when read from a file, was named by the caller and is read as it is.
struct ProjectFileSystem {
    // The name exactly as the caller gave it, compared as a string to exempt the document from the
    // folder rule. Empty when the model comes from memory.
    std::string documentFile;
    // tinygltf looks for a referenced file beside the document first and then as "./<uri>"; it
    // is missing when neither exists. The first name tried is the one reported.
    std::string firstTry;
    std::vector<std::string> missing;

    // Pairs the two lookups of one reference. For "x.bin" beside "models/a.gltf", "models/x.bin"
    // is held in `firstTry`; if "./x.bin" is absent too, "models/x.bin" is recorded as missing. A
    // hit drops the held name, so it cannot be paired with a later reference.
    void noteLookup(const std::string& path, bool exists) {
        if (exists) {
            firstTry.clear();
        } else if (!firstTry.empty() && path.starts_with("./")) {
            missing.push_back(std::exchange(firstTry, std::string()));
        } else {
            firstTry = path;
        }
    }
};

// The path as it lands: "resources/../x.bin" is "x.bin"; "resources/../../x.bin" leaves.
bool landsInsideProjectFolder(const std::string& path) {
    return isInsideProjectFolder(platform::utf8Path(path).lexically_normal().generic_string());
}

// The callbacks hold a plain pointer to `files`, which must therefore outlive each use of the
// loader they are given to.
tinygltf::FsCallbacks projectFileSystem(ProjectFileSystem& files) {
    tinygltf::FsCallbacks callbacks;
    callbacks.user_data = &files;
    // A refused name "exists", so that reading it says why it was refused.
    callbacks.FileExists = [](const std::string& path, void* user) {
        auto& self = *static_cast<ProjectFileSystem*>(user);
        // These names skip noteLookup, so a refused name is not listed among the missing files.
        if (path == self.documentFile || !landsInsideProjectFolder(path)) return true;
        std::error_code error;
        // The overload with an error code yields false for a path that cannot be examined instead
        // of throwing.
        const bool exists = std::filesystem::is_regular_file(platform::utf8Path(path), error);
        self.noteLookup(path, exists);
        return exists;
    };
    // No expansion: the default one expands "~" and environment variables.
    callbacks.ExpandFilePath = [](const std::string& path, void*) { return path; };
    callbacks.ReadWholeFile = [](std::vector<unsigned char>* out, std::string* err, const std::string& path,
                                 void* user) {
        const auto& self = *static_cast<ProjectFileSystem*>(user);
        // Tested again because FileExists answers true for refused names; this is where they are
        // turned down with a reason.
        if (path != self.documentFile && !landsInsideProjectFolder(path)) {
            if (err) *err += path + ": " + std::string(OutsideProjectFolder);
            return false;
        }
        // An unreadable file gives an error, whereas an empty one is passed on as zero bytes.
        auto bytes = readFileIfPresent(path);
        if (!bytes) {
            if (err) *err += "cannot read " + path;
            return false;
        }
        out->assign(bytes->begin(), bytes->end());
        return true;
    };
    // Writing has no exemption for the document's own name.
    callbacks.WriteWholeFile = [](std::string* err, const std::string& path, const std::vector<unsigned char>& bytes,
                                  void*) {
        if (!landsInsideProjectFolder(path)) {
            if (err) *err += path + ": " + std::string(OutsideProjectFolder);
            return false;
        }
        return writeFileIfChanged(path, bytes.data(), bytes.size());
    };
    return callbacks;
}

// Selects one of four tinygltf entry points, by source and by format. From a file tinygltf takes
// the base folder from the name; from memory it has to be told, through `baseDir`.
bool parseWithTinyGltfFiles(tinygltf::TinyGLTF& loader, tinygltf::Model& out, const GltfSource& source,
                            GltfFormat format, std::string& err, std::string& warn) {
    // Only the asset version is demanded, so a document without scenes or nodes still parses.
    const unsigned int checks = tinygltf::REQUIRE_VERSION;
    if (source.fromFile) {
        return format == GltfFormat::Binary ? loader.LoadBinaryFromFile(&out, &err, &warn, source.name, checks)
                                            : loader.LoadASCIIFromFile(&out, &err, &warn, source.name, checks);
    }
    // tinygltf takes 32-bit sizes.
    if (source.bytes.size() > UINT_MAX) {
        err = "file too large for glTF";
        return false;
    }
    const auto size = static_cast<unsigned int>(source.bytes.size());
    if (format == GltfFormat::Binary)
        return loader.LoadBinaryFromMemory(&out, &err, &warn, source.bytes.data(), size, source.baseDir, checks);
    return loader.LoadASCIIFromString(&out, &err, &warn, reinterpret_cast<const char*>(source.bytes.data()), size,
                                      source.baseDir, checks);
}

bool parseWithTinyGltf(tinygltf::Model& out, const GltfSource& source, GltfFormat format, std::string& err,
                       std::string& warn) {
    tinygltf::TinyGLTF loader;
    ProjectFileSystem files;
    // An empty name for a source in memory leaves no document file to exempt.
    files.documentFile = source.fromFile ? source.name : std::string();
    loader.SetFsCallbacks(projectFileSystem(files));
    const bool parsed = parseWithTinyGltfFiles(loader, out, source, format, err, warn);
    // Handed over whether or not parsing succeeded, so a caller can name the files a failed load
    // lacked. Names are appended to what the list already holds.
    if (source.missingFiles)
        source.missingFiles->insert(source.missingFiles->end(), files.missing.begin(), files.missing.end());
    return parsed;
}

}  // namespace

// Judges by the text after the last dot: "a.GLB" is binary, "a.gltf" and any other extension count
// as text, and a name without a dot has no format.
std::optional<GltfFormat> gltfFormatForName(std::string_view filename) {
    const size_t dot = filename.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    return endsWithIgnoringCase(filename.substr(dot), ".glb") && filename.size() - dot == 4 ? GltfFormat::Binary
                                                                                            : GltfFormat::Text;
}

// Stricter than gltfFormatForName, which also takes unknown extensions as text: here the extension
// itself must be ".gltf", in any case.
bool isTextGltfName(std::string_view filename) {
    const size_t dot = filename.rfind('.');
    return dot != std::string_view::npos && filename.size() - dot == 5 && endsWithIgnoringCase(filename, ".gltf");
}

bool parseGltf(tinygltf::Model& out, const GltfSource& source) {
    // Emptied first, so that the early return below leaves no earlier model behind.
    out = tinygltf::Model();
    // The messages below name the model's own file in the message log, also while a project loads.
    MessageScope scope(MessageScope::currentSource(), source.name);
    std::optional<GltfFormat> format = gltfFormatForName(source.name);
    if (!format) {
        notice("Expected a file extension in name %s", source.name.c_str());
        return false;
    }
    // Applied after the extension test, so a name without an extension is refused even when binary
    // is forced.
    if (source.forceBinary) format = GltfFormat::Binary;

    std::string err, warn;
    const bool parsed = parseWithTinyGltf(out, source, *format, err, warn);
    // Both texts are logged whatever the result, since a parse that succeeds can still carry
    // warnings.
    if (!warn.empty()) notice("Warn: %s", oneLine(warn).c_str());
    if (!err.empty()) errorNotice("Err: %s", oneLine(err).c_str());
    if (!parsed) {
        errorNotice("Failed to parse glTF");
        // A failed parse may have filled part of the model, which is discarded here.
        out = tinygltf::Model();
        return false;
    }
    // tinygltf's success does not vouch for the ranges and references that later code indexes
    // with, so the model is handed out only after this check.
    std::string problem = findGltfProblem(out);
    if (!problem.empty()) {
        errorNotice("Refusing glTF %s: %s", source.name.c_str(), problem.c_str());
        out = tinygltf::Model();
        return false;
    }
    return true;
}

bool encodeBinaryGltf(const tinygltf::Model& gltf, std::vector<uint8_t>& out) {
    // Buffers that came from files or data URIs keep their URI after parsing; without one the
    // writer embeds their bytes, so the result no longer depends on files next to the original.
    tinygltf::Model copy = gltf;
    for (tinygltf::Buffer& buffer : copy.buffers) buffer.uri.clear();
    std::ostringstream stream;
    tinygltf::TinyGLTF writer;
    // The flags turn pretty printing off and binary output on. On failure `out` keeps its former
    // contents.
    if (!writer.WriteGltfSceneToStream(&copy, stream, false, true)) return false;
    const std::string bytes = std::move(stream).str();
    out.assign(bytes.begin(), bytes.end());
    return true;
}

// Returns the first problem found, or an empty string. The order matters: checkAccessor uses the
// lengths of checked views, and checkPrimitive reads index bytes through checked accessors.
std::string findGltfProblem(const tinygltf::Model& gltf) {
    for (size_t i = 0; i < gltf.bufferViews.size(); ++i)
        if (std::string problem = checkBufferView(gltf, gltf.bufferViews[i]); !problem.empty())
            return describe("buffer view", i, problem);
    for (size_t i = 0; i < gltf.accessors.size(); ++i)
        if (std::string problem = checkAccessor(gltf, gltf.accessors[i]); !problem.empty())
            return describe("accessor", i, problem);
    for (size_t m = 0; m < gltf.meshes.size(); ++m)
        for (size_t p = 0; p < gltf.meshes[m].primitives.size(); ++p)
            if (std::string problem = checkPrimitive(gltf, gltf.meshes[m].primitives[p]); !problem.empty())
                return "mesh " + std::to_string(m) + " primitive " + std::to_string(p) + " " + problem;
    return checkNodes(gltf);
}

// A full matrix takes precedence over separate translation, rotation and scale; parts that are
// absent count as identity.
glm::mat4 nodeLocalMatrix(const tinygltf::Node& node) {
    if (node.matrix.size() == 16) {
        glm::mat4 m;
        // glTF and glm both store matrices by column, so the values copy across in order, narrowed
        // from double to float.
        for (int i = 0; i < 16; ++i) glm::value_ptr(m)[i] = static_cast<float>(node.matrix[i]);
        return m;
    }
    glm::mat4 m(1.0f);
    if (node.translation.size() == 3)
        m = glm::translate(m, glm::vec3(node.translation[0], node.translation[1], node.translation[2]));
    if (node.rotation.size() == 4) {
        // glTF stores x, y, z, w; glm's constructor takes w first.
        glm::quat q(static_cast<float>(node.rotation[3]), static_cast<float>(node.rotation[0]),
                    static_cast<float>(node.rotation[1]), static_cast<float>(node.rotation[2]));
        m = m * glm::mat4_cast(q);
    }
    // Multiplied last, so the scale acts on a point first, then rotation, then translation. With
    // scale 2 and translation (5, 0, 0), the point (1, 0, 0) lands at (7, 0, 0).
    if (node.scale.size() == 3) m = glm::scale(m, glm::vec3(node.scale[0], node.scale[1], node.scale[2]));
    return m;
}

// Folds the world position of the vertices the scene uses into one box. A mesh shared by several
// nodes is counted at each node's place. Primitives it cannot read are reported to `errors` and
// skipped, and the rest still count.
BoundingBox computeBoundingBox(const tinygltf::Model& gltf, std::ostream& errors) {
    BoundingBox box;
    forEachSceneNode(gltf, [&](const tinygltf::Node& node, const glm::mat4& world) {
        if (node.mesh < 0) return;
        for (const tinygltf::Primitive& primitive : gltf.meshes[node.mesh].primitives) {
            auto position = primitive.attributes.find("POSITION");
            if (position == primitive.attributes.end()) continue;
            const tinygltf::Accessor& accessor = gltf.accessors[position->second];
            // The reading below takes three floats per vertex, so other layouts are skipped here.
            if (accessor.type != TINYGLTF_TYPE_VEC3) {
                errors << "Position accessor with type != VEC3, skipping" << std::endl;
                continue;
            }
            if (accessor.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT) {
                errors << "Position accessor with componentType != FLOAT, skipping" << std::endl;
                continue;
            }
            // A POSITION accessor without a view was refused by checkPrimitive, so this index is
            // valid.
            const tinygltf::BufferView& view = gltf.bufferViews[accessor.bufferView];
            const uint8_t* positions = accessorData(gltf, accessor);
            // 12 bytes are three packed floats, the only layout that gets this far.
            const size_t positionStride = view.byteStride != 0 ? view.byteStride : 12;
            auto fold = [&](size_t vertex) {
                float xyz[3];
                std::memcpy(xyz, positions + vertex * positionStride, sizeof xyz);
                // Each vertex is transformed before it is compared; turning a finished local box
                // instead could give a larger one.
                glm::vec3 p = glm::vec3(world * glm::vec4(xyz[0], xyz[1], xyz[2], 1.0f));
                box.min = glm::min(box.min, p);
                box.max = glm::max(box.max, p);
            };
            if (primitive.indices < 0) {
                // Without indices the whole position accessor is folded.
                for (size_t v = 0; v < accessor.count; ++v) fold(v);
                continue;
            }
            const tinygltf::Accessor& indices = gltf.accessors[primitive.indices];
            // checkPrimitive lets these index types pass without checking their values, so they
            // must not be read here.
            if (!isIndexType(indices.componentType)) {
                errors << "Primitive index accessor with bad componentType " << indices.componentType
                       << ", skipping it." << std::endl;
                continue;
            }
            const tinygltf::BufferView& indexView = gltf.bufferViews[indices.bufferView];
            const uint8_t* indexData = accessorData(gltf, indices);
            const size_t indexStride = elementStride(indices, indexView);
            for (size_t i = 0; i < indices.count; ++i)
                fold(readIndex(indexData + i * indexStride, indices.componentType));
        }
    });
    // If no vertex was folded, this is still the box as BoundingBox constructs it.
    return box;
}

}  // namespace velloran
