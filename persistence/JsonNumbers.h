#pragma once
// Numbers in a parsed project document that its float fields cannot hold as written: null (what
// the writer puts where a value was infinite or not a number, and what a person may type) and
// numbers beyond the range of a float, which become infinite. A document holding them still
// loads (null reads as 0.0); these lines say which fields to look at.

#include <string>
#include <vector>

namespace velloran {

class JsonValue;

// One line per such member, naming it by its path from the document's root, with the name of
// the object it belongs to where it has one:
//     events[3] "cube": end_beat is null (read as 0)
//     bpm is 1e+39, too large for a float (read as infinity)
std::vector<std::string> findUnreadableNumbers(const JsonValue& document);

}  // namespace velloran
