#pragma once

#include <filesystem>

// Renders the four check stills without a window, writes check.txt and three PNG images into the
// folder (created with its parents) and returns 0 for PASS, 1 for FAIL. Throws on errors.
int runCheck(const std::filesystem::path& folder);
