#pragma once
// Notices from loading and drawing go to standard error, one line each, so standard output
// carries only what a program produces (velloran-tool's report, the player's start-up lines).

namespace velloran {

// A problem noticed without failing (a missing file, a reference matching nothing). Always shown.
void notice(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Progress while loading ("Loading file ..."); shown while shell().progressNotices is set.
void progressNotice(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace velloran
