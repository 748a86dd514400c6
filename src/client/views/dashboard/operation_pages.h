#pragma once

// Puts the dashboard, connections, requests and logs pages into the page table
// and the developer page under its route name.
void registerOperationPages();
