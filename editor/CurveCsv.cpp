/*
 * Converts a list of control points to CSV rows and back, and keeps them in a file named after the
 * variable. Export checks the name, formats the rows in memory and then writes them in one go.
 * Import checks the name the same way, loads the whole file and has a cursor-based reader parse it
 * row by row; the list is touched only once every row has been accepted. Success and failure alike
 * pass through one helper that sets the status and hands the text back.
 */
#include "editor/CurveCsv.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "session/Status.h"

namespace velloran {

namespace {

#ifdef NAME_MAX
constexpr std::size_t FileNameMax = NAME_MAX;
#else
constexpr std::size_t FileNameMax = 255;
#endif

constexpr std::string_view CsvFolder = "resources/";
constexpr std::string_view CsvSuffix = ".csv";

// Returns its text so that callers can report and return in one expression. Severity defaults to
// Error, so a success has to pass Info itself.
std::string report(std::string message, MessageSeverity severity = MessageSeverity::Error) {
    setStatus(message, severity, MessageSource::Import);
    return message;
}

std::string refusedName(std::string_view variableName) {
    return "Cannot use \"" + std::string(variableName) + "\" as a CSV file name in " + std::string(CsvFolder);
}

// A carriage return needs quotes too, because the reader drops one that ends an unquoted field.
bool needsQuotes(std::string_view field) { return field.find_first_of(",\"\r\n") != std::string_view::npos; }

void appendField(std::string& line, std::string_view field) {
    if (!needsQuotes(field)) {
        line += field;
        return;
    }
    line += '"';
    for (const char c : field) {
        // Doubles an inner quote: a"b is stored as "a""b".
        if (c == '"') line += '"';
        line += c;
    }
    line += '"';
}

// The line feed is left out because it ends a row; the carriage return is in so that an empty line
// ending in CR LF counts as blank.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// One row after another; `line` is the file's line the cursor is on.
class CsvReader {
public:
    // Keeps only a view, so the bytes must outlive the reader.
    CsvReader(std::string_view bytes, bool textMode) : bytes_(bytes), textMode_(textMode) {}

    CsvPoints read() {
        CsvPoints out;
        while (skipBlankLines()) {
            // Taken before the row is read, since a quoted text with line breaks moves line_ on;
            // an error then names the line the row starts on.
            const std::size_t rowLine = line_;
            ControlPoint point;
            if (std::optional<std::string> why = readRow(point)) {
                out.error = "line " + std::to_string(rowLine) + ": " + *why;
                out.points.clear();
                return out;
            }
            out.points.push_back(std::move(point));
        }
        std::stable_sort(out.points.begin(), out.points.end(),
                         [](const ControlPoint& a, const ControlPoint& b) { return a.beat < b.beat; });
        return out;
    }

private:
    bool atEnd() const { return pos_ >= bytes_.size(); }
    bool atLineEnd() const { return atEnd() || bytes_[pos_] == '\n'; }

    // Moves past the line end the cursor is on, if any.
    void endLine() {
        if (atEnd()) return;
        ++pos_;
        ++line_;
    }

    // Skips lines holding only blanks; false at the end of the file.
    bool skipBlankLines() {
        while (!atEnd()) {
            std::size_t end = pos_;
            while (end < bytes_.size() && isBlank(bytes_[end])) ++end;
            if (end < bytes_.size() && bytes_[end] != '\n') return true;
            pos_ = end;
            endLine();
        }
        return false;
    }

    // The rest of the line up to a comma (when `stopAtComma`) or the line end; a carriage return
    // just before the line feed belongs to the line end.
    std::string_view unquoted(bool stopAtComma) {
        const std::size_t start = pos_;
        while (!atLineEnd() && !(stopAtComma && bytes_[pos_] == ',')) ++pos_;
        std::string_view field = bytes_.substr(start, pos_ - start);
        if (atLineEnd() && !field.empty() && field.back() == '\r') field.remove_suffix(1);
        return field;
    }

    // A field in double quotes, the cursor on its opening quote; none when it is not closed.
    std::optional<std::string> quoted() {
        std::string field;
        ++pos_;
        while (!atEnd()) {
            const char c = bytes_[pos_++];
            if (c == '"') {
                // A quote not followed by another closes the field and leaves the cursor just past
                // it. Of a pair, the second is skipped and one is appended.
                if (atEnd() || bytes_[pos_] != '"') return field;
                ++pos_;
            } else if (c == '\n') {
                // Line breaks inside quotes still count, so that later errors name the right line.
                ++line_;
            }
            field += c;
        }
        return std::nullopt;
    }

    // The next field: its text, or why it cannot be read.
    std::optional<std::string> field(bool stopAtComma, std::string& why) {
        if (atEnd() || bytes_[pos_] != '"') return std::string(unquoted(stopAtComma));
        std::optional<std::string> text = quoted();
        if (!text) {
            why = "a quoted field is not closed";
            return std::nullopt;
        }
        return text;
    }

    static std::optional<float> number(std::string_view text) {
        const std::string field(trimmed(text));
        if (field.empty()) return std::nullopt;
        char* end = nullptr;
        const float value = std::strtof(field.c_str(), &end);
        // The whole field must be consumed, which refuses "1.5x"; the finite test refuses "inf",
        // "nan" and an overflowing "1e99".
        if (end != field.c_str() + field.size() || !std::isfinite(value)) return std::nullopt;
        return value;
    }

