#pragma once

#include <cstdint>
#include <ostream>
#include <string_view>

#include "app/check_compare.h"

// check.txt, written to a text-mode stream so that lines end in CR LF on Windows.

// Line 1, written before anything is rendered:
// "Target avx2, 16 threads, 640 x 360 at 30 s".
void writeCheckHeader(std::ostream& out, std::string_view targetName, int32_t threadCount);

// Lines 2 to 6: the pose difference, the three comparisons and "PASS" or "FAIL".
void writeCheckResults(std::ostream& out, const CheckMeasurements& measured, bool passed);
