#include "accel_e2e/flow_fixture.h"

// Registered before the tests run; gtest owns it.
[[maybe_unused]] static ::testing::Environment* const kStores =
    ::testing::AddGlobalTestEnvironment(new accel_e2e::StoresEnvironment);
