/*
 * Moves a named byte blob between memory, JSON and the binary record. Each constructor runs one
 * matching loader, and the byte work is left to the resource helpers and the buffer.
 */
#include "persistence/Data.h"

#include "persistence/BinaryStream.h"
#include "persistence/JsonValue.h"
#include "persistence/ResourcePath.h"
#include "persistence/SaveError.h"
#include "persistence/WholeFile.h"

namespace velloran {

// `buffer` reads through `name`, not the moved-from `path`, so `name` must stay declared first.
Data::Data(std::string path) : name(std::move(path)), buffer(readWholeFile(name)) {}

Data::Data(JsonValue& value) { fromJson(value); }

Data::Data(BinaryReader& in) { readBinary(in); }

JsonValue Data::toJson(bool projectFiles) {
    JsonValue json = JsonValue::object();
    json.member("name") = JsonValue(name);
    resourceBytesToJson(json, "data_buffer", name, buffer, projectFiles);
    return json;
}

void Data::writeBinary(BinaryWriter& out) {
    out.writeString(name);
    buffer.writeBinary(out);
}

void Data::fromJson(JsonValue& value) {
    name = value.member("name").toText();
    buffer = resourceBytesFromJson(value, "data_buffer", name);
}

void Data::readBinary(BinaryReader& in) {
    // Same order as writeBinary; swapping one side alone breaks the record.
    name = in.readString();
    buffer = ByteBuffer(in);
}

}  // namespace velloran
