#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render_engine.h"
#include "present/presenter.h"
#include "tests/present/com_apartment.h"
#include "tests/present/png_reader.h"
#include "tests/scratch_folder.h"
#include "tests/present/test_window.h"

constexpr int32_t kClientWidth = 320;
constexpr int32_t kClientHeight = 240;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kPadding = 0xFF00FF00u;  // the padded part of a frame; never on screen

// The status panel with shortHud's texts stays inside this top-left corner at 96 DPI.
constexpr int32_t kStatusPanelRight = 200;
constexpr int32_t kStatusPanelBottom = 130;

// A frame as the engine hands it over: rows bottom-up, padded to multiples of 16.
struct SyntheticFrame {
    std::vector<uint32_t> words;
    FrameResult result;  // points into words, so the frame is never copied

    SyntheticFrame(const SyntheticFrame&) = delete;
    SyntheticFrame& operator=(const SyntheticFrame&) = delete;

    template <typename Colour>
    SyntheticFrame(int32_t width, int32_t height, Colour colour) {
        const int32_t paddedWidth = (width + 15) / 16 * 16;
        const int32_t paddedHeight = (height + 15) / 16 * 16;
        words.assign(size_t(paddedWidth) * size_t(paddedHeight), kPadding);
        for (int32_t row = 0; row < height; ++row)
            for (int32_t x = 0; x < width; ++x) words[size_t(row) * size_t(paddedWidth) + size_t(x)] = colour(x, row);
        result.width = width;
        result.height = height;
        result.rowPitch = paddedWidth * 4;
        result.pixels = words.data();
    }
};

// A frame of one colour at the client size.
SyntheticFrame plainFrame(uint32_t colour, int32_t width = kClientWidth, int32_t height = kClientHeight);

HudText shortHud();

inline uint32_t channel(uint32_t pixel, int shift) { return (pixel >> shift) & 0xFFu; }

// A window of the client size with a presenter; reads the presented content back through a PNG.
class PresenterTest : public ::testing::Test {
protected:
    ComApartment com;
    ScratchFolder folder;
    TestWindow window{kClientWidth, kClientHeight};
    PresenterHandle presenter = createPresenter(window.handle());

    // Presents the frame and returns the window content as written to the PNG.
    Picture presentAndReadBack(const SyntheticFrame& frame, const HudText& text = shortHud());
};
