/*
 * Checks, through the PresenterTest fixture, how a presented frame appears in the window's client
 * area: its size and DPI, its row order, exact copying, linear magnification of a smaller frame,
 * resizing, a tiny client area and a failed screenshot. Each test builds a SyntheticFrame from a
 * function of column and frame row, presents it and reads the shown Picture back. The Picture's y
 * counts down from the top, while frame row 0 is shown as the bottom row.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "tests/present/presenter_fixture.h"
#include "tests/present/noise_pixels.h"

namespace {

TEST_F(PresenterTest, TakesTheClientSizeAndDpi) {
    EXPECT_EQ(presenter->width, kClientWidth);
    EXPECT_EQ(presenter->height, kClientHeight);
    EXPECT_EQ(presenter->dpi, GetDpiForWindow(window.handle()));
    // The swap chain carries the tearing flag exactly when the presenter has tearing enabled, and
    // no flags otherwise.
    EXPECT_EQ(presenter->swapChainFlags, presenter->tearing ? uint32_t(DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING) : 0u);
}

TEST_F(PresenterTest, BottomRowsOfTheFrameShowAtTheBottom) {
    // Frame rows below the middle are red, so if row 0 is the bottom row the red half must appear
    // in the lower half of the read-back picture.
    const SyntheticFrame frame(kClientWidth, kClientHeight,
                               [](int32_t, int32_t row) { return row < kClientHeight / 2 ? kRed : kBlue; });
    const Picture shown = presentAndReadBack(frame);
    ASSERT_EQ(shown.width, kClientWidth);
    ASSERT_EQ(shown.height, kClientHeight);
    // One column near the right edge is sampled at both ends and at the two rows either side of
    // the red/blue boundary.
    const int32_t x = kClientWidth - 10;
    EXPECT_EQ(shown.at(x, kClientHeight - 1), kRed);
    EXPECT_EQ(shown.at(x, kClientHeight / 2), kRed);
    EXPECT_EQ(shown.at(x, kClientHeight / 2 - 1), kBlue);
    EXPECT_EQ(shown.at(x, 0), kBlue);
}

TEST_F(PresenterTest, FrameOfTheClientSizeIsCopiedPixelForPixel) {
    // The frame's alpha varies too: it must be ignored.
    const SyntheticFrame frame(kClientWidth, kClientHeight, noisePixel);
    const Picture shown = presentAndReadBack(frame);
    ASSERT_EQ(shown.width, kClientWidth);
    ASSERT_EQ(shown.height, kClientHeight);
    int mismatches = 0;
    for (int32_t y = 0; y < kClientHeight; ++y) {
        for (int32_t x = 0; x < kClientWidth; ++x) {
            // The status panel drawn over the top-left corner hides the frame there, so those
            // pixels are skipped.
            if (x < kStatusPanelRight && y < kStatusPanelBottom) continue;
            // Shown row y comes from frame row kClientHeight - 1 - y, and the shown pixel is
            // opaque whatever the frame's alpha, so the expectation forces alpha to 0xFF.
            const uint32_t expected = noisePixel(x, kClientHeight - 1 - y) | 0xFF000000u;
            // Every mismatch is counted, but only the first five are reported, so a broken copy
            // does not flood the log.
            if (shown.at(x, y) != expected && mismatches++ < 5)
                ADD_FAILURE() << "at " << x << ", " << y << std::hex << ": " << shown.at(x, y) << " != " << expected;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(PresenterTest, HalfSizeFrameFillsTheClientArea) {
    // Quadrants: bottom-left red, bottom-right blue, top-left white, top-right black.
    const SyntheticFrame frame(kClientWidth / 2, kClientHeight / 2, [](int32_t x, int32_t row) {
        // Half of the frame's width and height split it into quadrants; frame rows at or above
        // kClientHeight / 4 are its top half and must appear near the top of the screen.
        const bool right = x >= kClientWidth / 4;
        const bool top = row >= kClientHeight / 4;
        return top ? (right ? kBlack : kWhite) : (right ? kBlue : kRed);
    });
    const Picture shown = presentAndReadBack(frame);
    // Each quadrant is sampled at its centre on screen, e.g. (kClientWidth / 4, 3 * kClientHeight
    // / 4) for the bottom-left one; the two right-hand corners then show that the stretch reaches
    // the edges.
    EXPECT_EQ(shown.at(kClientWidth / 4, kClientHeight * 3 / 4), kRed);
    EXPECT_EQ(shown.at(kClientWidth * 3 / 4, kClientHeight * 3 / 4), kBlue);
    EXPECT_EQ(shown.at(kClientWidth * 3 / 4, kClientHeight / 4), kBlack);
    EXPECT_EQ(shown.at(kClientWidth - 1, kClientHeight - 1), kBlue);
    EXPECT_EQ(shown.at(kClientWidth - 1, 0), kBlack);
}

TEST_F(PresenterTest, HalfSizeFrameIsMagnifiedWithLinearFiltering) {
    // One-pixel black and white columns: filtering blends neighbours into greys, copying would not.
    const SyntheticFrame frame(kClientWidth / 2, kClientHeight / 2,
                               [](int32_t x, int32_t) { return x % 2 ? kWhite : kBlack; });
    const Picture shown = presentAndReadBack(frame);
    const int32_t y = kClientHeight - 20;
    int greys = 0;
    // Eight pixels are left out at each side, where the edge of the frame may not blend; all the
    // remaining kClientWidth - 16 pixels must be grey.
    for (int32_t x = 8; x < kClientWidth - 8; ++x) {
        const uint32_t green = channel(shown.at(x, y), 8);
        // A green level strictly between 24 and 231 counts as grey; a copied black or white column
        // would fall outside that range.
        if (green > 24 && green < 231) ++greys;
    }
    EXPECT_EQ(greys, kClientWidth - 16);
}

struct ResizeCase {
    int32_t width;
    int32_t height;
};

// The window is resized to each case in turn, so the second case starts from the first one's size.
const ResizeCase kResizes[] = {{400, 300}, {272, 180}};

// A frame of the new size shows pixel for pixel up to the new bottom-right corner.
void expectBottomRowRed(const Picture& shown, int32_t width, int32_t height) {
    ASSERT_EQ(shown.width, width);
    ASSERT_EQ(shown.height, height);
    EXPECT_EQ(shown.at(width - 1, height - 1), kRed) << width << " x " << height;
    EXPECT_EQ(shown.at(width - 1, height - 2), kBlue) << width << " x " << height;
}

// Frame row 0, the bottom row, is red and every other row is blue.
uint32_t bottomRowRed(int32_t, int32_t row) { return row ? kBlue : kRed; }

TEST_F(PresenterTest, ResizeGivesTheNewSize) {
    for (const ResizeCase& size : kResizes) {
        // The window's client area must really take the size before the presenter is resized to
        // it, or the read-back size would not match.
        window.setClientSize(size.width, size.height);
        const SIZE client = window.clientSize();
        ASSERT_EQ(client.cx, size.width);
        ASSERT_EQ(client.cy, size.height);
        resizePresenter(*presenter, client.cx, client.cy);
        EXPECT_EQ(presenter->width, size.width);
        EXPECT_EQ(presenter->height, size.height);
        expectBottomRowRed(presentAndReadBack(SyntheticFrame(size.width, size.height, bottomRowRed)), size.width,
                           size.height);
    }
}

TEST_F(PresenterTest, ClientNarrowerThanTheHudInsetsStillPresents) {
    // Narrower than any window can be made: the HUD text gets a layout width of 1 and wraps.
    resizePresenter(*presenter, 30, 100);
    // Only the presenter is resized; the window keeps its size, yet the picture read back has the
    // presenter's 30 by 100.
    const Picture shown = presentAndReadBack(plainFrame(kRed, 30, 100));
    ASSERT_EQ(shown.width, 30);
    ASSERT_EQ(shown.height, 100);
    EXPECT_EQ(shown.at(5, 50), kRed);                                // left of the status panel
    // Half-opacity black over the red frame halves channel 16 from 255 to 127.5, and the two lower
    // channels stay 0.
    EXPECT_NEAR(double(channel(shown.at(16, 16), 16)), 127.5, 2.0);  // its padding, over the frame
    EXPECT_EQ(shown.at(16, 16) & 0xFFFFu, 0u);
}

TEST_F(PresenterTest, FailedScreenshotLeavesThePresenterWorking) {
    const SyntheticFrame frame = plainFrame(kRed);
    // The file lies in a folder that does not exist, so opening the PNG must fail.
    const std::wstring missing = (folder.path / "no such folder" / "shot.png").wstring();
    try {
        // Passing a path asks for a screenshot; its failure must surface as a runtime_error with
        // this exact message.
        presentFrame(*presenter, frame.result, shortHud(), missing);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Open PNG file failed");
    }
    // Presenting again after the throw must still show the frame.
    EXPECT_EQ(presentAndReadBack(frame).at(kClientWidth - 1, kClientHeight - 1), kRed);
}

}  // namespace
