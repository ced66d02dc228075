/*
 * Checks parseOptions, which reads command-line words as name and value pairs for --check,
 * --seconds and --screenshot into DemoOptions. The accepted table fixes lenient value handling: a
 * later pair replaces an earlier one, whatever word follows a name becomes its value, and
 * --seconds keeps only a leading number. The rejected table shows that names must match whole and
 * in lower case. An unknown name, a name without a value or a stray word throws
 * std::invalid_argument with one fixed message.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/options.h"

namespace {

struct AcceptedCase {
    const char* what;
    std::vector<std::wstring> words;
    // std::nullopt means the option was not given, while an empty string is a value that was given
    // empty.
    std::optional<std::wstring> checkFolder;
    std::optional<std::wstring> screenshotFile;
    double seconds;
};

class ParseOptionsAccepts : public testing::TestWithParam<AcceptedCase> {};

TEST_P(ParseOptionsAccepts, FillsTheOptions) {
    const AcceptedCase& c = GetParam();
    const DemoOptions options = parseOptions(c.words);
    EXPECT_EQ(options.checkFolder, c.checkFolder);
    EXPECT_EQ(options.screenshotFile, c.screenshotFile);
    EXPECT_EQ(options.seconds, c.seconds);
}

// Seconds defaults to 0 when absent. A value with no leading number gives 0, trailing text after a
// number is dropped, and negative values are kept as they are.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseOptionsAccepts,
    testing::Values(
        AcceptedCase{"none", {}, std::nullopt, std::nullopt, 0.0},
        AcceptedCase{"seconds", {L"--seconds", L"2.5"}, std::nullopt, std::nullopt, 2.5},
        AcceptedCase{"seconds without a number", {L"--seconds", L"abc"}, std::nullopt, std::nullopt, 0.0},
        AcceptedCase{"seconds with trailing text", {L"--seconds", L"3s"}, std::nullopt, std::nullopt, 3.0},
        AcceptedCase{"negative seconds kept", {L"--seconds", L"-3"}, std::nullopt, std::nullopt, -3.0},
        AcceptedCase{"repeat replaces", {L"--seconds", L"1", L"--seconds", L"4"}, std::nullopt, std::nullopt, 4.0},
        AcceptedCase{"all three",
                     {L"--check", L"C:\\out dir", L"--seconds", L"3", L"--screenshot", L"shot.png"},
                     L"C:\\out dir", L"shot.png", 3.0},
        AcceptedCase{"value that looks like a name", {L"--screenshot", L"--seconds"}, std::nullopt, L"--seconds", 0.0},
        AcceptedCase{"repeated check", {L"--check", L"a", L"--check", L"b"}, L"b", std::nullopt, 0.0},
        AcceptedCase{"empty value", {L"--check", L""}, L"", std::nullopt, 0.0}),
    [](const testing::TestParamInfo<AcceptedCase>& info) { return "case" + std::to_string(info.index); });

class ParseOptionsRejects : public testing::TestWithParam<std::vector<std::wstring>> {};

// Only std::invalid_argument with exactly this text passes. A normal return hits FAIL, and any
// other exception type escapes and fails the test.
TEST_P(ParseOptionsRejects, WithTheOptionMessage) {
    try {
        parseOptions(GetParam());
        FAIL() << "accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(),
                     "Unknown option; the demo takes --check <folder>, --seconds <n> and --screenshot <png>, for testing");
    }
}

// Words are read strictly in pairs, so a third word after a complete pair counts as an unknown
// name.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseOptionsRejects,
    testing::Values(std::vector<std::wstring>{L"--seconds"},                        // name without its value
                    std::vector<std::wstring>{L"--seconds", L"1", L"--check"},      // the last name without a value
                    std::vector<std::wstring>{L"--Seconds", L"1"},                  // case
                    std::vector<std::wstring>{L"--SECONDS", L"1"},
                    std::vector<std::wstring>{L"-seconds", L"1"},                   // one dash
                    std::vector<std::wstring>{L"seconds", L"1"},
                    std::vector<std::wstring>{L"--seconds=3"},                      // not a whole word
                    std::vector<std::wstring>{L"--seconds ", L"3"},
                    std::vector<std::wstring>{L"--help", L"x"},                     // unknown word
                    std::vector<std::wstring>{L"--check", L"out", L"extra"}));      // a stray word after a pair

}  // namespace
