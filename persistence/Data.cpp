#include "persistence/Data.h"

#include "persistence/BinaryStream.h"
#include "persistence/JsonValue.h"
#include "persistence/ResourcePath.h"
#include "persistence/SaveError.h"
#include "persistence/WholeFile.h"

namespace velloran {

Data::Data(std::string path) : name(std::move(path)), buffer(readWholeFile(name)) {}

Data::Data(JsonValue& value) { fromJson(value); }

Data::Data(BinaryReader& in) { readBinary(in); }

JsonValue Data::toJson(bool projectFiles) {
    JsonValue json = JsonValue::object();
    json.member("name") = JsonValue(name);
    if (projectFiles) {
        writeResourceFile(name, buffer.data.data(), buffer.data.size());
    } else {
        json.member("data_buffer") = buffer.toJson(projectFiles);
    }
    return json;
}

void Data::writeBinary(BinaryWriter& out) {
    out.writeString(name);
    buffer.writeBinary(out);
}

void Data::fromJson(JsonValue& value) {
    name = value.member("name").toText();
    if (value.hasKey("data_buffer")) {
        buffer = ByteBuffer(value.member("data_buffer"));
    } else {
        buffer = ByteBuffer::fromFile(name);
    }
}

void Data::readBinary(BinaryReader& in) {
    name = in.readString();
    buffer = ByteBuffer(in);
}

}  // namespace velloran
