/*
 * These tests cover uniform definitions: the ready-made camera sets, reading from JSON, and saving
 * to both JSON and binary. A definition is a name with a minimum, a maximum and a default value,
 * plus a location that stays -1 when the definition is created or read from JSON. The round trips
 * save one definition and rebuild it in each format, comparing every saved value.
 */
#include "render/UniformDef.h"

#include <gtest/gtest.h>

#include <cstring>

#include "persistence/BinaryStream.h"
#include "persistence/JsonValue.h"

using namespace velloran;

TEST(UniformDef, CameraSetsSkipNamesAlreadyPresent) {
    UniformDefList defs;
    // The y component is already there, so the position set adds only x and z and the list grows
    // from 1 to 3, not 4.
    defs.push_back(std::make_unique<UniformDef>("camera_position_y", 0.0f, 1.0f, 0.5f));
    addCameraDefinitions(defs, CameraDefinitionSet::Position);
    ASSERT_EQ(defs.size(), 3u);
    EXPECT_EQ(defs[0]->defaultValue, 0.5f);  // the existing one is untouched
    EXPECT_EQ(defs[1]->name, "camera_position_x");
    EXPECT_EQ(defs[2]->name, "camera_position_z");
    EXPECT_EQ(defs[2]->minValue, -100.0f);
    EXPECT_EQ(defs[2]->maxValue, 100.0f);

    // None of the up vector's names exist yet, so all three are appended after the others: 3 + 3 =
    // 6.
    addCameraDefinitions(defs, CameraDefinitionSet::UpVector);
    ASSERT_EQ(defs.size(), 6u);
    EXPECT_EQ(defs[3]->name, "camera_up_x");
    EXPECT_EQ(defs[3]->defaultValue, 0.0f);
    EXPECT_EQ(defs[4]->name, "camera_up_y");
    EXPECT_EQ(defs[4]->defaultValue, 1.0f);
    EXPECT_EQ(defs[4]->minValue, -1.0f);

    // A camera name counts only with its component: "camera_position" without _x, _y or _z is
    // refused.
    EXPECT_TRUE(isCameraDefinitionName("camera_direction_z"));
    EXPECT_FALSE(isCameraDefinitionName("camera_position"));
    const UniformDef fresh;
    EXPECT_EQ(fresh.maxValue, 1.0f);
    EXPECT_EQ(fresh.location, -1);
}

TEST(UniformDef, JsonReadsBoundsOnlyFromFloatingNumbers) {
    struct Case {
        const char* label;
        const char* json;
        float minValue, maxValue, defaultValue;
    };
    // An integer bound is ignored, so "max_val": 1 reads as 0, not 1. Absent bounds also read as
    // 0, unlike a default-constructed definition, whose maximum is 1.
    const Case cases[] = {
        {"floats", R"({"name": "gain", "min_val": -1.5, "max_val": 2.0, "default_val": 0.25})", -1.5f, 2.0f, 0.25f},
        {"integer bound", R"({"name": "gain", "min_val": 0.0, "max_val": 1, "default_val": 0.5})", 0.0f, 0.0f, 0.5f},
        {"absent bounds", R"({"name": "gain"})", 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        JsonValue json = JsonValue::parse(c.json);
        UniformDef def(json);
        EXPECT_EQ(def.name, "gain") << c.label;
        EXPECT_EQ(def.minValue, c.minValue) << c.label;
        EXPECT_EQ(def.maxValue, c.maxValue) << c.label;
        EXPECT_EQ(def.defaultValue, c.defaultValue) << c.label;
        EXPECT_EQ(def.location, -1) << c.label;
    }
}

TEST(UniformDef, RoundTripsThroughJsonAndBinary) {
    UniformDef original("speed", -2.5f, 10.0f, 0.75f);
    JsonValue json = JsonValue::parse(original.toJson(false).dump());
    // The maximum must be written as 10.0. Written as plain 10 it would be an integer, and reading
    // it back would give 0.
    EXPECT_EQ(json, JsonValue::parse(R"({"default_val": 0.75, "max_val": 10.0, "min_val": -2.5, "name": "speed"})"));
    UniformDef fromJson(json);
    EXPECT_EQ(fromJson.name, "speed");
    EXPECT_EQ(fromJson.minValue, -2.5f);
    EXPECT_EQ(fromJson.maxValue, 10.0f);
    EXPECT_EQ(fromJson.defaultValue, 0.75f);

    BinaryWriter out;
    original.writeBinary(out);
    BinaryReader in(out.bytes().data(), out.bytes().size());
    UniformDef fromBinary(in);
    // Nothing may be left over: the reader has to consume exactly the bytes the writer produced.
    EXPECT_EQ(in.remaining(), 0u);
    EXPECT_EQ(fromBinary.name, "speed");
    EXPECT_EQ(fromBinary.minValue, -2.5f);
    EXPECT_EQ(fromBinary.maxValue, 10.0f);
    EXPECT_EQ(fromBinary.defaultValue, 0.75f);
    // The three floats follow the name's string record directly.
    float tail[3];
    // Three floats of 4 bytes make the last 12 bytes, in the order minimum, maximum, default.
    // Copying them avoids reading floats from an unaligned address.
    std::memcpy(tail, out.bytes().data() + out.bytes().size() - 12, 12);
    EXPECT_EQ(tail[0], -2.5f);
    EXPECT_EQ(tail[2], 0.75f);
}
