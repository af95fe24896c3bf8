#pragma once
// Small JSON projects for the tests of what a load does when a file a project names is not there.

#include <string>
#include <vector>

namespace velloran::test {

// A JSON project holding `object` as the one member of `collection`, with no music and 8 beats.
std::string singleObjectProject(const std::string& collection, const std::string& object);

struct MissingFileProject {
    const char* kind;
    std::string json;
    std::string missing;  // the one file the project names that is not there
};

// One project for every kind of file a project reads, each naming a file that is not there. The
// caller writes what they name that must be there: resources/ok.vert and resources/ok.frag, and the
// glTF documents resources/needs-buffer.gltf, naming the buffer "gone.bin", and
// resources/needs-image.gltf, naming the image "gone.jpg".
std::vector<MissingFileProject> missingFileProjects();

}  // namespace velloran::test
