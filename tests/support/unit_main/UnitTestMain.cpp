/*
 * Runs the linked GoogleTest cases without creating a window or GL context.
 */
#include <gtest/gtest.h>

#include "tests/support/FreshSession.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    velloran::test::giveEveryTestAFreshSession();
    return RUN_ALL_TESTS();
}
