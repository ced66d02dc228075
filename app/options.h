#pragma once

#include <optional>
#include <string>
#include <vector>

// The parsed command line.
struct DemoOptions {
    std::optional<std::wstring> checkFolder;     // --check: render the check stills here, no window
    std::optional<std::wstring> screenshotFile;  // --screenshot: PNG of the frame shown when --seconds runs out
    double seconds = 0.0;                        // --seconds: time limit; 0 or less means none
};

// Reads the words after the program's name as name/value pairs. A repeated option replaces its
// earlier value. Throws std::invalid_argument on any name it does not know and on a name
// without a value.
DemoOptions parseOptions(const std::vector<std::wstring>& arguments);