    static std::string notANumber(std::string_view what, std::string_view text) {
        return std::string(what) + " \"" + std::string(text) + "\" is not a number";
    }

    // Reads one row into `point`; returns why it cannot be read, or nothing.
    std::optional<std::string> readRow(ControlPoint& point) {
        std::string why;
        const std::optional<std::string> beat = field(true, why);
        if (!beat) return why;
        if (atLineEnd()) return "no comma after the beat";
        if (bytes_[pos_] != ',') return "text after the closing quote";
        ++pos_;
        const std::optional<float> beatValue = number(*beat);
        if (!beatValue) return notANumber("the beat", trimmed(*beat));
        point.beat = *beatValue;

        // Unquoted texts keep their commas, as files written before quoting have them.
        const bool quotedSecond = !atEnd() && bytes_[pos_] == '"';
        // In text mode the row 1,a,b gives the text a,b; in value mode the field ends at the
        // second comma and the row is refused below.
        const std::optional<std::string> second = field(!textMode_, why);
        if (!second) return why;
        // Blanks after the closing quote are allowed, which also passes over the carriage return
        // of a CR LF.
        if (quotedSecond) {
            while (!atLineEnd() && isBlank(bytes_[pos_])) ++pos_;
            if (!atLineEnd()) return "text after the closing quote";
        } else if (!atLineEnd()) {
            return "more than two fields";
        }
        endLine();
        if (textMode_) {
            point.text = *second;
            return std::nullopt;
        }
        const std::optional<float> value = number(*second);
        if (!value) return notANumber("the value", trimmed(*second));
        point.value = *value;
        return std::nullopt;
    }

    std::string_view bytes_;
    bool textMode_;
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
};

}  // namespace

std::optional<std::string> csvPathFor(std::string_view variableName) {
    // The explicit length 3 keeps the NUL in the searched set; without it the view would end
    // before the NUL.
    if (variableName.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) return std::nullopt;
    if (variableName == "..") return std::nullopt;
    // With a limit of 255 the name may take 251 bytes, as the suffix uses 4.
    if (variableName.size() + CsvSuffix.size() > FileNameMax) return std::nullopt;
    return std::string(CsvFolder) + std::string(variableName) + std::string(CsvSuffix);
}

CsvText formatControlPointsCsv(const ControlPointList& list, bool textMode) {
    CsvText out;
    // Room for the longest finite float "%f" can print: sign, 39 digits, point, 6 decimals and the
    // NUL make 48.
    char number[64];
    for (const ControlPoint& point : list.points) {
        std::string line;
        std::snprintf(number, sizeof number, "%f", point.beat);
        line += number;
        line += ',';
        if (textMode) {
            appendField(line, point.text);
        } else {
            std::snprintf(number, sizeof number, "%f", point.value);
            line += number;
        }
        line += '\n';
        // The row 1.000000,2.000000 takes 18 bytes with its line feed: 5555 of them make 99990 and
        // one more would reach 100008, so the loop ends there. Stopping rather than skipping keeps
        // the written rows an unbroken start of the list.
        if (out.bytes.size() + line.size() > CsvExportLimit) break;
        out.bytes += line;
        ++out.pointsWritten;
    }
    return out;
}

CsvPoints parseControlPointsCsv(std::string_view bytes, bool textMode) { return CsvReader(bytes, textMode).read(); }

std::string exportControlPoints(const ControlPointList& list, std::string_view variableName, bool textMode) {
    const std::optional<std::string> path = csvPathFor(variableName);
    if (!path) return report(refusedName(variableName));
    const CsvText text = formatControlPointsCsv(list, textMode);
    std::ofstream file(*path, std::ios::binary | std::ios::trunc);
    if (file) file.write(text.bytes.data(), static_cast<std::streamsize>(text.bytes.size()));
    // Flushing here brings a failed write to light while it can still be reported; the destructor
    // would swallow it.
    if (!file || !file.flush()) return report(*path + " could not be written");
    if (text.pointsWritten < list.points.size()) {
        return report(*path + " written, stopped at " + std::to_string(CsvExportLimit) + " bytes: " +
                      std::to_string(text.pointsWritten) + " of " + std::to_string(list.points.size()) + " points");
    }
    return report(*path + " written", MessageSeverity::Info);
}

CsvImport importControlPoints(ControlPointList& list, std::string_view variableName, bool textMode) {
    const std::optional<std::string> path = csvPathFor(variableName);
    if (!path) return {false, report(refusedName(variableName))};
    std::ifstream file(*path, std::ios::binary);
    std::string bytes;
    if (file) bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // A missing file leaves bytes empty and so is reported like an empty one. A file of blank
    // lines gets past this, parses to no points and empties the list.
    if (bytes.empty()) return {false, report(*path + " not found!")};
    CsvPoints parsed = parseControlPointsCsv(bytes, textMode);
    if (parsed.error) return {false, report(*path + ": " + *parsed.error + "; nothing was imported")};
    list.points = std::move(parsed.points);
    return {true, report(*path + " imported", MessageSeverity::Info)};
}

}  // namespace velloran
