#include "editor/CurveCsv.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "app/Status.h"

namespace velloran {

namespace {

#ifdef NAME_MAX
constexpr std::size_t FileNameMax = NAME_MAX;
#else
constexpr std::size_t FileNameMax = 255;
#endif

constexpr std::string_view CsvFolder = "resources/";
constexpr std::string_view CsvSuffix = ".csv";

std::string report(std::string message) {
    setStatus(message);
    return message;
}

std::string refusedName(std::string_view variableName) {
    return "Cannot use \"" + std::string(variableName) + "\" as a CSV file name in " + std::string(CsvFolder);
}

float toFloat(const std::string& field) { return std::strtof(field.c_str(), nullptr); }

}  // namespace

std::optional<std::string> csvPathFor(std::string_view variableName) {
    if (variableName.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) return std::nullopt;
    if (variableName == "..") return std::nullopt;
    if (variableName.size() + CsvSuffix.size() > FileNameMax) return std::nullopt;
    return std::string(CsvFolder) + std::string(variableName) + std::string(CsvSuffix);
}

CsvText formatControlPointsCsv(const ControlPointList& list, bool textMode) {
    CsvText out;
    char number[64];
    for (const ControlPoint& point : list.points) {
        std::string line;
        std::snprintf(number, sizeof number, "%f", point.beat);
        line += number;
        line += ',';
        if (textMode) {
            line += point.text;
        } else {
            std::snprintf(number, sizeof number, "%f", point.value);
            line += number;
        }
        line += '\n';
        if (out.bytes.size() + line.size() > CsvExportLimit) break;
        out.bytes += line;
        ++out.pointsWritten;
    }
    return out;
}

CsvPoints parseControlPointsCsv(std::string_view bytes, bool textMode) {
    CsvPoints out;
    std::string first, second;
    bool inSecond = false;
    auto keep = [&](std::string& field, char c) {
        if (field.size() < CsvFieldLimit) field += c;
        else out.fieldCut = true;
    };
    for (const char c : bytes) {
        if (c == '\n') {
            if (!inSecond) continue;  // no comma yet: the line goes on
            ControlPoint point;
            point.beat = toFloat(first);
            if (textMode) point.text = second;
            else point.value = toFloat(second);
            out.points.push_back(std::move(point));
            first.clear();
            second.clear();
            inSecond = false;
        } else if (c == '\r' && !(inSecond && textMode)) {
            continue;
        } else if (c == ',' && !inSecond) {
            inSecond = true;
        } else {
            keep(inSecond ? second : first, c);
        }
    }
    return out;
}

std::string exportControlPoints(const ControlPointList& list, std::string_view variableName, bool textMode) {
    const std::optional<std::string> path = csvPathFor(variableName);
    if (!path) return report(refusedName(variableName));
    const CsvText text = formatControlPointsCsv(list, textMode);
    std::ofstream file(*path, std::ios::binary | std::ios::trunc);
    if (file) file.write(text.bytes.data(), static_cast<std::streamsize>(text.bytes.size()));
    if (!file || !file.flush()) return report(*path + " could not be written");
    if (text.pointsWritten < list.points.size()) {
        return report(*path + " written, stopped at " + std::to_string(CsvExportLimit) + " bytes: " +
                      std::to_string(text.pointsWritten) + " of " + std::to_string(list.points.size()) + " points");
    }
    return report(*path + " written");
}

std::string importControlPoints(ControlPointList& list, std::string_view variableName, bool textMode) {
    const std::optional<std::string> path = csvPathFor(variableName);
    if (!path) return report(refusedName(variableName));
    std::ifstream file(*path, std::ios::binary);
    std::string bytes;
    if (file) bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (bytes.empty()) return report(*path + " not found!");
    CsvPoints parsed = parseControlPointsCsv(bytes, textMode);
    list.points = std::move(parsed.points);
    if (parsed.fieldCut) {
        return report(*path + " imported, fields longer than " + std::to_string(CsvFieldLimit) +
                      " bytes were cut");
    }
    return report(*path + " imported");
}

}  // namespace velloran
