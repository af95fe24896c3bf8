/*
 * Checks that adding a set of camera uniforms fills in the missing components with their ranges
 * and defaults and leaves existing definitions alone.
 */
#include "render/UniformDef.h"

#include <gtest/gtest.h>

using namespace velloran;

TEST(UniformDef, CameraSetsSkipNamesAlreadyPresent) {
    UniformDefList defs;
    defs.push_back(std::make_unique<UniformDef>("camera_position_y", 0.0f, 1.0f, 0.5f));
    addCameraDefinitions(defs, CameraDefinitionSet::Position);
    // The y component was there already, so just x and z are appended: 1 + 2 = 3.
    ASSERT_EQ(defs.size(), 3u);
    EXPECT_EQ(defs[0]->defaultValue, 0.5f);  // the existing one is untouched
    EXPECT_EQ(defs[1]->name, "camera_position_x");
    EXPECT_EQ(defs[2]->name, "camera_position_z");
    EXPECT_EQ(defs[2]->minValue, -100.0f);
    EXPECT_EQ(defs[2]->maxValue, 100.0f);

    addCameraDefinitions(defs, CameraDefinitionSet::UpVector);
    ASSERT_EQ(defs.size(), 6u);
    EXPECT_EQ(defs[3]->name, "camera_up_x");
    EXPECT_EQ(defs[3]->defaultValue, 0.0f);
    EXPECT_EQ(defs[4]->name, "camera_up_y");
    EXPECT_EQ(defs[4]->defaultValue, 1.0f);
    EXPECT_EQ(defs[4]->minValue, -1.0f);

    EXPECT_TRUE(isCameraDefinitionName("camera_direction_z"));
    // A name without its component suffix does not count.
    EXPECT_FALSE(isCameraDefinitionName("camera_position"));
    const UniformDef fresh;
    EXPECT_EQ(fresh.maxValue, 1.0f);
    // -1 is also what GL returns for a uniform without a location.
    EXPECT_EQ(fresh.location, -1);
}
