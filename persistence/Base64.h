#pragma once
// Base64 text that carries raw bytes inside JSON documents.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "persistence/LoadError.h"

namespace velloran {

// Text that is not base64; the message is "Input is not valid base64-encoded data.".
class Base64Error : public LoadError {
public:
    Base64Error() : LoadError("Input is not valid base64-encoded data.") {}
};

// Standard alphabet with "=" padding and no line breaks: 4 * ceil(length / 3) characters.
std::string base64Encode(const void* data, std::size_t length);
inline std::string base64Encode(std::string_view bytes) { return base64Encode(bytes.data(), bytes.size()); }

// Accepts the standard and the URL-safe alphabet mixed freely, "=" or "." as padding, and a
// missing final padding. A pad character in the third place of a group ends that group. Throws
// Base64Error on any other character and on a text that leaves a single character over.
std::vector<uint8_t> base64Decode(std::string_view text);

}  // namespace velloran
