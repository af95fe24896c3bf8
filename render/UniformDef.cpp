/*
 * Stores float uniform definitions as JSON or binary and builds the preset ones for the camera.
 * Each reader mirrors its writer, JSON by key and binary by position, so the field order of
 * writeBinary and readBinary must change together. The location is in neither format.
 */
#include "render/UniformDef.h"

#include <algorithm>

#include "persistence/BinaryStream.h"
#include "persistence/JsonValue.h"

namespace velloran {

UniformDef::UniformDef(std::string name, float minValue, float maxValue, float defaultValue)
    : name(std::move(name)), minValue(minValue), maxValue(maxValue), defaultValue(defaultValue) {}

UniformDef::UniformDef(JsonValue& value) { fromJson(value); }

UniformDef::UniformDef(BinaryReader& in) { readBinary(in); }

JsonValue UniformDef::toJson(bool) {
    return JsonValue{{"name", name}, {"min_val", minValue}, {"max_val", maxValue}, {"default_val", defaultValue}};
}

void UniformDef::writeBinary(BinaryWriter& out) {
    out.writeString(name);
    out.writeFloat(minValue);
    out.writeFloat(maxValue);
    out.writeFloat(defaultValue);
}

void UniformDef::fromJson(JsonValue& value) {
    name = value.member("name").toText();
    minValue = static_cast<float>(value.member("min_val").toFloat());
    maxValue = static_cast<float>(value.member("max_val").toFloat());
    defaultValue = static_cast<float>(value.member("default_val").toFloat());
}

void UniformDef::readBinary(BinaryReader& in) {
    name = in.readString();
    minValue = in.readFloat();
    maxValue = in.readFloat();
    defaultValue = in.readFloat();
}

bool isCameraDefinitionName(std::string_view name) {
    return std::find(CameraDefinitionNames.begin(), CameraDefinitionNames.end(), name) != CameraDefinitionNames.end();
}

void addCameraDefinitions(UniformDefList& defs, CameraDefinitionSet set) {
    // The enum value picks a run of three in CameraDefinitionNames: UpVector is 2, so first is 6
    // and the loop covers 6 to 8. Reordering the enum or the names breaks this.
    const std::size_t first = static_cast<std::size_t>(set) * 3;
    const float range = set == CameraDefinitionSet::Position ? 100.0f : 1.0f;
    for (std::size_t i = first; i < first + 3; ++i) {
        const std::string_view name = CameraDefinitionNames[i];
        // Looks through the list as it grows, so a second call with the same set adds nothing, and
        // a definition already there keeps its own range and default.
        const bool present = std::any_of(defs.begin(), defs.end(), [&](const auto& def) { return def->name == name; });
        if (present) continue;
        const float defaultValue = name == "camera_up_y" ? 1.0f : 0.0f;
        defs.push_back(std::make_unique<UniformDef>(std::string(name), -range, range, defaultValue));
    }
}

std::unique_ptr<UniformDef> makeUntitledUniformDef() {
    return std::make_unique<UniformDef>("untitled", 0.0f, 1.0f, 0.0f);
}

}  // namespace velloran
