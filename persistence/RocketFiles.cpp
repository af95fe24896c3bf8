/*
 * Converts tracks of keys to and from two stored forms, packed bytes for a single track and an XML
 * document for a whole set, and builds file names for tracks. Writing is plain string and byte
 * appending in the order given. Reading XML goes through expat, whose callbacks drive an XmlReader
 * that collects tracks and the first error; readRocketDocument turns that error into a LoadError
 * once the parser is freed, then sorts the keys. The byte decoder checks its sizes before it
 * allocates or reads any key.
 */
#include "persistence/RocketFiles.h"

#include <expat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "persistence/LoadError.h"

namespace velloran {

namespace {

// Takes an unsigned byte so that bytes from 0x80 up fall outside each range and get encoded. '-'
// is not kept either, since it marks an encoded byte.
bool keptInName(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '/';
}

// Shifting makes the result independent of the machine's byte order: 0x01020304 is stored as 04 03
// 02 01.
void appendLittle32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The caller must guarantee four readable bytes. Each byte is widened before its shift, because a
// plain uint8_t would become a signed int and a high bit would not fit after << 24.
uint32_t little32(const uint8_t* at) {
    return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

void escapeXml(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            // A reader turns these into spaces in an attribute unless they are written as references.
            case '\t': out += "&#9;"; break;
            case '\n': out += "&#10;"; break;
            case '\r': out += "&#13;"; break;
            default: out += c;
        }
    }
}

// Numbers as the C locale writes them, short but exact for a float.
std::string floatText(float value) {
    char buffer[32];
    // Tries six digits first and stops at the first text that reads back equal, so 0.1f gives
    // "0.1". Nine significant digits are enough for any finite float; a NaN equals nothing and
    // simply ends with the nine-digit attempt.
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(buffer, nullptr) == value) break;
    }
    return buffer;
}

void sortByRow(std::vector<TrackKey>& keys) {
    // The sort must be stable: keys on one row keep their incoming order, which is what lets the
    // loop below tell the later one. Rows 8, 0, 8 become 0, 8, 8 and then 0 and the second 8.
    std::stable_sort(keys.begin(), keys.end(), [](const TrackKey& a, const TrackKey& b) { return a.row < b.row; });
    // A later key on a row replaces an earlier one.
    std::vector<TrackKey> unique;
    for (const TrackKey& key : keys) {
        if (!unique.empty() && unique.back().row == key.row) unique.back() = key;
        else unique.push_back(key);
    }
    keys = std::move(unique);
}

// State shared by the expat callbacks during one parse. The first error is kept and later elements
// are ignored, so the message names the earliest problem.
struct XmlReader {
    RocketDocument document;
    std::string error;
    bool sawSync = false;
    int depth = 0;
    // The open track, or null between tracks. It points into document.tracks, whose storage can
    // move on push_back, so it has to be set again after each push.
    NamedTrack* track = nullptr;

