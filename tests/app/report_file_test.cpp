/*
 * Checks how ReportFile treats the check.txt it is pointed at. Each case writes an old CR LF
 * report, opens a ReportFile on it and runs a writer through report.stream(), then compares the
 * folder's whole contents once the ReportFile has gone out of scope. A finished or part-written
 * report replaces the old file, with LF turned into CR LF. A stream left bad keeps the old file. A
 * path whose folder is missing produces no file and no error.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>

#include "app/report_file.h"
#include "tests/scratch_folder.h"

namespace {

constexpr char kOldReport[] = "Target avx2, 16 threads, 640 x 360 at 30 s\r\nFAIL\r\n";

struct ReportCase {
    const char* what;
    void (*write)(std::ostream& out);  // may throw, as a check that stops part-way does
    const char* expected;              // check.txt afterwards
};

const ReportCase kReportCases[] = {
    {"a finished report replaces the old one, lines ending in CR LF",
     [](std::ostream& out) { out << "Target sse2, 4 threads\nPASS\n"; }, "Target sse2, 4 threads\r\nPASS\r\n"},
    {"a check that stops part-way leaves the lines written so far",
     [](std::ostream& out) {
         out << "Target sse2, 4 threads\n";
         throw std::runtime_error("Render failed");
     },
     "Target sse2, 4 threads\r\n"},
    // A write the file system refuses (a full disk) leaves the stream bad, as this does.
    {"a failed write keeps the old report",
     [](std::ostream& out) {
         out << "Target sse2, 4 threads\n";
         out.setstate(std::ios::badbit);
     },
     kOldReport},
};

TEST(ReportFileTest, ReplacesTheOldReportUnlessAWriteFailed) {
    for (const ReportCase& c : kReportCases) {
        const ScratchFolder folder;
        // Written in binary so the CR LF bytes of the old report reach the disk unchanged, since
        // the failed-write case compares against them byte for byte.
        std::ofstream(folder.path / "check.txt", std::ios::binary) << kOldReport;
        try {
            ReportFile report(folder.path / "check.txt");
            c.write(report.stream());
        } catch (const std::runtime_error&) {
        }
        const std::map<std::wstring, std::string> expected{{L"check.txt", c.expected}};
        EXPECT_EQ(folder.contents(), expected) << c.what;
    }
}

TEST(ReportFileTest, AReportThatCannotBeCreatedGoesNowhere) {
    const ScratchFolder folder;
    {
        ReportFile report(folder.path / "no such folder" / "check.txt");
        report.stream() << "Target sse2, 4 threads\n";
    }
    EXPECT_TRUE(folder.contents().empty());
}

}  // namespace
