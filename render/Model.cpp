/*
 * Keeps a glTF model in two forms, the raw bytes for saving and the parsed document for drawing
 * and bounds. Each constructor loads first, which drops old GL objects, and then builds one vertex
 * array per mesh primitive. Drawing walks the default scene and looks those arrays up by mesh
 * index, so they must match the current document. The uniform locations must have been looked up
 * before drawing.
 */
#include "render/Model.h"

#include <cstdio>
#include <filesystem>
#include <iostream>

#include <GL/glew.h>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/Platform.h"
#include "platform/Diagnostics.h"
#include "persistence/BinaryStream.h"
#include "persistence/JsonValue.h"
#include "persistence/LoadError.h"
#include "persistence/MissingFiles.h"
#include "persistence/ResourceLedger.h"
#include "persistence/ResourcePath.h"
#include "persistence/SaveError.h"
#include "persistence/WholeFile.h"
#include "render/Camera.h"

namespace velloran {

namespace {

// glTF attribute names and the vertex attribute index each one feeds.
constexpr std::pair<const char*, GLuint> VertexAttributes[] = {{"POSITION", 0}, {"NORMAL", 1}, {"TEXCOORD_0", 2}};

// Resource files are written only below the working directory: a project must not be able
// to name a path that overwrites files elsewhere.
bool liesInsideWorkingDirectory(const std::string& path) {
    const std::filesystem::path file = platform::utf8Path(path);
    // The root name is tested as well as the root directory, since a Windows path such as "C:x"
    // has a drive but no root directory.
    if (file.empty() || file.has_root_name() || file.has_root_directory()) return false;
    // Normalising folds inner ".." parts before the test: "a/../b.glb" becomes "b.glb" and passes,
    // while "a/../../b.glb" becomes "../b.glb" and is refused.
    const std::filesystem::path normal = file.lexically_normal();
    return !normal.empty() && *normal.begin() != ".." && normal != ".";
}

// With a buffer bound, GL takes a byte offset into it through a pointer parameter.
const void* byteOffset(size_t offset) { return reinterpret_cast<const void*>(offset); }

}  // namespace

Model::Model(const std::string& path, LoadOptions options) : loadOptions(options) {
    loadFile(path);
    buildVertexArrays();
}

Model::Model(JsonValue& value, LoadOptions options) : loadOptions(options) {
    fromJson(value);
    buildVertexArrays();
}

Model::Model(BinaryReader& in, LoadOptions options) : loadOptions(options) {
    readBinary(in);
    buildVertexArrays();
}

// Makes no GL call for a data-only model, whose lists are empty; otherwise the GL context must
// still be current.
Model::~Model() { releaseGlObjects(); }

// Either embeds the bytes in the JSON or writes them to the model's own file and stores just the
// name. The presence of "buffer" tells fromJson which form it has.
JsonValue Model::toJson(bool projectFiles) {
    JsonValue json = JsonValue::object();
    json.member("filename") = JsonValue(filename);
    if (!projectFiles) {
        json.member("buffer") = buffer.toJson(projectFiles);
        return json;
    }
    // Tested before writing, so a refused path leaves no file behind.
    if (!liesInsideWorkingDirectory(filename))
        throw SaveError("Model file " + filename + " lies outside the working directory; save the project complete");
    writeResourceFile(filename, buffer.data.data(), buffer.data.size());
    return json;
}

void Model::writeBinary(BinaryWriter& out) {
    // Binary projects carry text glTF as self-contained binary glTF, so that no external file
    // is needed and the reader has one format to expect. A document that never parsed is kept
    // as it was: there is nothing to re-encode, and its bytes must not be lost.
    std::vector<uint8_t> glb;
    // If encoding fails, control falls through and the original bytes are written. A re-encoded
    // "scene.gltf" is stored as "scene.gltf.glb", which no longer counts as text glTF, so the next
    // save copies it unchanged.
    if (parsed && isTextGltfName(filename) && encodeBinaryGltf(gltf, glb)) {
        out.writeString(filename + ".glb");
        ByteBuffer(std::move(glb)).writeBinary(out);
        return;
    }
    out.writeString(filename);
    buffer.writeBinary(out);
}

void Model::fromJson(JsonValue& value) {
    filename = value.member("filename").toText();
    JsonValue* embedded = value.find("buffer");
    if (!embedded) {
        requireReadableResourcePath(filename);
        loadFile(filename);
        std::error_code missing;
        // A missing file is not noted in the ledger. The error code overload keeps the existence
        // test from throwing.
        if (ResourceLedger* ledger = currentResourceLedger(); ledger && std::filesystem::exists(filename, missing))
            ledger->noteFileBytes(filename, buffer.data.data(), buffer.data.size());
        return;
    }
    buffer = ByteBuffer(*embedded);
    // Embedded binary glTF is self-contained; text glTF may name files under "resources".
    const bool binary = gltfFormatForName(filename) == GltfFormat::Binary;
    parseBuffer(binary ? "" : "resources", false);
}

// The bytes stay in the buffer even when parsing fails, so a later save can write them back.
void Model::readBinary(BinaryReader& in) {
    filename = in.readString();
    buffer = ByteBuffer(in);
    parseBuffer("resources", true);
}

void Model::loadFile(const std::string& path) {
    releaseGlObjects();
    filename = path;
    auto bytes = readFileIfPresent(path);
    if (!bytes) {
        fileNotFound(path);  // noted while a project loads: the model stays empty
        buffer = ByteBuffer();
        gltf = tinygltf::Model();
        parsed = false;
        return;
    }
    // These bytes are kept for saving. The parser opens the path itself, so that external buffers
    // resolve against the file's folder.
    buffer = ByteBuffer(std::move(*bytes));
    GltfSource source;
    source.name = path;
    source.fromFile = true;
    std::vector<std::string> missing;
    source.missingFiles = &missing;
    parsed = parseGltf(gltf, source);
    for (const std::string& file : missing) fileNotFound(file);
}

bool Model::parseBuffer(const std::string& baseDir, bool forceBinary) {
    releaseGlObjects();
    GltfSource source;
    source.name = filename;
    // A view into the buffer, not a copy, so the buffer must not change during the parse. With
    // fromFile left false, an empty buffer does not make the parser open the named file.
    source.bytes = buffer.data;
    source.baseDir = baseDir;
    source.forceBinary = forceBinary;
    std::vector<std::string> missing;
    source.missingFiles = &missing;
    parsed = parseGltf(gltf, source);
    for (const std::string& file : missing) fileNotFound(file);
    return parsed;
}

// Clearing the lists makes a repeated call harmless, and resetting the flag stops draw from using
// deleted arrays.
void Model::releaseGlObjects() {
    if (!vaos.empty()) glDeleteVertexArrays(static_cast<GLsizei>(vaos.size()), vaos.data());
    if (!glBuffers_.empty()) glDeleteBuffers(static_cast<GLsizei>(glBuffers_.size()), glBuffers_.data());
    vaos.clear();
    glBuffers_.clear();
    meshVaoRanges.clear();
    loaded = false;
}

void Model::buildVertexArrays() {
    releaseGlObjects();
    // Returns before the first GL call, leaving the model unloaded, so draw does nothing.
    if (loadOptions.dataOnly) return;
    // One GL buffer per glTF buffer at the same index, so a view's buffer number selects its GL
    // buffer directly.
    glBuffers_.resize(gltf.buffers.size());
    if (!glBuffers_.empty()) glGenBuffers(static_cast<GLsizei>(glBuffers_.size()), glBuffers_.data());
    for (size_t i = 0; i < gltf.buffers.size(); ++i) {
        glBindBuffer(GL_ARRAY_BUFFER, glBuffers_[i]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(gltf.buffers[i].data.size()), gltf.buffers[i].data.data(),
                     GL_STATIC_DRAW);
    }

    for (const tinygltf::Mesh& mesh : gltf.meshes) {
        const int first = static_cast<int>(vaos.size());
        const int count = static_cast<int>(mesh.primitives.size());
        // Each mesh owns a run of the shared list: meshes with 2 and 3 primitives get (0, 2) and
        // (2, 3).
        meshVaoRanges.emplace_back(first, count);
        vaos.resize(vaos.size() + count);
        if (count > 0) glGenVertexArrays(count, vaos.data() + first);

        for (int p = 0; p < count; ++p) {
            const tinygltf::Primitive& primitive = mesh.primitives[p];
            glBindVertexArray(vaos[first + p]);
            for (const auto& [name, index] : VertexAttributes) {
                auto found = primitive.attributes.find(name);
                // A missing attribute stays disabled in this vertex array.
                if (found == primitive.attributes.end()) continue;
                // Indices are used untested here because parseGltf leaves a document empty when
                // its checks fail.
                const tinygltf::Accessor& accessor = gltf.accessors[found->second];
                const tinygltf::BufferView& view = gltf.bufferViews[accessor.bufferView];
                glEnableVertexAttribArray(index);
                glBindBuffer(GL_ARRAY_BUFFER, glBuffers_[view.buffer]);
                // This call records the buffer bound just above, so the bind must come first. A
                // stride of 0 means tightly packed to GL as well, and the view's and accessor's
                // offsets add up.
                glVertexAttribPointer(index, tinygltf::GetNumComponentsInType(accessor.type), accessor.componentType,
                                      GL_FALSE, static_cast<GLsizei>(view.byteStride),
                                      byteOffset(view.byteOffset + accessor.byteOffset));
            }
            if (primitive.indices >= 0) {
                const tinygltf::Accessor& indices = gltf.accessors[primitive.indices];
                // The element buffer binding is stored in the bound vertex array, so draw need not
                // bind it again.
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, glBuffers_[gltf.bufferViews[indices.bufferView].buffer]);
            }
        }
    }
    // Unbound so that later element buffer binds cannot alter the last primitive's array.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    progressNotice("Number of VAOs: %zu", vaos.size());
    // Also set for an empty document, which has no scene for draw to visit.
    loaded = true;
}

