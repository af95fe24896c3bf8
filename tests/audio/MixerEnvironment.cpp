/*
 * Registers the shared mixer environment during static initialisation; googletest owns it and runs
 * its SetUp before the first test.
 */
#include "tests/audio/MixerEnvironment.h"

namespace {
const auto* const mixerEnvironment = ::testing::AddGlobalTestEnvironment(new velloran::test::MixerEnvironment);
}
