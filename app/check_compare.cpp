/*
 * Compares rendered stills as arrays of packed 32-bit pixels, leaving out the top byte, and
 * decides whether the check passes. measureStills runs compareStills three times against the own
 * still and gathers the counts, the largest byte difference and the pose difference into one
 * record. checkPasses then tests that record against fixed thresholds scaled by the pixel count.
 */
#include "app/check_compare.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace {

// Keeps the three colour bytes of a pixel, so alpha never takes part in a comparison.
constexpr uint32_t kColourMask = 0x00FFFFFFu;

// Returns the largest absolute difference among the three low bytes; for example 0x00102030
// against 0x00121F30 gives max(0, 1, 2) = 2.
int32_t largestByteDifference(uint32_t a, uint32_t b) {
    int32_t largest = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int32_t byteA = static_cast<int32_t>((a >> shift) & 0xFFu);
        const int32_t byteB = static_cast<int32_t>((b >> shift) & 0xFFu);
        largest = std::max(largest, std::abs(byteA - byteB));
    }
    return largest;
}

}  // namespace

StillDifference compareStills(const std::vector<uint32_t>& first, const std::vector<uint32_t>& second) {
    if (first.size() != second.size()) throw std::invalid_argument("The stills differ in size");
    StillDifference difference;
    for (size_t i = 0; i < first.size(); ++i) {
        // The masked XOR is zero exactly when all colour bytes match, so pixels that differ only
        // in alpha are not counted.
        if (((first[i] ^ second[i]) & kColourMask) == 0) continue;
        difference.pixels += 1;
        difference.largestByteDifference =
            std::max(difference.largestByteDifference, largestByteDifference(first[i], second[i]));
    }
    return difference;
}

CheckMeasurements measureStills(float poseDifference, const std::vector<uint32_t>& own,
                                const std::vector<uint32_t>& passed, const std::vector<uint32_t>& flown,
                                const std::vector<uint32_t>& again) {
    const StillDifference passedDifference = compareStills(own, passed);
    CheckMeasurements measured;
    measured.poseDifference = poseDifference;
    measured.passedPixels = passedDifference.pixels;
    measured.passedLargestByteDifference = passedDifference.largestByteDifference;
    measured.againPixels = compareStills(own, again).pixels;
    measured.flownPixels = compareStills(own, flown).pixels;
    measured.pixelCount = static_cast<int64_t>(own.size());
    return measured;
}

bool checkPasses(const CheckMeasurements& measured) {
    const int64_t n = measured.pixelCount;
    // The thresholds use integer division: for 640 x 360 = 230400 pixels, passed must stay under
    // 230 and flown must exceed 115200. A NaN pose difference fails the last test.
    return measured.passedPixels < n / 1000 && measured.passedLargestByteDifference <= 2 &&
           measured.againPixels == 0 && measured.flownPixels > n / 2 && measured.poseDifference < 1e-5f;
}
