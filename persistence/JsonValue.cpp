#include "persistence/JsonValue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/Diagnostics.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include "platform/Platform.h"
#endif

namespace velloran {

namespace {

const std::string EmptyText;
const JsonValue::ObjectMap EmptyObject;
const JsonValue::ArrayList EmptyArray;

}  // namespace

JsonValue::JsonValue(const char* text) : value_(std::string(text)) {}
JsonValue::JsonValue(std::string text) : value_(std::move(text)) {}
JsonValue::JsonValue(std::string_view text) : value_(std::string(text)) {}

JsonValue::JsonValue(std::initializer_list<std::pair<JsonValue, JsonValue>> members) : value_(ObjectMap()) {
    std::get<ObjectMap>(value_).reserve(members.size());
    for (const auto& [key, value] : members) member(key.toText()) = value;
}

JsonValue::JsonValue(const JsonValue& other) : value_(other.value_) { ownText(); }

void JsonValue::ownText() const {
    if (const BorrowedText* borrowed = std::get_if<BorrowedText>(&value_)) value_ = std::string(borrowed->text);
}

JsonValue::JsonValue(JsonValue&& other) noexcept : value_(std::move(other.value_)) { other.value_ = std::monostate{}; }

JsonValue& JsonValue::operator=(const JsonValue& other) {
    if (this == &other) return *this;
    // Copying whole before replacing keeps this safe when `other` contains this value or this
    // value contains `other`.
    Payload copy = other.value_;
    value_ = std::move(copy);
    ownText();
    return *this;
}

JsonValue& JsonValue::operator=(JsonValue&& other) noexcept {
    if (this == &other) return *this;
    // Moving out first keeps this safe when `other` lives inside our own payload.
    Payload taken = std::move(other.value_);
    other.value_ = std::monostate{};
    value_ = std::move(taken);
    return *this;
}

JsonValue::~JsonValue() = default;

JsonValue JsonValue::make(Kind kind) {
    JsonValue v;
    v.setKind(kind);
    return v;
}

void JsonValue::setKind(Kind kind) {
    if (this->kind() == kind) return;
    switch (kind) {
        case Kind::Null: value_ = std::monostate{}; break;
        case Kind::Object: value_ = ObjectMap(); break;
        case Kind::Array: value_ = ArrayList(); break;
        case Kind::String: value_ = std::string(); break;
        case Kind::Floating: value_ = 0.0; break;
        case Kind::Integral: value_ = int32_t{0}; break;
        case Kind::Boolean: value_ = false; break;
    }
}

namespace {

// The first member whose key is not less than `key` (members are in byte-wise key order).
template <class Map>
auto lowerBound(Map& map, std::string_view key) {
    return std::lower_bound(map.begin(), map.end(), key, [](const JsonValue::Member& m, std::string_view k) {
        return std::string_view(m.first) < k;
    });
}

}  // namespace

JsonValue& JsonValue::member(std::string_view key) {
    setKind(Kind::Object);
    ObjectMap& map = std::get<ObjectMap>(value_);
    auto it = lowerBound(map, key);
    if (it == map.end() || std::string_view(it->first) != key) it = map.emplace(it, std::string(key), JsonValue());
    return it->second;
}

JsonValue* JsonValue::find(std::string_view key) {
    return const_cast<JsonValue*>(static_cast<const JsonValue*>(this)->find(key));
}

const JsonValue* JsonValue::find(std::string_view key) const {
    const ObjectMap* map = std::get_if<ObjectMap>(&value_);
    if (!map) return nullptr;
    auto it = lowerBound(*map, key);
    return it == map->end() || std::string_view(it->first) != key ? nullptr : &it->second;
}

JsonValue& JsonValue::element(std::size_t index) {
    ArrayList& list = elements();
    if (index >= list.size()) list.resize(index + 1);
    return list[index];
}

void JsonValue::append(JsonValue value) { elements().push_back(std::move(value)); }

bool JsonValue::hasKey(std::string_view key) const { return find(key) != nullptr; }

int64_t JsonValue::size() const {
    if (const ObjectMap* map = std::get_if<ObjectMap>(&value_)) return static_cast<int64_t>(map->size());
    if (const ArrayList* list = std::get_if<ArrayList>(&value_)) return static_cast<int64_t>(list->size());
    return -1;
}

const JsonValue::ObjectMap& JsonValue::members() const {
    const ObjectMap* map = std::get_if<ObjectMap>(&value_);
    return map ? *map : EmptyObject;
}

const JsonValue::ArrayList& JsonValue::elements() const {
    const ArrayList* list = std::get_if<ArrayList>(&value_);
    return list ? *list : EmptyArray;
}

JsonValue::ArrayList& JsonValue::elements() {
    setKind(Kind::Array);
    return std::get<ArrayList>(value_);
}

const std::string& JsonValue::toText() const {
    ownText();
    const std::string* text = std::get_if<std::string>(&value_);
    return text ? *text : EmptyText;
}

std::string_view JsonValue::textView() const {
    if (const BorrowedText* borrowed = std::get_if<BorrowedText>(&value_)) return borrowed->text;
    const std::string* text = std::get_if<std::string>(&value_);
    return text ? std::string_view(*text) : std::string_view();
}

double JsonValue::toFloat() const {
    const double* v = std::get_if<double>(&value_);
    return v ? *v : 0.0;
}

int32_t JsonValue::toInt() const {
    const int32_t* v = std::get_if<int32_t>(&value_);
    return v ? *v : 0;
}

bool JsonValue::toBool() const {
    const bool* v = std::get_if<bool>(&value_);
    return v ? *v : false;
}

bool operator==(const JsonValue& a, const JsonValue& b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
        case JsonValue::Kind::Null: return true;
        case JsonValue::Kind::Object: return a.members() == b.members();
        case JsonValue::Kind::Array: return a.elements() == b.elements();
        case JsonValue::Kind::String: return a.textView() == b.textView();
        case JsonValue::Kind::Floating: return a.toFloat() == b.toFloat();
        case JsonValue::Kind::Integral: return a.toInt() == b.toInt();
        case JsonValue::Kind::Boolean: return a.toBool() == b.toBool();
    }
    return false;
}

