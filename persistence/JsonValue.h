#pragma once
// The program's own JSON value: project files and every object's toJson/fromJson use it.
//
// A value has one of seven kinds and owns its payload; copies are deep, a moved-from value is
// Null. Objects keep their members ordered by byte-wise key comparison, arrays keep their
// elements in order. Both are contiguous: a member() that inserts, and an append() or element()
// that grows, may move the other members or elements of that same Object or Array, so a
// reference to one of them is not kept across such a call (what they hold stays where it is).
//
// Reading is strict by kind and never fails: toFloat() of an Integral is 0.0, toInt() of a
// Floating is 0, a missing member reads as Null. So a float must be written with a decimal point
// wherever a float is read, and an integer without one wherever an integer is read.
//
// member() inserts a Null member when the key is missing (reading a parsed document may enlarge
// it); use find() or hasKey() to look without inserting.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace velloran {

class JsonValue {
public:
    // The seven kinds, with their fixed numbers.
    enum class Kind : int { Null = 0, Object = 1, Array = 2, String = 3, Floating = 4, Integral = 5, Boolean = 6 };

    using Member = std::pair<std::string, JsonValue>;
    using ObjectMap = std::vector<Member>;     // members in byte-wise key order, keys unique
    using ArrayList = std::vector<JsonValue>;  // elements in order

    // The parser stops with a message at values nested deeper than this.
    static constexpr int MaxParseDepth = 512;

    JsonValue() = default;                               // Null
    JsonValue(std::nullptr_t) {}                         // Null
    JsonValue(const char* text);                         // String
    JsonValue(std::string text);                         // String
    JsonValue(std::string_view text);                    // String
    JsonValue(double number) : value_(number) {}         // Floating
    JsonValue(float number) : value_(double(number)) {}  // Floating (widened)
    JsonValue(int32_t number) : value_(number) {}        // Integral (other integer types must be cast)
    JsonValue(bool flag) : value_(flag) {}               // Boolean
    // Object with one member per pair in list order; a key that is not a String becomes the empty
    // key, and a later pair replaces an earlier one with the same key.
    JsonValue(std::initializer_list<std::pair<JsonValue, JsonValue>> members);

    JsonValue(const JsonValue& other);                 // deep copy
    JsonValue(JsonValue&& other) noexcept;             // leaves `other` Null
    JsonValue& operator=(const JsonValue& other);      // deep copy
    JsonValue& operator=(JsonValue&& other) noexcept;  // leaves `other` Null
    ~JsonValue();

    // A value of `kind` with an empty payload ({}, [], "", 0.0, 0, false or null).
    static JsonValue make(Kind kind);
    // An empty Object / an empty Array.
    static JsonValue object() { return make(Kind::Object); }
    static JsonValue array() { return make(Kind::Array); }

    Kind kind() const { return value_.index() == BorrowedIndex ? Kind::String : static_cast<Kind>(value_.index()); }
    bool isNull() const { return kind() == Kind::Null; }
    // Keeps the value when it already has `kind`, else replaces it by the empty payload of `kind`.
    void setKind(Kind kind);

    // The member `key`, turning a non-Object into an empty Object first and inserting Null when
    // the key is missing.
    JsonValue& member(std::string_view key);
    // The member `key` without inserting anything; nullptr when absent or not an Object.
    JsonValue* find(std::string_view key);
    const JsonValue* find(std::string_view key) const;
    // The element at `index`, turning a non-Array into an empty Array first and appending Null
    // elements up to it.
    JsonValue& element(std::size_t index);
    // Adds `value` at the end, turning a non-Array into an empty Array first.
    void append(JsonValue value);
    // True only for an Object that has `key`.
    bool hasKey(std::string_view key) const;
    // Members of an Object, elements of an Array; -1 for the other kinds.
    int64_t size() const;
    // The Object's members in key order (empty for other kinds).
    const ObjectMap& members() const;
    // The Array's elements in order (empty for other kinds).
    const ArrayList& elements() const;
    ArrayList& elements();  // mutable elements; turns a non-Array into an empty Array first

    // Strict accessors: the payload of the matching kind, else "", 0.0, 0 or false.
    const std::string& toText() const;
    // The String's text without making a copy of a borrowed one (see ParseOptions); "" for the
    // other kinds. Valid until the value changes.
    std::string_view textView() const;
    double toFloat() const;
    int32_t toInt() const;
    bool toBool() const;

    // The value as text: objects one member per line indented by `depth` copies of `tab`, arrays
    // on one line, floats with six decimals. Project files use dump(1, "  ").
    std::string dump(int depth = 1, std::string_view tab = "  ") const;
    // Appends dump(depth, tab) to `out`.
    void dumpTo(std::string& out, int depth, std::string_view tab) const;

    // Parses the first value of `text` (anything after it is ignored). Malformed input never
    // throws: each problem gives a one-line message and a Null or partial result. Messages go to
    // `messages` when given, else to standard error (and the message log). Each message starts
    // with the place of the problem, "<sourceName>:<line>:<column>: " (lines and columns count
    // from 1, columns in characters), or "<line>:<column>: " without a source name.
    static JsonValue parse(std::string_view text, std::vector<std::string>* messages = nullptr,
                           std::string_view sourceName = {});

    // Strings of at least this many bytes without escapes are borrowed from the parsed text
    // rather than copied, when the parse is asked to: a resource embedded as base64 is then read
    // from the file's own bytes. A borrowed String reads as any other; toText() and copies of
    // the value make it an owned one, textView() and moves keep it borrowed.
    static constexpr std::size_t BorrowedTextMinimum = 64 * 1024;
    // parse() that borrows long strings from `text`: the caller keeps `text` alive and unchanged
    // for as long as the result (and anything moved out of it) lives.
    static JsonValue parseBorrowingLongStrings(std::string_view text, std::vector<std::string>* messages = nullptr,
                                               std::string_view sourceName = {});

    // Deep equality (kind and payload).
    friend bool operator==(const JsonValue& a, const JsonValue& b);

private:
    friend class JsonParser;
    explicit JsonValue(ObjectMap members) : value_(std::move(members)) {}
    explicit JsonValue(ArrayList elements) : value_(std::move(elements)) {}

    // The containers sit in the payload itself: an Object or Array costs one allocation (its
    // buffer) and none while empty.
    // A String that still lies in the parsed text (kind() is String).
    struct BorrowedText {
        std::string_view text;
        friend bool operator==(const BorrowedText&, const BorrowedText&) = default;
    };
    using Payload =
        std::variant<std::monostate, ObjectMap, ArrayList, std::string, double, int32_t, bool, BorrowedText>;
    static constexpr std::size_t BorrowedIndex = 7;
    explicit JsonValue(BorrowedText text) : value_(text) {}
    // Makes a borrowed String an owned one.
    void ownText() const;
    // mutable: reading a borrowed String as a std::string makes it owned in place.
    mutable Payload value_;
};

}  // namespace velloran
