#pragma once
// What a shader program knows of one of its source files on disk, so that a save never
// overwrites a change another program made to the file unseen, and the program's own writes
// are never taken for such a change. Runtime state only: never saved, never copied.
//
// The rules, on the file's text as it is now ("disk"), the program's text ("source") and the
// text the program last read from or wrote to the file ("known"):
//   looking at the file (noteDiskText):
//     disk equals source                 -> nothing to do; known = disk (also our own writes)
//     known unknown                      -> known = disk (first look)
//     marked with this very text         -> nothing new
//     disk equals known                  -> nothing changed on disk
//     source equals known (no edits)     -> Reload: the program takes the disk's text
//     otherwise                          -> Conflict: a lasting mark until the user chooses
//   saving (decideSourceWrite):
//     disk equals the text to write      -> Skip (nothing to write)
//     marked                             -> HoldBack until the user chooses
//     file missing, known unknown, or disk equals known -> Write
//     the text equals known (no edits)   -> Skip: the change on disk stays
//     otherwise                          -> HoldBack, and the file is marked

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace velloran {

struct SourceFileRecord {
    std::optional<std::string> knownText;    // as last read or written by the program; none: unknown
    std::optional<std::string> outsideText;  // the conflicting text on disk awaiting the user's choice
    // The file's time and size when last looked at, so that an unchanged file is not read again.
    std::optional<std::filesystem::file_time_type> stamp;
    std::uintmax_t size = 0;

    bool marked() const { return outsideText.has_value(); }
};

enum class DiskChange { None, Reload, Conflict };
// Updates the record for the file's current text (none: missing or unreadable, which changes
// nothing). Reload: the caller gives the program the disk's text. Conflict is returned once,
// when the mark is set or its text changes.
DiskChange noteDiskText(SourceFileRecord& record, const std::string& source, const std::optional<std::string>& disk);

enum class SourceWrite { Write, Skip, HoldBack };
// Whether a save writes `text` over the file whose current text is `disk`; marks the record
// when it holds the save back.
SourceWrite decideSourceWrite(SourceFileRecord& record, const std::string& text,
                              const std::optional<std::string>& disk);

// The program wrote `text` to the file, or took it from there: it is what the file holds.
void noteSourceWritten(SourceFileRecord& record, const std::string& text);

// The program's text came from a project that embeds it (a complete or binary project), and
// `disk` is what the file holds now (none: missing). A file that differs is marked: neither
// text is newer for sure (another program may have changed the file since the project was
// saved, or the project may hold edits never written to it), so saves hold it back until the
// user chooses.
void noteEmbeddedText(SourceFileRecord& record, const std::string& text, const std::optional<std::string>& disk);

// "Keep mine": the user has seen the change on disk; the next save may write over it.
void keepProgramText(SourceFileRecord& record);

}  // namespace velloran