namespace {

// Every control character is escaped: a raw one (a zero byte above all) would leave a file that
// no JSON reader, ours included, takes back.
bool needsEscape(unsigned char c) { return c == '"' || c == '\\' || c < 0x20; }

// The first byte in [p, end) that needs escaping, or `end`. Many bytes are tested at once: a block
// with no quote, no backslash and no byte below 0x20 holds none.
const char* findEscape(const char* p, const char* end) {
    for (;;) {
#if defined(__SSE2__)
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i control = _mm_set1_epi8(0x1F);
        while (end - p >= 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(block, control), block);  // bytes <= 0x1F
            const __m128i hit =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash)), low);
            if (_mm_movemask_epi8(hit) != 0) break;
            p += 16;
        }
        const char* stop = end - p > 16 ? p + 16 : end;
#else
        constexpr uint64_t Ones = 0x0101010101010101ULL;
        constexpr uint64_t Highs = 0x8080808080808080ULL;
        while (end - p >= 8) {
            uint64_t word;
            std::memcpy(&word, p, 8);
            const uint64_t quote = word ^ (Ones * '"');
            const uint64_t backslash = word ^ (Ones * '\\');
            const uint64_t hit =
                ((quote - Ones) & ~quote) | ((backslash - Ones) & ~backslash) | ((word - Ones * 0x20) & ~word);
            if (hit & Highs) break;
            p += 8;
        }
        const char* stop = end - p > 8 ? p + 8 : end;
#endif
        for (; p < stop; ++p)
            if (needsEscape(static_cast<unsigned char>(*p))) return p;
        if (p == end) return end;
    }
}

