/*
 * Splits a driver's build log into lines and tries each against three location formats in turn,
 * all built on a small cursor scanner. readNumber and expect move a shared position forward, and a
 * format gives up with no result at its first mismatch. A line no format accepts is kept whole.
 * takeSharedSourceLine is a separate step that callers apply to a parsed message.
 */
#include "render/ShaderErrors.h"

#include <cctype>
#include <optional>

#include "render/ShaderProgram.h"

namespace velloran {

namespace {

// Reads a run of decimal digits at `at`; advances past it.
std::optional<int> readNumber(std::string_view text, std::size_t& at) {
    const std::size_t begin = at;
    long value = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
        // Further digits are skipped once the value reaches 100000000, so the result is at most
        // 999999999 and fits an int; the position still passes the whole run.
        if (value < 100000000) value = value * 10 + (text[at] - '0');
        ++at;
    }
    if (at == begin) return std::nullopt;
    return static_cast<int>(value);
}

bool expect(std::string_view text, std::size_t& at, std::string_view what) {
    // The position moves only on a match, so amdMessage can try a second prefix from the same
    // place.
    if (text.substr(at, what.size()) != what) return false;
    at += what.size();
    return true;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// The prefix must be given in lower case, as only the text is folded.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// Mesa: "0:12(5): text".
std::optional<ShaderMessage> mesaMessage(std::string_view line) {
    std::size_t at = 0;
    const auto source = readNumber(line, at);
    if (!source || !expect(line, at, ":")) return std::nullopt;
    const auto number = readNumber(line, at);
    // The column in parentheses must be present but its value is dropped.
    if (!number || !expect(line, at, "(") || !readNumber(line, at) || !expect(line, at, "):")) return std::nullopt;
    return ShaderMessage{*source, *number, std::string(trimmed(line.substr(at)))};
}

// NVIDIA: "0(12) : text".
std::optional<ShaderMessage> nvidiaMessage(std::string_view line) {
    std::size_t at = 0;
    const auto source = readNumber(line, at);
    if (!source || !expect(line, at, "(")) return std::nullopt;
    const auto number = readNumber(line, at);
    if (!number || !expect(line, at, ")")) return std::nullopt;
    while (at < line.size() && line[at] == ' ') ++at;
    if (!expect(line, at, ":")) return std::nullopt;
    return ShaderMessage{*source, *number, std::string(trimmed(line.substr(at)))};
}

// AMD and others: "ERROR: 0:12: text" or "WARNING: 0:12: text".
std::optional<ShaderMessage> amdMessage(std::string_view line) {
    std::size_t at = 0;
    std::string_view severity;
    if (expect(line, at, "ERROR: ")) severity = "ERROR: ";
    else if (expect(line, at, "WARNING: ")) severity = "WARNING: ";
    else return std::nullopt;
    const auto source = readNumber(line, at);
    if (!source || !expect(line, at, ":")) return std::nullopt;
    const auto number = readNumber(line, at);
    if (!number || !expect(line, at, ":")) return std::nullopt;
    // The severity goes back in front of the text because parseShaderLog recognises warnings by
    // how the text begins.
    return ShaderMessage{*source, *number, std::string(severity) + std::string(trimmed(line.substr(at)))};
}

}  // namespace

bool takeSharedSourceLine(ShaderMessage& message) {
    if (message.line >= SharedSourceFirstLine) {
        message.line -= SharedSourceFirstLine - 1;
        message.source = 1;
        return true;
    }
    return message.source == 1;
}

std::vector<ShaderMessage> parseShaderLog(std::string_view log) {
    std::vector<ShaderMessage> messages;
    while (!log.empty()) {
        const std::size_t end = log.find('\n');
        const std::string_view raw = log.substr(0, end);
        // The last line may lack a newline; the rest is then empty and the loop ends.
        log = end == std::string_view::npos ? std::string_view() : log.substr(end + 1);
        const std::string_view line = trimmed(raw);
        if (line.empty() || line == CompileSuccessMessage) continue;
        std::optional<ShaderMessage> message = mesaMessage(line);
        if (!message) message = nvidiaMessage(line);
        if (!message) message = amdMessage(line);
        // For example, "ERROR: 1 compilation errors." passes the prefix and number in amdMessage
        // but has no colon after the 1, so it lands here with its full text.
        if (!message) message = ShaderMessage{0, 0, std::string(line)};
        message->warning = startsWithNoCase(message->text, "warning");
        messages.push_back(std::move(*message));
    }
    return messages;
}

}  // namespace velloran
