/*
 * Walks a parsed document recursively and gathers a line of text for each null or out-of-range
 * floating value met as a member or element. The path grows on the way down, and the first object
 * inside an array becomes the owner that prefixes everything below it. The document is only read,
 * and the lines come out in walk order.
 */
#include "persistence/JsonNumbers.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "persistence/JsonValue.h"

namespace velloran {

namespace {

// Members in places where the project stores a number; a null elsewhere (a reference left
// empty by hand) is not a number the loader reads.
bool holdsNumber(const JsonValue& value) {
    return value.kind() == JsonValue::Kind::Null || value.kind() == JsonValue::Kind::Floating;
}

// Returns an empty string when the value is fine. Integral values never get here, since 32 bits
// always fit a float's range.
std::string numberProblem(const JsonValue& value) {
    if (value.kind() == JsonValue::Kind::Null) return "is null (read as 0)";
    const double number = value.toFloat();
    // Tested before the range, because a comparison with NaN is false and would let it be reported
    // as too large.
    if (std::isnan(number)) return "is not a number";
    if (std::fabs(number) <= std::numeric_limits<float>::max()) return {};
    char text[64];
    std::snprintf(text, sizeof text, "is %g, too large for a float (read as infinity)", number);
    return text;
}

// The object's own name, when it has one, to tell the reader which object the path is in.
std::string nameOf(const JsonValue& value) {
    // On a value that is not an object, find gives null each time, so the result is empty.
    const JsonValue* name = value.find("name");
    if (name && name->kind() == JsonValue::Kind::String) return name->toText();
    const JsonValue* file = value.find("fragment_shader_filename");
    if (file && file->kind() == JsonValue::Kind::String) return file->toText();
    const JsonValue* filename = value.find("filename");
    if (filename && filename->kind() == JsonValue::Kind::String) return filename->toText();
    return {};
}

// A non-empty `owner` already ends in ": ", so path and problem are simply appended. Strings,
// booleans and integers match neither branch and end the recursion.
void scan(const JsonValue& value, const std::string& owner, const std::string& path, std::vector<std::string>& out) {
    if (value.kind() == JsonValue::Kind::Object) {
        for (const auto& [key, member] : value.members()) {
            const std::string at = path.empty() ? key : path + "." + key;
            if (holdsNumber(member)) {
                const std::string problem = numberProblem(member);
                if (!problem.empty()) out.push_back(owner + at + " " + problem);
            } else {
                scan(member, owner, at, out);
            }
        }
    } else if (value.kind() == JsonValue::Kind::Array) {
        const JsonValue::ArrayList& elements = value.elements();
        for (std::size_t i = 0; i < elements.size(); ++i) {
            const JsonValue& element = elements[i];
            const std::string at = path + "[" + std::to_string(i) + "]";
            if (holdsNumber(element)) {
                const std::string problem = numberProblem(element);
                if (!problem.empty()) out.push_back(owner + at + " " + problem);
                continue;
            }
            // A collection's element starts a new owner: "events[3] "cube": end_beat".
            const std::string name = owner.empty() ? nameOf(element) : std::string();
            // With `at` "events[3]" and name "cube", the owner becomes `events[3] "cube": ` and
            // the path restarts empty. Arrays deeper inside keep that owner and only extend the
            // path.
            if (owner.empty() && element.kind() == JsonValue::Kind::Object)
                scan(element, at + (name.empty() ? "" : " \"" + name + "\"") + ": ", "", out);
            else scan(element, owner, at, out);
        }
    }
}

}  // namespace

std::vector<std::string> findUnreadableNumbers(const JsonValue& document) {
    std::vector<std::string> problems;
    scan(document, "", "", problems);
    return problems;
}

}  // namespace velloran