void appendEscaped(std::string& out, std::string_view text) {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        // Copy the plain stretch in one go; only a few bytes need escaping.
        const char* run = p;
        p = findEscape(p, end);
        out.append(run, static_cast<std::size_t>(p - run));
        if (p == end) break;
        switch (*p) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default: {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(*p)));
                out += escape;
                break;
            }
        }
        ++p;
    }
}

void appendFloating(std::string& out, double value) {
    // Not a number and infinities have no JSON spelling; "nan" would make the rest of the file
    // unreadable, so they are written as null (which reads back as 0.0).
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char buffer[400];  // fixed notation of the largest double takes 309 digits before the point
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    out.append(buffer, result.ptr);
}

}  // namespace

void JsonValue::dumpTo(std::string& out, int depth, std::string_view tab) const {
    switch (kind()) {
        case Kind::Null: out += "null"; break;
        case Kind::Boolean: out += toBool() ? "true" : "false"; break;
        case Kind::Integral: {
            char buffer[16];
            const auto result = std::to_chars(buffer, buffer + sizeof buffer, toInt());
            out.append(buffer, result.ptr);
            break;
        }
        case Kind::Floating: appendFloating(out, toFloat()); break;
        case Kind::String:
            out += '"';
            appendEscaped(out, textView());
            out += '"';
            break;
        case Kind::Array: {
            out += '[';
            bool first = true;
            for (const JsonValue& element : elements()) {
                if (!first) out += ", ";
                first = false;
                element.dumpTo(out, depth + 1, tab);
            }
            out += ']';
            break;
        }
        case Kind::Object: {
            std::string pad;
            for (int i = 0; i < depth; ++i) pad += tab;
            out += "{\n";
            bool first = true;
            for (const auto& [key, value] : members()) {
                if (!first) out += ",\n";
                first = false;
                out += pad;
                out += '"';
                appendEscaped(out, key);
                out += "\" : ";
                value.dumpTo(out, depth + 1, tab);
            }
            out += '\n';
            // The closing brace sits two characters left of the members, whatever the tab is.
            if (pad.size() > 2) out.append(pad, 2);
            out += '}';
            break;
        }
    }
}

namespace {

// About the length of dump(depth, tab) (numbers counted at a typical width), so that the text is
// written into one buffer instead of being copied as it grows.
std::size_t dumpSizeHint(const JsonValue& v, int depth, std::size_t tabSize) {
    switch (v.kind()) {
        case JsonValue::Kind::Null: return 4;
        case JsonValue::Kind::Boolean: return 5;
        case JsonValue::Kind::Integral: return 6;
        case JsonValue::Kind::Floating: return 10;
        case JsonValue::Kind::String: return v.textView().size() + 2;
        case JsonValue::Kind::Array: {
            std::size_t size = 2;
            for (const JsonValue& element : v.elements()) size += 2 + dumpSizeHint(element, depth + 1, tabSize);
            return size;
        }
        case JsonValue::Kind::Object: {
            const std::size_t pad = static_cast<std::size_t>(depth > 0 ? depth : 0) * tabSize;
            std::size_t size = 3 + pad;
            for (const auto& [key, value] : v.members())
                size += pad + key.size() + 7 + dumpSizeHint(value, depth + 1, tabSize);
            return size;
        }
    }
    return 0;
}

}  // namespace

std::string JsonValue::dump(int depth, std::string_view tab) const {
    std::string out;
    out.reserve(dumpSizeHint(*this, depth, tab.size()));
    dumpTo(out, depth, tab);
    return out;
}

namespace {

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
unsigned hexValue(char c) {
    if (isDigit(c)) return static_cast<unsigned>(c - '0');
    return static_cast<unsigned>((c | 0x20) - 'a' + 10);
}
bool endsNumber(char c) { return isSpace(c) || c == ',' || c == ']' || c == '}'; }

}  // namespace

