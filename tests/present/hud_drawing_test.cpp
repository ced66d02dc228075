#include <gtest/gtest.h>

#include <cstdint>

#include "tests/present/presenter_fixture.h"

namespace {

struct NoticeCase {
    const wchar_t* notice;
    float opacity;
    float panelShade;  // how much of the white frame shows through the notice panel
};

// The panel is black at half opacity, times the notice's opacity.
const NoticeCase kNotices[] = {
    {L"", 1.0f, 1.0f},
    {L"Saved the screenshot", 0.0f, 1.0f},
    {L"Saved the screenshot", 1.0f, 0.5f},
    {L"Saved the screenshot", 0.5f, 0.75f},
};

TEST_F(PresenterTest, NoticePanelFollowsTheNoticeAndItsOpacity) {
    const SyntheticFrame white = plainFrame(kWhite);
    for (const NoticeCase& c : kNotices) {
        HudText text = shortHud();
        text.notice = c.notice;
        text.noticeOpacity = c.opacity;
        const Picture shown = presentAndReadBack(white, text);
        // Inside the panel's bottom padding, below the text, clear of the rounded corners.
        const uint32_t pixel = shown.at(24, kClientHeight - 16);
        EXPECT_NEAR(double(channel(pixel, 16)), 255.0 * c.panelShade, 2.0)
            << "notice \"" << (c.notice[0] ? "text" : "") << "\" at opacity " << c.opacity;
        // Left of the panel the frame is untouched.
        EXPECT_EQ(shown.at(6, kClientHeight - 16), kWhite);
    }
}

// Scans a row of a white frame for the status panel's right edge.
int32_t panelRightEdge(const Picture& shown, int32_t y) {
    for (int32_t x = shown.width - 1; x >= 0; --x)
        if (shown.at(x, y) != kWhite) return x + 1;
    return 0;
}

TEST_F(PresenterTest, StatusPanelKeepsTheWidestTitleUntilTheFontsAreRemade) {
    const SyntheticFrame white = plainFrame(kWhite);
    HudText wide = shortHud();
    wide.title = L"888888888 fps";
    HudText narrow = shortHud();
    narrow.title = L"1 fps";
    const int32_t y = 16;  // in the panel's top padding, above the text

    const int32_t wideEdge = panelRightEdge(presentAndReadBack(white, wide), y);
    EXPECT_EQ(panelRightEdge(presentAndReadBack(white, narrow), y), wideEdge);
    createHudFonts(*presenter);
    EXPECT_LT(panelRightEdge(presentAndReadBack(white, narrow), y), wideEdge);
}

struct DpiCase {
    uint32_t dpi;
    float titleSize;
    float bodySize;
    int32_t margin;
    int32_t inset;
};

const DpiCase kDpis[] = {
    {96, 22.0f, 13.0f, 12, 22},
    {144, 33.0f, 19.5f, 18, 33},
};

TEST_F(PresenterTest, HudScalesWithTheWindowDpi) {
    const SyntheticFrame white = plainFrame(kWhite);
    for (const DpiCase& c : kDpis) {
        presenter->dpi = c.dpi;
        createHudFonts(*presenter);
        EXPECT_FLOAT_EQ(presenter->titleFormat->GetFontSize(), c.titleSize) << c.dpi;
        EXPECT_FLOAT_EQ(presenter->bodyFormat->GetFontSize(), c.bodySize) << c.dpi;

        // The status panel starts one margin from the top and left; its padding holds no text.
        const Picture shown = presentAndReadBack(white);
        const int32_t x = c.inset + 4;
        EXPECT_EQ(shown.at(x, c.margin - 2), kWhite) << c.dpi;
        EXPECT_NE(shown.at(x, c.margin + 2), kWhite) << c.dpi;
        const int32_t y = c.inset + 4;
        EXPECT_EQ(shown.at(c.margin - 2, y), kWhite) << c.dpi;
        EXPECT_NE(shown.at(c.margin + 2, y), kWhite) << c.dpi;
    }
}

}  // namespace
