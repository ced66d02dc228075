#pragma once

#include <filesystem>

// Renders the four check stills without a window, writes check.txt and three PNG images into the
// folder (created with its parents) and returns 0 for PASS, 1 for FAIL. Throws on errors. A file
// that cannot be written leaves an old one of its name as it was; after an error part-way,
// check.txt holds the lines written by then.
int runCheck(const std::filesystem::path& folder);