// Recursive descent over the text, one pass, no tokens. Each problem yields one message; a
// problem at the end of the text or past the depth limit also stops the enclosing values without
// further messages.
//
// The members and elements of the containers being read wait on two stacks shared by the whole
// parse; a finished container moves its own off the top into one buffer of the exact size.
class JsonParser {
public:
    JsonParser(std::string_view text, std::vector<std::string>* messages, std::string_view sourceName,
               bool borrowLongStrings = false)
        : begin_(text.data()),
          p_(text.data()),
          end_(text.data() + text.size()),
          messages_(messages),
          sourceName_(sourceName),
          borrowLongStrings_(borrowLongStrings) {}

    JsonValue nextValue() {
        skipSpace();
        const char c = peek();
        if (c == '"') return parseString();
        if (c == '-' || isDigit(c)) return parseNumber();
        if (c == 't' || c == 'f') return parseBool();
        if (c == 'n') return parseNull();
        if (c == '[' || c == '{') {
            if (depth_ >= JsonValue::MaxParseDepth) {
                report("ERROR: Parse: Nesting deeper than " + std::to_string(JsonValue::MaxParseDepth) +
                           " levels, found '",
                       std::string_view(p_, 1));
                stopped_ = true;
                return {};
            }
            ++depth_;
            JsonValue v = c == '[' ? parseArray() : parseObject();
            --depth_;
            return v;
        }
        reportAt("ERROR: Parse: Unknown starting character '");
        return {};
    }

private:
    bool atEnd() const { return p_ >= end_; }
    char peek() const { return p_ < end_ ? *p_ : '\0'; }
    void skipSpace() {
        while (p_ < end_ && isSpace(*p_)) ++p_;
    }

