/*
 * Builds the one-colour frames and short HUD text that presenter tests share, and reads the
 * presented window content back through a PNG in the scratch folder.
 */
#include "tests/present/presenter_fixture.h"

SyntheticFrame plainFrame(uint32_t colour, int32_t width, int32_t height) {
    return SyntheticFrame(width, height, [colour](int32_t, int32_t) { return colour; });
}

HudText shortHud() {
    HudText text;
    text.title = L"60.0 fps";
    text.body = L"320 × 240";
    return text;
}

Picture PresenterTest::presentAndReadBack(const SyntheticFrame& frame, const HudText& text) {
    const std::filesystem::path path = folder.path / "window.png";
    presentFrame(*presenter, frame.result, text, path.wstring());
    Picture picture = readPng(path);
    // Removing the file lets the next call write window.png afresh.
    std::filesystem::remove(path);
    return picture;
}
