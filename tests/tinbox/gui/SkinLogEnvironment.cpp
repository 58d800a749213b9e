/*
 * Registers tinboxlog's global environment with gtest for this test binary.
 */
#include "../TinboxLogCapture.h"

namespace {

const auto* registered = ::testing::AddGlobalTestEnvironment(new tinboxlog::Environment);

} // namespace
