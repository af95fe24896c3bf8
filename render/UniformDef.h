#pragma once
// A user float uniform of a shader program: its name, the slider range and the value used when
// no control point applies. The program fills `location` at every link; it is not saved.
//
// JSON: {"name", "min_val", "max_val", "default_val"}; a bound that is not a JSON floating-point
// number (an integer included) reads as 0.0. Binary: name as a string record, then minimum,
// maximum and default as 32-bit floats.

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "persistence/ISerializable.h"

namespace velloran {

class UniformDef : public ISerializable {
public:
    UniformDef() = default;
    UniformDef(std::string name, float minValue, float maxValue, float defaultValue);
    explicit UniformDef(JsonValue& value);  // defaults, then fromJson
    explicit UniformDef(BinaryReader& in);  // reads the binary record

    JsonValue toJson(bool projectFiles) override;  // `projectFiles` does not matter here
    void writeBinary(BinaryWriter& out) override;
    void fromJson(JsonValue& value) override;
    void readBinary(BinaryReader& in) override;

    std::string name;       // GLSL uniform name, also the control-track name
    float minValue = 0.0f;  // slider range
    float maxValue = 1.0f;
    float defaultValue = 0.0f;  // used outside any control point
    int location = -1;          // in the owning program's current link; -1 = not active
};

// Bytes a UniformDef record takes at least: a string record (8 + 1) and three floats.
inline constexpr std::size_t MinUniformDefRecordSize = 21;

using UniformDefList = std::vector<std::unique_ptr<UniformDef>>;

// The nine names that drive the camera of an effect's scene; a definition with one of these
// names counts as present in its program even when the shader does not declare it.
inline constexpr std::array<std::string_view, 9> CameraDefinitionNames = {
    "camera_position_x",  "camera_position_y", "camera_position_z", "camera_direction_x", "camera_direction_y",
    "camera_direction_z", "camera_up_x",       "camera_up_y",       "camera_up_z",
};

bool isCameraDefinitionName(std::string_view name);

// The shader editor's three camera buttons: position (-100..100), direction (-1..1) and up
// vector (-1..1, camera_up_y defaults to 1).
enum class CameraDefinitionSet { Position, Direction, UpVector };

// Appends the set's three definitions in order, skipping names the list already has.
void addCameraDefinitions(UniformDefList& defs, CameraDefinitionSet set);

// The plain "Add" of the uniforms dialog: "untitled", range 0..1, default 0.
std::unique_ptr<UniformDef> makeUntitledUniformDef();

}  // namespace velloran