// Locations belong to one program, so call this again after a change or relink. A name the program
// does not use gives -1, which GL ignores when the uniform is set.
void Model::lookupUniforms(unsigned int program) {
    mvpLocation = glGetUniformLocation(program, "uModelViewProjMatrix");
    modelViewLocation = glGetUniformLocation(program, "uModelViewMatrix");
    normalMatrixLocation = glGetUniformLocation(program, "uNormalMatrix");
}

void Model::draw(const Camera& camera) {
    if (!loaded) return;
    const glm::mat4 view = camera.viewMatrix();
    const glm::mat4 projection = camera.projectionMatrix();
    forEachSceneNode(gltf, [&](const tinygltf::Node& node, const glm::mat4& world) {
        // The vertex arrays must have been built from this very document.
        if (node.mesh < 0 || node.mesh >= static_cast<int>(meshVaoRanges.size())) return;
        const glm::mat4 modelView = view * world;
        const glm::mat4 modelViewProjection = projection * modelView;
        // The inverse transpose keeps normals perpendicular to surfaces under uneven scaling: a
        // scale of (2, 1, 1) becomes (0.5, 1, 1).
        const glm::mat4 normalMatrix = glm::transpose(glm::inverse(modelView));
        // Uniforms go to the program in use, which must be the one given to lookupUniforms.
        glUniformMatrix4fv(mvpLocation, 1, GL_FALSE, glm::value_ptr(modelViewProjection));
        glUniformMatrix4fv(modelViewLocation, 1, GL_FALSE, glm::value_ptr(modelView));
        glUniformMatrix4fv(normalMatrixLocation, 1, GL_FALSE, glm::value_ptr(normalMatrix));

        const tinygltf::Mesh& mesh = gltf.meshes[node.mesh];
        const auto [first, count] = meshVaoRanges[node.mesh];
        for (int i = 0; i < count && i < static_cast<int>(mesh.primitives.size()); ++i) {
            const tinygltf::Primitive& primitive = mesh.primitives[i];
            glBindVertexArray(vaos[first + i]);
            if (primitive.indices < 0) {
                if (primitive.attributes.empty()) continue;
                // Without indices the vertex count comes from the first attribute in the map's
                // name order.
                const tinygltf::Accessor& firstAttribute = gltf.accessors[primitive.attributes.begin()->second];
                glDrawArrays(primitive.mode, 0, static_cast<GLsizei>(firstAttribute.count));
            } else {
                const tinygltf::Accessor& indices = gltf.accessors[primitive.indices];
                const tinygltf::BufferView& indexView = gltf.bufferViews[indices.bufferView];
                // The mode and component type pass straight through because glTF uses GL's own
                // enum values. The offset counts from the start of the element buffer.
                glDrawElements(primitive.mode, static_cast<GLsizei>(indices.count), indices.componentType,
                               byteOffset(indexView.byteOffset + indices.byteOffset));
            }
        }
    });
    glBindVertexArray(0);
}

// Reads the parsed document alone, so it also works for data-only models.
BoundingBox Model::boundingBox() const { return computeBoundingBox(gltf, std::cerr); }

}  // namespace velloran
