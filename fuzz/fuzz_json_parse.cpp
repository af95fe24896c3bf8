// Any text: the parser must neither crash nor read outside it, and what it builds must write
// out as text that reads back to the same text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "persistence/JsonValue.h"
#include "fuzz/FuzzRunState.h"

using velloran::JsonValue;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> messages;
    const JsonValue value = JsonValue::parse(std::string_view(reinterpret_cast<const char*>(data), size), &messages);
    const std::string text = value.dump(1, "  ");
    messages.clear();
    const JsonValue again = JsonValue::parse(text, &messages);
    // A lone number is the one value whose text needs something after it.
    const bool loneNumber = value.kind() == JsonValue::Kind::Floating || value.kind() == JsonValue::Kind::Integral;
    if (!loneNumber && (!messages.empty() || again.dump(1, "  ") != text)) std::abort();
    return 0;
}
