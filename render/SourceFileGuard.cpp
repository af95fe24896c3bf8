/*
 * Decides, by comparing whole texts, whether a source file is reloaded, written or left alone.
 * noteDiskText handles a look at the file and decideSourceWrite a save; both work on the same
 * record, where a set outsideText is the mark that holds saves back. After a Write the record is
 * still unchanged, so noteSourceWritten has to follow.
 */
#include "render/SourceFileGuard.h"

namespace velloran {

DiskChange noteDiskText(SourceFileRecord& record, const std::string& source, const std::optional<std::string>& disk) {
    if (!disk) return DiskChange::None;
    if (*disk == source || !record.knownText) {
        noteSourceWritten(record, *disk);
        return DiskChange::None;
    }
    // Must come before the next test: noteEmbeddedText sets both known and outside text to the
    // disk's, and the mark would otherwise be cleared at the first look.
    if (record.outsideText == disk) return DiskChange::None;  // still the text the mark stands for
    if (*disk == *record.knownText) {
        record.outsideText.reset();  // changed and changed back
        return DiskChange::None;
    }
    if (source == *record.knownText) {
        noteSourceWritten(record, *disk);
        return DiskChange::Reload;
    }
    record.outsideText = disk;
    return DiskChange::Conflict;
}

SourceWrite decideSourceWrite(SourceFileRecord& record, const std::string& text,
                              const std::optional<std::string>& disk) {
    if (disk && *disk == text) {
        noteSourceWritten(record, text);
        return SourceWrite::Skip;
    }
    if (record.marked()) {
        if (disk) record.outsideText = disk;
        return SourceWrite::HoldBack;
    }
    if (!disk || !record.knownText || *disk == *record.knownText) return SourceWrite::Write;
    if (text == *record.knownText) return SourceWrite::Skip;
    record.outsideText = disk;
    return SourceWrite::HoldBack;
}

void noteSourceWritten(SourceFileRecord& record, const std::string& text) {
    record.knownText = text;
    record.outsideText.reset();
}

void noteEmbeddedText(SourceFileRecord& record, const std::string& text, const std::optional<std::string>& disk) {
    record = {};
    if (!disk) return;
    record.knownText = disk;
    if (*disk != text) record.outsideText = disk;
}

void keepProgramText(SourceFileRecord& record) {
    if (!record.outsideText) return;
    // With the disk's text as known, decideSourceWrite finds no outside change and answers Write.
    record.knownText = std::move(*record.outsideText);
    record.outsideText.reset();
}

}  // namespace velloran
