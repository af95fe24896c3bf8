#pragma once
// A variable's control points as a CSV file "resources/<variable name>.csv": one line per point,
// "beat,value" (value mode) or "beat,text" (text mode), no quoting. The text form of the
// files is kept as it always was, so files written by hand or by older projects import the same.
//
// Both operations report through the status text and also return that message.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "timeline/ControlPoint.h"

namespace velloran {

// Export writes at most this many bytes (whole lines only).
inline constexpr std::size_t CsvExportLimit = 100000;
// Import keeps at most this many bytes of each field (a 1000-byte field with its terminator).
inline constexpr std::size_t CsvFieldLimit = 999;

// "resources/<name>.csv", or none when the name would leave "resources/" (a path separator,
// "..") or make a file name longer than the platform allows.
std::optional<std::string> csvPathFor(std::string_view variableName);

struct CsvText {
    std::string bytes;
    std::size_t pointsWritten = 0;  // fewer than the list's points when the limit stopped it
};
// The file's bytes for a list: "%f,%f\n" or "%f,<text>\n" per point, stopping before the line
// that would pass CsvExportLimit.
CsvText formatControlPointsCsv(const ControlPointList& list, bool textMode);

struct CsvPoints {
    std::vector<ControlPoint> points;
    bool fieldCut = false;  // some field was longer than CsvFieldLimit and lost its end
};
// Reads the bytes of a file: a line ends at the first line feed after its first comma; a line
// feed before any comma is dropped, so the text around it joins one first field; further commas
// belong to the second field; carriage returns are dropped except in a text-mode second field;
// a last line without a line feed is ignored. Each field converts like atof.
CsvPoints parseControlPointsCsv(std::string_view bytes, bool textMode);

// Writes the list's file; status "<path> written" (or why not).
std::string exportControlPoints(const ControlPointList& list, std::string_view variableName, bool textMode);
// Replaces the list's points by the file's (mode and repeat stay); a missing or empty file
// leaves them: status "<path> not found!". Otherwise "<path> imported".
std::string importControlPoints(ControlPointList& list, std::string_view variableName, bool textMode);

}  // namespace velloran