    static const char* attribute(const char** attributes, const char* name) {
        // Expat passes names and values alternately in one array ended by a null pointer, hence
        // the step of two.
        for (int i = 0; attributes[i]; i += 2)
            if (std::strcmp(attributes[i], name) == 0) return attributes[i + 1];
        return nullptr;
    }
    // Accepts a number only if it uses up the whole text and fits 32 bits; "12x", "" and
    // "4294967296" fail. On failure it sets error itself, so callers just return.
    bool integer(const char* text, const char* what, int32_t& out) {
        const char* end = text + std::strlen(text);
        const auto result = std::from_chars(text, end, out);
        if (result.ec == std::errc() && result.ptr == end) return true;
        error = std::string("bad ") + what + " \"" + text + "\"";
        return false;
    }
    void start(const char* name, const char** attributes) {
        // Counted even after an error, because end() decrements for each element regardless.
        ++depth;
        if (!error.empty()) return;
        if (depth == 1) {
            if (std::strcmp(name, "sync") != 0) {
                error = std::string("the document is <") + name + ">, not <sync>";
                return;
            }
            sawSync = true;
            // Without a "rows" attribute the document keeps its default.
            if (const char* rows = attribute(attributes, "rows")) integer(rows, "rows", document.rows);
            return;
        }
        // Below the root, elements are matched by name alone; their nesting inside <tracks> or
        // <bookmarks> is not checked.
        if (std::strcmp(name, "track") == 0) {
            const char* trackName = attribute(attributes, "name");
            if (!trackName || !*trackName) {
                error = "a track without a name";
                return;
            }
            document.tracks.push_back(NamedTrack{trackName, {}});
            track = &document.tracks.back();
        } else if (std::strcmp(name, "key") == 0 && track) {
            TrackKey key;
            const char* row = attribute(attributes, "row");
            const char* value = attribute(attributes, "value");
            const char* interpolation = attribute(attributes, "interpolation");
            if (!row || !value) {
                error = "a key without a row or a value in track \"" + track->name + "\"";
                return;
            }
            if (!integer(row, "row", key.row)) return;
            char* end = nullptr;
            key.value = std::strtof(value, &end);
            // Three refusals: nothing was read (""), something follows the number ("1.5x"), or the
            // result is not finite ("nan", or "1e99", which overflows a float).
            if (end == value || *end != '\0' || !std::isfinite(key.value)) {
                error = std::string("bad value \"") + value + "\"";
                return;
            }
            int32_t type = 0;
            if (interpolation && !integer(interpolation, "interpolation", type)) return;
            // The range is tested while type is still 32 bits wide; after the cast to uint8_t
            // below, 256 would pass as 0.
            if (type < 0 || type > 3 || key.row < 0) {
                error = "a key out of range at row " + std::to_string(key.row) + " of \"" + track->name + "\"";
                return;
            }
            key.interpolation = static_cast<uint8_t>(type);
            track->keys.push_back(key);
        } else if (std::strcmp(name, "bookmark") == 0) {
            int32_t row = 0;
            if (const char* at = attribute(attributes, "row"); at && integer(at, "bookmark row", row))
                document.bookmarks.push_back(row);
        }
    }
    void end(const char* name) {
        --depth;
        if (std::strcmp(name, "track") == 0) track = nullptr;
    }
};

}  // namespace

std::string encodeTrackName(std::string_view name) {
    static const char* Hex = "0123456789ABCDEF";
    std::string out;
    for (const char c : name) {
        // Without the cast a byte such as 0xC3 could be negative and index outside Hex; with it
        // the byte becomes "-C3".
        const auto byte = static_cast<unsigned char>(c);
        if (keptInName(byte)) {
            out += c;
        } else {
            out += '-';
            out += Hex[byte >> 4];
            out += Hex[byte & 15];
        }
    }
    return out;
}

std::string trackFileName(std::string_view base, std::string_view track) {
    return encodeTrackName(base) + "_" + encodeTrackName(track) + ".track";
}

bool staysInsideFolder(std::string_view relative) {
    if (relative.empty() || relative.front() == '/') return false;
    std::size_t start = 0;
    // Walks the parts between slashes and compares each as a whole, so "a/../b" is refused while
    // "..a/b" passes. With no slash left, slash is the size and start moves one past it, which
    // ends the loop.
    while (start <= relative.size()) {
        const std::size_t slash = std::min(relative.find('/', start), relative.size());
        if (relative.substr(start, slash - start) == "..") return false;
        start = slash + 1;
    }
    return true;
}

