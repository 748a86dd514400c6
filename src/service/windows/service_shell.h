#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumvik {

inline constexpr std::string_view kServiceName = "lumvikHelperService";

// The program entry: hands the process to the service manager. Returns the exit code: 1 with
// an "Error: " line on the standard error stream when no service manager started the process.
int runServiceProgram();

// The service's main routine, run by the dispatcher on a thread of its own.
void serviceMain(std::vector<std::string> arguments);

// The control handler: stop reports the service stopped and ends the process at once with exit
// code 0, interrogate answers 0, every other control answers 120 (not implemented).
uint32_t handleControl(uint32_t control);

}  // namespace lumvik
