/*
 * Checks the exact bytes of the check report. A header and five result lines are written through a
 * text-mode std::ofstream, and each line must end in CR LF. One case passes and one fails.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "app/check_report.h"
#include "tests/scratch_folder.h"

namespace {

std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Binary mode keeps each CR LF pair as written, so the comparison sees the real line endings.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct ReportCase {
    CheckMeasurements measured;
    bool passed;
    const char* expected;
};

class CheckReport : public testing::TestWithParam<ReportCase> {};

TEST_P(CheckReport, SixLinesWithCrLfThroughATextStream) {
    const ScratchFolder folder;
    const std::filesystem::path file = folder.path / "check.txt";
    {
        // The stream is opened in text mode, so the writers' output goes through the stream's
        // line-ending translation.
        std::ofstream out(file);
        writeCheckHeader(out, "avx2", 16);
        writeCheckResults(out, GetParam().measured, GetParam().passed);
    }
    EXPECT_EQ(readBytes(file), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CheckReport,
    testing::Values(
        ReportCase{{0.0f, 12, 2, 0, 201345, 230400},
                   true,
                   "Target avx2, 16 threads, 640 x 360 at 30 s\r\n"
                   "Flight's starting pose differs from the scene's by 0\r\n"
                   "Scene's camera passed back: 12 pixels differ, by at most 2 (expect under 0.1%, by 2 at most)\r\n"
                   "Scene's own camera after an override: 0 pixels differ (expect 0)\r\n"
                   "Flown camera: 201345 of 230400 pixels differ (expect most)\r\n"
                   "PASS\r\n"},
        ReportCase{{std::ldexp(1.0f, -22), 230, 3, 7, 115200, 230400},
                   false,
                   "Target avx2, 16 threads, 640 x 360 at 30 s\r\n"
                   "Flight's starting pose differs from the scene's by 2.38419e-07\r\n"
                   "Scene's camera passed back: 230 pixels differ, by at most 3 (expect under 0.1%, by 2 at most)\r\n"
                   "Scene's own camera after an override: 7 pixels differ (expect 0)\r\n"
                   "Flown camera: 115200 of 230400 pixels differ (expect most)\r\n"
                   "FAIL\r\n"}));

}  // namespace
