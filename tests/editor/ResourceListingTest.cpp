// The file pickers' rules without a window: which files of "resources" are listed, in which
// order, and which picked names are refused.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "editor/ResourceListing.h"
#include "tests/support/TestSupport.h"

namespace velloran {
namespace {

namespace fs = std::filesystem;

// Checks the three rules behind a file picker on plain strings and a scratch folder: listing a
// folder, matching an extension, and refusing a typed name. Listing filters by extension and
// sorts; refusal looks at the name alone, without asking whether the file exists.
TEST(ResourceListing, ListsRegularFilesWithTheExtensionsCaseSensitivelyInByteOrder) {
    test::ScratchDir dir;
    for (const char* name :
         {"b.wav", "a.WAV", "c.Wav", "Z.wav", "notes.txt", "wav", ".wav", "x.wav.bak", "\xc3\xa9.wav"})
        test::writeFile(dir.file(name), "x");
    fs::create_directory(dir.path() / "folder.wav");  // a directory named like a file

    constexpr std::array<std::string_view, 2> wav{"wav", "WAV"};
    // Of the nine files five pass. "c.Wav" matches neither spelling, "wav" has no dot, and
    // "notes.txt" and "x.wav.bak" end in something else.
    EXPECT_EQ(listResourceNames(dir.path(), wav),
              (std::vector<std::string>{".wav", "Z.wav", "a.WAV", "b.wav", "\xc3\xa9.wav"}))
        << "byte order: the dot, then capitals, bytes above 127 last; \".wav\" ends in \".wav\"";

    const std::vector<std::string> all = listResourceNames(dir.path(), {});
    EXPECT_EQ(all.size(), 9u) << "no extensions: every regular file, still no directory";
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));

    EXPECT_TRUE(listResourceNames(dir.path() / "missing", wav).empty()) << "a missing folder lists nothing";
}

// The dot must stand right before the extension: "a.xpng" ends in "png" but is not listed, and
// "dir.v1.jpg" is judged by its last part.
TEST(ResourceListing, ExtensionMatchesNeedTheDot) {
    constexpr std::array<std::string_view, 3> images{"png", "jpg", "jpeg"};
    struct Case {
        const char* name;
        bool listed;
    } cases[] = {
        {"a.png", true}, {"a.jpeg", true},  {"a.PNG", false},     {"apng", false},
        {"png", false},  {"a.xpng", false}, {"a.png.txt", false}, {"dir.v1.jpg", true},
    };
    for (const Case& c : cases) EXPECT_EQ(hasListedExtension(c.name, images), c.listed) << c.name;
}

// A refusal comes back as an optional message. Two dots count just as a whole path part, so
// "..hidden.wav" passes, while backslashes and drive letters are refused on every platform.
TEST(ResourceListing, NamesThatLeaveTheFolderAreRefused) {
    struct Case {
        const char* name;
        bool refused;
    } cases[] = {
        {"", false},  // not refused: the picker does nothing with it
        {"hit.wav", false},
        {"sub/hit.wav", false},
        {"..hidden.wav", false},
        {"../content.dat.json", true},
        {"sub/../../x.wav", true},
        {"..\\x.wav", true},
        {"/etc/passwd", true},
        {"\\server\\x.wav", true},
        {"C:x.wav", true},
        {"..", true},
    };
    for (const Case& c : cases) {
        const auto refusal = pickedNameRefusal(c.name);
        EXPECT_EQ(refusal.has_value(), c.refused) << "'" << c.name << "'";
        // The message must quote the name, so the user can see what was refused.
        if (refusal) EXPECT_NE(refusal->find(c.name), std::string::npos) << *refusal;
    }
    EXPECT_EQ(pickedResourcePath("resources", "sub/hit.wav"), "resources/sub/hit.wav");
}

}  // namespace
}  // namespace velloran
