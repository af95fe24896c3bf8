#pragma once
// Notices from loading and drawing go to standard error, one line each, so standard output
// carries only what a program produces (velloran-tool's report, the player's start-up lines).
// Each is also posted to the message log (platform/Messages.h), with the source and file name of
// the innermost MessageScope, so the editor can list it.

#include <string_view>

#include "platform/Messages.h"

namespace velloran {

// A problem noticed without failing (a missing file, a reference matching nothing). Always shown;
// a warning in the log.
void notice(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Something that failed (malformed input, a soundtrack that does not decode). Always shown; an
// error in the log.
void errorNotice(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Progress while loading ("Loading file ..."); shown while shell().progressNotices is set, always
// logged as information.
void progressNotice(const char* format, ...) __attribute__((format(printf, 1, 2)));
// One line of `text` on standard error and in the log with the given severity and source (the
// scope's file name still goes in front).
void diagnostic(MessageSeverity severity, MessageSource source, std::string_view text);

}  // namespace velloran
