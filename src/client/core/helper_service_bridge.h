#pragma once

// Fills the kernel start's helper-service seam with the real calls: the
// administrator check of System and the helper calls of Request. The start-up
// calls this once before the kernel is started.
void installHelperServiceBridge();