    // Shows a found character or characters; control bytes as \xNN, the end of the text by name.
    static std::string describe(std::string_view found) {
        std::string shown;
        for (char c : found) {
            const unsigned char u = static_cast<unsigned char>(c);
            if (u < 0x20 || u == 0x7F) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", u);
                shown += hex;
            } else {
                shown += c;
            }
        }
        return shown;
    }

    // "name:line:column: " of `at`. Columns count characters, so a UTF-8 sequence is one column,
    // as in a text editor. Problems are met in the order of the text, so the count goes on from
    // the last place found: a text full of problems is still read in one pass.
    std::string place(const char* at) const {
        if (at > end_) at = end_;
        if (at < counted_) {
            counted_ = begin_;
            line_ = 1;
            column_ = 1;
        }
        for (const char* c = counted_; c < at; ++c) {
            if (*c == '\n') {
                ++line_;
                column_ = 1;
            } else if ((static_cast<unsigned char>(*c) & 0xC0) != 0x80) {
                ++column_;
            }
        }
        counted_ = at;
        std::string text(sourceName_);
        if (!text.empty()) text += ':';
        return text + std::to_string(line_) + ':' + std::to_string(column_) + ": ";
    }

    // The message at `at` (the current position when null).
    void report(const std::string& message, std::string_view found, bool reachedEnd = false, const char* at = nullptr) {
        std::string line = place(at ? at : p_) + message + describe(found);
        if (reachedEnd) line += "(end of text)";
        line += "'";
        if (messages_) {
            messages_->push_back(std::move(line));
        } else {
            errorNotice("%s", line.c_str());
        }
    }

    // Reports the character at the current position (or the end of the text, which stops parsing).
    void reportAt(const std::string& message) {
        if (atEnd()) {
            report(message, {}, true);
            stopped_ = true;
        } else {
            report(message, std::string_view(p_, 1));
        }
    }

    // Reports up to `count` characters from the current position.
    void reportAhead(const std::string& message, std::size_t count) {
        const std::size_t available = static_cast<std::size_t>(end_ - p_);
        report(message, std::string_view(p_, std::min(count, available)), available == 0);
        if (available == 0) stopped_ = true;
    }

    bool startsWith(std::string_view word) const {
        return static_cast<std::size_t>(end_ - p_) >= word.size() && std::memcmp(p_, word.data(), word.size()) == 0;
    }

    // The members from `base` up on the stack as one Object, in key order, a later member with
    // the same key replacing the earlier one.
    JsonValue finishObject(std::size_t base) {
        const std::size_t count = members_.size() - base;
        if (count == 0) return JsonValue::object();
        const auto first = members_.begin() + static_cast<std::ptrdiff_t>(base);
        const auto last = members_.end();
        bool ordered = true;  // files are written in key order, so sorting is rarely needed
        for (std::size_t i = base + 1; i < members_.size(); ++i) {
            if (!(members_[i - 1].first < members_[i].first)) {
                ordered = false;
                break;
            }
        }
        JsonValue::ObjectMap map;
        if (ordered) {
            map.assign(std::make_move_iterator(first), std::make_move_iterator(last));
        } else {
            std::stable_sort(first, last,
                             [](const JsonValue::Member& a, const JsonValue::Member& b) { return a.first < b.first; });
            map.reserve(count);
            for (auto it = first; it != last; ++it) {
                if (!map.empty() && map.back().first == it->first) {
                    map.back().second = std::move(it->second);
                } else {
                    map.push_back(std::move(*it));
                }
            }
        }
        members_.erase(first, last);
        return JsonValue(std::move(map));
    }

    // The elements from `base` up on the stack as one Array.
    JsonValue finishArray(std::size_t base) {
        if (elements_.size() == base) return JsonValue::array();
        const auto first = elements_.begin() + static_cast<std::ptrdiff_t>(base);
        JsonValue::ArrayList list(std::make_move_iterator(first), std::make_move_iterator(elements_.end()));
        elements_.erase(first, elements_.end());
        return JsonValue(std::move(list));
    }

    JsonValue parseObject() {
        ++p_;  // '{'
        skipSpace();
        if (peek() == '}' && !atEnd()) {
            ++p_;
            return JsonValue::object();
        }
        const std::size_t base = members_.size();
        for (;;) {
            std::string key;
            skipSpace();
            if (peek() == '"') {
                if (readString(key) != StringResult::Read) key.clear();
            } else {
                key = nextValue().toText();  // not a string: the empty key, after its own message
            }
            if (stopped_) return finishObject(base);
            skipSpace();
            if (atEnd() || *p_ != ':') {
                reportAt("Error: Object: Expected colon, found '");
                return finishObject(base);
            }
            ++p_;
            skipSpace();
            JsonValue value = nextValue();
            members_.emplace_back(std::move(key), std::move(value));
            if (stopped_) return finishObject(base);
            skipSpace();
            if (!atEnd() && *p_ == ',') {
                ++p_;
                continue;
            }
            if (!atEnd() && *p_ == '}') {
                ++p_;
                return finishObject(base);
            }
            reportAt("ERROR: Object: Expected comma, found '");
            return finishObject(base);
        }
    }

    JsonValue parseArray() {
        ++p_;  // '['
        skipSpace();
        if (peek() == ']' && !atEnd()) {
            ++p_;
            return JsonValue::array();
        }
        const std::size_t base = elements_.size();
        for (;;) {
            JsonValue element = nextValue();
            elements_.push_back(std::move(element));
            if (stopped_) return dropElements(base);
            skipSpace();
            if (!atEnd() && *p_ == ',') {
                ++p_;
                continue;
            }
            if (!atEnd() && *p_ == ']') {
                ++p_;
                return finishArray(base);
            }
            reportAt("ERROR: Array: Expected ',' or ']', found '");
            return dropElements(base);  // the elements read so far are dropped
        }
    }

    JsonValue dropElements(std::size_t base) {
        if (elements_.size() > base)
            elements_.erase(elements_.begin() + static_cast<std::ptrdiff_t>(base), elements_.end());
        return JsonValue::array();
    }

    // How reading a string ended: read whole, or a problem that makes the value Null or "".
    enum class StringResult { Read, Null, Empty };

    JsonValue parseString() {
        if (borrowLongStrings_) {
            const char* start = p_ + 1;
            const auto* quote =
                static_cast<const char*>(std::memchr(start, '"', static_cast<std::size_t>(end_ - start)));
            const auto length = static_cast<std::size_t>((quote ? quote : end_) - start);
            if (quote && length >= JsonValue::BorrowedTextMinimum && !std::memchr(start, '\\', length)) {
                p_ = quote + 1;
                return JsonValue(JsonValue::BorrowedText{std::string_view(start, length)});
            }
        }
        std::string text;
        switch (readString(text)) {
            case StringResult::Read: return JsonValue(std::move(text));
            case StringResult::Empty: return JsonValue(std::string());
            case StringResult::Null: break;
        }
        return {};
    }

    // Reads the string at the opening quote into `text` (which is empty). The closing quote is
    // looked for again only once an escape has passed the one found, so a string of many escapes
    // is still read in one pass.
    StringResult readString(std::string& text) {
        ++p_;  // opening quote
        const char* quote = nullptr;
        for (;;) {
            if (!quote || quote < p_)
                quote = static_cast<const char*>(std::memchr(p_, '"', static_cast<std::size_t>(end_ - p_)));
            const char* stretchEnd = quote ? quote : end_;
            const char* backslash =
                static_cast<const char*>(std::memchr(p_, '\\', static_cast<std::size_t>(stretchEnd - p_)));
            if (!backslash) {
                // Resources embedded as base64 make strings of megabytes: advised before filled.
                if (text.empty()) {
                    text.reserve(static_cast<std::size_t>(stretchEnd - p_));
                    platform::adviseHugePages(text.data(), static_cast<std::size_t>(stretchEnd - p_));
                }
                text.append(p_, stretchEnd);
                p_ = stretchEnd;
                if (!quote) {
                    reportAt("ERROR: String: Expected closing quote, found '");
                    return StringResult::Null;
                }
                ++p_;
                return StringResult::Read;
            }
            text.append(p_, backslash);
            p_ = backslash + 1;
            if (atEnd()) {
                reportAt("ERROR: String: Expected closing quote, found '");
                return StringResult::Null;
            }
            const char escaped = *p_++;
            switch (escaped) {
                case '"': text += '"'; break;
                case '/': text += '/'; break;
                case 'b': text += '\b'; break;
                case 'f': text += '\f'; break;
                case 'n': text += '\n'; break;
                case 'r': text += '\r'; break;
                case 't': text += '\t'; break;
                case 'u': {
                    unsigned code = 0;
                    for (int i = 0; i < 4; ++i) {
                        if (atEnd() || !isHex(*p_)) {
                            reportAt("ERROR: String: Expected hex character in unicode escape, found '");
                            return StringResult::Empty;
                        }
                        code = code * 16 + hexValue(*p_);
                        ++p_;
                    }
                    // A control character comes back as its byte (the writer escapes every one that
                    // way); any other escape is kept as its six characters, texts being bytes.
                    if (code < 0x20) text += static_cast<char>(code);
                    else text.append(p_ - 6, 6);
                    break;
                }
                default:
                    // Any other escaped character, a second backslash included, leaves one backslash.
                    text += '\\';
                    break;
            }
        }
    }

    JsonValue parseBool() {
        if (startsWith("true")) {
            p_ += 4;
            return JsonValue(true);
        }
        if (startsWith("false")) {
            p_ += 5;
            return JsonValue(false);
        }
        reportAhead("ERROR: Bool: Expected 'true' or 'false', found '", 5);
        return {};
    }

    JsonValue parseNull() {
        if (startsWith("null")) {
            p_ += 4;
        } else {
            reportAhead("ERROR: Null: Expected 'null', found '", 4);
        }
        return {};
    }

    // Reports a bad character after a number and moves past it.
    JsonValue badNumberEnd(const std::string& message) {
        const bool wasAtEnd = atEnd();
        reportAt(message);
        if (!wasAtEnd) ++p_;
        return {};
    }

    // A number that cannot be converted, reported at the characters found.
    JsonValue numberProblem(const std::string& what, std::string_view found) {
        report("ERROR: Number: " + what + ", found '", found, false, found.data());
        return {};
    }

    JsonValue parseNumber() {
        const char* start = p_;
        bool floating = false;
        while (!atEnd() && (*p_ == '-' || *p_ == '.' || isDigit(*p_))) {
            if (*p_ == '.') floating = true;
            ++p_;
        }
        const std::string_view run(start, static_cast<std::size_t>(p_ - start));

        bool hasExponent = false;
        int exponent = 0;
        if (!atEnd() && (*p_ == 'e' || *p_ == 'E')) {
            hasExponent = true;
            ++p_;
            bool negative = false;
            if (!atEnd() && (*p_ == '-' || *p_ == '+')) negative = *p_++ == '-';
            const char* digits = p_;
            while (!atEnd() && isDigit(*p_)) ++p_;
            if (atEnd() || !endsNumber(*p_))
                return badNumberEnd("ERROR: Number: Expected a number for exponent, found '");
            const std::string_view exponentDigits(digits, static_cast<std::size_t>(p_ - digits));
            if (exponentDigits.empty()) return numberProblem("Expected a number for exponent", std::string_view(p_, 1));
            const auto result = std::from_chars(digits, p_, exponent);
            if (result.ec != std::errc() || result.ptr != p_)
                return numberProblem("Exponent out of range", exponentDigits);
            if (negative) exponent = -exponent;
        } else if (atEnd() || !endsNumber(*p_)) {
            return badNumberEnd("ERROR: Number: unexpected character '");
        }

        // Both conversions read the longest valid prefix of the run ("1-2" is 1, "1.2.3" is 1.2).
        if (floating) {
            double mantissa = 0.0;
            const auto result = std::from_chars(run.data(), run.data() + run.size(), mantissa);
            if (result.ec == std::errc::invalid_argument) return numberProblem("Expected digits", run);
            if (result.ec == std::errc::result_out_of_range) return numberProblem("Number out of range", run);
            return JsonValue(hasExponent ? mantissa * std::pow(10.0, exponent) : mantissa);
        }
        int32_t integer = 0;
        const auto result = std::from_chars(run.data(), run.data() + run.size(), integer);
        if (result.ec == std::errc::invalid_argument) return numberProblem("Expected digits", run);
        if (result.ec == std::errc::result_out_of_range)
            return numberProblem("Integer out of the signed 32-bit range", run);
        if (hasExponent) return JsonValue(static_cast<double>(integer) * std::pow(10.0, exponent));
        return JsonValue(integer);
    }

    const char* begin_;
    const char* p_;
    const char* end_;
    std::vector<std::string>* messages_;
    std::string_view sourceName_;
    bool borrowLongStrings_ = false;  // long escape-free strings stay in the text
    int depth_ = 0;
    bool stopped_ = false;
    // Where place() last counted to, and the line and column there.
    mutable const char* counted_ = begin_;
    mutable int line_ = 1;
    mutable int column_ = 1;
    std::vector<JsonValue::Member> members_;
    std::vector<JsonValue> elements_;
};

JsonValue JsonValue::parse(std::string_view text, std::vector<std::string>* messages, std::string_view sourceName) {
    JsonParser parser(text, messages, sourceName);
    return parser.nextValue();
}

JsonValue JsonValue::parseBorrowingLongStrings(std::string_view text, std::vector<std::string>* messages,
                                               std::string_view sourceName) {
    JsonParser parser(text, messages, sourceName, true);
    return parser.nextValue();
}

}  // namespace velloran
