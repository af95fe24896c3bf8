/*
 * Pairs small JSON project texts with the path whose absence a test expects to see reported. The
 * texts are built by concatenation and nothing here touches the disk, so the caller prepares the
 * files that must exist before it loads a project.
 */
#include "tests/support/MissingFileProjects.h"

namespace velloran::test {

// Both arguments are pasted in unescaped, so `object` must already be valid JSON: "fonts" and "{}"
// give {"fonts": [{}], "music": "", ...}.
std::string singleObjectProject(const std::string& collection, const std::string& object) {
    return "{\"" + collection + "\": [" + object +
           "], \"music\": \"\", \"end_beat\": 8.0, \"bpm\": 120.0, "
           "\"beat_offset\": 0.0}";
}

std::vector<MissingFileProject> missingFileProjects() {
    const auto project = singleObjectProject;
    // In the two glTF rows the missing path is not in the JSON: the document names "gone.bin", and
    // the expected path adds its folder, resources/.
    return {
        {"fragment source",
         project(
             "shaders",
             R"({"vertex_shader_filename": "resources/ok.vert", "fragment_shader_filename": "resources/gone.frag"})"),
         "resources/gone.frag"},
        {"vertex source",
         project(
             "shaders",
             R"({"vertex_shader_filename": "resources/gone.vert", "fragment_shader_filename": "resources/ok.frag"})"),
         "resources/gone.vert"},
        {"image", project("textures", R"({"name": "resources/gone.png"})"), "resources/gone.png"},
        {"sample", project("audio_samples", R"({"name": "resources/gone.wav"})"), "resources/gone.wav"},
        {"font", project("fonts", R"({"name": "f", "ptsize": 12, "filename": "resources/gone.ttf"})"),
         "resources/gone.ttf"},
        {"model", project("models", R"({"filename": "resources/gone.gltf"})"), "resources/gone.gltf"},
        {"glTF buffer", project("models", R"({"filename": "resources/needs-buffer.gltf"})"), "resources/gone.bin"},
        {"glTF image", project("models", R"({"filename": "resources/needs-image.gltf"})"), "resources/gone.jpg"},
        {"data", project("datas", R"({"name": "resources/gone.dat"})"), "resources/gone.dat"},
        // No "music" at all: the default soundtrack file is the one missing.
        {"music", R"({"end_beat": 8.0, "bpm": 120.0, "beat_offset": 0.0})", "resources/music.mp3"},
    };
}

}  // namespace velloran::test
