// What a program does when one of its source files changes on disk, and whether a save may
// write over it: the decisions alone, without files or GL.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "render/SourceFileGuard.h"

namespace velloran {
namespace {

using Text = std::optional<std::string>;

// Builds the record a case starts from: the disk text the program last took as known, and the
// outside change that still waits for a choice, if there is one. std::nullopt means there is no
// such text, which is not the same as an empty one.
SourceFileRecord recordOf(Text known, Text outside = std::nullopt) {
    SourceFileRecord record;
    record.knownText = std::move(known);
    record.outsideText = std::move(outside);
    return record;
}

// Three texts are compared: the known one, the program's and the disk's. With known "a" and disk
// "c", an unedited "a" gives Reload and known moves to "c", while an edited "b" gives Conflict,
// known stays "a" and "c" is kept as the outside text. That kept text is why a second look at "c"
// is silent but "d" is reported.
TEST(SourceFileGuard, LookingAtTheFileReloadsOnlyWithoutUnsavedEditsAndNeverReportsOurOwnText) {
    struct Case {
        const char* name;
        SourceFileRecord record;
        std::string source;
        Text disk;
        DiskChange change;
        Text known;  // afterwards
        bool marked;
    };
    const Case cases[] = {
        {"unchanged file", recordOf("a"), "a", "a", DiskChange::None, "a", false},
        {"our own save of an edit", recordOf("a"), "b", "b", DiskChange::None, "b", false},
        {"a change without edits reloads", recordOf("a"), "a", "c", DiskChange::Reload, "c", false},
        {"a change over unsaved edits is marked", recordOf("a"), "b", "c", DiskChange::Conflict, "a", true},
        {"the same mark is not reported again", recordOf("a", "c"), "b", "c", DiskChange::None, "a", true},
        {"another change over the mark is", recordOf("a", "c"), "b", "d", DiskChange::Conflict, "a", true},
        {"a change undone on disk clears the mark", recordOf("a", "c"), "b", "a", DiskChange::None, "a", false},
        {"the disk now holds our text: resolved", recordOf("a", "c"), "b", "b", DiskChange::None, "b", false},
        {"first look takes the disk as known", recordOf(std::nullopt), "b", "c", DiskChange::None, "c", false},
        {"a deleted file changes nothing", recordOf("a"), "b", std::nullopt, DiskChange::None, "a", false},
    };
    // Each case is copied because noteDiskText changes the record and the table is const.
    for (Case c : cases) {
        EXPECT_EQ(noteDiskText(c.record, c.source, c.disk), c.change) << c.name;
        EXPECT_EQ(c.record.knownText, c.known) << c.name;
        EXPECT_EQ(c.record.marked(), c.marked) << c.name;
        if (c.marked) EXPECT_EQ(c.record.outsideText, c.disk) << c.name;
    }
}

// Skip leaves the record unmarked and HoldBack leaves it marked. With known "a" and disk "c", the
// text "a" is skipped, as the program has no edits of its own to save, while "b" is held back. A
// missing file gives Write, since there is nothing to write over.
TEST(SourceFileGuard, ASaveNeverWritesOverAChangeTheUserHasNotSeen) {
    struct Case {
        const char* name;
        SourceFileRecord record;
        std::string text;
        Text disk;
        SourceWrite write;
        bool marked;  // afterwards
    };
    const Case cases[] = {
        {"an edit over the file as known", recordOf("a"), "b", "a", SourceWrite::Write, false},
        {"a new file", recordOf(std::nullopt), "b", std::nullopt, SourceWrite::Write, false},
        {"a file deleted meanwhile is written again", recordOf("a"), "b", std::nullopt, SourceWrite::Write, false},
        {"nothing known of an existing file", recordOf(std::nullopt), "b", "c", SourceWrite::Write, false},
        {"the disk already holds the text", recordOf("a", "b"), "b", "b", SourceWrite::Skip, false},
        {"no edits, changed on disk: the change stays", recordOf("a"), "a", "c", SourceWrite::Skip, false},
        {"edits and a change not yet seen", recordOf("a"), "b", "c", SourceWrite::HoldBack, true},
        {"a marked file waits for the choice", recordOf("a", "c"), "b", "c", SourceWrite::HoldBack, true},
    };
    for (Case c : cases) {
        EXPECT_EQ(decideSourceWrite(c.record, c.text, c.disk), c.write) << c.name;
        EXPECT_EQ(c.record.marked(), c.marked) << c.name;
    }
}

TEST(SourceFileGuard, KeepMineLetsTheNextSaveWriteUntilTheFileChangesAgain) {
    SourceFileRecord record = recordOf("a");
    EXPECT_EQ(noteDiskText(record, "mine", "theirs"), DiskChange::Conflict);
    EXPECT_EQ(decideSourceWrite(record, "mine", "theirs"), SourceWrite::HoldBack);
    // Clears the mark and accepts the outside text as seen, so the same "theirs" that was held
    // back above now gives Write.
    keepProgramText(record);
    EXPECT_FALSE(record.marked());
    EXPECT_EQ(decideSourceWrite(record, "mine", "theirs"), SourceWrite::Write);
    // The permission covers that one text: a disk that holds "third" instead is held back until
    // there is a new choice.
    EXPECT_EQ(decideSourceWrite(record, "mine", "third"), SourceWrite::HoldBack) << "a later change is unseen again";
}

}  // namespace
}  // namespace velloran
