#pragma once
// The files of the sync tracker that demo groups use (the "Rocket" protocol's tools):
//   - player track files, one per track, which the tracker's client library reads when the
//     demo runs without an editor: "<base>_<encoded name>.track", native byte order (little
//     endian here), no header: int32 key count, then per key int32 row, float32 value,
//     uint8 interpolation (9 bytes);
//   - the editor's ".rocket" XML document: <sync rows="N"><tracks><track name=".."><key row=
//     value= interpolation=/>..</track></tracks><bookmarks>..</bookmarks></sync>.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velloran {

struct TrackKey {
    int32_t row = 0;
    float value = 0.0f;
    uint8_t interpolation = 0;  // 0 step, 1 linear, 2 smooth, 3 ramp
    bool operator==(const TrackKey&) const = default;
};

struct NamedTrack {
    std::string name;
    std::vector<TrackKey> keys;  // by row
    bool operator==(const NamedTrack&) const = default;
};

// The client library's encoding of a name in a file name: every byte outside [A-Za-z0-9._/]
// becomes "-XX" (upper-case hex), so "cam:x" is "cam-3Ax"; "/" is kept and makes folders.
std::string encodeTrackName(std::string_view name);
// "<base>_<encoded name>.track" with the base encoded the same way.
std::string trackFileName(std::string_view base, std::string_view track);
// Whether a relative file name stays inside the folder it is written to: not absolute, no ".."
// part. A track name comes from a demo; "../x" must not write outside the chosen folder.
bool staysInsideFolder(std::string_view relative);

std::vector<uint8_t> encodeTrackFile(const std::vector<TrackKey>& keys);
// Throws LoadError (naming `where`) when the bytes are short or the count does not fit them.
std::vector<TrackKey> decodeTrackFile(const std::vector<uint8_t>& bytes, const std::string& where);

// The editor's document. Reading keeps tracks in file order and each track's keys by row (a
// repeated row keeps the later key); unknown elements are skipped. Throws LoadError naming
// `where` for text that is not such a document.
struct RocketDocument {
    int32_t rows = 128;
    std::vector<NamedTrack> tracks;
    std::vector<int32_t> bookmarks;
};
std::string writeRocketDocument(const RocketDocument& document);
RocketDocument readRocketDocument(std::string_view text, const std::string& where);

}  // namespace velloran
