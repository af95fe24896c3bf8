#pragma once
// A variable's control points as a CSV file "resources/<variable name>.csv": one row per point,
// "beat,value" (value mode) or "beat,text" (text mode).
//
// A field holding a comma, a double quote or a line break is written in double quotes, with
// each double quote inside doubled (RFC 4180). Reading takes quoted fields and the unquoted
// rows of files written before quoting alike: in an unquoted text every further comma belongs
// to the text, as it always did.
//
// Both operations report through the status text and also return that message.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "timeline/ControlPoint.h"

namespace velloran {

// Export writes at most this many bytes (whole rows only).
inline constexpr std::size_t CsvExportLimit = 100000;

// "resources/<name>.csv", or none when the name would leave "resources/" (a path separator,
// "..") or make a file name longer than the platform allows.
std::optional<std::string> csvPathFor(std::string_view variableName);

struct CsvText {
    std::string bytes;
    std::size_t pointsWritten = 0;  // fewer than the list's points when the limit stopped it
};
// The file's bytes for a list: "%f,%f\n" or "%f,<text>\n" per point (the text quoted when it
// needs it), stopping before the row that would pass CsvExportLimit.
CsvText formatControlPointsCsv(const ControlPointList& list, bool textMode);

struct CsvPoints {
    std::vector<ControlPoint> points;  // sorted by beat; rows of equal beats keep their order
    // "line N: why" for the first row that cannot be read (N counts the file's lines from 1);
    // the points are then empty, since half a file is not the curve the user wrote.
    std::optional<std::string> error;
};
// Reads the bytes of a file. Rows end at a line feed (a carriage return before it is part of
// the line end) or at the end of the file; blank lines are skipped. Beats and values are
// numbers, blanks around them allowed.
CsvPoints parseControlPointsCsv(std::string_view bytes, bool textMode);

// Writes the list's file; status "<path> written" (or why not).
std::string exportControlPoints(const ControlPointList& list, std::string_view variableName, bool textMode);

struct CsvImport {
    bool imported = false;  // the list's points were replaced
    std::string message;    // the status text
};
// Replaces the list's points by the file's (mode and repeat stay): "<path> imported". A missing
// or empty file ("<path> not found!") or a row that cannot be read ("<path>: line N: why;
// nothing was imported") leaves the list as it was.
CsvImport importControlPoints(ControlPointList& list, std::string_view variableName, bool textMode);

}  // namespace velloran
