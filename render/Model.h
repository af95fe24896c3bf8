#pragma once
// A glTF 2.0 asset kept as the bytes of its file, parsed by tinygltf, uploaded once as vertex
// arrays and drawn node by node through a scene camera.
//
// Shaders that draw models read POSITION from vertex attribute 0, NORMAL from 1 and
// TEXCOORD_0 from 2, and receive "uModelViewProjMatrix", "uModelViewMatrix" and
// "uNormalMatrix" (mat4 each) for every mesh node.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "render/GltfDocument.h"

namespace velloran {

class Camera;

class Model {
public:
    tinygltf::Model gltf;         // the parsed document; empty when parsing failed or was refused
    std::vector<uint8_t> buffer;  // the model file's bytes exactly as loaded (or as converted)
    // Which entries of `vaos` belong to each mesh (first, count), one per primitive.
    std::vector<std::pair<int, int>> meshVaoRanges;
    std::vector<unsigned int> vaos;  // one vertex array per primitive, meshes in order
    // Matrix uniform locations of the program last looked up (-1 until then).
    int mvpLocation = -1;
    int modelViewLocation = -1;
    int normalMatrixLocation = -1;
    std::string filename;  // usually below "resources"; nodes name their model by it in JSON
    bool loaded = false;   // set once the vertex arrays are built
    bool parsed = false;   // `gltf` holds the document `buffer` describes

    Model() = default;
    // Loads the file and uploads it (GL context required). Throws LoadError
    // ("File not found: <path>") when the file cannot be read.
    explicit Model(const std::string& path);
    ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // `filename` = path, `buffer` = the whole file, then parses it (no GL). Throws LoadError
    // ("File not found: <path>") when the file cannot be read.
    void loadFile(const std::string& path);
    // Parses `buffer` under the name `filename` (no GL): external references resolve against
    // `baseDir`; `forceBinary` parses binary glTF whatever the name says. Sets `parsed`.
    bool parseBuffer(const std::string& baseDir, bool forceBinary);

    // Uploads every glTF buffer and builds one vertex array per primitive (GL).
    void buildVertexArrays();
    // Takes the three matrix locations from `program`.
    void lookupUniforms(unsigned int program);
    // Draws the default scene with the current program through `camera`.
    void draw(const Camera& camera);
    // World-space bounds of the default scene's positions; the start values without one.
    BoundingBox boundingBox() const;

private:
    void releaseGlObjects();

    std::vector<unsigned int> glBuffers_;  // one per glTF buffer, owned like the vertex arrays
};

}  // namespace velloran
