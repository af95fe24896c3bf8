#pragma once
// A named blob of bytes imported from a file and kept in the project (the Data Manager adds,
// lists and deletes them; nothing else reads the bytes).
// JSON: {"name": path, "data_buffer": base64} ("data_buffer" left out when saving project files).
// Binary record: name as a string record, then the buffer's record.

#include <string>

#include "persistence/ByteBuffer.h"
#include "persistence/ISerializable.h"

namespace velloran {

class Data : public ISerializable {
public:
    std::string name;   // path of the source file relative to the working directory; the key
    ByteBuffer buffer;  // the bytes

    Data() = default;
    // Imports the file at `path`; a missing file prints the readWholeFile notice and gives no bytes.
    explicit Data(std::string path);
    explicit Data(JsonValue& value);  // runs fromJson
    explicit Data(BinaryReader& in);  // reads the binary record
    ~Data() override = default;

    // With `projectFiles` the bytes are written back to the file `name` (throws SaveError when
    // that fails) and the JSON names the file only; otherwise it embeds them as "data_buffer".
    JsonValue toJson(bool projectFiles) override;
    void writeBinary(BinaryWriter& out) override;
    // Takes "data_buffer" when present, else reads the file `name` (LoadError when it is missing).
    void fromJson(JsonValue& value) override;
    void readBinary(BinaryReader& in) override;
};

}  // namespace velloran
