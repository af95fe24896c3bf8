#pragma once
// The contract every project object implements for its two encodings.
// Each project class also has a constructor from a JsonValue (runs fromJson on a freshly
// initialised object) and one from a BinaryReader (reads its record).

namespace velloran {

class JsonValue;
class BinaryWriter;
class BinaryReader;

class ISerializable {
public:
    virtual ~ISerializable() = default;
    // The object as JSON. With `projectFiles` true, objects holding resource bytes write them
    // back to their own files and only name the file.
    virtual JsonValue toJson(bool projectFiles) = 0;
    // Appends the object's binary record.
    virtual void writeBinary(BinaryWriter& out) = 0;
    // Fills the object from JSON; missing members read as null (the value may gain members).
    virtual void fromJson(JsonValue& value) = 0;
    // Fills the object from its binary record, leaving the reader just behind it.
    virtual void readBinary(BinaryReader& in) = 0;
};

}  // namespace velloran
