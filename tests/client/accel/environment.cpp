#include "accel_support.h"

// Registered before the tests run; gtest owns it.
[[maybe_unused]] static ::testing::Environment* const kHome =
    ::testing::AddGlobalTestEnvironment(new accel_test::HomeEnvironment);
