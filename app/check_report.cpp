/*
 * Writes the check report's text. A header line gives the target, the thread count and the fixed
 * still size and time. Result lines print each measurement beside the value it must meet and end
 * with PASS or FAIL.
 */
#include "app/check_report.h"

void writeCheckHeader(std::ostream& out, std::string_view targetName, int32_t threadCount) {
    out << "Target " << targetName << ", " << threadCount << " threads, " << kCheckWidth << " x " << kCheckHeight
        << " at " << kCheckSceneTime << " s\n";
}

void writeCheckResults(std::ostream& out, const CheckMeasurements& measured, bool passed) {
    out << "Flight's starting pose differs from the scene's by " << measured.poseDifference << "\n";
    // These expectation texts restate the thresholds in checkPasses, so a change to one must be
    // matched in the other.
    out << "Scene's camera passed back: " << measured.passedPixels << " pixels differ, by at most "
        << measured.passedLargestByteDifference << " (expect under 0.1%, by 2 at most)\n";
    out << "Scene's own camera after an override: " << measured.againPixels << " pixels differ (expect 0)\n";
    out << "Flown camera: " << measured.flownPixels << " of " << measured.pixelCount
        << " pixels differ (expect most)\n";
    out << (passed ? "PASS" : "FAIL") << "\n";
}