// Keys are written in the order given, without sorting. Two keys make 4 + 2 * 9 = 22 bytes.
std::vector<uint8_t> encodeTrackFile(const std::vector<TrackKey>& keys) {
    std::vector<uint8_t> out;
    out.reserve(4 + keys.size() * 9);
    appendLittle32(out, static_cast<uint32_t>(keys.size()));
    for (const TrackKey& key : keys) {
        appendLittle32(out, static_cast<uint32_t>(key.row));
        uint32_t bits = 0;
        // Copies the float's bit pattern, so the value survives exactly.
        std::memcpy(&bits, &key.value, 4);
        appendLittle32(out, bits);
        out.push_back(key.interpolation);
    }
    return out;
}

std::vector<TrackKey> decodeTrackFile(const std::vector<uint8_t>& bytes, const std::string& where) {
    if (bytes.size() < 4) throw LoadError(where + ": too short for a track file");
    const uint32_t count = little32(bytes.data());
    // Multiplied in 64 bits because a count of 0x20000000 times 9 would wrap in 32. Testing for an
    // exact fit before the vector is made also keeps a false count from causing a huge allocation.
    if (static_cast<uint64_t>(count) * 9 != bytes.size() - 4)
        throw LoadError(where + ": " + std::to_string(count) + " keys do not fit its " + std::to_string(bytes.size()) +
                        " bytes");
    std::vector<TrackKey> keys(count);
    for (uint32_t i = 0; i < count; ++i) {
        // Key i starts at 4 + 9i: row at offset 0, value at 4, interpolation at 8.
        const uint8_t* at = bytes.data() + 4 + i * 9;
        keys[i].row = static_cast<int32_t>(little32(at));
        const uint32_t bits = little32(at + 4);
        std::memcpy(&keys[i].value, &bits, 4);
        keys[i].interpolation = at[8];
        if (keys[i].interpolation > 3)
            throw LoadError(where + ": key " + std::to_string(i) + " has interpolation " +
                            std::to_string(keys[i].interpolation));
    }
    return keys;
}

std::string writeRocketDocument(const RocketDocument& document) {
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<sync rows=\"" + std::to_string(document.rows) +
                      "\">\n <tracks>\n";
    for (const NamedTrack& track : document.tracks) {
        out += "  <track name=\"";
        escapeXml(out, track.name);
        out += "\">\n";
        for (const TrackKey& key : track.keys)
            out += "   <key row=\"" + std::to_string(key.row) + "\" value=\"" + floatText(key.value) +
                   "\" interpolation=\"" + std::to_string(key.interpolation) + "\"/>\n";
        out += "  </track>\n";
    }
    out += " </tracks>\n <bookmarks>\n";
    for (const int32_t row : document.bookmarks) out += "  <bookmark row=\"" + std::to_string(row) + "\"/>\n";
    out += " </bookmarks>\n</sync>\n";
    return out;
}

RocketDocument readRocketDocument(std::string_view text, const std::string& where) {
    XmlReader reader;
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) throw LoadError(where + ": out of memory");
    XML_SetUserData(parser, &reader);
    XML_SetElementHandler(
        parser,
        [](void* data, const XML_Char* name, const XML_Char** attributes) {
            static_cast<XmlReader*>(data)->start(name, attributes);
        },
        [](void* data, const XML_Char* name) { static_cast<XmlReader*>(data)->end(name); });
    // The last argument marks the text as complete, so an element left open counts as a parse
    // error.
    const bool parsed = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
    // The message and line number come from the parser, so they are copied out before it is freed.
    std::string failure;
    if (!parsed)
        failure = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
                  std::to_string(XML_GetCurrentLineNumber(parser));
    XML_ParserFree(parser);
    // Malformed XML is reported ahead of an error the reader found, since the parse runs on to the
    // end after such an error.
    if (!parsed) throw LoadError(where + ": " + failure);
    if (!reader.error.empty()) throw LoadError(where + ": " + reader.error);
    if (!reader.sawSync) throw LoadError(where + ": not a sync tracker document");
    // Done after parsing, as the keys may stand in any order in the document.
    for (NamedTrack& track : reader.document.tracks) sortByRow(track.keys);
    return std::move(reader.document);
}

}  // namespace velloran
