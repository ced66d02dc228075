/*
 * Tests the text that stepErrorMessage builds from a step label and an HRESULT, and that
 * throwIfFailed throws std::runtime_error with that text for failure codes only.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "present/step_error.h"

namespace {

struct MessageCase {
    const char* label;
    HRESULT result;
    const char* message;
};

// Eight upper-case hexadecimal digits, zero-padded, for failure codes and for small values alike.
const MessageCase kMessages[] = {
    {"Create the swap chain", E_FAIL, "Create the swap chain failed (0x80004005)"},
    {"Present the frame", HRESULT(0x887A0005), "Present the frame failed (0x887A0005)"},
    {"Lay out the HUD", E_INVALIDARG, "Lay out the HUD failed (0x80070057)"},
    {"Draw the frame", HRESULT(0x0000ABCD), "Draw the frame failed (0x0000ABCD)"},
};

TEST(StepErrorMessage, ShowsLabelAndEightHexDigits) {
    // Each case shows the label, " failed", and the code in parentheses as 0x plus eight hex
    // digits.
    for (const MessageCase& c : kMessages) EXPECT_EQ(stepErrorMessage(c.label, c.result), c.message);
}

TEST(StepErrorMessage, OverlongLabelIsCutToTheBuffer) {
    const std::string label(400, 'x');
    const std::string message = stepErrorMessage(label.c_str(), E_FAIL);
    // A message is capped at 159 characters, so a 400-character label fills all of them and the
    // code part is cut off entirely.
    EXPECT_EQ(message.size(), 159u);
    EXPECT_EQ(message, std::string(159, 'x'));
}

TEST(ThrowIfFailed, ThrowsRuntimeErrorOnlyForFailureCodes) {
    EXPECT_NO_THROW(throwIfFailed(S_OK, "Create a brush"));
    // S_FALSE is a success code, so it must not throw any more than S_OK.
    EXPECT_NO_THROW(throwIfFailed(S_FALSE, "Create a brush"));
    try {
        throwIfFailed(E_OUTOFMEMORY, "Create a brush");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Create a brush failed (0x8007000E)");
    }
}

}  // namespace
