#pragma once

// Makes ProfileExtension ask the running kernel whether a configuration is valid.
// The start-up calls this once, as it installs the helper-service bridge.
void installProfileKernelCheck();
