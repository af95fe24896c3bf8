#pragma once
// A glTF 2.0 asset kept as the bytes of its file, parsed by tinygltf, uploaded once as vertex
// arrays and drawn node by node through a scene camera.
//
// Shaders that draw models read POSITION from vertex attribute 0, NORMAL from 1 and
// TEXCOORD_0 from 2 (a project ShaderProgram binds "vp", "vn" and "vt" there), and receive "uModelViewProjMatrix", "uModelViewMatrix" and
// "uNormalMatrix" (mat4 each) for every mesh node.
//
// A file that does not parse, or whose accessors and buffer views reach outside their buffers,
// is reported on standard error and kept as bytes only: it draws nothing, and is saved again
// unchanged.
//
// JSON: "filename", and "buffer" (base64) unless the project is saved with its files separate,
// in which case the bytes are written to `filename` (which must lie inside the working
// directory). Binary record: the file name as a string record, then the bytes as a ByteBuffer
// record; text glTF (".gltf") is stored re-encoded as binary glTF under the name + ".glb",
// and the record is always read as binary glTF.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "persistence/ByteBuffer.h"
#include "persistence/ISerializable.h"
#include "render/GltfDocument.h"
#include "render/LoadOptions.h"

namespace velloran {

class Camera;

class Model : public ISerializable {
public:
    LoadOptions loadOptions;
    tinygltf::Model gltf;  // the parsed document; empty when parsing failed or was refused
    ByteBuffer buffer;     // the model file's bytes exactly as loaded (or as converted)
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
    explicit Model(const std::string& path, LoadOptions options = {});
    explicit Model(JsonValue& value, LoadOptions options = {});  // fromJson, then the upload
    explicit Model(BinaryReader& in, LoadOptions options = {});  // readBinary, then the upload
    ~Model() override;
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // Throws SaveError when the model file cannot be written (projectFiles), or lies outside
    // the working directory.
    JsonValue toJson(bool projectFiles) override;
    void writeBinary(BinaryWriter& out) override;
    // Embedded "buffer" bytes when present, else the file `filename` (LoadError if missing).
    // Parses but does not upload: buildVertexArrays does.
    void fromJson(JsonValue& value) override;
    // Parses but does not upload: buildVertexArrays does.
    void readBinary(BinaryReader& in) override;

    // `filename` = path, `buffer` = the whole file, then parses it (no GL). Throws LoadError
    // ("File not found: <path>") when the file cannot be read.
    void loadFile(const std::string& path);
    // Parses `buffer` under the name `filename`: external references resolve against
    // `baseDir`; `forceBinary` parses binary glTF whatever the name says. Sets `parsed`.
    // Vertex arrays built from an earlier document are released.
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
